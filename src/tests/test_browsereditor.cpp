// The preset browser in the bundle's editor, in JUCE's VST3 host under Xvfb, driven with the X
// pointer and keyboard as a musician uses it: the playlist column (create, rename, fill by
// dragging presets, select, delete, export and import), the information panel, the search bar
// and the result list. Pictures of the steps are saved in the build folder.
#include "src/tests/editortesthost.h"

#include "src/tests/hoststate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

using namespace PluginTest;
namespace fs = std::filesystem;

// The editor opens at 100 %: the description's units (those of 200 %) are halved.
constexpr int kGuiSizeIndex = 1;
constexpr int kWidth = 1200, kHeight = 780;
// The top of a second instance's editor, below the first one's keyboard.
constexpr int kOtherTop = 700;

juce::Point<int> At(int x, int y)
{
    return {x * kWidth / 2400, y * kHeight / 1560};
}

// Places in the description's units (the centres of the controls). The browser page is at
// (20, 112); its filter columns at (40, 110) in it.
const juce::Point<int> kTabBrowser = At(1646 + 88, 24 + 26);
const juce::Point<int> kPlaylistsOpen = At(20 + 40 + 356 + 24, 112 + 110 + 772 + 18);
// Playlist item k (items 38 high, 3 apart, from (16, 808) in the columns).
juce::Point<int> PlaylistItem(int k, int x = 150)
{
    return At(20 + 40 + 16 + x, 112 + 110 + 808 + 41 * k + 19);
}
// The area that scrolls the playlist column: (16, 808) in the columns, 404 x 102; its bar, 12
// wide, in the columns' right margin (to 420). Item k of count (the playlists and "+ New playlist")
// with the column scrolled to its end.
const juce::Point<int> kPlaylistsArea = At(20 + 40 + 16 + 150, 112 + 110 + 808 + 51);
const juce::Rectangle<int> kPlaylistsBar{At(20 + 40 + 409, 112 + 110 + 810), At(20 + 40 + 419, 112 + 110 + 908)};
juce::Point<int> PlaylistItemAtEnd(int k, int count, int x = 150)
{
    const int hidden = std::max(0, 41 * count + 6 - 102);
    return At(20 + 40 + 16 + x, 112 + 110 + 808 + 41 * k + 19 - hidden);
}
const juce::Point<int> kTabSynth = At(910 + 88, 24 + 26);
const juce::Point<int> kSettingsButton = At(310 + 514 + 35, 26 + 4 + 20);
// The toolbar's preset name.
const juce::Rectangle<int> kPresetName{205, 16, 132, 18};
// Page (20, 112), filter section (1032, 0), knob (48, 90) of 112.
const juce::Point<int> kCutoffKnob = At(20 + 1032 + 48 + 56, 112 + 90 + 56);
// The search field and its clear button.
const juce::Point<int> kSearchBar = At(20 + 500 + 350, 112 + 24 + 32);
const juce::Point<int> kClearSearch = At(20 + 1210 + 32, 112 + 24 + 32);
// The information panel at (1500, 110) in the page: its fields (760 wide from x 30) and Save.
juce::Point<int> InfoField(int y, int h)
{
    return At(20 + 1500 + 30 + 380, 112 + 110 + y + h / 2);
}
const juce::Point<int> kInfoName = InfoField(100, 64);
const juce::Point<int> kInfoDesigner = InfoField(210, 64);
const juce::Point<int> kInfoType = At(20 + 1500 + 30 + 348, 112 + 110 + 320 + 32);
const juce::Point<int> kInfoBank = At(20 + 1500 + 30 + 348, 112 + 110 + 430 + 32);
const juce::Point<int> kInfoComments = InfoField(512 + 30, 90);
const juce::Point<int> kInfoSave = At(20 + 1500 + 30 + 185, 112 + 110 + 836 + 32);
// The panel's favourite star.
const juce::Rectangle<int> kInfoStar{At(20 + 1500 + 740, 112 + 110 + 10), At(20 + 1500 + 804, 112 + 110 + 66)};
// The save dialog's box at (700, 360): its name, designer and comment fields, Save and Cancel.
const juce::Point<int> kSaveName = At(700 + 40 + 460, 360 + 102 + 28);
const juce::Point<int> kSaveDesigner = At(700 + 40 + 220, 360 + 198 + 28);
const juce::Point<int> kSaveComments = At(700 + 40 + 460, 360 + 390 + 88);
const juce::Point<int> kSaveOk = At(700 + 780 + 90, 360 + 590 + 26);
const juce::Point<int> kSaveBank = At(700 + 520 + 220, 360 + 198 + 28);
const juce::Point<int> kSaveCancel = At(700 + 560 + 90, 360 + 590 + 26);
// The toolbar's preset button.
const juce::Point<int> kPresetButton = At(310 + 96 + 137, 26 + 4 + 20);
// The message box's first button.
const juce::Point<int> kPopupOk = At(760 + 284 + 88, 540 + 280 + 26);
// Result list rows of 52 from (500, 230) in the page.
juce::Point<int> ResultRow(int row)
{
    return At(20 + 500 + 300, 112 + 230 + 52 * row + 26);
}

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

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BrowserEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A second editor may lie below the first: its list's first rows show at 870 .. 900.
        sSuite.Start("halx-browser-", kWidth + 40, kOtherTop + 240, true);
        if (!sSuite.DataFolder().empty())
            sSuite.SetGuiSize(kGuiSizeIndex, 5);
    }
    static void TearDownTestSuite() { sSuite.Stop(); }
    void SetUp() override
    {
        HALX_REQUIRE_X_DISPLAY(sSuite.HasDisplay());
        ASSERT_FALSE(sSuite.DataFolder().empty());
        OpenEditor();
    }
    void TearDown() override
    {
        mWindow.reset();
        mInstance.reset();
    }

    // A new instance with its editor, on the browser page once the first scan has ended.
    void OpenEditor()
    {
        juce::String error;
        mInstance = LoadBundle(48000.0, 512, &error);
        ASSERT_NE(mInstance, nullptr) << error;
        mInstance->enableAllBuses();
        mInstance->prepareToPlay(48000.0, 512);
        mWindow = std::make_unique<EditorWindow>(*mInstance);
        ASSERT_TRUE(*mWindow);
        ASSERT_TRUE(PumpUntil([&] { return mWindow->Editor()->getWidth() == kWidth; }));
        mOrigin = mWindow->ScreenBounds().getPosition();
        // The list fills once the instance's first scan of the presets has ended.
        ASSERT_TRUE(PumpUntil([&] { return !StateOf(*mInstance).mId.mName.empty(); }, 20000));
        Pump(500);
        ClickAt(kTabBrowser);
        Pump(1000);
    }

    juce::Image Picture(const std::string& name)
    {
        const juce::Image image = Capture(mWindow->ScreenBounds());
        EXPECT_TRUE(SavePng(image, Output("browser-" + name + ".png"))) << name;
        return image;
    }
    void ClickAt(juce::Point<int> at) { Click(mOrigin + at); }
    // A click in a field, its text selected and replaced by what is typed.
    void Retype(juce::Point<int> field, const std::string& text)
    {
        ClickAt(field);
        PressKey(XK_a, {XK_Control_L});
        TypeText(text);
    }
    std::string LoadedName() { return StateOf(*mInstance).mId.mName; }

    static std::string PlaylistFile()
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(sSuite.DataFolder(), error), end; !error && it != end; it.increment(error))
            if (it->path().filename() == "plugin.playlist.xml")
                return ReadText(it->path());
        return {};
    }
    static fs::path UserPreset(const std::string& name)
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(sSuite.DataFolder() / "Velmora/Presets", error), end;
             !error && it != end; it.increment(error))
            if (it->is_regular_file() && it->path().filename() == name && it->path().string().find("/User") != std::string::npos)
                return it->path();
        return {};
    }
    static bool FileHas(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
    // Saves the current sound as a user preset through the toolbar's menu and dialog.
    void SaveAs(const std::string& name, bool fromUserPreset = false)
    {
        ClickAt(kSettingsButton);
        Pump(300);
        PressKey(XK_Down); // "Save" is off for a factory preset: the first item is "Save As..."
        if (fromUserPreset)
            PressKey(XK_Down);
        PressKey(XK_Return);
        Pump(400);
        Retype(kSaveName, name);
        Picture("save-dialog");
        ClickAt(kSaveOk);
        ASSERT_TRUE(PumpUntil([&] { return !UserPreset(name).empty() && LoadedName() == name; }, 5000)) << name;
        Pump(500);
    }

    // The search finds the preset; a double click on its row loads it.
    void LoadBySearch(juce::Point<int> origin, const std::string& name)
    {
        Click(origin + kSearchBar);
        PressKey(XK_a, {XK_Control_L});
        TypeText(name);
        Pump(800);
        DoubleClick(origin + ResultRow(0));
        Pump(800);
    }

    // A second instance on the same data folder with its editor below the first's (or at a place
    // given), on its browser page.
    struct Other
    {
        std::unique_ptr<juce::AudioPluginInstance> mInstance;
        std::unique_ptr<EditorWindow> mWindow;
        juce::Point<int> mOrigin;
    };
    static void OpenOther(Other& other, juce::Point<int> topLeft = {0, kOtherTop})
    {
        juce::String error;
        other.mInstance = LoadBundle(48000.0, 512, &error);
        ASSERT_NE(other.mInstance, nullptr) << error;
        other.mInstance->enableAllBuses();
        other.mInstance->prepareToPlay(48000.0, 512);
        other.mWindow = std::make_unique<EditorWindow>(*other.mInstance, topLeft);
        ASSERT_TRUE(*other.mWindow);
        ASSERT_TRUE(PumpUntil([&] { return other.mWindow->Editor()->getWidth() == kWidth; }));
        other.mOrigin = other.mWindow->ScreenBounds().getPosition();
        ASSERT_TRUE(PumpUntil([&] { return !StateOf(*other.mInstance).mId.mName.empty(); }, 20000));
        Pump(500);
        Click(other.mOrigin + kTabBrowser);
        Pump(800);
    }

    static inline EditorSuite sSuite;
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    std::unique_ptr<EditorWindow> mWindow;
    juce::Point<int> mOrigin;
};

