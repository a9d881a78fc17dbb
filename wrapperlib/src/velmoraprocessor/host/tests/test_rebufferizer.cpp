/*
 * Feeds host blocks of many sizes through a Rebufferizer into a fake engine with 32-sample blocks,
 * then checks the sound, events, timeline and fault state that come out. A test builds a
 * FakeEngine, prepares a Rebufferizer from that engine's info, wraps sample buffers in a Host
 * record and calls RunEngine. The engine copies input to output and logs what it was given, so a
 * test can compare both the host's buffers and the engine's log with values worked out by hand.
 * Samples left over from one call stay in the Rebufferizer, so tests that span several calls must
 * keep the same instance.
 */
#include "wrapperlib/src/velmoraprocessor/rebufferizer.h"

#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <vector>

namespace {

using namespace HostTest;
using Velmora::Processor::DataPacket;

// An in-process engine: passes input 0/1 through and records its calls.
class FakeEngine : public Velmora::Processor::IProcessor_V3
{
public:
    explicit FakeEngine(std::uint32_t version, std::uint32_t feedback = 0)
    {
        mInfo = ProcessorInfo{4, 2, 2, feedback, 32, version};
    }
    const ProcessorInfo* GetInfo() override { return &mInfo; }
    // Blocks are counted in ProcessBlock alone. This entry point refuses, so a run that came
    // through here would leave mBlocks unchanged.
    bool Process(EngineProcessData*) override { return false; }
    bool Setup(const ProcessSetup*) override { return true; }
    bool Initialize(IProcessorHandler* handler, std::uint64_t, std::uint64_t) override
    {
        mHandler = handler;
        return true;
    }
    bool Terminate() override { return true; }
    bool GetParameter(std::uint32_t, float*) override { return false; }
    bool SetParameter(std::uint32_t id, float value) override
    {
        // mBlocks still holds the number of blocks already finished, which is the zero-based index
        // of the block about to run. A value set before the third block is logged with block 2.
        mSets.push_back({mBlocks, id, value});
        return true;
    }
    bool SetParameterData(std::uint32_t id, const void*, const std::uint64_t* size) override
    {
        mData.push_back({id, *size});
        return true;
    }
    bool GetParameterInfo(std::uint32_t, ParamInfo*) override { return false; }
    std::uint32_t GetInterfaceVersion() override { return mInfo.mInterfaceVersion; }
    std::uint32_t GetParameterCount() override { return 4; }
    bool ReservedV2A() override { return false; }
    bool ProcessMidiMessage(const MidiPacket* packet) override
    {
        mMidi.push_back({mBlocks, packet->mSampleOffset, packet->mData1});
        return true;
    }
    bool DoInitialize() override { return true; }
    bool DoTerminate() override { return true; }
    bool ReservedV2B() override { return false; }
    bool BeginParameterChanges() override { return true; }
    bool EndParameterChanges() override { return true; }
    // Adds to the caller's count instead of overwriting it, so a host record that ends with a
    // count of 1 proves that the outputs were collected once per host call. The list points at a
    // member, so it stays valid as long as the engine lives.
    bool GetOutputParameterChanges(ParameterPacket** list, std::uint32_t* count) override
    {
        mOut = ParameterPacket{3, 0, 0.5f};
        *list = &mOut;
        *count += 1;
        return true;
    }
    bool GetOutputParameterData(DataPacket**, std::uint32_t*) override { return false; }
    bool GetOutputMidiEvents(MidiPacket**, std::uint32_t*) override { return false; }
    std::uint32_t GetPreferredBlockSize(float) override { return 32; }
    bool ProcessBlock(EngineProcessData* data) override
    {
        // The refused block still counts, so later events keep their block index. It returns
        // before the logging below, which leaves mPositions and mTempos one entry shorter than
        // mBlocks.
        if (mBlocks == mRefusedBlock)
        {
            ++mBlocks;
            return false;
        }
        // 0x8040 is flush-to-zero (0x8000) plus denormals-are-zero (0x0040) in the SSE control
        // register. Both bits must be set for the flag to become true.
        mFlushInside = (_mm_getcsr() & 0x8040u) == 0x8040u;
        mPositions.push_back(data->mTimeInfo.mPpqPosition);
        mTempos.push_back(data->mHeader.mTempo);
        // An output with no matching input gets zeros, so the engine leaves no output sample
        // unwritten.
        for (std::uint32_t c = 0; c < data->mNumOutputs; ++c)
            for (std::uint32_t i = 0; i < data->mNumSamples; ++i)
                data->mOutputs[c][i] = c < data->mNumInputs ? data->mInputs[c][i] : 0.0f;
        mBlockEnds.push_back(mHostPosition);
        ++mBlocks;
        return true;
    }

