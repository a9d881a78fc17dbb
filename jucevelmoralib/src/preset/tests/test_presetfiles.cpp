/*
 * Exercises saving and loading of preset files on a real temporary folder tree. A preset goes to
 * User or Factory, then pack, then name; a write is checked by reading it back and replaces the
 * old file only when that succeeds. Reading can correct name and pack from the path and save the
 * correction, while the favourite mark of a factory preset lives in a separate info file beside
 * the product folder. Tests compare exact bytes, folder listings, permission bits and log lines,
 * so the sink is cleared before a step whose messages are checked.
 */
#include "presettestutil.h"

#include "jucevelmoralib/src/preset/presetdata.h"

#include <gmock/gmock.h>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Gives the bytes a preset file is expected to hold, so the tests can compare whole files without
// repeating the archive format.
std::string ArchiveText(const PresetData& preset)
{
    std::ostringstream stream;
    PresetData::SaveToStream(stream, preset);
    return stream.str();
}

// The variation index is left at its default of -1. The string holds a null byte inside its three
// characters, so a round trip that stopped at the null would be noticed.
PresetData MakePreset(const std::string& name, const std::string& pack, float cutoff = 0.5f)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = pack;
    preset.mId.mInstrumentIndex = 7;
    preset.mId.mType = "Bass";
    preset.mValues["Cutoff"] = cutoff;
    preset.mStrings["Blob"] = std::string("a\0b", 3);
    return preset;
}

// Every entry below a folder (recursively), relative to it.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no defined order, so the names are sorted to make the listings
    // comparable. Folders are listed as well as files, which also exposes a folder or temporary
    // file left over.
    std::sort(names.begin(), names.end());
    return names;
}

// A new fixture, and with it an empty folder tree, is built for each test. Root() is the product
// folder one level below Presets(), because the info files go to a FactoryEdit folder next to it
// and not inside it.
class PresetFiles : public LoggedTest
{
protected:
    std::string Presets() const { return mPresets.Path(); }
    std::string Root() const { return mPresets / "Halx V3"; }

    TempDir mPresets;
};

} // namespace

TEST_F(PresetFiles, WriteAndReadBack)
{
    const PresetData preset = MakePreset("Deep", "Bass");
    ASSERT_TRUE(preset.SaveToFile(Root()));

    const std::string path = Root() + "/User/Bass/Deep";
    EXPECT_EQ(ReadFile(path), ArchiveText(preset));
    EXPECT_THAT(Listing(Presets()), ElementsAre("Halx V3", "Halx V3/User", "Halx V3/User/Bass", "Halx V3/User/Bass/Deep"))
        << "no temporary file is left behind";
    EXPECT_THAT(mSink.Messages(), ElementsAre("save preset to file : " + path));

    mSink.Clear();
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, true, true));
    EXPECT_EQ(read.mId.mVariationIndex, 0) << "derived after reading";
    // The reader derived 0 while the preset in memory still holds -1, so the value is put back
    // before the contents are compared.
    read.mId.mVariationIndex = -1;
    EXPECT_TRUE(read.HasSameContent(preset));
    EXPECT_THAT(mSink.Messages(), ElementsAre("+ preset Deep in bank Bass from file " + path));

    // Saving again over the file logs it and replaces it.
    mSink.Clear();
    const PresetData changed = MakePreset("Deep", "Bass", 0.75f);
    ASSERT_TRUE(PresetData::WritePresetFile(path, changed));
    // Overwriting logs the notice first and then at least one further line; the notice has level
    // info because replacing a file is not an error.
    ASSERT_GE(mSink.Lines().size(), 2u);
    EXPECT_THAT(mSink.Messages()[0],
                HasSubstr("[ Velmora::JuceVelmoraLib::PresetData::WritePresetFile ] Writing preset to a file that "
                          "already exists.\"" +
                          path + "\""));
    EXPECT_THAT(mSink.Lines()[0], HasSubstr("| info   |"));
    EXPECT_EQ(ReadFile(path), ArchiveText(changed));
}

