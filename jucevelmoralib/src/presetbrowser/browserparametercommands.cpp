/*
 * Turns a change of a browser parameter into a call on the PresetBrowserController and reports
 * what the caller then has to set or show. BrowserParameterFromName gives the enumerator,
 * HandleBrowserParameter filters by origin, runs the command and fills a BrowserCommandOutcome; it
 * sets no parameter itself. Bank select and program change skip that filter and go to the
 * controller with a value scaled to 0..127. Apart from the constant name table, nothing is kept
 * between calls.
 */
#include "jucevelmoralib/src/presetbrowser/browserparametercommands.h"

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "basictools/clog.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Velmora::JuceVelmoraLib {

std::optional<BrowserParameter> BrowserParameterFromName(const std::string& name)
{
    // Built once, on the first call. The match is exact, including case and spaces.
    static const std::map<std::string, BrowserParameter> names = {
        {"VST_PresetLoading", BrowserParameter::kPresetLoading},
        {"Select Preset Timeout", BrowserParameter::kSelectPresetTimeout},
        {"Browse Preset", BrowserParameter::kBrowsePreset},
        {"Validate Preset", BrowserParameter::kValidatePreset},
        {"Browse Filter", BrowserParameter::kBrowseFilter},
        {"Validate Filter", BrowserParameter::kValidateFilter},
        {"Select Multi Filter", BrowserParameter::kSelectMultiFilter},
        {"Clear Filters", BrowserParameter::kClearFilters},
        {"Active Filter Preset", BrowserParameter::kActiveFilterPreset},
        {"Active Filter Category", BrowserParameter::kActiveFilterCategory},
        {"Previous Preset", BrowserParameter::kPreviousPreset},
        {"Next Preset", BrowserParameter::kNextPreset},
        {"Select ClavoraMk2 Filter", BrowserParameter::kSelectHardwareFilter},
        {"ControllerTabSelect1", BrowserParameter::kControllerTab}};
    const auto found = names.find(name);
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

namespace {

std::string FilterItemText(const FilterItemDescription& item)
{
    // The mark takes one character either way, so names stay aligned: "Type:\n*Bass" when
    // selected, "Type:\n Bass" when not.
    return item.columnTitle + ":\n" + (item.selected ? "*" : " ") + item.itemName;
}

// nullopt leaves displayText unset, which the caller can tell from a text that is empty.
std::optional<std::string> FilterItemTextIfNamed(const FilterItemDescription& item)
{
    if (item.itemName.empty())
        return std::nullopt;
    return FilterItemText(item);
}

// True for the parameters obeyed only with kOriginMidiAssignment. A new enumerator lands in the
// default branch and is then accepted from every origin except kOriginTakeOverPending.
bool AssignedOnly(BrowserParameter parameter)
{
    switch (parameter)
    {
    case BrowserParameter::kSelectMultiFilter:
    case BrowserParameter::kSelectHardwareFilter:
    case BrowserParameter::kPreviousPreset:
    case BrowserParameter::kNextPreset:
    case BrowserParameter::kControllerTab:
    case BrowserParameter::kClearFilters:
    case BrowserParameter::kActiveFilterPreset:
    case BrowserParameter::kActiveFilterCategory: return true;
    default: return false;
    }
}

} // namespace

BrowserCommandOutcome HandleBrowserParameter(PresetBrowserController& controller, BrowserParameter parameter,
                                             std::int32_t tab, float value, std::int32_t origin,
                                             const HardwareFilterDisplay& display)
{
    // acted starts as false, so each early return below reports that no command was completed.
    BrowserCommandOutcome outcome;
    if (origin == kOriginTakeOverPending || (AssignedOnly(parameter) && origin != kOriginMidiAssignment))
        return outcome;
    const bool pressed = value >= 0.5f;
    const auto multiName = [&] { return controller.GetPresetDisplayName(static_cast<unsigned>(controller.GetMultiMode())); };
    switch (parameter)
    {
    case BrowserParameter::kSelectPresetTimeout:
    case BrowserParameter::kBrowsePreset:
    case BrowserParameter::kBrowseFilter:
    {
        // The value carries a movement, not a position. Without a step the function leaves before
        // resetToRest is set.
        const std::optional<int> step = BrowserEncoderStep(value);
        if (!step)
            return outcome;
        if (parameter == BrowserParameter::kSelectPresetTimeout)
            controller.ScheduleRefresh(*step);
        else if (parameter == BrowserParameter::kBrowsePreset)
            outcome.displayText = controller.FormatBrowseDisplay(controller.StepBrowsePosition(*step));
        else
            outcome.displayText = FilterItemTextIfNamed(controller.BrowseFilterItems(*step));
        outcome.resetToRest = true;
        break;
    }
    case BrowserParameter::kValidatePreset:
        if (pressed)
        {
            // The deferred load of the browse position, shortly after the press.
            controller.GetTimers().stopTimer(1);
            controller.GetTimers().startTimer(1, 100);
        }
        else
        {
            // This branch is the release: it starts no load and only brings the display up to
            // date.
            if (controller.IsPlaylistMode())
                outcome.displayParameter = 0.0f;
            outcome.displayText = multiName();
        }
        break;
    case BrowserParameter::kValidateFilter:
        // Called on press and on release alike; the controller gets the state as its argument.
        outcome.displayText = FilterItemTextIfNamed(controller.ToggleFilterItem(pressed));
        if (controller.IsPlaylistMode())
            outcome.displayParameter = 0.0f;
        break;
    case BrowserParameter::kSelectMultiFilter: controller.SetCategory(pressed ? 4 : 0); break;
    case BrowserParameter::kSelectHardwareFilter:
    {
        // The value becomes 0..127 and only odd numbers count, with w / 2 as the zero-based
        // button. 0.04 gives 5, button 2 and thus category 3; 1.0 would give 128 and is clamped to
        // 127.
        const int w = std::clamp(static_cast<int>(value * 128.0f), 0, 127);
        if (w % 2 == 0)
            return outcome;
        const int n = std::max(display.valueCount, 1);
        // Recovers the shown category from the normalised value. With n = 5, category 3 was stored
        // as 3 / 4 = 0.75, and 0.75 * 5 = 3.75 truncates back to 3; 1.0 needs the clamp to 4.
        const int k = std::clamp(static_cast<int>(display.value * static_cast<float>(n)), 0, n - 1);
        // The button of the current category clears it.
        const int choice = w / 2 == k - 1 ? 0 : w / 2 + 1;
        controller.SelectHardwareCategory(static_cast<unsigned>(choice));
        // The inverse of the calculation of k; a single value would divide by zero, so it maps to
        // 0.
        outcome.displayParameter = n > 1 ? static_cast<float>(choice) / static_cast<float>(n - 1) : 0.0f;
        break;
    }
    // These three commands take any value above zero as pressed, not the 0.5 threshold.
    case BrowserParameter::kPreviousPreset: controller.HardwarePreviousPreset(value > 0.0f); break;
    case BrowserParameter::kNextPreset: controller.HardwareNextPreset(value > 0.0f); break;
    case BrowserParameter::kControllerTab: controller.SetControllerTabState(tab, value > 0.0f); break;
    case BrowserParameter::kClearFilters:
        if (!pressed)
            return outcome;
        controller.ClearAllFilters(true);
        break;
    case BrowserParameter::kActiveFilterPreset:
    {
        if (!pressed)
            return outcome;
        const BrowsedRow row = controller.FocusPresetList();
        // Without a focused row the text stays unset, yet the command still counts as acted.
        if (!row.name.empty())
            outcome.displayText = controller.GetDisplayTitle(row.instrumentName) + ":\n" + row.name;
        break;
    }
    case BrowserParameter::kActiveFilterCategory:
        if (!pressed)
            return outcome;
        outcome.displayText = FilterItemTextIfNamed(controller.FocusFilterColumns());
        break;
    case BrowserParameter::kPresetLoading:
        // The load has ended.
        if (value != 0.0f)
            return outcome;
        outcome.displayText = multiName();
        break;
    }
    outcome.acted = true;
    return outcome;
}

bool HandleBankSelect(PresetBrowserController& controller, float value)
{
    // Rounding, not truncation, brings a value sent as n / 127 back to n even when the float lies
    // slightly below it.
    return controller.SelectPlaylistViaCC(static_cast<std::int32_t>(std::lround(value * 127.0f)));
}

bool HandleProgramChange(PresetBrowserController& controller, float value)
{
    const auto program = static_cast<std::int32_t>(std::lround(value * 127.0f));
    VLOG("midi", kLogNotice, " Program Change message catch to select a preset ", program);
    return controller.SelectPresetViaCC(program);
}

} // namespace Velmora::JuceVelmoraLib
