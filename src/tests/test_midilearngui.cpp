// MIDI learn from the GUI, end to end in one process: the edit controller started on the
// product's contents file with its shipped MIDI learn table, a GUI built by the wrapper's UI
// builder (the learn overlay of two bound buttons, the learn dialog, the configuration menu and
// its popups), and on the other side of the connection the audio component's own assignment
// manager fed with every record the controller sends.
#include "src/tests/plugintesthost.h"
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/midi/midiassigndialog.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "jucevelmoralib/src/widgets/midi/toolbarmidiconfig.h"
#include "wrapperlib/src/gui/juceduibuilder.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/midiconfigmanager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
using JuceVelmoraLib::ButtonControlled;
using JuceVelmoraLib::MessagePopup;
using JuceVelmoraLib::MidiAssignable;
using JuceVelmoraLib::MidiAssignmentMessage;
using JuceVelmoraLib::ParamMidiAssignDialog;
using JuceVelmoraLib::SmartComponent;
using JuceVelmoraLib::ToolbarMidiConfigSeams;
using JuceVelmoraLib::VelmoraToolbarMidiConfig;
using PluginTest::ComponentHandler;
namespace fs = std::filesystem;
using ControllerTest::Drain;
using ControllerTest::OnMessageThread;

// Being at namespace scope, this is initialised before the first fixture runs, so the folder
// helper has been called by the time SetUp asks for the user MIDI learn path.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_midilearngui_user_");

std::string ProductText()
{
    return ControllerTest::ContentsWithOwnInstance(HALX_PRODUCT_CONTENTS, "halcyonxProcessorGui");
}

// Turns a record into comparable text. Controller and channel are printed as stored, with the
// channel counted from zero, and the relative flag as a number: parameter 12 on controller 7,
// channel index 2, range 0 to 0.75 reads {12,7,2,0,0.75,0}. The callers that build a log add one
// space after each record, and expected strings must do the same.
std::string Describe(const MidiAssignmentMessage& m)
{
    std::ostringstream text;
    text << "{" << m.paramId << "," << m.controller << "," << m.channel << "," << m.min << "," << m.max << ","
         << int(m.relative) << "}";
    return text.str();
}

// The audio component's side of the link: every record it receives, applied to the audio
// component's own assignment manager (loaded with the same shipped table at start).
class AudioSide final : public Vst::IConnectionPoint
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return PluginTest::QueryOne<Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    // Logs and applies assignment records in the order they arrive. Messages that cannot be read
    // as parameter data, or that carry another id, are ignored and still answered with kResultOk.
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        std::uint32_t id = 0;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        if (WrapperMessage::ReadParamData(message, id, payload, size) && id == kParamIdMidiAssignmentChanged)
        {
            MidiAssignmentMessage record;
            if (MidiAssignmentMessage::Decode(payload, static_cast<std::size_t>(size), record))
                mRecords += Describe(record) + " ";
            else
                mRecords += "bad ";
            // The manager receives the raw payload rather than the decoded record, and receives it
            // even when Decode failed. The text log and the assignment table are therefore two
            // separate readings of the same bytes.
            mManager.ApplyAssignmentRecord(payload, static_cast<std::size_t>(size));
        }
        return kResultOk;
    }
    // Swapping with an empty string clears the log as it is read, so each call returns only the
    // records that arrived since the previous one. Tests also call it and drop the result to
    // discard traffic they do not check.
    std::string Take()
    {
        std::string text;
        std::swap(text, mRecords);
        return text;
    }
    // The parameter the audio thread drives from a controller on a channel (kNoParamId: none).
    std::uint32_t Target(std::int32_t controller, std::int32_t channel) const
    {
        // Cells are laid out 130 per channel with both numbers counted from zero: controller 74 on
        // channel 0 is cell 74, and controller 7 on channel 2 is cell 2 * 130 + 7 = 267.
        const auto entry = mManager.GetAssignment(static_cast<std::uint32_t>(channel * 130 + controller));
        return entry.mAssigned ? entry.mTarget : kNoParamId;
    }

    WrapperLib::MidiConfigManager mManager;
    std::string mRecords;
};

class TestController : public BaseController
{
public:
    // The base name must match the contents file that SetUp writes into the resources folder, and
    // that file has to exist before initialize is called.
    explicit TestController(const std::string& baseName) { InitFileNames(baseName + ".xml"); }
};

