// MIDI in the edit controller, linked in and started against the product's contents file (with
// a few controls the product file lacks added): the host's MIDI mapping, the learn step with
// the records sent to the audio component, incoming controller values, and the controller's
// reactions to its keyboard and hardware controls.
#include "src/tests/plugintesthost.h"
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"

#include "basictools/clog.h"
#include "basictools/resources.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/nkshostnotifier.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
using JuceVelmoraLib::MidiAssignmentMessage;
using PluginTest::ComponentHandler;
namespace fs = std::filesystem;
using ControllerTest::Drain;
using ControllerTest::OnMessageThread;

// The user's data folder of this process: terminate writes the MIDI learn file there.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_midilearn_user_");

// Controls the product file does not carry: the slot-only forms of the mod wheel and the part
// routing of "Volume".
const char* const kExtraVst =
    R"(    <param name="OnlySlot1_VST3_CtrlModWheel" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"/>
    <param name="OnlySlot2_VST3_CtrlModWheel" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"/>
)";
const char* const kExtraInternal =
    R"(    <param name="SlotTransfer1_Volume" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
    <param name="SlotTransfer2_Volume" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
)";

std::string ProductText()
{
    std::string s = ControllerTest::ContentsWithOwnInstance(HALX_PRODUCT_CONTENTS, "halcyonxProcessor");
    // Automatable host parameters come before the others.
    s.insert(s.find("\n", s.find("  <vst>")) + 1, kExtraVst);
    s.insert(s.find("  </internal>"), kExtraInternal);
    return s;
}

// The audio component's side of the link: the learn records it receives.
class Peer final : public Vst::IConnectionPoint
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return PluginTest::QueryOne<Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        std::uint32_t id = 0;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        if (WrapperMessage::ReadParamData(message, id, payload, size) && id == kParamIdMidiAssignmentChanged)
        {
            MidiAssignmentMessage record;
            if (MidiAssignmentMessage::Decode(payload, static_cast<std::size_t>(size), record))
                mRecords.push_back(record);
            else
                mBadRecords++;
        }
        return kResultOk;
    }
    std::vector<MidiAssignmentMessage> mRecords;
    int mBadRecords = 0;
};

class KeyNotifier final : public NKSHostNotifier
{
public:
    KeyNotifier() : NKSHostNotifier(nullptr, nullptr) {}
    bool NotifyKeyColor(std::uint8_t key, std::uint8_t colour) override
    {
        mColours[key] = colour;
        ++mColourCalls;
        return true;
    }
    bool NotifyKeyState(std::uint8_t note, std::uint8_t on) override
    {
        mStates.emplace_back(note, on);
        return true;
    }
    std::array<int, 128> mColours{};
    int mColourCalls = 0;
    std::vector<std::pair<int, int>> mStates;
};

class TestController : public BaseController
{
public:
    explicit TestController(const std::string& baseName) { InitFileNames(baseName + ".xml"); }
    OutputMidiManager* Output() { return mOutputMidiManager.get(); }
};

MidiAssignmentMessage Record(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    MidiAssignmentMessage m;
    m.paramId = paramId;
    m.controller = controller;
    m.channel = channel;
    return m;
}

std::string Describe(const std::vector<MidiAssignmentMessage>& records)
{
    std::ostringstream text;
    for (const auto& r : records)
        text << "{" << r.paramId << "," << r.controller << "," << r.channel << "," << r.min << "," << r.max << ","
             << int(r.relative) << "} ";
    return text.str();
}

