// The audio filter between the processor interface and the kernel.
#pragma once

#include "engine/include/halcyonx/processorinterface.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/kernelprogram.h"
#include "engine/src/processor/enginestate.h"
#include "engine/src/parameters/parametertable.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Velmora::Processor {

// Channel pointers of a block; channels may be null.
struct AudioBlock {
    float* const* channels = nullptr;
    int numChannels = 0;
    int numSamples = 0;
};

struct MidiMessage {
    std::uint8_t bytes[3] = {0, 0, 0};
    int samplePosition = 0;
};

struct MidiEvents {
    const MidiMessage* events = nullptr;
    int count = 0;
};

// Texts of the display units carried by parameter replies (independent of the C locale).
std::string FormatDisplayValue(int unit, float value);

class VelmoraAudioFilter : public MapperManagerListener, public halcyonx::SoftwareKernelListener {
public:
    static constexpr int kTextSlotSize = 256;

    VelmoraAudioFilter();
    ~VelmoraAudioFilter() override;
    VelmoraAudioFilter(const VelmoraAudioFilter&) = delete;
    VelmoraAudioFilter& operator=(const VelmoraAudioFilter&) = delete;

    void ParameterValueChanged(int, float) override {}
    virtual std::unique_ptr<halcyonx::HalcyonXKernel> CreateKernel() = 0;
    virtual bool Initialise();
    virtual void SetParameter(int id, float value);
    virtual void SetSampleRate(double rate);
    virtual void Release() {}
    virtual void Reserved() {}
    virtual void ProcessBlock(const AudioBlock& audio, const MidiEvents& midi);
    virtual int GetNumParameters() const { return mParameterCount; }
    virtual bool HasAutomation(int /*id*/) const { return true; }
    virtual std::string GetParameterName(int id) const { return GetParameterKey(id); }
    virtual std::string GetParameterDisplayName(int id) const;
    virtual float GetParameter(int id);
    virtual std::string GetParameterText(int id) const;
    // Host writes are dropped while a state loads.
    virtual void SetParameterFromHost(int id, float value);
    virtual std::string GetInputChannelName(int index) const { return std::to_string(index + 1); }
    virtual std::string GetOutputChannelName(int index) const { return std::to_string(index + 1); }
    virtual void SetParameterExternal(int id, float value) { SetParameterFromHost(id, value); }
    virtual void SetHoldPedal(bool /*down*/) {}

    std::string GetParameterKey(int id) const;

    void OnModuleData(int, int, int, const std::uint8_t*, int) override {}
    void OnParameterDisplay(int program, int slot, int parameter, int unit, float value, std::int32_t tag) override;

    halcyonx::HalcyonXKernel* Kernel() { return mKernel.get(); }
    halcyonx::HalcyonKernelProgram* KernelProgram() { return mKernelProgram.get(); }
    HalcyonParameters* Parameters() { return mParameters.get(); }
    const char* TextSlot(int id) const { return id >= 0 && id < mParameterCount ? mTextSlots[id].data() : ""; }
    int CachedSamples() const { return mCached; }
    void SetNotifier(NKSHostNotifier* notifier) {
        mNotifier = notifier;
        if (mKernelProgram)
            mKernelProgram->SetListener(notifier);
    }
    bool IsLoading() const { return mLoading.load(); }

protected:
    void HandleMidiMessage(const MidiMessage& message);
    void RenderSamples(float* left, float* right, int count);

    // A state load: waits until no host write is running, then drops host writes
    // and routes this thread's kernel messages through the kernel's loader inbox.
    class LoadingScope {
    public:
        explicit LoadingScope(VelmoraAudioFilter& filter);
        ~LoadingScope();

    private:
        VelmoraAudioFilter& mFilter;
        halcyonx::KernelMessenger::LoaderScope mMessages;
    };

    std::unique_ptr<halcyonx::HalcyonXKernel> mKernel;
    std::unique_ptr<halcyonx::HalcyonKernelProgram> mKernelProgram;   // posts into mKernel
    std::unique_ptr<HalcyonParameters> mParameters;
    int mParameterCount = ParameterMapping::kNumEngineParameters;
    std::atomic<bool> mLoading{false};
    std::atomic<int> mHostWritesInFlight{0};
    float mCacheLeft[halcyonx::kBlockSamples] = {};
    float mCacheRight[halcyonx::kBlockSamples] = {};
    int mCached = 0;
    NKSHostNotifier* mNotifier = nullptr;
    std::vector<std::array<char, kTextSlotSize>> mTextSlots;
};

