// MIDI learn in a built GUI: the builder's learn dialog opened by the root view, the learn
// overlay of a real bound button, and the configuration menu with its save popup, message
// popup and file choosers behind their seams; every record the audio component would receive.
#include "midilearnguisupport.h"
#include "jucevelmoralib/src/widgets/tests/widgettestsupport.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/midi/midiassigndialog.h"
#include "jucevelmoralib/src/widgets/midi/toolbarmidiconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using namespace MidiLearnTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Builds a synthetic left-button event at a position local to the component, which is both the
// event's component and its originator. It counts as one click without a drag.
juce::MouseEvent Click(juce::Component& component, int x, int y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {float(x), float(y)},
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), {float(x), float(y)},
                            juce::Time::getCurrentTime(), 1, false);
}

// Runs a whole click by calling the handlers directly, so no message loop is needed. Hover is
// forced first because the synthetic events do not move the real pointer over the button. A null
// button fails the test, but the fatal assertion leaves just this helper and the calling test goes
// on.
void Press(SmartComponent* button)
{
    ASSERT_NE(button, nullptr);
    button->SetForcedHover(true);
    button->mouseDown(Click(*button, 2, 2));
    button->mouseUp(Click(*button, 2, 2));
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a comparison
// with expected text still fails.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Parameters named "p<N>" are id N.
class Builder : public UIBuilder
{
public:
    // Passes the test's manager and root to the real builder, so the XML is parsed by production
    // code while parameter controllers come from the test generator.
    Builder(SmartComponent* root, Params& params, IMidiAssignmentManager* manager)
        : UIBuilder(nullptr, manager, root, 0)
        , mGenerator(params)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner, IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    // "p7" gives 7. A lone "p" or text with another first letter gives 0xFFFFFFFF. Text such as
    // "px" would make std::stoi throw, so test XML must put digits after the p.
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        return text.size() > 1 && text[0] == 'p' ? static_cast<std::uint32_t>(std::stoi(text.substr(1))) : 0xFFFFFFFFu;
    }

private:
    Generator mGenerator;
};

// The titles are lookup keys, so they must match exactly, spaces included. The name editor here is
// just an empty holder: Build() puts a real juce::TextEditor into it.
const char* const kSavePopup = R"(
    <smartcomponent title="MidiSavePopup" x="300" y="200" w="300" h="150">
      <smartcomponent title="Save MidiConfig Name Editor" x="10" y="10" w="200" h="30"/>
      <button title="MidiConfig Save Buttons Ok" x="10" y="100" w="60" h="30"/>
      <button title="MidiConfig Save Buttons Cancel" x="100" y="100" w="60" h="30"/>
    </smartcomponent>)";
const char* const kMessagePopup = R"(
    <message-popup title="MessagePopup" x="300" y="200" w="300" h="200">
      <button title="MessagePopup Title" x="0" y="0" w="300" h="30"/>
      <smartcomponent title="MessagePopup Message" x="10" y="40" w="280" h="60"/>
      <button title="MessagePopup Buttons 1" x="10" y="160" w="80" h="30"/>
      <button title="MessagePopup Buttons 2" x="110" y="160" w="80" h="30"/>
      <button title="MessagePopup Buttons 3" x="210" y="160" w="80" h="30"/>
    </message-popup>)";

// A copy of what one menu entry shows, kept so that tests can inspect the menu after the
// juce::PopupMenu itself is gone. Separators are stored as "-" and section headers with a leading
// "# ", both with id 0 and both flags false.
struct MenuLine
{
    std::string text;
    int id;
    bool enabled, ticked;
    bool operator==(const MenuLine&) const = default;
};

// Lets gtest print readable failures. The flags come out as 0 or 1, so an enabled, unticked "Mine"
// with id 6 prints as {Mine,6,1,0}.
std::ostream& operator<<(std::ostream& out, const MenuLine& line)
{
    return out << "{" << line.text << "," << line.id << "," << line.enabled << "," << line.ticked << "}";
}

