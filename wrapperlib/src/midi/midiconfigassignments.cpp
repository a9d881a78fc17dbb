/*
 * Hands MIDI assignments to readers as snapshot tables that are not changed once published.
 * Publish copies the manager's cells into a new table, swaps the pointer and retires the old
 * table, which is deleted only when no Reader is counted in. Takeover resets travel with the
 * tables: the publishing side raises serial numbers, and the computing side compares them with
 * those it has seen before using its own takeover manager. No lock is taken, so publishing,
 * marking and reclaiming must not overlap each other, nor may two compute calls.
 */
#include "wrapperlib/src/midi/midiconfigassignments.h"

namespace Velmora::WrapperLib {

namespace {

using JuceVelmoraLib::MidiAssignmentConfig::kNbControllersPerChannel;

// Cells lie channel by channel, at channel x kNbControllersPerChannel + controller; ControllerOf
// and ChannelOf undo that sum.
std::int32_t ControllerOf(std::size_t index)
{
    return static_cast<std::int32_t>(index % kNbControllersPerChannel);
}

std::int32_t ChannelOf(std::size_t index)
{
    return static_cast<std::int32_t>(index / kNbControllersPerChannel);
}

bool SameTarget(const JuceVelmoraLib::MidiAssignmentEntry& a, const JuceVelmoraLib::MidiAssignmentEntry& b)
{
    // Range, mode and takeover settings are left out, so editing only those does not restart a
    // takeover.
    return a.IsAssigned() == b.IsAssigned() && a.paramId == b.paramId;
}

} // namespace

MidiConfigAssignments::Reader::Reader(const MidiConfigAssignments& owner) : mOwner(owner)
{
    // Announce the reader before taking the pointer: a writer that then sees no reader knows
    // that every later reader takes the newer table.
    mOwner.mReaders.fetch_add(1, std::memory_order_seq_cst);
    mTable = mOwner.mPublished.load(std::memory_order_seq_cst);
}

MidiConfigAssignments::Reader::~Reader()
{
    // From here on a writer may delete the table, so no reference into it may outlive the Reader.
    mOwner.mReaders.fetch_sub(1, std::memory_order_seq_cst);
}

MidiConfigAssignments::MidiConfigAssignments(JuceVelmoraLib::MidiConfigManager& manager)
    : mManager(manager), mTakeover(std::make_unique<JuceVelmoraLib::MidiConfigManager>())
{
    Publish();
}

MidiConfigAssignments::~MidiConfigAssignments()
{
    // The reader count is not consulted here, so all readers must be gone before destruction.
    delete mPublished.exchange(nullptr);
    for (const Table* table : mRetired)
        delete table;
}

void MidiConfigAssignments::MarkTakeoverReset(std::int32_t controller, std::int32_t channel)
{
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 ||
        channel >= JuceVelmoraLib::MidiAssignmentConfig::kNbChannels)
        return;
    // This has no effect on the computing side until the next Publish copies the serials into a
    // table.
    ++mSerials[static_cast<std::size_t>(channel * kNbControllersPerChannel + controller)];
}

void MidiConfigAssignments::MarkAllTakeoverResets()
{
    for (std::uint32_t& serial : mSerials)
        ++serial;
}

