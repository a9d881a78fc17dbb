// The message popups of the preset toolbar in the built bundle's editor, in JUCE's VST3 host
// under Xvfb, driven with the X pointer and keyboard: the popup shows its button and closes
// with it and with Escape, after which the editor takes clicks again; a factory preset is not
// offered for deletion while a user preset's deletion asks with Ok and Cancel; an import that
// stores nothing names what it left out, its long path wrapped inside the box. Pictures of the
// steps are saved in the build folder.
#include "src/tests/editortesthost.h"

#include "jucevelmoralib/src/preset/presetbundle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using namespace PluginTest;
namespace fs = std::filesystem;

// The editor opens at 100 %: the description's units (those of 200 %) are halved.
constexpr int kGuiSizeIndex = 1;
constexpr int kWidth = 1200, kHeight = 780;

juce::Point<int> At(int x, int y)
{
    return {x * kWidth / 2400, y * kHeight / 1560};
}

const juce::Point<int> kSettingsButton = At(310 + 514 + 35, 26 + 4 + 20);
const juce::Point<int> kPresetButton = At(310 + 96 + 137, 26 + 4 + 20);
const juce::Point<int> kTabMod = At(1094 + 88, 24 + 26);
// A point far from the popup, on the keyboard's first white key: dimmed while a popup is open.
const juce::Point<int> kFarAway = At(376 + 2004 / 72, 1168 + 320);
// The popup's box (880 wide, centred) and its first button (x 284, 176 x 52, its top 80 above
// the box's bottom edge).
constexpr int kBoxLeft = (2400 - 880) / 2;
const juce::Colour kSection(0xff1b1f23);

// The browser page's tab, search field and first result row; the save dialog's box at (700, 360):
// its name and comment fields, Cancel and Save.
const juce::Point<int> kTabBrowser = At(1646 + 88, 24 + 26);
const juce::Point<int> kSearchBar = At(20 + 500 + 350, 112 + 24 + 32);
const juce::Point<int> kFirstResult = At(20 + 500 + 300, 112 + 230 + 26);
const juce::Point<int> kSaveComments = At(700 + 40 + 460, 360 + 390 + 88);
const juce::Point<int> kSaveOk = At(700 + 780 + 90, 360 + 590 + 26);
const juce::Point<int> kSaveCancel = At(700 + 560 + 90, 360 + 590 + 26);
const juce::Point<int> kSaveName = At(700 + 40 + 460, 360 + 102 + 28);

juce::File Output(const std::string& name)
{
    return juce::File(juce::String(HALX_TEST_OUTPUT_DIR)).getChildFile(name);
}

bool Near(juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
               std::abs(a.getBlue() - b.getBlue()) <=
           tolerance;
}

// The popup's box in a picture of the editor: the section colour from the editor's centre
// along the column inside its left margin, up and down to its border. Empty when there is none.
juce::Rectangle<int> PopupBox(const juce::Image& picture)
{
    const int x = At(kBoxLeft + 16, 0).x;
    const int centre = kHeight / 2;
    if (!Near(picture.getPixelAt(x, centre), kSection))
        return {};
    int top = centre, bottom = centre;
    while (top > 0 && Near(picture.getPixelAt(x, top - 1), kSection))
        --top;
    while (bottom + 1 < picture.getHeight() && Near(picture.getPixelAt(x, bottom + 1), kSection))
        ++bottom;
    return {At(kBoxLeft, 0).x, top, 880 * kWidth / 2400, bottom - top + 1};
}

// The first button's centre in a box.
juce::Point<int> FirstButton(juce::Rectangle<int> box)
{
    return {box.getX() + (284 + 88) * kWidth / 2400, box.getBottom() - (80 - 26) * kHeight / 1560};
}

