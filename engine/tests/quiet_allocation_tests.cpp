// A long silence on the audio thread: the quiet blocks (modulators made up later, the
// master's standing chain kept, the outputs filled with its value), the blocks that
// render a modulator's display frame or indicator and report it, and the note that
// ends the silence allocate nothing.
#include "engine/src/processor/halcyonxprocessor.h"
#include "wrapperlib/tests/allocationcounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velmora::Processor;

TEST(QuietAllocations, NoneThroughASilenceAndTheNoteThatEndsIt) {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    ASSERT_TRUE(p->Setup(&setup));
    float left[32] = {};
    float right[32] = {};
    float* channels[2] = {left, right};
    EngineProcessData data{};
    data.mOutputs = channels;
    data.mNumOutputs = 2;
    data.mNumSamples = 32;
    data.mTimeInfo.mSampleRate = 48000.0f;
    data.mTimeInfo.mTempo = 120.0f;
    ParameterPacket* list = nullptr;
    std::uint32_t n = 0;
    auto note = [&](int key, bool on) {
        MidiPacket m{};
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        m.mLength = 3;
        p->ProcessMidiMessage(&m);
    };
    auto block = [&] {
        p->ProcessBlock(&data);
        p->GetOutputParameterChanges(&list, &n);
    };
    block();   // this thread renders from now on
    for (int key : {48, 55, 64})
        note(key, true);
    for (int b = 0; b < 20; ++b)
        block();
    for (int key : {48, 55, 64})
        note(key, false);
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    for (int b = 0; b < 40000 && kernel.Context().soundingVoices != 0; ++b)
        block();

    // The hooks count on this thread.
    const long probe = AllocationCounter::Total();
    {
        AllocationCounter::Scope counting;
        int* volatile allocated = new int(1);
        delete allocated;
    }
    ASSERT_GT(AllocationCounter::Total() - probe, 0);

    int quiet = 0;
    const long before = AllocationCounter::Total();
    {
        AllocationCounter::Scope counting;
        for (int b = 0; b < 3000; ++b) {
            block();
            quiet += kernel.Quiet() ? 1 : 0;
        }
        note(60, true);
        for (int b = 0; b < 50; ++b)
            block();
    }
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    EXPECT_GT(quiet, 2000);   // the silence went through quiet blocks
    EXPECT_NE(kernel.Context().soundingVoices, 0u);
}
