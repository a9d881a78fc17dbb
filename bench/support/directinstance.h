#pragma once

// The built bundle hosted the way a lean host does it, through the VST3 interfaces alone: the
// module loaded once per process, component and controller from its factory, initialised,
// connected through relays, set up and activated; torn down in the reverse order. Shared by
// the benchmarks that make instances or play through the bundle without JUCE's hosting.

#include "src/tests/plugintesthost.h"

#include <dlfcn.h>

namespace halxbench {

// Forwards messages to the other side, the way a host connects the two.
class ConnectionRelay final : public Steinberg::Vst::IConnectionPoint
{
public:
    explicit ConnectionRelay(Steinberg::Vst::IConnectionPoint* target) : mTarget(target) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return PluginTest::QueryOne<Steinberg::Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        return mTarget->notify(message);
    }

private:
    ~ConnectionRelay() = default;
    Steinberg::Vst::IConnectionPoint* mTarget;
};

// The bundle's factory, its module loaded once for the process; null when it does not load.
inline Steinberg::IPluginFactory* BundleFactory()
{
    static Steinberg::IPluginFactory* const factory = [] {
        void* module = dlopen(PluginTest::kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return static_cast<Steinberg::IPluginFactory*>(nullptr);
        if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry")))
            entry(module);
        auto get = reinterpret_cast<Steinberg::IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
        return get != nullptr ? get() : nullptr;
    }();
    return factory;
}

// One instance, active and processing from its construction (when Valid()).
class DirectInstance
{
public:
    DirectInstance(int block, double rate) : mBlock(block)
    {
        using namespace Steinberg;
        IPluginFactory* factory = BundleFactory();
        if (factory == nullptr)
            return;
        factory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        factory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (mComponent == nullptr || mController == nullptr)
            return;
        mHost = new PluginTest::HostApplication();
        mComponent->initialize(mHost);
        mController->initialize(mHost);
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
        mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
        mToController = new ConnectionRelay(mControllerPoint);
        mToComponent = new ConnectionRelay(mComponentPoint);
        mComponentPoint->connect(mToController);
        mControllerPoint->connect(mToComponent);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, rate};
        mProcessor->setupProcessing(setup);
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
    }
    ~DirectInstance()
    {
        if (mProcessor == nullptr)
        {
            // A half-made instance: what was created is released.
            if (mComponent != nullptr)
                mComponent->release();
            if (mController != nullptr)
                mController->release();
            return;
        }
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
    DirectInstance(const DirectInstance&) = delete;
    DirectInstance& operator=(const DirectInstance&) = delete;

    bool Valid() const { return mProcessor != nullptr; }
    // One host block of the block's events and parameter changes.
    void Process() { mProcessor->process(mBlock.mData); }
    PluginTest::Block& GetBlock() { return mBlock; }

private:
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerPoint = nullptr;
    ConnectionRelay* mToController = nullptr;
    ConnectionRelay* mToComponent = nullptr;
    PluginTest::HostApplication* mHost = nullptr;
    PluginTest::Block mBlock;
};

} // namespace halxbench
