#pragma once

// The audio component's MIDI assignment table as the process data manager reads it.
//
// The message thread owns a MidiConfigManager and edits it freely; after a change it calls
// Publish(), which builds a new immutable table of the cells that drive a parameter (the user
// configuration's cell, else the hardware controller configuration's) and hands it over with
// one atomic pointer swap. The audio thread reads only published tables: no lock, no
// allocation. A replaced table is freed on the message thread once no reader is inside.
//
// Takeover states (hook, scale) belong to the reading thread; a cell's state is reset when the
// message side assigns or unassigns that cell, or when a current configuration changes name.
// The reading side (GetAssignment, ComputeValueFromCC, ComputeParamValue) serves one audio
// thread at a time.

#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class MidiConfigAssignments : public IMidiAssignments
{
public:
    static constexpr std::size_t kNbCells = JuceVelmoraLib::MidiAssignmentConfig::kNbAssignableControllers;

    // Publishes the manager's present table.
    explicit MidiConfigAssignments(JuceVelmoraLib::MidiConfigManager& manager);
    ~MidiConfigAssignments() override;
    MidiConfigAssignments(const MidiConfigAssignments&) = delete;
    MidiConfigAssignments& operator=(const MidiConfigAssignments&) = delete;

    // --- message thread ---------------------------------------------------------------------
    // Builds the table from the manager and hands it to the audio thread.
    void Publish();
    // The next Publish resets the takeover of that cell (of every cell).
    void MarkTakeoverReset(std::int32_t controller, std::int32_t channel);
    void MarkAllTakeoverResets();
    // Frees replaced tables that no reader can hold any more; Publish calls it too.
    void ReclaimRetired();
    std::size_t GetNbRetired() const { return mRetired.size(); }

    // --- audio thread -----------------------------------------------------------------------
    // place = channel x 130 + controller; an unassigned entry (no target) outside the table.
    MidiAssignmentEntry GetAssignment(std::uint32_t place) const override;
    bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                            float& inOutValue) override;
    // The whole incoming-controller rule for the cell at place: the value that the host's raw
    // value gives the parameter whose value is current (relative and legacy-relative encoders
    // step from it); false when there is no cell or the takeover still waits.
    bool ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue) override;

private:
    struct Table
    {
        std::array<JuceVelmoraLib::MidiAssignmentEntry, kNbCells> mCells;
        // A cell whose serial moved has its takeover state reset before use.
        std::array<std::uint32_t, kNbCells> mSerials;
        std::int32_t mGlobalTakeover = JuceVelmoraLib::kTakeoverNone;
    };

    // Holds the published table for the length of one read.
    class Reader
    {
    public:
        explicit Reader(const MidiConfigAssignments& owner);
        ~Reader();
        const Table* Get() const { return mTable; }

    private:
        const MidiConfigAssignments& mOwner;
        const Table* mTable;
    };

    // The reading thread's takeover state of the cell, reset when its serial moved.
    void SyncTakeover(const Table& table, std::size_t index, std::int32_t controller, std::int32_t channel);

    JuceVelmoraLib::MidiConfigManager& mManager;

    std::atomic<const Table*> mPublished{nullptr};
    mutable std::atomic<std::int32_t> mReaders{0};

    // Message thread.
    std::vector<const Table*> mRetired;
    std::array<std::uint32_t, kNbCells> mSerials{};
    std::string mPublishedUserName;
    std::string mPublishedControllerName;

    // Reading thread: the takeover engine (a manager used for its takeover states only) and
    // the serial each cell's state was last reset for.
    std::unique_ptr<JuceVelmoraLib::MidiConfigManager> mTakeover;
    std::array<std::uint32_t, kNbCells> mSeenSerials{};
};

} // namespace Velmora::WrapperLib
