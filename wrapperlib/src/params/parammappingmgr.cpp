// The mapping manager: construction, name matching, parameter access, queries, the value model
// and display names. Its set-up, its reactions and the audio side's snapshot are in
// parammappingslots.cpp, parammappingreactions.cpp and parammappingsnapshot.cpp.
#include "wrapperlib/src/params/parammappingmgr.h"

#include "basictools/clog.h"
#include "basictools/math/clamp01.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parammappinginternal.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {

// Maps source parameters onto target parameters and keeps values, titles and selector displays in
// step. The assignment itself lives in a mapping parameter, whose integer value names the target;
// the per-slot family states hold parallel lists that tie each such parameter to its source and,
// where there is one, its amount. A target's value is its base from mBaseValues plus the
// amount-weighted sources, clamped to 0..1. OnSourceValueChanged pushes a source's change through
// ApplyMapping, UpdateBaseValue works back from a target's value to its base, and AssignMapping
// changes an assignment. Origin codes on the writes keep these paths from answering their own
// changes.
ParamValue MappingValue(std::int32_t value)
{
    ParamValue data;
    // Stored as the four raw bytes of the integer, not as a float; GetMappingTarget copies them
    // back the same way.
    data.SetData(&value, sizeof(value));
    return data;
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
    // The manager owns the current and the retired snapshots through raw pointers, so no reader
    // may still be using one when this runs.
    delete mSnapshot.exchange(nullptr);
    for (MappingSnapshot* retired : mRetiredSnapshots)
        delete retired;
}

// Cuts after the first digit, which stays in the prefix: "K13" gives "K1". A name without digits
// is returned whole.
std::string ParamMappingMgr::NamePrefix(const std::string& name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] >= '0' && name[i] <= '9')
            return name.substr(0, i + 1);
    return name;
}

// Reads the digits that directly follow the prefix: 3 for "K13", 0 for "K1". The loop stops once
// the number reaches 100000000, so the result is at most 999999999 and fits 32 bits.
std::int32_t ParamMappingMgr::NameNumber(const std::string& name)
{
    std::size_t i = NamePrefix(name).size();
    std::int64_t number = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && number < 100000000; ++i)
        number = number * 10 + (name[i] - '0');
    return static_cast<std::int32_t>(number);
}

// With duplicate names the first family wins. The pointer leads into the shared list and must not
// be kept across a load, which replaces that list.
const MappingFamily* ParamMappingMgr::FindFamily(const std::string& name) const
{
    for (const MappingFamily& family : *mFamilies)
        if (family.mFamilyName == name)
            return &family;
    return nullptr;
}

// Null for an id that isn't mappable. The pointer leads into mMappables, so it is good only while
// that entry exists.
const MappableInfo* ParamMappingMgr::FindMappable(std::int32_t id) const
{
    const auto found = mMappables.find(id);
    return found == mMappables.end() ? nullptr : &found->second;
}

// A negative target slot means that the source follows the working slot.
std::int32_t ParamMappingMgr::TargetSlotOf(const MappableInfo& info) const
{
    return info.mTargetSlot < 0 ? mWorkingSlot : info.mTargetSlot;
}

// kDestSlotAny passes through unchanged, so the result isn't necessarily a real slot number.
std::int32_t ParamMappingMgr::DestSlotOf(const MappableInfo& info, std::int32_t slot) const
{
    const std::int32_t dest = FamilyOf(info).mDestSlot;
    return dest == kDestSlotCurrent ? slot : dest;
}

// Tells whether a name belongs to the run of names that starts at the pattern. With pattern "K11"
// and three mappings, "K11", "K12" and "K13" match at offsets 0 to 2, while "K14" is out of range.
// Both names must share the text up to the first digit, so a run can't go from "K19" to "K20".
bool ParamMappingMgr::MatchesMappingParamName(const MappableInfo& info, const std::string& name, std::int32_t slot,
                                              const std::string& pattern) const
{
    if (TargetSlotOf(info) != slot)
        return false;
    if (pattern == name)
        return true;
    // A source with a single mapping has no run, so only the exact name counts.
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
    // Ids can come from stored mapping values and need not exist, so the exception for an unknown
    // id becomes a null that callers test.
    try
    {
        return mParamManager->GetParamInterface(paramId);
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}

// A missing or non-float parameter reads as 0, so a missing source adds nothing in SumModulation.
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

// The flag tells a missing parameter from one whose value is 0.
float ParamMappingMgr::ReservedValue(int index, bool& exists)
{
    BaseParameter* param = Reserved(index);
    exists = param != nullptr;
    if (!exists)
        return 0.0f;
    const ParamValue* value = param->GetValue();
    return value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
}

// Builds the full parameter id from the slot and the index found by name, keeping the internal
// mark of that index. Gives -1 for a negative slot or a failed lookup.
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
    // Registers once per slot: a second call for the same id finds it in the set and leaves.
    if (!mSlots[slot].mListenedIds.insert(paramId).second)
        return;
    if (ParamInterface* param = TryGetParam(static_cast<std::uint32_t>(paramId)))
        param->AddListener(this);
}

