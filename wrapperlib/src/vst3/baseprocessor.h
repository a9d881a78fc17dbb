#pragma once

#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/timers/messagetimer.h"
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"
#include "wrapperlib/src/vst3/audioeffect.h"
#include "wrapperlib/src/vst3/midiconfigmanager.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"
#include "wrapperlib/src/vst3/statechunk.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;

// The audio component with the one operation the product adds: applying a preset record.
class IBaseProcessor : public AudioEffect
{
public:
    virtual Steinberg::tresult setStateFromPresetData(const JuceVelmoraLib::PresetData& record,
                                                      bool clearLoadingFlag) = 0;
};

// The VST3 audio component: reads the processor contents file, loads the engines into slots,
// renders them on the audio thread through the plug-ins mixer, keeps every parameter value and
// exchanges values with the edit controller.
//
// Threads: process() runs on the audio thread and only reads the atomic flags below; every
// other host call and the timers run on the message side, serialised with the plug-in's JUCE
// message thread. Engines are replaced only after the audio thread has left the engines.
class BaseProcessor : public IBaseProcessor, public IAudioComponent, public MidiConfigManager
{
public:
    // Bounds of the host's state chunk and of the wait for the controller's state.
    static constexpr std::uint64_t kMaxStateChunkSize = WrapperLib::kMaxStateChunkSize;
    static constexpr int kStateSyncTimeoutMs = 1500;

    // Control parameters of slot row 0 that the component acts on.
    enum Control : std::size_t
    {
        kCtlPresetLoading = 0,
        kCtlEngineLoading,
        kCtlSlotChoice1,
        kCtlSlotChoice2,
        kCtlStateSynchronisation,
        kCtlMidiTakeOverMode,
        kCtlVstPresetLoading,
        kCtlMidiController,
        kCtlPreviewMode,
        kCtlCount
    };

    BaseProcessor();
    ~BaseProcessor() override;

    static Steinberg::FUnknown* CreateProcessorInstance(void* context);

    // IPluginBase / IComponent / IAudioProcessor
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;

    Steinberg::tresult setStateFromPresetData(const JuceVelmoraLib::PresetData& record,
                                              bool clearLoadingFlag) override;
    virtual void ProcessEngines(Steinberg::Vst::ProcessData& data);
    virtual void ComputeSilenceFlags(Steinberg::Vst::ProcessData& data);

    // IParametersModifier
    InstrumentParamDescProxy* GetParamDescriptorsProxy() override { return &mProxy; }
    std::uint32_t GetSlotControlId(std::uint32_t row, std::uint32_t entry) const override;
    float GetVstParameterValue(std::uint32_t id) override;
    bool SetVstValue(std::uint32_t id, float value, std::int32_t inOrigin) override;
    bool GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size) override;
    bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t inOrigin) override;
    float GetParamValueAsFloat(std::uint32_t id) override;
    void CollectSlotParamsForControl(std::uint32_t controlId, std::vector<std::uint32_t>& outIds) override;

    // IAudioComponent
    bool HasProcessed() const override { return mHasProcessed.load(std::memory_order_acquire); }
    int GetStateSyncStatus() const override { return mStateSyncStatus.load(std::memory_order_acquire); }
    bool IsStateLoading() const override { return mIsStateLoading.load(std::memory_order_acquire); }
    bool IsControllerConnected() const override { return getPeer() != nullptr; }
    bool SendParamDataToController(const void* data, std::uint32_t size, std::uint32_t paramId) override;
    bool SendEngineValueToController(std::uint32_t slot, std::int32_t index) override;
    ParamMappingMgr* GetControllerMappingMgr() override { return mControllerMappingMgr.load(); }
    IMidiAssignments* GetMidiAssignments() override { return this; }

    bool InitSlotParamValues(std::uint32_t slot);
    bool LoadProcessorForInstrument(std::int32_t instrument, std::uint32_t slot);
    void SendSlotStreamBuffers(std::uint32_t slot);

    // Diagnostics for tests and the VST2 adapter.
    bool IsPresetLoading() const { return mIsPresetLoading.load(); }
    bool IsVstPresetLoading() const { return mIsVstPresetLoading.load(); }
    std::int32_t GetNbEnginesToLoad() const { return mNbEnginesToLoad.load(); }
    std::uint32_t GetControlId(Control control) const { return mControlIds[control]; }
    bool IsInitialised() const { return mInitialised.load(std::memory_order_acquire); }
    PlugInsManager* GetPlugInsManager() const { return mPlugInsManager.get(); }
    const std::string& GetParamXml() const { return mParamXML; }
    const std::string& GetControllersMidiFile() const { return mControllersMidiFile; }

    // The cached state and the current preset record.
    JuceVelmoraLib::PresetData mCurrentPreset;
    JuceVelmoraLib::PresetData mCachedState;
    bool mHasCachedState = false;
    bool mPreviewMode = false;

