/*
 * Follows output MIDI from the controllers XML to the bytes on a fake bus. Loading a file turns
 * its nodes into controllers with init and parameter actions, selects the default controller,
 * opens its port and sends the init actions; later parameter changes run the matching parameter
 * actions. The tests compare whole messages, so they fix the wire format as well as the order of
 * sending. They also fix what remains after a failed load and when a change must not be echoed to
 * the hardware. The fixture holds the parameters, the bus and the manager, and its helpers build
 * the XML around the part under test.
 */
#include "wrapperlib/src/midi/hardwaremessages.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/midi/tests/midifakes.h"

#include "basictools/cexception.h"
#include "basictools/tests/testutil.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using MidiTest::Bytes;

namespace {

// This id differs from the default 7D 00 00, so a message built with the default instead of the id
// that was set fails the comparison. The bytes must stay below 0x80, or SetManufacturerId refuses
// them.
constexpr std::uint8_t M1 = 0x7D, M2 = 0x01, M3 = 0x02;

// Gives each test its own directory, parameters, bus and manager. No controllers file is loaded
// yet after SetUp, so no output is open until a test loads one.
class OutputMidiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stored values matter to the tests that send current values: 0.25 goes out as 0.25 *
        // 128 = 32, and Mode at 0 selects the first item.
        mParams.AddVst("Cutoff", 0.25f);
        mParams.AddVst("Resonance", 0.0f);
        ParamDescriptor& mode = mParams.AddVst("Mode", 0.0f);
        mode.mIsDiscrete = true;
        mode.mDiscreteValues = {"A", "B", "C"};
        mParams.AddVst("Display");
        mParams.BuildParams();
        // There is no "HX Keys MIDI 0" and no "Nope" on the bus. Tests use these names for a port
        // that is absent, to make the manager go on to the next one.
        mBus.devices = {"Some Synth", "HX Keys MIDI 1", "HX Keys MIDI 2"};
        mManager = std::make_unique<OutputMidiManager>(&mParams, std::make_unique<MidiTest::FakeDevices>(mBus));
        ASSERT_TRUE(mManager->SetManufacturerId({M1, M2, M3}));
    }
    // Runs also when an assertion ended the test early, so a fake clock can't leak into the next
    // test. Tests that never installed one pass through here too.
    void TearDown() override { BtTest::FakeClock::Uninstall(); }

    Velmora::JuceVelmoraLib::ParamIdFromName Lookup()
    {
        // The function keeps a pointer to the fixture and may only be used while the fixture
        // lives. It returns -1 for an unknown name, which the loader reports as a bad parameter
        // name.
        return [this](const std::string& name) -> std::int32_t {
            const auto found = mParams.mDesc->mNameToParamIndex.find(name);
            return found == mParams.mDesc->mNameToParamIndex.end() ? -1 : found->second;
        };
    }
    std::string Write(const std::string& text)
    {
        // The path is the same on each call, so a new text replaces the previous file. The
        // expected log and exception messages contain this file name.
        const std::string path = mDir / "controllers/controllers.prefmidi.xml";
        BtTest::WriteFile(path, text);
        return path;
    }
    // Wraps controller nodes in a complete document. It always writes a default controller, so a
    // test for a missing one has to build its text by hand.
    static std::string File(const std::string& controllers, const std::string& defaultName = "Keys")
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <defaultcontroller name=\"" + defaultName +
               "\"/>\n" + controllers + "\n</rootnode>\n";
    }
    // Builds the controller that File names as the default. The attributes are pasted directly
    // after the midiname attribute and therefore need a leading space, as in " openoutput=\"0\"".
    static std::string Keys(const std::string& body, const std::string& attributes = "")
    {
        return "<controller name=\"Keys\" midiname=\"HX Keys MIDI 1\"" + attributes + ">" + body + "</controller>";
    }
    // Writes the file and loads it in one step. With Keys as the default this also opens its port
    // and sends its init actions, so tests that look at later messages clear the bus first.
    bool Load(const std::string& controllers, const std::string& defaultName = "Keys")
    {
        return mManager->LoadControllersFile(Write(File(controllers, defaultName)), Lookup());
    }
    // Hands the value straight to the manager and does not store it in mParams. SendCurrentValues
    // keeps using the stored value, whatever was passed here.
    void Change(const std::string& name, float value, std::int32_t flags)
    {
        mManager->ParamChangedNotification(mParams.Id(name), ParamValue(value), flags);
    }

    // Members are destroyed in reverse order, so the manager goes first, while the bus and the
    // parameters it was built with still exist. Keep mManager last.
    WrapperTest::LogCapture mLog{{"midi", "description", "internal"}};
    BtTest::TempDir mDir;
    WrapperTest::FakeParamManager mParams;
    MidiTest::FakeBus mBus;
    std::unique_ptr<OutputMidiManager> mManager;
};

// --- messages ----------------------------------------------------------------------------------

