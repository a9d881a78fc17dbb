// The mapping manager's reactions to parameter changes, the hardware controller's selection and
// the current preset, and the selection and assignment of mappables.

#include "basictools/clog.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parammappinginternal.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {

// Used in the log text only; the parameter itself is fetched by its reserved index.
constexpr const char* kMacroEditedName = "Macro Edited";

// Turns a scaled float into a list index: the fraction is dropped, then the result is held within
// low and high. For three tabs, 3.0f * 0.5f = 1.5 gives 1, while a value of 1.0 gives 3, which is
// clamped to 2. The callers keep low <= high, which std::clamp requires.
std::int32_t TruncClamp(float scaled, std::int32_t low, std::int32_t high)
{
    std::int32_t index = 0;
    // Converting a float outside the int32 range is undefined behaviour in C++, so both ends are
    // settled before the cast. The float nearest to 2147483647 is 2147483648, hence the >= test.
    if (scaled >= 2147483647.0f)
        index = high;
    else if (scaled <= -2147483648.0f)
        index = low;
    else
        index = static_cast<std::int32_t>(scaled);
    return std::clamp(index, low, high);
}

// Reads a non-float value as text. A float or an empty value gives an empty string.
std::string ValueAsText(const ParamValue& value)
{
    if (value.IsFloat() || value.GetDataSize() == 0)
        return std::string();
    const auto* bytes = reinterpret_cast<const char*>(value.GetBytes());
    const std::size_t size = static_cast<std::size_t>(value.GetDataSize());
    // strnlen stops at the first zero byte or at the end of the data, so the bytes need no
    // terminator and padding after one is dropped.
    return std::string(bytes, strnlen(bytes, size));
}

} // namespace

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

// Selects the macro that the edited-macro parameter points at. Its value list has one entry more
// than there are macros, with entry 0 meaning none: with 5 entries a value of 0.5 gives k = 2,
// which is mMacroIds[1].
void ParamMappingMgr::SelectMacroFromEdited()
{
    BaseParameter* edited = Reserved(kReservedMacroEdited);
    if (edited == nullptr)
        return;
    const auto n = static_cast<std::int32_t>(edited->GetNbValueNames()) - 1;
    const auto macroCount = static_cast<std::int32_t>(mMacroIds.size());
    // A mismatch is only logged. The test of k against macroCount further down is what keeps the
    // index inside mMacroIds.
    if (n != macroCount)
        VLOG("parameters", kLogError, "The parameter ", kMacroEditedName, " has ", n,
             " macros, but there are actually ", macroCount,
             " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
             "nb_mapping=\"X\", X > 1)");
    const ParamValue* value = edited->GetValue();
    const float v = value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
    // An empty value list makes n equal to -1, and clamping to the range 0..-1 would be undefined,
    // so k is set to 0 directly.
    const std::int32_t k = n + 1 <= 0 ? 0 : TruncClamp(static_cast<float>(n + 1) * v, 0, n);
    if (k >= 1 && k <= macroCount)
        SelectMappable(mMacroIds[static_cast<std::size_t>(k - 1)], true);
}

