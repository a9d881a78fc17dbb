// The default program through the built engine library, as a host drives it (dlopen,
// GetProcessorFactory, the processor interface): 48 kHz, host blocks of 256 samples cut
// into the engine's blocks of 32. HALX_ENGINE_LIBRARY in the environment picks another
// build. Shared by the engine benchmarks that play the default program.
#pragma once

#include "engine/include/halcyonx/processorinterface.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

namespace halxbench {

using namespace Velmora::Processor;

constexpr double kRate = 48000.0;
constexpr int kHostBlock = 256;

// The largest magnitude of two channels as the largest of the magnitudes' bit
// patterns (the same order for every float but NaN, which comes out above
// infinity): a loop the compiler vectorises, built for AVX2 where the processor
// has it, so the harness adds little to what it measures.
__attribute__((target_clones("avx2", "default"))) static float Peak(const float* left, const float* right) {
    std::int32_t top = 0;
    for (int i = 0; i < kHostBlock; ++i) {
        std::int32_t a, b;
        std::memcpy(&a, &left[i], sizeof a);
        std::memcpy(&b, &right[i], sizeof b);
        a &= 0x7FFFFFFF;
        b &= 0x7FFFFFFF;
        top = top > a ? top : a;
        top = top > b ? top : b;
    }
    float peak;
    std::memcpy(&peak, &top, sizeof peak);
    return peak;
}

class Engine {
public:
    Engine() {
        // HALX_ENGINE_LIBRARY in the environment points at another build (before/after runs).
        const char* path = std::getenv("HALX_ENGINE_LIBRARY");
        mHandle = dlopen(path != nullptr && *path != '\0' ? path : HALX_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
            return;
        auto get = reinterpret_cast<GetProcessorFactoryFn>(dlsym(mHandle, kGetProcessorFactoryName));
        if (get == nullptr)
            return;
        IProcessorFactory* factory = get();
        if (factory == nullptr)
            return;
        mProcessor = factory->CreateProcessor();
        delete factory;
        mV2 = dynamic_cast<IProcessor_V2*>(mProcessor);
        if (mV2 == nullptr || !mProcessor->Initialize(nullptr))
            return;
        ProcessSetup setup;
        setup.mSampleRate = static_cast<float>(kRate);
        mReady = mProcessor->Setup(&setup);
    }
    ~Engine() {
        if (mProcessor != nullptr) {
            mProcessor->Terminate();
            delete mProcessor;
        }
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Ready() const { return mReady; }

    // The float parameters' ids by name.
    std::map<std::string, std::uint32_t> Ids() {
        std::map<std::string, std::uint32_t> ids;
        const std::uint32_t count = mV2->GetParameterCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            ParamInfo info;
            std::uint32_t id = 0;
            if (mProcessor->GetParameterIdAndInfo(i, &id, &info) && info.mType == ParamInfo::kType_Float)
                ids.emplace(info.mName, id);
        }
        return ids;
    }

    void Set(std::uint32_t id, float value) { mProcessor->SetParameter(id, value); }

    void Note(int key, bool on) {
        MidiPacket p;
        p.mStatus = on ? 0x90 : 0x80;
        p.mData1 = static_cast<std::uint8_t>(key);
        p.mData2 = on ? 100 : 0;
        mV2->ProcessMidiMessage(&p);
    }

    // One host block; returns its peak level.
    float Render() {
        for (int start = 0; start < kHostBlock; start += 32) {
            float* ch[2] = {mLeft + start, mRight + start};
            EngineProcessData data{};
            data.mOutputs = ch;
            data.mNumOutputs = 2;
            data.mNumSamples = 32;
            data.mTimeInfo.mSampleRate = static_cast<float>(kRate);
            data.mTimeInfo.mTempo = 120.0f;
            mV2->ProcessBlock(&data);
        }
        return Peak(mLeft, mRight);
    }

private:
    void* mHandle = nullptr;
    IProcessor* mProcessor = nullptr;
    IProcessor_V2* mV2 = nullptr;
    bool mReady = false;
    float mLeft[kHostBlock] = {};
    float mRight[kHostBlock] = {};
};

// The timed renders go through here, so a profiler can count them alone
// (valgrind --tool=callgrind --toggle-collect='*TimedRender*'); with
// HALX_BENCH_CALLS set, their number is printed at exit.
inline std::int64_t gTimedRenders = 0;
struct CallReport {
    ~CallReport() {
        if (std::getenv("HALX_BENCH_CALLS") != nullptr)
            std::fprintf(stderr, "timed renders: %lld\n", static_cast<long long>(gTimedRenders));
    }
};
inline CallReport gCallReport;

__attribute__((noinline)) inline float TimedRender(Engine& e) {
    ++gTimedRenders;
    return e.Render();
}


// Held notes (36, 38, ...) after 200 host blocks of attack.
inline void HoldNotes(Engine& e, int notes) {
    for (int n = 0; n < notes; ++n)
        e.Note(36 + 2 * n, true);
    for (int b = 0; b < 200; ++b)
        e.Render();
}

// A 16th-note arpeggio at 120 bpm (0.125 s a step, each note held for half its step)
// over a C major chord of two octaves: Next() plays the notes due in the next host block.
class Arpeggio {
public:
    void Next(Engine& e) {
        const std::int64_t now = mSample / kStep;
        if (now != mStep) {
            mStep = static_cast<int>(now);
            mSounding = kKeys[mStep % 8];
            e.Note(mSounding, true);
        } else if (mSounding >= 0 && mSample % kStep >= kStep / 2) {
            e.Note(mSounding, false);
            mSounding = -1;
        }
        mSample += kHostBlock;
    }

private:
    static constexpr int kKeys[8] = {48, 52, 55, 60, 64, 67, 72, 67};
    static constexpr std::int64_t kStep = static_cast<std::int64_t>(kRate * 0.125);
    std::int64_t mSample = 0;
    int mStep = -1;
    int mSounding = -1;
};

// A chord played and released until every tail has ended (quietBlocks silent host blocks
// in a row, within a minute); false if it does not end.
inline bool PlayToSilence(Engine& e, int quietBlocks) {
    for (int key : {48, 52, 55, 60})
        e.Note(key, true);
    for (int b = 0; b < 200; ++b)
        e.Render();
    for (int key : {48, 52, 55, 60})
        e.Note(key, false);
    int quiet = 0;
    for (int b = 0; b < 60 * static_cast<int>(kRate / kHostBlock) && quiet < quietBlocks; ++b)
        quiet = e.Render() == 0.0f ? quiet + 1 : 0;
    return quiet >= quietBlocks;
}

} // namespace halxbench
