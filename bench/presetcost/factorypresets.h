// The factory presets of the source tree (HALX_FACTORY_PRESETS) and their value maps set into
// an engine, for the benches that play them beside the default program.
#pragma once

#include "bench/engine/defaultprogram.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halxbench {

struct Preset {
    std::string name;   // "<folder>/<file>"
    std::string text;
};

inline std::vector<Preset> FactoryPresets() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(HALX_FACTORY_PRESETS, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Preset> presets;
    for (const fs::path& f : files) {
        std::ifstream file(f, std::ios::binary);
        presets.push_back({f.parent_path().filename().string() + "/" + f.filename().string(),
                           std::string((std::istreambuf_iterator<char>(file)), {})});
    }
    return presets;
}

inline const std::vector<Preset>& Presets() {
    static const std::vector<Preset> presets = FactoryPresets();
    return presets;
}

// Sets every engine key the preset's value map holds (entries "<length> <key> <value>").
inline void Apply(Engine& e, const Preset& preset) {
    for (const auto& [key, id] : e.Ids()) {
        std::string entry = " ";
        entry.append(std::to_string(key.size())).append(" ").append(key).append(" ");
        const std::size_t at = preset.text.find(entry);
        if (at != std::string::npos)
            e.Set(id, std::strtof(preset.text.c_str() + at + entry.size(), nullptr));
    }
}

} // namespace halxbench
