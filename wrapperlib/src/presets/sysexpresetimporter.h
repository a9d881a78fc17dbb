#pragma once

// A reader of system-exclusive preset banks that an edit controller may supply to the preset
// manager: it reads one bank file, then gives each preset's name and values. The manager turns
// them into user presets; without a reader it imports nothing.

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::WrapperLib {

class ISysExPresetImporter
{
public:
    virtual ~ISysExPresetImporter() = default;
    // Reads the bank; the number of presets it holds (0 for a file it cannot read).
    virtual std::size_t ReadFile(const std::filesystem::path& file) = 0;
    // Preset i of the bank read last, i below the count.
    virtual std::string GetPresetName(std::size_t index) = 0;
    // Parameter values and data values by parameter name.
    virtual std::vector<std::pair<std::string, float>> GetFloatValues(std::size_t index) = 0;
    virtual std::vector<std::pair<std::string, std::string>> GetDataValues(std::size_t index) = 0;
};

} // namespace Velmora::WrapperLib
