/*
 * Resolves parameter ids, names, engine bindings and host controller numbers to parameter
 * descriptors. A full id is split into slot and index; the proxy's slot table turns the slot into
 * an instrument index, the process-wide array turns that into a description, and bit 31 of the
 * index picks the internal or the host-visible list. The slot table belongs to each proxy, but the
 * descriptions are shared, so a change made through one proxy is seen by the others. A slot
 * resolves only once it is bound and the array has grown past its instrument index.
 */
#include "wrapperlib/src/params/parameterdescriptors.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include <stdexcept>

namespace Velmora::WrapperLib {

// --- InstrumentParamDesc -------------------------------------------------------------------

const ParamDescriptor& InstrumentParamDesc::GetDescriptor(std::uint32_t inId) const
{
    if (InternalParamIds::IsInternalParam(inId))
    {
        // Only bit 31 is removed, not the slot part: callers pass an index within the slot, not a
        // full id.
        const std::uint32_t param_idx = InternalParamIds::GetParamIndex(inId);
        if (param_idx < mInternalParamDescriptors.size())
            return mInternalParamDescriptors[param_idx];
        VLOG_LOC("internal", kLogError, "out of range internal param idx ", VLOG_VAR(param_idx),
                 VLOG_VAR(mInternalParamDescriptors.size()));
        return mDefaultDescriptor;
    }
    if (inId < mVstParamDescriptors.size())
        return mVstParamDescriptors[inId];
    VLOG_LOC("internal", kLogError, "out of range vst param id ", VLOG_VAR(inId), VLOG_VAR(mVstParamDescriptors.size()));
    return mDefaultDescriptor;
}

ParamDescriptor& InstrumentParamDesc::GetDescriptor(std::uint32_t inId)
{
    // An out-of-range id yields a writable reference to mDefaultDescriptor itself, so a write
    // through it would change what later failed lookups return.
    return const_cast<ParamDescriptor&>(static_cast<const InstrumentParamDesc&>(*this).GetDescriptor(inId));
}

bool InstrumentParamDesc::GetParamIdFromName(const std::string& name, std::uint32_t& outIndex) const
{
    const auto found = mNameToParamIndex.find(name);
    if (found == mNameToParamIndex.end())
        return false;
    // The map stores signed numbers; the cast restores bit 31 of an internal index, so -2147483643
    // becomes 0x80000005.
    outIndex = static_cast<std::uint32_t>(found->second);
    return true;
}

int InstrumentParamDesc::GetParamIdForMidiCC(std::int32_t controllerNumber, std::uint32_t& outIndex) const
{
    const auto found = mMidiControllerMap.find(controllerNumber);
    if (found != mMidiControllerMap.end())
    {
        outIndex = static_cast<std::uint32_t>(found->second);
        return 0;
    }
    VLOG("midi", kLogInfo,
         "BaseController::getMidiControllerAssignment : VST reserved not defined in parameter for steinberg id",
         controllerNumber);
    return 1;
}

// The map is keyed by controller number, so the reverse lookup scans it. If several controllers
// lead to the same parameter, the lowest number is returned.
int InstrumentParamDesc::GetMidiControllerAssignment(std::uint32_t vstIndex, std::int32_t& outControllerNumber) const
{
    for (const auto& [number, index] : mMidiControllerMap)
    {
        if (static_cast<std::uint32_t>(index) == vstIndex)
        {
            outControllerNumber = number;
            return 0;
        }
    }
    VLOG("midi", kLogInfo, "BaseController::getMidiControllerAssignment : cannot found steinberg id for parameter",
         vstIndex);
    return 1;
}

void InstrumentParamDesc::LinkParamToSteinbergId(const std::string& name, std::int32_t controllerNumber,
                                                 bool isMainDescription)
{
    static const char* const kLocation = "Velmora::WrapperLib::InstrumentParamDesc::LinkParamToSteinbergId";
    // An empty mVersion turns the strict checks off, so the version has to be set before
    // parameters are linked.
    const bool strict = isMainDescription &&
                        JuceVelmoraLib::GetProductInstrumentIndex() == JuceVelmoraLib::kSonariumInstrumentIndex &&
                        !mVersion.empty();
    const auto found = mNameToParamIndex.find(name);
    if (found == mNameToParamIndex.end())
    {
        if (strict)
            throw CException("The parameter " + name + " has not been found. All VST3 should be defined in Sonarium.",
                             kLocation, __LINE__);
        return;
    }
    std::int32_t index = found->second;
    // Linking a controller number again replaces its earlier parameter.
    mMidiControllerMap[controllerNumber] = index;
    if (strict)
    {
        for (const char* prefix : {"OnlySlot1_", "OnlySlot2_"})
        {
            if (mNameToParamIndex.find(prefix + name) == mNameToParamIndex.end())
                throw CException(std::string("The parameter ") + prefix + name +
                                     " has not been found. All VST3 should be defined in Sonarium.",
                                 kLocation, __LINE__);
        }
        index = mNameToParamIndex.at("OnlySlot2_" + name);
    }
    // An internal index is negative as a signed number because of bit 31, so this test confines
    // the changes to the host-visible list.
    if (index >= 0 && static_cast<std::size_t>(index) < mVstParamDescriptors.size())
    {
        mVstParamDescriptors[static_cast<std::size_t>(index)].mVstFlags = 0;
        mVstParamDescriptors[static_cast<std::size_t>(index)].mMidiAssignable = false;
    }
}

// Records the binding in both directions: the descriptor holds the engine id, and mPlugInsBinding
// leads from the engine id back to the parameter. The id is an index within the slot, with bit 31
// for internal. The range check comes before both writes, so a false return leaves everything
// unchanged.
bool InstrumentParamDesc::SetDescriptorPlugInsBinding(std::uint32_t inParamId, std::int32_t engineParamId)
{
    if (InternalParamIds::IsInternalParam(inParamId))
    {
        const std::uint32_t param_index = InternalParamIds::GetParamIndex(inParamId);
        if (param_index >= mInternalParamDescriptors.size())
        {
            VLOG_LOC("parameters", kLogError, "out of range internal param index ", VLOG_VAR(param_index));
            return false;
        }
        if (mInternalParamDescriptors[param_index].mProcessorParamId != engineParamId)
            mInternalParamDescriptors[param_index].mProcessorParamId = engineParamId;
    }
    else
    {
        if (inParamId >= mVstParamDescriptors.size())
        {
            VLOG_LOC("parameters", kLogError, "out of range vst param index ", VLOG_VAR(inParamId));
            return false;
        }
        if (mVstParamDescriptors[inParamId].mProcessorParamId != engineParamId)
            mVstParamDescriptors[inParamId].mProcessorParamId = engineParamId;
    }
    // The descriptions are shared by every instance of the process, and each instance binds them
    // again while the others' audio threads read them: what is already bound is not written.
    const auto found = mPlugInsBinding.find(engineParamId);
    // The reverse map keeps one parameter per engine id, the latest bound. Binding engine id 7 to
    // parameter 3 and then to 9 leaves 7 in both descriptors, but the map leads to 9.
    if (found == mPlugInsBinding.end())
        mPlugInsBinding.emplace(engineParamId, static_cast<std::int32_t>(inParamId));
    else if (found->second != static_cast<std::int32_t>(inParamId))
        found->second = static_cast<std::int32_t>(inParamId);
    return true;
}

std::uint32_t InstrumentParamDesc::GetFirstMIDICCHelperVstIndex() const
{
    VASSERT("internal", mFirstMIDIHelper != static_cast<uint32_t>(~0), "First midi helper index is not initialized ",
            VLOG_LOCATION_PARTS);
    // All bits set is the initial value of mFirstMIDIHelper and means that no helper block has
    // been recorded.
    return mFirstMIDIHelper;
}

// --- InstrumentParamDescArray --------------------------------------------------------------

InstrumentParamDescArray::~InstrumentParamDescArray()
{
    // The array owns its descriptions, which Resize allocates; pointers and references handed out
    // earlier end here.
    for (std::size_t i = 0; i < Size(); ++i)
        delete mDescriptions[i];
}

bool InstrumentParamDescArray::Resize(std::size_t count)
{
    if (count > kCapacity)
    {
        VLOG_LOC("internal", kLogError, "no room for ", count, " instrument descriptions (", kCapacity, " at most)");
        return false;
    }
    // The current size is read under the lock, so two growing threads cannot fill the same entry.
    const std::lock_guard<std::mutex> lock(mGrowMutex);
    for (std::size_t size = Size(); size < count; ++size)
    {
        mDescriptions[size] = new InstrumentParamDesc();
        // Published only after the pointer is written. The release store pairs with the acquire
        // load in Size, so a reader that sees the new size also sees the entry; in the reverse
        // order it could pick up a null pointer. The storage is a fixed array, so growing never
        // moves entries that are being read.
        mSize.store(size + 1, std::memory_order_release);
    }
    return true;
}

InstrumentParamDesc* InstrumentParamDescArray::GetInstrumentParamDesc(std::size_t index)
{
    // Entry 0, the product's own description, is deliberately refused here; At(0) reaches it.
    if (index == 0 || index >= Size())
        return nullptr;
    return mDescriptions[index];
}

InstrumentParamDesc& InstrumentParamDescArray::At(std::size_t index)
{
    if (index >= Size())
        throw std::out_of_range("instrument description index out of range");
    return *mDescriptions[index];
}

// --- InstrumentParamDescProxy --------------------------------------------------------------

InstrumentParamDescProxy::InstrumentParamDescProxy()
    : mSlotToDescriptorsIndex(kSlotCount, -1)
{
}

void InstrumentParamDescProxy::InitMainSlot()
{
    SetInstrumentIndexForSlot(0, 0);
    // Without this entry slot 0 would point past the end of the array, and GetInstrumentParamDesc
    // would throw from At.
    InstrumentParamDescArray::GetInstance()->Resize(1);
}

// The instrument index is not compared with the array size, so a slot may be bound before the
// array grows. A negative index marks the slot as empty.
bool InstrumentParamDescProxy::SetInstrumentIndexForSlot(std::uint32_t inSlotId, std::int32_t instrumentIndex)
{
    if (inSlotId >= mSlotToDescriptorsIndex.size())
    {
        VLOG_LOC("internal", kLogError, "out of range slot id ", VLOG_VAR(inSlotId),
                 VLOG_VAR(mSlotToDescriptorsIndex.size()));
        return false;
    }
    mSlotToDescriptorsIndex[inSlotId] = instrumentIndex;
    return true;
}

std::int32_t InstrumentParamDescProxy::GetInstrumentIndexForSlot(std::uint32_t slot) const
{
    // -1 stands for both an empty slot and a slot number past the end.
    return slot < mSlotToDescriptorsIndex.size() ? mSlotToDescriptorsIndex[slot] : -1;
}

// All failures, including the one At raises for an instrument the array does not hold yet, are
// std::out_of_range. CheckParamIndex catches exactly that type, so another exception type would
// escape from it.
const InstrumentParamDesc& InstrumentParamDescProxy::GetInstrumentParamDesc(std::uint32_t inSlotId) const
{
    if (inSlotId >= mSlotToDescriptorsIndex.size())
    {
        VLOG_LOC("parameters", kLogError, "out of range slot id ", VLOG_VAR(inSlotId),
                 VLOG_VAR(mSlotToDescriptorsIndex.size()));
        throw std::out_of_range("out of range slot id");
    }
    const std::int32_t index = mSlotToDescriptorsIndex[inSlotId];
    if (index < 0)
    {
        VLOG_LOC("parameters", kLogError, "slot ", inSlotId, " is not mapped to an InstrumentParamDesc");
        throw std::out_of_range("empty slot");
    }
    return InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(index));
}

