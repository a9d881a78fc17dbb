/*
 * Drives a whole processor through the calls a host makes: set-up, parameters, state, MIDI and
 * audio blocks. Most tests create a fresh processor, send it packets or parameter changes, render
 * through a Block and then read the output or the kernel behind Filter(). MIDI and parameter
 * changes take effect in what is rendered next, so the order of calls is part of each test. The
 * two fade tests at the end run a second, undisturbed processor in step with the first and use its
 * output as the measure.
 */
#include "engine/src/processor/halcyonxprocessor.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora::Processor;

namespace {

// A stereo output buffer with the process data that describes it. The samples start at -1, so one
// that the processor leaves untouched cannot pass for silence. data points into this object's own
// channels array, so a Block has to stay where it was built; a copy would still point to the first
// one's array.
struct Block {
    std::vector<float> left, right;
    float* channels[2];
    EngineProcessData data{};

    explicit Block(std::uint32_t n, float fill = -1.0f) : left(n, fill), right(n, fill) {
        channels[0] = left.data();
        channels[1] = right.data();
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        data.mNumSamples = n;
        data.mTimeInfo.mTempo = 120.0f;
    }
};

// Builds a three-byte message; the length is 3 even for a status such as 0xFA that uses no data
// bytes.
MidiPacket Packet(int s, int d1, int d2) {
    MidiPacket p;
    p.mStatus = static_cast<std::uint8_t>(s);
    p.mData1 = static_cast<std::uint8_t>(d1);
    p.mData2 = static_cast<std::uint8_t>(d2);
    p.mLength = 3;
    return p;
}

} // namespace