TEST(HardwareMessagesTest, ManufacturerIdSetting)
{
    HardwareMessages::ManufacturerId id{};
    // Three hexadecimal bytes of two digits each are needed, all below 0x80. Upper and lower case
    // and surrounding spaces are accepted.
    EXPECT_TRUE(HardwareMessages::ParseManufacturerId("7D 00 00", id));
    EXPECT_EQ(id, (HardwareMessages::ManufacturerId{0x7D, 0x00, 0x00}));
    EXPECT_TRUE(HardwareMessages::ParseManufacturerId(" 00 2a 7f ", id));
    EXPECT_EQ(id, (HardwareMessages::ManufacturerId{0x00, 0x2A, 0x7F}));
    // In turn: a byte above 0x7F, too few bytes, too many, no hexadecimal digits, an empty text,
    // and a byte of three digits.
    for (const char* bad : {"80 00 00", "7D 00", "7D 00 00 01", "zz 00 00", "", "7D 000 00"})
        EXPECT_FALSE(HardwareMessages::ParseManufacturerId(bad, id)) << bad;
    EXPECT_EQ(HardwareMessages::DefaultManufacturerId(), (HardwareMessages::ManufacturerId{0x7D, 0x00, 0x00}));

    MidiTest::FakeBus bus;
    OutputMidiManager manager(nullptr, std::make_unique<MidiTest::FakeDevices>(bus));
    // 0x80 would be a status byte in the middle of the message. The whole id is refused and the
    // previous one stays in force.
    EXPECT_FALSE(manager.SetManufacturerId({0x7D, 0x80, 0x00}));
    EXPECT_EQ(manager.GetManufacturerId(), HardwareMessages::DefaultManufacturerId());
}

TEST(HardwareMessagesTest, ItemIndexIsClamped)
{
    // The result stays between 0 and count - 1: with three items 7.0 gives 2 and -1.0 gives 0. A
    // count of 0 gives 0 as well, which is no valid index, so a caller has to check for an empty
    // list itself.
    EXPECT_EQ(HardwareMessages::ItemIndex(3, 0.0f), 0);
    EXPECT_EQ(HardwareMessages::ItemIndex(3, 0.34f), 1);
    EXPECT_EQ(HardwareMessages::ItemIndex(3, 1.0f), 2);
    EXPECT_EQ(HardwareMessages::ItemIndex(3, 7.0f), 2);
    EXPECT_EQ(HardwareMessages::ItemIndex(3, -1.0f), 0);
    EXPECT_EQ(HardwareMessages::ItemIndex(0, 0.5f), 0);
    EXPECT_EQ(HardwareMessages::ItemIndex(1, 1.0f), 0);
}

// One call of SendAction and the messages it must put on the bus, in order. An empty list means
// that nothing may be sent.
struct SendCase
{
    const char* what;
    OutputMidiAction action;
    ParamValue value;
    std::vector<Bytes> expected;
};

// Makes a value that carries data instead of a number. The size excludes a terminating zero, and
// an empty text gives a value of zero bytes.
ParamValue Text(const std::string& text)
{
    ParamValue value;
    value.SetData(text.data(), text.size());
    return value;
}

// Builds an action without going through the file parser, so item numbers that the loader rejects
// can be tried as well. An empty item list means that the single item id is used, and an on value
// of -1 means that none was given.
OutputMidiAction Action(std::int32_t type, std::int32_t version, std::uint32_t item, std::vector<std::int32_t> items = {},
                        std::int32_t on = -1)
{
    OutputMidiAction action;
    action.type = type;
    action.version = version;
    action.itemId = item;
    action.items = std::move(items);
    action.onValue = on;
    return action;
}

// The expected version 1 message, ten bytes long. The command comes before the 0x03, item and
// value follow it: V1(0x02, 0x0A, 0x40) is f0 7d 01 02 02 02 03 0a 40 f7.
Bytes V1(std::uint8_t command, std::uint8_t item, std::uint8_t value)
{
    return {0xF0, M1, M2, M3, 0x02, command, 0x03, item, value, 0xF7};
}
// The expected version 2 message, with a longer header and its own command numbers: setting a
// value is 0x00 here and 0x02 in version 1, a LED is 0x10 here and 0x08 there.
Bytes V2(std::uint8_t command, std::uint8_t item, std::uint8_t value)
{
    return {0xF0, M1, M2, M3, 0x7F, 0x42, 0x02, 0x00, command, item, value, 0xF7};
}
// The expected text message. 0x01 introduces the first line and 0x02 the second, and each ends
// with a zero, so a zero inside a text would end its line early. No padding is added here: callers
// pass the second line already filled with spaces.
Bytes Lcd(const std::string& line1, const std::string& line2)
{
    Bytes bytes = {0xF0, M1, M2, M3, 0x7F, 0x42, 0x04, 0x00, 0x60, 0x01};
    for (const char ch : line1)
        bytes.push_back(static_cast<std::uint8_t>(ch));
    bytes.push_back(0x00);
    bytes.push_back(0x02);
    for (const char ch : line2)
        bytes.push_back(static_cast<std::uint8_t>(ch));
    bytes.push_back(0x00);
    bytes.push_back(0xF7);
    return bytes;
}

