#include "../../tests/widgettestsupport.h"
#include "../../tests/slidertestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/keyboards/eightpositionskeyboard.h"
#include "jucevelmoralib/src/widgets/keyboards/eightpositionskeyboardkey.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr std::uint32_t kFirstId = 100;
constexpr const char* kGenerated = "bitmap/eightpositionskeyboard/100";

class EightPositionsTest : public WidgetTest::WidgetFixture
{
protected:
    // The generator's output, drawn once for the whole suite.
    static void SetUpTestSuite()
    {
        // One folder per process: the suite's tests run as parallel processes.
        sGenerated = std::string(HALX_TEST_OUTPUT_DIR) + "/generated-" + std::to_string(::getpid()) + "/";
        fs::remove_all(sGenerated);
        sGeneratedOk = SliderTest::GenerateImages(sGenerated);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(sGenerated, ignored);
    }
    void SetUp() override
    {
        WidgetFixture::SetUp();
        ASSERT_TRUE(sGeneratedOk);
        fs::create_directories(mRes + kGenerated);
        fs::copy(sGenerated + kGenerated, mRes + kGenerated, fs::copy_options::recursive);
    }
    EightPositionsKeyboard& Make(const std::string& attributes = "", const std::string& path = kGenerated,
                                 int width = 168, int height = 110, bool init = true)
    {
        mKeyboard.reset();
        GuiTest::XmlFragment fragment("<eight-positions-keyboard img-path='" + path + "' param='"
                                      + std::to_string(kFirstId) + "' " + Defaults(attributes) + attributes + "/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("eight-positions-keyboard",
                                                                              fragment.Root(), "kbd", mContext);
        mKeyboard.reset(dynamic_cast<EightPositionsKeyboard*>(component.release()));
        EXPECT_NE(mKeyboard, nullptr);
        mKeyboard->setBounds(0, 0, width, height);
        mKeyboard->setVisible(true);
        mKeyboard->UpdateAfterChildrenLoading();
        if (init)
            mKeyboard->InitAsynchronouslyAtTheEnd();
        mParams.edits.clear();
        return *mKeyboard;
    }
    static std::string Defaults(const std::string& attributes)
    {
        std::string text;
        if (attributes.find("midi-first") == std::string::npos)
            text += "midi-first='60' ";
        if (attributes.find("nb-keys") == std::string::npos)
            text += "nb-keys='12' ";
        return text;
    }
    std::string Refusal(const std::string& attributes, const std::string& path = kGenerated)
    {
        try
        {
            Make(attributes, path);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    EightPositionsKeyboardKey& Key(int note, bool upper = true)
    {
        const auto& infos = mKeyboard->GetKeys().at(note);
        return *(upper ? infos.upperKey : infos.lowerKey);
    }
    float Value(int note) { return mParams.values[kFirstId + static_cast<std::uint32_t>(note - 60)]; }
    // Presses a key at a height of its picture, as the mouse would.
    void Press(int note, float y, bool upper = true)
    {
        EightPositionsKeyboardKey& key = Key(note, upper);
        mKeyboard->onSmartComponentClicked(&key, WidgetTest::MouseAt(key, 2.0f, y));
    }
    // A small key folder below the resources: files named as given (1 x 1 pictures).
    std::string Folder(const std::string& name, const std::vector<std::string>& files)
    {
        const std::string folder = "scan/" + name;
        Png(folder + "/info.txt.png", 1, 1, juce::Colours::white);
        BtTest::WriteFile(mRes + folder + "/info.txt", "keys\n");
        for (const std::string& file : files)
            Png(folder + "/" + file, 4, 10, juce::Colours::white);
        return folder;
    }

    std::unique_ptr<EightPositionsKeyboard> mKeyboard;
    static inline std::string sGenerated;
    static inline bool sGeneratedOk = false;
};

TEST_F(EightPositionsTest, AKeyboardBuiltFromTheGeneratedFolder)
{
    EightPositionsKeyboard& keyboard = Make();
    ASSERT_EQ(keyboard.GetKeys().size(), 12u);
    int lowers = 0;
    std::uint32_t id = kFirstId;
    for (const auto& [note, infos] : keyboard.GetKeys())
    {
        ASSERT_NE(infos.upperKey, nullptr);
        EXPECT_EQ(infos.upperKey->SmartComponent::GetName(), "kbd_" + std::to_string(note) + "_Upper");
        EXPECT_EQ(infos.upperKey->GetParamIdFromIdx(0), id);
        EXPECT_EQ(infos.upperKey->GetPositionPaths().size(), EightPositionsKeyboard::IsWhite(note) ? 8u : 2u);
        if (infos.lowerKey != nullptr)
        {
            ++lowers;
            EXPECT_EQ(infos.lowerKey->SmartComponent::GetName(), "kbd_" + std::to_string(note) + "_Lower");
            EXPECT_EQ(infos.lowerKey->GetParamIdFromIdx(0), id);
        }
        ++id;
    }
    EXPECT_EQ(lowers, 7);
    // Seven white keys of 24 pixels; the widget is as wide, so the keys are drawn at scale 1.
    EXPECT_EQ(keyboard.GetKeyExtent(), 168);
    EXPECT_FLOAT_EQ(keyboard.GetFittedScale(), 1.0f);
    EXPECT_EQ(Key(62).getBounds(), juce::Rectangle<int>(24, 0, 24, 68));
    EXPECT_EQ(Key(62, false).getBounds(), juce::Rectangle<int>(24, 0, 24, 110));
    // The alpha hit test finds the key under the pointer whatever the stacking.
    EXPECT_EQ(keyboard.getComponentAt(juce::Point<int>(24, 20)), &Key(61));
    EXPECT_EQ(keyboard.getComponentAt(juce::Point<int>(36, 20)), &Key(62));
    EXPECT_EQ(keyboard.getComponentAt(juce::Point<int>(36, 100)), &Key(62, false));
    keyboard.setSize(336, 220);
    EXPECT_FLOAT_EQ(keyboard.GetFittedScale(), 2.0f);
    EXPECT_EQ(keyboard.getComponentAt(juce::Point<int>(72, 200)), &Key(62, false));

    // Fewer images than keys asked for, or a later first note.
    EXPECT_THAT(Refusal("nb-keys='13'"), HasSubstr("Nb keys in xml (13) is different of nb resources files (12)"));
    EightPositionsKeyboard& later = Make("midi-first='61' nb-keys='11'");
    EXPECT_EQ(later.GetKeys().begin()->first, 61);
    EXPECT_EQ(later.GetKeys().size(), 11u);
}

TEST_F(EightPositionsTest, PressingAndReleasingWritesTheVelocity)
{
    EightPositionsKeyboard& keyboard = Make();
    // Every velocity reaches the parameter as velocity / 127.
    for (int velocity : {1, 13, 64, 100, 127})
    {
        Key(64).SetVelocity(velocity);
        EXPECT_EQ(Value(64), static_cast<float>(velocity) / 127.0f) << velocity;
        EXPECT_EQ(std::lround(Value(64) * 127.0f), velocity);
    }
    Key(64).SetVelocity(0);
    mParams.edits.clear();
    // Top edge of a white key: 1; bottom: 127.
    Press(60, 0.0f, false);
    EXPECT_EQ(Value(60), 1.0f / 127.0f);
    EXPECT_EQ(keyboard.GetCurrentKey(), 60);
    keyboard.onSmartComponentMouseUp(&Key(60, false), WidgetTest::MouseAt(Key(60, false), 2, 2));
    EXPECT_EQ(Value(60), 0.0f);
    EXPECT_EQ(keyboard.GetCurrentKey(), -1);
    Press(60, 110.0f, false);
    EXPECT_EQ(Value(60), 1.0f);
    EXPECT_THAT(mParams.edits, ElementsAre("begin 100", "perform 100 0.0079", "end 100", "begin 100",
                                           "perform 100 0.0000", "end 100", "begin 100", "perform 100 1.0000",
                                           "end 100"));
    // A black key's range is measured on its picture: the generated 68-pixel key up is opaque
    // down to row 65.
    Press(61, 34.0f);
    EXPECT_FLOAT_EQ(keyboard.GetBlackKeyRatio(), 65.0f / 68.0f);
    EXPECT_EQ(Value(61), 66.0f / 127.0f);
}

TEST_F(EightPositionsTest, ABlackKeyHeightSetsTheBlackVelocityRange)
{
    // 66 of 110 widget pixels: a black key reaches 127 at 60 % of its height.
    EightPositionsKeyboard& keyboard = Make("black-key-height='66'");
    EXPECT_FLOAT_EQ(keyboard.GetBlackKeyRatio(), 0.6f);
    Press(61, 0.6f * 68.0f);
    EXPECT_EQ(Value(61), 1.0f);
    Press(61, 0.3f * 68.0f);
    EXPECT_EQ(Value(61), 63.0f / 127.0f);
    EXPECT_EQ(keyboard.GetVelocityFromPosition(true, false, 30, 100), 63);
    EXPECT_EQ(keyboard.GetVelocityFromPosition(true, true, 30, 100), 38);
    EXPECT_EQ(keyboard.GetVelocityFromPosition(false, false, 5, 0), 1);

    // A height of 0 would divide every black-key velocity by 0: the whole key is the range.
    EightPositionsKeyboard& zero = Make("black-key-height='0'");
    EXPECT_FLOAT_EQ(zero.GetBlackKeyRatio(), 1.0f);
    Press(61, 34.0f);
    EXPECT_EQ(Value(61), 63.0f / 127.0f);
    Press(61, 0.0f);
    EXPECT_EQ(Value(61), 1.0f / 127.0f);
}

TEST_F(EightPositionsTest, APressedKeyChangesItsNeighboursPositions)
{
    Make();
    // C down: its picture is position 2; D (after the black C#) gets its white-below bit.
    mParams.SetFromHost(kFirstId + 0, 0.5f);
    EXPECT_EQ(Key(60).GetPositionIndex(), 1);
    EXPECT_EQ(Key(62).GetPositionIndex(), 4);
    EXPECT_EQ(Key(62, false).GetPositionIndex(), 4);
    // C# down too: D shows both bits.
    mParams.SetFromHost(kFirstId + 1, 0.5f);
    EXPECT_EQ(Key(61).GetPositionIndex(), 1);
    EXPECT_EQ(Key(62).GetPositionIndex(), 6);
    // E down: F (white after white) gets the white-below bit.
    mParams.SetFromHost(kFirstId + 4, 0.5f);
    EXPECT_EQ(Key(65).GetPositionIndex(), 4);
    mParams.SetFromHost(kFirstId + 0, 0.0f);
    mParams.SetFromHost(kFirstId + 1, 0.0f);
    EXPECT_EQ(Key(62).GetPositionIndex(), 0);
    EXPECT_THAT(Key(62).GetCurrentImage().isValid(), true);
}

TEST_F(EightPositionsTest, DraggingMovesTheNote)
{
    EightPositionsKeyboard& keyboard = Make();
    Press(60, 100.0f, false);
    ASSERT_EQ(keyboard.GetCurrentKey(), 60);
    // Onto D's front (x growing): C is released, D plays with the pointer's height.
    EightPositionsKeyboardKey& from = Key(60, false);
    keyboard.onSmartComponentMouseDrag(&from, WidgetTest::MouseAt(from, 30.0f, 90.0f));
    EXPECT_EQ(Value(60), 0.0f);
    EXPECT_EQ(keyboard.GetCurrentKey(), 62);
    EXPECT_EQ(Value(62), 103.0f / 127.0f);
    // Further right on D does not move again; back onto C (left of the last move) does.
    keyboard.onSmartComponentMouseDrag(&from, WidgetTest::MouseAt(from, 40.0f, 90.0f));
    EXPECT_EQ(keyboard.GetCurrentKey(), 62);
    keyboard.onSmartComponentMouseDrag(&from, WidgetTest::MouseAt(from, 10.0f, 100.0f));
    EXPECT_EQ(keyboard.GetCurrentKey(), 60);
    EXPECT_EQ(Value(62), 0.0f);
    EXPECT_EQ(Value(60), 115.0f / 127.0f);
    // Up onto C#, the black key above the pointer: the pointer went up, so the note moves.
    keyboard.onSmartComponentMouseDrag(&from, WidgetTest::MouseAt(from, 20.0f, 30.0f));
    EXPECT_EQ(keyboard.GetCurrentKey(), 61);
}

TEST_F(EightPositionsTest, FolderScanRules)
{
    Make("nb-keys='1'", Folder("names", {"key_60/pos_1_x_0.png", "key_60/pos_3_x_120.png", "key_60/lower_pos_3_x_120.png",
                              "key_60/shadow_pos_2_x_7.png"}),
         168, 110, false);
    const EightPositionsKeyboard::KeyInfos& infos = mKeyboard->GetKeys().at(60);
    EXPECT_THAT(infos.upperPaths[2], HasSubstr("key_60/pos_3_x_120.png"));
    EXPECT_THAT(infos.lowerPaths[2], HasSubstr("key_60/lower_pos_3_x_120.png"));
    EXPECT_THAT(infos.upperPaths[1], HasSubstr("key_60/shadow_pos_2_x_7.png"));
    EXPECT_EQ(infos.xStart[2], 120);
    EXPECT_EQ(infos.xStart[1], 7);

    struct Case
    {
        std::string name;
        std::vector<std::string> files;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"short", {"key_60/pos_3.png"},
         "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        // The records hold positions 1 to 8.
        {"nine", {"key_60/pos_1_x_0.png", "key_60/pos_9_x_0.png"}, "EightPositionsKeyboard position 9 outside 1..8"},
        {"zero", {"key_60/pos_0_x_0.png"}, "EightPositionsKeyboard position 0 outside 1..8"},
        {"negative", {"key_60/lower_pos_-2_x_0.png"}, "EightPositionsKeyboard position -2 outside 1..8"},
        {"huge", {"key_60/pos_2147483647_x_0.png"}, "outside 1..8"},
        {"notanumber", {"key_60/pos_two_x_0.png"}, "invalid stoi argument"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Refusal("nb-keys='1'", Folder(c.name, c.files)), HasSubstr(c.error)) << c.name;
    EXPECT_THAT(Refusal("", "nowhere"), HasSubstr("no image folder nowhere"));
}

TEST_F(EightPositionsTest, AFolderThatIsNoKeyStopsTheScanInNameOrder)
{
    // Whatever order the file system lists them in, the folders are scanned by name: the keys
    // before "samples" are kept, those after it are not.
    std::vector<std::string> files;
    for (int note = 60; note < 72; ++note)
        files.push_back("key_" + std::to_string(note) + "/pos_1_x_0.png");
    for (const char* other : {"samples/x.png", "notes/x.png", "zz_key_80/pos_1_x_0.png"})
        files.push_back(other);
    const std::string folder = Folder("stop", files);
    Make("nb-keys='12'", folder, 168, 110, false);
    EXPECT_EQ(mKeyboard->GetKeys().size(), 12u);
    EXPECT_EQ(CountMessages("Folder found in EightPositionsKeyboard path is not a key : notes"), 1);
    EXPECT_EQ(CountMessages("Folder found in EightPositionsKeyboard path is not a key : samples"), 0);
    Png(folder + "/aaa/x.png", 1, 1, juce::Colours::white);
    EXPECT_THAT(Refusal("nb-keys='12'", folder), HasSubstr("is different of nb resources files (0)"));
}

TEST_F(EightPositionsTest, UnreadablePicturesLeaveAUsableKeyboard)
{
    // Files that are no pictures: no size, no extent; the keys keep a finite scale.
    const std::string folder = Folder("broken", {});
    for (const char* file : {"key_60/pos_1_x_0.png", "key_60/lower_pos_1_x_0.png", "key_61/pos_1_x_10.png"})
    {
        fs::create_directories(fs::path(mRes + folder + "/" + file).parent_path());
        BtTest::WriteFile(mRes + folder + "/" + file, "not a png");
    }
    EightPositionsKeyboard& keyboard = Make("nb-keys='2'", folder);
    EXPECT_EQ(keyboard.GetKeyExtent(), 0);
    EXPECT_TRUE(std::isfinite(keyboard.GetFittedScale()));
    EXPECT_FLOAT_EQ(keyboard.GetFittedScale(), 1.0f);
    EXPECT_EQ(Key(60).getWidth(), 0);
    const juce::Image image = GuiTest::PaintToImage(keyboard);
    EXPECT_EQ(GuiTest::Pixel(image, 5, 5) >> 24, 0u);
}

TEST_F(EightPositionsTest, PaintedAtTwoSizes)
{
    for (const auto& [width, height] : {std::pair{168, 110}, std::pair{336, 220}})
    {
        EightPositionsKeyboard& keyboard = Make("", kGenerated, width, height);
        mParams.SetFromHost(kFirstId + 4, 0.8f); // E down
        mParams.SetFromHost(kFirstId + 6, 0.8f); // F# down
        const juce::Image image = GuiTest::PaintToImage(keyboard);
        WidgetTest::SaveReference(image, "eightpositionskeyboard_" + std::to_string(width) + ".png");
        const float s = static_cast<float>(width) / 168.0f;
        const auto at = [&](float x, float y) {
            return juce::Colour(GuiTest::Pixel(image, static_cast<int>(x * s), static_cast<int>(y * s)));
        };
        // A white key up, a white key down (darker), a black key up, a black key down.
        EXPECT_GT(at(12, 90).getBrightness(), 0.9f);
        EXPECT_LT(at(60, 90).getBrightness(), 0.85f);
        EXPECT_LT(at(24, 30).getBrightness(), 0.15f);
        EXPECT_GT(at(96, 30).getBrightness(), 0.2f);
        (void)keyboard;
    }
}

} // namespace
