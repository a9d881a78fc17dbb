#pragma once

// The reviewed display table (displaytable.inc): what the generator cannot read from the engine
// about how a parameter is shown, and the plug-in's own control parameters.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::ContentsGen {

// An engine parameter whose texts depend on a selector: the engine is probed with the selector
// (an engine key) set to the value first.
struct ProbeContext
{
    std::string mSelectorKey;
    float mValue = 0.0f;
};

// How a continuous parameter is shown.
struct ContinuousDisplay
{
    std::string mCurve;
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::string mUnit;
    int mPrecision = -1;
};

// One item of a control parameter: its text and, when given, its engine value.
struct ControlItem
{
    std::string mText;
    std::optional<int> mValue;
};

// A parameter of the plug-in that no engine parameter stands behind (or, with mEngineKey, one
// that sends to an engine parameter under another name).
struct ControlParam
{
    std::string mName;
    std::string mDisplayName;
    std::vector<ControlItem> mItems; // empty: a float parameter
    int mDefaultItem = 0;
    float mDefault = 0.0f;           // float parameters
    std::string mAttributes;         // further attributes of the element, as written in the file
};

// "A|B|C" into its items; "{2..32} Voices" stands for "2 Voices" to "32 Voices"; "text=7" gives
// the item the engine value 7. Throws std::runtime_error on a malformed range.
std::vector<ControlItem> ExpandItems(const std::string& list);
std::vector<std::string> ExpandItemTexts(const std::string& list);

// Lookups by the engine key (the whole key must match a row's pattern; the first row wins).
std::optional<ProbeContext> FindProbeContext(const std::string& key);
// Items of a stepped parameter whose engine texts do not show its steps.
std::optional<std::vector<std::string>> FindDeclaredSteps(const std::string& key);
// Names for the items whose engine texts are bare numbers, empty or repeated; a list shorter
// than the items names the first ones.
std::optional<std::vector<std::string>> FindItemNames(const std::string& key);
// A row that names an engine curve ("units:" + its name in engine/src/parameters/unitcurves.h)
// comes back as that curve's points between its smallest and largest value; an unknown name
// throws std::runtime_error.
std::optional<ContinuousDisplay> FindContinuousDisplay(const std::string& key);

// Display names: of a per-program parameter by its key without "PROGn_", and of the others.
std::optional<std::string> FindProgramDisplayName(const std::string& keyWithoutProgram);
std::optional<std::string> FindDisplayName(const std::string& key);
// "FiltKF" as "Filt KF", "Osc2Wav" as "Osc 2 Wav"; WordsOf also applies the table's word
// replacements.
std::string SplitWords(const std::string& key);
std::string WordsOf(const std::string& key);

// The plug-in's control parameters, in file order.
const std::vector<ControlParam>& ControlParams();

// Macros: count, mappings per macro and the size of a macro name.
inline constexpr int kMacroCount = 8;
inline constexpr int kMappingsPerMacro = 8;
inline constexpr int kMacroNameSize = 32;

} // namespace Velmora::ContentsGen