TEST_F(PresetFiles, QuotedPathsEscapeQuotesAndAmpersands)
{
    const std::string path = Root() + "/User/A\"B&C/Deep";
    ASSERT_TRUE(PresetData::WritePresetFile(path, MakePreset("Deep", "A\"B&C")));
    mSink.Clear();
    // The first write created the file, so this second one logs the overwrite notice. In the
    // quoted path & is the escape character, put before a quote and before itself: A"B&C appears
    // as A&"B&&C.
    ASSERT_TRUE(PresetData::WritePresetFile(path, MakePreset("Deep", "A\"B&C")));
    EXPECT_THAT(mSink.Messages()[0], HasSubstr("already exists.\"" + Root() + "/User/A&\"B&&C/Deep\""));
}

TEST_F(PresetFiles, SaveToFileRefusesMissingAndUnsafeNames)
{
    // Both parts are required: an empty pack is refused here and an empty name further down,
    // although GetFilePath would build a path for either.
    PresetData noPack = MakePreset("Deep", "");
    EXPECT_FALSE(noPack.SaveToFile(Root()));
    ASSERT_EQ(mSink.Messages().size(), 1u);
    EXPECT_THAT(mSink.Messages()[0], HasSubstr("presetfiles.cpp:"));
    EXPECT_THAT(mSink.Messages()[0], HasSubstr(" [ Velmora::JuceVelmoraLib::PresetData::SaveToFile ] can not save a "
                                               "preset that has no pack nor preset name : " +
                                               noPack.mId.ToDebugString()));
    EXPECT_FALSE(MakePreset("", "Bass").SaveToFile(Root()));

    // Name and pack are checked separately, and a backslash counts as a separator too, so
    // "x\..\.." is refused on any platform.
    const std::pair<std::string, std::string> unsafe[] = {
        {"../../Escaped", "Bass"}, {"Deep", "../.."}, {"a/b", "Bass"}, {"Deep", "/tmp"}, {"..", "Bass"},
        {"Deep", "x\\..\\.."}};
    for (const auto& [name, pack] : unsafe)
    {
        mSink.Clear();
        EXPECT_FALSE(MakePreset(name, pack).SaveToFile(Root())) << name << " / " << pack;
        ASSERT_EQ(mSink.Messages().size(), 1u);
        EXPECT_THAT(mSink.Messages()[0], HasSubstr("not a valid file name"));
    }
    // The check comes before any folder is made, so not even the product folder exists. That also
    // covers the first pair: from User/Bass, "../../Escaped" would end up inside "Halx V3".
    EXPECT_FALSE(fs::exists(Presets() + "/Halx V3")) << "nothing was written";
    EXPECT_FALSE(fs::exists(Presets() + "/Escaped"));
}

// A write whose result does not read back leaves the previous file as it was.
TEST_F(PresetFiles, FailedWriteKeepsThePreviousFile)
{
    const std::string path = Root() + "/User/Bass/Deep";
    ASSERT_TRUE(PresetData::WritePresetFile(path, MakePreset("Deep", "Bass")));
    const std::string before = ReadFile(path);

    // NaN never equals itself, so the read-back check fails.
    mSink.Clear();
    PresetData broken = MakePreset("Deep", "Bass", std::nanf(""));
    // The new content is checked before the old file is touched, which is why the old bytes are
    // still there and the listing shows no second file.
    EXPECT_FALSE(PresetData::WritePresetFile(path, broken));
    EXPECT_TRUE(mSink.Contains("error while writing preset " + broken.mId.ToDebugString()));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_THAT(Listing(Root() + "/User/Bass"), ElementsAre("Deep"));

    // A new file that fails its check is not left behind either.
    EXPECT_FALSE(PresetData::WritePresetFile(Root() + "/User/Bass/New", broken));
    EXPECT_FALSE(fs::exists(Root() + "/User/Bass/New"));

    // A target that cannot be replaced (here a folder) fails and leaves nothing behind.
    const std::string folder = Root() + "/User/Bass/Folder";
    // Putting a file inside makes this a folder that is not empty, which a file cannot replace.
    WriteFile(folder + "/inside", "keep");
    mSink.Clear();
    EXPECT_FALSE(PresetData::WritePresetFile(folder, MakePreset("Folder", "Bass")));
    EXPECT_TRUE(mSink.Contains("Failed to write data to \"" + folder + "\" with error : "));
    EXPECT_EQ(ReadFile(folder + "/inside"), "keep");
    EXPECT_THAT(Listing(Root() + "/User/Bass"), ElementsAre("Deep", "Folder", "Folder/inside"));

    // A name as long as the file system allows still saves.
    const std::string longName(250, 'n');
    EXPECT_TRUE(MakePreset(longName, "Bass").SaveToFile(Root()));
    EXPECT_TRUE(fs::exists(Root() + "/User/Bass/" + longName));

    // Permission bits do not stop root, so this part would not fail as expected there and is
    // skipped.
    if (::geteuid() != 0)
    {
        // A folder that cannot take the new file.
        ::chmod((Root() + "/User/Bass").c_str(), 0555);
        mSink.Clear();
        EXPECT_FALSE(PresetData::WritePresetFile(path, MakePreset("Deep", "Bass", 0.1f)));
        ::chmod((Root() + "/User/Bass").c_str(), 0755);
        // The folder's mode is put back before these checks so that the temporary tree can be
        // removed afterwards. The preset file itself stayed writable; the save fails because a new
        // file cannot be created beside it.
        EXPECT_TRUE(mSink.Contains("could not reopen preset for save for error checking permissions: " + path));
        EXPECT_TRUE(mSink.Contains("Failed to write data to \"" + path + "\" with error : output stream error"));
        EXPECT_EQ(ReadFile(path), before);
    }
}