TEST_F(OutputMidiTest, MessagesOfEveryActionByteForByte)
{
    // The controller has no actions of its own. It only opens the port, without which SendAction
    // would send nothing.
    ASSERT_TRUE(Load(Keys("")));
    ASSERT_TRUE(mManager->HasOpenOutput());
    const SendCase cases[] = {
        {"set_value v1", Action(kActionSetValue, 1, 10), 0.5f, {V1(0x02, 0x0A, 0x40)}},
        {"set_value v1 at 1.0 clamps 128", Action(kActionSetValue, 1, 10), 1.0f, {V1(0x02, 0x0A, 0x7F)}},
        {"set_value v2", Action(kActionSetValue, 2, 10), 0.5f, {V2(0x00, 0x0A, 0x40)}},
        {"set_value with on value", Action(kActionSetValue, 2, 10, {}, 9), 0.1f, {V2(0x00, 0x0A, 9)}},
        {"set_led v1 at 0.5 is off", Action(kActionSetLed, 1, 4, {}, 5), 0.5f, {V1(0x08, 4, 0)}},
        {"set_led v1 at 0.51 is on", Action(kActionSetLed, 1, 4, {}, 5), 0.51f, {V1(0x08, 4, 5)}},
        {"set_led v2 without on value", Action(kActionSetLed, 2, 4), 1.0f, {V2(0x10, 4, 127)}},
        {"set_value items ending on all off", Action(kActionSetValue, 1, 0, {3, 4, 0}), 1.0f,
         {V1(0x02, 3, 0), V1(0x02, 4, 0)}},
        {"set_value items select the second", Action(kActionSetValue, 2, 0, {3, 4, 0}), 0.5f,
         {V2(0x00, 3, 0), V2(0x00, 4, 0), V2(0x00, 4, 127)}},
        {"set_led items", Action(kActionSetLed, 1, 0, {3, 4}, 6), 0.0f, {V1(0x08, 3, 0), V1(0x08, 4, 0), V1(0x08, 3, 6)}},
        {"set_led_color items whatever the value", Action(kActionSetLedColor, 2, 0, {7, 8}, 33), 0.0f,
         {V2(0x11, 7, 33), V2(0x11, 8, 33)}},
        {"set_led_color item", Action(kActionSetLedColor, 2, 7, {}, 33), 0.9f, {V2(0x11, 7, 33)}},
        {"lcd name and value", Action(kActionLcd, 2, 0), Text("Cutoff\n1200 Hz"),
         {Lcd("Cutoff", "1200 Hz" + std::string(9, ' '))}},
        {"lcd 20 characters", Action(kActionLcd, 2, 0), Text("ABCDEFGHIJKLMNOPQRST"),
         {Lcd("ABCDEFGHIJKLMNOP", "QRST" + std::string(12, ' '))}},
        {"lcd a third line is dropped", Action(kActionLcd, 2, 0), Text("a\nb\nc"),
         {Lcd("a", "b" + std::string(15, ' '))}},
        {"lcd bytes stripped to 7 bits, cut at a zero", Action(kActionLcd, 2, 0), Text("\xC1x\n\x80z"),
         {Lcd("Ax", "")}},
        {"lcd empty text", Action(kActionLcd, 2, 0), Text(""), {}},
        {"lcd line feed only", Action(kActionLcd, 2, 0), Text("\n"), {}},
        {"lcd float value", Action(kActionLcd, 2, 0), 0.5f, {}},
        {"lcd not in version 1", Action(kActionLcd, 1, 0), Text("x"), {}},
        {"set_led_color not in version 1", Action(kActionSetLedColor, 1, 7), 1.0f, {}},
        {"version 3", Action(kActionSetValue, 3, 10), 0.5f, {}},
        {"unknown type", Action(7, 1, 10), 0.5f, {}},
        // Hand-built actions with wide items: nothing that would carry a status byte or, cut to
        // 7 bits, address another item.
        {"v2 item 128 refused", Action(kActionSetValue, 2, 128), 0.5f, {}},
        {"v2 item list with 200", Action(kActionSetLedColor, 2, 0, {7, 200}, 1), 0.5f, {V2(0x11, 7, 1)}},
        {"v1 item 200 refused", Action(kActionSetValue, 1, 200), 0.5f, {}},
        {"v1 item list with 200", Action(kActionSetLed, 1, 0, {3, 200}, 6), 1.0f, {V1(0x08, 3, 0)}},
        {"v1 item 127 is the last sent", Action(kActionSetLed, 1, 127, {}, 6), 1.0f, {V1(0x08, 127, 6)}},
    };
    // Values scale by 128 and are limited to 127: 0.5 gives 64, 1.0 would give 128. Item lists
    // first switch each listed item off, then switch the selected one on with the on value, or 127
    // without one. For {3, 4, 0} at 0.5 that is 3 off, 4 off, 4 on; at 1.0 the selected entry is
    // 0, which stands for all off, so no third message follows. A LED without an item list is on
    // only above 0.5.
    for (const SendCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Also drops messages that loading or the previous case left on the bus, so each case is
        // compared alone.
        mBus.sent.clear();
        mManager->SendAction(c.action, c.value);
        EXPECT_EQ(mBus.Messages(), c.expected);
        // Between the opening 0xF0 and the closing 0xF7 only 7-bit data is allowed, because a
        // higher byte would count as a status byte and break the message. The loop skips the first
        // and the last byte.
        for (const Bytes& message : mBus.Messages())
            for (std::size_t i = 1; i + 1 < message.size(); ++i)
                EXPECT_LT(message[i], 0x80) << "byte " << i;
    }
    // The refused cases of the table must also leave a trace in the log, since nothing on the bus
    // would tell why they stayed silent.
    EXPECT_TRUE(mLog.Contains("OutputMidiManager: Unknown protocol version '3'"));
    EXPECT_TRUE(mLog.Contains("OutputMidiManager: Unknown action"));
    EXPECT_TRUE(mLog.Contains("OutputMidiManager: No action lcd for protocol version 1"));
    EXPECT_TRUE(mLog.Contains("SetValue: itemid 10, value 64 (float val: 0.5)"));
    EXPECT_TRUE(mLog.Contains("SetValue: set itemids [3,4,0] values to 0."));
    EXPECT_TRUE(mLog.Contains("f0 7d 01 02 02 02 03 0a 40 f7 "));
}

