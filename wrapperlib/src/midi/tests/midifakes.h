/*
 * A test fills the device list of a bus, passes a FakeDevices over it to the code under test, and
 * afterwards reads from the same bus what was opened and sent. Devices and ports hold only a
 * reference to the bus, so it must outlive them all.
 */
#pragma once

// A recording MIDI bus for the hardware controller tests: present device names, opened ports
// and every message sent.

#include "wrapperlib/src/midi/midioutputport.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MidiTest {

using Bytes = std::vector<std::uint8_t>;

struct FakeBus
{
    std::vector<std::string> devices;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, Bytes>> sent;

    // Drops the port names: messages sent through different ports come back as one list, in send
    // order.
    std::vector<Bytes> Messages() const
    {
        std::vector<Bytes> messages;
        for (const auto& entry : sent)
            messages.push_back(entry.second);
        return messages;
    }
};

class FakePort : public Velmora::WrapperLib::IMidiOutputPort
{
public:
    FakePort(FakeBus& bus, std::string name) : mBus(bus), mName(std::move(name)) {}
    void SendMessageNow(const std::uint8_t* data, std::size_t size) override
    {
        mBus.sent.emplace_back(mName, Bytes(data, data + size));
    }

private:
    FakeBus& mBus;
    std::string mName;
};

class FakeDevices : public Velmora::WrapperLib::IMidiOutputDevices
{
public:
    explicit FakeDevices(FakeBus& bus) : mBus(bus) {}
    std::vector<std::string> GetDeviceNames() override { return mBus.devices; }
    std::unique_ptr<Velmora::WrapperLib::IMidiOutputPort> Open(const std::string& name) override
    {
        // An unlisted name gives null and is not recorded in opened, so leaving a name out plays
        // an absent device.
        if (std::find(mBus.devices.begin(), mBus.devices.end(), name) == mBus.devices.end())
            return nullptr;
        mBus.opened.push_back(name);
        return std::make_unique<FakePort>(mBus, name);
    }

private:
    FakeBus& mBus;
};

} // namespace MidiTest