TEST_F(PresetFiles, ReadRepairsNameAndPackFromTheFileSystem)
{
    const std::string path = Root() + "/User/Bass/Deep";
    // The record says Wrong/Old while the path says Bass/Deep; for name and pack the path wins.
    WriteFile(path, ArchiveText(MakePreset("Old", "Wrong")));

    PresetData unchecked;
    // The third argument switches the correction on; with false the stored name comes back as it
    // is.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, unchecked, false, false));
    EXPECT_EQ(unchecked.mId.mName, "Old");

    mSink.Clear();
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, true, false));
    EXPECT_EQ(read.mId.mName, "Deep");
    EXPECT_EQ(read.mId.mPack, "Bass");
    EXPECT_TRUE(mSink.Contains("save preset to file : " + path));
    EXPECT_EQ(ReadFile(path), ArchiveText(MakePreset("Deep", "Bass"))) << "the file now holds the repaired record";
    EXPECT_THAT(Listing(Root() + "/User/Bass"), ElementsAre("Deep"));

    // The identifier reader repairs too, and normalises the type.
    PresetData old = MakePreset("Older", "Bass");
    old.mId.mType = "Guitar";
    WriteFile(Root() + "/User/Bass/Other", ArchiveText(old));
    mSink.Clear();
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetIdFromFile(Root() + "/User/Bass/Other", id));
    EXPECT_EQ(id.mName, "Other");
    EXPECT_EQ(id.mType, "Keys");
    PresetData stored;
    // Read without correction, so the name comes from the file itself and proves that the
    // identifier reader saved its repair.
    ASSERT_TRUE(PresetData::ReadPresetFile(Root() + "/User/Bass/Other", stored, false, false));
    EXPECT_EQ(stored.mId.mName, "Other");
}