// Dispatches a change by parameter id: the reserved control parameters come first, then mapping
// amounts and macro names, and what is left is treated as a possible new base value. Notify-only
// changes and null values are dropped before any work.
void ParamMappingMgr::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode)
{
    if (originCode == kOriginNotifyOnly || value == nullptr)
        return;
    // Values the snapshot reads may change here: publish when done.
    StructureChange change(*this);
    const auto id = static_cast<std::int32_t>(paramId);
    const float v = value->IsFloat() ? value->GetFloat() : 0.0f;
    // Ids are widened to 64 bits so that the -1 of a missing parameter cannot equal an unsigned
    // 32-bit paramId. Compared as 32-bit values, -1 would match 0xFFFFFFFF.
    auto reservedId = [this](int index) {
        BaseParameter* param = Reserved(index);
        return param == nullptr ? std::int64_t(-1) : std::int64_t(param->GetId());
    };
    std::int64_t midiController = -1;
    try
    {
        // The lookup can throw std::out_of_range when there is no such parameter; midiController
        // then stays -1 and the comparison below never matches.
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
        // Map assignment, macro assignment and MIDI assignment exclude one another: the one
        // switched on writes 0 to the others. Switching off writes nothing in these three
        // branches, so the resets cannot set off further resets in a circle.
        if (v > 0.0f)
        {
            SetFloat(static_cast<std::int32_t>(kParamIdMidiAssign), 0.0f, kOriginController);
            setReserved(kReservedMacroAssignIndex, 0.0f);
            setReserved(kReservedMacroEdited, 0.0f);
            SetFloat(static_cast<std::int32_t>(kParamIdCurrentParamIdSelectedForMidiCCAssignment), -1.0f,
                     kOriginController);
            SelectMappable(-1, true);
        }
        // Set after the resets and the cleared selection, which therefore still run under the
        // previous mode.
        mMapAssignMode = v > 0.0f;
        return;
    }
    if (paramId == reservedId(kReservedMacroAssignIndex))
    {
        if (v > 0.0f)
        {
            SetFloat(static_cast<std::int32_t>(kParamIdMidiAssign), 0.0f, kOriginController);
            setReserved(kReservedMapAssignModeOn, 0.0f);
            // Selecting a macro needs both the assign index and the edited macro above 0. They may
            // arrive in either order, so this branch and the edited-macro branch each check the
            // other parameter.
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
        // Tab values are thirds: 0.33333334 times 3 gives slot 1, and 0.6666667 times 3 gives slot
        // 2.
        const std::int32_t d = TruncClamp(3.0f * v, 0, 2);
        const std::int32_t previous = mCurrentSlot;
        // While a preset loads, the current and working slots keep their values and no slot is
        // loaded here.
        if (mPresetManager == nullptr || !mPresetManager->IsPresetLoading())
        {
            // The working slot has to be set before LoadCurrentSlot, as in OnCurrentPresetChanged,
            // where it picks the slot to load.
            mCurrentSlot = mWorkingSlot = d;
            LoadCurrentSlot();
        }
        // A real change of tab ends macro assignment. The edited macro is kept only when the
        // current slot is 0.
        if (d != previous)
        {
            setReserved(kReservedMacroAssignIndex, 0.0f);
            if (mCurrentSlot != 0)
                setReserved(kReservedMacroEdited, 0.0f);
        }
        return;
    }
    // The three select buttons are expected to have consecutive ids, so the offset from the first
    // one is the button index 0..2, which HardwareSelect uses to index mSlots. Without a tab
    // parameter or a float value the change falls through to the general handling.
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
        // Numbers in amount names count from 1 and mapping indices from 0, so a name with the
        // number 3 refers to mapping 2.
        const std::int32_t n = NameNumber(descriptor.mName) - 1;
        std::int32_t target = -1;
        // A changed amount alters what its source adds to the target, so the mapping is applied
        // again at once. An amount whose mapping has no target needs nothing.
        if (source != -1 && GetMappedParam(source, target, n))
            ApplyMapping(source, v, target, originCode, false, true);
        return;
    }
    if (descriptor.mIsMacroNameParam)
    {
        // mMacroNameParamIds, mMacroNames and mMacroIds run in parallel: the position found in the
        // first is used in the other two, after a check that both are long enough.
        const auto position = std::find(mMacroNameParamIds.begin(), mMacroNameParamIds.end(), id);
        if (position == mMacroNameParamIds.end())
            return;
        const auto k = static_cast<std::size_t>(position - mMacroNameParamIds.begin());
        if (k >= mMacroNames.size() || k >= mMacroIds.size())
            return;
        ParamInterface* param = TryGetParam(paramId);
        // The parameter's stored value is preferred; the value passed in is used only when the
        // parameter or its value is missing.
        mMacroNames[k] = param != nullptr && param->GetValue() != nullptr ? ValueAsText(*param->GetValue())
                                                                          : ValueAsText(*value);
        const std::int32_t macro = mMacroIds[k];
        UpdateSelectorDisplays(macro, -1, -1);
        UpdateMappableTitle(macro);
        std::vector<IdPair> pairs;
        // A macro can itself be the target of other mappables, and their selectors show its name,
        // so their displays are refreshed as well as the macro's own.
        GetAllMappablesAndAmountsForMapped(macro, pairs);
        for (const auto& [source, amount] : pairs)
            UpdateSelectorDisplays(source, macro, -1);
        return;
    }
    // Values that come from the mapping itself are left out. Taken as a base value, a mapped
    // result would have the modulation added on top of it again.
    if (originCode != kOriginMapping)
        UpdateBaseValue(id, v);
}