// The info pointer is fetched once, before Initialize, and read again after it: the processor
// fills in the same object. The count of 1114 is the 986 table ids plus 128 key colours.
TEST(Processor, InfoBeforeAndAfterInitialize) {
    auto p = std::make_unique<HalcyonXProcessor>();
    const ProcessorInfo* info = p->GetInfo();
    EXPECT_EQ(info->mParameterNumber, 0u);
    EXPECT_EQ(p->mHandler, nullptr);
    EXPECT_TRUE(p->Initialize(nullptr, 0, 0));
    EXPECT_EQ(info->mParameterNumber, 1114u);
    EXPECT_EQ(info->mOutputNumber, 2u);
    EXPECT_EQ(info->mInputNumber, 0u);
    EXPECT_EQ(info->mFeedbackNumber, 0u);
    EXPECT_EQ(info->mBlockSize, 32u);
    EXPECT_EQ(info->mInterfaceVersion, 3u);
    EXPECT_EQ(p->GetParameterCount(), 1114u);
    EXPECT_EQ(p->GetInterfaceVersion(), 3u);
    EXPECT_EQ(p->GetPreferredBlockSize(44100.0f), 32u);
    EXPECT_EQ(p->GetPreferredBlockSize(96000.0f), 32u);
    EXPECT_FALSE(p->Process(nullptr));
    // An unknown id with no data is accepted, while Process without data is refused. In the read
    // below, size starts at 99 so that the 0 must have been written by the call.
    EXPECT_TRUE(p->SetParameterData(12345, nullptr, nullptr));
    std::uint32_t size = 99;
    EXPECT_TRUE(p->GetParameterData(1, nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(p->Terminate());
}

// Checks what the host is told about single parameters, by index; the index and the id are the
// same number. Pairs such as 557 and 896 are one parameter in both programs, 339 apart.
TEST(Processor, ParameterInfo) {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    struct Case {
        std::uint32_t index;
        const char* name;   // null: not checked
        std::uint32_t steps;
        std::uint32_t type;
        std::uint64_t dataSize;
    };
    // The key colours follow the table: 986 is NoteColor1 and 986 + 127 = 1113 is NoteColor128. Id
    // 967 has no published row but still answers, under the name UNUSED.
    const Case cases[] = {
        {986, "NoteColor1", 0, ParamInfo::kType_Float, 0}, {1113, "NoteColor128", 0, ParamInfo::kType_Float, 0},
        {967, "UNUSED", 0, ParamInfo::kType_Float, 0},      {981, nullptr, 0, ParamInfo::kType_Data, 256},
        {557, nullptr, 5, 1, 0},   {896, nullptr, 5, 1, 0},  {929, nullptr, 5, 1, 0},  {930, nullptr, 5, 1, 0},
        {559, nullptr, 129, 1, 0}, {898, nullptr, 129, 1, 0}, {560, nullptr, 32, 1, 0}, {899, nullptr, 32, 1, 0},
        {928, nullptr, 98, 1, 0},  {931, nullptr, 4, 1, 0},  {932, nullptr, 3, 1, 0},  {933, nullptr, 3, 1, 0},
        {966, nullptr, 31, 1, 0},  {0, nullptr, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // A new info for each case keeps one answer from passing for the next, and the id starts
        // at a value that no index has, so a call that fails to write it is noticed.
        ParamInfo info;
        std::uint32_t id = 0xFFFFFFFF;
        ASSERT_TRUE(p->GetParameterIdAndInfo(c.index, &id, &info)) << c.index;
        EXPECT_EQ(id, c.index);
        if (c.name != nullptr) {
            EXPECT_STREQ(info.mName, c.name);
        }
        EXPECT_EQ(info.mValuesNb, c.steps) << c.index;
        EXPECT_EQ(info.mType, c.type) << c.index;
        EXPECT_EQ(info.mDataSize, c.dataSize) << c.index;
        EXPECT_EQ(info.mMinValue, 0.0f);   // the caller's presets stay
        EXPECT_EQ(info.mMaxValue, 1.0f);
    }
    ParamInfo info;
    // 1114 is one past the last index and must be refused.
    EXPECT_FALSE(p->GetParameterIdAndInfo(1114, nullptr, &info));
    EXPECT_TRUE(p->GetParameterInfo(986, &info));
    EXPECT_STREQ(info.mName, "NoteColor1");
}

// Parameter 986 + key holds the colour of that key, and NotifyKeyColor writes to the same place.
// Colours are kept as given, beyond the 0 to 1 of other parameters. All of this works without
// Initialize.
TEST(Processor, KeyColoursAndParameterRange) {
    auto p = std::make_unique<HalcyonXProcessor>();
    float v = -1;
    EXPECT_TRUE(p->SetParameter(986 + 60, 5.0f));
    EXPECT_TRUE(p->GetParameter(986 + 60, &v));
    EXPECT_EQ(v, 5.0f);
    EXPECT_TRUE(p->NotifyKeyColor(61, 9));
    EXPECT_TRUE(p->GetParameter(986 + 61, &v));
    EXPECT_EQ(v, 9.0f);
    EXPECT_FALSE(p->SetParameter(1114, 1.0f));
    EXPECT_FALSE(p->GetParameter(1114, &v));
    EXPECT_TRUE(p->SetParameter(10, 0.25f));
    EXPECT_TRUE(p->GetParameter(10, &v));
    EXPECT_EQ(v, 0.25f);
}

// Infinities and NaN must be refused without a trace. Each id is read back after each attempt, and
// the complete state is compared byte for byte at the end, which also covers values that a refused
// call might have changed elsewhere.
TEST(Processor, ValuesThatAreNoNumbersAreRefused) {
    auto p = std::make_unique<HalcyonXProcessor>();
    // Ids whose mappers convert to fixed point or to steps, a split key, a curve point, a key colour.
    const std::uint32_t ids[] = {12, 184, 242, 244, 574, 928, 936, 982, 986 + 3};
    const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    std::vector<std::uint8_t> before(1 << 16);
    std::uint64_t size = before.size();
    // The assignment gives back size itself, so its address can be passed on. With no buffer the
    // call just reports the size needed, and the vector is then cut to it.
    ASSERT_TRUE(p->GetState(nullptr, &(size = 0)));
    before.resize(size);
    ASSERT_TRUE(p->GetState(before.data(), &size));
    for (std::uint32_t id : ids) {
        float was = 0.0f;
        ASSERT_TRUE(p->GetParameter(id, &was));
        for (float v : bad) {
            EXPECT_FALSE(p->SetParameter(id, v)) << id << " " << v;
            float now = 0.0f;
            ASSERT_TRUE(p->GetParameter(id, &now));
            // This also catches a stored NaN, since NaN is equal to nothing, itself included.
            EXPECT_EQ(now, was) << id << " " << v;
        }
    }
    std::vector<std::uint8_t> after(before.size());
    std::uint64_t afterSize = after.size();
    ASSERT_TRUE(p->GetState(after.data(), &afterSize));
    EXPECT_EQ(after, before);
    std::uint32_t count = 7;
    DataPacket* data = nullptr;
    EXPECT_FALSE(p->GetOutputParameterData(&data, &count));   // no tooltip was asked for
}

// Messages that arise while audio runs are kept back and passed to the handler by a later call
// such as GetState. The handler is declared before the processor and so outlives it.
TEST(Processor, WhatTheAudioThreadMetIsLoggedLaterThroughTheHandler) {
    struct Handler : IProcessorHandler {
        void Log(const char* text, int severity) override { lines.emplace_back(severity, text); }
        void DumpData(const void*, std::uint64_t) override {}
        std::vector<std::pair<int, std::string>> lines;
    } handler;
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(&handler, 0, 0);
    // A reply of a kind nobody knows, dispatched after a block: nothing is written there.
    testing::internal::CaptureStdout();
    const std::uint8_t odd[4] = {77, 0, 0, 0};
    p->Filter().Kernel()->DispatchReply(odd, 4);
    // Ends the capture as well as reading it, so the second capture further down can begin.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(handler.lines.empty());
    // The next call from the message thread reports it, once.
    std::uint64_t size = 0;
    ASSERT_TRUE(p->GetState(nullptr, &size));
    ASSERT_EQ(handler.lines.size(), 1u);
    EXPECT_EQ(handler.lines[0].first, 1);
    EXPECT_NE(handler.lines[0].second.find("77"), std::string::npos);
    // The second call must add no line: a message is handed over once and then gone.
    size = 0;
    ASSERT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(handler.lines.size(), 1u);
    // A refused blob is reported the same way, with nothing on the standard output.
    testing::internal::CaptureStdout();
    const std::vector<std::uint8_t> junk = {0, 0, 0, 0, 'M', 'U', 'L', 'T', 'I', 0, 1, 2, 3, 4};
    // Here no further call is needed: the line has arrived by the time SetState returns. Its
    // severity is 2, against 1 for the unknown reply.
    EXPECT_FALSE(p->SetState(junk.data(), junk.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(handler.lines.size(), 2u);
    EXPECT_EQ(handler.lines[1].first, 2);
}

// A panic, parameter 984, depends on the calling thread: from another thread it is left for the
// next block, from the rendering thread it begins at once. Blocks have 64 samples, so at 44.1 or
// 48 kHz one block is still inside the 5 ms fade, and five blocks, 320 samples, are past it.
TEST(Processor, APanicFromAnotherThreadWaitsForTheNextBlock) {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    Block b(64);
    // Counts the voices in state 1 among the kernel's 32.
    auto playing = [&] {
        int n = 0;
        for (int i = 0; i < 32; ++i)
            n += p->Filter().Kernel()->GetVoice(i).State() == 1 ? 1 : 0;
        return n;
    };
    const MidiPacket on = Packet(0x90, 60, 100);
    p->ProcessMidiMessage(&on);
    ASSERT_TRUE(p->ProcessBlock(&b.data));   // this thread renders from now on
    ASSERT_GT(playing(), 0);
    // Another thread leaves the kernel alone; the next block begins the panic, whose fade of
    // 5 ms ends the voice.
    std::thread other([&] { EXPECT_TRUE(p->SetParameter(984, 1.0f)); });
    // Joining first makes the order certain: the request is complete before the voices are
    // counted, and they must still play because no block has been rendered since.
    other.join();
    EXPECT_GT(playing(), 0);
    ASSERT_TRUE(p->ProcessBlock(&b.data));
    EXPECT_GT(playing(), 0) << "the output fades first";
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(p->ProcessBlock(&b.data));
    EXPECT_EQ(playing(), 0);
    // On the audio thread itself it begins at once: a note struck after it is not ended by it.
    p->ProcessMidiMessage(&on);
    ASSERT_TRUE(p->ProcessBlock(&b.data));
    ASSERT_GT(playing(), 0);
    EXPECT_TRUE(p->SetParameter(984, 1.0f));
    // Struck after the panic but before any block, this note must outlive the fade that ends key
    // 60.
    const MidiPacket next = Packet(0x90, 64, 100);
    p->ProcessMidiMessage(&next);
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(p->ProcessBlock(&b.data));
    EXPECT_EQ(playing(), 1) << "key 64's voice alone";
}

// The size goes in as the room available and comes out as the room needed. A null buffer asks for
// the size; a buffer one byte too small is refused but still learns the size.
TEST(Processor, GetStateSizeProtocol) {
    auto p = std::make_unique<HalcyonXProcessor>();
    std::uint64_t size = 0;
    EXPECT_TRUE(p->GetState(nullptr, &size));
    ASSERT_GT(size, 0u);
    const std::uint64_t n = size;
    // One byte more than needed, filled with 0xAA: the last byte must survive, which shows that
    // nothing is written past the reported size.
    std::vector<std::uint8_t> buffer(n + 1, 0xAA);
    size = n - 1;
    EXPECT_FALSE(p->GetState(buffer.data(), &size));
    EXPECT_EQ(size, n);
    EXPECT_EQ(buffer[0], 0xAA);   // nothing copied
    // size is n again here, because the refused call has just written it.
    EXPECT_TRUE(p->GetState(buffer.data(), &size));
    EXPECT_EQ(buffer[n], 0xAA);
    EXPECT_TRUE(p->SetState(buffer.data(), n));
    EXPECT_FALSE(p->SetState(buffer.data(), n - 1));   // short
    EXPECT_FALSE(p->SetState(nullptr, n));
    EXPECT_FALSE(p->GetState(buffer.data(), nullptr));
}

// The test tone makes sure that there is something to silence, and that sound after the suspension
// can be told from none. Silence is checked on the seventh block: the six before it hold 270
// samples, more than 5 ms at 48 kHz.
TEST(Processor, SuspendedOutputsSilenceAndDropsSomeMidi) {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Filter().Kernel()->SetTestTone(true);
    p->SetSuspended(true);
    // 45 is no multiple of the preferred block size of 32, so the silence must also reach the
    // samples of a partial block.
    Block b(45);
    // What sounds fades out over 5 ms first.
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(p->ProcessBlock(&b.data));
    EXPECT_TRUE(p->ProcessBlock(&b.data));
    for (std::size_t i = 0; i < 45; ++i) {
        ASSERT_EQ(b.left[i], 0.0f);
        ASSERT_EQ(b.right[i], 0.0f);
    }
    // Pitch bend and transport start/stop are system or bend messages; of these, bend (0xE0)
    // passes and start (0xFA, bit 4 set) is dropped.
    MidiPacket bend = Packet(0xE0, 0, 0);
    EXPECT_TRUE(p->ProcessMidiMessage(&bend));
    // Both data bytes are 0, the lowest 14-bit bend, which the kernel holds as -1.
    EXPECT_NEAR(p->Filter().Kernel()->GetProgram(0)->pitchBend, -1.0f, 1e-6f);
    MidiPacket start = Packet(0xFA, 0, 0);
    EXPECT_TRUE(p->ProcessMidiMessage(&start));
    EXPECT_EQ(p->Filter().Kernel()->TransportLevel(), 0.0f);
    // 0xB0 has bit 4 set too, and this controller must leave parameter 234 alone. The call still
    // returns true: a dropped message is not an error.
    MidiPacket hold = Packet(0xB0, 64, 127);
    EXPECT_TRUE(p->ProcessMidiMessage(&hold));
    float v = -1;
    p->GetParameter(234, &v);
    EXPECT_EQ(v, 0.25f);   // hold of program 1 still released
    p->SetSuspended(false);
    // The same start message that had no effect before now raises the transport level, so it was
    // the suspension that held it back.
    EXPECT_TRUE(p->ProcessMidiMessage(&start));
    EXPECT_EQ(p->Filter().Kernel()->TransportLevel(), 1.0f);
    EXPECT_TRUE(p->ProcessBlock(&b.data));
    EXPECT_NE(b.left[1], 0.0f);
}

// Transport follows changes of mPlaying: the sequence 0, 1, 1, 0 gives one start and one stop, and
// the repeated 1 changes nothing. The tempo moves between 90 and 91 along with it, to show that
// each block's own tempo reaches the kernel.
TEST(Processor, PlayingEdgesStartAndStopTheTransport) {
    auto p = std::make_unique<HalcyonXProcessor>();
    auto* k = p->Filter().Kernel();
    Block b(32);
    std::vector<float> levels;
    for (std::uint8_t playing : {0, 1, 1, 0}) {
        b.data.mTimeInfo.mPlaying = playing;
        b.data.mTimeInfo.mTempo = 90.0f + playing;
        ASSERT_TRUE(p->ProcessBlock(&b.data));
        levels.push_back(k->TransportLevel());
        EXPECT_EQ(k->Context().tempo, 90.0f + playing);
    }
    EXPECT_EQ(levels, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
    // The global gate saw one rising and one falling edge.
    EXPECT_EQ(k->GlobalGateCode(), static_cast<std::uint32_t>(halcyonx::kGateFalling));
}

TEST(Processor, SetupPassesTheSampleRate) {
    auto p = std::make_unique<HalcyonXProcessor>();
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    EXPECT_TRUE(p->Setup(&setup));
    EXPECT_EQ(p->Filter().Kernel()->Context().sampleRate, 48000.0f);
    EXPECT_FALSE(p->Setup(nullptr));
}

// The caller owns what CreateProcessor returns, so it goes straight into a unique_ptr. The cast at
// the end checks that the object also offers the second interface.
TEST(Processor, FactoryTexts) {
    HalcyonXProcessorFactory f;
    EXPECT_STREQ(f.mVersion, "?.?.?");
    EXPECT_STREQ(f.mVendor, "Velmora");
    EXPECT_STREQ(f.mName, "HalcyonX");
    EXPECT_EQ(f.GetInterfaceVersion(), 3u);
    std::unique_ptr<IProcessor> p(f.CreateProcessor());
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<IProcessor_V2*>(p.get()), nullptr);
}

// A suspension (a preset loading) while a chord sounds: the chord fades out within 5 ms, with no
// step larger than its own (it stopped within a sample), and after the suspension nothing of it
// plays on (its voices went on sounding); a new note plays. A twin that is not suspended, with the
// same start phases, gives what the chord would have played; several strides give other phases.
TEST(Processor, SuspensionFadesTheChordOutAndEndsIt) {
    for (std::int64_t stride : {41, 7, 113, 229}) {
        SCOPED_TRACE(stride);
        // Separate clocks with equal settings give both processors the same start phases. They are
        // declared before the processors that read them, so they live longer.
        halxtest::SteppedClock clocks[2] = {{5000, stride}, {5000, stride}};
        std::unique_ptr<HalcyonXProcessor> p[2];
        ProcessSetup setup{};
        setup.mSampleRate = 48000.0f;
        for (int k = 0; k < 2; ++k) {
            p[k] = std::make_unique<HalcyonXProcessor>();
            ASSERT_TRUE(p[k]->Initialize(nullptr, 0, 0));
            ASSERT_TRUE(p[k]->Setup(&setup));
            p[k]->Filter().Kernel()->SetClock(clocks[k].Source());
        }
        HalcyonXProcessor& suspended = *p[0];
        HalcyonXProcessor& twin = *p[1];
        Block b(32);
        // Appends the left channel to out. One Block serves both processors, since its samples are
        // copied out after each block.
        auto render = [&](HalcyonXProcessor& proc, int blocks, std::vector<float>& out) {
            for (int k = 0; k < blocks; ++k) {
                EXPECT_TRUE(proc.ProcessBlock(&b.data));
                out.insert(out.end(), b.left.begin(), b.left.end());
            }
        };
        std::vector<float> before;
        for (int k = 0; k < 2; ++k) {
            render(*p[k], 1, before);   // the block's stamp now comes from the test's clock
            for (int key : {48, 55}) {
                MidiPacket on = Packet(0x90, key, 100);
                ASSERT_TRUE(p[k]->ProcessMidiMessage(&on));
            }
        }
        std::vector<float> chord, twinChord;
        // 750 blocks of 32 samples are 24000 samples, half a second at 48 kHz.
        render(suspended, 750, chord);
        render(twin, 750, twinChord);
        // The two must agree exactly up to here; otherwise the twin could not stand for what the
        // chord would have played.
        ASSERT_EQ(chord, twinChord);
        float chordStep = 0.0f, chordPeak = 0.0f;
        // Measures the second half, from 0.25 s on, so that the start of the notes does not count.
        // The largest step between neighbouring samples becomes the limit for the fade.
        for (std::size_t i = 12000; i < chord.size(); ++i) {
            chordStep = std::max(chordStep, std::fabs(chord[i] - chord[i - 1]));
            chordPeak = std::max(chordPeak, std::fabs(chord[i]));
        }
        ASSERT_GT(chordStep, 1e-4f);
        // The suspension comes where the chord is loud.
        for (int k = 0; k < 3000 && std::fabs(chord.back()) < 0.5f * chordPeak; ++k) {
            render(suspended, 1, chord);
            render(twin, 1, twinChord);
        }
        ASSERT_GE(std::fabs(chord.back()), 0.5f * chordPeak);

        ASSERT_TRUE(suspended.SetParameter(985, 1.0f));
        // What a loading sets meanwhile: a brighter filter, another wave.
        ASSERT_TRUE(suspended.SetParameter(12, 0.9f));
        // 213 is the wave of oscillator 1, 211 + 2. Neither change may show up as a jump in the
        // chord that is still fading.
        ASSERT_TRUE(suspended.SetParameter(213, 0.5f));
        std::vector<float> fade, unsuspended;
        render(suspended, 300, fade);
        render(twin, 300, unsuspended);
        // The first step spans the border between the last sample before the suspension and the
        // first after it, where an abrupt cut would show.
        float step = std::fabs(fade[0] - chord.back());
        for (std::size_t i = 1; i < fade.size(); ++i)
            step = std::max(step, std::fabs(fade[i] - fade[i - 1]));
        EXPECT_LE(step, 1.5f * chordStep);
        // 1 to 2 ms on, the chord sounds at a fair part of what it would have played, and less.
        double fading = 0.0, would = 0.0;
        // Samples 48 to 95 are the second millisecond at 48 kHz. Comparing the energy with the
        // twin's over the same samples gives the mean gain of the fade. A straight fade over 240
        // samples, for example, would go from 0.8 to 0.6 here, about 0.7.
        for (std::size_t i = 48; i < 96; ++i) {
            fading += static_cast<double>(fade[i]) * fade[i];
            would += static_cast<double>(unsuspended[i]) * unsuspended[i];
        }
        ASSERT_GT(would, 0.0);
        const double gain = std::sqrt(fading / would);
        EXPECT_GT(gain, 0.4) << "the chord still sounds 1 to 2 ms on";
        EXPECT_LT(gain, 0.95) << "the chord fades";
        // 5 ms are 240 samples at 48 kHz, and one block of 32 is allowed on top. From then on the
        // output must be exactly zero.
        for (std::size_t i = 240 + 32; i < fade.size(); ++i)
            ASSERT_EQ(fade[i], 0.0f) << "silent after 5 ms, at sample " << i;

        ASSERT_TRUE(suspended.SetParameter(985, 0.0f));
        std::vector<float> resumed;
        // Half a second with no key struck. A residue below 1e-5 is allowed, unlike during the
        // suspension, where the output is exactly zero.
        render(suspended, 750, resumed);
        for (std::size_t i = 0; i < resumed.size(); ++i)
            ASSERT_LT(std::fabs(resumed[i]), 1e-5f) << "the old chord plays on at sample " << i;
        MidiPacket on = Packet(0x90, 60, 100);
        ASSERT_TRUE(suspended.ProcessMidiMessage(&on));
        std::vector<float> note;
        render(suspended, 300, note);
        float peak = 0.0f;
        for (float v : note)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.01f);
    }
}

// All notes off (controller 123) while a chord sounds: the output fades out within 5 ms with no
// step larger than the chord's own and at a fair part of what the chord goes on playing in a twin
// 1 to 2 ms on (it stopped within a sample), then is silent with no voice left playing or
// releasing; a note struck with the controller, or once the fade is over, plays.
TEST(Processor, AllNotesOffFadesTheChordOutAndEndsItsVoices) {
    struct Case {
        const char* name;
        bool noteWithTheController;   // else struck after the fade
    };
    // Two cases with three strides make six runs, each with fresh processors and clocks.
    for (const Case& c : {Case{"note with the controller", true}, Case{"note after the fade", false}})
        for (std::int64_t stride : {41, 7, 113}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(stride);
            halxtest::SteppedClock clocks[2] = {{5000, stride}, {5000, stride}};
            std::unique_ptr<HalcyonXProcessor> p[2];
            ProcessSetup setup{};
            setup.mSampleRate = 48000.0f;
            for (int k = 0; k < 2; ++k) {
                p[k] = std::make_unique<HalcyonXProcessor>();
                ASSERT_TRUE(p[k]->Initialize(nullptr, 0, 0));
                ASSERT_TRUE(p[k]->Setup(&setup));
                p[k]->Filter().Kernel()->SetClock(clocks[k].Source());
            }
            HalcyonXProcessor& ended = *p[0];
            HalcyonXProcessor& twin = *p[1];
            Block b(32);
            auto render = [&](HalcyonXProcessor& proc, int blocks, std::vector<float>& out) {
                for (int k = 0; k < blocks; ++k) {
                    EXPECT_TRUE(proc.ProcessBlock(&b.data));
                    out.insert(out.end(), b.left.begin(), b.left.end());
                }
            };
            // Counts voices in any state but 0, so those still releasing are included.
            auto active = [&] {
                int n = 0;
                for (int i = 0; i < 32; ++i)
                    n += ended.Filter().Kernel()->GetVoice(i).State() != 0 ? 1 : 0;
                return n;
            };
            std::vector<float> before;
            for (int k = 0; k < 2; ++k) {
                render(*p[k], 1, before);
                for (int key : {48, 55, 60}) {
                    MidiPacket on = Packet(0x90, key, 100);
                    ASSERT_TRUE(p[k]->ProcessMidiMessage(&on));
                }
            }
            std::vector<float> chord, twinChord;
            render(ended, 750, chord);
            render(twin, 750, twinChord);
            ASSERT_EQ(chord, twinChord);
            float chordStep = 0.0f, chordPeak = 0.0f;
            for (std::size_t i = 12000; i < chord.size(); ++i) {
                chordStep = std::max(chordStep, std::fabs(chord[i] - chord[i - 1]));
                chordPeak = std::max(chordPeak, std::fabs(chord[i]));
            }
            ASSERT_GT(chordStep, 1e-4f);
            for (int k = 0; k < 3000 && std::fabs(chord.back()) < 0.5f * chordPeak; ++k) {
                render(ended, 1, chord);
                render(twin, 1, twinChord);
            }
            ASSERT_GE(std::fabs(chord.back()), 0.5f * chordPeak);
            ASSERT_GT(active(), 0);

            MidiPacket off = Packet(0xB0, 123, 0);
            // Sent to one processor while the twin plays on. In the first case the new note
            // follows with no block in between, so the kernel has to tell it from the notes that
            // are to end.
            ASSERT_TRUE(ended.ProcessMidiMessage(&off));
            MidiPacket on = Packet(0x90, 67, 100);
            if (c.noteWithTheController) {
                ASSERT_TRUE(ended.ProcessMidiMessage(&on));
            }
            std::vector<float> fade, playedOn;
            // With the note, 8 blocks or 256 samples stop just past the 240-sample fade; without
            // it, 300 blocks leave a long stretch to check for silence. The twin needs no more
            // than 8, as it is read up to sample 95.
            render(ended, c.noteWithTheController ? 8 : 300, fade);
            render(twin, 8, playedOn);
            float step = std::fabs(fade[0] - chord.back());
            // Limited to the 240 samples of the fade, because in the first case the new note may
            // sound in what follows.
            for (std::size_t i = 1; i < 240; ++i)
                step = std::max(step, std::fabs(fade[i] - fade[i - 1]));
            EXPECT_LE(step, 1.5f * chordStep);
            double fading = 0.0, would = 0.0;
            for (std::size_t i = 48; i < 96; ++i) {
                fading += static_cast<double>(fade[i]) * fade[i];
                would += static_cast<double>(playedOn[i]) * playedOn[i];
            }
            ASSERT_GT(would, 0.0);
            const double gain = std::sqrt(fading / would);
            EXPECT_GT(gain, 0.4) << "the chord still sounds 1 to 2 ms on";
            EXPECT_LT(gain, 0.95) << "the chord fades";
            if (!c.noteWithTheController) {
                for (std::size_t i = 240 + 32; i < fade.size(); ++i)
                    ASSERT_LT(std::fabs(fade[i]), 1e-5f) << "the chord plays on at sample " << i;
                // No voice may remain, not even a releasing one: an inaudible voice would pass the
                // sample check above but still be in use.
                EXPECT_EQ(active(), 0) << "voices left playing or releasing";
                ASSERT_TRUE(ended.ProcessMidiMessage(&on));
            } else {
                // Exactly one: 0 would mean that the controller also took the note sent after it,
                // more than one that voices of the chord are left.
                EXPECT_EQ(active(), 1) << "the chord's voices ended, the new note's plays";
            }
            std::vector<float> note;
            // Reached in both cases with key 67 struck, either together with the controller or
            // just now, so the same check shows that the note is heard.
            render(ended, 300, note);
            float peak = 0.0f;
            for (float v : note)
                peak = std::max(peak, std::fabs(v));
            EXPECT_GT(peak, 0.01f);
        }
}
