/*
 * Tests the kernel's connection list and what rendering derives from it. A ConnectionManager keeps
 * connection records sorted in an array the caller supplies; the order in which source modules
 * render, split into bands, is rebuilt from those records. GatherModuleInputs then walks the
 * records, their source outputs and a count per input in step, and adds one sum per input. The
 * last tests cover the pooled buffers that audio outputs acquire and release. Most expectations
 * use raw slot numbers and exact positions, so a change to the sort key, the bands or the slot
 * table shows up here.
 */
#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/kernelcontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

using namespace halcyonx;

namespace {

// The manager works directly on the array passed to it, so the tests read its results from
// records. The array has to be declared before the manager, because members are initialized in
// declaration order.
struct Manager {
    ConnectionRecord records[kMaxConnections] = {};
    ConnectionManager manager{records};
};

// Packs the curve into the low four bits and the scale above them: Shape(2, 1) is 2 | 16 = 18. A
// curve over 15 would spill into the scale.
std::uint16_t Shape(int curve, int scale) { return static_cast<std::uint16_t>(curve | (scale << 4)); }

} // namespace

TEST(ConnectionManager, KeepsKeyOrderAndPutsEqualKeysFirst) {
    Manager m;
    // Slot 2 (oscillator) into slot 9 (mixer) input 0, kinds 2, 0, 1.
    EXPECT_EQ(m.manager.AddConnection(2, 0, 2, 9, 0, 100, 0, 0), 0);
    // The return value is the index where the record was inserted. Kind 0 sorts before the kind 2
    // already there, so it takes index 0 and pushes the other up; kind 1 then lands between them
    // at 1.
    EXPECT_EQ(m.manager.AddConnection(2, 0, 0, 9, 0, 200, 0, 0), 0);
    EXPECT_EQ(m.manager.AddConnection(2, 0, 1, 9, 0, 300, 0, 0), 1);
    ASSERT_EQ(m.manager.Count(), 3);
    EXPECT_EQ(m.records[0].descriptor.Kind(), 0);
    EXPECT_EQ(m.records[1].descriptor.Kind(), 1);
    EXPECT_EQ(m.records[2].descriptor.Kind(), 2);
    // A fourth with the key of the kind-1 record goes before it.
    EXPECT_EQ(m.manager.AddConnection(3, 0, 1, 9, 0, 400, 0, 0), 1);
    EXPECT_EQ(m.records[1].amount, 400);
    EXPECT_EQ(m.records[2].amount, 300);
    EXPECT_EQ(m.records[1].descriptor.DestGroup(), 0);
    // The count is looked up by a running input number across all modules, so the slot's
    // firstInput is the base and input 0 adds nothing to it. All four records feed this one input.
    EXPECT_EQ(m.manager.InputCount(kModuleSlots[9].firstInput), 4);
}

TEST(ConnectionManager, FullListRefusesMore) {
    Manager m;
    for (int i = 0; i < kMaxConnections; ++i)
        ASSERT_GE(m.manager.AddConnection(2, 0, i % 16, 9, i % 5, 1, 0, 0), 0);
    // A full list answers -1 and stays as it was; a caller has to check for this, since nothing
    // else reports the lost connection.
    EXPECT_EQ(m.manager.AddConnection(2, 0, 0, 9, 0, 1, 0, 0), -1);
    EXPECT_EQ(m.manager.Count(), kMaxConnections);
}