// Builds a small real GUI from XML and drives it through the menu button, with the menu and file
// choosers replaced by lambdas that record their arguments and return preset answers. The usual
// order is to fill mManager, call Build(), drop the records of the build with Records(), then
// Choose() an item and compare the new records. Seams and builder services are global, so TearDown
// has to put them back for the next test.
class MidiGuiTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: the log configuration below is written into mDir.
        LoggedTest::SetUp();
        // The menu's log lines are the "midi" category's.
        Velmora::CLog::GetInstance()->SetOutput(nullptr);
        // The logger is dropped so that Configure() below works on a new instance with the "midi"
        // category enabled. The sink is detached beforehand and attached again once the new
        // instance is configured.
        Velmora::CLog::DestroyInstance();
        BtTest::WriteFile(mDir / "log.conf", "internal debug\ndescription debug\ngui debug\nmidi debug\n");
        {
            // Keeps whatever the configuration prints to std::cout out of the test output. The
            // inner block ends the capture before the test body runs.
            BtTest::CoutCapture quiet;
            Velmora::CLog::GetInstance()->Configure(mDir / "log.conf", "");
        }
        Velmora::CLog::GetInstance()->SetOutput(&mSink);
        mSaved = WidgetTest::StubLookAndFeelServices();
        ToolbarMidiConfigSeams& seams = ToolbarMidiConfigSeams::Get();
        // Stands in for the real popup: it copies the items into mMenu and at once returns mChoice
        // as the picked id. The command therefore runs inside the button press, with no modal
        // loop. Clearing first means mMenu describes just the latest opening.
        seams.showMenu = [this](juce::PopupMenu& menu, juce::Component* target) {
            mMenu.clear();
            mMenuTarget = target;
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            {
                const juce::PopupMenu::Item& item = it.getItem();
                if (item.isSeparator)
                    mMenu.push_back({"-", 0, false, false});
                else if (item.isSectionHeader)
                    mMenu.push_back({"# " + item.text.toStdString(), 0, false, false});
                else
                    mMenu.push_back({item.text.toStdString(), item.itemID, item.isEnabled, item.isTicked});
            }
            return mChoice;
        };
        // Both chooser seams log their arguments joined by "|" and return mChosenFile. An empty
        // mChosenFile plays the part of a cancelled dialog.
        seams.chooseImportFile = [this](const std::string& title, const std::string& pattern) {
            mChooser.push_back(title + "|" + pattern);
            return mChosenFile;
        };
        seams.chooseExportFile = [this](const std::string& title, const std::string& folder, const std::string& pattern) {
            mChooser.push_back(title + "|" + folder + "|" + pattern);
            return mChosenFile;
        };
        // These ids cover the parameters used by the test configurations and by the Cutoff button,
        // which is bound to p7.
        mParams.assignable = {7, 8, 9, 10};
        mRoot.setSize(1000, 700);
    }
    void TearDown() override
    {
        // The builder goes first, while the stubbed services and seams are still in place. The
        // base tear-down comes last, mirroring SetUp.
        mBuilder.reset();
        UIBuilderServices::Get() = mSaved;
        ToolbarMidiConfigSeams::Get() = ToolbarMidiConfigSeams::Defaults();
        LoggedTest::TearDown();
    }
    // Writes the layout to a file and builds it into mRoot. Returns false when BuildUI fails, in
    // which case mToolbar stays null, or when no toolbar of the expected type is found. Each flag
    // leaves out one popup so that a test can check the build error. Configurations that the build
    // should publish must be current before this call.
    bool Build(bool savePopup = true, bool messagePopup = true)
    {
        std::string xml = R"(<rootnode>
  <sharedcomponents><dialog_midi_assign/></sharedcomponents>
  <components x="0" y="0" w="1000" h="700">
    <buttoncontrolled title="Cutoff" param="p7" x="500" y="300" w="60" h="50"/>
    <toolbar_midiconfig title="MidiToolbar" extension="prefmidi.xml" x="0" y="0" w="200" h="30">
      <button title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="30" h="30"/>
    </toolbar_midiconfig>)";
        if (savePopup)
            xml += kSavePopup;
        if (messagePopup)
            xml += kMessagePopup;
        xml += "\n  </components>\n</rootnode>";
        const std::string file = mDir / "gui/editor_gui.xml";
        fs::create_directories(fs::path(file).parent_path());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before BuildUI reads it.
        std::ofstream(file, std::ios::binary) << xml;
        mBuilder = std::make_unique<Builder>(&mRoot, mParams, &mManager);
        if (!mBuilder->BuildUI(file, "", false))
            return false;
        mToolbar = dynamic_cast<VelmoraToolbarMidiConfig*>(mBuilder->FindComponent("MidiToolbar"));
        mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        // The editor joins its holder after BuildUI has finished, so the toolbar has to be able to
        // find it later than the build.
        if (auto* holder = mBuilder->FindComponent("Save MidiConfig Name Editor"))
            holder->addAndMakeVisible(mNameEditor);
        return mToolbar != nullptr;
    }
    // A user configuration with cells (paramId, controller, channel).
    void AddConfig(const std::string& name, std::initializer_list<std::array<std::int32_t, 3>> cells)
    {
        MidiConfigRecord record;
        record.SetName(name);
        for (const auto& [paramId, controller, channel] : cells)
        {
            // The list gives the parameter first, but the cell is addressed by controller and
            // channel: {8, 129, 0} stores parameter 8 in Cell(129, 0). Channels count from 0.
            // Controller 128 stands for aftertouch and 129 for pitch bend.
            MidiAssignmentEntry& cell = record.Cell(controller, channel);
            cell.assigned = true;
            cell.paramId = paramId;
            cell.max = 127;
        }
        mManager.SetMIDIConfig(name, record);
    }
    // Opens the menu and picks an item in one step. The seam answers synchronously, so the command
    // has been carried out, or its popup opened, on return. Item 0 means the menu was closed
    // without a choice. Needs a successful Build().
    void Choose(int item)
    {
        mChoice = item;
        Press(mToolbar->GetMenuButton());
    }
    // Configuration items are numbered from kFirstConfigItem in the manager's name order. With A,
    // B and Bend and a first item of 5, "B" is item 6. An unknown name gives the id just past the
    // last configuration, so pass an existing one.
    int ItemOf(const std::string& name)
    {
        const auto names = mManager.GetMIDIConfigNames();
        return VelmoraToolbarMidiConfig::kFirstConfigItem +
               static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Returns the assignment records gathered since the last call and empties the lists, so
    // consecutive checks do not overlap. Tests also call it and ignore the result to drop what the
    // build published. Each record text starts with parameter, controller and channel.
    std::string Records()
    {
        std::string text = mParams.Records();
        mParams.records.clear();
        mParams.decoded.clear();
        // A record sent without notification adds a marker to the text, so the exact comparisons
        // in the tests also fail when a notification is missing.
        for (bool notified : mParams.recordNotified)
            if (!notified)
                text += "(not notified) ";
        mParams.recordNotified.clear();
        return text;
    }

    Params mParams;
    Manager mManager;
    SmartComponent mRoot{"root"};
    std::unique_ptr<Builder> mBuilder;
    UIBuilderServices mSaved;
    // Raw pointers into the built component tree, valid as long as the root keeps those
    // components. A test that removes one must stop using its pointer.
    VelmoraToolbarMidiConfig* mToolbar = nullptr;
    MessagePopup* mPopup = nullptr;
    // Adding it to the holder does not transfer ownership. It is declared after mRoot so that it
    // is destroyed first, and a JUCE component detaches itself from its parent when destroyed.
    juce::TextEditor mNameEditor;
    std::vector<MenuLine> mMenu;
    juce::Component* mMenuTarget = nullptr;
    int mChoice = 0;
    std::vector<std::string> mChooser;
    std::string mChosenFile;
};