// What became of a state blob handed to the filter.
enum class StateResult {
    Complete,   // read whole (or, when deferred, accepted whole)
    Cut,        // ends early: the chunks that lie whole inside it are (or will be) loaded
    Refused,    // malformed or empty: nothing changes
};

class HalcyonAudioFilter : public VelmoraAudioFilter {
public:
    static constexpr int kNumOutputValues = 12;
    static constexpr const char* kOutputNames[kNumOutputValues] = {
        "kParameterNebuloXUpper",   "kParameterNebuloXLower",       "kParameterNebuloYUpper",
        "kParameterNebuloYLower",   "kParameterNebuloCosUpper",     "kParameterNebuloCosLower",
        "kParameterNebuloSinUpper", "kParameterNebuloSinLower",     "kParameterLfoLedUpper",
        "kParameterLfoLedLower",    "kParameterSeqCurrentStepUpper", "kParameterSeqCurrentStepLower"};

    HalcyonAudioFilter() = default;
    ~HalcyonAudioFilter() override;

    std::unique_ptr<halcyonx::HalcyonXKernel> CreateKernel() override;
    bool Initialise() override;
    int GetNumParameters() const override { return ParameterMapping::kNumEngineParameters; }
    bool HasAutomation(int id) const override { return id < 249; }
    std::string GetParameterName(int id) const override;
    void SetHoldPedal(bool down) override;

    // The engine state blob.
    void GetStateInformation(std::vector<std::uint8_t>& block);
    // Reads a blob of size bytes on this thread (host writes are dropped meanwhile);
    // never reads past its end. True only when the blob was read whole.
    bool SetStateInformation(const void* data, std::size_t size) { return LoadState(data, size) == StateResult::Complete; }
    StateResult LoadState(const void* data, std::size_t size);
    // From the filter's message thread (the first thread that hands in a state) the
    // state loads at once; from any other thread it is copied and loaded on the
    // filter's own loader thread, the latest blob replacing any still waiting.
    StateResult SetStateDeferred(const void* data, std::size_t size);
    bool SetStateAsync(const void* data, std::size_t size) {
        return SetStateDeferred(data, size) == StateResult::Complete;
    }
    // Deferred loads wait while paused (a caller batching state changes).
    void PauseDeferredLoads(bool paused);
    // Blocks until no deferred state is waiting or loading (unless paused).
    void WaitForDeferredLoads();
    int DeferredLoadsDone() const { return mDeferredLoads.load(); }
    std::string GetProductName() const { return "Halx V3"; }

    void OnModuleData(int program, int slot, int moduleByte, const std::uint8_t* payload, int size) override;

    float OutputValue(int index) const { return mOutputValues[index]; }
    float StateVersion() const { return mStateVersion; }
    // Multi settings the key-state report depends on.
    void SetMultiLayout(int multiMode, int splitKey) {
        mMultiMode = multiMode;
        mSplitKey = splitKey;
    }

private:
    void ReadMultiSection(const StateSection& section);
    void ReadProgramSection(const StateSection& section, int program);
    void LoaderLoop();

    std::mutex mStateLock;   // one state load (or state write) at a time
    float mStateVersion = 0.0f;
    int mLastKey = -1;
    int mLastStatus = -1;
    int mMultiMode = 0;
    int mSplitKey = 60;
    float mOutputValues[kNumOutputValues] = {};

    // Deferred loading.
    std::atomic<std::thread::id> mMessageThread{};
    std::mutex mPendingLock;   // guards the pending blob and the loader's flags
    std::condition_variable mPendingChanged;
    std::vector<std::uint8_t> mPendingBlob;
    bool mPending = false;
    bool mLoaderBusy = false;
    bool mPaused = false;
    bool mStopLoader = false;
    std::thread mLoader;
    std::atomic<int> mDeferredLoads{0};
};

} // namespace Velmora::Processor