InstrumentParamDesc& InstrumentParamDescProxy::GetInstrumentParamDesc(std::uint32_t inSlotId)
{
    // At hands out a non-const description, so casting const away is valid; writes reach the
    // description shared by the whole process.
    return const_cast<InstrumentParamDesc&>(
        static_cast<const InstrumentParamDescProxy&>(*this).GetInstrumentParamDesc(inSlotId));
}

const InstrumentParamDesc* InstrumentParamDescProxy::TryGetDesc(std::uint32_t slot) const
{
    // Quiet form for the lookups that treat a bad or empty slot as a neutral answer.
    if (slot >= mSlotToDescriptorsIndex.size() || mSlotToDescriptorsIndex[slot] < 0)
        return nullptr;
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    const auto index = static_cast<std::size_t>(mSlotToDescriptorsIndex[slot]);
    // Covers a slot bound before the array has grown far enough: the answer is null, where At
    // would throw.
    if (index >= array->Size())
        return nullptr;
    return &array->At(index);
}

bool InstrumentParamDescProxy::GetSlotIdFromParamId(std::uint32_t paramId, std::uint32_t& outSlotId) const
{
    // Written even when the result is false. Id 60002 gives slot 1 with or without bit 31; 180000
    // gives slot 3, which is past the table and returns false.
    outSlotId = static_cast<std::uint32_t>(InternalParamIds::GetSlot(paramId));
    if (outSlotId < mSlotToDescriptorsIndex.size())
        return true;
    VLOG_LOC("internal", kLogError, "out of range slot id ", VLOG_VAR(outSlotId),
             VLOG_VAR(mSlotToDescriptorsIndex.size()));
    return false;
}

