#include "wrapperlib/src/params/parammappingmgr.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/vst3/iparammanager.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace Velmora::WrapperLib {

// Brackets a change of the structures that the audio side reads; the outermost change
// publishes a fresh snapshot for the audio side when it ends.
class StructureChange
{
public:
    explicit StructureChange(ParamMappingMgr& manager)
        : mManager(manager)
    {
        ++mManager.mStructureChanges;
    }
    ~StructureChange()
    {
        if (--mManager.mStructureChanges != 0)
            return;
        try
        {
            mManager.PublishSnapshot();
        }
        catch (const std::exception& error)
        {
            VLOG("parameters", kLogError, "[Mapping] snapshot not published: ", error.what());
        }
    }
    StructureChange(const StructureChange&) = delete;
    StructureChange& operator=(const StructureChange&) = delete;

private:
    ParamMappingMgr& mManager;
};

namespace {

constexpr const char* kMacroEditedName = "Macro Edited";

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

std::int32_t TruncClamp(float scaled, std::int32_t low, std::int32_t high)
{
    std::int32_t index = 0;
    if (scaled >= 2147483647.0f)
        index = high;
    else if (scaled <= -2147483648.0f)
        index = low;
    else
        index = static_cast<std::int32_t>(scaled);
    return std::clamp(index, low, high);
}

ParamValue MappingValue(std::int32_t value)
{
    ParamValue data;
    data.SetData(&value, sizeof(value));
    return data;
}

std::string ValueAsText(const ParamValue& value)
{
    if (value.IsFloat() || value.GetDataSize() == 0)
        return std::string();
    const auto* bytes = reinterpret_cast<const char*>(value.GetBytes());
    const std::size_t size = static_cast<std::size_t>(value.GetDataSize());
    return std::string(bytes, strnlen(bytes, size));
}

} // namespace

// --- construction and name matching --------------------------------------------------------

ParamMappingMgr::ParamMappingMgr(IParamManager* paramManager, InstrumentParamDescProxy* descriptors)
    : mParamManager(paramManager)
    , mDescriptors(descriptors)
{
    mBaseValues.reserve(100);
    for (std::int32_t k = 0; k < 3; ++k)
        mSlots[k].mSlotIndex = k;
}

ParamMappingMgr::~ParamMappingMgr()
{
    delete mSnapshot.exchange(nullptr);
    for (MappingSnapshot* retired : mRetiredSnapshots)
        delete retired;
}

std::string ParamMappingMgr::NamePrefix(const std::string& name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] >= '0' && name[i] <= '9')
            return name.substr(0, i + 1);
    return name;
}

std::int32_t ParamMappingMgr::NameNumber(const std::string& name)
{
    std::size_t i = NamePrefix(name).size();
    std::int64_t number = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && number < 100000000; ++i)
        number = number * 10 + (name[i] - '0');
    return static_cast<std::int32_t>(number);
}

const MappingFamily* ParamMappingMgr::FindFamily(const std::string& name) const
{
    for (const MappingFamily& family : *mFamilies)
        if (family.mFamilyName == name)
            return &family;
    return nullptr;
}

const MappableInfo* ParamMappingMgr::FindMappable(std::int32_t id) const
{
    const auto found = mMappables.find(id);
    return found == mMappables.end() ? nullptr : &found->second;
}

std::int32_t ParamMappingMgr::TargetSlotOf(const MappableInfo& info) const
{
    return info.mTargetSlot < 0 ? mWorkingSlot : info.mTargetSlot;
}

std::int32_t ParamMappingMgr::DestSlotOf(const MappableInfo& info, std::int32_t slot) const
{
    const std::int32_t dest = FamilyOf(info).mDestSlot;
    return dest == kDestSlotCurrent ? slot : dest;
}

bool ParamMappingMgr::MatchesMappingParamName(const MappableInfo& info, const std::string& name, std::int32_t slot,
                                              const std::string& pattern) const
{
    if (TargetSlotOf(info) != slot)
        return false;
    if (pattern == name)
        return true;
    if (info.mMappingCount < 2 || NamePrefix(name) != NamePrefix(pattern))
        return false;
    const std::int64_t offset = static_cast<std::int64_t>(NameNumber(name)) - NameNumber(pattern);
    return offset >= 0 && offset < info.mMappingCount;
}

std::int32_t ParamMappingMgr::FindMappableByAmountParam(const std::string& name, std::int32_t slot) const
{
    for (const auto& [id, info] : mMappables)
        if (MatchesMappingParamName(info, name, slot, info.mAmountParamPattern))
            return id;
    return -1;
}

// --- parameter access ----------------------------------------------------------------------

