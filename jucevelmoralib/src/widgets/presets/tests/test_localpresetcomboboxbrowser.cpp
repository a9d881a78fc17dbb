#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/actions/localpresetmanager.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowser.h"
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowsercontrolled.h"
#include "jucevelmoralib/src/widgets/presets/localpresetpopupmenu.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr std::uint32_t kNameParam = 20;

// One menu line: "header X", "separator", "<id> text" with " user", " ticked" and " off" marks.
std::vector<std::string> Lines(LocalPresetPopupMenu& menu)
{
    // FindEntry returns null for ids that are not preset entries, so "Save" and "Save As" get no
    // user or ticked mark. Their greyed state comes from the JUCE item itself, which gives "5 Save
    // off".
    std::vector<std::string> lines;
    // The JUCE iterator stands before the first item until next() is called, so next() is the loop
    // condition and getItem() is read only after it succeeded.
    for (juce::PopupMenu::MenuItemIterator it(menu.GetMenu()); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSectionHeader)
            lines.push_back("header " + item.text.toStdString());
        else if (item.isSeparator)
            lines.push_back("separator");
        else
        {
            std::string line = std::to_string(item.itemID) + " " + item.text.toStdString();
            if (LocalPresetPopupItem* entry = menu.FindEntry(item.itemID))
            {
                line += entry->IsUserPreset() ? " user" : "";
                line += entry->IsTicked() ? " ticked" : "";
            }
            line += item.isEnabled ? "" : " off";
            lines.push_back(line);
        }
    }
    return lines;
}

