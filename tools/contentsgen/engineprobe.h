#pragma once

// What the engine library reports about its parameters, read from the built library itself.

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::ContentsGen {

struct EngineParam
{
    std::uint32_t mId = 0;
    std::string mName;               // the engine's key
    std::uint32_t mValuesNb = 0;     // discrete engine values; 0 for a continuous parameter
    bool mIsData = false;
    std::uint64_t mDataSize = 0;
    float mDefault = 0.0f;           // the caller value of a freshly initialised engine
    std::vector<std::string> mItemTexts; // engine value texts of items 0 .. mValuesNb - 1
    std::vector<std::string> mSampleTexts; // continuous: texts at 0, 0.25, 0.5, 0.75 and 1
};

// Loads the engine library at path (trusted with its own folder), creates and initialises one
// processor and reads every parameter's information, initial value and, for discrete parameters,
// the text the engine shows for each item. Throws std::runtime_error on any failure.
std::vector<EngineParam> ProbeEngine(const std::string& path);

} // namespace Velmora::ContentsGen
