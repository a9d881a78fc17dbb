#include "presettestutil.h"

#include "jucevelmoralib/src/preset/presetbundle.h"

#include "ziptool/src/zipfile.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

PresetData MakePreset(const std::string& name, const std::string& pack, float cutoff = 0.5f)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = pack;
    preset.mId.mInstrumentIndex = 7;
    preset.mValues["PROG1_LpfCut"] = cutoff;
    return preset;
}

std::string ArchiveText(const PresetData& preset)
{
    std::ostringstream stream;
    PresetData::SaveToStream(stream, preset);
    return stream.str();
}

// A bundle written entry by entry, for bundles our writer would never make.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    Velmora::zip::ZipFile zip;
    for (const auto& [name, content] : entries)
    {
        std::istringstream stream(content);
        ASSERT_TRUE(zip.AddFile(name, stream)) << name;
    }
    std::ofstream out(path, std::ios::binary);
    Velmora::zip::ZipFile::Write(out, zip);
}

std::string FilesArchive(const std::vector<FileToImport>& files)
{
    std::ostringstream stream;
    SaveFilesToImport(stream, files);
    return stream.str();
}

std::vector<std::string> Names(const std::vector<PresetData>& presets)
{
    std::vector<std::string> names;
    for (const PresetData& preset : presets)
        names.push_back(preset.mId.mPack + "/" + preset.mId.mName);
    return names;
}

class Bundles : public LoggedTest
{
protected:
    std::string Bundle() const { return mWork / "export.halxbundle"; }

    TempDir mWork;
    TempDir mData; // the common data folder of the importing side
};

} // namespace

// Export two presets (one with an additional file), a duplicate and the playlists; import
// them elsewhere: presets in front are kept, files land where they were stored to go.
TEST_F(Bundles, ExportAndImportRoundTrip)
{
    WriteFile(mWork / "samples/kick.wav", std::string("RIFF\0data", 9));
    std::vector<PresetData> presets = {MakePreset("Deep", "Bass", 0.2f), MakePreset("Soft", "Pads", 0.7f),
                                       MakePreset("Deep", "Bass", 0.9f)};
    SPlaylists playlists;
    playlists.playlists.push_back({3, "Live", {{1, "Halx V3/User/Bass/Deep"}}});
    int collected = 0;
    ASSERT_TRUE(Export(Bundle(), presets, playlists, [&](PresetData& preset, std::vector<FileToExport>& files) {
        ++collected;
        if (preset.mId.mName == "Deep")
            files.push_back({mWork / "samples/kick.wav", "Samples/User/kick.wav"});
    }));
    EXPECT_EQ(collected, 3) << "the collector sees every preset, duplicates included";

    // The entry holds the preset archive followed by the list of its files.
    std::ifstream in(Bundle(), std::ios::binary);
    Velmora::zip::ZipFile zip;
    zip.Read(in);
    std::vector<std::string> entries;
    for (const auto& entry : zip.GetDataMap())
        entries.push_back(entry.first);
    EXPECT_THAT(entries, ElementsAre("Bass/Deep", "PLAYLIST", "Pads/Soft"));
    EXPECT_EQ(zip.GetDataMap().at("Bass/Deep"),
              ArchiveText(MakePreset("Deep", "Bass", 0.2f)) + "22 serialization::archive 10 0 0 1 1 0 1 21 " +
                  "Samples/User/kick.wav 9 " + std::string("RIFF\0data", 9) + "\n");
    EXPECT_EQ(zip.GetDataMap().at("Pads/Soft"), ArchiveText(MakePreset("Soft", "Pads", 0.7f)));

    std::vector<PresetData> imported = {MakePreset("Kept", "Old")};
    SPlaylists read;
    std::vector<size_t> handedFiles;
    ASSERT_TRUE(Import(Bundle(), imported, read,
                       [&](PresetData&, std::vector<FileToImport>& files) { handedFiles.push_back(files.size()); },
                       mData.Path()));
    EXPECT_THAT(Names(imported), ElementsAre("Old/Kept", "Bass/Deep", "Pads/Soft"));
    EXPECT_FLOAT_EQ(imported[1].mValues.at("PROG1_LpfCut"), 0.2f);
    EXPECT_THAT(handedFiles, ElementsAre(1u, 0u));
    EXPECT_EQ(ReadFile(mData / "Samples/User/kick.wav"), std::string("RIFF\0data", 9));
    ASSERT_EQ(read.playlists.size(), 1u);
    EXPECT_EQ(read.playlists[0].name, "Live");

    // No playlists: no entry, and the importer's record stays as it was.
    std::vector<PresetData> one = {MakePreset("Only", "Bass")};
    ASSERT_TRUE(Export(Bundle(), one, SPlaylists{}, {}));
    std::vector<PresetData> again;
    ASSERT_TRUE(Import(Bundle(), again, read, {}, mData.Path()));
    EXPECT_THAT(Names(again), ElementsAre("Bass/Only")) << "exporting onto a bundle replaces it";
    EXPECT_EQ(read.playlists.size(), 1u);
}

