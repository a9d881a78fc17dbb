/*
 * Keeps the buses of an audio component and the processing setup the host last gave it. The add
 * calls append to the inherited bus lists, and a bus's index is its place in the order of adding.
 * Arrangement questions are answered from those buses: a host's proposal is compared with them and
 * never changes them. A new setup is stored only after its sample size has been accepted.
 */
#include "wrapperlib/src/vst3/audioeffect.h"

#include <bit>
#include <cstdint>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each speaker is one bit, so an arrangement of 0b11 gives 2 and an empty one 0. The cast is there
// because std::popcount takes unsigned types only.
int CountSpeakers(SpeakerArrangement arr)
{
    return std::popcount(static_cast<std::uint64_t>(arr));
}

AudioEffect::AudioEffect()
{
    // In force until the first accepted setupProcessing, so GetProcessSetup gives defined values
    // before that.
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput(const tchar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arr);
    // false makes the IPtr take over the reference that new created, without adding another. The
    // list owns the bus and the returned pointer is only borrowed.
    audioInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::addAudioOutput(const tchar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arr);
    audioOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::addEventInput(const tchar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channels);
    eventInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::addEventOutput(const tchar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channels);
    eventOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::getAudioInput(int32 index)
{
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int32>(audioInputs.size()))
        return nullptr;
    return static_cast<AudioBus*>(audioInputs[static_cast<std::size_t>(index)].get());
}

AudioBus* AudioEffect::getAudioOutput(int32 index)
{
    if (index < 0 || index >= static_cast<int32>(audioOutputs.size()))
        return nullptr;
    return static_cast<AudioBus*>(audioOutputs[static_cast<std::size_t>(index)].get());
}

tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    // More buses than exist are refused, fewer are accepted: only the first numIns and numOuts are
    // compared. With 0 and 0 neither array is read.
    if (numIns > static_cast<int32>(audioInputs.size()) || numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    // The count check above keeps i inside the list, so the looked-up bus is used without a null
    // test.
    for (int32 i = 0; i < numIns; ++i)
        if (getAudioInput(i)->getArrangement() != inputs[i])
            return kResultFalse;
    for (int32 i = 0; i < numOuts; ++i)
        if (getAudioOutput(i)->getArrangement() != outputs[i])
            return kResultFalse;
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    // Any direction other than kInput is taken as output.
    AudioBus* bus = dir == kInput ? getAudioInput(index) : getAudioOutput(index);
    if (bus == nullptr)
        return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

} // namespace Velmora::WrapperLib