// The "+" opens the playlist column; "+ New playlist" takes a typed name; the edit button
// renames; a preset dragged from the list fills the playlist; a click on the playlist shows it
// in the list (its row loads its preset); the delete button asks and deletes. The playlist file
// follows every step.
TEST_F(BrowserEditor, PlaylistsAreMadeRenamedFilledSelectedAndDeleted)
{
    Picture("playlists-0-page");
    ClickAt(kPlaylistsOpen);
    Pump(300);
    Picture("playlists-1-open");
    ClickAt(PlaylistItem(0));
    Pump(300);
    TypeText("Drums");
    PressKey(XK_Return);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "<playlist idx=\"0\" name=\"Drums\""); }, 2000))
        << PlaylistFile();
    Picture("playlists-2-created");

    // The edit button shows while the pointer is over the item.
    PointerMove(mOrigin + PlaylistItem(0));
    Pump(200);
    ClickAt(PlaylistItem(0, 388 - 57));
    Pump(300);
    TypeText("Bass");
    PressKey(XK_Return);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "<playlist idx=\"0\" name=\"Bass\""); }, 2000))
        << PlaylistFile();
    Picture("playlists-3-renamed");

    // Row 2 of the list dragged onto the playlist.
    Drag(mOrigin + ResultRow(2), mOrigin + PlaylistItem(0), 20);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "<item idx=\"0\" path=\""); }, 2000)) << PlaylistFile();
    const std::string file = PlaylistFile();
    const size_t at = file.find("path=\"") + 6;
    const std::string path = file.substr(at, file.find('"', at) - at);
    const std::string dragged = path.substr(path.find_last_of('/') + 1);
    Picture("playlists-4-filled");

    // Selected, the list shows the playlist: its first row holds the dragged preset.
    ClickAt(PlaylistItem(0));
    Pump(800);
    Picture("playlists-5-selected");
    DoubleClick(mOrigin + ResultRow(0));
    EXPECT_TRUE(PumpUntil([&] { return LoadedName() == dragged; }, 5000)) << LoadedName() << " instead of " << dragged;
    // Clicked again, the playlist is deselected and the list shows every preset.
    ClickAt(PlaylistItem(0));
    Pump(800);
    DoubleClick(mOrigin + ResultRow(1));
    EXPECT_TRUE(PumpUntil([&] { return LoadedName() != dragged; }, 5000)) << "the list still shows the playlist";

    PointerMove(mOrigin + PlaylistItem(0));
    Pump(200);
    ClickAt(PlaylistItem(0, 388 - 19));
    Pump(500);
    Picture("playlists-6-delete-asked");
    ClickAt(kPopupOk);
    EXPECT_TRUE(PumpUntil([] { return !FileHas(PlaylistFile(), "<playlist"); }, 2000)) << PlaylistFile();
    Picture("playlists-7-deleted");
}