// Holds the component tree, one browser and one manager. A test calls BuildPopups, Make, usually
// StandardPresets, and then InitAfterAllGUILoaded, in that order.
class LocalPresetComboTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The preset name parameter is a fixed block of 16 bytes; all zero bytes means that no
        // preset name is set.
        mParams.data[kNameParam].assign(16, '\0');
        mRoot.setSize(600, 400);
    }
    // The save popup with its parts (each may be left out) and the message popup below the root.
    void BuildPopups(bool editor = true, bool ok = true, bool cancel = true, bool savePopup = true,
                     bool messagePopup = true)
    {
        // Each part goes into two trees: addAndMakeVisible puts it into the JUCE hierarchy, and
        // AddSmartChild into the one searched by component name. The return value is the plain
        // base pointer, so callers cast it back to the type they just created.
        const auto add = [](SmartComponent& parent, SmartComponent* child, juce::Rectangle<int> bounds) {
            child->setBounds(bounds);
            parent.addAndMakeVisible(child);
            parent.AddSmartChild(child);
            return child;
        };
        // The popup is hidden once its parts are in, so that IsSavePopupOpen later tells whether
        // the browser itself opened it.
        if (savePopup)
        {
            auto* popup = add(mRoot, new SmartComponent("LocalPresetSavePopup"), {0, 0, 300, 120});
            if (editor)
                mEditor = static_cast<TextBox*>(
                    add(*popup, new TextBox("Save LocalPreset Name Editor", TextBoxAttributes{}), {10, 10, 280, 30}));
            if (ok)
                mOk = static_cast<Button*>(add(*popup, new Button("LocalPreset Save Buttons Ok", false), {10, 60, 80, 30}));
            if (cancel)
                mCancel = static_cast<Button*>(
                    add(*popup, new Button("LocalPreset Save Buttons Cancel", false), {100, 60, 80, 30}));
            popup->setVisible(false);
        }
        if (messagePopup)
        {
            auto* popup = new MessagePopup("MessagePopup", false);
            add(mRoot, popup, {300, 0, 300, 200});
            add(*popup, new Button("MessagePopup Title", false), {0, 0, 300, 30});
            auto* message = add(*popup, new SmartComponent("MessagePopup Message"), {10, 40, 280, 60});
            message->SetFont(juce::Font(16.0f));
            // Three buttons side by side: x is 20, 110 and 200, so the last one ends at 280 inside
            // the popup's width of 300.
            for (int i = 1; i <= 3; ++i)
                add(*popup, new Button("MessagePopup Buttons " + std::to_string(i), false),
                    {20 + 90 * (i - 1), 160, 80, 30});
            popup->UpdateAfterChildrenLoading();
            popup->setVisible(false);
            mMessage = popup;
        }
    }
    // Builds the browser through the registry, which also proves that its element name is
    // registered. Calling it again replaces both browser and manager while the popups below the
    // root stay, so one test can try other attributes. InitAfterAllGUILoaded is left to the caller
    // because some tests expect it to throw.
    LocalPresetComboboxBrowser& Make(const std::string& attributes = "show-save='1' show-preset-name='1'",
                                     int width = 160, int height = 26)
    {
        GuiTest::XmlFragment fragment("<localpresetcombobrowser " + attributes + "/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("localpresetcombobrowser",
                                                                              fragment.Root(), "lpcb", mContext);
        mBrowser.reset(dynamic_cast<LocalPresetComboboxBrowser*>(component.release()));
        EXPECT_NE(mBrowser, nullptr);
        mBrowser->setBounds(0, 300, width, height);
        mRoot.addAndMakeVisible(*mBrowser);
        mBrowser->UpdateAfterChildrenLoading();
        // The manager's handler attribute names "lpcb", so the browser is entered in the context
        // under that id before the manager is created.
        mContext.mComponents["lpcb"] = mBrowser.get();
        GuiTest::XmlFragment manager(R"(<localpresetmanager extension="lpx" path="fx" handler="lpcb" show-subfolders="1">
            <controlled-block preset-name-param="20"><controlled param="1"/><controlled param="2"/></controlled-block>
            </localpresetmanager>)");
        mManager = LocalPresetManager::Create(manager.Root(), "lpm", mContext);
        return *mBrowser;
    }
    // The folder ends with a separator; callers append "User/..." or "Factory/..." directly.
    std::string Folder() const { return mManager->GetPresetFolder(); }
    // A preset of the values, moved into the factory folder when asked.
    void Preset(const std::string& name, float value, bool factory = false)
    {
        // The manager writes the file, so its format is the real one: the value is saved as "tmp",
        // read back, and written again under the wanted name. Preset("Live/D", 0.4f) ends as
        // User/Live/D.lpx holding 0.4.
        mParams.values[1] = value;
        ASSERT_TRUE(mManager->SavePreset("tmp", 0, false));
        std::ifstream in(Folder() + "User/tmp.lpx");
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        // The quotes are part of the match, hence the length of 6 for "User" with its quotes. Only
        // the first occurrence is changed.
        if (factory)
            body.replace(body.find("\"User\""), 6, "\"Factory\"");
        const std::string path = Folder() + (factory ? "Factory/" : "User/") + name + ".lpx";
        // A name such as "Live/D" needs its subfolder made before the file can be opened.
        fs::create_directories(fs::path(path).parent_path());
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(path) << body;
        // The helper file must go before the entries are listed, or "tmp" would turn up as a user
        // preset and shift the ids.
        fs::remove(Folder() + "User/tmp.lpx");
        // Back to zero, so that a later non-zero value can only come from a load.
        mParams.values[1] = 0.0f;
    }
    void StandardPresets()
    {
        // Values rise with the menu order: A 0.1, B 0.2, C 0.3 and D 0.4. A loaded value therefore
        // identifies its preset.
        Preset("A", 0.1f, true);
        Preset("B", 0.2f, true);
        Preset("C", 0.3f);
        Preset("Live/D", 0.4f);
        // Called after all four files are on disk, so that the entries cover them.
        mManager->AddPresetEntries();
        mParams.data[kNameParam].assign(16, '\0'); // the helper's saves named the target "tmp"
    }
    // Opens the menu; the runner sees it and answers a choice.
    void Choose(const std::function<int(LocalPresetPopupMenu&)>& runner)
    {
        // The runner takes the place of the real popup and returns the chosen id, or 0 when
        // nothing is chosen. It runs inside the mouseDown below, so what it captured can be
        // checked as soon as Choose returns.
        mBrowser->SetMenuRunner([runner](LocalPresetPopupMenu& menu, juce::Component&) { return runner(menu); });
        mBrowser->mouseDown(WidgetTest::MouseAt(*mBrowser, 5, 5));
    }
    void ClickPopupButton(int index)
    {
        // The index counts from 0. For the delete question, 0 is "Ok" and 1 is "Cancel".
        Button* button = mMessage->GetButton(static_cast<std::size_t>(index));
        // No real pointer rests on the button in a test, so the hover state is forced before the
        // press and release.
        button->SetForcedHover(true);
        button->mouseDown(WidgetTest::MouseAt(*button, 2, 2));
        button->mouseUp(WidgetTest::MouseAt(*button, 2, 2));
    }
    std::string PopupText() const
    {
        return mMessage->GetTitleButton()->GetText() + ": " + mMessage->GetMessage()->GetText();
    }
    void SaveAs(const std::string& name)
    {
        // The id is asked for while the menu is open, because it depends on the number of presets
        // listed: with four presets "Save As" is 6.
        Choose([this](LocalPresetPopupMenu&) { return mBrowser->GetSaveAsId(); });
        ASSERT_TRUE(mBrowser->IsSavePopupOpen());
        mEditor->SetTextBoxText(name);
        // The click is reported straight to the browser, without passing through the button's own
        // mouse handling.
        mBrowser->onSmartComponentClicked(mOk, WidgetTest::MouseAt(*mOk, 2, 2));
    }

    // Declared first and so destroyed last: the manager goes first, then the browser, and the root
    // they were shown in after both.
    SmartComponent mRoot{"root"};
    std::unique_ptr<LocalPresetComboboxBrowser> mBrowser;
    std::unique_ptr<LocalPresetManager> mManager;
    // These four pointers are not owned by the fixture, and stay null until BuildPopups has made
    // the part in question.
    TextBox* mEditor = nullptr;
    Button* mOk = nullptr;
    Button* mCancel = nullptr;
    MessagePopup* mMessage = nullptr;
};