TEST_F(OutputMidiTest, NothingIsSentWithoutAnOpenOutput)
{
    // No file has been loaded, so no port is open. All three ways to send must accept this and do
    // nothing.
    mManager->SendAction(Action(kActionSetValue, 1, 10), 0.5f);
    mManager->SendCurrentValues();
    Change("Cutoff", 0.5f, 2);
    EXPECT_TRUE(mBus.sent.empty());
}

// --- the controllers file ----------------------------------------------------------------------

TEST_F(OutputMidiTest, LoadsControllersActionsAndSelectsTheDefault)
{
    // The attributes midiname and inputname are repeated on purpose: the n-th input name belongs
    // to the n-th output name. Standard XML forbids repeated attributes, so another parser in
    // place of rapidxml may reject these files.
    const std::string file = File(R"(
  <controller name="Pads" midiname="Pad Port"/>
  <controller name="Keys" midiname="HX Keys MIDI 0" midiname="HX Keys MIDI 2" inputname="In 0" inputname="In 2">
    <action type="set_value" version="1" init="1" itemid="1"/>
    <action type="set_led" version="2" param="Resonance" itemid="32" onvalue="0x10"/>
    <action type="send_current_values" init="1"/>
    <actions type="set_value" version="2">
      <param param="Cutoff" itemid="74" transmitfromcc="1"/>
      <param param="Mode"><item itemid="1"/><item itemid="2"/><item all_items_off="1"/></param>
      <init itemid="5" onvalue="010"/>
    </actions>
    <actions type="lcd" version="2"><param param="Display"/></actions>
    <flags display_values="1"/>
  </controller>
  <other/>)");
    // Only the names are read here, in file order. The default is not added a second time, because
    // "Keys" is already listed.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(Write(file)), std::vector<std::string>({"Pads", "Keys"}));
    ASSERT_TRUE(mManager->LoadControllersFile(Write(file), Lookup()));
    ASSERT_EQ(mManager->GetControllers().size(), 2u);
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Keys");
    const OutputMidiController& keys = mManager->GetCurrentController();
    EXPECT_TRUE(keys.DisplaysValues());
    EXPECT_EQ(keys.selectedPort, 1); // the first output name is absent
    // Just one port is opened, although the controller names two.
    EXPECT_EQ(mBus.opened, std::vector<std::string>({"HX Keys MIDI 2"}));
    // The input is taken from the same position as the open output, index 1 of both lists.
    EXPECT_EQ(mManager->GetSelectedInputName(), "In 2");
    // An actions group is split into one action per child. The group of set_value nodes gives two
    // parameter actions and one init action, so with the others there are four and three.
    ASSERT_EQ(keys.paramActions.size(), 4u);
    EXPECT_EQ(keys.paramActions[0].itemId, 32u);
    // Numbers take C-style prefixes: "0x10" is 16 and the "010" further down is 8. A leading zero
    // in a controllers file therefore changes the value.
    EXPECT_EQ(keys.paramActions[0].onValue, 16);
    EXPECT_EQ(keys.paramActions[1].ccMode, kCcModeTransmitFromCc);
    // all_items_off is stored as item 0. This is why the file may not use itemid 0 itself.
    EXPECT_EQ(keys.paramActions[2].items, std::vector<std::int32_t>({1, 2, 0}));
    EXPECT_EQ(keys.paramActions[3].type, kActionLcd);
    ASSERT_EQ(keys.initActions.size(), 3u);
    EXPECT_EQ(keys.initActions[1].type, kActionSendCurrentValues);
    EXPECT_EQ(keys.initActions[2].onValue, 8); // octal
    // The ids come in the order of the actions in the file. A host registers the manager as a
    // listener for these parameters.
    EXPECT_EQ(mManager->GetActionParamIds(),
              std::vector<std::uint32_t>({mParams.Id("Resonance"), mParams.Id("Cutoff"), mParams.Id("Mode"),
                                          mParams.Id("Display")}));

    // Init actions, in order, with 1.0: set_value item 1, the current values (set_led Resonance
    // at 0 and set_value Cutoff at 0.25, Mode at 0 selects item 1), then item 5 at its on value.
    const std::vector<Bytes> expected = {V1(0x02, 1, 127), V2(0x10, 0x20, 0),  V2(0x00, 74, 32),
                                         V2(0x00, 1, 0),   V2(0x00, 2, 0),     V2(0x00, 1, 127),
                                         V2(0x00, 5, 8)};
    // The Display action is missing from the list: text actions take no part in sending the
    // current values. The on value of item 5 replaces the 1.0 that init actions are sent with.
    EXPECT_EQ(mBus.Messages(), expected);
    // The scan returns the name of the controller that was found, not the name of its port.
    EXPECT_EQ(mManager->ScanOutputDevices(), "Keys");
    EXPECT_TRUE(mLog.Contains("Device found : Some Synth"));

    // A standalone host names the MIDI input in use.
    std::int32_t position = -1;
    // A controller is found by its input names only. "Pads" gives none, so its output name serves
    // for both. "HX Keys MIDI 2" is an output of a controller that has its own input names, hence
    // the null result and the position reset to -1.
    EXPECT_EQ(mManager->FindControllerByInputName("In 2", position), &keys);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(mManager->FindControllerByInputName("Pad Port", position), &mManager->FindController("Pads"));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(mManager->FindControllerByInputName("HX Keys MIDI 2", position), nullptr);
    EXPECT_EQ(position, -1);
}