// ---- the learn dialog and the overlay in the built GUI ----------------------------------------

TEST_F(MidiGuiTest, TheRootViewOpensTheBuildersDialogBesideAWidget)
{
    // An assignment is made in the current configuration, so one has to exist and be selected
    // before SetMIDICCAssigned can succeed here.
    mManager.SetMIDIConfig("Currently Used", MidiConfigRecord());
    mManager.SetCurrentMIDIConfig("Currently Used");
    ASSERT_TRUE(mManager.SetMIDICCAssigned(7, 7, 2));
    ASSERT_TRUE(Build());
    auto* dialog = dynamic_cast<ParamMidiAssignDialog*>(mBuilder->GetMidiAssignDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParentComponent(), &mRoot);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(dialog->GetEntries().size(), 2u);
    EXPECT_EQ(dialog->GetEntries()[0].mParamId, kRecordId);
    EXPECT_EQ(dialog->GetEntries()[1].mParamId, kLearnId);

    BaseView view("view", nullptr, mBuilder.get(), true);
    SmartComponent* cutoff = mBuilder->FindComponent("Cutoff");
    view.OpenMidiAssignDialog(7, cutoff);
    EXPECT_TRUE(dialog->isVisible());
    // Cutoff sits at (500, 300), so the dialog's corner lands at (170, 160), to the left of the
    // widget and above it.
    EXPECT_EQ(dialog->getPosition(), juce::Point<int>(500 - 330, 300 - 140));
    // Channels are stored from 0 and shown from 1: the assignment on channel 2 reads "Ch 3".
    EXPECT_EQ(dialog->GetControllerLabel().getText(), "CC# 7, Ch 3");
    // JUCE paints children in order, so the last child is the one drawn on top.
    EXPECT_EQ(mRoot.getChildren().getLast(), dialog) << "in front";
}