// After Save As the information panel shows the new user preset: its name, designer, type, bank
// and comments take typing and are saved into the preset; the playlist that holds it follows its
// new name. The search bar's "x" clears the search.
TEST_F(BrowserEditor, TheInformationPanelShowsTheSavedPresetAndSavesWhatIsTyped)
{
    SaveAs("Take One");
    Picture("info-1-saved-as");
    // Only the new preset matches the search; it goes into a new playlist.
    ClickAt(kSearchBar);
    TypeText("Take");
    Pump(800);
    ClickAt(kPlaylistsOpen);
    Pump(200);
    ClickAt(PlaylistItem(0));
    TypeText("Mine");
    PressKey(XK_Return);
    Pump(300);
    Drag(mOrigin + ResultRow(0), mOrigin + PlaylistItem(0), 20);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "Take One"); }, 2000)) << PlaylistFile();

    // The designer of the saved preset (a factory preset's is read only).
    Retype(kInfoDesigner, "Somebody");
    PressKey(XK_Return);
    EXPECT_TRUE(PumpUntil([] { return FileHas(ReadText(UserPreset("Take One")), "Somebody"); }, 3000))
        << "the designer typed is not saved";
    Retype(kInfoType, "Drone");
    PressKey(XK_Return);
    EXPECT_TRUE(PumpUntil([] { return FileHas(ReadText(UserPreset("Take One")), "Drone"); }, 3000))
        << "the type typed is not saved";
    Retype(kInfoBank, "Sketches");
    PressKey(XK_Return);
    EXPECT_TRUE(PumpUntil([] { return UserPreset("Take One").parent_path().filename() == "Sketches"; }, 3000))
        << "the bank typed is not saved: " << UserPreset("Take One");
    Retype(kInfoComments, "Wide and warm");
    ClickAt(kInfoSave);
    EXPECT_TRUE(PumpUntil([] { return FileHas(ReadText(UserPreset("Take One")), "Wide and warm"); }, 3000))
        << "the comment typed is not saved: " << ReadText(UserPreset("Take One"));
    Picture("info-2-edited");
    const juce::Image toolbarBefore = Capture(kPresetName + mOrigin);
    Retype(kInfoName, "Take Two");
    PressKey(XK_Return);
    EXPECT_TRUE(PumpUntil([] { return !UserPreset("Take Two").empty() && UserPreset("Take One").empty(); }, 3000))
        << "the name typed is not saved";
    EXPECT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "Take Two"); }, 2000))
        << "the playlist file keeps the old path: " << PlaylistFile();
    EXPECT_TRUE(FileHas(ReadText(UserPreset("Take Two")), "Wide and warm")) << "the rename lost the comment";
    EXPECT_EQ(LoadedName(), "Take Two") << "the loaded preset keeps its old name";
    EXPECT_FALSE(ChangedArea(toolbarBefore, Capture(kPresetName + mOrigin)).isEmpty()) << "the toolbar shows the old name";
    Picture("info-3-renamed");

    // The "x" clears the search and shows the list from its top; what is typed next is a new search.
    ClickAt(kClearSearch);
    Pump(500);
    Picture("info-4-cleared");
    DoubleClick(mOrigin + ResultRow(0));
    EXPECT_TRUE(PumpUntil([&] { return LoadedName() == "Soft Electric"; }, 5000))
        << "the first row shown is not the list's first: " << LoadedName();
    ClickAt(kSearchBar);
    TypeText("Warm");
    Pump(800);
    DoubleClick(mOrigin + ResultRow(0));
    EXPECT_TRUE(PumpUntil([&] { return LoadedName() == "Warm Strings"; }, 5000)) << LoadedName();
}

