#pragma once

#include "wrapperlib/src/vst3/nkshostnotifier.h"
#include "wrapperlib/src/vst3/vst2editorwrapper.h"

#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/fst/aeffectx.h>
#pragma GCC diagnostic pop
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <boost/lockfree/queue.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// A VST2 effect over the module's VST3 audio component and edit controller: the host's
// dispatcher, process and parameter calls are translated into VST3 calls. Chunks are the
// component's state.
class Vst2Wrapper
{
public:
    static constexpr int kMaxEvents = 1024;
    static constexpr int kMaxParamChanges = 512;
    static constexpr int kMidiChannels = 16;

    // Creates the component (and its controller), initialises and connects them; null on any
    // failure.
    static Vst2Wrapper* create(Steinberg::IPluginFactory* factory, const char* processorCid, std::int32_t uniqueId,
                               audioMasterCallback host);
    ~Vst2Wrapper();

    AEffect* GetEffect() { return &mEffect; }
    NKSHostNotifier& GetNotifier() { return mNotifier; }
    bool HasEditor() const { return mHasEditor; }

    std::intptr_t dispatcher(int opcode, int index, std::intptr_t value, void* ptr, float opt);
    void processReplacing(float** inputs, float** outputs, int frames);
    void setParameter(int index, float value);
    float getParameter(int index);

    // True only when the host answers 1.
    bool canHostDo(const char* text) const { return mNotifier.CanHostDo(text); }

private:
    class Handler;
    class HostContext;
    class EventList;
    class ParamChanges;
    class ControllerFeed;

    Vst2Wrapper(audioMasterCallback host, std::int32_t uniqueId);
    bool init(Steinberg::IPluginFactory* factory, const char* processorCid);
    void terminate();
    void resume();
    void suspend();
    std::intptr_t vendorSpecific(int index, std::intptr_t value, void* ptr, float opt);
    std::intptr_t getChunk(void** data);
    std::intptr_t setChunk(const void* data, std::intptr_t size);
    void processEvents(const VstEvents* events);
    std::string paramTitle(int index) const;
    int IndexOf(Steinberg::Vst::ParamID id) const;
    // Asks the controller which parameter stands for each MIDI controller, pitch bend and
    // channel pressure (on the message thread; the audio thread only reads the table).
    void RefreshMidiMapping();
    // Reads every host-visible value from the controller again (after a chunk, or when the
    // controller reports new values).
    void RefreshParamValues();
    // A MIDI controller value as the controller's mapped parameter: into the block's changes,
    // the host-visible value and the controller (through the message thread).
    void AddMappedChange(std::int32_t channel, std::int32_t controller, double value, std::int32_t offset);

    AEffect mEffect{};
    audioMasterCallback mHost;
    NKSHostNotifier mNotifier;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    bool mControllerIsComponent = false;
    HostContext* mHostContext = nullptr;
    Handler* mHandler = nullptr;
    std::unique_ptr<EventList> mEvents;
    std::unique_ptr<ParamChanges> mChanges;
    std::vector<Steinberg::Vst::ParamID> mParamIds;
    std::unique_ptr<std::atomic<float>[]> mParamValues;
    struct Change
    {
        std::int32_t mIndex;
        float mValue;
    };
    boost::lockfree::queue<Change, boost::lockfree::capacity<kMaxParamChanges>> mPending;
    // Parameter id per channel and controller number (kNoParamId: not mapped).
    std::unique_ptr<std::atomic<Steinberg::Vst::ParamID>[]> mMidiMapping;
    struct MappedChange
    {
        Steinberg::Vst::ParamID mId;
        float mValue;
    };
    boost::lockfree::queue<MappedChange, boost::lockfree::capacity<kMaxParamChanges>> mToController;
    std::unique_ptr<ControllerFeed> mControllerFeed;
    std::unique_ptr<Vst2EditorWrapper> mEditor;
    std::vector<char> mChunk;
    double mSampleRate = 44100.0;
    std::int32_t mBlockSize = 1024;
    bool mActive = false;
    bool mHasEditor = false;
    std::int32_t mNumInputs = 0;
    std::int32_t mNumOutputs = 2;
    std::array<float, 8192> mSilence{};
    std::array<float, 8192> mScratch{};
};

} // namespace Velmora::WrapperLib