TEST_F(MidiGuiTest, ABoundButtonShowsItsControllerAndItsLearnTint)
{
    mManager.SetMIDIConfig("Currently Used", MidiConfigRecord());
    mManager.SetCurrentMIDIConfig("Currently Used");
    ASSERT_TRUE(Build());
    auto* cutoff = dynamic_cast<ButtonControlled*>(mBuilder->FindComponent("Cutoff"));
    ASSERT_NE(cutoff, nullptr);
    // A reference into the button's own entry: the changes made below act on the live widget, not
    // on a copy.
    MidiAssignable& learn = cutoff->GetEntries().front().mMidiAssignable;
    ASSERT_TRUE(learn.mMidiAssignable);
    ASSERT_NE(learn.mCCLabel, nullptr);

    // What the GUI parameter controller does when "MIDI Assign" goes above 0.
    learn.mMidiLearnOn = true;
    learn.mCCLabel->setVisible(true);
    juce::Image unassigned = GuiTest::PaintToImage(*cutoff);
    // The sample point is halfway across the 60 pixel wide button and well above the label text at
    // the bottom. The tint is half transparent, so small tolerances absorb the rounding of colour
    // values.
    const juce::Colour violet = unassigned.getPixelAt(30, 10);
    EXPECT_NEAR(violet.getAlpha(), 0x7F, 2);
    EXPECT_NEAR(violet.getRed(), 0x8A, 3);
    EXPECT_NEAR(violet.getBlue(), 0xE2, 3);

    // The assignment changes in the manager and the label is then refreshed by hand. Together they
    // turn the tint from violet to red, and the label shows controller 74 with channel 0 written
    // as [1].
    ASSERT_TRUE(mManager.SetMIDICCAssigned(7, 74, 0));
    learn.UpdateCCLabel(74, 0);
    EXPECT_EQ(learn.mCCLabel->GetText(), "74[1]");
    juce::Image assigned = GuiTest::PaintToImage(*cutoff);
    WidgetTest::SaveReference(assigned, "midilearn_overlay_assigned.png");
    WidgetTest::SaveReference(unassigned, "midilearn_overlay_unassigned.png");
    const juce::Colour red = assigned.getPixelAt(30, 10);
    EXPECT_NEAR(red.getRed(), 0xFF, 3);
    EXPECT_NEAR(red.getBlue(), 0, 3);
    // The label's black text along the bottom edge.
    int dark = 0;
    // Scans the 15 lowest rows over the full width. A handful of dark pixels is enough, so the
    // check does not depend on how a platform renders the font.
    for (int y = 35; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            dark += assigned.getPixelAt(x, y).getBrightness() < 0.3f;
    EXPECT_GT(dark, 5);
    learn.mMidiLearnOn = false;
    EXPECT_EQ(GuiTest::PaintToImage(*cutoff).getPixelAt(30, 10).getAlpha(), 0) << "nothing without a mode";
}

// ---- the configuration menu -------------------------------------------------------------------

TEST_F(MidiGuiTest, TheBuildFindsThePopupsAndPublishesTheCurrentConfigWhole)
{
    // The pitch-bend cell is added second but expected last: records come out in controller order
    // 1, 128, 129, not in the order of insertion. The configuration is made current before Build()
    // because the build itself publishes it.
    AddConfig("Mine", {{7, 1, 0}, {8, 129, 0}, {9, 128, 15}});
    mManager.SetCurrentMIDIConfig("Mine");
    ASSERT_TRUE(Build());
    EXPECT_EQ(mToolbar->GetExtension(), "prefmidi.xml");
    EXPECT_EQ(mToolbar->GetListenerName(), "MidiToolbar_Listener");
    ASSERT_NE(mToolbar->GetMenuButton(), nullptr);
    EXPECT_NE(mToolbar->GetSavePopup(), nullptr);
    EXPECT_NE(mToolbar->GetOkButton(), nullptr);
    EXPECT_NE(mToolbar->GetCancelButton(), nullptr);
    EXPECT_EQ(mToolbar->NameTextEditor(), &mNameEditor);
    EXPECT_EQ(mToolbar->GetMessagePopup(), mPopup);
    // Aftertouch and pitch-bend cells reach the audio side too.
    EXPECT_EQ(Records(), "{7,1,0,0,1,0} {9,128,15,0,1,0} {8,129,0,0,1,0} ");
}

TEST_F(MidiGuiTest, AMissingSavePopupStopsTheBuild)
{
    // A false result could have other causes, so the error text is checked too, to tie the failure
    // to the popup that was left out.
    EXPECT_FALSE(Build(false, true));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("Mandatory component midiconfig save popup not found"));
}