// A host that keeps the keyboard focus in its own window (Ardour gives it back to the plug-in's
// window only when that window is clicked): the click that brings the focus back puts it into
// the field clicked, not into the one that had it when the window lost it.
TEST_F(BrowserEditor, AClickThatBringsTheFocusBackFromTheHostGoesToTheFieldClicked)
{
    ClickAt(kSettingsButton);
    Pump(300);
    PressKey(XK_Down);
    PressKey(XK_Return);
    Pump(400);
    Retype(kSaveName, "Focus Back");
    const auto hostHasTheFocus = [this] {
        Display* display = ProbeDisplay();
        ASSERT_NE(display, nullptr);
        const auto hostWindow = reinterpret_cast<::Window>(mWindow->Editor()->getTopLevelComponent()->getWindowHandle());
        XSetInputFocus(display, hostWindow, RevertToParent, CurrentTime);
        XSync(display, 0);
        Pump(300);
    };
    hostHasTheFocus();
    Retype(kSaveDesigner, "Somebody");
    hostHasTheFocus();
    ClickAt(kSaveComments);
    TypeText("Typed after a click");
    Picture("save-dialog-focus-back");
    ClickAt(kSaveOk);
    ASSERT_TRUE(PumpUntil([&] { return !UserPreset("Focus Back").empty(); }, 5000))
        << "no preset saved under the name typed first; the later typing went into the name field";
    const std::string saved = ReadText(UserPreset("Focus Back"));
    EXPECT_TRUE(FileHas(saved, "Somebody")) << saved;
    EXPECT_TRUE(FileHas(saved, "Typed after a click")) << saved;
}

// The fields and the questions that a click's press or release opens, under a window manager
// that gives the window the keyboard when it is clicked: the window's focus-in reaches the editor
// after the release (a quick click of a window without the focus), and the keys typed next go to
// what the click opened, not to the field that had the keys when the window lost them.
TEST_F(BrowserEditor, WhatAClickOpensInAWindowWithoutTheFocusTakesTheKeysTypedNext)
{
    Display* display = ProbeDisplay();
    ASSERT_NE(display, nullptr);
    // The host's own window below the editor, which takes the keyboard away from it; gone with
    // the test, as a later test's second editor lies there.
    struct HostWindow
    {
        Display* mDisplay;
        ::Window mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, kHeight + 20, 60, 60, 0, 0, 0);
        ~HostWindow()
        {
            XDestroyWindow(mDisplay, mWindow);
            XSync(mDisplay, 0);
        }
    } hostWindow{display};
    const ::Window host = hostWindow.mWindow;
    XMapWindow(display, host);
    XSync(display, 0);
    const auto editorWindow = reinterpret_cast<::Window>(mWindow->Editor()->getWindowHandle());
    // The search field has the keys when the host takes them.
    const auto hostTakesTheKeys = [&] {
        ClickAt(kSearchBar);
        Pump(200);
        XSetInputFocus(display, host, RevertToParent, CurrentTime);
        XSync(display, 0);
        Pump(300);
    };
    // Press and release at once, then the window manager's focus on the clicked window.
    const auto clickGivingTheKeys = [&](juce::Point<int> at) {
        PointerMove(mOrigin + at);
        Pump(200);
        PointerButton(true);
        PointerButton(false);
        XSetInputFocus(display, editorWindow, RevertToParent, CurrentTime);
        XSync(display, 0);
        Pump(300);
    };

    // A playlist made while the window has the keys, for the rename and the delete.
    ClickAt(kPlaylistsOpen);
    Pump(300);
    ClickAt(PlaylistItem(0));
    Pump(300);
    TypeText("Drums");
    PressKey(XK_Return);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "name=\"Drums\""); }, 2000)) << PlaylistFile();

    hostTakesTheKeys();
    clickGivingTheKeys(PlaylistItem(1));
    TypeText("Warmups");
    PressKey(XK_Return);
    EXPECT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "name=\"Warmups\""); }, 2000))
        << "the new playlist's name went elsewhere: " << PlaylistFile();
    Picture("wm-focus-1-created");

    hostTakesTheKeys();
    clickGivingTheKeys(PlaylistItem(0, 388 - 57));
    TypeText("Cooldown");
    PressKey(XK_Return);
    EXPECT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "name=\"Cooldown\""); }, 2000))
        << "the new name went elsewhere: " << PlaylistFile();
    Picture("wm-focus-2-renamed");

    const juce::Rectangle<int> question{At(760, 540) + mOrigin, At(1640, 900) + mOrigin};
    hostTakesTheKeys();
    PointerMove(mOrigin + PlaylistItem(0));
    Pump(300);
    const juce::Image closed = Capture(question);
    clickGivingTheKeys(PlaylistItem(0, 388 - 19));
    ASSERT_TRUE(PumpUntil([&] { return !ChangedArea(closed, Capture(question)).isEmpty(); }, 3000))
        << "the delete question does not open";
    Picture("wm-focus-3-delete-asked");
    PressKey(XK_Escape);
    EXPECT_TRUE(PumpUntil([&] { return ChangedArea(closed, Capture(question)).isEmpty(); }, 3000))
        << "the delete question stays open after Escape";
    Picture("wm-focus-4-delete-escaped");
    EXPECT_TRUE(FileHas(PlaylistFile(), "<playlist idx=\"0\"")) << "Escape deleted the playlist: " << PlaylistFile();

    // The save dialog's Save, which acts at the press, under a name that exists: Escape answers
    // the question it opened, and the dialog stays.
    SaveAs("Asked Once");
    ClickAt(kSettingsButton);
    Pump(300);
    PressKey(XK_Down); // a user preset's menu: "Save", then "Save As..."
    PressKey(XK_Down);
    PressKey(XK_Return);
    Pump(600);
    ClickAt(kSaveName);
    Pump(200);
    const juce::Image dialog = Capture(question);
    XSetInputFocus(display, host, RevertToParent, CurrentTime);
    XSync(display, 0);
    Pump(300);
    clickGivingTheKeys(kSaveOk);
    ASSERT_TRUE(PumpUntil([&] { return !ChangedArea(dialog, Capture(question)).isEmpty(); }, 3000))
        << "Save asks nothing";
    Picture("wm-focus-5-overwrite-asked");
    PressKey(XK_Escape);
    Pump(500);
    Picture("wm-focus-6-overwrite-escaped");
    EXPECT_TRUE(PumpUntil([&] { return ChangedArea(dialog, Capture(question)).isEmpty(); }, 3000))
        << "Escape closed the dialog beneath the question, or not the question";
    ClickAt(kSaveCancel);
    Pump(300);
}