ParamInterface* ParamMappingMgr::TryGetParam(std::uint32_t paramId)
{
    try
    {
        return mParamManager->GetParamInterface(paramId);
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}

float ParamMappingMgr::ValueOf(std::int32_t paramId)
{
    ParamInterface* param = TryGetParam(static_cast<std::uint32_t>(paramId));
    if (param == nullptr)
        return 0.0f;
    const ParamValue* value = param->GetValue();
    return value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
}

void ParamMappingMgr::SetFloat(std::int32_t paramId, float value, std::int32_t originCode)
{
    mParamManager->SetParamFromX(originCode, static_cast<std::uint32_t>(paramId), ParamValue(value));
}

BaseParameter* ParamMappingMgr::Reserved(int index)
{
    return mParamManager->GetReservedParam(index);
}

float ParamMappingMgr::ReservedValue(int index, bool& exists)
{
    BaseParameter* param = Reserved(index);
    exists = param != nullptr;
    if (!exists)
        return 0.0f;
    const ParamValue* value = param->GetValue();
    return value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
}

std::int32_t ParamMappingMgr::IdInSlot(std::int32_t slot, const std::string& name) const
{
    std::uint32_t index = 0;
    if (slot < 0 || !mDescriptors->GetParamIdFromName(static_cast<std::uint32_t>(slot), name, index))
        return -1;
    const bool internal = InternalParamIds::IsInternalParam(index);
    return static_cast<std::int32_t>(
        InternalParamIds::MakeParamId(static_cast<std::uint32_t>(slot), InternalParamIds::GetParamIndex(index), internal));
}

const ParamDescriptor& ParamMappingMgr::DescriptorOf(std::int32_t paramId) const
{
    return mDescriptors->GetDescriptor(static_cast<std::uint32_t>(paramId));
}

void ParamMappingMgr::AddListened(std::int32_t slot, std::int32_t paramId)
{
    if (paramId == -1 || slot < 0 || slot > 2)
        return;
    if (!mSlots[slot].mListenedIds.insert(paramId).second)
        return;
    if (ParamInterface* param = TryGetParam(static_cast<std::uint32_t>(paramId)))
        param->AddListener(this);
}

void ParamMappingMgr::ListenToParam(std::int32_t paramId)
{
    AddListened(mWorkingSlot, paramId);
}

void ParamMappingMgr::StopListening(std::int32_t paramId)
{
    if (ParamInterface* param = TryGetParam(static_cast<std::uint32_t>(paramId)))
        param->RemoveListener(this);
    const auto base = std::find_if(mBaseValues.begin(), mBaseValues.end(),
                                   [paramId](const IdValue& entry) { return entry.first == paramId; });
    if (base != mBaseValues.end())
        mBaseValues.erase(base);
}

// --- set-up --------------------------------------------------------------------------------

void ParamMappingMgr::Init(JuceVelmoraLib::IPresetManager* presetManager)
{
    StructureChange change(*this);
    mPresetManager = presetManager;
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
    for (std::int32_t k = 0; k < 3; ++k)
        mSlots[k].mSlotIndex = k;
    LoadConfig();
    mMappables.clear();
    mSelectorDisplays.clear();
    mMacroIds.clear();

    const std::uint32_t vstCount = mDescriptors->GetNbVstParams(0);
    for (std::uint32_t index = 0; index < vstCount; ++index)
    {
        const ParamDescriptor& descriptor = mDescriptors->GetDescriptorInSlot(0, index);
        if (!descriptor.mMappable)
            continue;
        const auto id = static_cast<std::int32_t>(index);
        const std::string prefix = NamePrefix(descriptor.mMappingParamName);
        if (const MappingFamily* family = FindFamily(prefix))
        {
            MappableInfo info;
            info.mFamilyIndex = static_cast<std::size_t>(family - mFamilies->data());
            info.mMappingParamPattern = descriptor.mMappingParamName;
            info.mAmountParamPattern = descriptor.mAmountParamName;
            info.mMappingCount = descriptor.mNbMapping;
            info.mTargetSlot = descriptor.mMappedSlot;
            mMappables[id] = info;
            mSelectorDisplays[id];
        }
        else
        {
            VLOG("parameters", kLogError, "Couldn't find parameter ", prefix, " in the list of mapped parameters.");
        }
        if (descriptor.mNbMapping > 1)
            mMacroIds.push_back(id);
    }

    mMacroNameParamIds.clear();
    const std::uint32_t internalCount = mDescriptors->GetNbInternalParams(0);
    for (std::uint32_t index = 0; index < internalCount; ++index)
    {
        if (!mDescriptors->GetDescriptorInSlot(0, index | kInternalParamFlag).mIsMacroNameParam)
            continue;
        const auto id = static_cast<std::int32_t>(index | kInternalParamFlag);
        mMacroNameParamIds.push_back(id);
        ListenToParam(id);
    }
    if (mMacroNameParamIds.empty())
        mMacroNameParamIds.assign(mMacroIds.size(), -1);
    if (mMacroNameParamIds.size() != mMacroIds.size())
    {
        VLOG("parameters", kLogError, "There is ", mMacroIds.size(), " macro parameters, but there is ",
             mMacroNameParamIds.size(),
             " parameters to give the name of these macros. These numbers should be equal.");
        mMacroNameParamIds.resize(mMacroIds.size(), -1);
    }
    mMacroNames.assign(mMacroIds.size(), std::string());

    if (mMappables.empty())
        return;
    auto listen = [this](ParamInterface* param) {
        if (param != nullptr)
            param->AddListener(this);
    };
    listen(TryGetParam(kParamIdMidiAssign));
    try
    {
        listen(mParamManager->GetReservedSlotInternalParam(kReservedSlotMidiController, 0));
    }
    catch (const std::out_of_range&)
    {
        VLOG("parameters", kLogError, "the mapping manager needs the reserved parameter MIDI Controller");
    }
    for (int index : {kReservedMapAssignModeOn, kReservedMapControllerTab, kReservedMacroEdited,
                      kReservedMacroAssignIndex})
        listen(Reserved(index));
    if (BaseParameter* first = Reserved(kReservedControllerTabSelect1))
    {
        for (std::uint32_t k = 0; k < 3; ++k)
            listen(TryGetParam(first->GetId() + k));
    }
}

bool ParamMappingMgr::LoadSlot(std::int32_t slot, std::int32_t instrumentIndex)
{
    if (mMappables.empty())
        return true;
    if (slot < 0 || slot > 2)
        return false;
    StructureChange change(*this);
    if (slot == 0 && instrumentIndex == 0)
        instrumentIndex = 1;
    mWorkingSlot = slot;
    SlotMappingState& state = mSlots[slot];
    state.mFamilyStates.clear();
    state.mLinkedRules.clear();

    if (instrumentIndex != 0)
    {
        const std::uint32_t internalCount = mDescriptors->GetNbInternalParams(static_cast<std::uint32_t>(slot));
        for (std::uint32_t index = 0; index < internalCount; ++index)
        {
            const auto id = static_cast<std::int32_t>(
                InternalParamIds::MakeParamId(static_cast<std::uint32_t>(slot), index, true));
            const ParamDescriptor& descriptor =
                mDescriptors->GetDescriptorInSlot(static_cast<std::uint32_t>(slot), index | kInternalParamFlag);
            if (descriptor.mIsMappingParam)
            {
                FamilyState& familyState = state.mFamilyStates[NamePrefix(descriptor.mName)];
                familyState.mMappingParamIds.push_back(id);
                std::int32_t source = -1;
                for (const auto& [mappableId, info] : mMappables)
                {
                    if (MatchesMappingParamName(info, descriptor.mName, slot, info.mMappingParamPattern))
                    {
                        source = mappableId;
                        break;
                    }
                }
                familyState.mSourceIds.push_back(source);
            }
            else if (descriptor.mIsMappingAmountParam)
            {
                const std::int32_t source = FindMappableByAmountParam(descriptor.mName, slot);
                if (source != -1)
                {
                    const MappableInfo& info = mMappables.at(source);
                    state.mFamilyStates[FamilyOf(info).mFamilyName].mAmountParamIds.push_back(id);
                    ListenToParam(id);
                }
            }
        }
        for (auto& [name, familyState] : state.mFamilyStates)
            familyState.mAmountParamIds.resize(familyState.mMappingParamIds.size(), -1);
    }
    state.mInstrumentIndex = instrumentIndex;

    if (!mFamilies->empty() && static_cast<std::size_t>(instrumentIndex) < mFamilies->front().mPages.size() &&
        instrumentIndex >= 0)
    {
        auto idOrLog = [this, slot](const std::string& name) {
            const std::int32_t id = IdInSlot(slot, name);
            if (id == -1)
                VLOG("parameters", kLogError, "[Mapping Linked Param] Cannot found parameter ", name);
            return id;
        };
        for (const MappingDest& dest : mFamilies->front().mPages[static_cast<std::size_t>(instrumentIndex)])
        {
            if (dest.mLinkedParam.empty())
                continue;
            LinkedParamRule rule;
            rule.mTargetId = idOrLog(dest.mTargetName);
            rule.mLinkedId = idOrLog(dest.mLinkedParam);
            rule.mIfValue = dest.mLinkedIfValue;
            rule.mValue = dest.mLinkedValue;
            if (!dest.mLinkedParam2.empty())
            {
                rule.mLinkedId2 = idOrLog(dest.mLinkedParam2);
                rule.mIfValue2 = dest.mLinkedIfValue2;
                rule.mValue2 = dest.mLinkedValue2;
            }
            state.mLinkedRules.push_back(rule);
        }
    }

    LoadCurrentSlot();
    mWorkingSlot = mCurrentSlot;
    if (BaseParameter* tab = Reserved(kReservedMapControllerTab))
        SetFloat(static_cast<std::int32_t>(tab->GetId()), static_cast<float>(mCurrentSlot) * 0.5f, kOriginController);
    return true;
}

bool ParamMappingMgr::ClearSlot(std::int32_t slot)
{
    if (slot < 0 || slot > 2)
        return true;
    StructureChange change(*this);
    ClearAllDisplays();
    SlotMappingState& state = mSlots[slot];
    for (std::int32_t id : state.mListenedIds)
        StopListening(id);
    state.mListenedIds.clear();
    state.mFamilyStates.clear();

    for (SlotMappingState& record : mSlots)
    {
        for (auto& [name, familyState] : record.mFamilyStates)
        {
            for (std::size_t j = 0; j < familyState.mMappingParamIds.size(); ++j)
            {
                const MappableInfo* info = FindMappable(familyState.mSourceIds[j]);
                if (info == nullptr)
                    continue;
                std::int32_t dest = FamilyOf(*info).mDestSlot;
                if (dest == kDestSlotCurrent)
                    dest = info->mTargetSlot >= 0 ? info->mTargetSlot : slot;
                const std::int32_t mapping = familyState.mMappingParamIds[j];
                const std::int32_t target = GetMappingTarget(mapping, dest);
                const bool targetInSlot =
                    target != -1 && InternalParamIds::GetSlot(static_cast<std::uint32_t>(target)) == slot;
                if (dest == slot || targetInSlot)
                    SetMapping(mapping, dest, -1);
            }
        }
    }
    for (SlotMappingState& record : mSlots)
    {
        for (auto it = record.mListenedIds.begin(); it != record.mListenedIds.end();)
        {
            if (InternalParamIds::GetSlot(static_cast<std::uint32_t>(*it)) == slot)
            {
                StopListening(*it);
                it = record.mListenedIds.erase(it);
            }
            else
                ++it;
        }
    }
    return true;
}

bool ParamMappingMgr::IsCurrentPresetSingle() const
{
    return mPresetManager != nullptr && mPresetManager->mState.mPreset.mId.mMode == 0;
}

void ParamMappingMgr::ClearAllDisplays()
{
    for (auto& [id, displays] : mSelectorDisplays)
    {
        for (SelectorDisplay* display : displays)
        {
            display->SetDisplayText(std::string());
            display->RepaintDisplay();
        }
    }
}

void ParamMappingMgr::LoadCurrentSlot()
{
    StructureChange change(*this);
    ClearAllDisplays();
    if (IsCurrentPresetSingle())
        mWorkingSlot = mCurrentSlot = 1;
    const std::int32_t w = mWorkingSlot;
    if (w < 0 || w > 2)
        return;

    struct Triple
    {
        std::int32_t rank, target, source;
    };
    std::vector<Triple> triples;
    std::set<std::int32_t> touched;
    for (auto& [familyName, familyState] : mSlots[w].mFamilyStates)
    {
        const MappingFamily* family = FindFamily(familyName);
        if (family == nullptr)
        {
            VLOG_LOC("parameters", kLogError, "Can't find mapping family ", familyName);
            continue;
        }
        const std::int32_t d = family->mDestSlot == kDestSlotCurrent ? w : family->mDestSlot;
        if (family->mKind == kMappingSlot && w != mCurrentSlot)
            continue;
        const std::int32_t page = GetCurrentMappingPage(family->mKind);
        if (page < 0 || static_cast<std::size_t>(page) >= family->mPages.size())
        {
            std::string suffix;
            if (family->mKind == kMappingInstrument)
                suffix = " in instrument " + JuceVelmoraLib::GetInstrumentName(static_cast<std::uint32_t>(page));
            else if (family->mKind == kMappingSlot)
                suffix = " in slot " + std::to_string(page);
            VLOG_LOC("parameters", kLogError, "No mapping for param ", familyName, suffix);
            continue;
        }
        const std::vector<MappingDest>& entries = family->mPages[static_cast<std::size_t>(page)];
        std::int32_t rank = 0;
        for (std::size_t j = 0; j < familyState.mMappingParamIds.size(); ++j)
        {
            const std::int32_t mapping = familyState.mMappingParamIds[j];
            const std::int32_t source = familyState.mSourceIds[j];
            rank = (source == -1 || j == 0 || source != familyState.mSourceIds[j - 1]) ? 0 : rank + 1;
            std::int32_t target = GetMappingTarget(mapping, d);
            if (target == -1 && (!family->mDefaultMapping || j >= entries.size()))
            {
                if (source != -1)
                {
                    for (SelectorDisplay* display : mSelectorDisplays[source])
                    {
                        display->SetDisplayText("-");
                        display->RepaintDisplay();
                    }
                }
                continue;
            }
            if (target == -1)
            {
                std::int32_t lookupSlot = d;
                if (d == kDestSlotAny)
                {
                    const MappableInfo* info = FindMappable(source);
                    lookupSlot = info != nullptr && info->mTargetSlot >= 0 ? info->mTargetSlot : w;
                }
                const std::int32_t id = IdInSlot(lookupSlot, entries[j].mTargetName);
                if (id != -1 && !InternalParamIds::IsInternalParam(static_cast<std::uint32_t>(id)))
                {
                    SetMapping(mapping, d == kDestSlotAny ? kDestSlotAny : lookupSlot, id);
                    target = id;
                }
                else
                {
                    VLOG("parameters", kLogError, "ParamMappingMgr: Can't find parameter '", entries[j].mTargetName,
                         "' in slot ", w);
                }
            }
            else
            {
                const std::string& targetName = DescriptorOf(target).mName;
                const bool listed = std::any_of(entries.begin(), entries.end(), [&targetName](const MappingDest& e) {
                    return e.mTargetName == targetName;
                });
                if (!listed)
                    familyState.mExtraTargetNames.insert(targetName);
            }
            if (target != -1)
            {
                AddListened(w, target);
                touched.insert(target);
            }
            triples.push_back({rank, target, source});
        }
    }
    for (std::int32_t target : touched)
        UpdateBaseValue(target, ValueOf(target));
    for (const Triple& triple : triples)
    {
        UpdateSelectorDisplays(triple.source, triple.target, triple.rank);
        UpdateMappableTitle(triple.source);
    }
}

std::int32_t ParamMappingMgr::GetCurrentMappingPage(std::int32_t kind)
{
    switch (kind)
    {
    case kMappingDest:
        return 0;
    case kMappingInstrument:
        return mWorkingSlot >= 0 && mWorkingSlot <= 2 ? mSlots[mWorkingSlot].mInstrumentIndex : -1;
    case kMappingSlot:
        return mWorkingSlot;
    default:
        VLOG_LOC("parameters", kLogError, "unknown param mapping type", kind);
        throw std::out_of_range("unknown param mapping type" + std::to_string(kind));
    }
}

// --- queries -------------------------------------------------------------------------------

std::int32_t ParamMappingMgr::GetMappingTarget(std::int32_t mappingParamId, std::int32_t destSlot)
{
    ParamInterface* param = TryGetParam(static_cast<std::uint32_t>(mappingParamId));
    if (param == nullptr)
        return -1;
    const ParamValue* value = param->GetValue();
    if (value == nullptr || value->GetDataSize() < 4)
        return -1;
    std::int32_t v = 0;
    std::memcpy(&v, value->GetBytes(), sizeof(v));
    if (v == -1)
        return -1;
    if (destSlot == kDestSlotAny)
        return v;
    if (destSlot < 0 || v < 0 || mDescriptors->CheckParamIndex(static_cast<std::uint32_t>(destSlot),
                                                               static_cast<std::uint32_t>(v), true))
        return -1;
    return destSlot * static_cast<std::int32_t>(kParamIdSlotStride) + v;
}

bool ParamMappingMgr::FindMappedParam(std::int32_t sourceId, const MappableInfo& info, std::int32_t& outTarget,
                                      std::int32_t n)
{
    if (n >= info.mMappingCount || n < 0)
        return false;
    const std::int32_t s = TargetSlotOf(info);
    if (s < 0 || s > 2)
        return false;
    const MappingFamily& family = FamilyOf(info);
    const auto state = mSlots[s].mFamilyStates.find(family.mFamilyName);
    if (state == mSlots[s].mFamilyStates.end())
        return false;
    const std::int32_t dest = family.mDestSlot == kDestSlotCurrent ? s : family.mDestSlot;
    std::int32_t seen = 0;
    for (std::size_t j = 0; j < state->second.mMappingParamIds.size(); ++j)
    {
        if (state->second.mSourceIds[j] != sourceId)
            continue;
        if (seen++ == n)
        {
            outTarget = GetMappingTarget(state->second.mMappingParamIds[j], dest);
            return outTarget != -1;
        }
    }
    return false;
}

bool ParamMappingMgr::GetMappedParam(std::int32_t sourceId, std::int32_t& outTarget, std::int32_t n)
{
    const MappableInfo* info = FindMappable(sourceId);
    if (mMappables.empty() || mWorkingSlot > 2 || info == nullptr)
        return false;
    return FindMappedParam(sourceId, *info, outTarget, n);
}

bool ParamMappingMgr::GetMappedParamsOf(std::int32_t sourceId, std::vector<std::int32_t>& outTargets)
{
    outTargets.clear();
    const MappableInfo* info = FindMappable(sourceId);
    if (mMappables.empty() || mWorkingSlot > 2 || info == nullptr)
        return false;
    const std::int32_t s = TargetSlotOf(*info);
    if (s < 0 || s > 2)
        return false;
    const MappingFamily& family = FamilyOf(*info);
    const auto state = mSlots[s].mFamilyStates.find(family.mFamilyName);
    if (state == mSlots[s].mFamilyStates.end())
        return false;
    const std::int32_t dest = family.mDestSlot == kDestSlotCurrent ? s : family.mDestSlot;
    for (std::size_t j = 0; j < state->second.mMappingParamIds.size(); ++j)
    {
        if (state->second.mSourceIds[j] != sourceId)
            continue;
        const std::int32_t target = GetMappingTarget(state->second.mMappingParamIds[j], dest);
        if (target != -1)
            outTargets.push_back(target);
    }
    return true;
}

bool ParamMappingMgr::GetMappingParams(std::int32_t sourceId, std::int32_t n, std::int32_t& outMappingParam,
                                       std::int32_t& outAmountParam)
{
    const MappableInfo* info = FindMappable(sourceId);
    if (mWorkingSlot < 0 || mWorkingSlot > 2 || info == nullptr || n >= info->mMappingCount || n < 0)
        return false;
    const auto state = mSlots[mWorkingSlot].mFamilyStates.find(FamilyOf(*info).mFamilyName);
    if (state == mSlots[mWorkingSlot].mFamilyStates.end())
        return false;
    std::int32_t seen = 0;
    for (std::size_t j = 0; j < state->second.mMappingParamIds.size(); ++j)
    {
        if (state->second.mSourceIds[j] != sourceId)
            continue;
        if (seen++ == n)
        {
            outMappingParam = state->second.mMappingParamIds[j];
            outAmountParam = j < state->second.mAmountParamIds.size() ? state->second.mAmountParamIds[j] : -1;
            return true;
        }
    }
    return false;
}

void ParamMappingMgr::GetAllMappablesAndAmountsForMapped(std::int32_t targetId, std::vector<IdPair>& outPairs)
{
    outPairs.clear();
    for (std::int32_t i = 0; i < 3; ++i)
    {
        for (const auto& [familyName, familyState] : mSlots[i].mFamilyStates)
        {
            const MappingFamily* family = FindFamily(familyName);
            if (family == nullptr)
            {
                VLOG_LOC("parameters", kLogError, "Can't find mapping family ", familyName);
                continue;
            }
            const std::int32_t dest = family->mDestSlot == kDestSlotCurrent ? i : family->mDestSlot;
            for (std::size_t j = 0; j < familyState.mMappingParamIds.size(); ++j)
            {
                if (GetMappingTarget(familyState.mMappingParamIds[j], dest) != targetId)
                    continue;
                const std::int32_t source = familyState.mSourceIds[j];
                if (family->mKind == kMappingSlot)
                {
                    const MappableInfo* info = FindMappable(source);
                    if (info == nullptr || (info->mTargetSlot < 0 ? i : info->mTargetSlot) != mCurrentSlot)
                        continue;
                }
                outPairs.emplace_back(source, j < familyState.mAmountParamIds.size() ? familyState.mAmountParamIds[j]
                                                                                     : -1);
            }
        }
    }
}

// --- value model ---------------------------------------------------------------------------

float ParamMappingMgr::SumModulation(const std::vector<IdPair>& pairs, std::int32_t excludedSource, bool)
{
    float sum = 0.0f;
    for (const auto& [source, amount] : pairs)
        if (source != -1 && amount != -1 && source != excludedSource)
            sum += ValueOf(source) * (ValueOf(amount) - 0.5f) * 2.0f;
    return sum;
}

float ParamMappingMgr::GetOrAddBaseValue(std::int32_t targetId, float value, std::vector<IdValue>& bases)
{
    for (const IdValue& entry : bases)
        if (entry.first == targetId)
            return entry.second;
    bases.emplace_back(targetId, value);
    return value;
}

void ParamMappingMgr::SetBaseValue(std::int32_t targetId, float value, std::vector<IdValue>& bases)
{
    for (IdValue& entry : bases)
    {
        if (entry.first == targetId)
        {
            entry.second = value;
            return;
        }
    }
    bases.emplace_back(targetId, value);
}

float ParamMappingMgr::ResolveBaseValue(std::int32_t sourceId, float sourceValue, std::int32_t targetId,
                                        const std::vector<IdPair>& pairs, std::vector<IdValue>& bases, bool)
{
    for (const auto& [source, amount] : pairs)
    {
        if (source == sourceId && amount == -1)
        {
            SetBaseValue(targetId, sourceValue, bases);
            return sourceValue;
        }
    }
    return GetOrAddBaseValue(targetId, ValueOf(targetId), bases);
}

void ParamMappingMgr::ApplyMapping(std::int32_t sourceId, float sourceValue, std::int32_t targetId,
                                   std::int32_t originCode, bool excludeSource, bool secondForm)
{
    std::vector<IdPair> pairs;
    GetAllMappablesAndAmountsForMapped(targetId, pairs);
    const float base = ResolveBaseValue(sourceId, sourceValue, targetId, pairs, mBaseValues, false);
    const float value = Clamp01(base + SumModulation(pairs, excludeSource ? sourceId : -1, false));
    SetFloat(targetId, value, secondForm ? kOriginMappingSync : kOriginMapping);
    ApplyLinkedParams(originCode, targetId);
    SyncDirectSources(pairs, base, targetId);
    if (DescriptorOf(targetId).mMappable && FindMappable(targetId) != nullptr)
        OnSourceValueChanged(targetId, value, originCode);
}

void ParamMappingMgr::OnSourceValueChanged(std::int32_t sourceId, float value, std::int32_t originCode)
{
    if (originCode == kOriginNotifyOnly || originCode == kOriginMapping || originCode == kOriginMappingSync)
        return;
    const MappableInfo* info = FindMappable(sourceId);
    if (info == nullptr)
        return;
    StructureChange change(*this);
    const std::int32_t count = info->mMappingCount;
    for (std::int32_t n = 0; n < count && !mMappables.empty() && mWorkingSlot <= 2; ++n)
    {
        std::int32_t target = -1;
        if (FindMappedParam(sourceId, *info, target, n))
            ApplyMapping(sourceId, value, target, originCode, false, false);
    }
}

void ParamMappingMgr::UpdateBaseValue(std::int32_t targetId, float value)
{
    StructureChange change(*this);
    std::vector<IdPair> pairs;
    GetAllMappablesAndAmountsForMapped(targetId, pairs);
    const float base = Clamp01(value - SumModulation(pairs, -1, false));
    SetBaseValue(targetId, base, mBaseValues);
    SyncDirectSources(pairs, base, targetId);
}

void ParamMappingMgr::SyncDirectSources(const std::vector<IdPair>& pairs, float base, std::int32_t targetId)
{
    for (const auto& [source, amount] : pairs)
    {
        if (source == -1 || amount != -1)
            continue;
        if (ValueOf(source) != base)
            SetFloat(source, base, kOriginMappingSync);
        UpdateSelectorDisplays(source, targetId, 0);
    }
}

void ParamMappingMgr::ApplyLinkedParams(std::int32_t originCode, std::int32_t targetId)
{
    if (originCode == 1 || mWorkingSlot < 0 || mWorkingSlot > 2)
        return;
    for (const LinkedParamRule& rule : mSlots[mWorkingSlot].mLinkedRules)
    {
        if (rule.mTargetId != targetId)
            continue;
        if (rule.mLinkedId != -1 && (rule.mIfValue == -1.0f || ValueOf(rule.mLinkedId) == rule.mIfValue))
            SetFloat(rule.mLinkedId, rule.mValue, kOriginMapping);
        if (rule.mLinkedId2 != -1 && (rule.mIfValue2 == -1.0f || ValueOf(rule.mLinkedId2) == rule.mIfValue2))
            SetFloat(rule.mLinkedId2, rule.mValue2, kOriginMapping);
        return;
    }
}

void ParamMappingMgr::SetMapping(std::int32_t mappingParamId, std::int32_t destSlot, std::int32_t targetId)
{
    std::int32_t written = -1;
    if (targetId != -1)
    {
        if (destSlot == kDestSlotAny)
            written = targetId;
        else
        {
            const auto target = static_cast<std::uint32_t>(targetId);
            const bool valid = targetId >= 0 && !InternalParamIds::IsInternalParam(target) &&
                               InternalParamIds::GetSlot(target) == destSlot && destSlot >= 0 &&
                               !mDescriptors->CheckParamIndex(static_cast<std::uint32_t>(destSlot),
                                                              static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(target)),
                                                              true);
            if (!valid)
            {
                VLOG("parameters", kLogError, "Can't set mapping: paramid ", targetId, " doesn't belong to slot ",
                     destSlot);
                return;
            }
            written = InternalParamIds::GetIndexInSlot(target);
        }
    }
    mParamManager->SetParamFromX(kOriginController, static_cast<std::uint32_t>(mappingParamId), MappingValue(written));
}