TEST_F(MidiGuiTest, AMissingMessagePopupStopsTheBuild)
{
    EXPECT_FALSE(Build(true, false));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("Mandatory component MessagePopup not found"));
}

TEST_F(MidiGuiTest, TheMenuListsTheCommandsAndTheConfigs)
{
    ASSERT_TRUE(Build());
    // Opens the menu without picking anything. With no user configuration, Delete and Export are
    // disabled while Save and Import stay available. The trailing space in the save text is part
    // of the match.
    Choose(0);
    EXPECT_EQ(mMenuTarget, mToolbar->GetMenuButton());
    EXPECT_THAT(mMenu, ElementsAre(MenuLine{"# MIDI Controller Configs", 0, false, false},
                                   MenuLine{"Save Current Config... ", 1, true, false},
                                   MenuLine{"Delete Current Config", 2, false, false}, MenuLine{"-", 0, false, false},
                                   MenuLine{"Import Config", 3, true, false},
                                   MenuLine{"Export Current Config", 4, false, false},
                                   MenuLine{"-", 0, false, false}))
        << "no user configuration";

    AddConfig("Default", {{7, 1, 0}});
    AddConfig("Mine", {{8, 2, 3}});
    mManager.SetCurrentMIDIConfig("Default");
    Choose(0);
    // Nine lines: the header, four commands, two separators and two configurations. Index 2 is
    // Delete, 5 is Export, and the configurations start at 7.
    ASSERT_EQ(mMenu.size(), 9u);
    EXPECT_FALSE(mMenu[2].enabled) << "Default cannot be deleted";
    EXPECT_TRUE(mMenu[5].enabled);
    EXPECT_EQ(mMenu[7], (MenuLine{"Default", 5, true, true}));
    EXPECT_EQ(mMenu[8], (MenuLine{"Mine", 6, true, false}));
    // Opening the menu logs the current configuration's assignments. "Default" was current for one
    // opening, hence a single line.
    EXPECT_EQ(CountMessages("[Current midi config] CC1-Ch0:Param 7"), 1);

    mManager.SetCurrentMIDIConfig("Mine");
    Choose(0);
    EXPECT_TRUE(mMenu[2].enabled);
    EXPECT_TRUE(mMenu[8].ticked);
    EXPECT_EQ(CountMessages("[Current midi config] CC2-Ch3:Param 8"), 1);
    // The records were not read earlier in this test, so this also shows that the build had
    // nothing to publish and that changing the manager directly sends nothing.
    EXPECT_EQ(Records(), "") << "looking changes nothing";
}

TEST_F(MidiGuiTest, SavingTakesTheTypedNameThroughOkReturnOrCancel)
{
    AddConfig("Mine", {{7, 1, 0}});
    mManager.SetCurrentMIDIConfig("Mine");
    ASSERT_TRUE(Build());
    SmartComponent* popup = mToolbar->GetSavePopup();
    // Closed by hand first, so that its visibility further down can be credited to the menu
    // command.
    popup->CloseComponent({});
    Records();

    Choose(VelmoraToolbarMidiConfig::kItemSave);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(mNameEditor.getText(), "Mine");
    EXPECT_TRUE(mToolbar->isTimerRunning());
    EXPECT_EQ(mToolbar->getTimerInterval(), 500);
    // Calls the timer callback directly instead of waiting 500 ms for a message loop. One call is
    // enough to stop the timer.
    mToolbar->timerCallback();
    EXPECT_FALSE(mToolbar->isTimerRunning());
    mNameEditor.setText("Live");
    Press(mToolbar->GetOkButton());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Live");
    EXPECT_TRUE(mManager.GetCurrentMIDIConfig().Cell(1, 0).IsAssigned()) << "a copy of the current one";
    EXPECT_TRUE(mManager.ExistsMIDIConfig("Mine"));

    Choose(VelmoraToolbarMidiConfig::kItemSave);
    mNameEditor.setText("Stage");
    // Return has to behave like the Ok button: it stores the typed name and closes the popup.
    mToolbar->textEditorReturnKeyPressed(mNameEditor);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Stage");

    Choose(VelmoraToolbarMidiConfig::kItemSave);
    mNameEditor.setText("Dropped");
    mToolbar->textEditorEscapeKeyPressed(mNameEditor);
    EXPECT_FALSE(popup->isVisible());
    // Escape also empties the editor, so the dropped name is not left behind.
    EXPECT_EQ(mNameEditor.getText(), "");
    EXPECT_EQ(mNameEditor.getCaretPosition(), 0);

    Choose(VelmoraToolbarMidiConfig::kItemSave);
    mNameEditor.setText("AlsoDropped");
    Press(mToolbar->GetCancelButton());
    EXPECT_FALSE(popup->isVisible());
    // The timer started by the menu command has not fired here, so it is the cancel path that must
    // stop it.
    EXPECT_FALSE(mToolbar->isTimerRunning());
    // The accepted names follow in the order they were saved, and neither dropped name was stored.
    EXPECT_THAT(mManager.GetMIDIConfigNames(), ElementsAre("Mine", "Live", "Stage"));
    EXPECT_EQ(Records(), "") << "same content: nothing to tell the audio side";
}