// One controller started on the product file, connected to a recording peer and handler.
class MidiLearn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::remove(BaseController::GetUserMidiLearnPath());
        // A file of its own for each controller (contents files are read once per path).
        static int controllers = 0;
        mName = "halx_midilearn" + std::to_string(++controllers);
        mFolder = fs::temp_directory_path() / (mName + "_" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        std::ofstream(mFolder / (mName + ".xml")) << ProductText();
        fs::copy(fs::path(HALX_BUNDLE_DIR) / "Contents/Resources/controllers", mFolder / "controllers",
                 fs::copy_options::recursive);
        // The macros' mapping file: with it the mapping manager follows the hardware select buttons.
        fs::copy(fs::path(HALX_BUNDLE_DIR) / "Contents/Resources/mapping.pref.xml", mFolder / "mapping.pref.xml");
        if (const char* log = std::getenv("HALX_MIDILEARN_LOG"))
            std::ofstream(mFolder / "log.conf") << "OutputFile " << log
                                                << "\nExtendedFilename 0\ninternal debug\nmidi debug\ndescription info\n"
                                                   "init info\nparameters info\nmessage info\n";
        if (const char* log = std::getenv("HALX_MIDILEARN_LOG"))
            CLog::GetInstance()->Configure((mFolder / "log.conf").string(), log, true);
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
        auto* descriptions = InstrumentParamDescArray::GetInstance();
        if (descriptions->Size() > 0)
            descriptions->At(0) = InstrumentParamDesc();
        mHost = new PluginTest::HostApplication();
        c = std::make_unique<TestController>(mName);
        ASSERT_EQ(c->initialize(mHost), kResultOk);
        mHandler = new ComponentHandler();
        c->setComponentHandler(mHandler);
        mPeer = new Peer();
        c->connect(mPeer);
        Drain();
        F = c->GetFirstMidiCCHelperId();
        ASSERT_NE(F, BaseController::kNoId);
    }
    void TearDown() override
    {
        if (c != nullptr)
        {
            c->disconnect(mPeer);
            c->terminate();
            c.reset();
        }
        mPeer->release();
        mHandler->release();
        mHost->release();
        fs::remove_all(mFolder);
    }
    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(InstrumentParamDescArray::GetInstance()->At(0).GetParamIdFromName(name, index)) << name;
        return index;
    }
    void Store(std::uint32_t id, float value, int kind = kOriginController)
    {
        c->PostParamToMessageThread(BaseController::kPostStore, kind, id, ParamValue(value));
        Drain();
    }
    // A hardware select button ("ControllerTabSelect1" and the two after it), as its MIDI
    // assignment delivers it: button 0 learns the split, buttons 1 and 2 select the parts.
    void Press(std::uint32_t button, bool down)
    {
        c->PostParamToMessageThread(BaseController::kPostSetParam, kOriginMacroCopy, Id("ControllerTabSelect1") + button,
                                    ParamValue(down ? 1.0f : 0.0f));
        Drain();
    }
    tresult Move(std::int32_t controller, std::int32_t channel, double value)
    {
        const tresult result = c->setParamNormalized(F + static_cast<std::uint32_t>(channel * 130 + controller), value);
        Drain();
        return result;
    }
    float Value(std::uint32_t id) { return c->GetVstValue(id); }
    float InternalFloat(std::uint32_t id)
    {
        const ParamValue v = c->GetInternalValue(id);
        return v.IsFloat() ? v.GetFloat() : -2.0f;
    }
    std::string DisplayText()
    {
        const ParamValue v = c->GetInternalValue(Id("Hardware Display"));
        const void* data = nullptr;
        std::uint32_t size = 0;
        v.GetRawData(data, size);
        return std::string(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
    }
    int Restarts() const
    {
        return static_cast<int>(std::count(mHandler->mRestarts.begin(), mHandler->mRestarts.end(),
                                           Vst::kMidiCCAssignmentChanged));
    }
    ControllerMidi& Midi() { return c->GetControllerMidi(); }

    std::string mName;
    fs::path mFolder;
    PluginTest::HostApplication* mHost = nullptr;
    ComponentHandler* mHandler = nullptr;
    Peer* mPeer = nullptr;
    std::unique_ptr<TestController> c;
    std::uint32_t F = 0;
};