void ParamMappingMgr::AssignMapping(std::int32_t sourceId, std::int32_t targetId, std::int32_t n)
{
    const MappableInfo* info = FindMappable(sourceId);
    if (info == nullptr || n >= info->mMappingCount)
        return;
    const bool macro = info->mMappingCount >= 2;
    if (n == -1)
    {
        if (macro)
            return;
        n = 0;
    }
    StructureChange change(*this);
    const std::int32_t s = TargetSlotOf(*info);
    std::int32_t mapping = -1;
    std::int32_t amount = -1;
    if (!GetMappingParams(sourceId, n, mapping, amount))
        return;
    const std::int32_t dest = DestSlotOf(*info, s);
    const std::int32_t old = GetMappingTarget(mapping, dest);
    if (macro && old != -1)
        ApplyMapping(sourceId, ValueOf(sourceId), old, kOriginController, true, false);
    SetMapping(mapping, dest, targetId);
    if (targetId != -1)
    {
        ListenToParam(targetId);
        if (!macro)
            UpdateBaseValue(targetId, GetOrAddBaseValue(targetId, ValueOf(targetId), mBaseValues));
        else
            ApplyMapping(sourceId, ValueOf(sourceId), targetId, kOriginController, false, false);
    }
    UpdateSelectorDisplays(sourceId, targetId, n);
    UpdateMappableTitle(sourceId);
}