TEST(ConnectionManager, RemoveModifyReplace) {
    Manager m;
    m.manager.AddConnection(2, 0, 0, 4, 0, 100, 0, 0);
    m.manager.AddConnection(3, 0, 0, 9, 0, 200, 0, 0);
    // The second argument is part of the match: the stored record has 0 there, so asking for 1
    // finds nothing and removes nothing.
    EXPECT_EQ(m.manager.RemoveConnection(3, 1, 0, 9, 0), -1);
    // Modify changes amount, shape and mode in place and returns the record's index, 1 here
    // because the record into slot 4 sorts ahead of the one into slot 9.
    EXPECT_EQ(m.manager.ModifyConnection(3, 0, 0, 9, 0, 55, Shape(2, 1), 3), 1);
    EXPECT_EQ(m.records[1].amount, 55);
    EXPECT_EQ(m.records[1].descriptor.Mode(), 3);
    EXPECT_EQ(m.records[1].Curve(), 2);
    // Replace searches by the old source slot only, from the new key up.
    EXPECT_EQ(m.manager.ReplaceConnection(3, 7, 23, 1, 0, 9, 0, 66, 0, 0), 1);
    EXPECT_EQ(m.records[1].descriptor.SourceSlot(), 23);
    // Slot 2 does have a record, but it goes to slot 4 at index 0, below the new key for slot 9.
    // The search starts above it and reports -1.
    EXPECT_EQ(m.manager.ReplaceConnection(2, 0, 23, 0, 0, 9, 0, 1, 0, 0), -1);
    EXPECT_EQ(m.manager.RemoveConnection(2, 0, 0, 4, 0), 0);
    EXPECT_EQ(m.manager.Count(), 1);
    // Removing index 0 closes the gap, so the record into slot 9 moves from 1 to 0. Indexes held
    // from before a removal are stale.
    EXPECT_EQ(m.manager.FirstRecordOf(9), 0);
    EXPECT_EQ(m.manager.FirstRecordOf(4), -1);
}

TEST(ConnectionManager, RenderOrderBands) {
    Manager m;
    m.manager.AddConnection(2, 0, 0, 4, 0, 16384, 0, 0);
    m.manager.AddConnection(3, 0, 0, 9, 0, 16384, 0, 0);
    m.manager.AddConnection(0, 0, 0, 9, 1, 16384, 0, 0);
    m.manager.AddConnection(23, 0, 0, 9, 2, 16384, 0, 0);
    // A null map is accepted when the caller has no need to know where modules moved.
    m.manager.RebuildRenderOrder(nullptr);
    ASSERT_EQ(m.manager.RenderCount(), 4);
    // Four sources were added as 2, 3, 0, 23 and come out in band order. Slots 4 and 9 are only
    // destinations here and get no position, which the kNoPosition checks below confirm.
    EXPECT_EQ(m.manager.RenderSlot(0), 0);
    EXPECT_EQ(m.manager.RenderSlot(1), 2);
    EXPECT_EQ(m.manager.RenderSlot(2), 3);
    EXPECT_EQ(m.manager.RenderSlot(3), 23);
    EXPECT_EQ(m.manager.PositionOf(23), 3);
    EXPECT_EQ(m.manager.PositionOf(4), kNoPosition);
    EXPECT_EQ(m.manager.PositionOf(9), kNoPosition);
    EXPECT_EQ(m.manager.RenderClass(0), 1);
    EXPECT_EQ(m.manager.RenderClass(1), 0);   // oscillators
    EXPECT_EQ(m.manager.RenderClass(3), ModuleClassOf(8));
    EXPECT_EQ(m.manager.Bands().voiceModules, 3);
    EXPECT_EQ(m.manager.Bands().programModules, 1);
    // The record from slot 23 is counted too, although that module sits in the program band.
    EXPECT_EQ(m.manager.VoiceConnectionCount(), 4);
}

TEST(ConnectionManager, BandsOrderEnvelopesOutputsAndGlobals) {
    Manager m;
    // Out of band order on purpose: a global source, an envelope, voice control, the voice output.
    m.manager.AddConnection(34, 6, 0, 35, 0, 1, 0, 0);
    m.manager.AddConnection(6, 0, 0, 5, 1, 1, 0, 0);
    m.manager.AddConnection(1, 0, 0, 2, 0, 1, 0, 0);
    m.manager.AddConnection(5, 0, 0, 8, 0, 1, 0, 0);
    std::uint8_t map[kPositionMapSize];
    m.manager.RebuildRenderOrder(map);
    // Gate band empty; voice control; type-6 band; type-7 band (slot 8 as a destination); other voice; globals.
    const int expected[] = {1, 6, 8, 5, 34};
    ASSERT_EQ(m.manager.RenderCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.manager.RenderSlot(i), expected[i]) << i;
    EXPECT_EQ(m.manager.Bands().envelopes, 1);
    EXPECT_EQ(m.manager.Bands().voiceOutputs, 1);
    EXPECT_EQ(m.manager.Bands().globalModules, 1);
    EXPECT_EQ(m.manager.RenderClass(2), 2);

    // Removing the envelope's connection moves the later modules up; the map says where.
    const int envIndex = m.manager.RemoveConnection(6, 0, 0, 5, 1);
    ASSERT_GE(envIndex, 0);
    m.manager.RebuildRenderOrder(map);
    // The map is indexed by old position and holds the new one. The order goes from 1, 6, 8, 5, 34
    // to 1, 8, 5, 34, so old position 2 becomes 1 and old position 4 becomes 3.
    EXPECT_EQ(map[0], 0);            // voice control stays first
    EXPECT_EQ(map[1], kNoPosition);  // the envelope left the order
    EXPECT_EQ(map[2], 1);            // slot 8
    EXPECT_EQ(map[4], 3);            // slot 34
}