TEST_F(MidiLearn, MappingAnswersHelpersReservedControllersAndTheChannelFilter)
{
    Vst::IMidiMapping* mapping = nullptr;
    ASSERT_EQ(c->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping)), kResultOk);
    ASSERT_NE(mapping, nullptr);
    const auto ask = [&](int32 bus, int16 channel, int16 controller) {
        Vst::ParamID id = 0xDEADu;
        const tresult result = mapping->getMidiControllerAssignment(bus, channel, controller, id);
        return std::make_pair(result, result == kResultOk ? id : 0xDEADu);
    };
    using Answer = std::pair<tresult, Vst::ParamID>;
    const std::uint32_t modWheel = Id("VST3_CtrlModWheel");
    struct Case
    {
        int32 bus;
        int16 channel, controller;
        Answer expected;
    };
    const Case all[] = {
        {0, 0, 7, {kResultOk, F + 7}},
        {0, 15, 7, {kResultOk, F + 15 * 130 + 7}},
        {0, 0, 128, {kResultOk, Id("VST3_AfterTouch")}}, // the product's reserved controllers
        {0, 15, 129, {kResultOk, Id("VST3_PitchBend")}},
        {1, 0, 128, {kResultFalse, 0xDEADu}}, // only the component's one event input has controllers
        {1, 15, 7, {kResultFalse, 0xDEADu}},
        {-1, 0, 7, {kResultFalse, 0xDEADu}},
        {1000, 0, 1, {kResultFalse, 0xDEADu}},
        {0, 0, 1, {kResultOk, modWheel}},
        {0, 0, 130, {kResultFalse, 0xDEADu}},
        {1, 16, 7, {kResultFalse, 0xDEADu}},
    };
    for (const Case& k : all)
        EXPECT_EQ(ask(k.bus, k.channel, k.controller), k.expected) << k.bus << " " << k.channel << " " << k.controller;

    // Receive channel 3 only ("All", 1 ... 16: selection 3).
    Store(0x80000003u, 3.5f / 17.0f);
    EXPECT_EQ(ask(0, 2, 7), (Answer{kResultOk, F + 2 * 130 + 7}));
    EXPECT_EQ(ask(0, 0, 7).first, kResultFalse);
    Store(0x80000003u, 0.0f);

    // Slot channels: with slot 1 on channel 5 only, channel 1 goes to slot 2's form, channel 5
    // to slot 1's; with both on channel 5, channel 1 is refused.
    const std::uint32_t slot1 = Id("Slot1_MidiChannel");
    const std::uint32_t slot2 = Id("Slot2_MidiChannel");
    const float n = static_cast<float>(c->FindParam(slot1)->GetValueNames().size());
    Store(slot1, 5.5f / n);
    EXPECT_EQ(ask(0, 0, 1), (Answer{kResultOk, Id("OnlySlot2_VST3_CtrlModWheel")}));
    EXPECT_EQ(ask(0, 4, 1), (Answer{kResultOk, modWheel}));
    Store(slot2, 5.5f / n);
    EXPECT_EQ(ask(0, 4, 1), (Answer{kResultOk, modWheel}));
    EXPECT_EQ(ask(0, 0, 1).first, kResultFalse);
    Store(slot2, 0.0f);
    EXPECT_EQ(ask(0, 4, 1), (Answer{kResultOk, modWheel})) << "both hear channel 5";
    EXPECT_EQ(ask(0, 0, 1), (Answer{kResultOk, Id("OnlySlot2_VST3_CtrlModWheel")}));
    Store(slot2, 6.5f / n);
    Store(slot1, 0.0f);
    EXPECT_EQ(ask(0, 0, 1), (Answer{kResultOk, Id("OnlySlot1_VST3_CtrlModWheel")}));
    mapping->release();
}