// --- the audio side's snapshot ------------------------------------------------------------

const MappingSnapshot::Source* MappingSnapshot::FindSource(std::int32_t id) const
{
    const auto it = std::lower_bound(mSources.begin(), mSources.end(), id,
                                     [](const Source& source, std::int32_t key) { return source.mId < key; });
    return it != mSources.end() && it->mId == id ? &*it : nullptr;
}

bool MappingSnapshot::FindValue(std::int32_t id, float& value) const
{
    const auto it = std::lower_bound(mValues.begin(), mValues.end(), id,
                                     [](const auto& entry, std::int32_t key) { return entry.first < key; });
    if (it == mValues.end() || it->first != id)
        return false;
    value = it->second;
    return true;
}

std::unique_ptr<MappingSnapshot> ParamMappingMgr::BuildSnapshot()
{
    auto snapshot = std::make_unique<MappingSnapshot>();
    snapshot->mBaseValues = mBaseValues;
    if (mParamManager == nullptr || mMappables.empty() || mWorkingSlot > 2)
        return snapshot;
    std::vector<std::int32_t> valueIds;
    std::vector<IdPair> pairs;
    for (const auto& [sourceId, info] : mMappables) // ordered by id
    {
        MappingSnapshot::Source source;
        source.mId = sourceId;
        source.mFirstTarget = static_cast<std::uint32_t>(snapshot->mTargets.size());
        for (std::int32_t n = 0; n < info.mMappingCount; ++n)
        {
            std::int32_t target = -1;
            if (!FindMappedParam(sourceId, info, target, n))
                continue;
            GetAllMappablesAndAmountsForMapped(target, pairs);
            MappingSnapshot::Target entry;
            entry.mId = target;
            entry.mMappable = DescriptorOf(target).mMappable;
            entry.mFirstPair = static_cast<std::uint32_t>(snapshot->mPairs.size());
            entry.mPairCount = static_cast<std::uint32_t>(pairs.size());
            snapshot->mPairs.insert(snapshot->mPairs.end(), pairs.begin(), pairs.end());
            snapshot->mTargets.push_back(entry);
            valueIds.push_back(target);
            for (const auto& [pairSource, amount] : pairs)
            {
                if (pairSource != -1)
                    valueIds.push_back(pairSource);
                if (amount != -1)
                    valueIds.push_back(amount);
            }
        }
        source.mTargetCount = static_cast<std::uint32_t>(snapshot->mTargets.size()) - source.mFirstTarget;
        if (source.mTargetCount != 0)
            snapshot->mSources.push_back(source);
    }
    std::sort(valueIds.begin(), valueIds.end());
    valueIds.erase(std::unique(valueIds.begin(), valueIds.end()), valueIds.end());
    snapshot->mValues.reserve(valueIds.size());
    for (std::int32_t id : valueIds)
        snapshot->mValues.emplace_back(id, ValueOf(id));
    return snapshot;
}

