// Instances of the built bundle made the way a host makes them: component and controller from
// the factory, initialised, connected, set up and activated, one block processed, then torn down;
// and, through JUCE's VST3 hosting, what a further instance adds to the resident size as a host
// makes it and as a host uses it (prepared and played).
// The first instance of a process (which also installs and scans presets) is timed once; the
// further ones repeatedly, while one instance keeps the module loaded.
#include "src/tests/directinstance.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PluginTest;
using namespace Steinberg;

double ProcessSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// An instance made the way a host makes it, one block processed.
class Instance
{
public:
    Instance()
    {
        if (mDirect.Valid())
            mDirect.Process();
    }
    bool Valid() const { return mDirect.Valid(); }

private:
    PluginTest::DirectInstance mDirect{256, 48000.0};
};

struct Counters
{
    double cpu = ProcessSeconds();
    void Report(benchmark::State& state, double instances)
    {
        state.counters["process_cpu_ms_per_instance"] = (ProcessSeconds() - cpu) * 1000.0 / instances;
    }
};

// The first instance of the process, with the module's load, installation and preset scan.
void BM_FirstInstance(benchmark::State& state)
{
    static bool made = false;
    for (auto _ : state)
    {
        if (made)
        {
            state.SkipWithError("the first instance is made once per process");
            break;
        }
        made = true;
        Counters counters;
        auto first = std::make_unique<Instance>();
        counters.Report(state, 1.0);
        if (!first->Valid())
            state.SkipWithError("no instance from the bundle");
        state.PauseTiming();
        first.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstInstance)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A further instance, made and destroyed while another one lives.
void BM_FurtherInstance(benchmark::State& state)
{
    Instance keep;
    if (!keep.Valid())
    {
        state.SkipWithError("no instance from the bundle");
        return;
    }
    Counters counters;
    for (auto _ : state)
    {
        Instance instance;
        benchmark::DoNotOptimize(instance.Valid());
    }
    counters.Report(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FurtherInstance)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sixteen instances opened together, as a project of sixteen tracks does, and what each further
// one adds to the resident size.
void BM_SixteenInstances(benchmark::State& state)
{
    Instance keep;
    for (auto _ : state)
    {
        Counters counters;
        const double before = ResidentMegabytes();
        std::vector<std::unique_ptr<Instance>> instances;
        for (int i = 0; i < 16; ++i)
            instances.push_back(std::make_unique<Instance>());
        state.counters["resident_mb_per_instance"] = (ResidentMegabytes() - before) / 16.0;
        counters.Report(state, 16.0);
        state.PauseTiming();
        instances.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SixteenInstances)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A further instance through JUCE's VST3 hosting (module and description looked up once), the way
// a JUCE-based host makes it on its message thread.
void BM_FurtherInstanceThroughJuce(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    if (!DescribeBundle(format, description))
    {
        state.SkipWithError("no instance from the bundle");
        return;
    }
    juce::String error;
    auto keep = format.createInstanceFromDescription(description, 48000.0, 256, error);
    Counters counters;
    for (auto _ : state)
    {
        auto instance = format.createInstanceFromDescription(description, 48000.0, 256, error);
        benchmark::DoNotOptimize(instance.get());
    }
    counters.Report(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FurtherInstanceThroughJuce)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight instances made through JUCE's VST3 hosting and used as a host uses them: each prepared
// (buses enabled, 48 kHz, blocks of 256) and played for a second of audio (a chord held, then
// released), as a track of a session that has played: what each one after the first adds to
// the resident size.
void BM_EightInstancesPreparedAndPlayedThroughJuce(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    if (!DescribeBundle(format, description))
    {
        state.SkipWithError("no instance from the bundle");
        return;
    }
    constexpr int kBlock = 256;
    constexpr double kRate = 48000.0;
    constexpr int kSecondOfBlocks = static_cast<int>(kRate) / kBlock;
    juce::String error;
    const auto makeAndPlay = [&]() -> std::unique_ptr<juce::AudioPluginInstance> {
        auto instance = format.createInstanceFromDescription(description, kRate, kBlock, error);
        if (instance == nullptr)
            return instance;
        instance->enableAllBuses();
        instance->prepareToPlay(kRate, kBlock);
        juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), kBlock);
        for (int block = 0; block < kSecondOfBlocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                for (int note : {48, 55, 60, 64})
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
            if (block == kSecondOfBlocks - 1)
                for (int note : {48, 55, 60, 64})
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            buffer.clear();
            instance->processBlock(buffer, midi);
        }
        return instance;
    };
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        instances.push_back(makeAndPlay());
        const double before = ResidentMegabytes();
        for (int i = 1; i < 8; ++i)
            instances.push_back(makeAndPlay());
        state.counters["resident_mb_per_further_instance"] = (ResidentMegabytes() - before) / 7.0;
        for (const auto& instance : instances)
            if (instance == nullptr)
                state.SkipWithError("no instance from the bundle");
        state.PauseTiming();
        for (auto& instance : instances)
            if (instance != nullptr)
                instance->releaseResources();
        instances.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EightInstancesPreparedAndPlayedThroughJuce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Every thread's voluntary context switches (each one a sleep that something ended), by name.
struct ThreadWakeups
{
    long total = 0;
    long messageThread = 0;
};

// The thread that plays the host's audio thread.
constexpr const char* kHostAudioThread = "host audio";

ThreadWakeups CountWakeups()
{
    ThreadWakeups counts;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream status(task.path() / "status");
        std::string line;
        // The host's threads: this one (it sleeps to count) and its audio thread.
        if (name == kHostAudioThread || task.path().filename() == std::to_string(gettid()))
            continue;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            {
                const long switches = std::stol(line.substr(24));
                counts.total += switches;
                if (name == "Halx messages")
                    counts.messageThread += switches;
            }
    }
    return counts;
}

// Eight instances made through JUCE's VST3 hosting, as a host makes them (component and
// controller, initialised, connected, set up), with no editor: what each one after the first
// adds to the resident size, and how often the process's threads wake while it idles.
void BM_EightInstancesThroughJuce(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    if (!DescribeBundle(format, description))
    {
        state.SkipWithError("no instance from the bundle");
        return;
    }
    juce::String error;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        instances.push_back(format.createInstanceFromDescription(description, 48000.0, 256, error));
        const double before = ResidentMegabytes();
        for (int i = 1; i < 8; ++i)
            instances.push_back(format.createInstanceFromDescription(description, 48000.0, 256, error));
        state.counters["resident_mb_per_further_instance"] = (ResidentMegabytes() - before) / 7.0;
        // Idle: what is started settles first, then the wake-ups of ten seconds are counted
        // (the preset database's change watch looks every five).
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const ThreadWakeups start = CountWakeups();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const ThreadWakeups end = CountWakeups();
        state.counters["idle_wakeups_per_s"] = static_cast<double>(end.total - start.total) / 10.0;
        state.counters["idle_message_thread_wakeups_per_s"] =
            static_cast<double>(end.messageThread - start.messageThread) / 10.0;
        state.PauseTiming();
        instances.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EightInstancesThroughJuce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Eight instances activated as a host activates them and played in real time by a host audio
// thread, with no note and no editor: how often the process's other threads wake in silence,
// after one note played and released on each (its sound decays during the settling time).
void BM_EightInstancesPlayingSilence(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    if (!DescribeBundle(format, description))
    {
        state.SkipWithError("no instance from the bundle");
        return;
    }
    constexpr int kBlock = 256;
    constexpr double kRate = 48000.0;
    juce::String error;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        for (int i = 0; i < 8; ++i)
        {
            instances.push_back(format.createInstanceFromDescription(description, kRate, kBlock, error));
            if (instances.back() == nullptr)
            {
                state.SkipWithError("no instance from the bundle");
                return;
            }
            instances.back()->enableAllBuses();
            instances.back()->prepareToPlay(kRate, kBlock);
        }
        std::atomic<bool> playing{true};
        std::thread audio([&] {
            pthread_setname_np(pthread_self(), kHostAudioThread);
            juce::AudioBuffer<float> buffer(2, kBlock);
            juce::MidiBuffer midi;
            const auto period = std::chrono::microseconds(static_cast<long>(1e6 * kBlock / kRate));
            auto next = std::chrono::steady_clock::now();
            for (long block = 0; playing.load(); ++block)
            {
                midi.clear();
                if (block == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
                if (block == 20)
                    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
                for (auto& instance : instances)
                {
                    buffer.clear();
                    instance->processBlock(buffer, midi);
                }
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const ThreadWakeups start = CountWakeups();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const ThreadWakeups end = CountWakeups();
        playing = false;
        audio.join();
        state.counters["silent_wakeups_per_s"] = static_cast<double>(end.total - start.total) / 10.0;
        state.counters["silent_message_thread_wakeups_per_s"] =
            static_cast<double>(end.messageThread - start.messageThread) / 10.0;
        state.PauseTiming();
        for (auto& instance : instances)
            instance->releaseResources();
        instances.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EightInstancesPlayingSilence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