TEST_F(OutputMidiTest, SelectionRules)
{
    // The default is in neither node, which makes the list one longer than the file: Keys, Two and
    // the empty controller "Missing".
    ASSERT_TRUE(Load(Keys("", " openoutput=\"0\"") +
                         R"(<controller name="Two" midiname="Nope" midiname="HX Keys MIDI 1"/>)",
                     "Missing"));
    // A default that is not listed: an empty controller of that name, no port.
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Missing");
    EXPECT_FALSE(mManager->HasOpenOutput());
    EXPECT_EQ(mManager->GetSelectedInputName(), "");
    ASSERT_EQ(mManager->GetControllers().size(), 3u);

    mManager->SelectController(mManager->FindController("Two"), -1);
    EXPECT_TRUE(mManager->HasOpenOutput());
    // -1 tries the names in turn. "Nope" is absent, so the second name is opened and index 1 is
    // kept.
    EXPECT_EQ(mManager->GetCurrentController().selectedPort, 1);
    // With a given index there is no falling back to the next name. The port that was open before
    // is closed all the same.
    mManager->SelectController(mManager->FindController("Two"), 0); // only that port: absent
    EXPECT_FALSE(mManager->HasOpenOutput());
    // The controller becomes the current one although its port is present and stays closed:
    // openoutput="0" only turns off the output.
    mManager->SelectController(mManager->FindController("Keys"), -1); // openoutput="0"
    EXPECT_FALSE(mManager->HasOpenOutput());
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Keys");
    // Comparing addresses shows that unknown names share one empty controller. The result is a
    // valid reference, so callers can't tell a miss by a null check.
    EXPECT_EQ(&mManager->FindController("unknown"), &mManager->FindController("other"));
    EXPECT_TRUE(mManager->FindController("unknown").outputNames.empty());
}

TEST_F(OutputMidiTest, FilesWithoutControllers)
{
    // Starts from a working controller, so the checks below prove that a failed load also drops
    // the old list and closes the old port.
    ASSERT_TRUE(Load(Keys("")));
    ASSERT_TRUE(mManager->HasOpenOutput());
    EXPECT_FALSE(Load("<other/>"));
    EXPECT_TRUE(mManager->GetControllers().empty());
    EXPECT_FALSE(mManager->HasOpenOutput());
    EXPECT_TRUE(mLog.Contains("controllers.prefmidi.xml: no output midi config."));
    EXPECT_TRUE(mLog.Contains("Velmora::WrapperLib::OutputMidiManager::LoadMIDIControllers"));

    // A file that can't be opened gives false and a log entry, not an exception. Exceptions are
    // kept for files with wrong contents.
    EXPECT_FALSE(mManager->LoadControllersFile(mDir / "absent.xml", Lookup()));
    EXPECT_TRUE(mLog.Contains(" Error on opening XML file : " + (mDir / "absent.xml")));
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames(mDir / "absent.xml").empty());
    // A default name alone does not make a list: without a controller node the result is empty,
    // although this file names "Keys" as its default.
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames(Write(File(""))).empty());
    EXPECT_TRUE(mLog.Contains("controllers.prefmidi.xml: no MIDI controller."));
    // With at least one controller, a default that is not among them is added at the end.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(Write(File(Keys(""), "Other"))),
              std::vector<std::string>({"Keys", "Other"}));
}

TEST_F(OutputMidiTest, AParseErrorIsLoggedAndThrownOn)
{
    ASSERT_TRUE(Load(Keys("")));
    // The controller node is never closed. The parser's own exception type has to reach the
    // caller, so code that only catches CException would miss it.
    EXPECT_THROW(mManager->LoadControllersFile(Write("<rootnode><controller name=\"a\"></rootnode>"), Lookup()),
                 rapidxml::parse_error);
    // The manager is left empty instead of keeping the controller of the earlier load.
    EXPECT_TRUE(mManager->GetControllers().empty());
    EXPECT_FALSE(mManager->HasOpenOutput());
    EXPECT_TRUE(mLog.Contains("Error when parsing xml file: "));
}

// A faulty set of controller nodes, the start of the exception text it must cause, and how far the
// loader got before it stopped.
struct BadFileCase
{
    const char* what;
    std::string controllers;
    std::string message;
    std::size_t listed; // controllers listed after the failure
};

