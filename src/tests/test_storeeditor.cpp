// The sound store in the bundle's editor, in JUCE's VST3 host under Xvfb, as the README has a
// person try it: HALX_SOUND_STORE_PACKS names the folder that halx_make_test_pack writes, the
// Presets page shows a Store tab, and the store lists the folder's packs; a click on a pack
// shows its details. Pictures are saved in the build folder.
#include "src/tests/editortesthost.h"

#include "jucevelmoralib/src/presetbrowser/database.h"
#include "src/tests/hoststate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace PluginTest;
namespace fs = std::filesystem;

constexpr int kGuiSizeIndex = 1; // 100 %: the description's units are halved
constexpr int kWidth = 1200, kHeight = 780;

juce::Point<int> At(int x, int y)
{
    return {x * kWidth / 2400, y * kHeight / 1560};
}

const juce::Point<int> kTabBrowser = At(1646 + 88, 24 + 26);
// The Store tab at (1290, 30) of the Presets page at (20, 112).
const juce::Point<int> kTabStore = At(20 + 1290 + 95, 112 + 30 + 26);
// The packs list at (40, 110) of the store's page: items 128 high, 4 apart.
const juce::Rectangle<int> kPacks{At(20 + 40, 112 + 110), At(20 + 40 + 880, 112 + 110 + 3 * 132)};
juce::Point<int> PackItem(int k)
{
    return At(20 + 40 + 300, 112 + 110 + 4 + 132 * k + 64);
}
// The selected pack's details at (960, 110).
const juce::Rectangle<int> kDetails{At(20 + 960, 112 + 110), At(20 + 960 + 1360, 112 + 110 + 300)};

juce::File Output(const std::string& name)
{
    return juce::File(juce::String(HALX_TEST_OUTPUT_DIR)).getChildFile(name);
}

class StoreEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("HALX_SOUND_STORE_PACKS", HALX_STORE_FIXTURE, 1);
        sSuite.Start("halx-store-", kWidth + 40, kHeight + 40, true);
        if (!sSuite.DataFolder().empty())
            sSuite.SetGuiSize(kGuiSizeIndex, 5);
    }
    static void TearDownTestSuite()
    {
        sSuite.Stop();
        unsetenv("HALX_SOUND_STORE_PACKS");
    }
    void SetUp() override
    {
        HALX_REQUIRE_X_DISPLAY(sSuite.HasDisplay());
        ASSERT_FALSE(sSuite.DataFolder().empty());
    }

    static std::vector<std::string> StorePackNames()
    {
        std::vector<std::string> names;
        const fs::path file = sSuite.DataFolder() / "Velmora/Presets/db.db3";
        if (!fs::exists(file))
            return names;
        Velmora::JuceVelmoraLib::Database database(file.string());
        database.execute("SELECT name FROM Purchasable_Packs ORDER BY product_id",
                         Velmora::JuceVelmoraLib::CollectTexts, &names);
        return names;
    }

    static inline EditorSuite sSuite;
};

TEST_F(StoreEditor, TheStoreTabListsThePacksOfTheTestPackFolder)
{
    juce::String error;
    auto instance = LoadBundle(48000.0, 512, &error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(48000.0, 512);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kWidth; }));
    const juce::Point<int> origin = window.ScreenBounds().getPosition();
    Pump(1500);
    Click(origin + kTabBrowser);
    Pump(500);
    Click(origin + kTabStore);
    const auto listed = [] {
        const std::vector<std::string> names = StorePackNames();
        return std::find(names.begin(), names.end(), "Night Pads") != names.end()
            && std::find(names.begin(), names.end(), "Bright Keys") != names.end();
    };
    EXPECT_TRUE(PumpUntil(listed, 10000)) << "the store's catalogue lacks the folder's packs";
    Pump(800);
    const juce::Image store = Capture(window.ScreenBounds());
    EXPECT_TRUE(SavePng(store, Output("store-1-packs.png")));
    // Two packs drawn: the list is not one colour where its second item lies.
    const juce::Image second = Capture(juce::Rectangle<int>(kPacks.getX(), PackItem(1).y - 30, kPacks.getWidth(), 60) + origin);
    EXPECT_GT(DistinctColours(second, 3), 3) << "no second pack is drawn";

    const juce::Image before = Capture(kDetails + origin);
    Click(origin + PackItem(1));
    Pump(800);
    EXPECT_TRUE(SavePng(Capture(window.ScreenBounds()), Output("store-2-pack-chosen.png")));
    EXPECT_FALSE(ChangedArea(before, Capture(kDetails + origin)).isEmpty()) << "the details do not follow the chosen pack";
}

// The user's sound is kept while the store previews its packs and comes back when the Presets
// page shows again: under its own name, not the name of the store's temporary file, and with
// no file or empty folder of the store left in the data folder's "tmp".
TEST_F(StoreEditor, TheSoundComesBackUnderItsOwnNameAndTheTemporaryFilesGo)
{
    juce::String error;
    auto instance = LoadBundle(48000.0, 512, &error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(48000.0, 512);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kWidth; }));
    const juce::Point<int> origin = window.ScreenBounds().getPosition();
    ASSERT_TRUE(PumpUntil([&] { return !StateOf(*instance).mId.mName.empty(); }, 20000));
    const std::string name = StateOf(*instance).mId.mName;
    Pump(500);
    Click(origin + kTabBrowser);
    Pump(500);
    Click(origin + kTabStore);
    Pump(1500);
    Click(origin + PackItem(1));
    Pump(1500);
    Click(origin + kTabBrowser);
    Pump(2000);
    EXPECT_TRUE(SavePng(Capture(window.ScreenBounds()), Output("store-3-back-to-presets.png")));
    EXPECT_TRUE(PumpUntil([&] { return StateOf(*instance).mId.mName == name; }, 5000))
        << "the sound came back as \"" << StateOf(*instance).mId.mName << "\" instead of \"" << name << "\"";
    std::vector<std::string> left;
    const fs::path tmp = sSuite.DataFolder() / "Velmora/tmp";
    std::error_code walk;
    for (fs::recursive_directory_iterator it(tmp, walk), end; !walk && it != end; it.increment(walk))
    {
        std::error_code ignored;
        const bool emptyFolder = it->is_directory(ignored) && fs::is_empty(it->path(), ignored);
        if (emptyFolder || it->path().filename() == "saved sound")
            left.push_back(fs::relative(it->path(), tmp).string());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << "left in tmp/";
}

} // namespace
