// contentsgen: writes the processor contents file of the plug-in from the built engine and the
// engine parameter table.
//
//   contentsgen --engine <halcyonxProcessor.so> --out <file> [--version M.m.b]
//
// The file is written beside its target and moved into place when complete.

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
    std::fprintf(stderr, "usage: contentsgen --engine <engine library> --out <file> [--version M.m.b]\n");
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
        const std::string text = BuildContents(ProbeEngine(engine), GetParameterTable(), version);
        WriteFile(out, text);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "contentsgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