// The about box opens from the toolbar's "?" and closes on a click: on its text, as it says, or
// beside it.
TEST_F(BrowserEditor, TheAboutBoxClosesOnAClickOnItOrBesideIt)
{
    const juce::Rectangle<int> box{At(800, 520) + mOrigin, At(1600, 940) + mOrigin};
    for (const juce::Point<int> click : {At(1200, 880), At(400, 1300)})
    {
        // The page under the box as it shows with the pointer where the click will be.
        PointerMove(mOrigin + click);
        Pump(300);
        const juce::Image closed = Capture(box);
        ClickAt(At(2308 + 36, 24 + 26));
        ASSERT_TRUE(PumpUntil([&] { return !ChangedArea(closed, Capture(box)).isEmpty(); }, 3000))
            << "the about box does not open";
        Picture("about-open");
        ClickAt(click);
        EXPECT_TRUE(PumpUntil([&] { return ChangedArea(closed, Capture(box)).isEmpty(); }, 3000))
            << "the about box stays open after a click at " << click.toString();
        PressKey(XK_Escape);
        Pump(300);
    }
}

// With the loaded preset filtered out of the list and nothing selected, the information panel
// shows that preset with its characteristics, as while its row was selected.
TEST_F(BrowserEditor, TheLoadedPresetOutOfTheListKeepsItsCharacteristicsInThePanel)
{
    const juce::Rectangle<int> chips{At(20 + 1500 + 30, 112 + 110 + 670), At(20 + 1500 + 790, 112 + 110 + 820)};
    const juce::Image selected = Capture(chips + mOrigin);
    ClickAt(kSearchBar);
    TypeText("Warm");
    Pump(800);
    Picture("info-5-loaded-filtered-out");
    ASSERT_EQ(LoadedName(), "Soft Electric");
    EXPECT_TRUE(ChangedArea(selected, Capture(chips + mOrigin)).isEmpty()) << "the characteristics are gone";
}

// The playlists go out through the menu's "Export All Playlists" and come back through
// "Import...": the exported playlist, renamed meanwhile, is back beside it with its preset.
TEST_F(BrowserEditor, ThePlaylistsAreExportedAndImportedThroughTheMenu)
{
    ClickAt(kPlaylistsOpen);
    Pump(300);
    ClickAt(PlaylistItem(0));
    TypeText("Drums");
    PressKey(XK_Return);
    Pump(300);
    Drag(mOrigin + ResultRow(2), mOrigin + PlaylistItem(0), 20);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "<item idx=\"0\""); }, 2000)) << PlaylistFile();

    // "Export" is the third item of the menu ("Save" is off for a factory preset), "Export All
    // Playlists" the second of its submenu. The file chooser's name field: a path, then Return
    // (to its folder) and Return (save).
    const std::string bundle = (sSuite.DataFolder().parent_path() / "home" / "lists.playlist").string();
    const auto choose = [&](const std::string& path) {
        Pump(1000);
        Click(ScreenArea().getCentre() + juce::Point<int>(24, 188));
        PressKey(XK_a, {XK_Control_L});
        TypeText(path);
        PressKey(XK_Return);
        Pump(500);
        PressKey(XK_Return);
    };
    ClickAt(kSettingsButton);
    Pump(300);
    for (int i = 0; i < 3; ++i)
        PressKey(XK_Down);
    PressKey(XK_Right);
    Pump(200);
    PressKey(XK_Down);
    Picture("io-1-export-menu");
    PressKey(XK_Return);
    choose(bundle);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(bundle); }, 5000)) << "nothing exported to " << bundle;
    Pump(500);

    PointerMove(mOrigin + PlaylistItem(0));
    Pump(200);
    ClickAt(PlaylistItem(0, 388 - 57));
    Pump(300);
    TypeText("Keys");
    PressKey(XK_Return);
    ASSERT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "name=\"Keys\""); }, 2000)) << PlaylistFile();

    ClickAt(kSettingsButton);
    Pump(300);
    PressKey(XK_Down);
    PressKey(XK_Down);
    PressKey(XK_Return);
    choose(bundle);
    EXPECT_TRUE(PumpUntil([] { return FileHas(PlaylistFile(), "name=\"Drums\""); }, 5000))
        << "the exported playlist is not imported: " << PlaylistFile();
    const std::string file = PlaylistFile();
    const size_t drums = file.find("name=\"Drums\"");
    EXPECT_NE(file.find("<item idx=\"0\"", drums), std::string::npos) << "the imported playlist is empty: " << file;
    EXPECT_TRUE(FileHas(file, "name=\"Keys\"")) << file;
    Picture("io-2-imported");
}

