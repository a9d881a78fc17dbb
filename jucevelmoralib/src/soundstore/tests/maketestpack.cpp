// Writes the sound store's fixtures, every byte authored here:
//   <out>/Shared/Test Pack/       the local test pack (properties.json, gui.xml, Presets, Samples)
//   <out>/source/2001/, 2002/     packs the local content service serves (properties.json and
//                                 the download layout: Presets with the marker, Samples, Shared)
// Usage: halx_make_test_pack <out>

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Velmora::JuceVelmoraLib;

namespace {

// Binary mode keeps the bytes as given on every platform, which the tone files need because they
// are written through here too.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Appends the lowest bytes of the value, least significant first, as WAV files require: Put(bytes,
// 16, 4) adds 10 00 00 00 in hex.
void Put(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A short 16-bit mono sine tone.
void WriteTone(const fs::path& path, double frequency)
{
    const std::uint32_t rate = 44100;
    // A tenth of a second: 4410 frames of two bytes, so 8820 bytes of sample data.
    const std::uint32_t frames = rate / 10;
    std::string data;
    // The sample goes through a signed 16-bit value first, so negative halves of the wave keep
    // their two's complement bits: -1 is stored as FF FF.
    for (std::uint32_t i = 0; i < frames; ++i)
        Put(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                      8000.0 * std::sin(2.0 * 3.14159265358979 * frequency * i / rate))),
            2);
    std::string bytes = "RIFF";
    // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the format chunk, 8
    // for the data chunk's head, then the data. Here that is 36 + 8820 = 8856.
    Put(bytes, static_cast<std::uint32_t>(36 + data.size()), 4);
    bytes += "WAVEfmt ";
    // The format chunk is 16 bytes long; the two fields that follow say PCM and one channel.
    Put(bytes, 16, 4);
    Put(bytes, 1, 2);
    Put(bytes, 1, 2);
    Put(bytes, rate, 4);
    // Bytes per second, 88200 here. After it come the 2 bytes of one frame and the 16 bits of one
    // sample; these must agree with the rate and with the size given to Put above.
    Put(bytes, rate * 2, 4);
    Put(bytes, 2, 2);
    Put(bytes, 16, 2);
    bytes += "data";
    Put(bytes, static_cast<std::uint32_t>(data.size()), 4);
    WriteText(path, bytes + data);
}

// Writes one preset file per name and then the pack's marker, so the folder has the form that the
// installation code expects of a download.
void WritePackPresets(const fs::path& presets, const std::string& pack, std::int32_t productId,
                      const std::vector<std::string>& names)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        PresetData preset;
        preset.mId.mName = names[i];
        preset.mId.mPack = pack;
        preset.mId.mIsFactory = true;
        // Types alternate by position: the first preset is a "Pad", the second "Keys", the third a
        // "Pad" again.
        preset.mId.mType = i % 2 == 0 ? "Pad" : "Keys";
        preset.mId.mSoundDesigner = "Halcyon";
        preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
        preset.mId.mInstrumentVersion = "3";
        preset.mId.mProductIds = {productId};
        // Gives each preset of a pack its own value: 0.25, 0.35, 0.45 for three names.
        preset.mValues["Cutoff"] = 0.25f + 0.1f * static_cast<float>(i);
        // A failed save throws, and main turns that into exit code 1, so an incomplete set of
        // fixtures does not pass as a success.
        if (!preset.SaveToFile((presets / kProductDisplayName).string()))
            throw std::runtime_error("cannot write preset " + names[i]);
    }
    // The marker is found by its name, "<pack>.json", so it must match the pack name exactly.
    WriteText(presets / (pack + ".json"), "{\"pack\": \"" + pack + "\"}\n");
}