TEST_F(OutputMidiTest, MalformedControllersFilesGiveTheirMessages)
{
    const std::string ok = R"(<controller name="First" midiname="Port"/>)";
    // The listed count shows the order of work. A fault in the attributes of the controller node
    // itself stops before that controller is added, so it counts 0, or 1 when a good one precedes
    // it. A fault in an action or flags node comes after its controller was added, so that
    // controller is counted.
    const BadFileCase cases[] = {
        {"no default", "", "", 0}, // replaced below
        {"controller without name", ok + R"(<controller midiname="x"/>)", "Attribute (name) required not defined", 1},
        {"controller without midiname", R"(<controller name="K"/>)", "Attribute (midiname) required not defined", 0},
        {"input names do not match", R"(<controller name="K" midiname="a" inputname="b" inputname="c"/>)",
         "controllers.prefmidi.xml: K : there must be as much midi input names as output names.(or don't give any "
         "input name to use the same as output).",
         0},
        {"bad openoutput", R"(<controller name="K" midiname="a" openoutput="yes"/>)",
         "Invalid argument for attribute openoutput in node controller: required 0 or 1 instead of : yes", 0},
        {"action without type", Keys(R"(<action version="1" param="Cutoff" itemid="1"/>)"),
         "Attribute (type) required not defined", 1},
        {"unknown type", Keys(R"(<action type="blink" version="1" param="Cutoff" itemid="1"/>)"),
         "Keys: Unknown midi message type 'blink'", 1},
        {"missing version", Keys(R"(<action type="set_value" param="Cutoff" itemid="1"/>)"),
         "Attribute (version) required not defined", 1},
        {"version not a number", Keys(R"(<action type="set_value" version="v1" param="Cutoff" itemid="1"/>)"),
         "Keys: Bad version for action node: 'v1'", 1},
        {"version 3", Keys(R"(<action type="set_value" version="3" param="Cutoff" itemid="1"/>)"),
         "Keys: Bad version for action node: '3'. Max version is 2", 1},
        {"lcd in version 1", Keys(R"(<action type="lcd" version="1" param="Display"/>)"),
         "Keys: Action 'lcd' not supported by protocol version 1", 1},
        {"led colour in version 1", Keys(R"(<action type="set_led_color" version="1" param="Cutoff" itemid="1"/>)"),
         "Keys: Action 'set_led_color' not supported by protocol version 1", 1},
        {"send_current_values group", Keys(R"(<actions type="send_current_values" version="1"><init/></actions>)"),
         "Keys: Action 'send_current_values' not supported by protocol version 1", 1},
        {"lcd at init", Keys(R"(<action type="lcd" version="2" init="1"/>)"), "Keys: lcd action can't be done at init.",
         1},
        {"lcd group init", Keys(R"(<actions type="lcd" version="2"><init/></actions>)"),
         "Keys: lcd or display_value action can't be done at init.", 1},
        {"bad parameter", Keys(R"(<action type="set_value" version="1" param="Nope" itemid="1"/>)"),
         "Keys: bad parameter name: Nope", 1},
        {"single action without init or param", Keys(R"(<action type="set_value" version="1" itemid="1"/>)"),
         "  Keys: single action node requires \"init\" or \"param\" attribute.\n  Did you mean \"actions\" instead of "
         "\"action\" ?\n",
         1},
        {"group with param", Keys(R"(<actions type="set_value" version="1" param="Cutoff"/>)"),
         "  Keys: actions node can't have \"init\" or \"param\" attribute (must be child nodes).\n  Did you mean "
         "\"action\" instead of \"actions\" ?\n",
         1},
        {"onvalue on lcd", Keys(R"(<action type="lcd" version="2" param="Display" onvalue="1"/>)"),
         "Keys: lcd: can't have 'onvalue' attribute.", 1},
        {"onvalue not a number", Keys(R"(<action type="set_led" version="1" param="Cutoff" itemid="1" onvalue="on"/>)"),
         "Keys: Bad onvalue: on", 1},
        {"onvalue 128", Keys(R"(<action type="set_led" version="1" param="Cutoff" itemid="1" onvalue="0x80"/>)"),
         "Keys: onvalue must be between 0 and 127.", 1},
        {"both cc modes",
         Keys(R"(<action type="set_led" version="1" param="Cutoff" itemid="1" onlyfromcc="1" transmitfromcc="0"/>)"),
         "Keys: can't have both transmitfromcc and onlyfromcc.", 1},
        {"cc mode not a bool", Keys(R"(<action type="set_led" version="1" param="Cutoff" itemid="1" onlyfromcc="2"/>)"),
         "Invalid argument for attribute onlyfromcc in node action: required 0 or 1 instead of : 2", 1},
        {"itemid and items", Keys(R"(<action type="set_led" version="1" param="Cutoff" itemid="1"><item itemid="2"/></action>)"),
         "Keys: action on param Cutoff: can't have an itemid attribute and a list of items'", 1},
        {"init without items", Keys(R"(<action type="set_led" version="1" init="1"/>)"),
         "Keys: action on init : must have either an itemid attribute or a list of items'", 1},
        {"bad itemid", Keys(R"(<action type="set_led" version="1" param="Cutoff" itemid="-4"/>)"), "Keys: Bad itemid: -4",
         1},
        {"item with both", Keys(R"(<action type="set_led" version="1" param="Cutoff"><item itemid="2" all_items_off="1"/></action>)"),
         "Keys: must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)", 1},
        {"item 0", Keys(R"(<action type="set_led" version="1" param="Cutoff"><item itemid="0"/></action>)"),
         "Keys: cannot have itemid=0. You must use all_items_off='1' (all others items are off)", 1},
        {"item not a number", Keys(R"(<action type="set_led" version="1" param="Cutoff"><item itemid="x"/></action>)"),
         "Keys: Bad itemid: x", 1},
        {"all_items_off 2", Keys(R"(<action type="set_led" version="1" param="Cutoff"><item all_items_off="2"/></action>)"),
         "Keys: noitem=1 is the only syntax enabled with attribute all_items_off", 1},
        {"items of a discrete parameter",
         Keys(R"(<action type="set_led" version="1" param="Mode"><item itemid="1"/><item itemid="2"/></action>)"),
         "Keys: nb items (2) MUST BE EQUAL to param nb items (3)", 1},
        {"lcd with itemid", Keys(R"(<action type="lcd" version="2" param="Display" itemid="1"/>)"),
         "Keys: lcd action can't have an itemid attribute or a list of items.'", 1},
        {"v2 itemid 128", Keys(R"(<action type="set_value" version="2" param="Cutoff" itemid="128"/>)"),
         "Keys: itemid 128 can't be sent by protocol version 2 (must be between 1 and 127).", 1},
        {"v2 item 300", Keys(R"(<actions type="set_led" version="2"><param param="Cutoff"><item itemid="300"/></param></actions>)"),
         "Keys: itemid 300 can't be sent by protocol version 2 (must be between 1 and 127).", 1},
        {"v2 negative item", Keys(R"(<action type="set_led" version="2" param="Cutoff"><item itemid="-3"/></action>)"),
         "Keys: itemid -3 can't be sent by protocol version 2 (must be between 1 and 127).", 1},
        {"v1 itemid 200", Keys(R"(<action type="set_value" version="1" param="Cutoff" itemid="200"/>)"),
         "Keys: itemid 200 can't be sent by protocol version 1 (must be between 1 and 127).", 1},
        {"v1 item 128", Keys(R"(<actions type="set_led" version="1"><param param="Cutoff"><item itemid="128"/></param></actions>)"),
         "Keys: itemid 128 can't be sent by protocol version 1 (must be between 1 and 127).", 1},
        {"bad display flag", Keys(R"(<flags display_values="true"/>)"),
         "Invalid argument for attribute display_values in node flags: required 0 or 1 instead of : true", 1},
    };
    // All cases run on the same manager. The exact counts hold only because each load begins by
    // dropping what the previous one left.
    for (const BadFileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string text = File(c.controllers);
        std::string message = c.message;
        // The real message starts with the full path, which lies in a temporary directory and
        // can't be written in the table.
        if (message.rfind("controllers.prefmidi.xml", 0) == 0)
            message = (mDir / "controllers/") + message;
        // File always adds a default controller, so this case replaces both the text and the
        // message of its table row.
        if (std::string(c.what) == "no default")
        {
            text = "<rootnode>" + ok + "</rootnode>";
            message = "Node (defaultcontroller) required not defined ";
        }
        const std::string path = Write(text);
        // EXPECT_THROW would only check the type. The catch block is needed to compare the text,
        // and ADD_FAILURE reports a load that went through.
        try
        {
            mManager->LoadControllersFile(path, Lookup());
            ADD_FAILURE() << "no exception";
        }
        catch (const Velmora::CException& error)
        {
            // The text must begin with the message, directly followed by an opening parenthesis.
            // That bracket keeps a longer message with the same beginning from passing; what
            // stands after it is not compared.
            EXPECT_EQ(std::string(error.what()).rfind(message + "(", 0), 0u) << error.what();
        }
        EXPECT_EQ(mManager->GetControllers().size(), c.listed);
        // Selection comes after the whole file has been read. A partly read list may remain, but
        // no controller is current and no port is open.
        EXPECT_FALSE(mManager->HasOpenOutput());
        EXPECT_EQ(mManager->GetCurrentControllerName(), "");
    }
    // The same checks guard the name list that the content loader reads.
    EXPECT_THROW(OutputMidiManager::ParseControllerNames(Write("<rootnode>" + ok + "</rootnode>")), Velmora::CException);
}