TEST(ConnectionManager, ListMessagesAdoptTheListAndDropUnknownSlots) {
    Manager m;
    // Two header words, then three records of eight words each, starting at words 2, 10 and 18.
    std::uint16_t words[2 + 3 * 8] = {};
    words[1] = 0x0101;   // records from word 2; last part
    ConnectionRecord good;
    good.descriptor = ConnectionDescriptor::Make(0, 0, 2, 0, 0, 9, 0, 0);
    good.amount = 1234;
    good.shape = Shape(3, 2);
    EncodeConnection(good, words, 2);
    // Source group 1, type 3: no such slot.
    words[10] = 1 << 8;
    words[11] = 3;
    words[13] = 0;
    words[14] = 4;
    EncodeConnection(good, words, 18);
    // The amount is the seventh word of a record, so this changes only the third record's amount
    // and leaves its key equal to the first's.
    words[18 + 6] = 99;
    m.manager.AddConnections(words, 3, nullptr);
    // The middle record is dropped and the rest close up. The two equal keys stand in message
    // order here, whereas AddConnection puts a newcomer before its equals.
    ASSERT_EQ(m.manager.Count(), 2);
    EXPECT_EQ(m.records[0].amount, 1234);
    EXPECT_EQ(m.records[1].amount, 99);
    // Both kept records come from slot 2, and a source renders once however many connections it
    // has. No explicit rebuild was needed: AddConnections has already updated the render order.
    EXPECT_EQ(m.manager.RenderCount(), 1);

    ConnectionRecord back;
    ASSERT_TRUE(DecodeConnection(words, 2, back));
    EXPECT_EQ(back.descriptor.bits, good.descriptor.bits);
    EXPECT_EQ(back.shape, good.shape);
    EXPECT_FALSE(DecodeConnection(words, 10, back));
}

TEST(ConnectionManager, SortOrdersByKeyAndSetsGroups) {
    ConnectionRecord list[12];
    const int sources[12] = {2, 3, 0, 23, 1, 6, 7, 9, 2, 3, 25, 29};
    const int dests[12] = {9, 9, 9, 4, 2, 5, 5, 4, 5, 10, 2, 3};
    for (int i = 0; i < 12; ++i) {
        list[i].descriptor = ConnectionDescriptor::Make(3, 0, sources[i], 0, 0, dests[i], i % 3, 0);
        list[i].amount = static_cast<std::int16_t>(i);
    }
    // The input mixes repeated destinations with unsorted sources; the check below allows equal
    // neighbours and only forbids a falling key.
    SortConnections(list, 12);
    for (int i = 1; i < 12; ++i)
        EXPECT_LE(list[i - 1].descriptor.SortKey(), list[i].descriptor.SortKey());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(list[i].descriptor.DestGroup(), 0);
}

TEST(GatherModuleInputs, CurvesAndScales) {
    struct Case {
        std::int16_t amount;
        int curve;
        int scale;
        float source;
        float expected;
    };
    // An amount of 16384 stands for 1. So 8192 with curve 2 gives 0.5 squared, 0.25, and scale 3
    // multiplies by 48: 1 * 48 * 0.5 = 24. Curve 15 maps 0 to -1, 8192 to 0 and 16384 to 1, and a
    // negative amount stays at -1. With curve 3, 32767 gives 1 although it is almost twice the
    // full amount.
    const Case cases[] = {
        {16384, 15, 0, 1.0f, 1.0f},  {-8192, 15, 0, 1.0f, -1.0f},     {8192, 2, 0, 1.0f, 0.25f},
        {8192, 0, 0, 2.0f, 1.0f},    {16384, 0, 3, 0.5f, 24.0f},       {32767, 3, 0, 1.0f, 1.0f},
        {4096, 1, 5, 1.0f, 100.0f * (0.5f * 0.047f + 0.5f * 0.269f)},   {0, 15, 0, 1.0f, -1.0f},  {8192, 15, 0, 1.0f, 0.0f},
        {16384, 0, 11, 1.0f, 0.34481f},
    };
    for (const Case& c : cases) {
        ConnectionRecord rec;
        rec.amount = c.amount;
        rec.shape = Shape(c.curve, c.scale);
        ModuleOutput src{kOutputControl, c.source};
        ModuleOutput* sources[1] = {&src};
        const std::uint8_t counts[1] = {1};
        // Starts at an odd value so that a sum added to, rather than overwritten, would fail.
        float sum = -99;
        EXPECT_EQ(GatherModuleInputs(&rec, sources, counts, 1, &sum), 1);
        EXPECT_NEAR(sum, c.expected, 1e-5f) << "amount " << c.amount << " curve " << c.curve;
    }
}