// Eight playlists do not fit the column's area: it scrolls with the wheel, so "+ New playlist"
// and the last playlist are reached, filled, selected (the list shows it), renamed and deleted.
// Its bar shows while there is more to see, and not while the column is folded.
TEST_F(BrowserEditor, EveryPlaylistIsReachedByScrollingTheColumn)
{
    // Pixels of the bar's strip that differ from the columns' background (taken in their left margin).
    const auto barPixels = [&] {
        const juce::Image image = Capture(kPlaylistsBar + mOrigin);
        const juce::Rectangle<int> margin{At(20 + 40 + 4, 112 + 110 + 850), At(20 + 40 + 12, 112 + 110 + 852)};
        const juce::Colour background = Capture(margin + mOrigin).getPixelAt(0, 0);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += std::abs(image.getPixelAt(x, y).getBrightness() - background.getBrightness()) > 0.08f ? 1 : 0;
        return count;
    };
    const auto toEnd = [&] { Wheel(mOrigin + kPlaylistsArea, 30); };
    ClickAt(kPlaylistsOpen);
    Pump(300);
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "List" + std::to_string(i + 1);
        toEnd();
        ClickAt(PlaylistItemAtEnd(i, i + 1));
        Pump(300);
        TypeText(name);
        PressKey(XK_Return);
        ASSERT_TRUE(PumpUntil([&] { return FileHas(PlaylistFile(), "name=\"" + name + "\""); }, 2000))
            << "playlist " << i + 1 << " not made: " << PlaylistFile();
    }
    toEnd();
    Picture("scroll-1-eight-at-end");
    EXPECT_GT(barPixels(), 10) << "no scroll bar beside eight playlists";
    const auto last = [] {
        const std::string file = PlaylistFile();
        const size_t at = file.find("<playlist idx=\"7\"");
        return at == std::string::npos ? std::string() : file.substr(at, file.find("</playlist>", at) - at);
    };
    ASSERT_TRUE(FileHas(last(), "name=\"List8\"")) << PlaylistFile();

    // Row 2 of the list dropped onto the last playlist, which then shows it alone in the list.
    const juce::Point<int> eighth = PlaylistItemAtEnd(7, 9);
    Drag(mOrigin + ResultRow(2), mOrigin + eighth, 20);
    ASSERT_TRUE(PumpUntil([&] { return FileHas(last(), "<item idx=\"0\" path=\""); }, 2000)) << PlaylistFile();
    const std::string item = last();
    const size_t at = item.find("path=\"") + 6;
    const std::string path = item.substr(at, item.find('"', at) - at);
    const std::string dragged = path.substr(path.find_last_of('/') + 1);
    ClickAt(eighth);
    Pump(800);
    Picture("scroll-2-last-selected");
    DoubleClick(mOrigin + ResultRow(0));
    EXPECT_TRUE(PumpUntil([&] { return LoadedName() == dragged; }, 5000)) << LoadedName() << " instead of " << dragged;

    PointerMove(mOrigin + eighth);
    Pump(200);
    ClickAt(PlaylistItemAtEnd(7, 9, 388 - 57));
    Pump(300);
    TypeText("Last");
    PressKey(XK_Return);
    ASSERT_TRUE(PumpUntil([&] { return FileHas(last(), "name=\"Last\""); }, 2000)) << PlaylistFile();
    Pump(300);
    Picture("scroll-3-last-renamed");

    PointerMove(mOrigin + eighth);
    Pump(200);
    ClickAt(PlaylistItemAtEnd(7, 9, 388 - 19));
    Pump(500);
    Picture("scroll-4-delete-asked");
    ClickAt(kPopupOk);
    EXPECT_TRUE(PumpUntil([&] { return !FileHas(PlaylistFile(), "name=\"Last\""); }, 2000)) << PlaylistFile();
    EXPECT_TRUE(FileHas(PlaylistFile(), "name=\"List7\"")) << PlaylistFile();
    Wheel(mOrigin + kPlaylistsArea, -30);
    Picture("scroll-5-back-at-top");

    // A new editor of a new instance starts with the column folded: its area shows no bar.
    mWindow.reset();
    mInstance.reset();
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    Picture("scroll-6-folded");
    EXPECT_EQ(barPixels(), 0) << "a scroll bar beside the folded column";
    ClickAt(kPlaylistsOpen);
    Pump(300);
    Picture("scroll-7-opened");
    EXPECT_GT(barPixels(), 10) << "no scroll bar beside seven playlists";
}

// Turning a knob marks the preset's name in the toolbar at once.
TEST_F(BrowserEditor, TheToolbarMarksTheModifiedPresetWhileAKnobTurns)
{
    ClickAt(kTabSynth);
    Pump(500);
    const juce::Rectangle<int> name = kPresetName + mOrigin;
    const juce::Image before = Capture(name);
    Drag(mOrigin + kCutoffKnob, mOrigin + kCutoffKnob + juce::Point<int>(0, -60));
    Pump(500);
    const juce::Image after = Capture(name);
    Picture("modified-knob");
    EXPECT_FALSE(ChangedArea(before, after).isEmpty()) << "the preset name shows no edit mark";
}

// An instance made while another keeps the process's first browser makes its own when its
// editor first needs it: the list is there at once, a click on a row loads that preset.
TEST_F(BrowserEditor, AFurtherInstancesEditorListsAndLoadsThePresets)
{
    mWindow.reset();
    std::unique_ptr<juce::AudioPluginInstance> first = std::move(mInstance);
    OpenEditor();
    Picture("further-instance");
    const std::string before = LoadedName();
    ClickAt(ResultRow(2));
    EXPECT_TRUE(PumpUntil([&] { return !LoadedName().empty() && LoadedName() != before; }, 5000))
        << "the row did not load: " << LoadedName();
    mWindow.reset();
    mInstance.reset();
    first.reset();
}

// Every way of loading a preset from the editor leaves the instance sounding at once: a note
// played right after a row of the browser or the toolbar's arrows loaded is heard, each time.
TEST_F(BrowserEditor, ANoteSoundsRightAfterEveryWayOfLoadingAPreset)
{
    // The peak of a note held for a while, then its release rendered away.
    const auto note = [&] {
        juce::AudioBuffer<float> buffer(2, 512);
        float peak = 0.0f;
        for (int b = 0; b < 60; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
            if (b == 40)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            buffer.clear();
            mInstance->processBlock(buffer, midi);
            if (b < 40)
                peak = std::max(peak, buffer.getMagnitude(0, 0, 512));
            Pump(1);
        }
        return peak;
    };
    ASSERT_GT(note(), 1e-3f) << "no sound before any load";
    const juce::Point<int> previous = At(310 + 6 + 20, 26 + 4 + 20), next = At(310 + 50 + 20, 26 + 4 + 20);
    const struct Way
    {
        const char* name;
        std::function<void()> load;
    } ways[] = {{"a row of the list", [&] { ClickAt(ResultRow(3)); }},
                {"another row", [&] { ClickAt(ResultRow(5)); }},
                {"the toolbar's next preset", [&] { ClickAt(next); }},
                {"the toolbar's previous preset", [&] { ClickAt(previous); }},
                {"a row again", [&] { ClickAt(ResultRow(1)); }}};
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        const std::string before = LoadedName();
        way.load();
        EXPECT_TRUE(PumpUntil([&] { return LoadedName() != before; }, 5000)) << "nothing loaded";
        // A musician's next key: a tenth of a second of the host's blocks in real time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        juce::AudioBuffer<float> buffer(2, 512);
        while (std::chrono::steady_clock::now() < until)
        {
            juce::MidiBuffer none;
            mInstance->processBlock(buffer, none);
            Pump(10);
        }
        EXPECT_GT(note(), 1e-3f) << "silent after " << way.name << " loaded " << LoadedName();
    }
}