// Ids run through factory and user presets without a gap, and the selected index is the id less
// one: choosing 4 selects index 3, which is D. "Save" and "Save As" take the next two ids.
TEST_F(LocalPresetComboTest, TheMenuListsFactoryThenUserPresetsAndLoadsTheChoice)
{
    BuildPopups();
    LocalPresetComboboxBrowser& browser = Make();
    StandardPresets();
    browser.InitAfterAllGUILoaded(&mRoot);
    EXPECT_EQ(browser.GetText(), "None");
    std::vector<std::string> lines;
    Choose([&](LocalPresetPopupMenu& menu) {
        lines = Lines(menu);
        return 4;
    });
    EXPECT_THAT(lines, ElementsAre("1 A", "2 B", "separator", "3 C user", "header Live", "4 D user", "separator",
                                   "5 Save off", "6 Save As"));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.4f);
    EXPECT_EQ(browser.GetSelectedIndex(), 3);
    EXPECT_EQ(browser.GetCurrentPresetName(), "D");
    EXPECT_EQ(browser.GetText(), "D");
    // A user preset shown: "Save" is enabled and the entry ticked.
    Choose([&](LocalPresetPopupMenu& menu) {
        lines = Lines(menu);
        return 0;
    });
    // Positions in lines count headers and separators too: D is the sixth line although its id is
    // 4, and "Save" is the eighth although its id is 5.
    EXPECT_EQ(lines[5], "4 D user ticked");
    EXPECT_EQ(lines[7], "5 Save");
    // A factory preset shown: greyed again.
    Choose([](LocalPresetPopupMenu&) { return 1; });
    Choose([&](LocalPresetPopupMenu& menu) {
        lines = Lines(menu);
        return 0;
    });
    // Choosing A moved the tick from D to A and, as A is a factory preset, greyed "Save" again.
    EXPECT_EQ(lines[0], "1 A ticked");
    EXPECT_EQ(lines[7], "5 Save off");
}