TEST_F(MidiLearn, LearningBindsTheMovedControllerWithOneRecordPerChange)
{
    ASSERT_EQ(c->GetMidiAssignmentManager(), &Midi());
    EXPECT_EQ(Midi().GetMidiLearnParamId(), kParamIdMidiAssign);
    EXPECT_EQ(Midi().GetMidiAssignmentParamId(), kParamIdMidiAssignmentChanged);
    const auto P = static_cast<std::int32_t>(Id("Volume"));
    const auto Q = static_cast<std::int32_t>(Id("VST3_CtrlExpression"));
    const auto R = static_cast<std::int32_t>(Id("VST3_CtrlBreath"));
    EXPECT_EQ(Midi().GetParamName(P), "Volume");

    // P on controller 1 and Q on controller 7, channel 1.
    ASSERT_TRUE(Midi().SetMIDICCAssigned(P, 1, 0));
    ASSERT_TRUE(Midi().SetMIDICCAssigned(Q, 7, 0));
    Drain();
    EXPECT_EQ(Describe(mPeer->mRecords), Describe({Record(P, 1, 0), Record(Q, 7, 0)}));
    EXPECT_EQ(mPeer->mRecords[0].max, 1.0f);
    EXPECT_EQ(Midi().GetCurrentMIDIConfigName(), "Currently Used");
    mPeer->mRecords.clear();
    const int restarts = Restarts();

    // Learn mode off: moving controller 7 only drives Q.
    Store(kParamIdCurrentParamIdSelectedForMidiCCAssignment, static_cast<float>(P));
    ASSERT_EQ(Move(7, 0, 0.25), kResultOk);
    EXPECT_TRUE(mPeer->mRecords.empty());
    EXPECT_FLOAT_EQ(Value(static_cast<std::uint32_t>(Q)), 0.25f);

    // Learn mode on: Q and P's old cell go, P takes controller 7 and follows it at once.
    Store(kParamIdMidiAssign, 1.0f);
    EXPECT_TRUE(Midi().IsMidiLearnActive());
    ASSERT_EQ(Move(7, 0, 0.75), kResultOk);
    EXPECT_EQ(Describe(mPeer->mRecords), Describe({Record(Q, -1, -1), Record(P, -1, -1), Record(P, 7, 0)}));
    EXPECT_EQ(Restarts() - restarts, 3);
    EXPECT_EQ(Midi().GetAssignedParamId(7, 0), P);
    EXPECT_EQ(Midi().GetAssignedParamId(1, 0), -1);
    EXPECT_FLOAT_EQ(Value(static_cast<std::uint32_t>(P)), 0.75f);
    EXPECT_FLOAT_EQ(Value(static_cast<std::uint32_t>(Q)), 0.25f);
    EXPECT_EQ(mPeer->mBadRecords, 0);
    // The controller applied the value and told the host, whose copy of P follows.
    int edits = 0;
    for (const auto& [id, value] : mHandler->mEdits)
        if (id == static_cast<Vst::ParamID>(P))
        {
            EXPECT_NEAR(value, 0.75, 1e-6);
            ++edits;
        }
    EXPECT_EQ(edits, 1);

    // The bound controller again: nothing changes.
    mPeer->mRecords.clear();
    ASSERT_EQ(Move(7, 0, 0.5), kResultOk);
    EXPECT_TRUE(mPeer->mRecords.empty());
    EXPECT_FLOAT_EQ(Value(static_cast<std::uint32_t>(P)), 0.5f);

    // A second parameter learning the same controller takes it over (R had none: no record).
    Store(kParamIdCurrentParamIdSelectedForMidiCCAssignment, static_cast<float>(R));
    ASSERT_EQ(Move(7, 0, 0.125), kResultOk);
    EXPECT_EQ(Describe(mPeer->mRecords), Describe({Record(P, -1, -1), Record(R, 7, 0)}));
    EXPECT_EQ(Midi().GetAssignedParamId(7, 0), R);
    EXPECT_FLOAT_EQ(Value(static_cast<std::uint32_t>(R)), 0.125f);
    EXPECT_FLOAT_EQ(Value(static_cast<std::uint32_t>(P)), 0.5f);

    // Unassigned controllers change nothing.
    mPeer->mRecords.clear();
    Store(kParamIdMidiAssign, 0.0f);
    ASSERT_EQ(Move(9, 3, 0.9), kResultOk);
    EXPECT_TRUE(mPeer->mRecords.empty());
}