void ParamMappingMgr::PublishSnapshot()
{
    std::unique_ptr<MappingSnapshot> fresh = BuildSnapshot();
    mRetiredSnapshots.reserve(mRetiredSnapshots.size() + 1);
    if (MappingSnapshot* old = mSnapshot.exchange(fresh.release()))
        mRetiredSnapshots.push_back(old);
    ++mSnapshotCount;
    FreeRetiredSnapshots();
}

void ParamMappingMgr::FreeRetiredSnapshots()
{
    MappingSnapshot* inUse = mSnapshotInUse.load();
    for (auto it = mRetiredSnapshots.begin(); it != mRetiredSnapshots.end();)
    {
        if (*it == inUse)
        {
            ++it;
            continue;
        }
        delete *it;
        it = mRetiredSnapshots.erase(it);
    }
}

namespace {

template <class T>
bool PushBounded(std::vector<T>& list, const T& item)
{
    if (list.size() >= list.capacity())
        return false;
    list.push_back(item);
    return true;
}

// One computation of the audio side over a snapshot; base values it sets or adds go to the
// caller's scratch list, so the snapshot stays untouched.
class SnapshotComputation
{
public:
    using IdValue = ParamMappingMgr::IdValue;

    SnapshotComputation(const MappingSnapshot& snapshot, std::vector<IdValue>& out, std::vector<IdValue>& bases)
        : mSnapshot(snapshot)
        , mOut(out)
        , mBases(bases)
    {
    }

    bool Overflowed() const { return mOverflow; }

    void Compute(std::int32_t sourceId, float value, int depth)
    {
        const MappingSnapshot::Source* source = mSnapshot.FindSource(sourceId);
        if (source == nullptr || depth > 8)
            return;
        for (std::uint32_t t = 0; t < source->mTargetCount && !mOverflow; ++t)
        {
            const MappingSnapshot::Target& target = mSnapshot.mTargets[source->mFirstTarget + t];
            const auto* pairs = mSnapshot.mPairs.data() + target.mFirstPair;
            float base = 0.0f;
            bool direct = false;
            for (std::uint32_t p = 0; p < target.mPairCount; ++p)
                direct = direct || (pairs[p].first == sourceId && pairs[p].second == -1);
            if (direct)
            {
                SetBase(target.mId, value);
                base = value;
            }
            else
                base = GetOrAddBase(target.mId, Value(target.mId, sourceId, value));
            float sum = 0.0f;
            for (std::uint32_t p = 0; p < target.mPairCount; ++p)
            {
                const auto [pairSource, amount] = pairs[p];
                if (pairSource != -1 && amount != -1)
                    sum += Value(pairSource, sourceId, value) * (Value(amount, sourceId, value) - 0.5f) * 2.0f;
            }
            const float targetValue = std::clamp(base + sum, 0.0f, 1.0f);
            Emit(target.mId, targetValue);
            for (std::uint32_t p = 0; p < target.mPairCount; ++p)
                if (pairs[p].first != -1 && pairs[p].second == -1)
                    Emit(pairs[p].first, base);
            if (target.mMappable)
                Compute(target.mId, targetValue, depth + 1);
        }
    }

private:
    // The source being changed reads its new value; everything else the published one.
    float Value(std::int32_t id, std::int32_t sourceId, float sourceValue) const
    {
        if (id == sourceId)
            return sourceValue;
        float value = 0.0f;
        return mSnapshot.FindValue(id, value) ? value : 0.0f;
    }
    IdValue* FindBase(std::int32_t id)
    {
        for (IdValue& entry : mBases)
            if (entry.first == id)
                return &entry;
        return nullptr;
    }
    const IdValue* FindPublishedBase(std::int32_t id) const
    {
        for (const IdValue& entry : mSnapshot.mBaseValues)
            if (entry.first == id)
                return &entry;
        return nullptr;
    }
    float GetOrAddBase(std::int32_t id, float value)
    {
        if (const IdValue* entry = FindBase(id))
            return entry->second;
        if (const IdValue* entry = FindPublishedBase(id))
            return entry->second;
        mOverflow = mOverflow || !PushBounded(mBases, IdValue(id, value));
        return value;
    }
    void SetBase(std::int32_t id, float value)
    {
        if (IdValue* entry = FindBase(id))
            entry->second = value;
        else
            mOverflow = mOverflow || !PushBounded(mBases, IdValue(id, value));
    }
    void Emit(std::int32_t id, float value) { mOverflow = mOverflow || !PushBounded(mOut, IdValue(id, value)); }

    const MappingSnapshot& mSnapshot;
    std::vector<IdValue>& mOut;
    std::vector<IdValue>& mBases;
    bool mOverflow = false;
};

} // namespace

bool ParamMappingMgr::ComputeMappedValues(std::int32_t sourceId, float value, std::vector<IdValue>& outValues,
                                          std::vector<IdValue>& baseValues)
{
    outValues.clear();
    baseValues.clear();
    // Hold the snapshot: announce it, then check it is still the published one.
    MappingSnapshot* snapshot = mSnapshot.load();
    bool held = false;
    for (int attempt = 0; attempt < 4 && !held; ++attempt)
    {
        mSnapshotInUse.store(snapshot);
        MappingSnapshot* again = mSnapshot.load();
        held = again == snapshot;
        snapshot = again;
    }
    if (!held || snapshot == nullptr)
    {
        mSnapshotInUse.store(nullptr);
        return false;
    }
    SnapshotComputation computation(*snapshot, outValues, baseValues);
    computation.Compute(sourceId, value, 0);
    mSnapshotInUse.store(nullptr);
    if (computation.Overflowed())
    {
        outValues.clear();
        return false;
    }
    return true;
}