// A press on the icon also closes the menu with the entry's id, so the runner returns that id in
// both cases. What differs is the delete request noted in the menu, which makes the browser ask
// instead of load.
TEST_F(LocalPresetComboTest, TheDeleteIconAsksFirstAndFactoryPresetsStay)
{
    BuildPopups();
    LocalPresetComboboxBrowser& browser = Make();
    StandardPresets();
    browser.InitAfterAllGUILoaded(&mRoot);
    const auto pressRight = [](LocalPresetPopupMenu& menu, int id) {
        LocalPresetPopupItem* entry = menu.FindEntry(id);
        // No real menu lays the item out here, so it gets a size before the press. At a width of
        // 200, x = 190 lies at 95 percent, well inside the icon's part.
        entry->setSize(200, 20);
        entry->mouseDown(WidgetTest::MouseAt(*entry, 190, 10));
        return id;
    };
    // A factory entry has no delete icon: the click loads it.
    Choose([&](LocalPresetPopupMenu& menu) { return pressRight(menu, 2); });
    EXPECT_FALSE(mMessage->isVisible());
    EXPECT_FLOAT_EQ(mParams.values[1], 0.2f);
    // A user entry asks; "Cancel" keeps the file, "Ok" removes it.
    Choose([&](LocalPresetPopupMenu& menu) { return pressRight(menu, 3); });
    ASSERT_TRUE(mMessage->isVisible());
    EXPECT_EQ(PopupText(), "Delete Preset: Are you sure you want to remove this preset ?");
    ClickPopupButton(1);
    EXPECT_TRUE(fs::exists(Folder() + "User/C.lpx"));
    // The menu is opened again since the first request ended with "Cancel"; each opening builds
    // new entries.
    Choose([&](LocalPresetPopupMenu& menu) { return pressRight(menu, 3); });
    ClickPopupButton(0);
    EXPECT_FALSE(fs::exists(Folder() + "User/C.lpx"));
    // User names keep their subfolder in the manager's list, while the menu shows "D" under the
    // header "Live".
    EXPECT_THAT(mManager->GetUserNames(), ElementsAre("Live/D"));
    // 0.2 is the value of B, loaded at the start of this test. C holds 0.3, so a load in place of
    // the question would show here.
    EXPECT_FLOAT_EQ(mParams.values[1], 0.2f) << "nothing loaded";
}

TEST_F(LocalPresetComboTest, SaveAsWritesANewUserPresetOnce)
{
    BuildPopups();
    LocalPresetComboboxBrowser& browser = Make();
    StandardPresets();
    browser.InitAfterAllGUILoaded(&mRoot);
    mParams.values[1] = 0.7f;
    SaveAs("Bright");
    EXPECT_FALSE(browser.IsSavePopupOpen());
    EXPECT_TRUE(fs::exists(Folder() + "User/Bright.lpx"));
    EXPECT_EQ(mEditor->GetEditorText(), "");
    // The user presets are now Bright, C and Live/D. After the two factory entries Bright stands
    // at index 2, which is id 3 in the menu.
    EXPECT_EQ(browser.GetSelectedIndex(), 2);
    EXPECT_EQ(browser.GetText(), "Bright");
    // The same name again must end in a message instead of replacing the file.
    SaveAs("Bright");
    EXPECT_EQ(PopupText(), "Error: Preset already existing. Please choose another name.");
    // Cancel saves nothing.
    Choose([this](LocalPresetPopupMenu&) { return mBrowser->GetSaveAsId(); });
    mEditor->SetTextBoxText("Other");
    browser.onSmartComponentClicked(mCancel, WidgetTest::MouseAt(*mCancel, 2, 2));
    EXPECT_FALSE(fs::exists(Folder() + "User/Other.lpx"));
    // "Save" writes over the shown user preset.
    mParams.values[1] = 0.9f;
    // Bright is still the shown preset, because neither the refused name nor the cancelled popup
    // changed the selection. "Save" therefore writes 0.9 into Bright.
    Choose([this](LocalPresetPopupMenu&) { return mBrowser->GetSaveId(); });
    // Cleared before the reload, so that 0.9 can only come from the file that was just written.
    mParams.values[1] = 0.0f;
    Choose([](LocalPresetPopupMenu&) { return 3; });
    EXPECT_FLOAT_EQ(mParams.values[1], 0.9f);
}

