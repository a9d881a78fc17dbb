#pragma once

// The built bundle hosted the way a lean host does it, through the VST3 interfaces alone: the
// module loaded once per process (ModuleEntry, then its factory), component and controller from
// the factory, initialised, connected through relays, set up and activated; torn down in the
// reverse order. Shared by the benchmarks and fuzz targets that host the bundle without JUCE.

#include "src/tests/plugintesthost.h"

#include <dlfcn.h>

#include <initializer_list>
#include <string>

namespace PluginTest {

// Forwards messages to the other side, the way a host connects the two.
class ConnectionRelay final : public Steinberg::Vst::IConnectionPoint
{
public:
    explicit ConnectionRelay(Steinberg::Vst::IConnectionPoint* target) : mTarget(target) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::Vst::IConnectionPoint>(this, iid, obj);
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

// The factory of a module of the bundle's shape (its ModuleEntry called), with a reference for
// the caller; null when the module does not load or has no factory. The module stays loaded.
inline Steinberg::IPluginFactory* LoadFactory(const std::string& module)
{
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry")))
        entry(handle);
    auto get = reinterpret_cast<Steinberg::IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    return get != nullptr ? get() : nullptr;
}

// The bundle's factory, its module loaded once for the process; null when it does not load.
inline Steinberg::IPluginFactory* BundleFactory()
{
    static Steinberg::IPluginFactory* const factory = LoadFactory(kModule);
    return factory;
}

// One instance, active and processing from its construction (when Valid(); else Failure() says
// which step failed).
class DirectInstance
{
public:
    DirectInstance(int block, double rate, const char* hostName = "Halx test host") : mBlock(block)
    {
        using namespace Steinberg;
        IPluginFactory* factory = BundleFactory();
        if (factory == nullptr)
        {
            mFailure = "the bundle does not load or has no factory";
            return;
        }
        factory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        factory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (mComponent == nullptr || mController == nullptr)
        {
            mFailure = "the factory made no component or controller";
            return;
        }
        mHost = new HostApplication(hostName);
        if (mComponent->initialize(mHost) != kResultOk || mController->initialize(mHost) != kResultOk)
        {
            mFailure = "the component or controller does not initialise";
            return;
        }
        mInitialised = true;
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
        mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
        mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMapping));
        if (mProcessor == nullptr || mComponentPoint == nullptr || mControllerPoint == nullptr)
        {
            mFailure = "the component or controller lacks an interface";
            return;
        }
        mToController = new ConnectionRelay(mControllerPoint);
        mToComponent = new ConnectionRelay(mComponentPoint);
        mComponentPoint->connect(mToController);
        mControllerPoint->connect(mToComponent);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, rate};
        if (mProcessor->setupProcessing(setup) != kResultOk)
        {
            mFailure = "setupProcessing refused";
            return;
        }
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mActive = true;
    }
    ~DirectInstance()
    {
        if (mActive)
        {
            mProcessor->setProcessing(false);
            mComponent->setActive(false);
        }
        if (mToController != nullptr)
        {
            mComponentPoint->disconnect(mToController);
            mControllerPoint->disconnect(mToComponent);
            mToController->release();
            mToComponent->release();
        }
        if (mInitialised)
        {
            mController->terminate();
            mComponent->terminate();
        }
        for (Steinberg::FUnknown* part : std::initializer_list<Steinberg::FUnknown*>{
                 mMapping, mComponentPoint, mControllerPoint, mProcessor, mController, mComponent, mHost})
        {
            if (part != nullptr)
                part->release();
        }
    }
    DirectInstance(const DirectInstance&) = delete;
    DirectInstance& operator=(const DirectInstance&) = delete;

    bool Valid() const { return mActive; }
    const char* Failure() const { return mFailure; }
    // One host block of the block's events and parameter changes.
    void Process() { mProcessor->process(mBlock.mData); }
    Block& GetBlock() { return mBlock; }

    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    Steinberg::Vst::IEditController* Controller() const { return mController; }
    Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
    // Null when the controller has no MIDI mapping.
    Steinberg::Vst::IMidiMapping* Mapping() const { return mMapping; }

private:
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerPoint = nullptr;
    Steinberg::Vst::IMidiMapping* mMapping = nullptr;
    ConnectionRelay* mToController = nullptr;
    ConnectionRelay* mToComponent = nullptr;
    HostApplication* mHost = nullptr;
    bool mInitialised = false;
    bool mActive = false;
    const char* mFailure = nullptr;
    Block mBlock;
};

} // namespace PluginTest