// Writes the tab parameter's present value back to it, without choosing another tab.
// HardwareSelect calls this when a button event does not lead to a selection.
void ParamMappingMgr::ResendControllerTab()
{
    if (BaseParameter* tab = Reserved(kReservedMapControllerTab))
    {
        const ParamValue* value = tab->GetValue();
        SetFloat(static_cast<std::int32_t>(tab->GetId()), value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f,
                 kOriginController);
    }
}

// Handles a controller button: 1.0 is a press, 0.0 a release, and the part is selected on release.
// This leaves time to see whether the press belongs to a combination. The caller has already
// checked that value is a float and that button is 0..2.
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
        // Holding buttons 1 and 2 together marks a combination. MarkPartAction sets the same latch
        // for an action taken while a button is down.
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
    // A release without a recorded press is ignored.
    if (!held.load())
        return;
    held.store(false);
    // The latch outlives the first release. With 1 and 2 held, releasing 1 selects nothing and
    // keeps the latch, as 2 is still down; releasing 2 clears it, but also returns without
    // selecting. The next single press works normally.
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
    // While this flag is set, OnCurrentPresetChanged does not write the tab parameter; the tab is
    // written below once the selection has succeeded. Catching the exception lets the flag be
    // cleared after a failure too.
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
    // Inverse of the tab decoding in OnParamValueChanged: button 2 is written as 0.6666667, which
    // is read back as slot 2.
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
        // Groups the three slot loads and the parameter writes into one structure change, so that
        // a single snapshot is published at the end instead of one for each step.
        StructureChange change(*this);
        // Slot 1 is the default, also without a preset manager. When the preset's mMode is 1,
        // multi modes 1 and 2 name the slot directly and any other mode gives slot 0.
        std::int32_t current = 1;
        if (mPresetManager != nullptr && mPresetManager->mState.mPreset.mId.mMode == 1)
        {
            const int mode = mPresetManager->GetPresetBrowserController().GetMultiMode();
            current = (mode == 1 || mode == 2) ? mode : 0;
        }
        mCurrentSlot = current;
        // The other two slots are loaded first and the current one last, so the working slot ends
        // up equal to the current slot.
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
        // The target is followed with publish off, so the shown parameter is written once, by the
        // outermost call. The test against paramId stops a parameter mapped to itself from
        // recursing endlessly. Without a target to follow, the earlier selection stays.
        if (FindMappedParam(paramId, *info, target, 0) && target != paramId)
            SelectMappable(target, false);
    }
    BaseParameter* shown = Reserved(kReservedCurrentMapAssignTargetParamId);
    if (!publish || shown == nullptr)
        return mSelectedMappable;

    // Stays -1, meaning no target to show, unless the selection survives the checks below and has
    // a mapped parameter.
    std::int32_t x = -1;
    if (mSelectedMappable != -1)
    {
        std::int32_t c = 0;
        const MappableInfo* selected = FindMappable(mSelectedMappable);
        // With several mappings the macro assign index says which one is meant. At 0, or without
        // that parameter, there is no such choice and the selection is dropped. With 5 entries a
        // value of 0.25 gives entry 1, so c = 0, the first mapping.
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
        // The selection is tested again because the block above may just have cleared it, while
        // the selected pointer still refers to the earlier one.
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

// Returns the target to assign from. A first target that has several mappings clears the selection
// and gives -1; a first target that is not mappable selects paramId and returns that target; in
// other cases fallback is returned and the selection is untouched.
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
        // IsFirstTargetPlain can also be true with no target at all, so the lookup is repeated
        // here and a miss ends in fallback.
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
    // An unmapped mappable counts as plain only while slot 0 is current.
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
    // The sign is checked before the cast, as a negative id would turn into a large unsigned one.
    // Internal ids carry the top bit, so they are negative here and are refused along with -1.
    const bool known = targetId >= 0 && mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(targetId), targetSlot);
    // The target must lie in the slot the mapping points to, unless the family accepts any slot.
    if (!known || (dest != kDestSlotAny && dest != static_cast<std::int32_t>(targetSlot)))
    {
        VLOG("gui", kLogWarning, "Cannot assign parameter ", source, " to parameter ", targetId, " on slot ",
             dest == kDestSlotAny ? static_cast<std::int32_t>(targetSlot) : dest);
    }
    else
    {
        std::int32_t n = 0;
        bool proceed = true;
        // A single mapping uses index 0. With several, the macro assign index must be present and
        // not 0; otherwise the call ends without assigning or updating the shown target.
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

// Assigns a target given by name, looking up the mappable in slot 0. With hops above 0, a target
// that is itself mappable is replaced by what it maps to. If A is to get B and B maps to C, hops =
// 1 assigns C to A; hops = 0 assigns B.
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
    // The current and any markers are negative and name no real slot, so the lookup uses the
    // mappable's target slot instead.
    if (dest == kDestSlotCurrent || dest == kDestSlotAny)
        dest = TargetSlotOf(*info);
    std::int32_t target = IdInSlot(dest, targetName);
    if (target != -1 && InternalParamIds::IsInternalParam(static_cast<std::uint32_t>(target)))
        target = -1;
    // Reports whether the named target was found, and is fixed before the chain is followed. It
    // can be true even though the loop then assigns -1.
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
        // The chain ends at a mappable that has several mappings or no target, so there is no
        // single parameter to stand for it and the mapping is given -1.
        AssignMapping(source, -1, n);
        DumpMapping(source);
        return answer;
    }
    AssignMapping(source, target, n);
    DumpMapping(source);
    return answer;
}

