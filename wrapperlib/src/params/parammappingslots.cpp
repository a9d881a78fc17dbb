// The mapping manager's set-up: the mapping families of a slot's instrument, the slot's
// mappable parameters and the pages the current slot shows.

#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parammappinginternal.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::WrapperLib {

// --- set-up --------------------------------------------------------------------------------

void ParamMappingMgr::Init(JuceVelmoraLib::IPresetManager* presetManager)
{
    // Set-up runs in a fixed order: the configuration is loaded first, then the mappables are
    // collected from slot 0, then the macro name parameters are paired with the macros. Listeners
    // on the reserved parameters come last and are attached only if a mappable was found.
    StructureChange change(*this);
    mPresetManager = presetManager;
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
    for (std::int32_t k = 0; k < 3; ++k)
        mSlots[k].mSlotIndex = k;
    // Must come before the descriptor scan, which looks up each prefix in the families and stores
    // positions in mFamilies.
    LoadConfig();
    mMappables.clear();
    mSelectorDisplays.clear();
    mMacroIds.clear();

    // Only slot 0 is scanned for mappables, so the plain index serves as the parameter id, with no
    // slot part or internal flag added.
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
            // The family is kept as a position, not a pointer: the third entry of mFamilies gives
            // 2. This relies on FindFamily returning an element of that same vector and on the
            // order staying as it is while mMappables is in use.
            info.mFamilyIndex = static_cast<std::size_t>(family - mFamilies->data());
            info.mMappingParamPattern = descriptor.mMappingParamName;
            info.mAmountParamPattern = descriptor.mAmountParamName;
            info.mMappingCount = descriptor.mNbMapping;
            info.mTargetSlot = descriptor.mMappedSlot;
            mMappables[id] = info;
            // The bare lookup creates an empty display list, so each mappable has an entry even
            // before a display is attached.
            mSelectorDisplays[id];
        }
        else
        {
            VLOG("parameters", kLogError, "Couldn't find parameter ", prefix, " in the list of mapped parameters.");
        }
        // A parameter with more than one mapping counts as a macro. The test stands outside the
        // family branch, so a macro whose family was not found still takes its place in mMacroIds.
        if (descriptor.mNbMapping > 1)
            mMacroIds.push_back(id);
    }

    // Name parameters are matched to macros by position alone: the first one found names
    // mMacroIds[0], the second mMacroIds[1], and so on.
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
    // Having no name parameters at all is accepted without an error; each macro then gets -1.
    if (mMacroNameParamIds.empty())
        mMacroNameParamIds.assign(mMacroIds.size(), -1);
    if (mMacroNameParamIds.size() != mMacroIds.size())
    {
        VLOG("parameters", kLogError, "There is ", mMacroIds.size(), " macro parameters, but there is ",
             mMacroNameParamIds.size(),
             " parameters to give the name of these macros. These numbers should be equal.");
        // Brings the two lists to equal length after a mismatch. With 8 macros and 6 name
        // parameters the last two macros get -1; with 10 name parameters the last two ids are
        // dropped.
        mMacroNameParamIds.resize(mMacroIds.size(), -1);
    }
    mMacroNames.assign(mMacroIds.size(), std::string());

    // Without mappables there is nothing to react to, so no listener is attached to the reserved
    // parameters. LoadSlot makes the same test and then does nothing.
    if (mMappables.empty())
        return;
    auto listen = [this](ParamInterface* param) {
        if (param != nullptr)
            param->AddListener(this);
    };
    listen(TryGetParam(kParamIdMidiAssign));
    // This lookup reports a missing parameter by throwing, unlike the others here, which give
    // null. The exception is caught so that the remaining listeners are still attached.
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
    // The three tab selectors are expected to have consecutive ids, so the second and third are
    // reached by adding 1 and 2 to the first.
    if (BaseParameter* first = Reserved(kReservedControllerTabSelect1))
    {
        for (std::uint32_t k = 0; k < 3; ++k)
            listen(TryGetParam(first->GetId() + k));
    }
}