TEST_F(LocalPresetComboTest, ASaveAsNameThatIsNotOneFileIsRefusedWithAMessage)
{
    BuildPopups();
    LocalPresetComboboxBrowser& browser = Make();
    StandardPresets();
    browser.InitAfterAllGUILoaded(&mRoot);
    struct Case
    {
        std::string name;
        std::string message;
    };
    // The empty name has a message of its own. The others share one, of which only the beginning
    // is compared: they hold a slash, a backslash or just two dots.
    const std::vector<Case> cases = {
        {"", "Error: Please enter a preset name."},
        {"a/b", "Error: A preset name cannot contain"},
        {"..", "Error: A preset name cannot contain"},
        {"../../escape", "Error: A preset name cannot contain"},
        {"x\\..\\y", "Error: A preset name cannot contain"},
    };
    for (const Case& c : cases)
    {
        // Hidden before every case; otherwise the popup of the previous case would satisfy the
        // visibility check.
        mMessage->setVisible(false);
        SaveAs(c.name);
        EXPECT_TRUE(mMessage->isVisible()) << c.name;
        EXPECT_THAT(PopupText(), HasSubstr(c.message)) << c.name;
        EXPECT_EQ(mEditor->GetEditorText(), "") << c.name;
    }
    EXPECT_THAT(mManager->GetUserNames(), ElementsAre("C", "Live/D"));
    // Joined to the user folder, "../../escape" would be User/../../escape.lpx, one level above
    // the preset folder. Both that place and the preset folder itself must stay empty of it.
    EXPECT_FALSE(fs::exists(Folder() + "escape.lpx"));
    EXPECT_FALSE(fs::exists(Folder() + "../escape.lpx"));
}

