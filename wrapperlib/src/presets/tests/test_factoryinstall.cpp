// The bundle's factory presets brought into the user's presets folder: a fresh folder gets them,
// a newer bundle updates only the untouched copies, the user's own changes and removals stay,
// refused names and links lead nowhere, and the installed folder gives the init preset.
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/presets/factoryinstall.h"

#include "basictools/tests/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using namespace Velmora;
using namespace Velmora::WrapperLib;
namespace fs = std::filesystem;
using BtTest::ReadFile;
using BtTest::TempDir;
using BtTest::WriteFile;

void WriteTree(const TempDir& dir, const std::map<std::string, std::string>& files)
{
    fs::remove_all(dir / "presets");
    for (const auto& [relative, text] : files)
        WriteFile(dir / ("presets/" + relative), text);
}

struct Counts
{
    bool ran;
    std::size_t copied, updated, kept, refused, failed;
};

void ExpectCounts(const FactoryInstallReport& report, const Counts& expected)
{
    EXPECT_EQ(report.mRan, expected.ran);
    EXPECT_EQ(report.mCopied, expected.copied);
    EXPECT_EQ(report.mUpdated, expected.updated);
    EXPECT_EQ(report.mKept, expected.kept);
    EXPECT_EQ(report.mRefused, expected.refused);
    EXPECT_EQ(report.mFailed, expected.failed);
}

TEST(FactoryInstall, ANewerBundleReplacesOnlyUntouchedCopies)
{
    TempDir bundle;
    TempDir user;
    const std::string presets = user / "Presets";
    WriteTree(bundle, {{"Halx V3/presets.featured.xml", "featured 1"},
                       {"Halx V3/Factory/Pads/Edited", "edited 1"},
                       {"Halx V3/Factory/Pads/Removed", "removed 1"},
                       {"Halx V3/Factory/Pads/Untouched", "untouched 1"},
                       {"Halx V3/Factory/Keys/Taken", "factory taken"}});
    // The user's own file at a factory name and a user preset.
    WriteFile(presets + "/Halx V3/Factory/Keys/Taken", "mine");
    WriteFile(presets + "/Halx V3/User/Mine/Song", "song");

    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {true, 4, 0, 1, 0, 0});
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Pads/Untouched"), "untouched 1");
    EXPECT_EQ(ReadFile(presets + "/Halx V3/presets.featured.xml"), "featured 1");
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Keys/Taken"), "mine");
    // The same bundle again: nothing to do.
    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {false, 0, 0, 0, 0, 0});

    // The user changes one and removes one; the next release changes all and adds one.
    WriteFile(presets + "/Halx V3/Factory/Pads/Edited", "edited by the user");
    fs::remove(presets + "/Halx V3/Factory/Pads/Removed");
    WriteTree(bundle, {{"Halx V3/presets.featured.xml", "featured 2"},
                       {"Halx V3/Factory/Pads/Edited", "edited 2"},
                       {"Halx V3/Factory/Pads/Removed", "removed 2"},
                       {"Halx V3/Factory/Pads/Untouched", "untouched 2"},
                       {"Halx V3/Factory/Pads/Added", "added 2"},
                       {"Halx V3/Factory/Keys/Taken", "factory taken 2"}});
    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {true, 1, 2, 3, 0, 0});
    EXPECT_EQ(ReadFile(presets + "/Halx V3/presets.featured.xml"), "featured 2");
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Pads/Untouched"), "untouched 2");
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Pads/Added"), "added 2");
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Pads/Edited"), "edited by the user");
    EXPECT_FALSE(fs::exists(presets + "/Halx V3/Factory/Pads/Removed")) << "a removed preset stays removed";
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Keys/Taken"), "mine");
    EXPECT_EQ(ReadFile(presets + "/Halx V3/User/Mine/Song"), "song");
    // No temporary file is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(presets))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {false, 0, 0, 0, 0, 0});
}

TEST(FactoryInstall, RefusedNamesAndLinksLeadNowhere)
{
    TempDir bundle;
    TempDir user;
    TempDir outside;
    WriteTree(bundle, {{"Halx V3/presets.featured.xml", "featured"},
                       {"Halx V3/Factory/Pads/Good", "good"},
                       {"Halx V3/Factory/Pads/.hidden", "hidden"}});
    // A link in the bundle is no factory preset.
    fs::create_symlink(outside.Path(), bundle / "presets/Halx V3/Factory/Linked");
    fs::create_symlink("/etc/hostname", bundle / "presets/Halx V3/Factory/Pads/Host");
    // The user's pack folder leads out of the presets folder.
    const std::string presets = user / "Presets";
    fs::create_directories(presets + "/Halx V3/Factory");
    fs::create_symlink(outside.Path(), presets + "/Halx V3/Factory/Pads");

    // And so does the record of the install.
    fs::create_symlink(outside / "record", presets + "/" + kFactoryInstallRecord);

    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {true, 1, 0, 0, 4, 0});
    EXPECT_EQ(ReadFile(presets + "/Halx V3/presets.featured.xml"), "featured");
    EXPECT_TRUE(fs::is_empty(outside.Path())) << "nothing written through the links";

    // A presets folder inside the bundle (no user data folder) is never written.
    ExpectCounts(InstallFactoryPresets(bundle / "presets", bundle / "presets/Halx V3"), {false, 0, 0, 0, 0, 0});
    // No bundle: nothing.
    ExpectCounts(InstallFactoryPresets(bundle / "missing", presets), {false, 0, 0, 0, 0, 0});
}

TEST(FactoryInstall, AFailedWriteIsTriedAgainAtTheNextStart)
{
    TempDir bundle;
    TempDir user;
    const std::string presets = user / "Presets";
    WriteTree(bundle, {{"Halx V3/Factory/Keys/One", "one"}, {"Halx V3/Factory/Pads/Two", "two"}});
    // A file where the pack folder should be.
    WriteFile(presets + "/Halx V3/Factory/Keys", "in the way");
    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {true, 1, 0, 0, 0, 1});
    fs::remove(presets + "/Halx V3/Factory/Keys");
    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {true, 1, 0, 0, 0, 0});
    EXPECT_EQ(ReadFile(presets + "/Halx V3/Factory/Keys/One"), "one");
    ExpectCounts(InstallFactoryPresets(bundle / "presets", presets), {false, 0, 0, 0, 0, 0});
}

// The product's factory presets, installed from the built bundle, give the init preset through
// the featured file.
TEST(FactoryInstall, TheInstalledFactoryPresetsGiveTheInitPreset)
{
    TempDir user;
    const std::string presets = user / "Presets";
    const FactoryInstallReport report =
        InstallFactoryPresets(std::string(HALX_BUNDLE_DIR) + "/Contents/Resources/presets", presets);
    EXPECT_TRUE(report.mRan);
    EXPECT_GE(report.mCopied, 50u);
    const std::string init = FindInitPresetPath("Halx V3", presets, "presets.featured.xml");
    EXPECT_EQ(init, "Halx V3/Factory/Keys/Soft Electric");
    EXPECT_TRUE(fs::exists(presets + "/presets.featured.xml")) << "the shared copy is made";
    JuceVelmoraLib::PresetData preset;
    ASSERT_TRUE(ReadInitPresetFile(init, presets, preset));
    EXPECT_EQ(preset.mId.mName, "Soft Electric");
    EXPECT_EQ(preset.mId.mPack, "Keys");
    EXPECT_TRUE(preset.mId.mIsFactory);
}

} // namespace
