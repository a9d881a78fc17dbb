// The audio component's MIDI assignment manager: changes made on the message thread reach the
// audio thread as whole tables (never a half-applied record), the reading side allocates
// nothing and takes no lock, and the takeover state of a cell restarts when the cell is
// (re)assigned. Built with ThreadSanitizer in the sanitizer run.

#include "wrapperlib/src/vst3/midiconfigmanager.h"
#include "wrapperlib/tests/allocationcounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::MidiAssignmentMessage;
using Velmora::JuceVelmoraLib::MidiConfigList;
using Velmora::JuceVelmoraLib::MidiConfigRecord;

constexpr std::uint32_t Place(std::int32_t controller, std::int32_t channel)
{
    return static_cast<std::uint32_t>(channel * 130 + controller);
}

bool Apply(MidiConfigManager& manager, std::int32_t paramId, std::int32_t controller, std::int32_t channel,
           float min = 0.0f, float max = 1.0f, std::uint8_t relative = 0)
{
    MidiAssignmentMessage message;
    message.paramId = paramId;
    message.controller = controller;
    message.channel = channel;
    message.min = min;
    message.max = max;
    message.relative = relative;
    const auto bytes = message.Encode();
    return manager.ApplyAssignmentRecord(bytes.data(), bytes.size());
}

TEST(MidiHandOver, TheAudioThreadSeesWholeRecordsAndAllocatesNothing)
{
    MidiConfigManager manager;
    std::atomic<bool> stop{false};
    std::atomic<long> readerAllocations{-1};
    std::atomic<long> torn{0};
    std::atomic<long> seen27{0};
    std::atomic<long> seen38{0};

    std::thread audio([&] {
        const long before = AllocationCounter::Total();
        {
            AllocationCounter::Scope counting;
            while (!stop.load(std::memory_order_relaxed))
            {
                const MidiAssignmentEntry entry = manager.GetAssignment(Place(71, 0));
                // 27: full range, absolute. 38: a quarter to three quarters, relative.
                if (entry.mTarget == 27u)
                {
                    seen27.fetch_add(1, std::memory_order_relaxed);
                    if (entry.mMin != 0 || entry.mMax != 127 || entry.mRelative != 0)
                        torn.fetch_add(1, std::memory_order_relaxed);
                }
                else if (entry.mTarget == 38u)
                {
                    seen38.fetch_add(1, std::memory_order_relaxed);
                    if (entry.mMin != 32 || entry.mMax != 95 || entry.mRelative != 1)
                        torn.fetch_add(1, std::memory_order_relaxed);
                }
                float value = 0.0f;
                manager.ComputeParamValue(Place(71, 0), 0.75f, 0.5f, value);
            }
        }
        readerAllocations.store(AllocationCounter::Total() - before);
    });

    for (int n = 0; n < 3000; ++n)
    {
        if (n % 2 == 0)
            ASSERT_TRUE(Apply(manager, 27, 71, 0));
        else
            ASSERT_TRUE(Apply(manager, 38, 71, 0, 0.25f, 0.75f, 1));
        if (n % 500 == 0)
            std::this_thread::yield();
    }
    // Let the reader see the last table for a while.
    while (seen27.load() + seen38.load() < 1000)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(readerAllocations.load(), 0);
    // With the reader gone every replaced table is freed at the next hand-over.
    manager.GetAssignmentTable().Publish();
    EXPECT_EQ(manager.GetAssignmentTable().GetNbRetired(), 0u);
    EXPECT_EQ(manager.GetAssignment(Place(71, 0)).mTarget, 38u);
}

TEST(MidiHandOver, ReassigningACellRestartsItsPickUp)
{
    MidiConfigManager manager;
    MidiConfigRecord table;
    table.SetName("Hooked");
    table.Cell(20, 0) = {true, 5, 0, 0, 127, 1};
    table.Cell(21, 0) = {true, 6, 0, 0, 127, 1};
    manager.SetMIDIConfig("Hooked", table);
    manager.SetCurrentMIDIConfig("Hooked");

    // Both knobs pick their parameter up at 0.5 on the way from 0.2 to 0.6.
    for (const std::int32_t controller : {20, 21})
    {
        float value = -1.0f;
        EXPECT_FALSE(manager.ComputeParamValue(Place(controller, 0), 0.2f, 0.5f, value));
        EXPECT_FALSE(manager.ComputeParamValue(Place(controller, 0), 0.4f, 0.5f, value));
        ASSERT_TRUE(manager.ComputeParamValue(Place(controller, 0), 0.6f, 0.5f, value));
        EXPECT_FLOAT_EQ(value, 0.6f);
    }
    // The controller gives controller 20 to the same parameter again: that knob waits anew,
    // the other one still follows.
    ASSERT_TRUE(Apply(manager, 5, 20, 0));
    float value = -1.0f;
    EXPECT_FALSE(manager.ComputeParamValue(Place(20, 0), 0.65f, 0.6f, value));
    ASSERT_TRUE(manager.ComputeParamValue(Place(21, 0), 0.65f, 0.6f, value));
    EXPECT_FLOAT_EQ(value, 0.65f);

    // Another current configuration: every knob waits anew.
    manager.SetMIDIConfig("Other", table);
    manager.SetCurrentMIDIConfig("Other");
    EXPECT_FALSE(manager.ComputeParamValue(Place(21, 0), 0.7f, 0.65f, value));
}