// Whether the button's area (176 x 52 units) holds more than the box's colour: its frame and
// its text.
bool ShowsButton(const juce::Image& picture, juce::Point<int> centre)
{
    const juce::Rectangle<int> area =
        juce::Rectangle<int>(176 * kWidth / 2400, 52 * kHeight / 1560).withCentre(centre);
    int other = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!Near(picture.getPixelAt(x, y), kSection))
                ++other;
    return other > area.getWidth() * 2;
}

class PresetPopups : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sSuite.Start("halx-popups-", kWidth + 40, kHeight + 40, true);
        if (!sSuite.DataFolder().empty())
            sSuite.SetGuiSize(kGuiSizeIndex, 5);
    }
    static void TearDownTestSuite() { sSuite.Stop(); }
    void SetUp() override
    {
        HALX_REQUIRE_X_DISPLAY(sSuite.HasDisplay());
        ASSERT_FALSE(sSuite.DataFolder().empty());
        juce::String error;
        mInstance = LoadBundle(48000.0, 512, &error);
        ASSERT_NE(mInstance, nullptr) << error;
        mInstance->enableAllBuses();
        mInstance->prepareToPlay(48000.0, 512);
        mWindow.emplace(*mInstance);
        ASSERT_TRUE(*mWindow);
        ASSERT_TRUE(PumpUntil([&] { return mWindow->Editor()->getWidth() == kWidth; }, 10000));
        // The first scan of the factory presets fills the lists.
        Pump(1500);
        mOrigin = mWindow->ScreenBounds().getPosition();
    }
    void TearDown() override
    {
        mWindow.reset();
        mInstance.reset();
        Pump(100);
    }

    juce::Image Picture(const std::string& name)
    {
        const juce::Image image = Capture(mWindow->ScreenBounds());
        EXPECT_TRUE(SavePng(image, Output("popups-" + name + ".png"))) << name;
        return image;
    }
    // Whether the editor is dimmed behind a popup.
    bool Dimmed(const juce::Image& picture, const juce::Image& open) const
    {
        const juce::Colour a = picture.getPixelAt(kFarAway.x, kFarAway.y);
        const juce::Colour b = open.getPixelAt(kFarAway.x, kFarAway.y);
        return a.getBrightness() < b.getBrightness() * 0.75f;
    }
    // The settings menu's "Export" sub-menu, its "Export All Playlists": the first enabled item
    // of a factory preset's menu is "Save As...", then "Import...", then "Export".
    void ChooseExportAllPlaylists()
    {
        Click(mOrigin + kSettingsButton);
        Pump(300);
        for (int i = 0; i < 3; ++i)
            PressKey(XK_Down);
        PressKey(XK_Right);
        Pump(200);
        PressKey(XK_Down);
        PressKey(XK_Return);
        Pump(500);
    }

    // "Import..." (the second enabled entry of a factory preset's settings menu), the file's
    // path typed into JUCE's own file dialog (600 x 500, centred on the screen).
    void ImportThroughTheDialog(const std::string& file, const std::string& picture)
    {
        Click(mOrigin + kSettingsButton);
        Pump(300);
        PressKey(XK_Down);
        PressKey(XK_Down);
        PressKey(XK_Return);
        Pump(1500);
        Picture(picture);
        Click(ScreenArea().getCentre() + juce::Point<int>(25, 188));
        PressKey(XK_a, {XK_Control_L});
        TypeText(file);
        PressKey(XK_Return);
        Pump(300);
        PressKey(XK_Return);
        Pump(1500);
    }

    // A preset of the bank "Gift" written into a bundle and imported through the settings menu;
    // the import's report is closed with its Ok. Its stored file.
    fs::path ImportUserPreset(const std::string& name, const std::string& picture)
    {
        const fs::path folder = sSuite.DataFolder().parent_path() / "gift";
        fs::create_directories(folder);
        const std::string file = (folder / (picture + ".hal")).string();
        Velmora::JuceVelmoraLib::PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPack = "Gift";
        preset.mId.mType = "Pad";
        preset.mId.mSoundDesigner = "A Friend";
        preset.mId.mInstrumentIndex = 7;
        preset.mValues["PROG1_LpfCut"] = 0.3f;
        std::vector<Velmora::JuceVelmoraLib::PresetData> presets{preset};
        EXPECT_TRUE(Velmora::JuceVelmoraLib::Export(file, presets, {}, nullptr));
        const juce::Image before = Picture(picture + "-before");
        ImportThroughTheDialog(file, picture + "-file-dialog");
        const juce::Image imported = Picture(picture + "-imported");
        EXPECT_TRUE(Dimmed(imported, before));
        const juce::Rectangle<int> box = PopupBox(imported);
        EXPECT_FALSE(box.isEmpty());
        if (!box.isEmpty())
            Click(mOrigin + FirstButton(box));
        Pump(300);
        return sSuite.DataFolder() / "Velmora/Presets/Halx V3/User/Gift" / name;
    }
    // The browser's search finds the preset; a double click on the first row loads it.
    void LoadBySearch(const std::string& name)
    {
        Click(mOrigin + kTabBrowser);
        Pump(400);
        Click(mOrigin + kSearchBar);
        PressKey(XK_a, {XK_Control_L});
        TypeText(name);
        Pump(800);
        DoubleClick(mOrigin + kFirstResult);
        Pump(1500);
    }
    // "Save As..." of a user preset's settings menu, clicked: the second entry, after "Save",
    // below the button.
    void OpenSaveAs()
    {
        Click(mOrigin + kSettingsButton);
        Pump(400);
        Click(mOrigin + kSettingsButton + juce::Point<int>(37, 46));
        Pump(600);
    }

    static inline EditorSuite sSuite;
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    std::optional<EditorWindow> mWindow;
    juce::Point<int> mOrigin;
};