// The index must come without bit 31, since it is compared directly with the list size; isVst
// selects the list.
bool InstrumentParamDescProxy::CheckParamIndex(std::uint32_t inSlotId, std::uint32_t inSlotParamIdx, bool isVst) const
{
    const InstrumentParamDesc* description = nullptr;
    try
    {
        description = &GetInstrumentParamDesc(inSlotId); // logs a bad or empty slot
    }
    catch (const std::out_of_range&)
    {
        // A slot without a description has no usable index, so callers handle it like an index
        // past the end.
        return true;
    }
    if (isVst)
    {
        if (inSlotParamIdx >= description->mVstParamDescriptors.size())
        {
            VLOG("parameters", kLogError, "InstrumentParamDescProxy: out of range vst param index ",
                 VLOG_VAR(inSlotParamIdx), VLOG_VAR(inSlotId));
            return true;
        }
        return false;
    }
    if (inSlotParamIdx >= description->mInternalParamDescriptors.size())
    {
        VLOG("parameters", kLogError, "InstrumentParamDescProxy: out of range internal param index ",
             VLOG_VAR(inSlotParamIdx), VLOG_VAR(inSlotId));
        return true;
    }
    return false;
}

// Here the index carries bit 31 for an internal parameter. A bad or empty slot gives the proxy's
// default descriptor, while a bad index gives the default descriptor of the instrument's
// description.
const ParamDescriptor& InstrumentParamDescProxy::GetDescriptorInSlot(std::uint32_t slot, std::uint32_t index) const
{
    const InstrumentParamDesc* description = TryGetDesc(slot);
    if (description == nullptr)
        return mDefaultDescriptor;
    return description->GetDescriptor(index);
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(std::uint32_t paramId) const
{
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(paramId));
    const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(paramId));
    const bool internal = InternalParamIds::IsInternalParam(paramId);
    // Checked with the plain index and the list choice, so a bad slot or index ends here with the
    // proxy's own default.
    if (CheckParamIndex(slot, index, !internal))
        return mDefaultDescriptor;
    // GetIndexInSlot dropped bit 31, so it is put back; otherwise an internal id would read the
    // host-visible list. Id 0x8000EA65 is slot 1, index 5, and is looked up as 0x80000005.
    return GetDescriptorInSlot(slot, internal ? (index | kInternalParamFlag) : index);
}

