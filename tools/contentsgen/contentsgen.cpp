// contentsgen: writes the processor contents file of the plug-in from the built engine and the
// engine parameter table.
//
//   contentsgen --engine <halcyonxProcessor.so> --out <folder> [--version M.m.b]
//
// Writes halcyonx_vst3.xml and mapping.pref.xml into the folder; each file is written beside its
// target and moved into place when complete.

#include "tools/contentsgen/contentsbuilder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef HALX_CONTENTS_VERSION
#define HALX_CONTENTS_VERSION "0.0.0"
#endif

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: contentsgen --engine <engine library> --out <folder> [--version M.m.b]\n");
    return 2;
}

void WriteFile(const std::filesystem::path& target, const std::string& text)
{
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    const std::filesystem::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, target);
}

} // namespace

int main(int argc, char** argv)
{
    std::string engine, out, version = HALX_CONTENTS_VERSION;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--engine")
            engine = argv[++i];
        else if (arg == "--out")
            out = argv[++i];
        else if (arg == "--version")
            version = argv[++i];
        else
            return Usage();
    }
    if (engine.empty() || out.empty())
        return Usage();
    try
    {
        using namespace Velmora::ContentsGen;
        const std::vector<EngineParam> params = ProbeEngine(engine);
        const std::string contents = BuildContents(params, GetParameterTable(), version);
        const std::string mapping = BuildMappingFile(params, GetParameterTable());
        WriteFile(std::filesystem::path(out) / kContentsFileName, contents);
        WriteFile(std::filesystem::path(out) / kMappingFileName, mapping);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "contentsgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