// "Export All Playlists" without a playlist: the popup says so and shows its Ok; a click on Ok
// closes it, and so does Escape the next time; the tabs take clicks afterwards.
TEST_F(PresetPopups, TheMessagePopupShowsItsButtonAndClosesWithItAndWithEscape)
{
    const juce::Image before = Picture("1-before");
    ChooseExportAllPlaylists();
    const juce::Image open = Picture("2-nothing-to-export");
    ASSERT_TRUE(Dimmed(open, before)) << "no popup opened";
    const juce::Rectangle<int> box = PopupBox(open);
    ASSERT_FALSE(box.isEmpty()) << "no popup box in the middle of the editor";
    EXPECT_GT(box.getHeight(), 60);
    EXPECT_TRUE(ShowsButton(open, FirstButton(box))) << "the popup draws no Ok button at " << FirstButton(box).toString();

    Click(mOrigin + FirstButton(box));
    Pump(300);
    const juce::Image closed = Picture("3-closed-by-ok");
    EXPECT_FALSE(Dimmed(closed, before)) << "Ok does not close the popup";

    ChooseExportAllPlaylists();
    ASSERT_TRUE(Dimmed(Picture("4-open-again"), before));
    PressKey(XK_Escape);
    Pump(300);
    const juce::Image escaped = Picture("5-closed-by-escape");
    EXPECT_FALSE(Dimmed(escaped, before)) << "Escape does not close the popup";

    // The editor takes clicks again: another page shows.
    Click(mOrigin + kTabMod);
    Pump(400);
    const juce::Image page = Picture("6-mod-page");
    const juce::Rectangle<int> changed = ChangedArea(escaped, page);
    EXPECT_GT(changed.getHeight(), kHeight / 2) << "the tab click changes nothing: " << changed.toString();
}

// The preset button's menu on a factory preset has no "Delete current": its last entry is a
// preset, which loads, and no refusal opens.
TEST_F(PresetPopups, AFactoryPresetIsNotOfferedForDeletion)
{
    const juce::Image before = Picture("7-factory-preset");
    Click(mOrigin + kPresetButton);
    Pump(400);
    Picture("8-preset-menu");
    PressKey(XK_Up);
    PressKey(XK_Return);
    Pump(800);
    const juce::Image after = Picture("9-last-entry-chosen");
    EXPECT_FALSE(Dimmed(after, before)) << "a popup opened from the menu's last entry";
}