// The wrapper's builder with the controller's assignment manager, as the editor gives it.
class GuiBuilder : public JucedUIBuilder
{
public:
    // The builder keeps pointers into the controller and to the root component, so both must
    // outlive it. TearDown destroys the builder before either of them.
    GuiBuilder(BaseController& controller, SmartComponent* root)
        : JucedUIBuilder(&controller, &controller.GetParamDescProxy(), controller.GetParamMappingMgr(), 0)
    {
        // The manager is set both on the builder and in its context, and this happens in the
        // constructor so that it is in place before BuildUI creates any widget.
        mMidiAssignmentManager = controller.GetMidiAssignmentManager();
        mContext.mMidiAssignmentManager = mMidiAssignmentManager;
        SetRootComponent(root);
    }
};

// The titles are lookup keys: SetUp finds widgets by them, so renaming one here breaks the
// fixture. Geometry matters too. The two learnable buttons are 60 by 50, which keeps the probed
// points (30,10) and (1,25) inside them, and the position of Volume at 500,300 determines where
// the dialog is expected.
const char* const kGui = R"(<rootnode>
  <sharedcomponents><dialog_midi_assign/></sharedcomponents>
  <components x="0" y="0" w="1000" h="700">
    <buttoncontrolled title="Cutoff" param="PROG1_LpfCut" x="100" y="400" w="60" h="50"/>
    <buttoncontrolled title="Volume" param="Volume" x="500" y="300" w="60" h="50"/>
    <toolbar_midiconfig title="MidiToolbar" extension="prefmidi.xml" x="0" y="0" w="200" h="30">
      <button title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="30" h="30"/>
    </toolbar_midiconfig>
    <smartcomponent title="MidiSavePopup" x="300" y="200" w="300" h="150">
      <textbox title="Save MidiConfig Name Editor" x="10" y="10" w="200" h="30" editable="1"/>
      <button title="MidiConfig Save Buttons Ok" x="10" y="100" w="60" h="30"/>
      <button title="MidiConfig Save Buttons Cancel" x="100" y="100" w="60" h="30"/>
    </smartcomponent>
    <message-popup title="MessagePopup" x="300" y="200" w="300" h="200">
      <button title="MessagePopup Title" x="0" y="0" w="300" h="30"/>
      <smartcomponent title="MessagePopup Message" x="10" y="40" w="280" h="60"/>
      <button title="MessagePopup Buttons 1" x="10" y="160" w="80" h="30"/>
      <button title="MessagePopup Buttons 2" x="110" y="160" w="80" h="30"/>
      <button title="MessagePopup Buttons 3" x="210" y="160" w="80" h="30"/>
    </message-popup>
  </components>
</rootnode>)";

// Builds a single left click without a drag. The component is both the target and the originator,
// and the press position equals the current position, so the same event serves for mouse down and
// mouse up.
juce::MouseEvent Click(juce::Component& component, int x, int y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {float(x), float(y)},
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), {float(x), float(y)},
                            juce::Time::getCurrentTime(), 1, false);
}

// Calls the mouse handlers directly, without JUCE's own event dispatch or hit testing, and must
// run on the message thread. The null check is fatal only for this function: a failed ASSERT
// returns from Press and the caller carries on.
void Press(SmartComponent* component)
{
    ASSERT_NE(component, nullptr);
    // The real pointer is not moved over the component, so the hover state is forced before the
    // click is delivered.
    component->SetForcedHover(true);
    component->mouseDown(Click(*component, 2, 2));
    component->mouseUp(Click(*component, 2, 2));
}

// The colour a widget shows at a point.
juce::Colour PixelOf(juce::Component& component, int x, int y)
{
    // The image starts cleared, so a pixel that nothing painted has alpha 0. JUCE also returns a
    // transparent colour for a point outside the image, so a check for alpha 0 proves something
    // only when the point lies inside the widget.
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics graphics(image);
    // Paints the component with its children but without its parents, so no background from behind
    // the widget mixes into the colour that is read.
    component.paintEntireComponent(graphics, false);
    return image.getPixelAt(x, y);
}