// --- display names -------------------------------------------------------------------------

void ParamMappingMgr::GetDisplayNameAndPrefix(std::int32_t paramId, std::string& name, std::string& prefix)
{
    for (int hop = 0; hop < 16; ++hop)
    {
        const ParamDescriptor& descriptor = DescriptorOf(paramId);
        name = descriptor.mDisplayName;
        const MappableInfo* info = FindMappable(paramId);
        if (!descriptor.mMappable || info == nullptr)
            return;
        if (info->mMappingCount > 1)
        {
            const auto position = std::find(mMacroIds.begin(), mMacroIds.end(), paramId);
            if (position != mMacroIds.end())
            {
                const auto k = static_cast<std::size_t>(position - mMacroIds.begin());
                if (k < mMacroNames.size() && !mMacroNames[k].empty())
                    name = mMacroNames[k];
            }
            return;
        }
        if (mMappables.empty() || mWorkingSlot > 2)
            return;
        std::int32_t target = -1;
        if (!FindMappedParam(paramId, *info, target, 0))
            return;
        paramId = target;
        std::uint32_t slot = 0;
        if (mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(target), slot) && slot < 3)
            prefix += FamilyOf(*info).mSlotPrefixes[slot];
    }
}

std::string ParamMappingMgr::GetMappedParamDisplayName(std::int32_t paramId, bool withPrefix)
{
    std::string name;
    std::string prefix;
    GetDisplayNameAndPrefix(paramId, name, prefix);
    if (!withPrefix)
        return name;
    return name.empty() ? std::string() : prefix + name;
}

void ParamMappingMgr::UpdateMappableTitle(std::int32_t sourceId)
{
    if (sourceId == -1)
        return;
    mParamManager->SetParamTitle(static_cast<std::uint32_t>(sourceId), GetMappedParamDisplayName(sourceId, true));
    std::vector<IdPair> pairs;
    GetAllMappablesAndAmountsForMapped(sourceId, pairs);
    for (const auto& [source, amount] : pairs)
        if (source != -1 && amount == -1)
            mParamManager->SetParamTitle(static_cast<std::uint32_t>(source), GetMappedParamDisplayName(source, true));
}

void ParamMappingMgr::UpdateSelectorDisplays(std::int32_t sourceId, std::int32_t targetId, std::int32_t rank)
{
    const MappableInfo* info = FindMappable(sourceId);
    const auto displays = mSelectorDisplays.find(sourceId);
    if (info == nullptr || displays == mSelectorDisplays.end() || displays->second.empty())
        return;
    std::string name;
    std::string prefix;
    if (targetId != -1)
    {
        const std::int32_t slot = InternalParamIds::GetSlot(static_cast<std::uint32_t>(targetId));
        if (slot >= 0 && slot < 3)
            prefix = FamilyOf(*info).mSlotPrefixes[static_cast<std::size_t>(slot)];
        GetDisplayNameAndPrefix(targetId, name, prefix);
    }
    for (SelectorDisplay* display : displays->second)
    {
        const std::int32_t index = display->GetMappingIndex();
        std::string text;
        if (index == rank || (index == -1 && info->mMappingCount == 1))
            text = display->GetShowPrefix() ? (name.empty() ? std::string() : prefix + name) : name;
        else if (index == -1)
            text = GetMappedParamDisplayName(sourceId, false);
        else
            continue;
        display->SetDisplayText(text);
        display->RepaintDisplay();
    }
}

bool ParamMappingMgr::AddSelectorDisplay(std::int32_t mappableId, SelectorDisplay* display)
{
    const auto found = mSelectorDisplays.find(mappableId);
    if (found == mSelectorDisplays.end())
        return false;
    found->second.push_back(display);
    return true;
}

void ParamMappingMgr::RemoveSelectorDisplay(SelectorDisplay* display)
{
    for (auto& [id, displays] : mSelectorDisplays)
        displays.remove(display);
}

// --- reactions -----------------------------------------------------------------------------

std::int32_t ParamMappingMgr::MacroAssignMappingIndex(bool& exists)
{
    BaseParameter* param = Reserved(kReservedMacroAssignIndex);
    exists = param != nullptr;
    if (!exists)
        return -1;
    const auto items = static_cast<std::int32_t>(param->GetNbValueNames());
    if (items <= 0)
        return -1;
    const ParamValue* value = param->GetValue();
    const float v = value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
    return TruncClamp(static_cast<float>(items) * v, 0, items - 1) - 1;
}

void ParamMappingMgr::SelectMacroFromEdited()
{
    BaseParameter* edited = Reserved(kReservedMacroEdited);
    if (edited == nullptr)
        return;
    const auto n = static_cast<std::int32_t>(edited->GetNbValueNames()) - 1;
    const auto macroCount = static_cast<std::int32_t>(mMacroIds.size());
    if (n != macroCount)
        VLOG("parameters", kLogError, "The parameter ", kMacroEditedName, " has ", n,
             " macros, but there are actually ", macroCount,
             " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
             "nb_mapping=\"X\", X > 1)");
    const ParamValue* value = edited->GetValue();
    const float v = value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
    const std::int32_t k = n + 1 <= 0 ? 0 : TruncClamp(static_cast<float>(n + 1) * v, 0, n);
    if (k >= 1 && k <= macroCount)
        SelectMappable(mMacroIds[static_cast<std::size_t>(k - 1)], true);
}

void ParamMappingMgr::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode)
{
    if (originCode == kOriginNotifyOnly || value == nullptr)
        return;
    // Values the snapshot reads may change here: publish when done.
    StructureChange change(*this);
    const auto id = static_cast<std::int32_t>(paramId);
    const float v = value->IsFloat() ? value->GetFloat() : 0.0f;
    auto reservedId = [this](int index) {
        BaseParameter* param = Reserved(index);
        return param == nullptr ? std::int64_t(-1) : std::int64_t(param->GetId());
    };
    std::int64_t midiController = -1;
    try
    {
        if (BaseParameter* param = mParamManager->GetReservedSlotInternalParam(kReservedSlotMidiController, 0))
            midiController = param->GetId();
    }
    catch (const std::out_of_range&)
    {
    }
    auto setReserved = [this](int index, float newValue) {
        if (BaseParameter* param = Reserved(index))
            SetFloat(static_cast<std::int32_t>(param->GetId()), newValue, kOriginController);
    };
    auto reservedPositive = [this](int index) {
        bool exists = false;
        return ReservedValue(index, exists) > 0.0f && exists;
    };

    if (paramId == midiController)
    {
        OnCurrentPresetChanged();
        return;
    }
    if (paramId == reservedId(kReservedMapAssignModeOn))
    {
        if (v > 0.0f)
        {
            SetFloat(static_cast<std::int32_t>(kParamIdMidiAssign), 0.0f, kOriginController);
            setReserved(kReservedMacroAssignIndex, 0.0f);
            setReserved(kReservedMacroEdited, 0.0f);
            SetFloat(static_cast<std::int32_t>(kParamIdCurrentParamIdSelectedForMidiCCAssignment), -1.0f,
                     kOriginController);
            SelectMappable(-1, true);
        }
        mMapAssignMode = v > 0.0f;
        return;
    }
    if (paramId == reservedId(kReservedMacroAssignIndex))
    {
        if (v > 0.0f)
        {
            SetFloat(static_cast<std::int32_t>(kParamIdMidiAssign), 0.0f, kOriginController);
            setReserved(kReservedMapAssignModeOn, 0.0f);
            if (reservedPositive(kReservedMacroEdited))
                SelectMacroFromEdited();
        }
        mMacroAssignMode = v > 0.0f;
        return;
    }
    if (paramId == reservedId(kReservedMacroEdited))
    {
        if (reservedPositive(kReservedMacroAssignIndex))
            SelectMacroFromEdited();
        return;
    }
    if (paramId == kParamIdMidiAssign)
    {
        if (v > 0.0f)
        {
            setReserved(kReservedMapAssignModeOn, 0.0f);
            setReserved(kReservedMacroAssignIndex, 0.0f);
        }
        return;
    }
    if (paramId == reservedId(kReservedMapControllerTab))
    {
        const std::int32_t d = TruncClamp(3.0f * v, 0, 2);
        const std::int32_t previous = mCurrentSlot;
        if (mPresetManager == nullptr || !mPresetManager->IsPresetLoading())
        {
            mCurrentSlot = mWorkingSlot = d;
            LoadCurrentSlot();
        }
        if (d != previous)
        {
            setReserved(kReservedMacroAssignIndex, 0.0f);
            if (mCurrentSlot != 0)
                setReserved(kReservedMacroEdited, 0.0f);
        }
        return;
    }
    const std::int64_t firstButton = reservedId(kReservedControllerTabSelect1);
    if (firstButton != -1 && static_cast<std::int64_t>(paramId) >= firstButton &&
        static_cast<std::int64_t>(paramId) < firstButton + 3 && Reserved(kReservedMapControllerTab) != nullptr &&
        value->IsFloat())
    {
        HardwareSelect(static_cast<std::int32_t>(paramId - firstButton), value);
        return;
    }

    const ParamDescriptor& descriptor = DescriptorOf(id);
    if (descriptor.mIsMappingAmountParam)
    {
        std::uint32_t slot = 0;
        mDescriptors->GetSlotIdFromParamId(paramId, slot);
        const std::int32_t source = FindMappableByAmountParam(descriptor.mName, static_cast<std::int32_t>(slot));
        const std::int32_t n = NameNumber(descriptor.mName) - 1;
        std::int32_t target = -1;
        if (source != -1 && GetMappedParam(source, target, n))
            ApplyMapping(source, v, target, originCode, false, true);
        return;
    }
    if (descriptor.mIsMacroNameParam)
    {
        const auto position = std::find(mMacroNameParamIds.begin(), mMacroNameParamIds.end(), id);
        if (position == mMacroNameParamIds.end())
            return;
        const auto k = static_cast<std::size_t>(position - mMacroNameParamIds.begin());
        if (k >= mMacroNames.size() || k >= mMacroIds.size())
            return;
        ParamInterface* param = TryGetParam(paramId);
        mMacroNames[k] = param != nullptr && param->GetValue() != nullptr ? ValueAsText(*param->GetValue())
                                                                          : ValueAsText(*value);
        const std::int32_t macro = mMacroIds[k];
        UpdateSelectorDisplays(macro, -1, -1);
        UpdateMappableTitle(macro);
        std::vector<IdPair> pairs;
        GetAllMappablesAndAmountsForMapped(macro, pairs);
        for (const auto& [source, amount] : pairs)
            UpdateSelectorDisplays(source, macro, -1);
        return;
    }
    if (originCode != kOriginMapping)
        UpdateBaseValue(id, v);
}

