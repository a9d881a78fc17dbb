#pragma once

// One instance of the built bundle for the fuzz targets: its audio component and edit
// controller made by the module's factory, connected to each other, processing at 48 kHz.
// The host objects are the plug-in tests' (src/tests/plugintesthost.h).

#include "src/tests/plugintesthost.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace HalxFuzz {

class BundleInstance
{
public:
    static constexpr Steinberg::int32 kMaxBlock = 1024;

    BundleInstance()
    {
        using namespace Steinberg;
        mModule = dlopen(PluginTest::kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mModule == nullptr)
            Fail("cannot load the bundle", dlerror());
        auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mModule, "GetPluginFactory"));
        mFactory = get != nullptr ? get() : nullptr;
        if (mFactory == nullptr)
            Fail("the bundle has no factory", "");
        mFactory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        mFactory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (mComponent == nullptr || mController == nullptr)
            Fail("the factory made no component or controller", "");
        mHost = new PluginTest::HostApplication("Halx fuzz host");
        if (mComponent->initialize(mHost) != kResultOk || mController->initialize(mHost) != kResultOk)
            Fail("the component or controller does not initialise", "");
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
        mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
        mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMapping));
        if (mProcessor == nullptr || mComponentPoint == nullptr || mControllerPoint == nullptr)
            Fail("the component or controller lacks an interface", "");
        mComponentPoint->connect(mControllerPoint);
        mControllerPoint->connect(mComponentPoint);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kMaxBlock, 48000.0};
        if (mProcessor->setupProcessing(setup) != kResultOk)
            Fail("setupProcessing refused", "");
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
    }
    ~BundleInstance()
    {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mComponentPoint->disconnect(mControllerPoint);
        mControllerPoint->disconnect(mComponentPoint);
        mController->terminate();
        mComponent->terminate();
        if (mMapping != nullptr)
            mMapping->release();
        mComponentPoint->release();
        mControllerPoint->release();
        mProcessor->release();
        mController->release();
        mComponent->release();
        mHost->release();
        mFactory->release();
        // The module stays loaded: its static objects go with the process.
    }
    BundleInstance(const BundleInstance&) = delete;
    BundleInstance& operator=(const BundleInstance&) = delete;

    template <class Part>
    static std::string StateOf(Part* part)
    {
        auto* stream = new PluginTest::ByteStream();
        const bool ok = part->getState(stream) == Steinberg::kResultOk;
        std::string bytes = ok ? stream->mBytes : std::string();
        stream->release();
        return bytes;
    }
    template <class Part>
    static bool Restore(Part* part, const std::string& bytes)
    {
        auto* stream = new PluginTest::ByteStream(bytes);
        const bool ok = part->setState(stream) == Steinberg::kResultOk;
        stream->release();
        return ok;
    }
    bool RestoreComponentState(const std::string& bytes)
    {
        auto* stream = new PluginTest::ByteStream(bytes);
        const bool ok = mController->setComponentState(stream) == Steinberg::kResultOk;
        stream->release();
        return ok;
    }

    // Deactivated and activated again: no voice sounds on.
    void Restart()
    {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
    }

    // Plays a note in blocks until it sounds (the component renders once its engines are
    // loaded, which the message thread finishes); false when it stays silent for the bound.
    bool WaitUntilSounding(PluginTest::Block& block, double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool sounding = false;
        while (!sounding && std::chrono::steady_clock::now() < until)
        {
            block.mEvents.Note(true, 0, 60, 0.9f);
            Process(block);
            block.mEvents.mEvents.clear();
            sounding = block.Peak() > 0.0f;
            if (!sounding)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        block.mEvents.Note(false, 0, 60);
        Process(block);
        block.mEvents.mEvents.clear();
        return sounding;
    }

    // Processes block (its events and parameter changes) and aborts when a sample is not finite.
    void Process(PluginTest::Block& block)
    {
        mProcessor->process(block.mData);
        for (std::size_t i = 0; i < static_cast<std::size_t>(block.mData.numSamples); ++i)
        {
            if (!std::isfinite(block.mLeft[i]) || !std::isfinite(block.mRight[i]))
                Fail("the output is not finite", "");
        }
    }

    [[noreturn]] static void Fail(const char* what, const char* detail)
    {
        std::fprintf(stderr, "%s %s\n", what, detail != nullptr ? detail : "");
        std::abort();
    }

    void* mModule = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    PluginTest::HostApplication* mHost = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerPoint = nullptr;
    Steinberg::Vst::IMidiMapping* mMapping = nullptr;
};

} // namespace HalxFuzz