TEST_F(PresetFiles, FactoryFavouritesLiveInInfoFiles)
{
    PresetData preset = MakePreset("Deep", "Bass");
    preset.mId.mIsFactory = true;
    const std::string path = Root() + "/Factory/Bass/Deep";
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset));

    // The last four parts of the preset path, "Halx V3/Factory/Bass/Deep", are kept below
    // FactoryEdit, which is put in front of the product folder, and ".info" is added. Marking a
    // favourite therefore never has to write into the Factory folder.
    const std::string infoPath = Presets() + "/FactoryEdit/Halx V3/Factory/Bass/Deep.info";
    EXPECT_EQ(PresetData::GetInfoFilePath(path), infoPath);

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, true, true));
    EXPECT_FALSE(read.mId.mIsFavorite) << "no info file: the stored flag stays";

    PresetDataId favourite = preset.mId;
    favourite.mIsFavorite = true;
    ASSERT_TRUE(PresetData::WriteInfoFile(path, favourite));
    // The last number of the line is the favourite flag, 1 here and 0 after it is cleared below;
    // the rest stays the same.
    EXPECT_EQ(ReadFile(infoPath), "22 serialization::archive 10 0 7 1\n");

    PresetData marked;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, marked, true, true));
    EXPECT_TRUE(marked.mId.mIsFavorite);
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetIdFromFile(path, id));
    EXPECT_TRUE(id.mIsFavorite);
    EXPECT_EQ(ReadFile(path), ArchiveText(preset)) << "the factory file itself is not rewritten";

    favourite.mIsFavorite = false;
    ASSERT_TRUE(PresetData::WriteInfoFile(path, favourite));
    EXPECT_EQ(ReadFile(infoPath), "22 serialization::archive 10 0 7 0\n");
    PresetDataId cleared;
    // Starts as true so that the false below can only come from the file.
    cleared.mIsFavorite = true;
    EXPECT_TRUE(PresetData::ReadInfoFile(path, cleared));
    EXPECT_FALSE(cleared.mIsFavorite);

    // A damaged or missing info file reads as false and changes nothing.
    WriteFile(infoPath, "22 serialization::archive 10 0 7 x\n");
    PresetDataId untouched;
    // Set to true beforehand to show that a failed read leaves the caller's flag alone; the false
    // result alone reports the failure.
    untouched.mIsFavorite = true;
    EXPECT_FALSE(PresetData::ReadInfoFile(path, untouched));
    EXPECT_TRUE(untouched.mIsFavorite);
    EXPECT_FALSE(PresetData::ReadInfoFile(Root() + "/Factory/Bass/Missing", untouched));
    // Too short a path has no info file.
    EXPECT_EQ(PresetData::GetInfoFilePath("Bass/Deep"), "");
    EXPECT_FALSE(PresetData::WriteInfoFile("Bass/Deep", favourite));
}

TEST_F(PresetFiles, ReadFailuresAreLogged)
{
    const std::string missing = Root() + "/User/Bass/Missing";
    PresetData preset;
    EXPECT_FALSE(PresetData::ReadPresetFile(missing, preset, true, true));
    ASSERT_EQ(mSink.Messages().size(), 1u);
    EXPECT_THAT(mSink.Messages()[0], HasSubstr("[ Velmora::JuceVelmoraLib::PresetData::ReadPresetFile ] Could not "
                                               "read preset. File not found: " +
                                               missing));

    const std::string future = Root() + "/User/Bass/Deep";
    // This stored sample cannot be read by the current code. It has to end in one log line and a
    // false result, not in an exception.
    WriteFile(future, Fixture("presetdata_v8.txt"));
    mSink.Clear();
    EXPECT_FALSE(PresetData::ReadPresetFile(future, preset, true, true));
    ASSERT_EQ(mSink.Messages().size(), 1u);
    EXPECT_THAT(mSink.Messages()[0], HasSubstr("] Invalid preset : could not read data Bass Deep"));

    mSink.Clear();
    PresetDataId id;
    // Unlike ReadPresetFile, the identifier reader reports failures through its result alone and
    // logs nothing, for an unreadable file as well as for a missing one.
    EXPECT_FALSE(PresetData::ReadPresetIdFromFile(future, id));
    EXPECT_FALSE(PresetData::ReadPresetIdFromFile(missing, id));
    EXPECT_TRUE(mSink.Messages().empty());

    // The text announces 99999999 characters and then ends after four. The reader must fail on it
    // in the ordinary way. The message still names Bass, which is nowhere in the content, so it is
    // taken from the path.
    WriteFile(future, "22 serialization::archive 10 0 7 0 7 99999999 Deep");
    EXPECT_FALSE(PresetData::ReadPresetFile(future, preset, true, true));
    EXPECT_TRUE(mSink.Contains("Invalid preset : could not read data Bass Deep"));
}