TEST_F(MidiGuiTest, AReservedOrUsedNameAsksFirst)
{
    AddConfig("Mine", {{7, 1, 0}});
    AddConfig("Other", {{8, 2, 0}});
    mManager.SetCurrentMIDIConfig("Mine");
    ASSERT_TRUE(Build());

    for (const char* reserved : {"Empty", "Default"})
    {
        SCOPED_TRACE(reserved);
        // The command is chosen again for each reserved name, so each round starts from a newly
        // opened save popup.
        Choose(VelmoraToolbarMidiConfig::kItemSave);
        mNameEditor.setText(reserved);
        mToolbar->ConfirmSave();
        EXPECT_TRUE(mPopup->isVisible());
        EXPECT_EQ(mPopup->GetTitleButton()->GetText(), "Save Current Config... ");
        EXPECT_EQ(mPopup->GetMessage()->GetText(), "This config name is reserved");
        EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");
        // A plain notice has one answer, so the second button must be hidden even though the same
        // popup shows two for a question.
        EXPECT_FALSE(mPopup->GetButton(1)->isVisible());
        Press(mPopup->GetButton(0));
        EXPECT_FALSE(mPopup->isVisible());
        EXPECT_THAT(mManager.GetMIDIConfigNames(), ElementsAre("Mine", "Other"));
    }

    // The current configuration's content saved over another one after asking.
    Choose(VelmoraToolbarMidiConfig::kItemSave);
    mNameEditor.setText("Other");
    mToolbar->ConfirmSave();
    EXPECT_EQ(mPopup->GetMessage()->GetText(), "This config name is already in use. Overwrite ?");
    EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Overwrite");
    EXPECT_EQ(mPopup->GetButton(1)->GetText(), "Cancel");
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Mine") << "nothing before the answer";
    Press(mPopup->GetButton(0));
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Other");
    // Overwriting replaces the whole content instead of merging: the cell from "Mine" is present
    // and the former cell (2, 0) of "Other" is gone. The name list keeps its two entries.
    EXPECT_TRUE(mManager.GetMIDIConfig("Other").Cell(1, 0).IsAssigned());
    EXPECT_FALSE(mManager.GetMIDIConfig("Other").Cell(2, 0).IsAssigned());
    EXPECT_THAT(mManager.GetMIDIConfigNames(), ElementsAre("Mine", "Other"));
}

// A typed name longer than a stored name is cut: when the cut name is in use, the save asks
// first, and Cancel keeps the configuration.
TEST_F(MidiGuiTest, ATooLongNameThatCutsToAUsedOneAsksFirst)
{
    // The longest name that can be stored. Typing three more letters below gives a different text
    // that is cut back to this one, so comparing just the typed text would miss the clash and
    // overwrite without asking.
    const std::string used(kMidiConfigNameSize - 1, 'L');
    AddConfig("Mine", {{7, 1, 0}});
    AddConfig(used, {{8, 2, 0}});
    mManager.SetCurrentMIDIConfig("Mine");
    ASSERT_TRUE(Build());

    Choose(VelmoraToolbarMidiConfig::kItemSave);
    mNameEditor.setText(used + "LLL");
    mToolbar->ConfirmSave();
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetMessage()->GetText(), "This config name is already in use. Overwrite ?");
    Press(mPopup->GetButton(1));
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Mine");
    // After Cancel the stored configuration still has its own cell and none from "Mine".
    EXPECT_TRUE(mManager.GetMIDIConfig(used).Cell(2, 0).IsAssigned());
    EXPECT_FALSE(mManager.GetMIDIConfig(used).Cell(1, 0).IsAssigned());
}

