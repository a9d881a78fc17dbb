// The factory presets' cost beside the default program's: two engines from the built library
// (48 kHz, host blocks of 256 samples cut into engine blocks of 32), one playing the default
// program and one a factory preset, each holding the same notes after a second of attack.
// The two render in turn, block by block, each block timed on the thread's CPU clock, so both
// see the same machine load. "of_default" is the preset's speed as a share of the default
// program's (1: as fast); "realtime_x" the preset's seconds of audio per CPU second.
// HALX_ENGINE_LIBRARY in the environment picks another build of the library.
#include "engine/include/halcyonx/processorinterface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Velmora::Processor;
namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr int kHostBlock = 256;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

const char* LibraryPath() {
    const char* path = std::getenv("HALX_ENGINE_LIBRARY");
    return path != nullptr && *path != '\0' ? path : HALX_ENGINE_LIBRARY;
}

class Engine {
public:
    Engine() {
        mHandle = dlopen(LibraryPath(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
            return;
        auto get = reinterpret_cast<GetProcessorFactoryFn>(dlsym(mHandle, kGetProcessorFactoryName));
        IProcessorFactory* factory = get != nullptr ? get() : nullptr;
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

    // The parameters' ids by name.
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

    // One host block; returns its largest magnitude.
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
        float peak = 0.0f;
        for (int i = 0; i < kHostBlock; ++i)
            peak = std::max({peak, std::abs(mLeft[i]), std::abs(mRight[i])});
        return peak;
    }

private:
    void* mHandle = nullptr;
    IProcessor* mProcessor = nullptr;
    IProcessor_V2* mV2 = nullptr;
    bool mReady = false;
    float mLeft[kHostBlock] = {};
    float mRight[kHostBlock] = {};
};

struct Preset {
    std::string name;
    std::string text;
};

std::vector<Preset> FactoryPresets() {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(HALX_FACTORY_PRESETS, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Preset> presets;
    for (const fs::path& f : files) {
        std::ifstream file(f, std::ios::binary);
        presets.push_back({f.parent_path().filename().string() + "/" + f.filename().string(),
                           std::string((std::istreambuf_iterator<char>(file)), {})});
    }
    return presets;
}

const std::vector<Preset>& Presets() {
    static const std::vector<Preset> presets = FactoryPresets();
    return presets;
}

// Sets every engine key the preset's value map holds (entries "<length> <key> <value>").
void Apply(Engine& e, const Preset& preset) {
    for (const auto& [key, id] : e.Ids()) {
        std::string entry = " ";
        entry.append(std::to_string(key.size())).append(" ").append(key).append(" ");
        const std::size_t at = preset.text.find(entry);
        if (at != std::string::npos)
            e.Set(id, std::strtof(preset.text.c_str() + at + entry.size(), nullptr));
    }
}

void Hold(Engine& e, int notes) {
    for (int n = 0; n < notes; ++n)
        e.Note(36 + 2 * n, true);
    for (int b = 0; b < 200; ++b)
        e.Render();
}

// Argument 0: the preset's index (-1: the default program against itself); 1: held notes.
void BM_PresetBesideDefault(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const int notes = static_cast<int>(state.range(1));
    Engine reference, preset;
    if (!reference.Ready() || !preset.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    if (index >= 0) {
        const Preset& p = Presets()[static_cast<std::size_t>(index)];
        state.SetLabel(p.name);
        Apply(preset, p);
    } else {
        state.SetLabel("default program");
    }
    Hold(reference, notes);
    Hold(preset, notes);
    double referenceCpu = 0.0, presetCpu = 0.0;
    float peak = 0.0f;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        benchmark::DoNotOptimize(reference.Render());
        const double t1 = ThreadSeconds();
        peak = std::max(peak, preset.Render());
        const double t2 = ThreadSeconds();
        referenceCpu += t1 - t0;
        presetCpu += t2 - t1;
        ++blocks;
    }
    const double audio = static_cast<double>(blocks) * kHostBlock / kRate;
    state.counters["realtime_x"] = presetCpu > 0.0 ? audio / presetCpu : 0.0;
    state.counters["default_x"] = referenceCpu > 0.0 ? audio / referenceCpu : 0.0;
    state.counters["of_default"] = presetCpu > 0.0 ? referenceCpu / presetCpu : 0.0;
    state.counters["peak"] = peak;
}

void PresetArguments(benchmark::internal::Benchmark* b) {
    b->Args({-1, 32});
    for (std::size_t i = 0; i < Presets().size(); ++i)
        b->Args({static_cast<std::int64_t>(i), 32});
}
BENCHMARK(BM_PresetBesideDefault)->Apply(PresetArguments)->Unit(benchmark::kMicrosecond);

} // namespace