// Rebuilds the slot's family states and linked rules from its internal descriptors, then loads the
// result through LoadCurrentSlot. With no mappables it returns true before looking at the slot
// number; otherwise a slot outside 0 to 2 gives false.
bool ParamMappingMgr::LoadSlot(std::int32_t slot, std::int32_t instrumentIndex)
{
    if (mMappables.empty())
        return true;
    if (slot < 0 || slot > 2)
        return false;
    StructureChange change(*this);
    // Slot 0 is never treated as empty: instrument 0 becomes 1 there, so its descriptors are
    // scanned. In slots 1 and 2, instrument 0 leaves the family states empty.
    if (slot == 0 && instrumentIndex == 0)
        instrumentIndex = 1;
    // LoadCurrentSlot and GetCurrentMappingPage read mWorkingSlot, so it points at the slot being
    // loaded until the end of this method, where it returns to the current slot.
    mWorkingSlot = slot;
    SlotMappingState& state = mSlots[slot];
    // The scan below appends ids, so old entries must go first or a reload would double them.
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
                // A source is pushed even when no mappable matches, as -1, because mSourceIds[j]
                // must belong to mMappingParamIds[j]. The map is ordered by id, so the lowest
                // matching id wins.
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
                    // The amount is filed under the family of the mappable it belongs to, not
                    // under the prefix of its own name.
                    state.mFamilyStates[FamilyOf(info).mFamilyName].mAmountParamIds.push_back(id);
                    ListenToParam(id);
                }
            }
        }
        // Makes the amount list as long as the mapping list so both can be read with one index.
        // Four mappings with one amount parameter give that id followed by three times -1.
        for (auto& [name, familyState] : state.mFamilyStates)
            familyState.mAmountParamIds.resize(familyState.mMappingParamIds.size(), -1);
    }
    state.mInstrumentIndex = instrumentIndex;

    // Linked rules come from the first family only, and its pages are indexed by instrument number
    // here.
    if (!mFamilies->empty() && static_cast<std::size_t>(instrumentIndex) < mFamilies->front().mPages.size() &&
        instrumentIndex >= 0)
    {
        // A name that can't be found is logged and yields -1; the rule is stored all the same, so
        // users of mLinkedRules must expect -1 as an id.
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

    // Runs while mWorkingSlot is still the loaded slot, so that slot's families are processed,
    // even if another slot is current. A single preset overrides this with slot 1.
    LoadCurrentSlot();
    mWorkingSlot = mCurrentSlot;
    // The tab parameter holds the slot as a normalised value: slot 0 gives 0.0, slot 1 gives 0.5
    // and slot 2 gives 1.0.
    if (BaseParameter* tab = Reserved(kReservedMapControllerTab))
        SetFloat(static_cast<std::int32_t>(tab->GetId()), static_cast<float>(mCurrentSlot) * 0.5f, kOriginController);
    return true;
}

// Forgets the slot's own families, then removes the mappings of other slots that lead into it. A
// slot outside 0 to 2 is a no-op that also returns true.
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
    // Emptied before the sweep below, which therefore meets only mapping parameters recorded for
    // the other slots.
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
                // A family bound to the current slot takes its mappable's fixed target slot, or
                // the slot being cleared if there is none. When clearing slot 2, a target slot of
                // 1 gives 1, while -1 gives 2 and so resets the mapping.
                std::int32_t dest = FamilyOf(*info).mDestSlot;
                if (dest == kDestSlotCurrent)
                    dest = info->mTargetSlot >= 0 ? info->mTargetSlot : slot;
                const std::int32_t mapping = familyState.mMappingParamIds[j];
                const std::int32_t target = GetMappingTarget(mapping, dest);
                // Catches mappings whose destination is not this slot but whose target parameter
                // lives in it. The -1 test comes first because "no target" has no slot to ask for.
                const bool targetInSlot =
                    target != -1 && InternalParamIds::GetSlot(static_cast<std::uint32_t>(target)) == slot;
                if (dest == slot || targetInSlot)
                    SetMapping(mapping, dest, -1);
            }
        }
    }
    // Other slots may listen to parameters of the cleared slot, since LoadCurrentSlot records a
    // target under the working slot, wherever the target lives. Those listeners are removed here.
    for (SlotMappingState& record : mSlots)
    {
        for (auto it = record.mListenedIds.begin(); it != record.mListenedIds.end();)
        {
            if (InternalParamIds::GetSlot(static_cast<std::uint32_t>(*it)) == slot)
            {
                StopListening(*it);
                // erase returns the next element, so the iterator advances only in the other
                // branch.
                it = record.mListenedIds.erase(it);
            }
            else
                ++it;
        }
    }
    return true;
}