void ParamMappingMgr::ListenToParam(std::int32_t paramId)
{
    AddListened(mWorkingSlot, paramId);
}

// Also forgets the base value, so the next mapping onto this parameter starts from its value at
// that time. The id stays in mListenedIds, and while it is there AddListened won't register it
// again for that slot.
void ParamMappingMgr::StopListening(std::int32_t paramId)
{
    if (ParamInterface* param = TryGetParam(static_cast<std::uint32_t>(paramId)))
        param->RemoveListener(this);
    const auto base = std::find_if(mBaseValues.begin(), mBaseValues.end(),
                                   [paramId](const IdValue& entry) { return entry.first == paramId; });
    // One erase is enough, because SetBaseValue and GetOrAddBaseValue keep a single entry per id.
    if (base != mBaseValues.end())
        mBaseValues.erase(base);
}

// --- queries -------------------------------------------------------------------------------

std::int32_t ParamMappingMgr::GetMappingTarget(std::int32_t mappingParamId, std::int32_t destSlot)
{
    // Reads the target out of a mapping parameter, with -1 for "not mapped". For kDestSlotAny the
    // stored number is a complete parameter id; otherwise it is an index within the slot, so 5
    // with slot 2 means 2 * kParamIdSlotStride + 5. SetMapping writes the matching form, so both
    // must be given the same destination slot.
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
    // A true result from CheckParamIndex rejects the index here, as it does in SetMapping.
    if (destSlot < 0 || v < 0 || mDescriptors->CheckParamIndex(static_cast<std::uint32_t>(destSlot),
                                                               static_cast<std::uint32_t>(v), true))
        return -1;
    return destSlot * static_cast<std::int32_t>(kParamIdSlotStride) + v;
}

// Finds the target of the source's n-th mapping, counting from 0. The lists mix sources: with
// mSourceIds 7, 9, 7, source 7 and n = 1 lead to entry 2. An unassigned mapping still takes up its
// rank and gives false with outTarget set to -1.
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

// Unassigned mappings are left out, so a position in the result is not a mapping rank. True with
// an empty list means that the source is known but mapped to nothing.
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
            // -1 marks a direct source, one without an amount; the value model treats it as the
            // owner of the target's base.
            outAmountParam = j < state->second.mAmountParamIds.size() ? state->second.mAmountParamIds[j] : -1;
            return true;
        }
    }
    return false;
}

// The reverse lookup: collects the source and amount of each mapping that currently points at the
// target. It reads the mapping parameters of all three slots on each call, so the result goes
// stale as soon as an assignment changes.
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
                // For slot families, a source counts only if its slot is the current one; a source
                // without a fixed slot takes the slot being scanned.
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
    // An amount of 0.5 is neutral, 1 adds the whole source and 0 subtracts it. A source at 0.5
    // with amount 0.75 adds 0.5 * 0.25 * 2 = 0.25. Direct sources are skipped, since their value
    // is already the base; passing -1 as excludedSource leaves out nothing more.
    for (const auto& [source, amount] : pairs)
        if (source != -1 && amount != -1 && source != excludedSource)
            sum += ValueOf(source) * (ValueOf(amount) - 0.5f) * 2.0f;
    return sum;
}

// The given value is used only when the target has no base yet; an existing base is returned
// unchanged.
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

// A direct source sets the base to its own value. For other sources the stored base is kept, or
// taken from the target's present value the first time, before modulation is added to it. Taking
// the present value on later calls would add the modulation again with each change.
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

