#pragma once

// The edit controller's road from the internal browser parameters, bank select and program
// change to the browser controller's commands, with the texts for the hardware display.

#include <cstdint>
#include <optional>
#include <string>

namespace Velmora::JuceVelmoraLib {

class PresetBrowserController;

enum class BrowserParameter
{
    kPresetLoading,        // "VST_PresetLoading"
    kSelectPresetTimeout,  // "Select Preset Timeout"
    kBrowsePreset,         // "Browse Preset"
    kValidatePreset,       // "Validate Preset"
    kBrowseFilter,         // "Browse Filter"
    kValidateFilter,       // "Validate Filter"
    kSelectMultiFilter,    // "Select Multi Filter"
    kClearFilters,         // "Clear Filters"
    kActiveFilterPreset,   // "Active Filter Preset"
    kActiveFilterCategory, // "Active Filter Category"
    kPreviousPreset,       // "Previous Preset"
    kNextPreset,           // "Next Preset"
    kSelectHardwareFilter, // "Select ClavoraMk2 Filter"
    kControllerTab         // the three tab parameters from "ControllerTabSelect1" on
};

// The parameter of a name; the tab parameters are resolved by id (the first tab's id plus
// the tab), so only "ControllerTabSelect1" names one here.
std::optional<BrowserParameter> BrowserParameterFromName(const std::string& name);

// Origin codes of a parameter change.
constexpr std::int32_t kOriginBrowserCommand = 2;  // a value the browser commands set back
constexpr std::int32_t kOriginMidiAssignment = 5;  // through a MIDI controller assignment
constexpr std::int32_t kOriginTakeOverPending = 6; // before the take-over rule decided

// "Hardware ClavoraMk2 Filter Display": its number of values and current normalised value.
struct HardwareFilterDisplay
{
    std::int32_t valueCount = 1;
    float value = 0.0f;
};

// What the edit controller does after a command.
struct BrowserCommandOutcome
{
    bool acted = false;
    // Set the parameter back to its rest value 0.503937 (origin code 2).
    bool resetToRest = false;
    // New value of "Hardware ClavoraMk2 Filter Display" (origin code 2).
    std::optional<float> displayParameter;
    // Text for the hardware display.
    std::optional<std::string> displayText;
};

// tab: the tab (0 to 2) for kControllerTab, else unused.
BrowserCommandOutcome HandleBrowserParameter(PresetBrowserController& controller, BrowserParameter parameter,
                                             std::int32_t tab, float value, std::int32_t origin,
                                             const HardwareFilterDisplay& display);

// Control change 0 (bank select) with the parameter's normalised value: the playlist at that
// position; false when there is none (the host is answered with a failure).
bool HandleBankSelect(PresetBrowserController& controller, float value);
// A host program change with the parameter's normalised value: that entry of the shown
// playlist (or of the playlist at position 0).
bool HandleProgramChange(PresetBrowserController& controller, float value);

} // namespace Velmora::JuceVelmoraLib