// Gives each test its own folder, controller, audio side and GUI. SetUp works in dependency order:
// files, resource path, parameter descriptions, audio table, controller, connection, dialog
// replacements, then the GUI. Controller calls are made from the test thread and followed by
// Drain, while widgets are touched inside OnMessageThread.
class MidiLearnGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before the controller starts, so that a file left at the user path by an earlier
        // test cannot alter the starting table. Removing a file that does not exist is not an
        // error.
        fs::remove(BaseController::GetUserMidiLearnPath());
        // The counter separates tests within one process and the process id separates parallel
        // runs. The resource paths added below are not taken back in TearDown, so a base name used
        // twice could match more than one folder.
        static int controllers = 0;
        mName = "halx_midilearngui" + std::to_string(++controllers);
        mFolder = fs::temp_directory_path() / (mName + "_" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "gui");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the controller reads it.
        std::ofstream(mFolder / (mName + ".xml")) << ProductText();
        const fs::path resources = fs::path(HALX_BUNDLE_DIR) / "Contents/Resources";
        fs::copy(resources / "controllers", mFolder / "controllers", fs::copy_options::recursive);
        fs::copy_file(resources / "plugin.prefmidi.xml", mFolder / "plugin.prefmidi.xml");
        std::ofstream(mFolder / "gui/editor_gui.xml") << kGui;
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
        auto* descriptions = InstrumentParamDescArray::GetInstance();
        // The description array is shared by the whole process. Slot 0, the one Id reads, is reset
        // so that descriptions from an earlier test do not remain; on the first run the array may
        // still be empty, hence the size check.
        if (descriptions->Size() > 0)
            descriptions->At(0) = InstrumentParamDesc();

        // The audio component starts on the same shipped table.
        ASSERT_TRUE(mAudio.mManager.LoadMIDIConfigs((mFolder / "plugin.prefmidi.xml").string()));
        mHost = new PluginTest::HostApplication();
        c = std::make_unique<TestController>(mName);
        ASSERT_EQ(c->initialize(mHost), kResultOk);
        mHandler = new ComponentHandler();
        c->setComponentHandler(mHandler);
        // The link is made before the GUI is built because the toolbar publishes the current table
        // while it is being built, and the second test expects those records in the log.
        c->connect(&mAudio);
        Drain();

        // The seams are one shared object. The menu replacement returns mChoice at once instead of
        // waiting for a user, and it captures this fixture, so TearDown has to put the defaults
        // back.
        ToolbarMidiConfigSeams& seams = ToolbarMidiConfigSeams::Get();
        seams.showMenu = [this](juce::PopupMenu&, juce::Component*) { return mChoice; };
        seams.chooseImportFile = [](const std::string&, const std::string&) { return std::string(); };
        seams.chooseExportFile = [](const std::string&, const std::string&, const std::string&) { return std::string(); };

        // A fatal assertion inside this lambda would leave only the lambda. The results are
        // therefore stored in members and asserted after it returns; if the build fails, the
        // widget pointers stay null and the builder's error text is reported.
        OnMessageThread([this] {
            mRoot = std::make_unique<SmartComponent>("root");
            mRoot->setSize(1000, 700);
            mBuilder = std::make_unique<GuiBuilder>(*c, mRoot.get());
            mBuilt = mBuilder->BuildUI((mFolder / "gui/editor_gui.xml").string(), "", false);
            if (!mBuilt)
                return;
            // Each cast gives null both for a title that is not found and for a widget of another
            // type, so the checks below cover both cases.
            mCutoff = dynamic_cast<ButtonControlled*>(mBuilder->FindComponent("Cutoff"));
            mVolume = dynamic_cast<ButtonControlled*>(mBuilder->FindComponent("Volume"));
            mToolbar = dynamic_cast<VelmoraToolbarMidiConfig*>(mBuilder->FindComponent("MidiToolbar"));
            mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
            mDialog = dynamic_cast<ParamMidiAssignDialog*>(mBuilder->GetMidiAssignDialog());
            if (auto* box = dynamic_cast<JuceVelmoraLib::TextBox*>(mBuilder->FindComponent("Save MidiConfig Name Editor")))
                mNameEditor = &box->GetTextEditor();
            // The view holds a raw pointer to the builder and must be destroyed first.
            mView = std::make_unique<JuceVelmoraLib::BaseView>("view", nullptr, mBuilder.get(), true);
        });
        ASSERT_TRUE(mBuilt) << mBuilder->GetLastError();
        ASSERT_NE(mCutoff, nullptr);
        ASSERT_NE(mVolume, nullptr);
        ASSERT_NE(mToolbar, nullptr);
        ASSERT_NE(mPopup, nullptr);
        ASSERT_NE(mDialog, nullptr);
        Drain();
    }
    void TearDown() override
    {
        // Destruction runs against the order of creation: the view uses the builder, and the
        // builder refers to the root. The name editor belongs to a text box in the GUI, so its
        // pointer is dropped rather than deleted.
        OnMessageThread([this] {
            mView.reset();
            mBuilder.reset();
            mNameEditor = nullptr;
            mRoot.reset();
        });
        // Must happen before the fixture is destroyed, since the replaced menu function holds its
        // address.
        ToolbarMidiConfigSeams::Get() = ToolbarMidiConfigSeams::Defaults();
        if (c != nullptr)
        {
            // The audio side is a member of the fixture and is still alive here, so the controller
            // can drop the connection before it terminates.
            c->disconnect(&mAudio);
            c->terminate();
            c.reset();
        }
        mHandler->release();
        mHost->release();
        fs::remove_all(mFolder);
    }
    // An unknown name fails the test without stopping it and normally yields index 0, so later
    // failures in the same test may only follow from this one.
    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(InstrumentParamDescArray::GetInstance()->At(0).GetParamIdFromName(name, index)) << name;
        return index;
    }
    // Posts the value as a store that originates from the controller. The drain makes it behave
    // synchronously: when this returns, the queued work has been handled.
    void Store(std::uint32_t id, float value)
    {
        c->PostParamToMessageThread(BaseController::kPostStore, kOriginController, id, ParamValue(value));
        Drain();
    }
    // Plays the host's part in delivering a MIDI controller: the value goes to a helper parameter,
    // not to the assigned one. The offset uses the same cell layout as AudioSide::Target, so
    // controller 7 on channel 2 goes to the first helper id plus 267.
    void Move(std::int32_t controller, std::int32_t channel, double value)
    {
        c->setParamNormalized(c->GetFirstMidiCCHelperId() + static_cast<std::uint32_t>(channel * 130 + controller),
                              value);
        Drain();
    }
    void Choose(int item)
    {
        // Has to be set before the press, because the replaced menu function returns it while the
        // click is being handled.
        mChoice = item;
        OnMessageThread([this] { Press(mToolbar->GetMenuButton()); });
        Drain();
    }
    // Menu items for configurations follow the order of the name list. The list changes on save
    // and delete, so the item is looked up at each use. An unknown name gives the item just past
    // the last configuration.
    int ItemOf(const std::string& name)
    {
        const auto names = c->GetMidiAssignmentManager()->GetMIDIConfigNames();
        return VelmoraToolbarMidiConfig::kFirstConfigItem +
               static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Takes the first entry, so the widget must have at least one bound parameter, as both buttons
    // in kGui do. The reference is into the widget and lasts no longer than it does.
    static MidiAssignable& Learn(ButtonControlled* widget) { return widget->GetEntries().front().mMidiAssignable; }
    // The record the controller's table gives for a parameter's cell.
    std::string Cell(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
    {
        // Reads the controller's table at the moment of the call, so the configuration expected in
        // the log must already be current.
        return Describe(c->GetMidiAssignmentManager()->BuildAssignmentMessage(paramId, controller, channel)) + " ";
    }
    // The record that removes a parameter's assignment: controller and channel are -1 and the
    // range is back to the full 0 to 1. For parameter 12 it reads {12,-1,-1,0,1,0}.
    static std::string Clear(std::int32_t paramId) { return "{" + std::to_string(paramId) + ",-1,-1,0,1,0} "; }

    std::string mName;
    fs::path mFolder;
    PluginTest::HostApplication* mHost = nullptr;
    ComponentHandler* mHandler = nullptr;
    AudioSide mAudio;
    std::unique_ptr<TestController> c;
    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<GuiBuilder> mBuilder;
    std::unique_ptr<JuceVelmoraLib::BaseView> mView;
    juce::TextEditor* mNameEditor = nullptr;
    bool mBuilt = false;
    ButtonControlled* mCutoff = nullptr;
    ButtonControlled* mVolume = nullptr;
    VelmoraToolbarMidiConfig* mToolbar = nullptr;
    MessagePopup* mPopup = nullptr;
    ParamMidiAssignDialog* mDialog = nullptr;
    int mChoice = 0;
};

// Follows one assignment through its life: learn on, select, move a controller, narrow the range,
// unassign, learn off. Each stage checks the overlay or the dialog, and the changes to the
// assignment are checked on the audio side as well.
TEST_F(MidiLearnGui, ALearnedControllerShowsInTheOverlayAndTheDialogAndTheAudioSideFollows)
{
    const auto cutoff = static_cast<std::int32_t>(Id("PROG1_LpfCut"));
    const auto volume = static_cast<std::int32_t>(Id("Volume"));
    JuceVelmoraLib::IMidiAssignmentManager* midi = c->GetMidiAssignmentManager();
    ASSERT_EQ(midi->GetCurrentMIDIConfigName(), "Default");
    mAudio.Take(); // the toolbar's publication at start-up

    // Before learning: the shipped table's controller 74 on channel 1 drives the cutoff.
    OnMessageThread([&] {
        ASSERT_NE(Learn(mCutoff).mCCLabel, nullptr);
        // The label counts channels from one while the records count from zero, so channel index 0
        // shows as [1]. The text is already filled in while the label is hidden.
        EXPECT_EQ(Learn(mCutoff).mCCLabel->GetText(), "74[1]");
        EXPECT_FALSE(Learn(mCutoff).mCCLabel->isVisible());
        EXPECT_EQ(Learn(mVolume).mCCLabel->GetText(), "");
        EXPECT_EQ(PixelOf(*mCutoff, 30, 10).getAlpha(), 0) << "no tint outside MIDI learn";
    });
    EXPECT_EQ(mAudio.Target(74, 0), static_cast<std::uint32_t>(cutoff));

    // MIDI learn on: labels show, an assigned widget is tinted red, an unassigned one blue violet.
    Store(kParamIdMidiAssign, 1.0f);
    OnMessageThread([&] {
        EXPECT_TRUE(Learn(mCutoff).mCCLabel->isVisible());
        EXPECT_TRUE(Learn(mVolume).mCCLabel->isVisible());
        // The tint is about half transparent. ARGB images store colours multiplied by alpha, so
        // reading them back loses a little precision, which the small tolerances absorb.
        const juce::Colour red = PixelOf(*mCutoff, 30, 10);
        EXPECT_NEAR(red.getAlpha(), 0x7F, 2);
        EXPECT_NEAR(red.getRed(), 0xFF, 3);
        EXPECT_NEAR(red.getGreen(), 0, 3);
        const juce::Colour violet = PixelOf(*mVolume, 30, 10);
        EXPECT_NEAR(violet.getRed(), 0x8A, 3);
        EXPECT_NEAR(violet.getBlue(), 0xE2, 3);
    });

    // A click selects the volume for learning (and changes nothing); the root view opens the
    // dialog beside it.
    const float volumeBefore = c->GetVstValue(static_cast<std::uint32_t>(volume));
    OnMessageThread([&] { Press(mVolume); });
    Drain();
    EXPECT_EQ(midi->IsMidiLearnActive(), true);
    EXPECT_EQ(c->GetControllerMidi().MIDICCAssignmentParamChanged(), volume);
    EXPECT_EQ(c->GetVstValue(static_cast<std::uint32_t>(volume)), volumeBefore);
    OnMessageThread([&] {
        EXPECT_TRUE(Learn(mVolume).mSelected);
        // The selection frame, a light line, lies under the tint.
        const juce::Colour frame = PixelOf(*mVolume, 1, 25);
        // The frame makes this pixel opaque, unlike the plain tint. The expected values fit the
        // half transparent violet over white: red is (138 + 255) / 2, about 196 or 0xC4, and blue
        // is (226 + 255) / 2, about 240 or 0xF0.
        EXPECT_EQ(frame.getAlpha(), 0xFF);
        EXPECT_NEAR(frame.getRed(), 0xC4, 3);
        EXPECT_NEAR(frame.getBlue(), 0xF0, 3);
        mView->OpenMidiAssignDialog(volume, mVolume);
        EXPECT_TRUE(mDialog->isVisible());
        // The dialog is placed relative to the widget: Volume sits at 500,300 in the layout, which
        // gives 170,160.
        EXPECT_EQ(mDialog->getPosition(), juce::Point<int>(500 - 330, 300 - 140));
        EXPECT_EQ(mDialog->GetParamLabel().getText(), "Volume");
        EXPECT_EQ(mDialog->GetLearningLabel().getText(), "Learning...");
        EXPECT_EQ(mDialog->GetStateLabel().getText(), "UNASSIGNED");
    });

    // Controller 7 moves on channel 3: learned, shown everywhere, and the audio side follows.
    Move(7, 2, 0.5);
    // Exactly one record is expected, although the log was last emptied before learn mode was
    // switched on. This also proves that switching it on and selecting the widget send no
    // assignment record.
    EXPECT_EQ(mAudio.Take(), "{" + std::to_string(volume) + ",7,2,0,1,0} ");
    EXPECT_EQ(mAudio.Target(7, 2), static_cast<std::uint32_t>(volume));
    OnMessageThread([&] {
        EXPECT_EQ(Learn(mVolume).mCCLabel->GetText(), "7[3]");
        EXPECT_NEAR(PixelOf(*mVolume, 30, 10).getRed(), 0xFF, 3) << "now assigned: red";
        EXPECT_EQ(mDialog->GetStateLabel().getText(), "ASSIGNED TO:");
        EXPECT_EQ(mDialog->GetControllerLabel().getText(), "CC# 7, Ch 3");
        EXPECT_TRUE(mDialog->GetUnassignButton().isEnabled());

        // The range narrowed in the dialog.
        mDialog->GetMaxSlider().setValue(0.75, juce::sendNotificationSync);
        EXPECT_EQ(mDialog->GetBubbleText(), "0.75");
    });
    Drain();
    // The table keeps the limit in MIDI steps, 0.75 * 127 = 95.25 cut to 95, while the record
    // carries 0.75 itself. The audio side reaches the same 95 from that record.
    EXPECT_EQ(midi->GetCurrentMIDIConfig().Cell(7, 2).max, 95);
    EXPECT_EQ(mAudio.Take(), "{" + std::to_string(volume) + ",7,2,0,0.75,0} ");
    EXPECT_EQ(mAudio.mManager.GetAssignment(2 * 130 + 7).mMax, 95);

    // UNASSIGN removes it on both sides; the dialog says so.
    OnMessageThread([&] { mDialog->buttonClicked(&mDialog->GetUnassignButton()); });
    Drain();
    EXPECT_EQ(mAudio.Target(7, 2), kNoParamId);
    OnMessageThread([&] {
        EXPECT_EQ(mDialog->GetStateLabel().getText(), "UNASSIGNED");
        EXPECT_EQ(Learn(mVolume).mCCLabel->GetText(), "");
    });

    // The end of MIDI learn closes the dialog and takes the tints away.
    Store(kParamIdMidiAssign, 0.0f);
    OnMessageThread([&] {
        EXPECT_FALSE(mDialog->isVisible());
        EXPECT_FALSE(Learn(mCutoff).mCCLabel->isVisible());
        EXPECT_EQ(PixelOf(*mCutoff, 30, 10).getAlpha(), 0);
    });
}

// Checks the exact sequence of records for each toolbar action, not only the final state, because
// the audio side learns of a change of configuration solely through these records.
TEST_F(MidiLearnGui, TheToolbarSavesSwitchesAndDeletesWithTheAudioSideInStep)
{
    const auto cutoff = static_cast<std::int32_t>(Id("PROG1_LpfCut"));
    const auto volume = static_cast<std::int32_t>(Id("Volume"));
    JuceVelmoraLib::IMidiAssignmentManager* midi = c->GetMidiAssignmentManager();
    const MidiAssignmentMessage none{};
    // The shipped table's cells in the order the toolbar sends them.
    std::string defaults;
    // Built once while the shipped table is still untouched, then reused for both later switches.
    for (int controller : {71, 72, 73, 74, 76})
        defaults += Describe(midi->BuildAssignmentMessage(0, controller, 0)) + " ";
    EXPECT_EQ(mAudio.Take(), defaults) << "published when the GUI is built";

    // Learn the volume on controller 7, channel 3: the controller moves to "Currently Used".
    Store(kParamIdMidiAssign, 1.0f);
    // Selects the parameter by storing its id instead of clicking the widget. The id travels as a
    // float, which holds whole numbers exactly up to 2^24.
    Store(kParamIdCurrentParamIdSelectedForMidiCCAssignment, static_cast<float>(volume));
    Move(7, 2, 0.5);
    Store(kParamIdMidiAssign, 0.0f);
    ASSERT_EQ(midi->GetCurrentMIDIConfigName(), "Currently Used");
    // Drops the records caused by learning, so that the empty log expected after saving speaks for
    // the save alone.
    mAudio.Take();

    // Save as "Live": a copy, nothing to send.
    Choose(VelmoraToolbarMidiConfig::kItemSave);
    OnMessageThread([&] {
        EXPECT_TRUE(mToolbar->GetSavePopup()->isVisible());
        ASSERT_NE(mNameEditor, nullptr);
        EXPECT_EQ(mToolbar->NameTextEditor(), mNameEditor);
        EXPECT_EQ(mNameEditor->getText(), "Currently Used");
        mNameEditor->setText("Live");
        Press(mToolbar->GetOkButton());
    });
    EXPECT_EQ(midi->GetCurrentMIDIConfigName(), "Live");
    EXPECT_EQ(mAudio.Take(), "");

    // Switch to "Default": every cell of "Live" is cleared, then "Default" is sent.
    Choose(ItemOf("Default"));
    EXPECT_EQ(midi->GetCurrentMIDIConfigName(), "Default");
    // The clears follow the cells by controller number, not by cell index: Volume on controller 7
    // comes ahead of controllers 71 to 76, although its cell index 267 is higher than theirs.
    std::string expected = Clear(volume);
    // The cutoff is cast back to unsigned because all elements of a braced list in a range loop
    // must have the same type.
    for (int id : {Id("PROG1_LpfRes"), Id("PROG1_Env1Rel"), Id("PROG1_Env1Att"), static_cast<std::uint32_t>(cutoff),
                   Id("PROG1_LfoRate")})
        expected += Clear(static_cast<std::int32_t>(id));
    // A default-constructed record stands between the clears and the new cells. The whole switch
    // is twelve records: six clears, this one, and the five shipped cells.
    expected += Describe(none) + " " + defaults;
    EXPECT_EQ(mAudio.Take(), expected);
    EXPECT_EQ(mAudio.Target(7, 2), kNoParamId);
    EXPECT_EQ(mAudio.Target(74, 0), static_cast<std::uint32_t>(cutoff));

    // Back to "Currently Used", then delete it: "Live" becomes current and is sent whole.
    Choose(ItemOf("Currently Used"));
    // Discards the records of the switch back, so that the next comparison holds only what the
    // deletion sends.
    mAudio.Take();
    ASSERT_EQ(mAudio.Target(7, 2), static_cast<std::uint32_t>(volume));
    Choose(VelmoraToolbarMidiConfig::kItemDelete);
    OnMessageThread([&] {
        EXPECT_TRUE(mPopup->isVisible());
        EXPECT_EQ(mPopup->GetMessage()->GetText(), "Are you sure you want to delete this config?");
        // Choosing the delete item only opens the question and returns. The deletion happens on
        // this first button, so the records appear after it.
        Press(mPopup->GetButton(0));
    });
    Drain();
    EXPECT_FALSE(midi->ExistsMIDIConfig("Currently Used"));
    EXPECT_EQ(midi->GetCurrentMIDIConfigName(), "Live");
    expected = Clear(volume);
    for (int id : {Id("PROG1_LpfRes"), Id("PROG1_Env1Rel"), Id("PROG1_Env1Att"), static_cast<std::uint32_t>(cutoff),
                   Id("PROG1_LfoRate")})
        expected += Clear(static_cast<std::int32_t>(id));
    // Thirteen records this time, since Live holds the learned cell besides the shipped five. Live
    // has the same cells as the deleted configuration, yet everything is cleared and sent again.
    expected += Describe(none) + " " + Cell(volume, 7, 2) + defaults;
    EXPECT_EQ(mAudio.Take(), expected);
    EXPECT_EQ(mAudio.Target(7, 2), static_cast<std::uint32_t>(volume)) << "the audio side holds Live";
    EXPECT_EQ(mAudio.Target(74, 0), static_cast<std::uint32_t>(cutoff));
}

} // namespace