TEST_F(MidiLearn, RangeRelativeAndTheSelectionFromTheGui)
{
    const auto P = static_cast<std::int32_t>(Id("Volume"));
    ASSERT_TRUE(Midi().SetMIDICCAssigned(P, 20, 4));
    Midi().SetMIDICCMinMax(0.25f, 0.75f, 20, 4);
    Midi().SetMIDICCRelative(true, 20, 4);
    Drain();
    ASSERT_EQ(mPeer->mRecords.size(), 3u);
    EXPECT_EQ(mPeer->mRecords[1].min, 0.25f);
    EXPECT_EQ(mPeer->mRecords[1].max, 0.75f);
    EXPECT_EQ(mPeer->mRecords[2].relative, 1);
    EXPECT_EQ(mPeer->mRecords[2].paramId, P);

    // Relative: 64 leaves the value, 65 adds one step of the range, 63 takes it back.
    Store(static_cast<std::uint32_t>(P), 0.5f);
    const auto& cell = Midi().GetCurrentMIDIConfig().Cell(20, 4);
    const float range = (cell.max - cell.min) / 127.0f;
    Move(20, 4, 64.0 / 127.0);
    EXPECT_NEAR(Value(static_cast<std::uint32_t>(P)), 0.5f, 1e-6f);
    Move(20, 4, 65.0 / 127.0);
    EXPECT_NEAR(Value(static_cast<std::uint32_t>(P)), 0.5f + range / 127.0f, 1e-6f);
    Move(20, 4, 63.0 / 127.0);
    EXPECT_NEAR(Value(static_cast<std::uint32_t>(P)), 0.5f, 1e-6f);

    // Absolute within the range.
    Midi().SetMIDICCRelative(false, 20, 4);
    Move(20, 4, 1.0);
    EXPECT_NEAR(Value(static_cast<std::uint32_t>(P)), cell.max / 127.0f, 1e-6f);

    // The GUI's selection: only in learn mode, never an internal or unassignable parameter.
    const std::uint32_t selected = kParamIdCurrentParamIdSelectedForMidiCCAssignment;
    Store(selected, -1.0f);
    c->SetLastSelectedParameterId(static_cast<std::uint32_t>(P), false, nullptr);
    Drain();
    EXPECT_EQ(InternalFloat(selected), -1.0f);
    Store(kParamIdMidiAssign, 1.0f);
    c->SetLastSelectedParameterId(Id("Split Point"), false, nullptr);
    Drain();
    EXPECT_EQ(InternalFloat(selected), -1.0f) << "internal";
    c->SetLastSelectedParameterId(static_cast<std::uint32_t>(P), false, nullptr);
    Drain();
    EXPECT_EQ(InternalFloat(selected), static_cast<float>(P));
    EXPECT_EQ(Midi().MIDICCAssignmentParamChanged(), P);
    mPeer->mRecords.clear();
    c->SetLastSelectedParameterId(static_cast<std::uint32_t>(P), true, nullptr);
    Drain();
    EXPECT_EQ(Describe(mPeer->mRecords), Describe({Record(P, -1, -1)}));
    EXPECT_EQ(Midi().GetAssignedParamId(20, 4), -1);
}

