#pragma once

#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::WrapperLib {

// The edit controller as far as the host and the audio component need it: slot 0's
// host-visible parameters from the processor contents file (id = index), the internal values,
// the message link with the audio component and its state hand-shake.
//
// Threads: the host may call notify on any thread; values from the audio component are applied
// on the plug-in's message thread only (posted there, in order, from any other thread).
class BaseController : public Steinberg::Vst::EditControllerEx1
{
public:
    // Message kinds of PostParamToMessageThread.
    enum PostKind : int
    {
        kPostStore = 0, // store the value, nothing goes back to the host or the audio component
    };

    BaseController();
    ~BaseController() override;

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // A value from the audio component ("setInternalParam"); false when refused.
    bool ApplyParameterFromProcessor(const void* data, std::uint64_t size, std::uint32_t id);
    // Runs the change on the message thread: at once when called there, else posted (FIFO).
    void PostParamToMessageThread(int kind, int changeKind, std::uint32_t id, const ParamValue& value);
    bool SendParamToProcessor(std::uint32_t id, const void* data, std::uint32_t size);

    const std::string& GetParamXml() const { return mParamXML; }
    int GetStateSyncStep() const { return mStateSyncStep.load(); }
    bool IsApplyingState() const { return mApplyingState.load(); }
    // The stored value of an internal parameter of slot 0 (empty when unknown).
    ParamValue GetInternalValue(std::uint32_t id) const;

protected:
    class MessageListener;
    void ApplyPosted(int kind, int changeKind, std::uint32_t id, const ParamValue& value);

    PluginMessageThread::User mMessageThreadUser;
    juce::ScopedJuceInitialiser_GUI mJuceInitialiser;
    InstrumentParamDescProxy mProxy;
    std::string mParamXML;
    InternalParamValues mInternalValues;
    std::uint32_t mStateSyncId = 0xFFFFFFFFu;
    std::atomic<bool> mInitialised{false};
    std::atomic<bool> mApplyingState{false};
    std::atomic<int> mStateSyncStep{0};
    std::unique_ptr<MessageListener> mListener;
};

} // namespace Velmora::WrapperLib