// --- parameter changes -------------------------------------------------------------------------

TEST_F(OutputMidiTest, HoldOffAfterAControllerChange)
{
    // The fake clock moves only where the test adds to it, so the hold-off does not depend on the
    // speed of the machine.
    BtTest::FakeClock::steady = 1000 * Velmora::Platform::kTicksPerSecond;
    BtTest::FakeClock::Install();
    ASSERT_TRUE(Load(Keys(R"(<action type="set_value" version="1" param="Cutoff" itemid="10"/>)")));
    mBus.sent.clear();

    // Flags 5 mark a change that comes from a MIDI controller. Sending it back could work against
    // the hand on the knob, so it is kept back and starts the hold-off.
    Change("Cutoff", 0.5f, 5); // the knob on the hardware: nothing goes back
    EXPECT_TRUE(mBus.sent.empty());
    BtTest::FakeClock::steady += 30 * Velmora::Platform::kTicksPerMillisecond;
    Change("Cutoff", 0.6f, 2); // 30 ms later from the GUI: still held off
    EXPECT_TRUE(mBus.sent.empty());
    BtTest::FakeClock::steady += 30 * Velmora::Platform::kTicksPerMillisecond;
    // The period counts from the change made on the hardware. Had the suppressed change at 30 ms
    // started it again, only 30 ms would have passed here and this one would be held off too.
    Change("Cutoff", 0.7f, 2); // 60 ms after the knob
    // 0.7 * 128 is 89.6 and is cut to 89. The suppressed 0.6 is lost: it is not sent later.
    EXPECT_EQ(mBus.Messages(), std::vector<Bytes>({V1(0x02, 10, static_cast<std::uint8_t>(0.7f * 128))}));
}

