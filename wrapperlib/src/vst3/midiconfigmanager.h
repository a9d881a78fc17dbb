#pragma once

#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"

#include <array>
#include <memory>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// The MIDI-learn table of one owner: 16 channels x 130 controllers, each naming the parameter
// it drives. Written on the message thread, read lock-free by the audio thread.
class MidiConfigManager : public IMidiAssignments, public JuceVelmoraLib::IMidiAssignmentManager
{
public:
    static constexpr std::uint32_t kNbChannels = 16;
    static constexpr std::uint32_t kNbControllers = 130;
    static constexpr std::uint32_t kNbPlaces = kNbChannels * kNbControllers;

    MidiConfigManager();

    // Assigns paramId to a controller on a channel (-1 as controller: removes paramId from
    // every place). False for a place outside the table.
    bool SetMIDICCAssigned(std::uint32_t paramId, std::int32_t controller, std::int32_t channel);
    bool SetMIDICCRelative(std::int32_t controller, std::int32_t channel, bool relative);
    // Range in [0, 1], stored as 0..127.
    bool SetMIDICCMinMax(std::int32_t controller, std::int32_t channel, float minimum, float maximum);
    void SetTakeOverMode(std::int32_t mode) { mTakeOverMode.store(mode); }
    std::int32_t GetTakeOverMode() const { return mTakeOverMode.load(); }
    void SelectController(const std::string& name) { mSelectedController = name; }
    const std::string& GetSelectedController() const { return mSelectedController; }

    // IMidiAssignments (audio thread)
    MidiAssignmentEntry GetAssignment(std::uint32_t place) const override;
    bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                            float& inOutValue) override;

    // IMidiAssignmentManager
    bool IsMidiLearnActive() override { return false; }
    std::uint32_t GetMidiAssignmentParamId() override;

private:
    struct Place
    {
        std::atomic<std::uint32_t> mTarget{kNoParamId};
        // relative | min << 8 | max << 16
        std::atomic<std::uint32_t> mShape{127u << 16};
    };
    static bool PlaceOf(std::int32_t controller, std::int32_t channel, std::uint32_t& place);

    std::unique_ptr<std::array<Place, kNbPlaces>> mPlaces;
    std::atomic<std::int32_t> mTakeOverMode{0};
    std::string mSelectedController;
};

} // namespace Velmora::WrapperLib