TEST(GatherModuleInputs, FlushOnlyWhenEveryInputSourceIsControl) {
    auto context = std::make_unique<KernelContext>();
    ConnectionRecord recs[3];
    for (auto& r : recs) {
        r.amount = 16384;
        r.shape = Shape(0, 1);   // x 7
    }
    ModuleOutput tiny{kOutputControl, 1e-31f};
    AudioOutput audio{};
    audio.word = kOutputAudio;
    audio.value = 5.0f;
    ModuleOutput two{kOutputControl, 2.0f};

    {   // input 0: tiny alone; input 1: two
        ModuleOutput* sources[2] = {&tiny, &two};
        const std::uint8_t counts[2] = {1, 1};
        float sums[2];
        // The result is the number of connections covered, the total of the counts, not the number
        // of inputs.
        EXPECT_EQ(GatherModuleInputs(recs, sources, counts, 2, sums), 2);
        EXPECT_EQ(sums[0], 0.0f);
        EXPECT_FLOAT_EQ(sums[1], 14.0f);
    }
    {   // input 0: tiny shares with an audio source, which is skipped
        ModuleOutput* sources[2] = {&tiny, &audio};
        const std::uint8_t counts[1] = {2};
        float sum;
        // The audio source adds nothing to the sum, yet still counts as covered, so the walk over
        // records and sources stays aligned. Its presence also turns the flush off: 1e-31 * 7
        // survives.
        EXPECT_EQ(GatherModuleInputs(recs, sources, counts, 1, &sum), 2);
        EXPECT_FLOAT_EQ(sum, 1e-31f * 7.0f);
    }
    {   // no counts: sums cleared, nothing covered
        float sums[2] = {3, 3};
        // With no counts at all the other pointers may be null as well, and the sums are still
        // written.
        EXPECT_EQ(GatherModuleInputs(nullptr, nullptr, nullptr, 2, sums), 0);
        EXPECT_EQ(sums[0], 0.0f);
        EXPECT_EQ(sums[1], 0.0f);
    }
}

// The flush's edges (only 0 < |v| < 1e-30 goes to 0), empty inputs between full
// ones, and the shared-factor form giving the same bits.
TEST(GatherModuleInputs, FlushEdgesAndEmptyInputs) {
    // The largest float under the limit. Times 7 it would be well above 1e-30, so the expected 0
    // shows that the flush looks at the source value before the factor is applied.
    const float below = std::nextafter(1e-30f, 0.0f);
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        bool flushed;
    };
    const Case cases[] = {{1e-30f, false}, {-1e-30f, false}, {below, true},  {-below, true},
                          {denormal, true}, {-denormal, true}, {0.0f, false}, {-0.0f, false},
                          {1.0f, false},   {inf, false},      {-inf, false}, {nan, false}};
    ConnectionRecord recs[3];
    for (auto& r : recs) {
        r.amount = 16384;
        r.shape = Shape(0, 1);   // x 7
    }
    float factors[3];
    // Works out one factor per record ahead of time; the overload that takes them must match the
    // plain one exactly.
    ConnectionFactors(recs, 3, factors);
    ModuleOutput three{kOutputControl, 3.0f};
    for (const Case& c : cases) {
        ModuleOutput v{kOutputControl, c.value};
        // Inputs 0 and 2 empty, input 1 the value alone, input 3 the value and 3.
        ModuleOutput* sources[3] = {&v, &v, &three};
        // Records and sources are consumed in sequence: the empty inputs take none, input 1 takes
        // the first and input 3 the next two, which makes the returned 3.
        const std::uint8_t counts[4] = {0, 1, 0, 2};
        float plain[4] = {9, 9, 9, 9}, shared[4] = {9, 9, 9, 9};
        EXPECT_EQ(GatherModuleInputs(recs, sources, counts, 4, plain), 3);
        EXPECT_EQ(GatherModuleInputs(recs, factors, sources, counts, 4, shared), 3);
        const float x = c.flushed ? 0.0f : c.value;
        // Sums start at +0 (so -0 from the value comes out +0).
        const float expected[4] = {0.0f, 0.0f + 7.0f * x, 0.0f, 0.0f + 7.0f * x + 7.0f * 3.0f};
        for (int i = 0; i < 4; ++i) {
            // Compares bits because == treats -0 and +0 as equal and fails for NaN even when both
            // sides agree.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(plain[i]), std::bit_cast<std::uint32_t>(expected[i]))
                << "value " << c.value << " input " << i;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(shared[i]), std::bit_cast<std::uint32_t>(plain[i]))
                << "value " << c.value << " input " << i;
        }
    }
}