    struct Set { std::uint32_t block, id; float value; };
    struct Midi { std::uint32_t block; std::int32_t offset; std::uint8_t note; };
    std::vector<Set> mSets;
    std::vector<Midi> mMidi;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> mData;
    std::vector<float> mPositions, mTempos;
    std::vector<std::uint32_t> mBlockEnds;
    std::uint32_t mBlocks = 0;
    // This block writes nothing and is refused.
    std::uint32_t mRefusedBlock = ~0u;
    std::uint32_t mHostPosition = 0;
    bool mFlushInside = false;
    ParameterPacket mOut;
};

// One host call's buffers and the record that describes them. The record points at the outs and
// ins arrays inside this object, so a test can redirect a channel by changing an array entry, and
// the object has to outlive the call.
struct Host
{
    explicit Host(std::uint32_t samples) : left(samples), right(samples), inLeft(samples), inRight(samples)
    {
        outs[0] = left.data();
        outs[1] = right.data();
        ins[0] = inLeft.data();
        ins[1] = inRight.data();
        record.mOutputs = outs;
        record.mInputs = ins;
        record.mNumOutputs = 2;
        record.mNumInputs = 2;
        record.mNumSamples = samples;
        record.mHeader.mSampleRate = 48000.0f;
        // The header tempo (100) differs from the time info tempo (120) on purpose: a logged tempo
        // then shows which of the two reached the engine.
        record.mHeader.mTempo = 100.0f;
        record.mTimeInfo = {0, 48000.0f, 120.0f, 1, {}, 2.0f, 0};
    }
    std::vector<float> left, right, inLeft, inRight;
    float* outs[2];
    float* ins[2];
    EngineProcessData record;
};

void Prepare(Rebufferizer& rebufferizer, FakeEngine& engine)
{
    EXPECT_TRUE(rebufferizer.Init(*engine.GetInfo()));
    EXPECT_TRUE(rebufferizer.SetBlockSize(32));
}

TEST(Rebufferizer, OneSampleBlocksRunTheEngineEvery32AndDelayAnImpulseByOneEngineBlock)
{
    FakeEngine engine(3);
    Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
    std::vector<float> output;
    for (std::uint32_t n = 0; n < 100; ++n)
    {
        // A new Host for each sample means nothing carries over in the host's buffers; the delay
        // has to come from the Rebufferizer's own state.
        Host host(1);
        host.inLeft[0] = n == 5 ? 1.0f : 0.0f;
        ASSERT_TRUE(rebufferizer.RunEngine(&host.record, &engine));
        output.push_back(host.left[0]);
        // The count rises on the sample that completes a block: after n = 31 it is 32 / 32 = 1,
        // after n = 30 it is still 0.
        EXPECT_EQ(engine.mBlocks, (n + 1) / 32) << "host sample " << n;
    }
    for (std::uint32_t n = 0; n < 100; ++n)
        EXPECT_EQ(output[n], n == 5 + 32 ? 1.0f : 0.0f) << "output sample " << n;
}

// Host blocks of the given sizes with a numbered sample stream as input (left n + 1, right
// -(n + 1)); the output the host received, left and right.
std::pair<std::vector<float>, std::vector<float>> Stream(FakeEngine& engine, const std::vector<std::uint32_t>& sizes,
                                                         bool inPlace, std::uint32_t outputs = 2)
{
    // One instance serves the whole sequence, so a partly filled engine block carries over from
    // one host size to the next.
    Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
    std::pair<std::vector<float>, std::vector<float>> output;
    std::uint32_t n = 0;
    for (std::uint32_t size : sizes)
    {
        Host host(size);
        for (std::uint32_t i = 0; i < size; ++i)
        {
            // Counting starts at 1, so a zero in the output can only be silence and never a stream
            // sample. The values stay small enough for a float to hold them exactly.
            host.inLeft[i] = static_cast<float>(n + i + 1);
            host.inRight[i] = -static_cast<float>(n + i + 1);
            // Stale host output: every sample must be written.
            host.left[i] = host.right[i] = 1e6f;
        }
        if (inPlace)
        {
            // The host's buffers carry the input and take the output.
            host.left = host.inLeft;
            host.right = host.inRight;
            // The record refers to the outs and ins arrays, not to the vectors, so changing the
            // entries is enough to make both sides share memory.
            host.outs[0] = host.ins[0] = host.left.data();
            host.outs[1] = host.ins[1] = host.right.data();
        }
        host.record.mNumOutputs = outputs;
        EXPECT_TRUE(rebufferizer.RunEngine(&host.record, &engine));
        output.first.insert(output.first.end(), host.left.begin(), host.left.end());
        output.second.insert(output.second.end(), host.right.begin(), host.right.end());
        n += size;
    }
    return output;
}

// Whatever the host's block sizes, and whether the engine renders into the host's outputs or
// into its own blocks, the output is the input one engine block late.
TEST(Rebufferizer, EveryBlockSizeSequenceDelaysTheStreamByExactlyOneEngineBlock)
{
    // The sizes cover whole multiples of 32, single samples and uneven splits. In the fourth
    // sequence, 33 runs one block and leaves 1 sample waiting, and the following 31 complete the
    // next block exactly.
    const std::vector<std::vector<std::uint32_t>> sequences = {
        {256, 256, 256}, {64, 64}, {100, 37, 1, 255, 64, 300, 31, 33}, {33, 31, 96, 63, 65}, {4096, 4096, 20}, {95, 97}};
    for (const auto& sizes : sequences)
        for (bool inPlace : {false, true})
            for (std::uint32_t outputs : {1u, 2u})
            {
                SCOPED_TRACE(::testing::Message() << "sequence starting " << sizes[0] << (inPlace ? " in place" : "")
                                                  << ", outputs " << outputs);
                FakeEngine engine(3);
                const auto [left, right] = Stream(engine, sizes, inPlace, outputs);
                for (std::size_t i = 0; i < left.size(); ++i)
                {
                    // The first 32 samples are the delay and must be silent. After that, sample 32
                    // carries the stream's first value, 32 - 32 + 1 = 1.
                    const float expected = i < 32 ? 0.0f : static_cast<float>(i - 32 + 1);
                    ASSERT_EQ(left[i], expected) << "sample " << i;
                    // A host with one output keeps what its second buffer held.
                    const float second = outputs == 2 ? -expected : inPlace ? -static_cast<float>(i + 1) : 1e6f;
                    ASSERT_EQ(right[i], second) << "sample " << i;
                }
            }
}

// A refused engine block is one engine block of silence, be it rendered into the host's outputs
// (a long host block) or through the engine's own blocks (host blocks of one engine block).
TEST(Rebufferizer, ARefusedEngineBlockIsSilence)
{
    for (const std::vector<std::uint32_t>& sizes :
         {std::vector<std::uint32_t>{256}, std::vector<std::uint32_t>(8, 32)})
    {
        FakeEngine engine(3);
        // Block 3 takes input samples 96 to 127. One block of delay moves the gap to output
        // samples 128 to 159, the range 32 * 4 up to 32 * 5 below.
        engine.mRefusedBlock = 3;
        // Stream fills the outputs with 1e6 beforehand, so the zeros expected in the gap must have
        // been written. It also expects RunEngine to return true despite the refused block.
        const auto [left, right] = Stream(engine, sizes, false);
        ASSERT_EQ(left.size(), 256u);
        for (std::size_t i = 32; i < 256; ++i)
        {
            const bool refused = i >= 32 * 4 && i < 32 * 5;
            EXPECT_EQ(left[i], refused ? 0.0f : static_cast<float>(i - 32 + 1)) << "sample " << i << " of blocks of "
                                                                               << sizes[0];
            EXPECT_EQ(right[i], refused ? 0.0f : -static_cast<float>(i - 32 + 1)) << "sample " << i;
        }
    }
}

TEST(Rebufferizer, HundredSampleBlockCompletesAt32_64_96AndMovesPacketsToTheirEngineBlock)
{
    FakeEngine engine(2);
    Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
    Host host(100);
    MidiPacket midi[1];
    midi[0].mStatus = 0x90;
    midi[0].mData1 = 60;
    // Sample 40 lies in the second engine block, 40 - 32 = 8 samples in, hence block 1 and offset
    // 8 below.
    midi[0].mSampleOffset = 40;
    // Offset 0 belongs to block 0 and offset 70 to block 2 (samples 64 to 95). Offset 150 lies
    // beyond the 100 samples; it is held to the last one, 99, which is 99 - 96 = 3 in the
    // unfinished block.
    ParameterPacket params[3] = {{1, 0, 0.1f}, {2, 70, 0.2f}, {3, 150, 0.3f}};
    host.record.mMidiPackets = midi;
    host.record.mNumMidiPackets = 1;
    host.record.mParameterPackets = params;
    host.record.mNumParameterPackets = 3;
    ASSERT_TRUE(rebufferizer.RunEngine(&host.record, &engine));
    EXPECT_EQ(engine.mBlocks, 3u);
    // 100 samples make three blocks of 32, with 4 left over.
    EXPECT_EQ(rebufferizer.GetFillPosition(), 4u);
    ASSERT_EQ(engine.mMidi.size(), 1u);
    EXPECT_EQ(engine.mMidi[0].block, 1u);
    EXPECT_EQ(engine.mMidi[0].offset, 8);
    ASSERT_EQ(engine.mSets.size(), 2u); // the packet past the block waits in the unfinished block
    EXPECT_EQ(engine.mSets[0].block, 0u);
    EXPECT_EQ(engine.mSets[1].block, 2u);
    const auto& pending = rebufferizer.GetEngineRecord();
    ASSERT_EQ(pending.mNumParameterPackets, 1u);
    EXPECT_EQ(pending.mParameterPackets[0].mId, 3u);
    EXPECT_EQ(pending.mParameterPackets[0].mSampleOffset, 3); // the host block's last sample
    // Outputs were collected once.
    EXPECT_EQ(host.record.mNumOutputParameterPackets, 1u);

    // The 4 waiting samples and these 28 complete block 3, and the parameter packet held back from
    // the first call is delivered with it.
    Host next(28);
    ASSERT_TRUE(rebufferizer.RunEngine(&next.record, &engine));
    ASSERT_EQ(engine.mSets.size(), 3u);
    EXPECT_EQ(engine.mSets[2].block, 3u);
    EXPECT_EQ(engine.mSets[2].id, 3u);
}

TEST(Rebufferizer, BlockSizeLimitAndCountMismatchesStayOffStandardOutput)
{
    LogSink sink;
    FakeEngine engine(3, 1);
    Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
    EXPECT_TRUE(rebufferizer.SetBlockSize(4096));
    // A refused size leaves the previous one in force, as the check for 4096 below shows.
    EXPECT_FALSE(rebufferizer.SetBlockSize(4097));
    EXPECT_TRUE(sink.Contains("New buffer size (4097) is bigger than max allowed (4096)"));
    EXPECT_EQ(rebufferizer.GetInfo().mBlockSize, 4096u);
    rebufferizer.SetBlockSize(32);

    // The engine has a feedback stream, the host record none.
    Host host(64);
    // Capture covers the failing call alone: a count mismatch must be reported through
    // GetLastFault and print nothing.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(rebufferizer.RunEngine(&host.record, &engine));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(engine.mBlocks, 0u);
    EXPECT_EQ(rebufferizer.GetLastFault(), Rebufferizer::Fault::kFeedbackCount);
    EXPECT_EQ(host.record.mNumOutputParameterPackets, 1u); // outputs still collected
}

TEST(Rebufferizer, MismatchesKeepTheCountsForTheMessageThreadsLog)
{
    FakeEngine engine(2);
    Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
    Host host(32);
    host.record.mNumInputs = 3;
    // The callback reports success, so a false result can only come from the count check. That
    // check has to come before the inputs are read, because the ins array holds just two pointers.
    EXPECT_FALSE(rebufferizer.Process(&host.record, [](void*, EngineProcessData*) { return true; }, nullptr));
    EXPECT_EQ(rebufferizer.GetLastFault(), Rebufferizer::Fault::kInputCount);
    EXPECT_EQ(rebufferizer.GetFaultHostCount(), 3u);
    EXPECT_EQ(rebufferizer.GetFaultInitCount(), 2u);
}

TEST(Rebufferizer, VersionTwoGetsHeaderTempoAndNoPositionVersionThreeGetsTheTimeline)
{
    FakeEngine v2(2);
    Rebufferizer r2;
    Prepare(r2, v2);
    Host h2(64);
    ASSERT_TRUE(r2.RunEngine(&h2.record, &v2));
    ASSERT_EQ(v2.mPositions.size(), 2u);
    // The host's time info says 2.0, yet a version 2 engine sees 0 and the header's tempo of 100.
    EXPECT_EQ(v2.mPositions[1], 0.0f);
    EXPECT_EQ(v2.mTempos[1], 100.0f);

    // Whole engine blocks into the host's outputs, and through the engine's own blocks (the
    // host's outputs share its inputs' memory): the same timeline.
    for (bool shared : {false, true})
    {
        SCOPED_TRACE(shared ? "outputs share the inputs" : "outputs apart");
        FakeEngine v3(3);
        Rebufferizer r3;
        Prepare(r3, v3);
        Host h3(64);
        if (shared)
        {
            h3.outs[0] = h3.ins[0];
            h3.outs[1] = h3.ins[1];
        }
        ASSERT_TRUE(r3.RunEngine(&h3.record, &v3));
        ASSERT_EQ(v3.mPositions.size(), 2u);
        EXPECT_FLOAT_EQ(v3.mPositions[0], 2.0f);
        // The second block starts 32 samples later. At 120 beats per minute and 48000 samples per
        // second that is 32 * 120 / (60 * 48000), about 0.00133 beats after position 2.
        EXPECT_FLOAT_EQ(v3.mPositions[1], 2.0f + 32.0f * ((1.0f / 60.0f) / 48000.0f * 120.0f));
        EXPECT_EQ(v3.mTempos[1], 120.0f);
    }
}

TEST(Rebufferizer, EngineBlocksFlushDenormalsAndTheCallersModeIsRestored)
{
    const unsigned int saved = _mm_getcsr();
    // Runs once with both flush bits clear and once with both set, so forcing the bits on, or
    // clearing them afterwards, would fail one of the passes.
    for (unsigned int callerMode : {saved & ~0x8040u, saved | 0x8040u})
    {
        _mm_setcsr(callerMode);
        FakeEngine engine(2);
        Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
        Host host(32);
        ASSERT_TRUE(rebufferizer.RunEngine(&host.record, &engine));
        EXPECT_TRUE(engine.mFlushInside);
        EXPECT_EQ(_mm_getcsr() & 0x8040u, callerMode & 0x8040u);
    }
    // The control register belongs to the thread, so later tests would otherwise run with the last
    // mode set in the loop.
    _mm_setcsr(saved);
}

TEST(Rebufferizer, MissingOutputsStopBeforeAnyEngineCall)
{
    FakeEngine engine(2);
    Rebufferizer rebufferizer;
    Prepare(rebufferizer, engine);
    Host host(32);
    // First one channel pointer is null while the array exists, then the array itself is null.
    // Both must be caught before the engine renders, so mBlocks stays 0.
    host.outs[1] = nullptr;
    EXPECT_FALSE(rebufferizer.RunEngine(&host.record, &engine));
    host.record.mOutputs = nullptr;
    EXPECT_FALSE(rebufferizer.RunEngine(&host.record, &engine));
    EXPECT_EQ(engine.mBlocks, 0u);
    EXPECT_FALSE(rebufferizer.RunEngine(&host.record, nullptr));
}

TEST(EngineRecords, LayoutOfTheSharedRecords)
{
    MidiPacket packet;
    packet.mStatus = 0x92;
    packet.mData1 = 60;
    packet.mData2 = 100;
    packet.mSampleOffset = 17;
    packet.mLength = 3;
    unsigned char bytes[16];
    // Copying the raw bytes checks where each field sits in memory: status and data bytes first,
    // the sample offset at byte 4 and the 64-bit length at byte 8.
    std::memcpy(bytes, &packet, 16);
    EXPECT_EQ(bytes[0], 0x92);
    EXPECT_EQ(bytes[1], 60);
    EXPECT_EQ(bytes[2], 100);
    EXPECT_EQ(bytes[3], 0);
    std::int32_t offset = 0;
    std::memcpy(&offset, bytes + 4, 4);
    EXPECT_EQ(offset, 17);
    std::uint64_t length = 0;
    std::memcpy(&length, bytes + 8, 8);
    EXPECT_EQ(length, 3u);
    // These offsets are checked at compile time, so moving one of these fields breaks the build
    // instead of failing at run time.
    static_assert(offsetof(Velmora::Processor::EngineTimeInfo, mSampleRate) == 4);
    static_assert(offsetof(Velmora::Processor::EngineTimeInfo, mTempo) == 8);
    static_assert(offsetof(Velmora::Processor::EngineTimeInfo, mPlaying) == 12);
    static_assert(offsetof(Velmora::Processor::EngineHeader, mOffline) == 0);
    EngineProcessData empty;
    EXPECT_EQ(empty.mInputs, nullptr);
    EXPECT_EQ(empty.mNumInputs, 0u);
}

} // namespace
