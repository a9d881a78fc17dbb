// Heap allocations on the processing thread while it renders, counted by the hook of
// wrapperlib/tests/allocationcounter (operator new, the malloc family, exception storage).
#include "basictools/audio/audioscopebuffer.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/realtimerig.h"
#include "wrapperlib/tests/allocationcounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace RealTimeTest;
using namespace Velmora::MockEngine;

// Through a volatile pointer: the compiler may not drop an allocation it sees freed at once.
void Free(void* pointer)
{
    void* volatile kept = pointer;
    std::free(kept);
}
void Release(int* pointer)
{
    int* volatile kept = pointer;
    delete kept;
}
void ReleaseArray(char* pointer)
{
    char* volatile kept = pointer;
    delete[] kept;
}

// Each path into the heap is seen.
TEST(Allocations, CountingSeesEveryKindOfAllocation)
{
    ASSERT_TRUE(AllocationCounter::SeesAllKinds());
    struct Case
    {
        const char* what;
        std::function<void()> allocate;
        bool seenBySanitizerHook = true;
    };
    const Case cases[] = {
        {"operator new", [] { Release(new int(3)); }},
        {"operator new[]", [] { ReleaseArray(new char[40]); }},
        {"malloc", [] { Free(std::malloc(24)); }},
        {"calloc", [] { Free(std::calloc(3, 8)); }},
        {"realloc", [] { Free(std::realloc(nullptr, 16)); }},
        {"aligned_alloc", [] { Free(std::aligned_alloc(64, 128)); }, false},
        {"a thrown exception", [] {
             try
             {
                 throw std::runtime_error("x");
             }
             catch (const std::exception&)
             {
             }
         }},
        {"a long string", [] { std::string text(100, 'x'); }},
    };
    for (const Case& c : cases)
    {
        if (AllocationCounter::SanitizerOwnsTheHeap() && !c.seenBySanitizerHook)
            continue;
        const long before = AllocationCounter::Total();
        {
            AllocationCounter::Scope scope;
            c.allocate();
        }
        EXPECT_GE(AllocationCounter::Total() - before, 1) << c.what;
    }
    // Outside a scope nothing is counted.
    const long before = AllocationCounter::Total();
    Free(std::malloc(24));
    EXPECT_EQ(AllocationCounter::Total(), before);
}

// Steady-state processing with the real engine: 16 notes, parameter changes, controller values.
TEST(Allocations, SteadyStateProcessingAllocatesNothing)
{
    Resources::GetInstance()->AddNewResourcesPath(kRealBin + "/");
    FakeAudioComponent component;
    ProcessorDescriptors descriptors;
    descriptors.Add("halcyonxProcessor.so", "Main", true);
    auto* array = InstrumentParamDescArray::GetInstance();
    array->Resize(1);
    InstrumentParamDesc& desc = array->At(0);
    desc = InstrumentParamDesc{};
    // A few engine parameters under the engine's own names, the rest of the layout as elsewhere.
    BuildInstrument(desc, 0);
    PlugInsManager manager;
    manager.SetLibraryRoot(kRealBundle);
    ProcessDataManager dataManager;
    PlugInsMixer mixer(&dataManager, &manager);
    ASSERT_TRUE(manager.Init(&component, &descriptors));
    manager.LoadPlugIns(); // the test layout names engine parameters the real engine lacks
    PlugInHandler* engine = manager.GetPlugInHandler(0);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->IsInitialized());
    // Bind "Gain" to a real engine parameter (id 0) so host changes reach the engine.
    desc.SetDescriptorPlugInsBinding(Layout::kGain, 0);
    dataManager.SetUp(&component);
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    mixer.GetProcessSetup() = setup;
    manager.SetUpProcessing(&setup);
    component.mHasProcessed = true;

    HostBlock block(512, 0); // an instrument: no audio input
    block.mContext.state |= Steinberg::Vst::ProcessContext::kPlaying;
    for (int note = 0; note < 16; ++note)
        block.mEvents.NoteOn(note * 8, 0, static_cast<std::int16_t>(48 + note), 0.8f);
    auto render = [&](int blocks, bool withChanges) {
        for (int n = 0; n < blocks; ++n)
        {
            block.mChanges.ClearPoints();
            if (withChanges)
                for (int p = 0; p < 4; ++p)
                    block.mChanges.Add(Vst(0, Layout::kGain), p * 100, 0.25 * p);
            mixer.Process(block.mData);
            if (n == 0)
                block.mEvents.mEvents.clear();
        }
    };
    // Warm-up on this thread, outside the count.
    render(20, true);
    dataManager.timerCallback();
    for (int note = 0; note < 16; ++note)
        block.mEvents.NoteOff(note, 0, static_cast<std::int16_t>(48 + note));
    for (int note = 0; note < 16; ++note)
        block.mEvents.NoteOn(100 + note, 0, static_cast<std::int16_t>(60 + note), 0.5f);
    const float value = 0.7f;
    dataManager.PushParamDataFromProcessorNotify(Vst(0, Layout::kGain), &value, 4, &manager);
    const long before = AllocationCounter::Total();
    {
        AllocationCounter::Scope scope;
        render(200, true);
    }
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    float peak = 0.0f;
    for (float v : block.mLeft)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.0f); // the engine really played
    dataManager.timerCallback();
}