TEST_F(MidiLearn, SplitLearnedFromAKey)
{
    Press(0, true);
    const std::uint32_t key1 = Id("KeyboardNote1");
    const std::uint32_t low1 = Id("Slot1_LowNote"), high1 = Id("Slot1_HighNote");
    const std::uint32_t low2 = Id("Slot2_LowNote"), high2 = Id("Slot2_HighNote");
    const auto range = [&] {
        return std::array<float, 4>{InternalFloat(low1), InternalFloat(high1), InternalFloat(low2), InternalFloat(high2)};
    };
    Store(key1 + 60, 0.5f);
    EXPECT_EQ(range(), (std::array<float, 4>{0.0f, 59.0f / 127, 60.0f / 127, 1.0f}));
    EXPECT_EQ(DisplayText(), "Split Point:\nC3");
    // The same key with the same velocity is a repeat; another velocity turns the split off.
    Store(key1 + 60, 0.0f);
    Store(key1 + 60, 0.5f);
    EXPECT_EQ(range(), (std::array<float, 4>{0.0f, 59.0f / 127, 60.0f / 127, 1.0f}));
    Store(key1 + 60, 0.75f);
    EXPECT_EQ(range(), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(DisplayText(), "Split Point:\nOff");
    // The lowest key: slot 1 keeps that key, never a negative note.
    Store(key1 + 0, 0.5f);
    EXPECT_EQ(range(), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));

    // Without split learning (the button released) keys only report their state, to the
    // notifier the VST2 wrapper gave the controller.
    KeyNotifier notifier;
    c->SetNKSHostNotifier(&notifier);
    Press(0, false);
    Store(key1 + 72, 0.5f);
    Store(key1 + 72, 0.0f);
    EXPECT_EQ(range(), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(notifier.mStates, (std::vector<std::pair<int, int>>{{72, 1}, {72, 0}}));
    c->SetNKSHostNotifier(nullptr);
    Store(key1 + 72, 0.5f);
    EXPECT_EQ(notifier.mStates.size(), 2u) << "nothing once the notifier is gone";
}

TEST_F(MidiLearn, KeyColoursFollowSplitAndMidiMode)
{
    KeyNotifier notifier;
    c->SetNKSHostNotifier(&notifier);
    Store(Id("FirstPlayableNote"), 0.0f);
    Store(Id("Split Mode"), 1.0f);
    Store(Id("Split Point"), 0.5f);
    for (int key = 0; key < 128; ++key)
        ASSERT_EQ(notifier.mColours[key], key < 64 ? 1 : 6) << key;
    Store(Id("Split Mode"), 0.0f);
    for (int key = 0; key < 128; ++key)
        ASSERT_EQ(notifier.mColours[key], 16) << key;
    // Only changes go to the host; a replay sends every key.
    const int calls = notifier.mColourCalls;
    Store(Id("Split Point"), 0.25f); // split off: every key stays neutral
    EXPECT_EQ(notifier.mColourCalls, calls);
    Midi().ResendKeyColours();
    EXPECT_EQ(notifier.mColourCalls, calls + 128);

    // MIDI mode 2 (m = 1) with both splits at 0: keys 36-84 upper part, the rest outside.
    Store(Id("Lower Split"), 0.0f);
    Store(Id("Upper Split"), 0.0f);
    Store(Id("MIDI Mode"), 0.25f);
    for (int key = 0; key < 128; ++key)
        ASSERT_EQ(notifier.mColours[key], key >= 36 && key <= 84 ? 6 : 17) << key;
    c->SetNKSHostNotifier(nullptr);
}

TEST_F(MidiLearn, OctaveStepsPartTextsTakeOverModeAndStepControls)
{
    // Octave of the part whose selector is held, from the hardware's "Oct Plus" (a controller
    // change): top octave kept.
    Press(1, true);
    const std::uint32_t octave = Id("Slot1_TransposeOctave");
    const std::int32_t plus = c->GetReservedVstId(15);
    ASSERT_NE(plus, -1);
    Store(octave, 5.0f / 6.0f);
    Store(static_cast<std::uint32_t>(plus), 1.0f, kOriginMacroCopy);
    EXPECT_FLOAT_EQ(InternalFloat(octave), 1.0f);
    EXPECT_EQ(DisplayText(), "Part 1 Oct:\n3");
    Store(static_cast<std::uint32_t>(plus), 0.0f, kOriginMacroCopy);
    Store(static_cast<std::uint32_t>(plus), 1.0f, kOriginMacroCopy);
    EXPECT_FLOAT_EQ(InternalFloat(octave), 1.0f);
    EXPECT_EQ(DisplayText(), "Part 1 Oct:\n3");
    EXPECT_TRUE(Midi().GetPartActionMarker());
    // Not from a controller: no step.
    Store(octave, 0.5f);
    Store(static_cast<std::uint32_t>(plus), 0.0f, kOriginMacroCopy);
    Store(static_cast<std::uint32_t>(plus), 1.0f);
    EXPECT_FLOAT_EQ(InternalFloat(octave), 0.5f);

    // Part routing: with both selectors held, a control the host moves goes to the parts.
    Press(2, true);
    ASSERT_EQ(c->setParamNormalized(Id("Volume"), 0.3), kResultOk);
    Drain();
    EXPECT_FLOAT_EQ(InternalFloat(Id("SlotTransfer1_Volume")), 1.0f);
    EXPECT_FLOAT_EQ(InternalFloat(Id("SlotTransfer2_Volume")), 1.0f);
    EXPECT_EQ(DisplayText(), "Volume:\nPart 1 + 2 : On");
    Press(1, false);
    EXPECT_TRUE(Midi().GetPartActionMarker()) << "kept while a selector is held";
    ASSERT_EQ(c->setParamNormalized(Id("Volume"), 0.4), kResultOk);
    Drain();
    EXPECT_FLOAT_EQ(InternalFloat(Id("SlotTransfer1_Volume")), 0.0f);
    EXPECT_EQ(DisplayText(), "Volume:\nPart2 On (1 Off)");
    Press(2, false);
    EXPECT_FALSE(Midi().GetPartActionMarker());
    // No selector held: the control is not routed and the display keeps its text.
    ASSERT_EQ(c->setParamNormalized(Id("Volume"), 0.5), kResultOk);
    Drain();
    EXPECT_EQ(DisplayText(), "Volume:\nPart2 On (1 Off)");
    // A control without routing shows nothing and leaves the marker alone.
    Press(2, true);
    Midi().ShowKeyboardPartMode(Id("VST3_CtrlBreath"));
    Drain();
    EXPECT_EQ(DisplayText(), "Volume:\nPart2 On (1 Off)");
    EXPECT_FALSE(Midi().GetPartActionMarker());
    Press(2, false);

    // The take-over mode follows "MIDITakeOverMode".
    Store(Id("MIDITakeOverMode"), 2.5f / 3.0f);
    EXPECT_EQ(Midi().GetGlobalTakeoverMode(), 2);
    Store(Id("MIDITakeOverMode"), 0.0f);
    EXPECT_EQ(Midi().GetGlobalTakeoverMode(), 0);

    // "Browse Preset": a step snaps back to the rest value; rest and 0 do nothing.
    const auto browse = static_cast<std::uint32_t>(c->GetReservedVstId(3));
    Store(browse, 1.0f);
    EXPECT_FLOAT_EQ(Value(browse), ControllerMidi::kStepRest);
    Store(browse, 0.0f);
    EXPECT_FLOAT_EQ(Value(browse), 0.0f);
}

TEST_F(MidiLearn, HardwareControllerChoiceAndItsValueDisplay)
{
    ASSERT_NE(c->Output(), nullptr) << "the bundle's controllers file";
    const auto choice = static_cast<std::uint32_t>(c->GetReservedInternalId(2));
    const auto& names = c->FindParam(choice)->GetValueNames();
    const auto at = std::find(names.begin(), names.end(), "Velmora Keys 49");
    ASSERT_NE(at, names.end());
    const auto position = static_cast<float>(at - names.begin());
    const auto n = static_cast<float>(names.size());

    // "MIDI Controller" chooses the hardware controller.
    Store(choice, (position + 0.5f) / n);
    EXPECT_EQ(c->Output()->GetCurrentControllerName(), "Velmora Keys 49");

    // It shows the values its knobs give: an incoming controller puts the parameter on the display.
    const auto P = static_cast<std::int32_t>(Id("Volume"));
    ASSERT_TRUE(Midi().SetMIDICCAssigned(P, 20, 0));
    Move(20, 0, 1.0);
    EXPECT_EQ(c->GetHardwareDisplay()->GetStoredText().rfind("Volume:\n", 0), 0u) << c->GetHardwareDisplay()->GetStoredText();

    // A standalone host's MIDI input picks the controller that has it and "MIDI Controller" follows.
    const float other = position == 0.0f ? 1.0f : 0.0f;
    Store(choice, other);
    EXPECT_NE(c->Output()->GetCurrentControllerName(), "Velmora Keys 49");
    Midi().OnStandaloneMidiInputChanged(1, "Velmora Keys 49 DAW");
    Drain();
    EXPECT_EQ(InternalFloat(choice), other) << "only flag 0 counts";
    Midi().OnStandaloneMidiInputChanged(0, "Velmora Keys 49 DAW");
    Drain();
    EXPECT_EQ(c->Output()->GetCurrentControllerName(), "Velmora Keys 49");
    EXPECT_FLOAT_EQ(InternalFloat(choice), position / (n - 1.0f));
}

} // namespace