// Names from a bundle become file names: blanks at the end are dropped, names that could leave
// the presets folder are refused entry by entry, and damaged entries are skipped.
TEST_F(Bundles, ImportChecksEveryName)
{
    WriteZip(Bundle(), {
                           {"a/escape", ArchiveText(MakePreset("../../escape", "Bass"))},
                           {"b/pack", ArchiveText(MakePreset("Name", "../Bass"))},
                           {"c/abs", ArchiveText(MakePreset("/etc/passwd", "Bass"))},
                           {"d/dot", ArchiveText(MakePreset("Name", ".."))},
                           {"e/blank", ArchiveText(MakePreset("   ", "  "))},
                           {"f/trailing", ArchiveText(MakePreset("Lead  ", "Keys "))},
                           {"g/damaged", "22 serialization::archive 10 0 7 nonsense"},
                           {"h/good", ArchiveText(MakePreset("Good", "Bass"))},
                       });
    std::vector<PresetData> presets;
    SPlaylists playlists;
    ASSERT_TRUE(Import(Bundle(), presets, playlists, {}, mData.Path()));
    EXPECT_THAT(Names(presets), ElementsAre("Keys/Lead", "Bass/Good"));
    for (const char* entry : {"a/escape", "b/pack", "c/abs", "d/dot"})
        EXPECT_TRUE(mSink.Contains(std::string("Couldn't import file: ") + entry +
                                   " : its preset name or pack cannot be used as a file name"))
            << entry;
    EXPECT_TRUE(mSink.Contains("Couldn't import file: g/damaged"));
}