// The settings menu's last entry, "About", opens the about panel over the dimmed editor; a
// click closes it.
TEST_F(PresetPopups, TheSettingsMenusAboutOpensTheAboutPanel)
{
    const juce::Image before = Picture("about-0-editor");
    Click(mOrigin + kSettingsButton);
    Pump(400);
    Picture("about-1-settings-menu");
    PressKey(XK_Up);
    PressKey(XK_Return);
    Pump(800);
    const juce::Image open = Picture("about-2-open");
    EXPECT_TRUE(Dimmed(open, before)) << "no about panel";
    // The panel's box in the section colour at the editor's centre.
    EXPECT_TRUE(Near(open.getPixelAt(kWidth / 2, At(0, 520 + 20).y), kSection)) << "no about panel";
    Click(mOrigin + At(1200, 780));
    Pump(800);
    EXPECT_FALSE(Dimmed(Picture("about-3-closed"), before)) << "the about panel stays open";
}

// "Import..." of a bundle in a deep folder whose only preset has a name longer than a file
// name may be: nothing is stored, and the popup says so with the bundle's path and the name
// left out, inside its box, with its Ok button.
TEST_F(PresetPopups, AnImportThatStoresNothingSaysWhatWasLeftOut)
{
    const fs::path folder = sSuite.DataFolder().parent_path() / "in/a-rather-long-folder-of-bundles-from-a-friend/another-level";
    fs::create_directories(folder);
    const std::string file = (folder / "absurdcount.hal").string();
    {
        Velmora::JuceVelmoraLib::PresetData preset;
        preset.mId.mName = "Absurd" + std::string(294, 'n');
        preset.mId.mPack = "Gift";
        preset.mId.mInstrumentIndex = 7;
        preset.mValues["PROG1_LpfCut"] = 0.5f;
        std::vector<Velmora::JuceVelmoraLib::PresetData> presets{preset};
        ASSERT_TRUE(Velmora::JuceVelmoraLib::Export(file, presets, {}, nullptr));
    }
    const juce::Image before = Picture("10-before-import");
    ImportThroughTheDialog(file, "11-file-dialog");
    const juce::Image report = Picture("12-import-report");
    ASSERT_TRUE(Dimmed(report, before)) << "no popup after the import";
    const juce::Rectangle<int> box = PopupBox(report);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(ShowsButton(report, FirstButton(box))) << "the report has no Ok button";
    // The path and the name wrap onto several lines: the box is taller than for one line.
    EXPECT_GT(box.getHeight(), 180 * kHeight / 1560 + 3 * 14) << box.toString();
    Click(mOrigin + FirstButton(box));
    Pump(300);
    EXPECT_FALSE(Dimmed(Picture("13-report-closed"), before));
    std::error_code error;
    EXPECT_FALSE(fs::exists(sSuite.DataFolder() / "Velmora/Presets/Halx V3/User/Gift", error));
}