// Recomputes one target after a source moved. With a base of 0.4 and a source that adds 0.25, the
// target gets 0.65. The base has to be resolved before the sum, because a direct source's new
// value replaces it.
void ParamMappingMgr::ApplyMapping(std::int32_t sourceId, float sourceValue, std::int32_t targetId,
                                   std::int32_t originCode, bool excludeSource, bool secondForm)
{
    std::vector<IdPair> pairs;
    GetAllMappablesAndAmountsForMapped(targetId, pairs);
    const float base = ResolveBaseValue(sourceId, sourceValue, targetId, pairs, mBaseValues, false);
    const float value = Clamp01(base + SumModulation(pairs, excludeSource ? sourceId : -1, false));
    SetFloat(targetId, value, secondForm ? kOriginMappingSync : kOriginMapping);
    ApplyLinkedParams(originCode, targetId);
    // Direct sources get the unmodulated base, not the clamped sum; otherwise modulation would
    // feed back into the base.
    SyncDirectSources(pairs, base, targetId);
    // The target may itself be a source, so the change travels on. The original origin code is
    // passed, since kOriginMapping would be turned away at the start of OnSourceValueChanged.
    if (DescriptorOf(targetId).mMappable && FindMappable(targetId) != nullptr)
        OnSourceValueChanged(targetId, value, originCode);
}

void ParamMappingMgr::OnSourceValueChanged(std::int32_t sourceId, float value, std::int32_t originCode)
{
    // The manager's own writes arrive with these origins; reacting to them would apply the same
    // change a second time.
    if (originCode == kOriginNotifyOnly || originCode == kOriginMapping || originCode == kOriginMappingSync)
        return;
    const MappableInfo* info = FindMappable(sourceId);
    if (info == nullptr)
        return;
    // Groups the changes of the whole chain, nested calls included, so that the snapshot is
    // published once at the outermost end.
    StructureChange change(*this);
    const std::int32_t count = info->mMappingCount;
    // Goes through the ranks, not the assigned mappings: an unassigned rank is passed over and
    // later ones are still applied.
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
    // The inverse of ApplyMapping: a target at 0.65 with modulation of 0.25 gives base 0.4. The
    // clamp holds the base at 0 when the modulation exceeds the value.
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
        // Writes only on a difference, and with an origin that OnSourceValueChanged ignores. The
        // display is refreshed in either case; rank 0 is passed for the direct source's mapping.
        if (ValueOf(source) != base)
            SetFloat(source, base, kOriginMappingSync);
        UpdateSelectorDisplays(source, targetId, 0);
    }
}

// Sets up to two further parameters that the target's rule in the working slot asks for. Only the
// first rule for the target is used, and origin code 1 switches the whole step off.
void ParamMappingMgr::ApplyLinkedParams(std::int32_t originCode, std::int32_t targetId)
{
    if (originCode == 1 || mWorkingSlot < 0 || mWorkingSlot > 2)
        return;
    for (const LinkedParamRule& rule : mSlots[mWorkingSlot].mLinkedRules)
    {
        if (rule.mTargetId != targetId)
            continue;
        // A condition of -1 means "unconditional". Otherwise it is compared with the linked
        // parameter's own present value: condition 0 and value 1 turn it to 1 only if it is at 0
        // now.
        if (rule.mLinkedId != -1 && (rule.mIfValue == -1.0f || ValueOf(rule.mLinkedId) == rule.mIfValue))
            SetFloat(rule.mLinkedId, rule.mValue, kOriginMapping);
        if (rule.mLinkedId2 != -1 && (rule.mIfValue2 == -1.0f || ValueOf(rule.mLinkedId2) == rule.mIfValue2))
            SetFloat(rule.mLinkedId2, rule.mValue2, kOriginMapping);
        return;
    }
}

// Writes an assignment in the form GetMappingTarget reads: the full id for kDestSlotAny, the index
// within the slot otherwise, or -1 to clear it. A target outside the destination slot, an internal
// one or one with a rejected index is logged, and the old assignment stays.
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