TEST_F(PresetFiles, ReadingAnOldFileRefreshesItsSlots)
{
    const std::string path = Root() + "/User/Bass/Deep";
    WriteFile(path, Fixture("presetdata_v1.txt"));
    PresetData preset;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, preset, true, true));
    EXPECT_EQ(preset.mId.mType, "Keys");
    EXPECT_EQ(preset.mSlots.at(0).mType, "Percussion");
    EXPECT_EQ(preset.mId.mVariationIndex, 0);
    EXPECT_EQ(preset.mId.mMode, 0);
    // The values checked above are brought up to date in memory. Loading an old file does not
    // convert it on disk; a rewrite happens when name or pack disagree with the path.
    EXPECT_EQ(ReadFile(path), Fixture("presetdata_v1.txt")) << "name and pack agreed: no rewrite";
}

namespace {

mode_t ModeOf(const std::string& path)
{
    // The word struct is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type bits, so the result can be compared directly with the value
    // given to chmod.
    return info.st_mode & 07777;
}

} // namespace

// A save replaces the file's content only: its permission bits stay, a symbolic link stays a
// link (its target gets the content), and a read-only file is refused, never replaced.
TEST_F(PresetFiles, SavesKeepModeAndLinksAndRefuseReadOnlyFiles)
{
    const std::string path = Root() + "/User/Bass/Deep";
    ASSERT_TRUE(PresetData::WritePresetFile(path, MakePreset("Deep", "Bass", 0.1f)));
    // 0600 is narrower than the usual mode of a new file, so a save that swapped in a new file
    // without copying the mode would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(PresetData::WritePresetFile(path, MakePreset("Deep", "Bass", 0.2f)));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadFile(path), ArchiveText(MakePreset("Deep", "Bass", 0.2f)));

    // Saved through a link (a relative one, in a chain of two).
    const std::string stored = mPresets / "elsewhere/Stored";
    WriteFile(stored, "old");
    ASSERT_EQ(::chmod(stored.c_str(), 0640), 0);
    // A relative link is resolved from the folder that holds it: three steps up from Halx
    // V3/User/Bass is the presets folder. Linked then points to Hop in the same folder, so both
    // links must be followed to reach Stored.
    fs::create_symlink("../../../elsewhere/Stored", Root() + "/User/Bass/Hop");
    fs::create_symlink("Hop", Root() + "/User/Bass/Linked");
    const std::string linked = Root() + "/User/Bass/Linked";
    ASSERT_TRUE(PresetData::WritePresetFile(linked, MakePreset("Linked", "Bass", 0.3f)));
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::is_symlink(Root() + "/User/Bass/Hop"));
    EXPECT_EQ(ReadFile(stored), ArchiveText(MakePreset("Linked", "Bass", 0.3f)));
    EXPECT_EQ(ModeOf(stored), 0640u);
    // The target's folder is checked, not that of the link, because the file being replaced is the
    // one at the end of the chain.
    EXPECT_THAT(Listing(mPresets / "elsewhere"), ElementsAre("Stored")) << "no temporary file left";

    // Read-only: refused with a clear line, the file and its folder unchanged.
    const std::string factory = Root() + "/Factory/Bass/Deep";
    ASSERT_TRUE(PresetData::WritePresetFile(factory, MakePreset("Deep", "Bass", 0.4f)));
    ASSERT_EQ(::chmod(factory.c_str(), 0444), 0);
    const std::string before = ReadFile(factory);
    mSink.Clear();
    // The folder is still writable, and replacing a file by renaming needs no more than that. The
    // refusal therefore has to come from looking at the mode of the file itself.
    EXPECT_FALSE(PresetData::WritePresetFile(factory, MakePreset("Deep", "Bass", 0.5f)));
    EXPECT_TRUE(mSink.Contains("can not save a preset over a read-only file: \"" + factory + "\""));
    EXPECT_EQ(ReadFile(factory), before);
    EXPECT_EQ(ModeOf(factory), 0444u);

    // The name and pack repair of a read-only file corrects the record in memory only.
    const std::string misnamed = Root() + "/Factory/Keys/Bright";
    WriteFile(misnamed, ArchiveText(MakePreset("Old", "Wrong")));
    ASSERT_EQ(::chmod(misnamed.c_str(), 0444), 0);
    PresetData read;
    // Reading succeeds although the correction cannot be saved, so a preset in a read-only
    // location stays usable.
    ASSERT_TRUE(PresetData::ReadPresetFile(misnamed, read, true, false));
    EXPECT_EQ(read.mId.mName, "Bright");
    EXPECT_EQ(read.mId.mPack, "Keys");
    EXPECT_EQ(ReadFile(misnamed), ArchiveText(MakePreset("Old", "Wrong")));
    EXPECT_THAT(Listing(Root() + "/Factory/Keys"), ElementsAre("Bright"));
    // A writable one is repaired through its link, with its mode.
    const std::string target = mPresets / "elsewhere/Misnamed";
    WriteFile(target, ArchiveText(MakePreset("Old", "Wrong")));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // create_symlink does not make missing parent folders, so they have to exist first.
    fs::create_directories(Root() + "/User/Keys");
    fs::create_symlink(target, Root() + "/User/Keys/Soft");
    ASSERT_TRUE(PresetData::ReadPresetFile(Root() + "/User/Keys/Soft", read, true, false));
    EXPECT_TRUE(fs::is_symlink(Root() + "/User/Keys/Soft"));
    // Name and pack come from the path that was asked for, Keys/Soft, and not from the link's
    // target elsewhere/Misnamed.
    EXPECT_EQ(ReadFile(target), ArchiveText(MakePreset("Soft", "Keys")));
    EXPECT_EQ(ModeOf(target), 0600u);

    // A name the file system cannot hold: a clear refusal, no exception, nothing written.
    mSink.Clear();
    // 300 characters are over the limit that the 250 of the earlier test stayed under.
    EXPECT_FALSE(MakePreset(std::string(300, 'n'), "Bass").SaveToFile(Root()));
    EXPECT_TRUE(mSink.Contains("can not save a preset whose file name is longer than the file system allows: "));
    // 256 is one more than the common limit of 255, and the length of the pack counts as well
    // because it becomes a folder name.
    EXPECT_FALSE(MakePreset("Deep", std::string(256, 'p')).SaveToFile(Root()));
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(Root() + "/User"))
        folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    // Neither refusal left a folder behind: just the two made earlier in this test are there.
    EXPECT_THAT(folders, ElementsAre("Bass", "Keys"));
}

