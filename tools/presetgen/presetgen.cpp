// presetgen: writes the product's factory presets from the engine's parameter table.
//
//   presetgen --engine LIBRARY --out FOLDER [--bulk COUNT]
//
// FOLDER receives "Halx V3/Factory/<pack>/<name>"; files of sounds no longer made are removed.
// With --bulk, COUNT varied presets for measurements are written instead (packs "Bench NNN").

#include "tools/presetgen/factorypresets.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    std::string engine;
    std::string out;
    long bulk = -1;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--engine")
            engine = argv[i + 1];
        else if (option == "--out")
            out = argv[i + 1];
        else if (option == "--bulk")
        {
            char* end = nullptr;
            bulk = std::strtol(argv[i + 1], &end, 10);
            if (end == argv[i + 1] || *end != '\0' || bulk < 1 || bulk > 1000000)
            {
                std::fprintf(stderr, "presetgen: --bulk takes a count from 1 to 1000000\n");
                return 2;
            }
        }
        else
        {
            std::fprintf(stderr, "presetgen: unknown argument %s\n", option.c_str());
            return 2;
        }
    }
    if (engine.empty() || out.empty() || argc % 2 == 0)
    {
        std::fprintf(stderr, "usage: presetgen --engine LIBRARY --out FOLDER [--bulk COUNT]\n");
        return 2;
    }
    try
    {
        const auto params = Velmora::ContentsGen::ProbeEngine(engine);
        const auto presets = bulk > 0 ? Velmora::PresetGen::MakeBulkPresets(static_cast<std::size_t>(bulk), params)
                                      : Velmora::PresetGen::MakeFactoryPresets(params);
        std::string error;
        if (!Velmora::PresetGen::WriteFactoryTree(presets, out, error))
        {
            std::fprintf(stderr, "presetgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("presetgen: %zu presets written to %s\n", presets.size(), out.c_str());
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "presetgen: %s\n", error.what());
        return 1;
    }
}