// Additional files are written only inside the data folder: ".." and links that lead out are
// refused, relative paths are taken from the data folder.
TEST_F(Bundles, AdditionalFilesStayInsideTheDataFolder)
{
    TempDir outside;
    fs::create_directories(mData / "Samples");
    fs::create_symlink(outside.Path(), mData / "Samples/out");
    fs::create_symlink(outside / "dangling", mData / "Samples/dangling");

    const std::vector<FileToImport> files = {
        {mData / "Samples/a.wav", "a"},
        {"Samples/rel.wav", "r"},
        {mData / "Samples/../../escape.wav", "x"},
        {mData / "Samples/out/link.wav", "x"},
        {mData / "Samples/dangling", "x"},
        {outside / "abs.wav", "x"},
        {"plain.wav", "x"},
    };
    WriteZip(Bundle(), {{"Bass/Deep", ArchiveText(MakePreset("Deep", "Bass")) + FilesArchive(files)}});
    std::vector<PresetData> presets;
    SPlaylists playlists;
    ASSERT_TRUE(Import(Bundle(), presets, playlists, {}, mData.Path()));
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(ReadFile(mData / "Samples/a.wav"), "a");
    EXPECT_EQ(ReadFile(mData / "Samples/rel.wav"), "r");
    EXPECT_TRUE(fs::is_empty(outside.Path())) << "nothing written outside";
    EXPECT_FALSE(fs::exists(fs::path(mData.Path()).parent_path() / "escape.wav"));
    EXPECT_TRUE(fs::is_symlink(mData / "Samples/dangling"));
    for (const std::string& path : {mData / "Samples/../../escape.wav", mData / "Samples/out/link.wav",
                                   mData / "Samples/dangling", outside / "abs.wav"})
        EXPECT_TRUE(mSink.Contains("Couldn't import additional file: " + path)) << path;
    EXPECT_TRUE(mSink.Contains("Additional file: plain.wav has an empty parent directory"));

    // The handler may rewrite the list before anything is written.
    ASSERT_TRUE(Import(Bundle(), presets, playlists,
                       [&](PresetData&, std::vector<FileToImport>& list) {
                           list = {{mData / "Samples/handled.wav", "h"}};
                       },
                       mData.Path()));
    EXPECT_EQ(ReadFile(mData / "Samples/handled.wav"), "h");
}

// Bundles that cannot be read are refused as a whole, with a clear message.
TEST_F(Bundles, DamagedBundlesAreRefused)
{
    std::vector<PresetData> good = {MakePreset("Deep", "Bass")};
    ASSERT_TRUE(Export(Bundle(), good, SPlaylists{}, {}));
    const std::string valid = ReadFile(Bundle());

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a zip", "just some text that is no zip file"},
        {"empty", ""},
        {"cut", valid.substr(0, valid.size() / 2)},
    };
    for (const Case& c : cases)
    {
        WriteFile(mWork / "bad.zip", c.bytes);
        std::vector<PresetData> presets = {MakePreset("Kept", "Old")};
        SPlaylists playlists;
        std::string error;
        mSink.Clear();
        EXPECT_FALSE(Import(mWork / "bad.zip", presets, playlists, {}, mData.Path(), &error)) << c.what;
        EXPECT_THAT(error, HasSubstr("The preset bundle bad.zip is damaged: ")) << c.what;
        EXPECT_TRUE(mSink.Contains("Couldn't read the preset bundle " + mWork / "bad.zip")) << c.what;
        EXPECT_THAT(Names(presets), ElementsAre("Old/Kept")) << c.what;
    }
    std::vector<PresetData> presets;
    SPlaylists playlists;
    std::string error;
    EXPECT_FALSE(Import(mWork.Path(), presets, playlists, {}, mData.Path(), &error));
    EXPECT_TRUE(mSink.Contains("can only import regular files : " + mWork.Path()));
}

// One bad entry costs that entry only: an entry name that would leave the folder, an entry
// whose bytes do not match their checksum and a name that is not UTF-8 (repaired) in a bundle
// with two good presets. The good ones are read, the bad ones named, nothing lands outside.
TEST_F(Bundles, ImportSkipsBadEntriesOneByOne)
{
    // The writer refuses unsafe names: the entry is written under a safe name of the same
    // length, which is then changed in the file's headers.
    WriteZip(Bundle(), {
                           {"Bass/Good", ArchiveText(MakePreset("Good", "Bass"))},
                           {"zz/zz/evil/Name", ArchiveText(MakePreset("Name", "evil"))},
                           {"Keys/Fine", ArchiveText(MakePreset("Fine", "Keys"))},
                           {"Pads/Crc", ArchiveText(MakePreset("CrcBroken", "Pads"))},
                           {"Pads/Utf", ArchiveText(MakePreset("\xFF\xFE\x80" "Bad", "Pads"))},
                       });
    std::string bytes = ReadFile(Bundle());
    for (size_t at = bytes.find("zz/zz/evil/Name"); at != std::string::npos; at = bytes.find("zz/zz/evil/Name"))
        bytes.replace(at, 5, "../..");
    const size_t content = bytes.find("CrcBroken");
    ASSERT_NE(content, std::string::npos);
    bytes[content] = 'X';
    WriteFile(Bundle(), bytes);

    std::vector<PresetData> presets;
    SPlaylists playlists;
    std::vector<std::string> leftOut;
    std::string error;
    ASSERT_TRUE(Import(Bundle(), presets, playlists, {}, mData.Path(), &error, &leftOut)) << error;
    const std::string repaired = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "Bad";
    EXPECT_THAT(Names(presets), ElementsAre("Bass/Good", "Keys/Fine", "Pads/" + repaired));
    EXPECT_THAT(leftOut, ::testing::UnorderedElementsAre("../../evil/Name", "Pads/Crc"));
    EXPECT_TRUE(mSink.Contains("unsafe entry name in zip file, entry skipped: ../../evil/Name"));
    for (const fs::path& folder : {fs::path(mData.Path()), fs::path(mWork.Path())})
        EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "evil")) << folder;
}