// The edit controller releases a parameter from every cell it holds and then sends one record
// with controller -1; the audio side must end with the same table.
TEST(MidiHandOver, AnUnassignmentRecordReleasesTheParameterEverywhere)
{
    struct Cell
    {
        std::int32_t controller;
        std::int32_t channel;
        std::int32_t paramId;
    };
    struct Record
    {
        std::int32_t paramId;
        std::int32_t controller;
        std::int32_t channel;
    };
    const struct
    {
        const char* what;
        std::vector<Cell> before;
        std::vector<Record> records;
        std::vector<Cell> after; // every cell that still drives a parameter
    } cases[] = {
        {"unassign a parameter on two controllers",
         {{1, 0, 9}, {3, 2, 9}, {5, 0, 12}},
         {{9, -1, -1}},
         {{5, 0, 12}}},
        {"learn 9 on controller 7, held by 12 which also sits on controller 9",
         {{1, 0, 9}, {7, 0, 12}, {9, 0, 12}},
         {{12, -1, -1}, {9, -1, -1}, {9, 7, 0}},
         {{7, 0, 9}}},
        {"learn 9 on controller 7 while 9 sits on two other controllers",
         {{1, 0, 9}, {3, 0, 9}},
         {{9, -1, -1}, {9, 7, 0}},
         {{7, 0, 9}}},
        {"the closing record of a configuration change",
         {{1, 0, 9}},
         {{-1, -1, -1}},
         {{1, 0, 9}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MidiConfigManager manager;
        MidiConfigRecord table;
        table.SetName("Currently Used");
        for (const Cell& cell : c.before)
            table.Cell(cell.controller, cell.channel) = {true, cell.paramId, 0, 0, 127, 0};
        manager.SetMIDIConfig("Currently Used", table);
        manager.SetCurrentMIDIConfig("Currently Used");

        for (const Record& record : c.records)
            ASSERT_TRUE(Apply(manager, record.paramId, record.controller, record.channel));

        // "controller/channel=parameter" for every cell that drives a parameter.
        const auto text = [](const Cell& cell) {
            return std::to_string(cell.controller) + "/" + std::to_string(cell.channel) + "=" +
                   std::to_string(cell.paramId) + " ";
        };
        std::string driving;
        for (std::int32_t channel = 0; channel < 16; ++channel)
            for (std::int32_t controller = 0; controller < 130; ++controller)
            {
                const MidiAssignmentEntry entry = manager.GetAssignment(Place(controller, channel));
                if (entry.mTarget != kNoParamId)
                    driving += text({controller, channel, static_cast<std::int32_t>(entry.mTarget)});
            }
        std::string expected;
        for (const Cell& cell : c.after)
            expected += text(cell);
        EXPECT_EQ(driving, expected);
    }
}

TEST(MidiHandOver, SelectionsOfTheMessageThreadReachTheAudioSide)
{
    MidiConfigManager manager;
    MidiConfigRecord keys;
    keys.SetName("Keys");
    keys.Cell(1, 0) = {true, 40, 0, 0, 127, 4}; // takeover "global"
    manager.SetMIDIConfig("Keys", keys, MidiConfigList::kController);
    EXPECT_EQ(manager.GetAssignment(Place(1, 0)).mTarget, kNoParamId);

    // The hardware controller chosen: its table is the fallback.
    manager.SelectController("Keys");
    EXPECT_EQ(manager.GetAssignment(Place(1, 0)).mTarget, 40u);

    // Global takeover "hook": the knob far from the value waits; "none": it jumps.
    float value = -1.0f;
    manager.SetTakeOverMode(1);
    EXPECT_FALSE(manager.ComputeParamValue(Place(1, 0), 0.1f, 0.8f, value));
    manager.SetTakeOverMode(0);
    ASSERT_TRUE(manager.ComputeParamValue(Place(1, 0), 0.1f, 0.8f, value));
    EXPECT_FLOAT_EQ(value, 0.1f);

    // A learned cell of the user table comes first; its unassignment falls back again.
    ASSERT_TRUE(Apply(manager, 9, 1, 0));
    EXPECT_EQ(manager.GetAssignment(Place(1, 0)).mTarget, 9u);
    ASSERT_TRUE(Apply(manager, 9, -1, -1));
    EXPECT_EQ(manager.GetAssignment(Place(1, 0)).mTarget, 40u);
    // Records of a wrong size or outside the table change nothing.
    const std::uint8_t shortRecord[10] = {};
    EXPECT_FALSE(manager.ApplyAssignmentRecord(shortRecord, sizeof shortRecord));
    EXPECT_FALSE(Apply(manager, 9, 130, 0));
    EXPECT_EQ(manager.GetAssignment(Place(1, 0)).mTarget, 40u);
}

} // namespace