// Two instances on one data folder, the second's editor below the first's: a preset saved in
// the first, into a bank new to both, reaches the second's list without a click there; deleted
// in the first, it leaves the second's list.
TEST_F(BrowserEditor, AnotherInstancesSaveAndDeleteReachTheList)
{
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> other = LoadBundle(48000.0, 512, &error);
    ASSERT_NE(other, nullptr) << error;
    other->enableAllBuses();
    other->prepareToPlay(48000.0, 512);
    auto otherWindow = std::make_unique<EditorWindow>(*other, juce::Point<int>(0, kOtherTop));
    ASSERT_TRUE(*otherWindow);
    ASSERT_TRUE(PumpUntil([&] { return otherWindow->Editor()->getWidth() == kWidth; }));
    const juce::Point<int> otherOrigin = otherWindow->ScreenBounds().getPosition();
    ASSERT_TRUE(PumpUntil([&] { return !StateOf(*other).mId.mName.empty(); }, 20000));
    Pump(500);
    Click(otherOrigin + kTabBrowser);
    Pump(800);
    // The other's list searches for the name to come: empty for now.
    Click(otherOrigin + kSearchBar);
    TypeText("Shared Take");
    Pump(1000);
    const juce::Rectangle<int> otherRow =
        juce::Rectangle<int>(At(20 + 500, 112 + 230), At(20 + 500 + 600, 112 + 230 + 52)) + otherOrigin;
    const juce::Image emptyRow = Capture(otherRow);
    const auto otherShowsARow = [&] { return !ChangedArea(emptyRow, Capture(otherRow)).isEmpty(); };
    const auto bothPictures = [&](const std::string& name) {
        const juce::Rectangle<int> both =
            mWindow->ScreenBounds().getUnion(otherWindow->ScreenBounds()).getIntersection(ScreenArea());
        EXPECT_TRUE(SavePng(Capture(both), Output("browser-" + name + ".png")));
    };
    bothPictures("instances-1-other-searches");

    ClickAt(kTabBrowser);
    Pump(500);
    ClickAt(kSettingsButton);
    Pump(300);
    PressKey(XK_Down); // "Save As..." on a factory preset
    PressKey(XK_Return);
    Pump(400);
    Retype(kSaveName, "Shared Take");
    Retype(kSaveBank, "Sketchbook");
    ClickAt(kSaveOk);
    ASSERT_TRUE(PumpUntil([&] { return !UserPreset("Shared Take").empty(); }, 5000));
    EXPECT_EQ(UserPreset("Shared Take").parent_path().filename(), "Sketchbook");
    EXPECT_TRUE(PumpUntil(otherShowsARow, 12000)) << "the other instance's list does not show the saved preset";
    bothPictures("instances-2-saved-here-listed-there");
    DoubleClick(otherOrigin + ResultRow(0));
    EXPECT_TRUE(PumpUntil([&] { return StateOf(*other).mId.mName == "Shared Take"; }, 5000))
        << StateOf(*other).mId.mName;

    // Deleted here, through the preset menu's last entry and its question.
    ClickAt(kTabBrowser);
    Pump(300);
    ClickAt(kPresetButton);
    Pump(400);
    PressKey(XK_Up);
    PressKey(XK_Return);
    Pump(500);
    ClickAt(kPopupOk);
    ASSERT_TRUE(PumpUntil([&] { return UserPreset("Shared Take").empty(); }, 5000)) << "not deleted";
    EXPECT_TRUE(PumpUntil([&] { return !otherShowsARow(); }, 12000))
        << "the other instance's list still shows the deleted preset";
    bothPictures("instances-3-deleted-here-gone-there");

    otherWindow.reset();
    other.reset();
}

// Save As from a user preset selected in the list: the list and the information panel show the
// saved preset, and a comment typed there goes into its file, not into the one it came from.
TEST_F(BrowserEditor, AfterSaveAsThePanelShowsAndWritesTheSavedPreset)
{
    SaveAs("Mono Three");
    LoadBySearch(mOrigin, "Mono Three");
    ASSERT_TRUE(PumpUntil([&] { return LoadedName() == "Mono Three"; }, 5000)) << LoadedName();
    ClickAt(kClearSearch);
    Pump(800);
    SaveAs("Clean One", true);
    Picture("saved-as-from-a-user-preset");
    Retype(kInfoComments, "Only the new one");
    ClickAt(kInfoSave);
    EXPECT_TRUE(PumpUntil([] { return FileHas(ReadText(UserPreset("Clean One")), "Only the new one"); }, 3000))
        << "the comment is not in the saved preset";
    EXPECT_FALSE(FileHas(ReadText(UserPreset("Mono Three")), "Only the new one"))
        << "the comment went into the preset saved from";
}