// Points the source's mapping n at a new target, or at none with -1. An n of -1 stands for the
// sole mapping of a single-mapping source and is refused where there are several.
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
    // Read before SetMapping overwrites it.
    const std::int32_t old = GetMappingTarget(mapping, dest);
    // The old target is recomputed while the mapping still points at it, so the source's share has
    // to be left out explicitly; otherwise that share would remain in the old target.
    if (macro && old != -1)
        ApplyMapping(sourceId, ValueOf(sourceId), old, kOriginController, true, false);
    SetMapping(mapping, dest, targetId);
    if (targetId != -1)
    {
        ListenToParam(targetId);
        // A single-mapping source takes its value from the new target: UpdateBaseValue writes the
        // base back to it. A source with several mappings does the reverse and applies its value
        // to the target. Both find the source through the mapping parameter, so SetMapping must
        // come first.
        if (!macro)
            UpdateBaseValue(targetId, GetOrAddBaseValue(targetId, ValueOf(targetId), mBaseValues));
        else
            ApplyMapping(sourceId, ValueOf(sourceId), targetId, kOriginController, false, false);
    }
    // Names are resolved through the new assignment, so this too has to follow SetMapping.
    UpdateSelectorDisplays(sourceId, targetId, n);
    UpdateMappableTitle(sourceId);
}

// --- display names -------------------------------------------------------------------------

void ParamMappingMgr::GetDisplayNameAndPrefix(std::int32_t paramId, std::string& name, std::string& prefix)
{
    // Follows the chain of single mappings to its end, replacing the name and appending a slot
    // prefix at each hop. If A maps to B in slot 1 and B to C in slot 2, the name is C's and the
    // prefix is A's for slot 1 followed by B's for slot 2. The hop limit ends the walk if mappings
    // form a loop.
    for (int hop = 0; hop < 16; ++hop)
    {
        const ParamDescriptor& descriptor = DescriptorOf(paramId);
        name = descriptor.mDisplayName;
        const MappableInfo* info = FindMappable(paramId);
        if (!descriptor.mMappable || info == nullptr)
            return;
        // A source with several mappings has no single target to name, so the walk stops at its
        // own name, or at its entry in mMacroNames if that isn't empty.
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
    // An empty name gives empty text, not a bare prefix.
    return name.empty() ? std::string() : prefix + name;
}

void ParamMappingMgr::UpdateMappableTitle(std::int32_t sourceId)
{
    if (sourceId == -1)
        return;
    mParamManager->SetParamTitle(static_cast<std::uint32_t>(sourceId), GetMappedParamDisplayName(sourceId, true));
    // The names of direct sources run through this parameter, so their titles are renewed with it.
    // Sources with an amount are left out.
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
        // GetDisplayNameAndPrefix starts at the target and appends to the prefix, so the prefix
        // for the first hop has to be put in beforehand.
        if (slot >= 0 && slot < 3)
            prefix = FamilyOf(*info).mSlotPrefixes[static_cast<std::size_t>(slot)];
        GetDisplayNameAndPrefix(targetId, name, prefix);
    }
    for (SelectorDisplay* display : displays->second)
    {
        const std::int32_t index = display->GetMappingIndex();
        std::string text;
        // A display tied to the changed rank shows the target, as does an unranked one (-1) when
        // there is just one mapping. An unranked display of a source with several mappings shows
        // the source's own name, and displays of other ranks are left alone.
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

// Refuses an id that has no entry in mSelectorDisplays yet. The pointer is kept as given, so a
// display must be taken out with RemoveSelectorDisplay before it is destroyed.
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
    // The same display may be listed under several ids, so all lists are searched.
    for (auto& [id, displays] : mSelectorDisplays)
        displays.remove(display);
}

// --- the edited macro ----------------------------------------------------------------------

bool ParamMappingMgr::GetMacroIndex(std::int32_t paramId, std::int32_t& outIndex)
{
    // Follows single mappings from the parameter until one of mMacroIds is reached; the parameter
    // may itself be one. An unassigned mapping, or a source outside mMacroIds with several
    // mappings, ends the search, and outIndex is then left as it was.
    for (int hop = 0; hop < 16; ++hop)
    {
        const auto position = std::find(mMacroIds.begin(), mMacroIds.end(), paramId);
        if (position != mMacroIds.end())
        {
            // The result counts from 1, so the first entry of mMacroIds gives 1.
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
    // With 9 items n is 8, and index 3 is written as 0.375. One item or none gives 0, which avoids
    // a division by zero, and an index past the end is clamped to the last item.
    const auto n = static_cast<std::int32_t>(edited->GetNbValueNames()) - 1;
    const float value = n <= 0 ? 0.0f : Clamp01(static_cast<float>(index) / static_cast<float>(n));
    SetFloat(static_cast<std::int32_t>(edited->GetId()), value, kOriginController);
}

} // namespace Velmora::WrapperLib