// The mapping manager with assignments, learned controllers, linked parameters and data
// blocks both ways: the processing thread allocates nothing, and the mapping reaches the engine.
TEST(Allocations, MappingLearnedControllersAndDataBlocksAllocateNothing)
{
    EngineRig rig(false);
    ASSERT_TRUE(rig.initialised);
    PlugInHandler* engine = rig.Engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->SetParameter(6, 2.0f)); // the mock sends a data block every block
    HostBlock block(512);
    for (int n = 0; n < 20; ++n) // warm-up, outside the count
    {
        rig.Automate(block, n);
        rig.mixer.Process(block.mData);
    }
    rig.dataManager.timerCallback();
    ClearTrace(*engine);
    const long before = AllocationCounter::Total();
    for (int n = 0; n < 100; ++n)
    {
        ASSERT_TRUE(rig.SendBlob(static_cast<std::uint8_t>(n)));
        rig.Automate(block, n);
        {
            AllocationCounter::Scope scope;
            rig.mixer.Process(block.mData);
        }
        if (n % 10 == 0)
            rig.dataManager.timerCallback();
    }
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    rig.dataManager.timerCallback();

    // The work was really done: the macro's targets, the blocks and the engine's blocks back.
    const auto trace = ReadTrace(*engine);
    const auto sets = TraceOf(trace, kTraceSet);
    EXPECT_FALSE(TraceOf(trace, kTraceData).empty());
    auto setsOf = [&sets](std::uint32_t id) {
        return std::count_if(sets.begin(), sets.end(), [id](const TraceEntry& e) { return e.mA == id; });
    };
    // Per block: four host points of gain and four more from the macro's first mapping; "Mode"
    // from the macro's second mapping, the knob and the linked parameter.
    EXPECT_GE(setsOf(0), 800);
    EXPECT_GE(setsOf(1), 800);
    int blobs = 0;
    for (const auto& [id, bytes] : rig.component.mSent)
        if (id == Internal(0, Layout::kBlob))
            ++blobs;
    EXPECT_GT(blobs, 0);
}

} // namespace

namespace {

// The audio side's push into a scope ring allocates nothing, whatever fits.
TEST(Allocations, ScopeRingPushAllocatesNothing)
{
    Velmora::ScopeStream stream;
    stream.Buffer().SetSampleRate(96000.0f);
    std::vector<float> block(512, 0.25f);
    const long before = AllocationCounter::Total();
    {
        AllocationCounter::Scope scope;
        for (int k = 0; k < 40; ++k) // past the ring's 7680 samples: the rest is dropped
            stream.Buffer().Push(block.data(), block.size());
    }
    EXPECT_EQ(AllocationCounter::Total(), before);
    EXPECT_EQ(stream.Buffer().GetCapacity(), 7680u);
}

} // namespace