// A user preset imported, found with the search and loaded: its "Delete current" asks with Ok
// and Cancel; Cancel and Escape keep the file, Ok deletes it.
TEST_F(PresetPopups, DeletingAUserPresetAsksWithOkAndCancel)
{
    const fs::path folder = sSuite.DataFolder().parent_path() / "gift";
    fs::create_directories(folder);
    const std::string file = (folder / "calm.hal").string();
    {
        Velmora::JuceVelmoraLib::PresetData preset;
        preset.mId.mName = "Calm Water";
        preset.mId.mPack = "Gift";
        preset.mId.mType = "Pad";
        preset.mId.mSoundDesigner = "A Friend";
        preset.mId.mInstrumentIndex = 7;
        preset.mValues["PROG1_LpfCut"] = 0.3f;
        std::vector<Velmora::JuceVelmoraLib::PresetData> presets{preset};
        ASSERT_TRUE(Velmora::JuceVelmoraLib::Export(file, presets, {}, nullptr));
    }
    const juce::Image before = Picture("14-before");
    ImportThroughTheDialog(file, "15-file-dialog");
    const juce::Image imported = Picture("16-imported");
    ASSERT_TRUE(Dimmed(imported, before));
    juce::Rectangle<int> box = PopupBox(imported);
    ASSERT_FALSE(box.isEmpty());
    Click(mOrigin + FirstButton(box));
    Pump(300);
    const fs::path stored = sSuite.DataFolder() / "Velmora/Presets/Halx V3/User/Gift/Calm Water";
    ASSERT_TRUE(fs::exists(stored)) << stored;

    // The browser's search finds it; a double click loads it.
    Click(mOrigin + At(1646 + 88, 24 + 26));
    Pump(400);
    Click(mOrigin + At(20 + 500 + 350, 112 + 24 + 32));
    TypeText("Calm");
    Pump(800);
    DoubleClick(mOrigin + At(20 + 500 + 300, 112 + 230 + 26));
    Pump(1500);
    Picture("17-user-preset-loaded");

    for (const char* answer : {"cancel", "escape", "ok"})
    {
        SCOPED_TRACE(answer);
        Click(mOrigin + kPresetButton);
        Pump(400);
        PressKey(XK_Up); // the last entry: "Delete current"
        PressKey(XK_Return);
        Pump(500);
        const juce::Image asked = Picture(std::string("18-delete-asked-") + answer);
        ASSERT_TRUE(Dimmed(asked, before)) << "no question";
        box = PopupBox(asked);
        ASSERT_FALSE(box.isEmpty());
        const juce::Point<int> ok = FirstButton(box);
        const juce::Point<int> cancel = ok + juce::Point<int>((474 - 284) * kWidth / 2400, 0);
        EXPECT_TRUE(ShowsButton(asked, ok));
        EXPECT_TRUE(ShowsButton(asked, cancel));
        if (std::string(answer) == "cancel")
            Click(mOrigin + cancel);
        else if (std::string(answer) == "escape")
            PressKey(XK_Escape);
        else
            Click(mOrigin + ok);
        Pump(500);
        EXPECT_FALSE(Dimmed(Picture(std::string("19-answered-") + answer), before));
        EXPECT_EQ(fs::exists(stored), std::string(answer) != "ok");
    }
}

