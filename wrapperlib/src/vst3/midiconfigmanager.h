#pragma once

#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "wrapperlib/src/midi/midiconfigassignments.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"

#include <cstdint>
#include <string>

namespace Velmora::WrapperLib {

// The audio component's MIDI assignment manager: the full configuration manager, edited on the
// message thread (files at start-up, the controller's assignment records, the hardware
// controller and takeover selections), and every change handed to the audio thread as a new
// table (MidiConfigAssignments). The audio thread reads through IMidiAssignments only.
class MidiConfigManager : public JuceVelmoraLib::IMidiAssignmentManager, public IMidiAssignments
{
public:
    MidiConfigManager();

    // Groups changes into one hand-over: the outermost batch publishes when it ends.
    class Batch
    {
    public:
        explicit Batch(MidiConfigManager& owner) : mOwner(owner) { ++mOwner.mBatchDepth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        MidiConfigManager& mOwner;
    };

    // --- message thread: every change below reaches the audio thread ------------------------
    void DeleteMIDIConfig(const std::string& name) override;
    void SetMIDIConfig(const std::string& name, const JuceVelmoraLib::MidiConfigRecord& record,
                       JuceVelmoraLib::MidiConfigList list) override;
    void SetMIDIConfig(const std::string& name, const JuceVelmoraLib::MidiConfigRecord& record) override;
    void SetCurrentMIDIConfig(const std::string& name) override;
    bool LoadMIDIConfigs(const std::string& path, bool toControllerList,
                         const JuceVelmoraLib::ParamIdFromName& resolver) override;
    bool LoadMIDIConfigs(const std::string& path) override;
    bool ImportMIDIConfigFromFile(const std::string& path) override;
    void SetCurrentControllerMIDIConfig(const std::string& name) override;
    void LoadControllerMIDIConfigs(const std::string& path, const JuceVelmoraLib::ParamIdFromName& resolver) override;
    void SetMIDICCRelative(bool relative, std::int32_t controller, std::int32_t channel) override;
    void SetMIDICCMinMax(float min, float max, std::int32_t controller, std::int32_t channel) override;
    bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel) override;

    // Applies one 24-byte assignment record of the edit controller; false for a record of
    // another size or outside the table (nothing changes).
    bool ApplyAssignmentRecord(const void* data, std::size_t size);
    // The takeover mode of cells marked "global" (modes above 2 are ignored).
    void SetTakeOverMode(std::int32_t mode);
    std::int32_t GetTakeOverMode() const { return GetGlobalTakeoverMode(); }
    // The hardware controller whose configuration serves as the fallback ("" when the list has
    // no configuration of that name).
    void SelectController(const std::string& name);
    const std::string& GetSelectedController() const { return mSelectedController; }

    MidiConfigAssignments& GetAssignmentTable() { return mAssignments; }

    // --- audio thread (IMidiAssignments) ----------------------------------------------------
    MidiAssignmentEntry GetAssignment(std::uint32_t place) const override;
    bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                            float& inOutValue) override;
    bool ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue) override;

    // IMidiAssignmentManager
    bool IsMidiLearnActive() override { return false; }
    std::uint32_t GetMidiAssignmentParamId() override;

private:
    void Changed();

    MidiConfigAssignments mAssignments;
    int mBatchDepth = 0;
    std::string mSelectedController;
};

} // namespace Velmora::WrapperLib