// The title goes into the XML attribute unchanged; the pack names used here contain no character
// that would need escaping.
std::string GuiText(const std::string& title)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
           "\t<label name=\"Pack Title\" x=\"10\" y=\"10\" w=\"PW - 20\" h=\"28\" text=\"" + title + "\"/>\n"
           "\t<label name=\"Pack Lines\" x=\"10\" y=\"44\" w=\"PW - 20\" h=\"60\" "
           "text=\"Six evolving pads and keys, written for this instrument.\"/>\n"
           "</rootnode>\n";
}

} // namespace

// Exit codes: 0 when the fixtures are written, 1 after an exception, 2 for a wrong number of
// arguments.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: halx_make_test_pack <out>\n");
        return 2;
    }
    try
    {
        const fs::path out = argv[1];
        // The whole output folder is deleted first, so no file of an earlier run survives. The
        // argument must therefore name a folder that holds nothing else.
        fs::remove_all(out);
        const fs::path test = out / "Shared" / "Test Pack";
        // Value types are mixed here: the count is the string "2" and one flag is the number 0,
        // while the packs below write their count as a number.
        WriteText(test / "properties.json",
                  "{\n  \"baseline\": \"Sounds made for the tests\",\n  \"description\": \"Two presets and a tone.\",\n"
                  "  \"bg_color\": \"#FF202830\",\n  \"title_color\": \"#FFE0C070\",\n  \"preset_count\": \"2\",\n"
                  "  \"is_free\": true,\n  \"is_currently_free\": 0,\n  \"price\": \"Free\",\n"
                  "  \"base_price\": \"Free\",\n  \"parents\": [ { \"id\": 7, \"name\": \"Halx V3\" } ]\n}\n");
        WriteText(test / "gui.xml", GuiText("Test Pack"));
        WritePackPresets(test / "Presets", "Test Pack", 100000, {"Glass Bell", "Warm Pad"});
        WriteTone(test / "Samples" / "Test Pack" / "tone.wav", 440.0);

        struct Pack
        {
            std::int32_t id;
            std::string name;
            std::string price;
            std::string basePrice;
            std::string discount;
            std::vector<std::string> presets;
        };
        // The two packs differ on purpose of coverage: the first has a lowered price and a
        // discount text, the second equal prices and an empty discount.
        for (const Pack& pack : {Pack{2001, "Night Pads", "9 EUR", "15 EUR", "-40%", {"Dusk", "Midnight", "Owl"}},
                                 Pack{2002, "Bright Keys", "5 EUR", "5 EUR", "", {"Morning", "Noon"}}})
        {
            const fs::path folder = out / "source" / std::to_string(pack.id);
            // The preset count comes from the list itself, so it matches the files written below.
            // The parent name "Other, Synth" contains a comma, which the parents text has to
            // escape.
            WriteText(folder / "properties.json",
                      "{\n  \"name\": \"" + pack.name + "\",\n  \"baseline\": \"A pack of " + std::to_string(pack.presets.size())
                          + " presets\",\n  \"description\": \"Presets for the store tests.\",\n  \"preset_count\": "
                          + std::to_string(pack.presets.size()) + ",\n  \"price\": \"" + pack.price
                          + "\",\n  \"base_price\": \"" + pack.basePrice + "\",\n  \"discount\": \"" + pack.discount
                          + "\",\n  \"bg_color\": \"#FF283040\",\n  \"parents\": [ { \"id\": 7, \"name\": \"Halx V3\" }, "
                            "{ \"id\": 12, \"name\": \"Other, Synth\" } ]\n}\n");
            // Presets lie directly under "Presets", while samples and shared files have a further
            // level with the pack's name, just as InstallCurrentPack looks for them in a download.
            WritePackPresets(folder / "Presets", pack.name, pack.id, pack.presets);
            WriteTone(folder / "Samples" / pack.name / "tone.wav", 220.0);
            WriteText(folder / "Shared" / pack.name / "gui.xml", GuiText(pack.name));
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "halx_make_test_pack: %s\n", error.what());
        return 1;
    }
}
