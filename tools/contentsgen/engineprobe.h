#pragma once

// What the engine library reports about its parameters, read from the built library itself.

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::ContentsGen {

// Where the steps of a stepped parameter come from.
enum class StepSource
{
    None,     // continuous
    Reported, // the engine's value count
    Declared, // the display table (the engine's texts are numbers)
    Derived,  // the runs of equal texts over the probe grid
};

struct EngineParam
{
    std::uint32_t mId = 0;
    std::string mName;               // the engine's key
    std::uint32_t mValuesNb = 0;     // discrete engine values the engine reports; 0 for none
    bool mIsData = false;
    std::uint64_t mDataSize = 0;
    float mDefault = 0.0f;           // the caller value of a freshly initialised engine
    std::uint32_t mSteps = 0;        // items of a stepped parameter; 0 for a continuous one
    StepSource mStepSource = StepSource::None;
    std::vector<std::string> mItemTexts; // engine texts of items 0 .. mSteps - 1 (at item / (mSteps - 1))
    std::vector<std::string> mSampleTexts; // texts at 0, 0.25, 0.5, 0.75 and 1
    // Parameters without reported values: the texts at k / kGridSteps, k = 0 .. kGridSteps.
    std::vector<std::string> mGridTexts;
};

inline constexpr int kGridSteps = 512;
// The most steps a parameter may have when they are read from its texts.
inline constexpr std::uint32_t kMaxDerivedSteps = 64;

// The engine value of grid point k.
inline float GridValue(int k) { return static_cast<float>(k) / static_cast<float>(kGridSteps); }

// The engine value of item i of n.
inline float ItemValue(std::uint32_t i, std::uint32_t n)
{
    return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
}

// The step count that the grid texts show: the number of runs of equal texts when there are 2 to
// kMaxDerivedSteps runs whose texts differ from each other and are no bare numbers; else 0.
std::uint32_t StepsFromGrid(const std::vector<std::string>& gridTexts);

// True when the text is empty or reads whole as a number ("0.250", "-3", "+0.500").
bool IsBareNumber(const std::string& text);

// Loads the engine library at path (trusted with its own folder), creates and initialises one
// processor and reads every parameter's information, initial value and the texts the engine shows
// for it (with the selector of the display table's probe context set first, where one applies);
// stepped parameters get the text of each item. Throws std::runtime_error on any failure.
std::vector<EngineParam> ProbeEngine(const std::string& path);

} // namespace Velmora::ContentsGen