void ParamMappingMgr::ResendControllerTab()
{
    if (BaseParameter* tab = Reserved(kReservedMapControllerTab))
    {
        const ParamValue* value = tab->GetValue();
        SetFloat(static_cast<std::int32_t>(tab->GetId()), value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f,
                 kOriginController);
    }
}

void ParamMappingMgr::HardwareSelect(std::int32_t button, const ParamValue* value)
{
    const float v = value->GetFloat();
    if (mMapAssignMode || mMacroAssignMode)
    {
        VLOG("gui", kLogNotice, "Cannot process hw event to select slot : mapping in progress");
        ResendControllerTab();
        return;
    }
    std::atomic<bool>& held = mSlots[button].mSelectButtonHeld;
    if (v == 1.0f)
    {
        held.store(true);
        if (mSlots[1].mSelectButtonHeld.load() && mSlots[2].mSelectButtonHeld.load())
            mBothButtonsLatch = true;
        ResendControllerTab();
        return;
    }
    if (v != 0.0f)
    {
        ResendControllerTab();
        return;
    }
    if (!held.load())
        return;
    held.store(false);
    if (mBothButtonsLatch)
    {
        if (!mSlots[0].mSelectButtonHeld.load() && !mSlots[1].mSelectButtonHeld.load() &&
            !mSlots[2].mSelectButtonHeld.load())
            mBothButtonsLatch = false;
        ResendControllerTab();
        return;
    }
    bool selected = false;
    std::string text;
    mHwSelectInProgress = true;
    try
    {
        if (mPresetManager != nullptr)
            selected = mPresetManager->GetPresetBrowserController().SelectPartFromHardware(button, text);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "hardware slot selection failed: ", error.what());
        selected = false;
    }
    mHwSelectInProgress = false;
    if (!selected)
    {
        ResendControllerTab();
        return;
    }
    VLOG("gui", kLogInfo, "Process hw event to select slot - idx = ", button);
    if (BaseParameter* tab = Reserved(kReservedMapControllerTab))
        SetFloat(static_cast<std::int32_t>(tab->GetId()), static_cast<float>(button) * 0.33333334f, kOriginController);
    if (!text.empty() && mHardwareDisplay)
        mHardwareDisplay(text);
}

void ParamMappingMgr::OnCurrentPresetChanged()
{
    // Called from the preset manager's listener loop: nothing may escape.
    try
    {
        StructureChange change(*this);
        std::int32_t current = 1;
        if (mPresetManager != nullptr && mPresetManager->mState.mPreset.mId.mMode == 1)
        {
            const int mode = mPresetManager->GetPresetBrowserController().GetMultiMode();
            current = (mode == 1 || mode == 2) ? mode : 0;
        }
        mCurrentSlot = current;
        for (std::int32_t i = 0; i < 3; ++i)
        {
            if (i == mCurrentSlot)
                continue;
            mWorkingSlot = i;
            LoadCurrentSlot();
        }
        mWorkingSlot = mCurrentSlot;
        LoadCurrentSlot();
        if (BaseParameter* tab = Reserved(kReservedMapControllerTab); tab != nullptr && !mHwSelectInProgress)
            SetFloat(static_cast<std::int32_t>(tab->GetId()), static_cast<float>(mCurrentSlot) * 0.33333334f,
                     kOriginController);
        bool exists = false;
        if (ReservedValue(kReservedMacroEdited, exists) > 0.0f && exists && mCurrentSlot != 0)
            SetFloat(static_cast<std::int32_t>(Reserved(kReservedMacroEdited)->GetId()), 0.0f, kOriginController);
    }
    catch (const std::exception& error)
    {
        VLOG("parameters", kLogError, "[Mapping] preset change not applied: ", error.what());
    }
}

// --- selection and assignment --------------------------------------------------------------

std::int32_t ParamMappingMgr::SelectMappable(std::int32_t paramId, bool publish)
{
    const MappableInfo* info = FindMappable(paramId);
    const ParamDescriptor& descriptor = DescriptorOf(paramId);
    if (info == nullptr || !descriptor.mMappable)
        mSelectedMappable = -1;
    else if (descriptor.mMapAssignable)
        mSelectedMappable = paramId;
    else if (info->mMappingCount != 1)
        mSelectedMappable = -1;
    else if (!mMappables.empty() && mWorkingSlot <= 2)
    {
        std::int32_t target = -1;
        if (FindMappedParam(paramId, *info, target, 0) && target != paramId)
            SelectMappable(target, false);
    }
    BaseParameter* shown = Reserved(kReservedCurrentMapAssignTargetParamId);
    if (!publish || shown == nullptr)
        return mSelectedMappable;

    std::int32_t x = -1;
    if (mSelectedMappable != -1)
    {
        std::int32_t c = 0;
        const MappableInfo* selected = FindMappable(mSelectedMappable);
        if (FindMappable(paramId) != nullptr && FindMappable(paramId)->mMappingCount >= 2)
        {
            BaseParameter* assignIndex = Reserved(kReservedMacroAssignIndex);
            if (assignIndex == nullptr)
            {
                mSelectedMappable = -1;
            }
            else
            {
                const ParamValue* value = assignIndex->GetValue();
                if (value != nullptr && value->IsFloat() && value->GetFloat() == 0.0f)
                    mSelectedMappable = -1;
                bool exists = false;
                c = MacroAssignMappingIndex(exists);
            }
        }
        if (mSelectedMappable != -1 && selected != nullptr && !mMappables.empty() && mWorkingSlot <= 2)
        {
            std::int32_t target = -1;
            if (FindMappedParam(mSelectedMappable, *selected, target, c))
                x = target;
        }
    }
    SetFloat(static_cast<std::int32_t>(shown->GetId()), static_cast<float>(x), kOriginController);
    return mSelectedMappable;
}

std::int32_t ParamMappingMgr::SelectMappableForAssign(std::int32_t paramId, std::int32_t fallback)
{
    if (IsFirstTargetMacro(paramId))
    {
        mSelectedMappable = -1;
        return -1;
    }
    const MappableInfo* info = FindMappable(paramId);
    if (info != nullptr && IsFirstTargetPlain(paramId) && !mMappables.empty() && mWorkingSlot <= 2)
    {
        std::int32_t target = -1;
        if (FindMappedParam(paramId, *info, target, 0))
        {
            mSelectedMappable = paramId;
            if (BaseParameter* shown = Reserved(kReservedCurrentMapAssignTargetParamId))
                SetFloat(static_cast<std::int32_t>(shown->GetId()), static_cast<float>(target), kOriginController);
            return target;
        }
    }
    return fallback;
}

