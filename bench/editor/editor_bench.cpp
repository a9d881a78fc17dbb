// The bundle's editor through JUCE's VST3 hosting on the X display (Xvfb with Mesa in CI):
// the time from the host's request to an editor on screen (the product GUI built from its
// description), the process's CPU time over wall time while an open editor sits idle, and how
// often the process's threads wake with the editor open and idle and after it closed.
#include "src/tests/editortesthost.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace juce {
// One round of JUCE's Linux dispatch; without returnIfNoPendingMessages it sleeps in poll until
// an event comes.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using namespace PluginTest;

// The process's instances, kept to its end (as JUCE itself): the first, and on request one made
// after it (whose preset browser is made when its editor first needs it); null without a display
// or a bundle.
juce::AudioPluginInstance* Instance(benchmark::State& state, bool further = false)
{
    static juce::ScopedJuceInitialiser_GUI* juceInit = nullptr;
    static juce::AudioPluginInstance* instances[2] = {};
    if (std::getenv("DISPLAY") == nullptr || !PrepareDisplay())
    {
        state.SkipWithError("no display");
        return nullptr;
    }
    if (juceInit == nullptr)
    {
        juceInit = new juce::ScopedJuceInitialiser_GUI();
        juce::String error;
        instances[0] = LoadBundle(48000.0, 512, &error).release();
    }
    if (further && instances[0] != nullptr && instances[1] == nullptr)
    {
        juce::String error;
        instances[1] = LoadBundle(48000.0, 512, &error).release();
    }
    juce::AudioPluginInstance* instance = instances[further ? 1 : 0];
    if (instance == nullptr)
        state.SkipWithError("the bundle did not load");
    return instance;
}

// DistinctColours(Capture(area), step) without the copy of every pixel into an image, which costs
// more than the paint it waits for (about 25 ms for the whole editor).
int DistinctColoursOnScreen(juce::Rectangle<int> area, int step)
{
    Display* display = ProbeDisplay();
    area = area.getIntersection(ScreenArea());
    if (display == nullptr || area.isEmpty())
        return 0;
    XSync(display, 0);
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                               static_cast<unsigned>(area.getWidth()), static_cast<unsigned>(area.getHeight()),
                               AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < area.getHeight(); y += step)
        for (int x = 0; x < area.getWidth(); x += step)
            colours.insert(XGetPixel(pixels, x, y) & 0xffffffUL);
    XDestroyImage(pixels);
    return static_cast<int>(colours.size());
}

// The process's threads by id.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.insert(task.path().filename().string());
    return ids;
}

