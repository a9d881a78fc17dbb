#pragma once

// The MIDI assignment interface: the MIDI learn table of MidiConfigManager plus what only the
// host side (edit controller, audio component, default builder manager) can answer.

#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

class IMidiAssignmentManager : public MidiConfigManager
{
public:
    ~IMidiAssignmentManager() override = default;

    virtual bool IsAftertouchController(std::int32_t controller)
    {
        return controller == MidiAssignmentConfig::kAftertouchController;
    }
    virtual bool IsPitchBendController(std::int32_t controller)
    {
        return controller == MidiAssignmentConfig::kPitchBendController;
    }
    // Whether the host side uses the same table dimensions.
    virtual bool CheckAssignmentDimensions(std::int32_t nbChannels, std::int32_t nbControllersPerChannel)
    {
        return nbChannels == MidiAssignmentConfig::kNbChannels &&
               nbControllersPerChannel == MidiAssignmentConfig::kNbControllersPerChannel;
    }
    // True while MIDI learn is on.
    virtual bool IsMidiLearnActive() = 0;
    // Id of the internal parameter that switches MIDI learn on and off (0xFFFFFFFF: none).
    virtual std::uint32_t GetMidiLearnParamId() { return 0xFFFFFFFFu; }
    // Id of the internal parameter that carries MIDI assignment records.
    virtual std::uint32_t GetMidiAssignmentParamId() = 0;
    // Display name of a parameter.
    virtual std::string GetParamName(std::int32_t /*paramId*/) { return std::string(); }
};

// The manager of a builder that has no host side: no MIDI learn, no parameters.
class BasicMidiAssignmentManager : public IMidiAssignmentManager
{
public:
    bool IsAftertouchController(std::int32_t) override { return false; }
    bool IsPitchBendController(std::int32_t) override { return false; }
    bool CheckAssignmentDimensions(std::int32_t, std::int32_t) override { return true; }
    bool IsMidiLearnActive() override { return false; }
    std::uint32_t GetMidiLearnParamId() override { return 0xFFFFFFFFu; }
    std::uint32_t GetMidiAssignmentParamId() override { return 0xFFFFFFFFu; }
    std::string GetParamName(std::int32_t) override { return std::string(); }
};

} // namespace Velmora::JuceVelmoraLib