bool ParamMappingMgr::IsFirstTargetMacro(std::int32_t paramId)
{
    const MappableInfo* info = FindMappable(paramId);
    std::int32_t target = -1;
    if (info == nullptr || !FindMappedParam(paramId, *info, target, 0))
        return false;
    return DescriptorOf(target).mNbMapping > 1;
}

bool ParamMappingMgr::IsFirstTargetPlain(std::int32_t paramId)
{
    const MappableInfo* info = FindMappable(paramId);
    if (info == nullptr)
        return false;
    std::int32_t target = -1;
    if (!FindMappedParam(paramId, *info, target, 0))
        return mCurrentSlot == 0;
    return !DescriptorOf(target).mMappable;
}

void ParamMappingMgr::AssignSelectedMappableTo(std::int32_t targetId)
{
    const std::int32_t source = mSelectedMappable;
    const MappableInfo* info = FindMappable(source);
    if (source == -1 || info == nullptr)
        return;
    const std::int32_t s = TargetSlotOf(*info);
    const std::int32_t dest = DestSlotOf(*info, s);
    std::uint32_t targetSlot = 0;
    const bool known = targetId >= 0 && mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(targetId), targetSlot);
    if (!known || (dest != kDestSlotAny && dest != static_cast<std::int32_t>(targetSlot)))
    {
        VLOG("gui", kLogWarning, "Cannot assign parameter ", source, " to parameter ", targetId, " on slot ",
             dest == kDestSlotAny ? static_cast<std::int32_t>(targetSlot) : dest);
    }
    else
    {
        std::int32_t n = 0;
        bool proceed = true;
        if (info->mMappingCount >= 2)
        {
            BaseParameter* assignIndex = Reserved(kReservedMacroAssignIndex);
            const ParamValue* value = assignIndex != nullptr ? assignIndex->GetValue() : nullptr;
            if (assignIndex == nullptr || (value != nullptr && value->IsFloat() && value->GetFloat() == 0.0f))
                proceed = false;
            else
            {
                bool exists = false;
                n = MacroAssignMappingIndex(exists);
            }
        }
        if (!proceed)
            return;
        AssignMapping(source, targetId, n);
    }
    if (BaseParameter* shown = Reserved(kReservedCurrentMapAssignTargetParamId))
        SetFloat(static_cast<std::int32_t>(shown->GetId()), static_cast<float>(targetId), kOriginController);
}

bool ParamMappingMgr::AssignTargetByName(const std::string& mappableName, const std::string& targetName,
                                         std::int32_t n, std::int32_t hops)
{
    if (BaseParameter* mode = Reserved(kReservedMapAssignModeOn))
        SetFloat(static_cast<std::int32_t>(mode->GetId()), 0.0f, kOriginController);
    const std::int32_t source = IdInSlot(0, mappableName);
    const MappableInfo* info = FindMappable(source);
    if (source == -1 || info == nullptr)
        return false;
    std::int32_t dest = FamilyOf(*info).mDestSlot;
    if (dest == kDestSlotCurrent || dest == kDestSlotAny)
        dest = TargetSlotOf(*info);
    std::int32_t target = IdInSlot(dest, targetName);
    if (target != -1 && InternalParamIds::IsInternalParam(static_cast<std::uint32_t>(target)))
        target = -1;
    const bool answer = target != -1;
    while (hops > 0 && target != -1 && DescriptorOf(target).mMappable)
    {
        const MappableInfo* targetInfo = FindMappable(target);
        std::int32_t next = -1;
        if (targetInfo != nullptr && targetInfo->mMappingCount == 1 && FindMappedParam(target, *targetInfo, next, 0))
        {
            target = next;
            --hops;
            continue;
        }
        AssignMapping(source, -1, n);
        DumpMapping(source);
        return answer;
    }
    AssignMapping(source, target, n);
    DumpMapping(source);
    return answer;
}

std::vector<SelectorEntry> ParamMappingMgr::GetSelectableParams(std::int32_t sourceId, bool withPrefix)
{
    std::vector<SelectorEntry> result;
    const MappableInfo* info = FindMappable(sourceId);
    if (mWorkingSlot < 0 || mWorkingSlot > 2 || info == nullptr)
        return result;
    const MappingFamily& family = FamilyOf(*info);
    const std::int32_t page = GetCurrentMappingPage(family.mKind);
    if (page < 0 || static_cast<std::size_t>(page) >= family.mPages.size())
        return result;
    std::vector<MappingDest> entries = family.mPages[static_cast<std::size_t>(page)];
    for (const std::string& extra : mSlots[mWorkingSlot].mFamilyStates[family.mFamilyName].mExtraTargetNames)
    {
        MappingDest dest;
        dest.mTargetName = extra;
        entries.push_back(dest);
    }
    if (family.mAllowEmpty &&
        std::none_of(entries.begin(), entries.end(), [](const MappingDest& e) { return e.mTargetName == "-"; }))
    {
        MappingDest empty;
        empty.mTargetName = "-";
        entries.push_back(empty);
    }
    std::int32_t dest = family.mDestSlot;
    if (dest == kDestSlotCurrent || dest == kDestSlotAny)
        dest = TargetSlotOf(*info);
    for (const MappingDest& entry : entries)
    {
        if (!entry.mSelectable)
            continue;
        if (entry.mTargetName == "-")
        {
            result.push_back({"-", "-"});
            continue;
        }
        const std::int32_t id = IdInSlot(dest, entry.mTargetName);
        if (id == -1)
            continue;
        std::string label = withPrefix && dest >= 0 && dest < 3 ? family.mSlotPrefixes[static_cast<std::size_t>(dest)]
                                                               : std::string();
        label += GetMappedParamDisplayName(id, withPrefix);
        result.push_back({entry.mTargetName, label});
    }
    return result;
}

bool ParamMappingMgr::GetMacroIndex(std::int32_t paramId, std::int32_t& outIndex)
{
    for (int hop = 0; hop < 16; ++hop)
    {
        const auto position = std::find(mMacroIds.begin(), mMacroIds.end(), paramId);
        if (position != mMacroIds.end())
        {
            outIndex = static_cast<std::int32_t>(position - mMacroIds.begin()) + 1;
            return true;
        }
        const MappableInfo* info = FindMappable(paramId);
        std::int32_t target = -1;
        if (mMappables.empty() || mWorkingSlot > 2 || info == nullptr || info->mMappingCount != 1 ||
            !FindMappedParam(paramId, *info, target, 0))
            return false;
        paramId = target;
    }
    return false;
}

void ParamMappingMgr::SetEditedMacro(std::int32_t index)
{
    // Written as the item's normalized value, so that the reading rule gives the item back
    // whatever the number of items.
    BaseParameter* edited = Reserved(kReservedMacroEdited);
    if (edited == nullptr)
        return;
    const auto n = static_cast<std::int32_t>(edited->GetNbValueNames()) - 1;
    const float value = n <= 0 ? 0.0f : Clamp01(static_cast<float>(index) / static_cast<float>(n));
    SetFloat(static_cast<std::int32_t>(edited->GetId()), value, kOriginController);
}

void ParamMappingMgr::DumpMapping(std::int32_t paramId)
{
    const ParamDescriptor& descriptor = DescriptorOf(paramId);
    std::cout << "ParamName: " << descriptor.mName << " mappable : " << (descriptor.mMappable ? 1 : 0) << '\n';
    const MappableInfo* info = FindMappable(paramId);
    std::int32_t target = -1;
    if (info == nullptr || info->mMappingCount != 1 || !FindMappedParam(paramId, *info, target, 0))
        return;
    const ParamDescriptor& mapped = DescriptorOf(target);
    std::cout << "Mapped: " << mapped.mName << '\n';
    std::cout << "Mapped - NbMapping: " << mapped.mNbMapping << '\n';
    std::cout << "Mapped - Mappable:" << (mapped.mMappable ? 1 : 0) << '\n';
    const MappableInfo* targetInfo = FindMappable(target);
    std::int32_t next = -1;
    if (mapped.mMappable && targetInfo != nullptr && FindMappedParam(target, *targetInfo, next, 0))
        std::cout << "MappedMapped: " << DescriptorOf(next).mName << '\n';
}

} // namespace Velmora::WrapperLib