protected:
    void LoadMidiControllerFiles(const std::string& moduleName);
    // The shipped, the user's and the hardware controllers' MIDI configurations.
    void LoadMidiAssignments();
    void ResolveSlotControlParamIds(std::uint32_t row);
    std::uint32_t FindSlot0ParamIdByName(const std::string& name) const;
    bool ParamExists(std::uint32_t id, bool isVst) const;
    void ClearOutputs(Steinberg::Vst::ProcessData& data);
    // While a preset loads the output fades out over a few milliseconds, and back in after it.
    void FadeOutputs(Steinberg::Vst::ProcessData& data, bool closing);
    // The host parameters through which a host's MIDI mapping delivers controllers (the helpers
    // and the reserved controller parameters), found once the descriptions are read.
    void CollectMidiControllerParams();
    // Hands the block's moves of those parameters to the controller: hosts give MIDI
    // controllers to the audio component, not always to the controller (audio thread).
    void ReportMidiControllerMoves(Steinberg::Vst::IParameterChanges* changes);
    // Waits until the audio thread is outside the engines; the caller has already set a flag
    // that keeps the next blocks away from them.
    void WaitForEnginesIdle(const char* logText);
    bool IsControl(std::uint32_t id) const;
    void FillPresetData(JuceVelmoraLib::PresetData& record);
    void ApplyPresetData(const JuceVelmoraLib::PresetData& record);
    // The product's init preset, applied at start-up with the preset-loading status raised.
    void ApplyInitPreset();
    void WithdrawSlotStreamBuffers(std::uint32_t slot);
    void StartStateSyncTimeout();
    void EndStateSyncWait(const char* reason);

    // A key of the on-screen keyboard released before a block of the audio thread has played
    // its press is held back until one has (both in one block would play nothing); message
    // thread. True when the value is held back.
    bool HoldKeyRelease(std::uint32_t id, const void* data, std::uint64_t size);
    void ReleaseHeldKeys();

    // Sends the held key releases once their presses have been played.
    class KeyReleaseTimer : public JuceVelmoraLib::MessageTimer
    {
    public:
        explicit KeyReleaseTimer(BaseProcessor& owner) : mOwner(owner) {}
        void timerCallback() override;

    private:
        BaseProcessor& mOwner;
    };

    // Ends a preset load whose host-side end the host does not hand on.
    class LoadEndTimer : public JuceVelmoraLib::MessageTimer
    {
    public:
        explicit LoadEndTimer(BaseProcessor& owner) : mOwner(owner) {}
        void timerCallback() override;

    private:
        BaseProcessor& mOwner;
    };

    // Ends a state hand-shake that the controller never answers.
    class SyncTimer : public JuceVelmoraLib::MessageTimer
    {
    public:
        explicit SyncTimer(BaseProcessor& owner) : mOwner(owner) {}
        void timerCallback() override;

    private:
        BaseProcessor& mOwner;
    };

    // Also JUCE's initialisation, counted under one lock: instances are made on any thread.
    PluginMessageThread::User mMessageThreadUser;

    std::vector<std::vector<float>> mVstValues;
    std::vector<InternalParamValues> mInternalValues;
    std::atomic<bool> mIsProcessing{false};
    // The state hand-shake with the controller is pending: values for the controller are held
    // back (the engines play meanwhile).
    std::atomic<bool> mIsStateLoading{false};
    // A state or preset is being applied: the engines are not rendered.
    std::atomic<bool> mIsApplyingState{false};
    std::atomic<bool> mIsPresetLoading{false};
    std::atomic<bool> mIsVstPresetLoading{false};
    // The block count at which the controller ended a load whose host-side status the host had
    // not lowered yet (kNoLoadEnd: none). The host hands what it was given before that end to
    // the next block; a host that never hands the status itself on (a host that coalesces a 1
    // and a 0 set in one go into nothing) would keep the instance silent, so the load ends
    // anyway once two blocks have passed (or, without blocks, after a moment).
    static constexpr std::uint64_t kNoLoadEnd = ~std::uint64_t{0};
    static constexpr std::uint64_t kLoadEndBlocks = 2;
    static constexpr int kLoadEndTickMs = 10;
    static constexpr int kLoadEndMaxTicks = 30;
    std::atomic<std::uint64_t> mPresetLoadEndBlock{kNoLoadEnd};
    int mPresetLoadEndTicks = 0;
    void EndHostSideLoadingWhenDue();
    float mLoadingFadeGain = 1.0f; // audio thread
    std::atomic<bool> mHasProcessed{false};
    std::atomic<std::int32_t> mNbEnginesToLoad{0};
    std::atomic<std::int32_t> mStateSyncStatus{0};
    std::atomic<bool> mInitialised{false};
    std::unique_ptr<PlugInsMixer> mPlugInsMixer;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::atomic<ParamMappingMgr*> mControllerMappingMgr{nullptr};
    std::string mParamXML;
    std::string mControllersMidiFile;
    Steinberg::Vst::IAttributeList* mMessageAttributes = nullptr;

    InstrumentParamDescProxy mProxy;
    std::uint32_t mFirstMidiHelper = ~0u;                 // the first MIDI controller helper, ~0 without
    std::vector<std::uint32_t> mMidiControllerParamIds; // sorted; the reserved controller parameters
    std::array<std::array<std::uint32_t, kSlotControlCount>, 3> mSlotControls{};
    std::array<std::uint32_t, kCtlCount> mControlIds{};
    std::string mHostName;
    std::chrono::steady_clock::time_point mStateSyncDeadline{};
    std::unique_ptr<SyncTimer> mSyncTimer;
    std::atomic<std::uint64_t> mBlocksProcessed{0};
    // Per slot row and key: the block count when the key was last pressed (~0 when none is
    // tracked), and whether its release is held back.
    std::array<std::array<std::uint64_t, 128>, 3> mKeyPressBlock{};
    std::array<std::array<bool, 128>, 3> mKeyReleaseHeld{};
    std::unique_ptr<KeyReleaseTimer> mKeyReleaseTimer;
    std::unique_ptr<LoadEndTimer> mLoadEndTimer;
};

} // namespace Velmora::WrapperLib