// Inputs without connections give 0 whichever of them hold one, at every input count.
TEST(GatherModuleInputs, ConnectionsOnOneInputOfMany) {
    ConnectionRecord rec;
    rec.amount = 16384;
    rec.shape = Shape(0, 0);
    ModuleOutput two{kOutputControl, 2.0f};
    ModuleOutput* sources[1] = {&two};
    // Covers each input count from 1 to 10 with the connection on each input in turn, so an
    // implementation that handles inputs in groups is checked at its remainders too.
    for (int n = 1; n <= 10; ++n)
        for (int on = -1; on < n; ++on) {   // -1: no input has a connection
            std::uint8_t counts[10] = {};
            if (on >= 0)
                counts[on] = 1;
            float sums[10];
            std::fill(std::begin(sums), std::end(sums), 9.0f);
            EXPECT_EQ(GatherModuleInputs(&rec, sources, counts, n, sums), on >= 0 ? 1 : 0) << n << " " << on;
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(sums[i], i == on ? 2.0f : 0.0f) << "inputs " << n << ", connected " << on << ", input " << i;
            // The element after the last input must keep its 9; with ten inputs the array has no
            // such element.
            if (n < 10) {
                EXPECT_EQ(sums[n], 9.0f) << "inputs " << n << ": written past them";
            }
        }
}

TEST(AudioBuffers, AcquireTwiceTakesOneBufferAndCountsTwoUsers) {
    auto context = std::make_unique<KernelContext>();
    context->bufferPool.Reset();
    AudioOutput out{};
    // The buffer index sits in the word from bit 12 up, beside the output kind.
    out.word = kOutputAudio | (kNoBuffer << 12);
    out.pool = &context->bufferPool;
    // Leaves a stale sample in the buffer the reset pool hands out first, so the clearing can be
    // seen.
    context->bufferPool.cells[0].samples[3] = 9.0f;
    AcquireOutputBuffer(out);
    AcquireOutputBuffer(out);
    EXPECT_EQ(out.Users(), 2u);
    EXPECT_EQ(out.BufferIndex(), 0u);
    EXPECT_EQ(out.Buffer()[3], 0.0f);   // cleared on first use
    EXPECT_EQ(context->bufferPool.FreeCount(), kNumAudioBuffers - 1);
    // One release undoes both acquisitions: the buffer returns to the pool and the users drop from
    // 2 to 0. Releasing is not paired with acquiring.
    ReleaseOutputBuffer(out);
    EXPECT_EQ(context->bufferPool.FreeCount(), kNumAudioBuffers);
    EXPECT_FALSE(out.HasBuffer());
    EXPECT_EQ(out.Users(), 0u);
}

TEST(AudioBuffers, AnEmptyPoolLeavesTheOutputWithoutBuffer) {
    auto context = std::make_unique<KernelContext>();
    context->bufferPool.Reset();
    // A head of -1 makes the pool empty without taking every buffer.
    context->bufferPool.head = -1;
    AudioOutput out{};
    out.word = kOutputAudio;
    out.pool = &context->bufferPool;
    AcquireOutputBuffer(out);
    EXPECT_FALSE(out.HasBuffer());
    EXPECT_EQ(out.Buffer(), nullptr);
    // The user is counted even though no buffer was available, so a nonzero count does not prove
    // there is one; code that writes samples has to test Buffer() for null.
    EXPECT_EQ(out.Users(), 1u);
}