TEST_F(OutputMidiTest, ChangeKindsAndCcModes)
{
    BtTest::FakeClock::steady = 1000 * Velmora::Platform::kTicksPerSecond;
    BtTest::FakeClock::Install();
    ASSERT_TRUE(Load(Keys(R"(
        <action type="set_led" version="1" param="Cutoff" itemid="1"/>
        <action type="set_led" version="1" param="Cutoff" itemid="2" transmitfromcc="1"/>
        <action type="set_led" version="1" param="Cutoff" itemid="3" onlyfromcc="1"/>
        <action type="set_led" version="1" param="Resonance" itemid="4"/>)")));
    // The order of the rows matters. The clock stands still, so the hold-off started by the flags
    // 5 row is still in force for the row after it; moved before that row, flags 1 would meet no
    // hold-off.
    const struct
    {
        std::int32_t flags;
        std::vector<std::uint8_t> items;
    } cases[] = {
        {0, {}},     // host automation never reaches the hardware
        {6, {}},     // provisional takeover announcement
        {2, {1, 2}}, // the controller's own changes
        {5, {2, 3}}, // from a MIDI controller: only the cc modes
        {1, {2}},    // item 1 is held off by the flags-5 change just before
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        mBus.sent.clear();
        Change("Cutoff", 1.0f, c.flags);
        std::vector<Bytes> expected;
        // Actions run in file order, and at 1.0 a LED without an on value gets 127. Item 3 is
        // marked onlyfromcc and so appears just for flags 5, while item 2 is marked transmitfromcc
        // and passes despite the hold-off.
        for (const std::uint8_t item : c.items)
            expected.push_back(V1(0x08, item, 127));
        EXPECT_EQ(mBus.Messages(), expected);
    }
    mBus.sent.clear();
    // The listener call may arrive without a value. It must neither crash nor send anything, which
    // the check two lines down covers together with the unregistered change.
    mManager->OnParamValueChanged(mParams.Id("Resonance"), nullptr, 2);
    mParams.Set("Resonance", 1.0f); // through the listener face
    EXPECT_TRUE(mBus.sent.empty());  // not registered yet
    for (const std::uint32_t id : mManager->GetActionParamIds())
        mParams.AddListener(id, mManager.get());
    mParams.Set("Resonance", 1.0f);
    // No time has passed since the controller's change of Cutoff, yet this message goes out: the
    // hold-off of one parameter does not silence another.
    EXPECT_EQ(mBus.Messages(), std::vector<Bytes>({V1(0x08, 4, 127)}));
    // The parameters hold a plain pointer to the manager, and the manager is destroyed first. The
    // listener has to be removed while both exist.
    for (const std::uint32_t id : mManager->GetActionParamIds())
        mParams.RemoveListener(id, mManager.get());
}

TEST_F(OutputMidiTest, SendCurrentValuesSendsValuesAndLeds)
{
    ASSERT_TRUE(Load(Keys(R"(
        <action type="set_value" version="2" param="Cutoff" itemid="1"/>
        <action type="set_led_color" version="2" param="Cutoff" itemid="2"/>
        <action type="lcd" version="2" param="Display"/>
        <action type="set_led" version="2" param="Resonance" itemid="3"/>
        <action type="send_current_values" param="Resonance"/>)")));
    mBus.sent.clear();
    mManager->SendCurrentValues();
    // Only set_value and set_led actions take part, in file order: Cutoff at 0.25 gives 32 and
    // Resonance at 0 turns its LED off. The colour and text actions are left out.
    EXPECT_EQ(mBus.Messages(), std::vector<Bytes>({V2(0x00, 1, 32), V2(0x10, 3, 0)}));
    mBus.sent.clear();
    Change("Resonance", 0.0f, 2); // the send_current_values action of that parameter
    // The change first runs the LED action of Resonance, then its send_current_values action,
    // which sends both current values. Item 3 is therefore sent twice. That action is itself
    // skipped when the current values are sent, so it does not call itself again.
    EXPECT_EQ(mBus.Messages(), std::vector<Bytes>({V2(0x10, 3, 0), V2(0x00, 1, 32), V2(0x10, 3, 0)}));
}

} // namespace