// Builds the selector list from the family's current page, the slot's extra targets and, where
// allowed, the empty entry. An unknown mappable, a bad working slot or a page out of range gives
// an empty list.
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
    // Works on a copy, because the families are shared between instances and must not change,
    // while extra entries are appended here.
    std::vector<MappingDest> entries = family.mPages[static_cast<std::size_t>(page)];
    for (const std::string& extra : mSlots[mWorkingSlot].mFamilyStates[family.mFamilyName].mExtraTargetNames)
    {
        MappingDest dest;
        dest.mTargetName = extra;
        entries.push_back(dest);
    }
    // Adds the empty choice unless the page has one. A "-" entry marked as not selectable also
    // counts, and the loop below then leaves it out, so a mapping file can hide the choice that
    // way.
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
        // Names that do not exist in the destination slot are dropped rather than listed.
        if (id == -1)
            continue;
        // There are three slot prefixes, so dest is checked before it is used as an index.
        std::string label = withPrefix && dest >= 0 && dest < 3 ? family.mSlotPrefixes[static_cast<std::size_t>(dest)]
                                                               : std::string();
        label += GetMappedParamDisplayName(id, withPrefix);
        // The entry keeps the plain parameter name beside the label, which may carry prefixes and
        // is meant for display.
        result.push_back({entry.mTargetName, label});
    }
    return result;
}

// Prints the parameter and follows its mapping for at most two steps, so a circular mapping cannot
// make it loop. Mappables with several mappings stop after the first line.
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