TEST_F(MidiGuiTest, SwitchingClearsTheOldAssignmentsThenSendsTheNewOnes)
{
    AddConfig("A", {{7, 1, 0}, {8, 129, 0}});
    AddConfig("B", {{9, 2, 3}});
    AddConfig("Bend", {{10, 129, 0}});
    mManager.SetCurrentMIDIConfig("A");
    ASSERT_TRUE(Build());
    Records();
    // Range and relative mode are set on the current configuration, so B is made current for a
    // moment and A is restored. These manager calls bypass the toolbar and send no records, which
    // leaves the switch from A to B for the menu to perform.
    mManager.SetCurrentMIDIConfig("B");
    mManager.SetMIDICCMinMax(0.25f, 0.5f, 2, 3);
    mManager.SetMIDICCRelative(true, 2, 3);
    mManager.SetCurrentMIDIConfig("A");

    Choose(ItemOf("B"));
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "B");
    // Taken once B is current, so the expected record is derived from the stored cell, with its
    // relative flag and changed range.
    const MidiAssignmentMessage b = mManager.BuildAssignmentMessage(9, 2, 3);
    // The expected order is a release with controller and channel -1 for each old parameter, then
    // one record with all three ids at -1, then the new assignments. Sending new ones before the
    // releases could lose a parameter that both configurations use.
    EXPECT_EQ(Records(), "{7,-1,-1,0,1,0} {8,-1,-1,0,1,0} {-1,-1,-1,0,1,0} " + Describe(b) + " ");
    EXPECT_EQ(b.relative, 1);
    // The range is stored in MIDI steps: 0.25 * 127 = 31.75 is kept as 32, so the minimum comes
    // back as 32/127 and not exactly 0.25.
    EXPECT_FLOAT_EQ(b.min, 32.0f / 127.0f);

    // A configuration whose only assignment is on pitch bend is sent too.
    Choose(ItemOf("Bend"));
    EXPECT_EQ(Records(), "{9,-1,-1,0,1,0} {-1,-1,-1,0,1,0} {10,129,0,0,1,0} ");
}

TEST_F(MidiGuiTest, DeletingAsksThenTheConfigThatBecomesCurrentIsSent)
{
    // Two assignments against one in B exercise both the plural and the singular wording of the
    // final message. One of them is on aftertouch, so it has to be counted and released as well.
    AddConfig("A", {{7, 1, 0}, {8, 128, 4}});
    AddConfig("B", {{9, 2, 3}});
    mManager.SetCurrentMIDIConfig("A");
    ASSERT_TRUE(Build());
    Records();

    Choose(VelmoraToolbarMidiConfig::kItemDelete);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetTitleButton()->GetText(), "Delete Current Config");
    EXPECT_EQ(mPopup->GetMessage()->GetText(), "Are you sure you want to delete this config?");
    EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");
    EXPECT_EQ(mPopup->GetButton(1)->GetText(), "Cancel");
    Press(mPopup->GetButton(1));
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_TRUE(mManager.ExistsMIDIConfig("A"));
    // Cancelling leaves the audio side untouched: no release is sent before the answer.
    EXPECT_EQ(Records(), "");

    Choose(VelmoraToolbarMidiConfig::kItemDelete);
    Press(mPopup->GetButton(0));
    EXPECT_FALSE(mManager.ExistsMIDIConfig("A"));
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "B");
    EXPECT_EQ(Records(), "{7,-1,-1,0,1,0} {8,-1,-1,0,1,0} {-1,-1,-1,0,1,0} {9,2,3,0,1,0} ");
    // It says what it did: the config gone, the assignments released, the config current now.
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetTitleButton()->GetText(), "Delete Current Config");
    EXPECT_EQ(mPopup->GetMessage()->GetText(),
              "\"A\" is deleted and its 2 controller assignments are released. The current config is now \"B\", with "
              "1 controller assignment.");
    EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");
    EXPECT_FALSE(mPopup->GetButton(1)->isVisible());
    Press(mPopup->GetButton(0));
    EXPECT_FALSE(mPopup->isVisible());
    // Answering the notice must not run the delete action a second time on the configuration that
    // has become current.
    EXPECT_TRUE(mManager.ExistsMIDIConfig("B"));
}