// The message box was shown before the save dialog first opened (the import's report): the
// dialog's question still lies above the dialog. Escape closes the question alone; its Ok,
// clicked where it shows, overwrites the preset with what the dialog holds.
TEST_F(PresetPopups, TheSaveDialogsQuestionsLieAboveTheDialog)
{
    const fs::path stored = ImportUserPreset("Still Lake", "20-import");
    ASSERT_TRUE(fs::exists(stored)) << stored;
    LoadBySearch("Still Lake");
    const juce::Image before = Picture("21-loaded");

    OpenSaveAs();
    const juce::Image dialog = Picture("22-save-as");
    ASSERT_TRUE(PopupBox(dialog).isEmpty()) << "the save dialog should not look like a question";
    Click(mOrigin + kSaveComments);
    TypeText("second take");
    Click(mOrigin + kSaveOk);
    Pump(500);
    const juce::Image asked = Picture("23-overwrite-asked");
    const juce::Rectangle<int> box = PopupBox(asked);
    ASSERT_FALSE(box.isEmpty()) << "the question is not above the save dialog";
    EXPECT_TRUE(ShowsButton(asked, FirstButton(box)));

    PressKey(XK_Escape);
    Pump(400);
    const juce::Image escaped = Picture("24-question-escaped");
    EXPECT_TRUE(PopupBox(escaped).isEmpty()) << "Escape did not close the question";
    EXPECT_TRUE(Dimmed(escaped, before)) << "Escape closed the save dialog too";

    Click(mOrigin + kSaveOk);
    Pump(500);
    const juce::Image again = Picture("25-overwrite-asked-again");
    const juce::Rectangle<int> second = PopupBox(again);
    ASSERT_FALSE(second.isEmpty());
    Click(mOrigin + FirstButton(second));
    std::string saved;
    EXPECT_TRUE(PumpUntil([&] {
        std::ifstream in(stored, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
        return saved.find("second take") != std::string::npos;
    }, 5000)) << "the question's Ok did not overwrite the preset";
    // The dialog closes once the save has ended, a moment after the file is written.
    EXPECT_TRUE(PumpUntil([&] { return !Dimmed(Picture("26-overwritten"), before); }, 5000))
        << "the dialog stays open after the overwrite";
}

// The save dialog's question answered and the dialog closed, in each way: the next Save As,
// under a new name, writes its preset (the reopened dialog lay under the panel that dims the
// editor, which took its clicks and closed it).
TEST_F(PresetPopups, SaveAsSavesAgainHoweverItsQuestionAndTheDialogWereClosed)
{
    const auto stored = [](const std::string& name) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(sSuite.DataFolder() / "Velmora/Presets", error), end;
             !error && it != end; it.increment(error))
            if (it->is_regular_file() && it->path().filename() == name)
                return true;
        return false;
    };
    const auto typeName = [](const std::string& name) {
        PressKey(XK_a, {XK_Control_L});
        TypeText(name);
    };
    const juce::Image before = Picture("30-before");
    // "Save As..." of the factory preset: the first enabled entry.
    Click(mOrigin + kSettingsButton);
    Pump(300);
    PressKey(XK_Down);
    PressKey(XK_Return);
    Pump(600);
    Click(mOrigin + kSaveName);
    typeName("Own Take");
    Click(mOrigin + kSaveOk);
    ASSERT_TRUE(PumpUntil([&] { return stored("Own Take"); }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return !Dimmed(Picture("31-saved"), before); }, 5000));

    struct Way
    {
        const char* name;
        bool escapeQuestion;
        bool escapeDialog;
    };
    for (const Way& way : {Way{"cancel cancel", false, false}, Way{"escape escape", true, true},
                           Way{"cancel escape", false, true}, Way{"escape cancel", true, false}})
    {
        SCOPED_TRACE(way.name);
        const std::string tag(way.name);
        // The dialog holds the loaded preset's name, which exists: Save asks.
        OpenSaveAs();
        Click(mOrigin + kSaveOk);
        Pump(500);
        const juce::Image asked = Picture("32-asked-" + tag);
        const juce::Rectangle<int> box = PopupBox(asked);
        ASSERT_FALSE(box.isEmpty()) << "no question";
        if (way.escapeQuestion)
            PressKey(XK_Escape);
        else
            Click(mOrigin + FirstButton(box) + juce::Point<int>((474 - 284) * kWidth / 2400, 0));
        Pump(400);
        const juce::Image answered = Picture("33-answered-" + tag);
        EXPECT_TRUE(PopupBox(answered).isEmpty()) << "the question stays";
        EXPECT_TRUE(Dimmed(answered, before)) << "the dialog closed with its question";
        if (way.escapeDialog)
            PressKey(XK_Escape);
        else
            Click(mOrigin + kSaveCancel);
        Pump(400);
        EXPECT_FALSE(Dimmed(Picture("34-closed-" + tag), before)) << "the dialog stays";

        const std::string name = "After " + tag;
        OpenSaveAs();
        Click(mOrigin + kSaveName);
        typeName(name);
        Picture("35-reopened-" + tag);
        Click(mOrigin + kSaveOk);
        EXPECT_TRUE(PumpUntil([&] { return stored(name); }, 5000)) << "Save As wrote nothing";
        EXPECT_TRUE(PumpUntil([&] { return !Dimmed(Picture("36-saved-" + tag), before); }, 5000));
    }
}

} // namespace