std::uint32_t InstrumentParamDescProxy::GetNbVstParams(std::uint32_t slot) const
{
    const InstrumentParamDesc* description = TryGetDesc(slot);
    // Zero for a slot without a description lets a loop over the count simply do nothing.
    return description == nullptr ? 0u : static_cast<std::uint32_t>(description->mVstParamDescriptors.size());
}

std::uint32_t InstrumentParamDescProxy::GetNbInternalParams(std::uint32_t slot) const
{
    const InstrumentParamDesc* description = TryGetDesc(slot);
    return description == nullptr ? 0u : static_cast<std::uint32_t>(description->mInternalParamDescriptors.size());
}

bool InstrumentParamDescProxy::GetParamIdFromName(std::uint32_t slot, const std::string& name,
                                                  std::uint32_t& outIndex) const
{
    const InstrumentParamDesc* description = TryGetDesc(slot);
    return description != nullptr && description->GetParamIdFromName(name, outIndex);
}

// Follows the reverse map filled by SetDescriptorPlugInsBinding and turns the stored index within
// the slot into a full id. On failure outId keeps its value.
bool InstrumentParamDescProxy::GetParamIdFromPlugInsBinding(std::uint32_t slot, std::int32_t engineParamId,
                                                            std::uint32_t& outId) const
{
    const InstrumentParamDesc* description = TryGetDesc(slot);
    if (description == nullptr)
        return false;
    const auto found = description->mPlugInsBinding.find(engineParamId);
    if (found == description->mPlugInsBinding.end())
        return false;
    const auto index = static_cast<std::uint32_t>(found->second);
    const bool internal = InternalParamIds::IsInternalParam(index);
    const std::uint32_t plainIndex = InternalParamIds::GetParamIndex(index);
    if (CheckParamIndex(slot, plainIndex, !internal))
        return false;
    // For slot 2, a stored 0x80000003 becomes 2 * 60000 + 3 with bit 31 set, which is 0x8001D4C3.
    outId = InternalParamIds::MakeParamId(slot, plainIndex, internal);
    return true;
}

