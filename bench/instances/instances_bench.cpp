// Instances of the built bundle made the way a host makes them: component and controller from
// the factory, initialised, connected, set up and activated, one block processed, then torn down.
// The first instance of a process (which also installs and scans presets) is timed once; the
// further ones repeatedly, while one instance keeps the module loaded.
#include "src/tests/plugintesthost.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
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

// Forwards messages to the other side, the way a host connects the two.
class Relay final : public Vst::IConnectionPoint
{
public:
    explicit Relay(Vst::IConnectionPoint* target) : mTarget(target) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return QueryOne<Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override { return mTarget->notify(message); }

private:
    ~Relay() = default;
    Vst::IConnectionPoint* mTarget;
};

IPluginFactory* Factory()
{
    static IPluginFactory* const factory = [] {
        void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return static_cast<IPluginFactory*>(nullptr);
        if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry")))
            entry(module);
        auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
        return get != nullptr ? get() : nullptr;
    }();
    return factory;
}

class Instance
{
public:
    Instance()
    {
        IPluginFactory* factory = Factory();
        if (factory == nullptr)
            return;
        factory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        factory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (mComponent == nullptr || mController == nullptr)
            return;
        mHost = new HostApplication();
        mComponent->initialize(mHost);
        mController->initialize(mHost);
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
        mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
        mToController = new Relay(mControllerPoint);
        mToComponent = new Relay(mComponentPoint);
        mComponentPoint->connect(mToController);
        mControllerPoint->connect(mToComponent);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
        mProcessor->setupProcessing(setup);
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mProcessor->process(mBlock.mData);
    }
    ~Instance()
    {
        if (mProcessor == nullptr)
            return;
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mComponentPoint->disconnect(mToController);
        mControllerPoint->disconnect(mToComponent);
        mController->terminate();
        mComponent->terminate();
        mToController->release();
        mToComponent->release();
        mComponentPoint->release();
        mControllerPoint->release();
        mProcessor->release();
        mController->release();
        mComponent->release();
        mHost->release();
    }
    bool Valid() const { return mProcessor != nullptr; }

private:
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IConnectionPoint* mComponentPoint = nullptr;
    Vst::IConnectionPoint* mControllerPoint = nullptr;
    Relay* mToController = nullptr;
    Relay* mToComponent = nullptr;
    HostApplication* mHost = nullptr;
    Block mBlock{256};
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
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::String(kBundle));
    if (types.isEmpty())
    {
        state.SkipWithError("no instance from the bundle");
        return;
    }
    juce::String error;
    auto keep = format.createInstanceFromDescription(*types[0], 48000.0, 256, error);
    Counters counters;
    for (auto _ : state)
    {
        auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 256, error);
        benchmark::DoNotOptimize(instance.get());
    }
    counters.Report(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FurtherInstanceThroughJuce)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
