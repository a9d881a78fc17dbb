// The plug-in's start-up sound for benchmarks that drive the engine library alone: the bundle's
// first featured preset, every engine key of its value map (entries "<length> <key> <value>")
// set straight into the engine, as the plug-in's first program plays it.
#pragma once

#include "engine/include/halcyonx/processorinterface.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace BenchSupport {

inline bool ApplyStartPreset(const std::string& bundle, Velmora::Processor::IProcessor_V2& processor, std::string& error)
{
    const std::string presets = bundle + "/Contents/Resources/presets";
    std::ifstream featured(presets + "/Halx V3/presets.featured.xml");
    const std::string list((std::istreambuf_iterator<char>(featured)), {});
    const std::size_t at = list.find("path=\"");
    const std::size_t end = at == std::string::npos ? at : list.find('"', at + 6);
    if (end == std::string::npos)
    {
        error = "no featured preset in the bundle";
        return false;
    }
    std::ifstream file(presets + list.substr(at + 6, end - at - 6), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    if (text.empty())
    {
        error = "the start-up preset is missing";
        return false;
    }
    const std::uint32_t count = processor.GetParameterCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Velmora::Processor::ParamInfo info;
        std::uint32_t id = 0;
        if (!processor.GetParameterIdAndInfo(i, &id, &info) || info.mType != Velmora::Processor::ParamInfo::kType_Float)
            continue;
        const std::string key = info.mName;
        std::string entry = " ";
        entry.append(std::to_string(key.size())).append(" ").append(key).append(" ");
        const std::size_t found = text.find(entry);
        if (found != std::string::npos)
            processor.SetParameter(id, std::strtof(text.c_str() + found + entry.size(), nullptr));
    }
    return true;
}

} // namespace BenchSupport