// Host request to the editor's first paint on screen (its pixels no longer one colour), for the
// first open of a fresh instance and the one after it; and the threads that an open editor
// keeps alive beyond those the process had before. Arg 0: the process's first instance; 1: an
// instance made after it.
void BM_OpenToFirstPaint(benchmark::State& state)
{
    juce::AudioPluginInstance* instance = Instance(state, state.range(0) == 1);
    if (instance == nullptr)
        return;
    const std::set<std::string> threadsBefore = ThreadIds();
    int open = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        EditorWindow window(*instance, {40, 40});
        if (!window)
        {
            state.SkipWithError("no editor");
            return;
        }
        // The part of it until the host's window holds the view (the GUI built, not painted).
        const double windowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Pumped in short steps: the paint is seen within about a millisecond of its end.
        bool painted = false;
        while (!(painted = DistinctColoursOnScreen(window.ScreenBounds(), 29) > 8) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            Pump(1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!painted)
        {
            state.SkipWithError("the editor never painted");
            return;
        }
        state.counters[open == 0 ? "first_open_ms" : "second_open_ms"] = ms;
        state.counters[open == 0 ? "first_window_ms" : "second_window_ms"] = windowMs;
        if (open == 0)
        {
            Pump(1000);
            // New threads still alive, the host's own among them (its window's JUCE timer
            // thread); a start-up thread that ended meanwhile is not taken off.
            int added = 0;
            for (const std::string& id : ThreadIds())
                added += threadsBefore.count(id) == 0 ? 1 : 0;
            state.counters["threads_added_by_editor"] = added;
        }
        window.Close();
        Pump(50);
        ++open;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Host request to editor on screen and closed again, the message loop run until it shows.
void BM_OpenEditor(benchmark::State& state)
{
    juce::AudioPluginInstance* instance = Instance(state);
    if (instance == nullptr)
        return;
    for (auto _ : state)
    {
        EditorWindow window(*instance);
        if (!window)
        {
            state.SkipWithError("no editor");
            return;
        }
        Pump(1);
        state.PauseTiming();
        Pump(20);
        window.Close();
        Pump(5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->Iterations(10);

// An open editor with the message loop running: the process's CPU seconds per wall second
// ("cpu_share", 0.01 is 1 % of one core).
void BM_IdleEditor(benchmark::State& state)
{
    juce::AudioPluginInstance* instance = Instance(state);
    if (instance == nullptr)
        return;
    EditorWindow window(*instance);
    if (!window)
    {
        state.SkipWithError("no editor");
        return;
    }
    Pump(1000);
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        Pump(static_cast<int>(state.range(0)));
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["cpu_share"] = wall > 0.0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_IdleEditor)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The voluntary context switches of every thread of the process (each one a sleep that
// something ended), by thread id, with the thread's name.
struct ThreadSwitches
{
    std::string mName;
    long mSwitches = 0;
};

std::map<std::string, ThreadSwitches> CountSwitches()
{
    std::map<std::string, ThreadSwitches> counts;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        ThreadSwitches entry;
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, entry.mName);
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                entry.mSwitches = std::stol(line.substr(24));
        counts[task.path().filename().string()] = entry;
    }
    return counts;
}

// The thread that plays the host's audio thread: not counted.
constexpr const char* kHostAudioThread = "host audio";

// Wake-ups a second over the message loop run for seconds: the process's, the host's message
// thread's (this one), and by thread name (threads of one name summed), each thread named on
// stderr with its figure when HALX_BENCH_VERBOSE is set.
struct WakeupRates
{
    double mTotal = 0.0;
    double mMainThread = 0.0;
    std::map<std::string, double> mByName;
};

// The host's message loop as a host runs it: asleep in poll until an event comes (Pump, for the
// tests, looks every millisecond).
void RunHostLoop(int milliseconds)
{
    bool done = false;
    juce::Timer::callAfterDelay(milliseconds, [&done] { done = true; });
    while (!done)
        juce::dispatchNextMessageOnSystemQueue(false);
}

WakeupRates MeasureWakeups(int seconds)
{
    const std::string self = std::to_string(gettid());
    const auto before = CountSwitches();
    const auto start = std::chrono::steady_clock::now();
    RunHostLoop(seconds * 1000);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after = CountSwitches();
    WakeupRates rates;
    for (const auto& [id, entry] : after)
    {
        if (entry.mName == kHostAudioThread)
            continue;
        const auto found = before.find(id);
        const long switches = entry.mSwitches - (found != before.end() ? found->second.mSwitches : 0);
        const double rate = static_cast<double>(switches) / wall;
        rates.mTotal += rate;
        rates.mByName[id == self ? std::string("main") : entry.mName] += rate;
        if (id == self)
            rates.mMainThread = rate;
        if (std::getenv("HALX_BENCH_VERBOSE") != nullptr && rate > 0.0)
            std::fprintf(stderr, "  thread %s %-16s %8.1f /s\n", id.c_str(), entry.mName.c_str(), rate);
    }
    return rates;
}

// Wake-ups a second of the whole process with the message loop running: no editor yet, the
// editor open and idle, and after it closed (the instance alive). Arg 1: a host audio thread
// plays silence in real time throughout, as a host does with its transport stopped.
void BM_EditorWakeups(benchmark::State& state)
{
    juce::AudioPluginInstance* instance = Instance(state, state.range(0) == 1);
    if (instance == nullptr)
        return;
    constexpr int kBlock = 256;
    constexpr double kRate = 48000.0;
    std::atomic<bool> playing{state.range(0) == 1};
    std::thread audio;
    if (playing)
    {
        instance->enableAllBuses();
        instance->prepareToPlay(kRate, kBlock);
        audio = std::thread([&] {
            pthread_setname_np(pthread_self(), kHostAudioThread);
            juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), kBlock);
            juce::MidiBuffer midi;
            const auto period = std::chrono::microseconds(static_cast<long>(1e6 * kBlock / kRate));
            auto next = std::chrono::steady_clock::now();
            while (playing.load())
            {
                buffer.clear();
                instance->processBlock(buffer, midi);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    }
    const auto report = [&](const char* prefix, const WakeupRates& rates) {
        state.counters[std::string(prefix) + "_wakeups_per_s"] = rates.mTotal;
        state.counters[std::string(prefix) + "_main_thread_per_s"] = rates.mMainThread;
        const auto messages = rates.mByName.find("Halx messages");
        state.counters[std::string(prefix) + "_halx_messages_per_s"] =
            messages != rates.mByName.end() ? messages->second : 0.0;
    };
    for (auto _ : state)
    {
        RunHostLoop(1000);
        if (std::getenv("HALX_BENCH_VERBOSE") != nullptr)
            std::fprintf(stderr, "no editor:\n");
        report("before", MeasureWakeups(10));
        {
            EditorWindow window(*instance, {40, 40});
            if (!window)
            {
                state.SkipWithError("no editor");
                break;
            }
            RunHostLoop(2000);
            if (std::getenv("HALX_BENCH_VERBOSE") != nullptr)
                std::fprintf(stderr, "editor open and idle:\n");
            report("open", MeasureWakeups(10));
        }
        RunHostLoop(1000);
        if (std::getenv("HALX_BENCH_VERBOSE") != nullptr)
            std::fprintf(stderr, "editor closed:\n");
        report("closed", MeasureWakeups(10));
    }
    playing = false;
    if (audio.joinable())
    {
        audio.join();
        instance->releaseResources();
    }
}
BENCHMARK(BM_EditorWakeups)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