// Leaves out one part at a time and expects InitAfterAllGUILoaded to throw with that part's name
// in the text.
TEST_F(LocalPresetComboTest, MissingPartsFailTheBuildNamingThem)
{
    struct Case
    {
        std::vector<bool> parts; // editor, ok, cancel, save popup, message popup
        std::string error;
    };
    const std::vector<Case> cases = {
        {{false, true, true, true, true}, "text box \"Save LocalPreset Name Editor\" not found in LocalPresetSavePopup"},
        {{true, false, true, true, true}, "button \"LocalPreset Save Buttons Ok\" not found"},
        {{true, true, false, true, true}, "button \"LocalPreset Save Buttons Cancel\" not found"},
        {{true, true, true, false, true}, "Mandatory component local preset save popup not found"},
        {{true, true, true, true, false}, "Mandatory component MessagePopup not found"},
    };
    for (const Case& c : cases)
    {
        // The browser was added to the root as a JUCE child only, so the loop over the smart
        // children does not reach it. It is dropped first, while the popups it may refer to still
        // exist.
        mBrowser.reset();
        mManager.reset();
        // Removal shrinks the list that is being read, so the last child is taken each time until
        // none is left.
        while (mRoot.GetSmartChildren().size() > 0)
            mRoot.RemoveSmartChild(mRoot.GetSmartChildren().back().mName);
        BuildPopups(c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.parts[4]);
        Make();
        // This text stays when nothing is thrown, and then fails the comparison below with a
        // readable result.
        std::string error = "built";
        try
        {
            mBrowser->InitAfterAllGUILoaded(&mRoot);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        EXPECT_THAT(error, HasSubstr(c.error));
    }
    // Without a manager.
    GuiTest::XmlFragment fragment("<localpresetcombobrowser/>");
    auto lone = LocalPresetComboboxBrowser::Create(fragment.Root(), "lone", mContext);
    EXPECT_THROW(lone->InitAfterAllGUILoaded(&mRoot), Velmora::CException);
}

TEST_F(LocalPresetComboTest, NamesFromTheTargetAndOtherTargetsIgnored)
{
    BuildPopups();
    LocalPresetComboboxBrowser& browser = Make();
    StandardPresets();
    browser.InitAfterAllGUILoaded(&mRoot);
    // The first argument is the target. This browser belongs to target 0, so the name reported for
    // target 1 must leave the text alone.
    browser.OnPresetNameChanged(1, "B");
    EXPECT_EQ(browser.GetText(), "None");
    browser.OnPresetNameChanged(0, "B");
    EXPECT_EQ(browser.GetSelectedIndex(), 1);
    EXPECT_EQ(browser.GetText(), "B");
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(browser.GetSlot("UnselectPreset", entry));
    // The name is padded to the full 16 bytes: one letter and 15 zero bytes. The slot must bring
    // all 16 back to zero.
    mParams.data[kNameParam] = std::string("B") + std::string(15, '\0');
    // any_cast succeeds only for exactly the stored type, so this also fixes the slot's signature
    // as a function without arguments.
    boost::any_cast<std::function<void()>>(entry.mValue)();
    EXPECT_EQ(browser.GetSelectedIndex(), -1);
    EXPECT_EQ(mParams.data[kNameParam], std::string(16, '\0'));
    EXPECT_EQ(browser.GetText(), "None");

    // With "show-preset-name" off the text never changes.
    Make("show-save='1'");
    mBrowser->InitAfterAllGUILoaded(&mRoot);
    mBrowser->OnPresetNameChanged(0, "A");
    // Empty, and not "None" either: with the attribute off, even the text for no selection is left
    // out.
    EXPECT_EQ(mBrowser->GetText(), "");
}

TEST_F(LocalPresetComboTest, TheControlledFormFollowsItsParameter)
{
    // Four steps with an offset of 1. The expected targets agree with value times 4 less 1, held
    // at 0: 0.75 gives 3 - 1 = 2, 0.25 gives 1 - 1 = 0, and 0 stays at 0 instead of becoming -1.
    mParams.discrete[30] = 4;
    GuiTest::XmlFragment fragment("<localpresetcombobrowser_controlled param='30' target-id-offset='1'/>");
    auto component = DirovirarizOV::ComponentRegistry::Instance().Create("localpresetcombobrowser_controlled",
                                                                          fragment.Root(), "ctl", mContext);
    auto* controlled = dynamic_cast<LocalPresetComboboxBrowserControlled*>(component.get());
    ASSERT_NE(controlled, nullptr);
    for (const auto& [value, target] : {std::pair{0.0f, 0u}, std::pair{0.25f, 0u}, std::pair{0.75f, 2u}})
    {
        mParams.SetFromHost(30, value);
        EXPECT_EQ(controlled->GetTargetIndex(), target) << value;
    }
    // Without an entry in discrete the parameter has no steps to map to targets, and creating the
    // widget must throw.
    mParams.discrete.erase(31);
    GuiTest::XmlFragment continuous("<localpresetcombobrowser_controlled param='31'/>");
    EXPECT_THROW(DirovirarizOV::ComponentRegistry::Instance().Create("localpresetcombobrowser_controlled",
                                                                      continuous.Root(), "c2", mContext),
                 Velmora::CException);
}

TEST_F(LocalPresetComboTest, PaintedAtTwoSizes)
{
    // The GUI's icon font, built beside the bundle.
    ASSERT_TRUE(fs::exists(HALX_ICON_FONT));
    // The font has to be in the resource folder before the first paint. Overwriting lets the test
    // run again over files left behind.
    fs::create_directories(mRes + "fonts");
    fs::copy_file(HALX_ICON_FONT, mRes + "fonts/Velmora.ttf", fs::copy_options::overwrite_existing);
    BuildPopups();
    // The second size doubles the first, and the font heights follow the height, so layouts that
    // do not scale show up in the reference images.
    for (const auto& [width, height] : {std::pair{160, 26}, std::pair{320, 52}})
    {
        Make("show-save='1' show-preset-name='1' browser-hover-color='FF2A6FB0'", width, height);
        mBrowser->SetBackgroundColour(juce::Colour(0xff24282c));
        mBrowser->SetTextColour(juce::Colour(0xffe8e8e8));
        mBrowser->SetFont(juce::Font(static_cast<float>(height) * 0.6f));
        StandardPresets();
        mBrowser->InitAfterAllGUILoaded(&mRoot);
        mBrowser->OnPresetNameChanged(0, "C");
        const juce::Image image = GuiTest::PaintToImage(*mBrowser);
        WidgetTest::SaveReference(image, "localpresetcombo_" + std::to_string(width) + ".png");
        EXPECT_EQ(GuiTest::Pixel(image, 1, 1), 0xFF24282Cu);
        // One menu entry of each kind, as the menu shows them.
        LocalPresetPopupMenu::Style style;
        style.hoverColour = juce::Colour(0xff2a6fb0);
        style.textColour = juce::Colour(0xffd0d0d0);
        style.selectedTextColour = juce::Colours::white;
        style.font = juce::Font(static_cast<float>(height) * 0.5f);
        style.itemHeight = height;
        LocalPresetPopupMenu menu(style);
        menu.AddPresetItem(1, "Factory pad", false, false);
        menu.AddPresetItem(2, "My lead", true, true);
        // Two rows, factory entry on top and user entry below, each painted on its own and copied
        // to y = 0 and y = height.
        juce::Image entries(juce::Image::ARGB, width, 2 * height, true);
        for (int i = 0; i < 2; ++i)
        {
            LocalPresetPopupItem* item = menu.GetEntries()[static_cast<std::size_t>(i)];
            item->setSize(width, height);
            const juce::Image one = GuiTest::PaintToImage(*item);
            juce::Graphics g(entries);
            g.drawImageAt(one, 0, i * height);
        }
        WidgetTest::SaveReference(entries, "localpresetmenu_" + std::to_string(width) + ".png");
        // The user entry carries the delete glyph in its right part, the factory entry none.
        const auto glyphPixels = [&](int row) {
            // Counts near-white pixels in the right 12 percent, from x = 140 at a width of 160.
            // Only the white of the ticked entry passes 0.9: the factory text (0xd0) has a
            // brightness of about 0.82 and the lightened background about 0.74.
            int count = 0;
            for (int y = row * height; y < (row + 1) * height; ++y)
                for (int x = static_cast<int>(0.88 * width); x < width; ++x)
                    count += entries.getPixelAt(x, y).getBrightness() > 0.9f ? 1 : 0;
            return count;
        };
        EXPECT_GT(glyphPixels(1), 0);
        EXPECT_EQ(glyphPixels(0), 0);
        // The ticked entry's background is the hover colour lightened.
        const auto up = [](int c) { return static_cast<juce::uint8>(static_cast<int>(255 - (255 - c) * 0.8333333)); };
        // Each channel moves a sixth of the way to 255, as Colour::brighter(0.2f) does: 42, 111
        // and 176 become 77, 135 and 189. The pixel sits in the left corner of the second row,
        // away from the text.
        EXPECT_EQ(GuiTest::Pixel(entries, 2, height + 2), juce::Colour(up(0x2a), up(0x6f), up(0xb0)).getARGB());
    }
}

} // namespace
