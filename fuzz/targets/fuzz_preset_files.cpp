// Preset files and the text archives inside them: the first byte picks the reader (a preset
// file read from disk with its slots refreshed, a preset record stream, the playlists).
#include "basictools/clog.h"
#include "fuzz/fuzzdriver.h"
#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace Velmora;
using namespace Velmora::JuceVelmoraLib;

namespace {

// Drops every log line, so refused presets do not flood the fuzzer's own output.
class Quiet : public CLog::Output
{
public:
    void Write(const std::string&) override {}
};

Quiet gQuiet;
std::string gFolder;

// Puts in front the selector byte that LLVMFuzzerTestOneInput strips again, so each body reaches
// the reader meant for it.
void AddSeed(char kind, const std::string& body)
{
    // The count constructor keeps a kind of '\0' as a real byte; built from a C string it would
    // vanish.
    const std::string seed = std::string(1, kind) + body;
    HalxFuzz::AddSeed(seed.data(), seed.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLog::GetInstance()->SetOutput(&gQuiet);
    // A writable array, because mkdtemp fills in the X's in place; the unique name keeps parallel
    // fuzz processes off each other's file.
    char pattern[] = "/tmp/halx_fuzz_presets_XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::exit(2);
    gFolder = pattern;
    // rmdir takes only an empty folder, so the files go first. gFolder was constructed before this
    // registration and therefore outlives the handler.
    std::atexit([] {
        std::remove((gFolder + "/Fuzz.halxpreset").c_str());
        std::remove((gFolder + "/Fuzz.halxpreset.info").c_str());
        ::rmdir(gFolder.c_str());
    });
    // Seeds from our writers: an empty record, a named multi preset, playlists.
    PresetData empty;
    std::ostringstream first;
    PresetData::SaveToStream(first, empty);
    AddSeed('\0', first.str());
    AddSeed('\1', first.str());
    PresetData named;
    named.mId.mName = "Bright Pad";
    named.mId.mPack = "Factory";
    named.mId.mMode = 1;
    std::ostringstream second;
    PresetData::SaveToStream(second, named);
    AddSeed('\0', second.str());
    SPlaylists playlists;
    playlists.playlists.resize(2);
    std::ostringstream third;
    SavePlaylistsToStream(third, playlists);
    AddSeed('\2', third.str());
    // Numbers at the edges: the largest 32-bit and 64-bit unsigned values, and 1e+39, which is
    // beyond float's range of about 3.4e38.
    for (const char* word : {"22 serialization::archive 10", " 0 0 ", " 1 ", " -1 ", " 4294967295 ",
                             " 18446744073709551615 ", " 1e+39 ", " nan ", " inf "})
        HalxFuzz::AddDictionaryWord(word);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    try
    {
        // The remainder gives every byte value a reader: 4 picks the record stream, 5 the
        // playlists.
        switch (data[0] % 3)
        {
        case 0:
        {
            const std::string path = gFolder + "/Fuzz.halxpreset";
            {
                // The inner scope flushes and closes the file before ReadPresetFile opens it;
                // trunc drops the tail of a longer earlier input.
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out << body;
            }
            PresetData preset;
            PresetData::ReadPresetFile(path, preset, false, true);
            break;
        }
        case 1:
        {
            std::istringstream in(body);
            PresetData preset;
            PresetData::LoadFromStream(preset, in);
            // An exception from LoadFromStream skips this and the slot refresh.
            PresetData::ComputeVariation(preset);
            PresetData::RefreshAllSlots(preset);
            break;
        }
        default:
        {
            std::istringstream in(body);
            SPlaylists playlists;
            LoadPlaylistsFromStream(in, playlists);
            break;
        }
        }
    }
    catch (const std::exception&)
    {
        // A refused input is an answer, not a finding.
    }
    return 0;
}
