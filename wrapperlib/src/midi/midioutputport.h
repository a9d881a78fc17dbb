#pragma once

// The MIDI output seam of the hardware controllers: device names and whole-message sends.
// The plug-in uses JUCE's MIDI outputs (ALSA on Linux); tests plug in their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class IMidiOutputPort
{
public:
    virtual ~IMidiOutputPort() = default;
    // Sends one complete message; returns when the device has taken it.
    virtual void SendMessageNow(const std::uint8_t* data, std::size_t size) = 0;
};

class IMidiOutputDevices
{
public:
    virtual ~IMidiOutputDevices() = default;
    // Names of the present output devices, in the platform's order.
    virtual std::vector<std::string> GetDeviceNames() = 0;
    // Opens the first present device of exactly that name; null when it cannot be opened.
    virtual std::unique_ptr<IMidiOutputPort> Open(const std::string& name) = 0;
};

// The devices as JUCE lists them (juce::MidiOutput).
std::unique_ptr<IMidiOutputDevices> CreateJuceMidiOutputDevices();

} // namespace Velmora::WrapperLib
