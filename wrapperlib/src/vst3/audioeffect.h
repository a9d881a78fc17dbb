/*
 * Declares a base class that joins the SDK's component, which holds the buses, with the interface
 * through which a host sets up and runs audio processing. A derived class adds its buses first,
 * because the arrangement calls answer from them, and overrides process, which does nothing here.
 * The host's setup ends in one protected record that derived code can read while it processes.
 */
#pragma once

#include <public.sdk/source/vst/vstcomponent.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace Velmora::WrapperLib {

// A VST3 audio component that processes audio: the component's buses plus IAudioProcessor
// with the usual defaults (32-bit samples only, no latency, no tail, arrangements checked
// against the buses).
class AudioEffect : public Steinberg::Vst::Component, public Steinberg::Vst::IAudioProcessor
{
public:
    AudioEffect();

    // Without further arguments the bus is a main bus that is active by default. The component
    // keeps ownership of what the add calls return.
    Steinberg::Vst::AudioBus* addAudioInput(const Steinberg::tchar* name, Steinberg::Vst::SpeakerArrangement arr,
                                            Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::AudioBus* addAudioOutput(const Steinberg::tchar* name, Steinberg::Vst::SpeakerArrangement arr,
                                             Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                             Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::EventBus* addEventInput(const Steinberg::tchar* name, Steinberg::int32 channels = 16,
                                            Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::EventBus* addEventOutput(const Steinberg::tchar* name, Steinberg::int32 channels = 16,
                                             Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                             Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    // Null for an index outside the list.
    Steinberg::Vst::AudioBus* getAudioInput(Steinberg::int32 index);
    Steinberg::Vst::AudioBus* getAudioOutput(Steinberg::int32 index);
    // Drops the component's references to its buses, so pointers from the add and get calls must
    // not be used afterwards unless the caller holds a reference of its own.
    Steinberg::tresult removeAllBusses() { return Component::removeAllBusses(); }

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    // arr is written only on success; an index without a bus gives kInvalidArgument.
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    // setupProcessing asks this virtual method, so an override that accepts another sample size
    // widens both answers.
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    // A refused setup leaves the previous one in place.
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData&) override { return Steinberg::kNotImplemented; }
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return Steinberg::Vst::kNoTail; }

    const Steinberg::Vst::ProcessSetup& GetProcessSetup() const { return processSetup; }

    // These macros add IAudioProcessor to the interfaces a host can query and pass other queries
    // on to Component. The reference count is Component's as well, so both bases share one count
    // and one lifetime.
    OBJ_METHODS(AudioEffect, Component)
    DEFINE_INTERFACES
        DEF_INTERFACE(IAudioProcessor)
    END_DEFINE_INTERFACES(Component)
    REFCOUNT_METHODS(Component)

protected:
    // Written by the constructor and by setupProcessing.
    Steinberg::Vst::ProcessSetup processSetup;
};

// Number of speakers (set bits) of an arrangement.
int CountSpeakers(Steinberg::Vst::SpeakerArrangement arr);

} // namespace Velmora::WrapperLib
