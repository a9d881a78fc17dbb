#pragma once

// One instance of the built bundle for the fuzz targets: its audio component and edit
// controller made by the module's factory, connected to each other, processing at 48 kHz
// (src/tests/directinstance.h hosts it; the host objects are the plug-in tests').

#include "src/tests/directinstance.h"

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
        if (!mDirect.Valid())
            Fail("the bundle makes no active instance:", mDirect.Failure());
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

    PluginTest::DirectInstance mDirect{kMaxBlock, 48000.0, "Halx fuzz host"};
    Steinberg::Vst::IComponent* const mComponent = mDirect.Component();
    Steinberg::Vst::IEditController* const mController = mDirect.Controller();
    Steinberg::Vst::IAudioProcessor* const mProcessor = mDirect.Processor();
    Steinberg::Vst::IMidiMapping* const mMapping = mDirect.Mapping();
};

} // namespace HalxFuzz
