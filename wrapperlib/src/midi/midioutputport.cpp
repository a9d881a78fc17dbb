/*
 * Lists and opens the system's MIDI outputs through JUCE, wrapping each opened device in a port
 * that sends whole messages. Callers start from the factory at the end; a port owns its
 * juce::MidiOutput, so destroying the port closes the device.
 */
#include "wrapperlib/src/midi/midioutputport.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace Velmora::WrapperLib {

namespace {

class JuceMidiOutputPort : public IMidiOutputPort
{
public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> output) : mOutput(std::move(output)) {}

    void SendMessageNow(const std::uint8_t* data, std::size_t size) override
    {
        // A juce::MidiMessage needs at least one byte, so empty input stops here.
        if (data == nullptr || size == 0)
            return;
        mOutput->sendMessageNow(juce::MidiMessage(data, static_cast<int>(size)));
    }

private:
    std::unique_ptr<juce::MidiOutput> mOutput;
};

class JuceMidiOutputDevices : public IMidiOutputDevices
{
public:
    std::vector<std::string> GetDeviceNames() override
    {
        std::vector<std::string> names;
        for (const juce::MidiDeviceInfo& info : juce::MidiOutput::getAvailableDevices())
            names.push_back(info.name.toStdString());
        return names;
    }

    std::unique_ptr<IMidiOutputPort> Open(const std::string& name) override
    {
        // openDevice takes JUCE's identifier, so the name is looked up in a fresh list on each
        // call.
        for (const juce::MidiDeviceInfo& info : juce::MidiOutput::getAvailableDevices())
        {
            if (info.name.toStdString() != name)
                continue;
            std::unique_ptr<juce::MidiOutput> output = juce::MidiOutput::openDevice(info.identifier);
            if (output == nullptr)
                return nullptr;
            return std::make_unique<JuceMidiOutputPort>(std::move(output));
        }
        return nullptr;
    }
};

} // namespace

std::unique_ptr<IMidiOutputDevices> CreateJuceMidiOutputDevices()
{
    return std::make_unique<JuceMidiOutputDevices>();
}

} // namespace Velmora::WrapperLib