// An export that fails leaves the previous bundle in place; a successful one replaces it
// without a temporary file left behind.
TEST_F(Bundles, ExportReplacesTheTargetOnlyOnSuccess)
{
    WriteFile(Bundle(), "previous bundle");
    std::vector<PresetData> bad = {MakePreset("..", "Bass")};
    EXPECT_FALSE(Export(Bundle(), bad, SPlaylists{}, {}));
    EXPECT_EQ(ReadFile(Bundle()), "previous bundle");

    // A folder that cannot take a new file.
    if (::geteuid() != 0)
    {
        ::chmod(mWork.Path().c_str(), 0555);
        std::vector<PresetData> good = {MakePreset("Deep", "Bass")};
        mSink.Clear();
        EXPECT_FALSE(Export(Bundle(), good, SPlaylists{}, {}));
        ::chmod(mWork.Path().c_str(), 0755);
        EXPECT_TRUE(mSink.Contains("Couldn't write the preset bundle " + Bundle()));
        EXPECT_EQ(ReadFile(Bundle()), "previous bundle");
    }
    // A read-only bundle is not replaced.
    ::chmod(Bundle().c_str(), 0444);
    std::vector<PresetData> good = {MakePreset("Deep", "Bass")};
    EXPECT_FALSE(Export(Bundle(), good, SPlaylists{}, {}));
    EXPECT_EQ(ReadFile(Bundle()), "previous bundle");
    ::chmod(Bundle().c_str(), 0644);

    ASSERT_TRUE(Export(Bundle(), good, SPlaylists{}, {}));
    EXPECT_NE(ReadFile(Bundle()), "previous bundle");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mWork.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_THAT(left, ElementsAre("export.halxbundle"));

    // A host-player single goes out as the plain preset of its slot 1.
    PresetData host = MakePreset("Host", "Multi");
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(host, 1, 0));
    std::vector<PresetData> hosts = {host};
    ASSERT_TRUE(Export(Bundle(), hosts, SPlaylists{}, {}));
    EXPECT_EQ(hosts[0].mId.mInstrumentIndex, 7);
    EXPECT_EQ(hosts[0].mValues.count("PROG1_LpfCut"), 1u);
}

TEST_F(Bundles, ReadWholeStream)
{
    EXPECT_EQ(ReadWholeStream(*std::make_unique<std::istringstream>("")), "");
    const std::string big(20000, 'b');
    std::istringstream stream(big);
    stream.seekg(100);
    EXPECT_EQ(ReadWholeStream(stream), big) << "read from the start, in several chunks";

    // Missing and unreadable sources are logged and left out.
    std::ostringstream out;
    AddFilesToStream(out, {{mWork / "missing.wav", "Samples/missing.wav"}});
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(mSink.Contains("Couldn't find file to export: " + mWork / "missing.wav"));
}