TEST_F(MidiGuiTest, ExportWritesOneNamedConfigAndAFailedWriteKeepsTheOldFile)
{
    AddConfig("A", {{7, 1, 0}});
    mManager.SetCurrentMIDIConfig("A");
    ASSERT_TRUE(Build());
    mChosenFile = mDir / "MyKeys.xml";
    // An existing file at the target shows that a successful export replaces it.
    BtTest::WriteFile(mChosenFile, "old");
    Choose(VelmoraToolbarMidiConfig::kItemExport);
    const std::string home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    EXPECT_THAT(mChooser, ElementsAre("Export MIDI Configuration|" + home + "|*.prefmidi.xml"));
    // A separate manager reads the file back, so the check covers what was written and not what is
    // still in memory.
    Manager reader;
    ASSERT_TRUE(reader.ImportMIDIConfigFromFile(mChosenFile));
    // The exported configuration takes its name from the file: "A" saved as MyKeys.xml is read
    // back as "MyKeys".
    EXPECT_THAT(reader.GetMIDIConfigNames(), ElementsAre("MyKeys"));
    EXPECT_TRUE(reader.GetMIDIConfig("MyKeys").Cell(1, 0).IsAssigned());
    EXPECT_FALSE(fs::exists(mChosenFile + ".tmp"));

    // The new file cannot be written: the one that was there stays.
    mChosenFile = mDir / "Kept.prefmidi.xml";
    BtTest::WriteFile(mChosenFile, "keep me");
    // A directory on the temporary file's path makes opening that file fail, which forces the
    // write error without touching permissions. The target is expected to be replaced just after a
    // complete temporary file exists.
    fs::create_directories(mChosenFile + ".tmp");
    Choose(VelmoraToolbarMidiConfig::kItemExport);
    EXPECT_EQ(ReadFile(mChosenFile), "keep me");
    EXPECT_TRUE(fs::is_directory(mChosenFile + ".tmp")) << "not ours to remove";

    mChosenFile.clear();
    // Cleared so that the count below covers this call alone: the chooser was opened once and gave
    // no path.
    mChooser.clear();
    Choose(VelmoraToolbarMidiConfig::kItemExport);
    EXPECT_EQ(mChooser.size(), 1u) << "cancelled: nothing written";
}

TEST_F(MidiGuiTest, ImportAddsTheFilesConfigsWithoutSwitching)
{
    AddConfig("A", {{7, 1, 0}});
    mManager.SetCurrentMIDIConfig("A");
    ASSERT_TRUE(Build());
    Records();
    // A second manager produces the import file through the real export, so the test needs no
    // hand-written XML.
    Manager other;
    MidiConfigRecord record;
    record.Cell(5, 5).assigned = true;
    record.Cell(5, 5).paramId = 9;
    record.Cell(5, 5).max = 127;
    other.SetMIDIConfig("Pads", record);
    other.SetCurrentMIDIConfig("Pads");
    mChosenFile = mDir / "pads.prefmidi.xml";
    ASSERT_TRUE(other.ExportCurrentMIDIConfigOnFile(mChosenFile, "Pads"));

    Choose(VelmoraToolbarMidiConfig::kItemImport);
    EXPECT_THAT(mChooser, ElementsAre("Import MIDI Configuration File |*.prefmidi.xml"));
    EXPECT_THAT(mManager.GetMIDIConfigNames(), ElementsAre("A", "Pads"));
    // The imported configuration is added but not selected, which is why no record goes to the
    // audio side.
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "A");
    EXPECT_EQ(Records(), "");

    Params params;
    Generator generator(params);
    VelmoraToolbarMidiConfig bare("Bare", "", &mManager, &generator);
    EXPECT_EQ(bare.FilePattern(), "*") << "without an extension every file shows";
}

} // namespace

namespace {

// The popup outlives the toolbar that opened it, so its pending answer must not reach the
// destroyed object. The deletion stays undone and nothing is sent.
TEST_F(MidiGuiTest, APopupAnsweredAfterTheToolbarIsGoneDoesNothing)
{
    AddConfig("A", {{7, 1, 0}});
    AddConfig("B", {{9, 2, 3}});
    mManager.SetCurrentMIDIConfig("A");
    ASSERT_TRUE(Build());
    Choose(VelmoraToolbarMidiConfig::kItemDelete);
    ASSERT_TRUE(mPopup->isVisible());
    // The root hands over ownership, so resetting the pointer really destroys the toolbar while
    // the question is still open.
    std::unique_ptr<SmartComponent> removed = mRoot.RemoveSmartChild("MidiToolbar");
    ASSERT_EQ(removed.get(), mToolbar);
    removed.reset();
    mToolbar = nullptr;
    // Drops what the build published, so that the last check sees just the effect of the late
    // answer.
    Records();
    Press(mPopup->GetButton(0));
    EXPECT_TRUE(mManager.ExistsMIDIConfig("A"));
    EXPECT_EQ(Records(), "");
}

} // namespace
