// Counts heap allocations made on the processing thread while it renders: the global
// operator new of this binary is replaced (the engine library's allocations resolve to it too).
#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size)
{
    if (tCounting)
        ++gAllocations;
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        ++gAllocations;
    return std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        ++gAllocations;
    return std::malloc(size > 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace HostTest;

struct CountScope
{
    CountScope() { tCounting = true; }
    ~CountScope() { tCounting = false; }
};

TEST(Allocations, CountingSeesAnAllocation)
{
    const long before = gAllocations.load();
    {
        CountScope scope;
        auto* p = new int(3);
        delete p;
    }
    EXPECT_EQ(gAllocations.load() - before, 1);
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
    const long before = gAllocations.load();
    {
        CountScope scope;
        render(200, true);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    float peak = 0.0f;
    for (float v : block.mLeft)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.0f); // the engine really played
    dataManager.timerCallback();
}

} // namespace