// Another instance deletes the preset loaded and selected here: the list here selects no other
// preset in its place, and what is typed into the panel and saved never reaches one.
TEST_F(BrowserEditor, APresetDeletedElsewhereLeavesNoOtherPresetToWriteHere)
{
    SaveAs("Pair Left");
    SaveAs("Pair Right", true);
    SaveAs("Pair Gone", true);
    LoadBySearch(mOrigin, "Pair");
    ClickAt(ResultRow(0)); // sorted by name: "Pair Gone" first
    Pump(300);
    DoubleClick(mOrigin + ResultRow(0));
    ASSERT_TRUE(PumpUntil([&] { return LoadedName() == "Pair Gone"; }, 5000)) << LoadedName();
    Picture("deleted-elsewhere-1-selected");
    const std::string left = ReadText(UserPreset("Pair Left")), right = ReadText(UserPreset("Pair Right"));
    const juce::Rectangle<int> thirdRow =
        juce::Rectangle<int>(At(20 + 500, 112 + 230 + 104), At(20 + 500 + 600, 112 + 230 + 156)) + mOrigin;
    const juce::Image shown = Capture(thirdRow);

    // The other's editor over this one, whole on the screen, until it has deleted.
    Other other;
    OpenOther(other, {0, 0});
    if (HasFatalFailure())
        return;
    LoadBySearch(other.mOrigin, "Pair Gone");
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*other.mInstance).mId.mName == "Pair Gone"; }, 5000));
    // Deleted there through its preset menu's last entry and the question's Ok.
    Click(other.mOrigin + kTabBrowser);
    Pump(300);
    Click(other.mOrigin + kPresetButton);
    Pump(400);
    PressKey(XK_Up); // "Delete current"
    PressKey(XK_Return);
    Pump(500);
    Click(other.mOrigin + kPopupOk);
    ASSERT_TRUE(PumpUntil([] { return UserPreset("Pair Gone").empty(); }, 5000)) << "not deleted";
    // The other goes: this editor shows again.
    other.mWindow.reset();
    other.mInstance.reset();
    Pump(500);
    // This list follows: its last row goes.
    ASSERT_TRUE(PumpUntil([&] { return !ChangedArea(shown, Capture(thirdRow)).isEmpty(); }, 12000))
        << "the list here does not follow the delete";
    Pump(500);
    const juce::Image followed = Picture("deleted-elsewhere-2-list-followed");
    // No row is highlighted: the two left look alike beside their texts.
    const juce::Point<int> beside = At(20 + 500 + 470, 0);
    EXPECT_TRUE(Near(followed.getPixelAt(beside.x, ResultRow(0).y), followed.getPixelAt(beside.x, ResultRow(1).y)))
        << "the list highlights a preset in place of the one deleted";
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Retype(kInfoComments, "Written here");
        ClickAt(kInfoSave);
        Pump(800);
        Picture("deleted-elsewhere-3-saved-" + std::to_string(attempt));
        PressKey(XK_Escape);
        Pump(300);
    }
    EXPECT_TRUE(ReadText(UserPreset("Pair Left")) == left) << "Pair Left was written";
    EXPECT_TRUE(ReadText(UserPreset("Pair Right")) == right) << "Pair Right was written";
}

// A favourite set in another instance lights the star of this one's panel, as it does its row.
TEST_F(BrowserEditor, AFavouriteSetElsewhereLightsThePanelsStar)
{
    SaveAs("Star Here");
    const juce::Image unlit = Capture(kInfoStar + mOrigin);
    Other other;
    OpenOther(other);
    if (HasFatalFailure())
        return;
    LoadBySearch(other.mOrigin, "Star Here");
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*other.mInstance).mId.mName == "Star Here"; }, 5000));
    Click(other.mOrigin + kInfoStar.getCentre());
    Pump(300);
    EXPECT_TRUE(PumpUntil([&] { return !ChangedArea(unlit, Capture(kInfoStar + mOrigin)).isEmpty(); }, 12000))
        << "the star here stays unlit";
    Picture("favourite-elsewhere");
    other.mWindow.reset();
    other.mInstance.reset();
}

// At the smallest GUI size (85 %) the result list has no horizontal scrollbar over its last row:
// the row of pixels just above the list's bottom edge is the list's, not a bar across it.
class BrowserEditorSmall : public ::testing::Test
{
protected:
    static constexpr int kSmallWidth = 1020, kSmallHeight = 663;
    static void SetUpTestSuite()
    {
        sSmall.Start("halx-browser-small-", kSmallWidth + 40, kSmallHeight + 40, true);
        if (!sSmall.DataFolder().empty())
            sSmall.SetGuiSize(0, 5);
    }
    static void TearDownTestSuite() { sSmall.Stop(); }
    static juce::Point<int> Small(int x, int y) { return {x * kSmallWidth / 2400, y * kSmallHeight / 1560}; }
    static inline EditorSuite sSmall;
};

TEST_F(BrowserEditorSmall, TheResultListHasNoHorizontalScrollbarAtTheSmallestSize)
{
    HALX_REQUIRE_X_DISPLAY(sSmall.HasDisplay());
    juce::String error;
    auto instance = LoadBundle(48000.0, 512, &error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(48000.0, 512);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSmallWidth; }));
    const juce::Point<int> origin = window.ScreenBounds().getPosition();
    Pump(1500);
    Click(origin + Small(1646 + 88, 24 + 26));
    Pump(1000);
    // The list's view at (500, 230) of the page at (20, 112), 980 x 790.
    const juce::Rectangle<int> view(Small(20 + 500, 112 + 230), Small(20 + 500 + 980, 112 + 230 + 790));
    const juce::Image image = Capture(window.ScreenBounds());
    EXPECT_TRUE(SavePng(image, Output("browser-85.png")));
    const juce::Colour background(image.getPixelAt(view.getX() + 4, view.getY() + 4));
    int bright = 0;
    const int y = view.getBottom() - 4;
    for (int x = view.getX() + 4; x < view.getRight() - 30; ++x)
        bright += std::abs(image.getPixelAt(x, y).getBrightness() - background.getBrightness()) > 0.15f ? 1 : 0;
    EXPECT_LT(bright, (view.getWidth() - 34) / 2) << "a bar lies across the bottom of the list";
}

} // namespace
