// The bundle's audio path allocates nothing in steady state: global operator new of this
// program is replaced, and the plug-in module's allocations resolve to it.
#include "src/tests/plugintesthost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/fst/aeffectx.h>
#pragma GCC diagnostic pop

namespace {
// Per thread, so only allocations made by the thread that opened the count are added; what JUCE's
// or the plug-in's other threads allocate meanwhile stays out.
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size)
{
    if (tCounting)
        ++gAllocations;
    // malloc(0) may return null, which would read as out of memory here, so a request for 0 bytes
    // becomes 1.
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms must return null on failure, so they repeat the counting instead of calling
// Allocate, which throws.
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
// Every replaced new takes its memory from malloc, so each delete form has to hand it to free.
// Frees are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace PluginTest;
using namespace Steinberg;

// Counts on the current thread for the scope's lifetime. Scopes must not nest: the inner
// destructor would end the outer count too.
struct CountScope
{
    CountScope() { tCounting = true; }
    ~CountScope() { tCounting = false; }
};

std::intptr_t Vst2Host(AEffect*, int opcode, int, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(PluginAllocations, SteadyStateProcessingAllocatesNothing)
{
    // Declared first so that it is destroyed last, after the instance that relies on JUCE.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    int classes = 0;
    auto instance = LoadBundle(48000.0, 512, &error, &classes);
    ASSERT_EQ(classes, 1);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, 512);
    Vst::IComponent* const component = ComponentOf(*instance);
    ASSERT_NE(component, nullptr);
    Vst::IAudioProcessor* processor = nullptr;
    // queryInterface adds a reference, which the release at the end of the test gives back.
    component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ASSERT_NE(processor, nullptr);

    // The hook sees the module's allocations.
    {
        // Without this check a count of zero could just mean that the module uses another operator
        // new. The stream is created before the scope, so its own allocation does not count.
        auto* stream = new ByteStream();
        const long before = gAllocations.load();
        {
            CountScope scope;
            component->getState(stream);
        }
        EXPECT_GT(gAllocations.load() - before, 0);
        stream->release();
    }

    Block block(512);
    // Room for more than the 16 notes a block can get; clear() keeps the capacity, so refilling
    // does not allocate.
    block.mEvents.mEvents.reserve(64);
    // One host queue, reused: the test host itself allocates nothing while counting.
    Steinberg::int32 queueIndex = 0;
    block.mChanges.addParameterData(100, queueIndex);
    block.mChanges.mQueues[0].mPoints.reserve(16);
    // Every eighth block carries 16 notes, and round shifts their on/off phase. Round 0 passes
    // true at n = 0, 16, ... and ends with false at n = 56; round 1 starts with false and last
    // passes true at n = 392, shortly before the final block, n = 399.
    const auto render = [&](int blocks, int round) {
        for (int n = 0; n < blocks; ++n)
        {
            block.mEvents.mEvents.clear();
            block.mChanges.mQueues[0].mPoints.clear();
            if (n % 8 == 0)
                for (int note = 0; note < 16; ++note)
                    block.mEvents.Note((n / 8 + round) % 2 == 0, note * 4, static_cast<std::int16_t>(48 + note), 0.8f);
            Steinberg::int32 index = 0;
            block.mChanges.mQueues[0].addPoint(n % 512, (n % 10) / 10.0, index);
            processor->process(block.mData);
        }
    };
    render(64, 0); // warm-up, outside the count
    const long before = gAllocations.load();
    {
        CountScope scope;
        render(400, 1);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    // Guards against a zero count earned by rendering nothing.
    EXPECT_GT(block.Peak(), 0.0f);
    processor->release();
    instance->releaseResources();
}

TEST(PluginAllocations, Vst2ProcessingAllocatesNothing)
{
    void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    auto main = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
    AEffect* e = main(&Vst2Host);
    ASSERT_NE(e, nullptr);
    // Rate and block size are set while the effect is still switched off; effMainsChanged with 1
    // then starts it.
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof(VstMidiEvent);
    // Laid out like the SDK's VstEvents with a single event, since the plug-in reads it through a
    // void pointer; field order and types must stay.
    struct
    {
        int numEvents;
        std::intptr_t pad;
        VstEvent* events[1];
    } list{1, 0, {reinterpret_cast<VstEvent*>(&midi)}};
    const auto render = [&](int blocks) {
        for (int n = 0; n < blocks; ++n)
        {
            if (n % 4 == 0)
            {
                // One event object is rewritten in place: note-on at n = 0, 8, ..., note-off at n
                // = 4, 12, ...
                midi.midiData[0] = static_cast<unsigned char>(n % 8 == 0 ? 0x90 : 0x80);
                midi.midiData[1] = 60;
                midi.midiData[2] = 100;
                e->dispatcher(e, effProcessEvents, 0, 0, &list, 0.0f);
            }
            e->setParameter(e, 100, (n % 10) / 10.0f);
            e->processReplacing(e, nullptr, outputs, 256);
        }
    };
    render(64);
    const long before = gAllocations.load();
    {
        CountScope scope;
        render(400);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    // The effect is gone after effClose, so e must not be used past this call.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