int InstrumentParamDescProxy::GetParamIdForMidiCC(std::int32_t controllerNumber, std::uint32_t& outIndex) const
{
    // Controller links are looked up in slot 0 only. Its slot part is zero, so the index returned
    // is also the full parameter id.
    const InstrumentParamDesc* description = TryGetDesc(0);
    if (description == nullptr)
        return 1;
    return description->GetParamIdForMidiCC(controllerNumber, outIndex);
}

std::uint32_t InstrumentParamDescProxy::GetFirstMIDICCHelperVstIndex() const
{
    const InstrumentParamDesc* description = TryGetDesc(0);
    if (description == nullptr)
        return ~0u;
    return description->GetFirstMIDICCHelperVstIndex();
}

// --- free functions ------------------------------------------------------------------------

bool IsParamIdInBlock(std::uint32_t firstId, std::uint32_t id)
{
    // The sum is taken in 64 bits because a 32-bit one would wrap for a first id near the top and
    // refuse ids that follow it. With first id 100, ids 100 to 2179 are inside and 2180 is
    // outside.
    return firstId <= id && static_cast<std::uint64_t>(id) < static_cast<std::uint64_t>(firstId) + kMidiCCHelperCount;
}

std::string MakeSlotPrefixedName(std::uint32_t slot, const std::string& name)
{
    if (slot == 0)
        return name;
    return "_Slot" + std::to_string(slot) + "_" + name;
}

} // namespace Velmora::WrapperLib