// The favourite mark is replaced as a whole (a second name of the old file keeps the old
// content), keeps its mode and is never written over a read-only mark.
TEST_F(PresetFiles, InfoFilesAreReplacedNotRewrittenInPlace)
{
    const std::string path = Root() + "/Factory/Bass/Deep";
    const std::string infoPath = Presets() + "/FactoryEdit/Halx V3/Factory/Bass/Deep.info";
    // The identifier is not marked as factory here; where the mark goes follows from the path.
    PresetDataId id = MakePreset("Deep", "Bass").mId;
    id.mIsFavorite = true;
    ASSERT_TRUE(PresetData::WriteInfoFile(path, id));
    ASSERT_EQ(::chmod(infoPath.c_str(), 0600), 0);
    // A hard link is a second name for the same file. Writing in place would change both names;
    // putting a new file under the first name leaves the second with the old bytes, so a reader
    // never meets a half-written mark.
    fs::create_hard_link(infoPath, mPresets / "old.info");

    id.mIsFavorite = false;
    ASSERT_TRUE(PresetData::WriteInfoFile(path, id));
    EXPECT_EQ(ReadFile(infoPath), "22 serialization::archive 10 0 7 0\n");
    EXPECT_EQ(ReadFile(mPresets / "old.info"), "22 serialization::archive 10 0 7 1\n");
    // The new file has taken over the mode set on the one it replaced.
    EXPECT_EQ(ModeOf(infoPath), 0600u);
    EXPECT_THAT(Listing(Presets() + "/FactoryEdit/Halx V3/Factory/Bass"), ElementsAre("Deep.info"));

    ASSERT_EQ(::chmod(infoPath.c_str(), 0444), 0);
    id.mIsFavorite = true;
    mSink.Clear();
    // The mark asked for is 1 and the file holds 0, so the unchanged content below shows that
    // nothing was written.
    EXPECT_FALSE(PresetData::WriteInfoFile(path, id));
    EXPECT_TRUE(mSink.Contains("the file is read-only"));
    EXPECT_EQ(ReadFile(infoPath), "22 serialization::archive 10 0 7 0\n");
}