// Mode 0 marks a single preset; with no preset manager the answer is false.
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

// Works in two passes: the first resolves a target for each mapping of the working slot, writing
// defaults where needed, and the second refreshes base values and displays. Displays are blanked
// first, so they stay blank if the working slot is out of range.
void ParamMappingMgr::LoadCurrentSlot()
{
    StructureChange change(*this);
    ClearAllDisplays();
    // A single preset uses slot 1 only, so both the current and the working slot are forced to it,
    // whatever the caller had set.
    if (IsCurrentPresetSingle())
        mWorkingSlot = mCurrentSlot = 1;
    const std::int32_t w = mWorkingSlot;
    if (w < 0 || w > 2)
        return;

    struct Triple
    {
        std::int32_t rank, target, source;
    };
    // Display updates are postponed until all targets are known and their base values refreshed.
    // The set makes a target shared by several sources get one base value update.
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
        // Families paged by slot are loaded only when the working slot is also the current one.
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
            // The rank counts mappings within a run of the same source, so a macro's targets are
            // numbered in order. Sources 5, 5, 5, 7 give ranks 0, 1, 2, 0; an unknown source
            // always gets 0.
            rank = (source == -1 || j == 0 || source != familyState.mSourceIds[j - 1]) ? 0 : rank + 1;
            std::int32_t target = GetMappingTarget(mapping, d);
            // An unmapped entry stays unmapped if the family has no defaults or the page has no
            // entry at this position. Its source's displays show a dash and no triple is stored.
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
                // A default is given by name, and a name needs a concrete slot. For a family open
                // to any slot that is the mappable's target slot, or the working slot if it has
                // none.
                std::int32_t lookupSlot = d;
                if (d == kDestSlotAny)
                {
                    const MappableInfo* info = FindMappable(source);
                    lookupSlot = info != nullptr && info->mTargetSlot >= 0 ? info->mTargetSlot : w;
                }
                const std::int32_t id = IdInSlot(lookupSlot, entries[j].mTargetName);
                // Internal parameters are refused as default targets, just like names that were
                // not found.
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
                // A target already set may be missing from the page. It is kept, and its name is
                // remembered in the family state.
                const std::string& targetName = DescriptorOf(target).mName;
                const bool listed = std::any_of(entries.begin(), entries.end(), [&targetName](const MappingDest& e) {
                    return e.mTargetName == targetName;
                });
                if (!listed)
                    familyState.mExtraTargetNames.insert(targetName);
            }
            if (target != -1)
            {
                // Recorded under the working slot even if the target belongs to another one, which
                // is why ClearSlot checks the listened ids of each slot.
                AddListened(w, target);
                touched.insert(target);
            }
            // Also reached with target -1 when a default could not be resolved, so the display
            // update must accept that value.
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

// Picks the page index by family kind: always 0, the working slot's instrument, or the working
// slot itself. The result can be out of range, for example -1, and LoadCurrentSlot checks it
// before use. An unknown kind throws, and LoadCurrentSlot does not catch it.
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

} // namespace Velmora::WrapperLib
