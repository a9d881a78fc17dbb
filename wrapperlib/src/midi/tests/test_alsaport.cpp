// The output MIDI manager through JUCE's ALSA MIDI outputs: a virtual input port of this process
// stands for the hardware. Skipped on machines without the ALSA sequencer.
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace Velmora::WrapperLib;

namespace {

// JUCE delivers messages on a thread of its own while the test waits on another, so the mutex
// guards the list and each arrival wakes the waiter.
class Receiver : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto* data = message.getRawData();
        mMessages.emplace_back(data, data + message.getRawDataSize());
        mChanged.notify_all();
    }
    std::vector<std::vector<std::uint8_t>> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The condition is tested before sleeping, so messages that came in earlier count. After
        // three seconds the list is returned as it stands, and a lost message shows up as a failed
        // comparison instead of a hang.
        mChanged.wait_for(lock, std::chrono::seconds(3), [&] { return mMessages.size() >= count; });
        return mMessages;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::vector<std::uint8_t>> mMessages;
};

TEST(MidiAlsaPort, InitActionsAndParameterChangesReachTheDevice)
{
    if (!std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "no ALSA sequencer on this machine";
    // Declared before the input that keeps a pointer to it, so it is destroyed later.
    Receiver receiver;
    // The port must exist before the controllers file is loaded, since loading opens the output
    // whose name matches midiname.
    std::unique_ptr<juce::MidiInput> input = juce::MidiInput::createNewDevice("Halx Test Keys", &receiver);
    if (input == nullptr)
        GTEST_SKIP() << "the ALSA sequencer refused a virtual port";
    input->start();

    WrapperTest::TempDir dir;
    const std::string path = dir / "controllers.prefmidi.xml";
    WrapperTest::WriteFile(path, R"(<rootnode><defaultcontroller name="Test"/>
      <controller name="Test" midiname="Halx Test Keys">
        <action type="set_value" version="2" init="1" itemid="5"/>
        <action type="set_led" version="1" param="Led" itemid="9" onvalue="3"/>
      </controller></rootnode>)");
    OutputMidiManager manager(nullptr);
    // The lookup ties "Led" to id 7, the id notified below; other names get -1.
    ASSERT_TRUE(manager.LoadControllersFile(path, [](const std::string& name) { return name == "Led" ? 7 : -1; }));
    ASSERT_TRUE(manager.HasOpenOutput());
    manager.ParamChangedNotification(7, ParamValue(1.0f), 2);

    const auto id = manager.GetManufacturerId();
    // The init message for item 5 comes first because loading already sends it. The change of
    // parameter 7 to 1.0 then sends item 9 with its onvalue, 3.
    const std::vector<std::vector<std::uint8_t>> expected = {
        {0xF0, id[0], id[1], id[2], 0x7F, 0x42, 0x02, 0x00, 0x00, 5, 127, 0xF7},
        {0xF0, id[0], id[1], id[2], 0x02, 0x08, 0x03, 9, 3, 0xF7}};
    EXPECT_EQ(receiver.WaitFor(2), expected);
    input->stop();
}

} // namespace
