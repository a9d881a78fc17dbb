// Counts every heap allocation made on the audio thread while the processor runs
// under load from other threads: operator new (every form), and, outside sanitizer
// builds (their runtimes own malloc), malloc, calloc, realloc and the allocators
// behind them, which also catches exception objects.
#include "processorthreadsrig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALX_COUNT_MALLOC 0
#else
#define HALX_COUNT_MALLOC 1
#endif

using namespace Velmora::Processor;

namespace {

thread_local bool tCounting = false;
void* volatile gSink = nullptr;   // keeps the compiler from leaving out the probes' allocations
std::atomic<std::uint64_t> gAllocations{0};

inline void Count() {
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Counts what the calls made inside it allocate on this thread.
std::uint64_t Counted(const std::function<void()>& call) {
    const std::uint64_t before = gAllocations.load();
    tCounting = true;
    call();
    tCounting = false;
    return gAllocations.load() - before;
}

} // namespace

#if HALX_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    Count();
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr)
        return 12;   // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}
#endif

void* operator new(std::size_t n) {
    Count();
    if (void* p = std::malloc(n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(n > 0 ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(n > 0 ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
    Count();
    const std::size_t alignment = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

TEST(AudioThreadAllocations, TheHookSeesEveryKindOfAllocation) {
    // The counter is not one that can only stay at zero.
    struct Case {
        const char* what;
        std::function<void()> call;
        bool needsMalloc;
    };
    const Case cases[] = {
        {"new", [] {
             int* p = new int(3);
             gSink = p;
             delete p;
         },
         false},
        {"new[]", [] {
             char* p = new char[100];
             gSink = p;
             delete[] p;
         },
         false},
        {"string", [] { std::string s(200, 'x'); }, false},
        {"vector", [] { std::vector<int> v(50); }, false},
        {"malloc", [] {
             gSink = std::malloc(64);
             std::free(gSink);
         },
         true},
        {"calloc", [] {
             gSink = std::calloc(4, 16);
             std::free(gSink);
         },
         true},
        {"realloc", [] {
             gSink = std::realloc(nullptr, 32);
             std::free(gSink);
         },
         true},
        {"exception", [] {
             try {
                 throw std::runtime_error("x");
             } catch (const std::exception&) {
             }
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsMalloc && !HALX_COUNT_MALLOC)
            continue;
        EXPECT_GT(Counted(c.call), 0u) << c.what;
    }
}

TEST(AudioThreadAllocations, NoneWhileOtherThreadsLoadStatesAndSetParameters) {
    realtimerig::Handler handler;
    HalcyonXProcessor p;
    p.Initialize(&handler, 0, 0);
    ProcessSetup setup{};
    setup.mSampleRate = 44100.0f;
    ASSERT_TRUE(p.Setup(&setup));
    std::uint64_t audioAllocations = 0;
    const auto counts = realtimerig::Run(p, 3000, [&](const std::function<void()>& call) {
        audioAllocations += Counted(call);
    });
    EXPECT_EQ(counts.blocks, 3000u);
    EXPECT_GT(counts.loads, 0u);
    EXPECT_EQ(audioAllocations, 0u);
}

TEST(AudioThreadAllocations, NoneWhenTheAudioThreadFillsTheEnginesInbox) {
    // More writes between two blocks than the kernel's inbox and its reserve hold,
    // effect line and FX unit types among them (each posts a run of defaults).
    HalcyonXProcessor p;
    p.Initialize(nullptr, 0, 0);
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    EngineProcessData data{};
    data.mOutputs = channels;
    data.mNumOutputs = 2;
    data.mNumSamples = 64;
    data.mTimeInfo.mTempo = 120.0f;
    ParameterPacket* list = nullptr;
    std::uint32_t n = 0;
    p.ProcessBlock(&data);   // this thread is the audio thread from now on
    const std::uint64_t allocations = Counted([&] {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 400; ++i)
                p.SetParameter(static_cast<std::uint32_t>(i % 40), static_cast<float>(i % 7) / 7.0f);
            p.SetParameter(249, static_cast<float>(round + 1) / 5.0f);
            p.SetParameter(936, static_cast<float>(round) / 4.0f);
            p.ProcessBlock(&data);
            p.GetOutputParameterChanges(&list, &n);
        }
    });
    EXPECT_EQ(allocations, 0u);
}



TEST(AudioThreadAllocations, NoneWhileTheOscillatorsPlayEveryWave) {
    // Oscillator 1 (per-sample path) and 2 (block path) through each of their waves with
    // eight held notes, so that every lane family of the oscillators renders.
    constexpr std::uint32_t kOsc1Wave = 213, kOsc2Wave = 214, kOscMix = 10;
    HalcyonXProcessor p;
    p.Initialize(nullptr, 0, 0);
    ProcessSetup setup{};
    setup.mSampleRate = 48000.0f;
    ASSERT_TRUE(p.Setup(&setup));
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    EngineProcessData data{};
    data.mOutputs = channels;
    data.mNumOutputs = 2;
    data.mNumSamples = 256;
    data.mTimeInfo.mSampleRate = 48000.0f;
    data.mTimeInfo.mTempo = 120.0f;
    p.SetParameter(kOscMix, 0.5f);
    for (int key = 48; key < 64; key += 2) {
        MidiPacket note{};
        note.mStatus = 0x90;
        note.mData1 = static_cast<std::uint8_t>(key);
        note.mData2 = 100;
        note.mLength = 3;
        p.ProcessMidiMessage(&note);
    }
    p.ProcessBlock(&data);   // this thread is the audio thread from now on
    std::uint64_t allocations = 0;
    for (int wave = 0; wave < 4; ++wave) {
        p.SetParameter(kOsc1Wave, static_cast<float>(wave) / 3.0f);
        p.SetParameter(kOsc2Wave, static_cast<float>(3 - wave) / 3.0f);
        allocations += Counted([&] {
            for (int b = 0; b < 40; ++b)
                p.ProcessBlock(&data);
        });
    }
    EXPECT_EQ(allocations, 0u);
}