void MidiConfigAssignments::Publish()
{
    auto table = std::make_unique<Table>();
    const Table* previous = mPublished.load(std::memory_order_acquire);
    // A change of either configuration name restarts every takeover, even for cells whose target
    // stays the same. The first call has no previous table and so marks nothing.
    if (previous != nullptr && (mManager.GetCurrentMIDIConfigName() != mPublishedUserName ||
                                mManager.GetCurrentControllerMIDIConfigName() != mPublishedControllerName))
        MarkAllTakeoverResets();
    for (std::size_t index = 0; index < kNbCells; ++index)
    {
        const JuceVelmoraLib::MidiAssignmentEntry* cell =
            mManager.FindIncomingAssignment(ControllerOf(index), ChannelOf(index));
        // The entry is copied, so readers do not depend on the manager's storage while it is being
        // edited.
        table->mCells[index] = cell != nullptr ? *cell : JuceVelmoraLib::MidiAssignmentEntry{};
        // A cell that now drives another parameter (or none) starts its takeover afresh.
        if (previous != nullptr && !SameTarget(previous->mCells[index], table->mCells[index]))
            ++mSerials[index];
    }
    table->mSerials = mSerials;
    table->mGlobalTakeover = mManager.GetGlobalTakeoverMode();
    mPublishedUserName = mManager.GetCurrentMIDIConfigName();
    mPublishedControllerName = mManager.GetCurrentControllerMIDIConfigName();

    // Making room first means that push_back cannot throw after the exchange, which would lose the
    // old table.
    mRetired.reserve(mRetired.size() + 1);
    // The swap comes before the reader count is read, the reverse of the order in Reader. With
    // sequentially consistent operations, either the writer sees the reader or the reader gets the
    // new table.
    const Table* old = mPublished.exchange(table.release(), std::memory_order_seq_cst);
    if (old != nullptr)
        mRetired.push_back(old);
    ReclaimRetired();
}

void MidiConfigAssignments::ReclaimRetired()
{
    // No reader inside now: the ones that held a retired table have left, and any later one
    // takes the published table.
    if (mRetired.empty() || mReaders.load(std::memory_order_seq_cst) != 0)
        return;
    for (const Table* table : mRetired)
        delete table;
    mRetired.clear();
}

void MidiConfigAssignments::SyncTakeover(const Table& table, std::size_t index, std::int32_t controller,
                                         std::int32_t channel)
{
    // Only inequality matters, so several marks since the last event on this cell lead to a single
    // reset.
    if (mSeenSerials[index] != table.mSerials[index])
    {
        mSeenSerials[index] = table.mSerials[index];
        mTakeover->ResetTakeoverState(controller, channel);
    }
    // The takeover manager is separate from the one being edited, so the global mode has to be
    // carried over from the table.
    mTakeover->SetGlobalTakeoverMode(table.mGlobalTakeover);
}

MidiAssignmentEntry MidiConfigAssignments::GetAssignment(std::uint32_t place) const
{
    MidiAssignmentEntry entry;
    if (place >= kNbCells)
        return entry;
    const Reader reader(*this);
    const Table* table = reader.Get();
    if (table == nullptr)
        return entry;
    const JuceVelmoraLib::MidiAssignmentEntry& cell = table->mCells[place];
    if (!cell.IsAssigned())
        return entry;
    entry.mAssigned = true;
    entry.mTarget = static_cast<std::uint32_t>(cell.paramId);
    // Anything other than 1 is reported as 0.
    entry.mRelative = cell.relative == 1 ? 1 : 0;
    entry.mMin = cell.min;
    entry.mMax = cell.max;
    entry.mTakeoverMode = cell.takeover;
    return entry;
}

bool MidiConfigAssignments::ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode,
                                               float value, float& inOutValue)
{
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 ||
        channel >= JuceVelmoraLib::MidiAssignmentConfig::kNbChannels)
        return false;
    const Reader reader(*this);
    const Table* table = reader.Get();
    if (table == nullptr)
        return false;
    // The checks above keep this index inside the table; channel 2, controller 7 gives 2 x
    // kNbControllersPerChannel + 7.
    const auto index = static_cast<std::size_t>(channel * kNbControllersPerChannel + controller);
    SyncTakeover(*table, index, controller, channel);
    return mTakeover->ComputeValueFromCC(controller, channel, mode, value, inOutValue);
}

bool MidiConfigAssignments::ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue)
{
    if (place >= kNbCells)
        return false;
    const Reader reader(*this);
    const Table* table = reader.Get();
    if (table == nullptr)
        return false;
    const JuceVelmoraLib::MidiAssignmentEntry& cell = table->mCells[place];
    if (!cell.IsAssigned())
        return false;
    const std::int32_t controller = ControllerOf(place);
    const std::int32_t channel = ChannelOf(place);
    SyncTakeover(*table, place, controller, channel);
    // The cell is passed by reference into the table, so the Reader must stay alive until this
    // call returns.
    return mTakeover->ComputeParamValueFromIncomingCC(cell, controller, channel, raw, current, outValue);
}

} // namespace Velmora::WrapperLib
