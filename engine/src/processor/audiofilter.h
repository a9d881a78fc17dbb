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
// The same text into out (at most size - 1 characters and a terminating zero) without
// allocating; returns the length written.
std::size_t FormatDisplayValue(int unit, float value, char* out, std::size_t size);

// Host parameter writes waiting for the thread that edits the parameters: a bounded
// multi-producer queue that never allocates after construction.
class HostWriteQueue {
public:
    static constexpr std::uint32_t kCapacity = 4096;   // a power of two
    struct Write {
        int id = 0;
        float value = 0.0f;
    };

    HostWriteQueue();
    // Any thread; false when the queue is full.
    bool Push(int id, float value);
    // One consumer at a time; false when empty.
    bool Pop(Write& out);
    bool Empty() const;

private:
    struct Cell {
        std::atomic<std::uint32_t> sequence{0};
        std::atomic<int> id{0};
        std::atomic<float> value{0.0f};
    };
    std::unique_ptr<Cell[]> mCells;
    std::atomic<std::uint32_t> mEnqueue{0};
    std::atomic<std::uint32_t> mDequeue{0};
};

// A text written by one thread and read by others: the reader gets either the last
// text written whole or nothing changes under it (retried), never a mixture.
class SharedText {
public:
    static constexpr std::size_t kSize = 256;
    void Write(const char* text, std::size_t length);
    // Copies the text (zero-terminated) into out; returns its length.
    std::size_t Read(char* out, std::size_t size) const;
    bool Empty() const;

private:
    static constexpr std::size_t kWords = kSize / 8;
    std::atomic<std::uint32_t> mVersion{0};
    std::atomic<std::uint64_t> mWords[kWords] = {};
};

// Where the filter's log lines go (text, severity 0 info, 1 warning, 2 error); may be
// called on any thread but the audio thread.
using FilterLogSink = void (*)(void* context, const char* text, int severity);
// Told of each host write once its mapper has applied it, on the thread that edits (the audio
// thread too): the id, the value the table held before it and the value written. The sink may
// set further values with SetParameter (it edits).
using FilterWriteSink = void (*)(void* context, int id, float previous, float value);

class VelmoraAudioFilter : public MapperManagerListener, public halcyonx::SoftwareKernelListener {
public:
    static constexpr int kTextSlotSize = static_cast<int>(SharedText::kSize);

    VelmoraAudioFilter();
    ~VelmoraAudioFilter() override;
    VelmoraAudioFilter(const VelmoraAudioFilter&) = delete;
    VelmoraAudioFilter& operator=(const VelmoraAudioFilter&) = delete;

    void ParameterValueChanged(int, float) override {}
    virtual std::unique_ptr<halcyonx::HalcyonXKernel> CreateKernel() = 0;
    virtual bool Initialise();
    // Applies value (finite values only) through the id's mapper; the caller edits alone.
    virtual void SetParameter(int id, float value);
    virtual void SetSampleRate(double rate);
    virtual void Release() {}
    virtual void Reserved() {}
    virtual void ProcessBlock(const AudioBlock& audio, const MidiEvents& midi);
    // ProcessBlock's common call, without notes: one kernel block straight into two
    // distinct host buffers, nothing cached. False (nothing done) for any other call.
    bool ProcessKernelBlock(float* left, float* right, int numSamples) {
        if (numSamples != halcyonx::kBlockSamples || mCached != 0 || left == nullptr || right == nullptr || left == right)
            return false;
        float* outs[2] = {left, right};
        mKernel->Process(nullptr, 0, 2, outs, halcyonx::kBlockSamples);
        return true;
    }
    // Any other block: MIDI first, then whole kernel blocks and the cached rest.
    __attribute__((noinline)) void ProcessBlockInParts(const AudioBlock& audio, const MidiEvents& midi);
    virtual int GetNumParameters() const { return mParameterCount; }
    virtual bool HasAutomation(int /*id*/) const { return true; }
    virtual std::string GetParameterName(int id) const { return GetParameterKey(id); }
    virtual std::string GetParameterDisplayName(int id) const;
    // Any thread. The mapper's value when no other thread is editing; otherwise the
    // value last read back for id.
    virtual float GetParameter(int id);
    virtual std::string GetParameterText(int id) const;
    // Any thread; non-finite values are refused. Writes run in the order they were
    // made; a write made while a state loads (or another thread edits) waits and runs
    // after it, on the thread that edits. When the waiting writes fill their queue a
    // thread waits for room, except the audio thread and the editing thread: their
    // write is lost (counted, and false).
    virtual bool SetParameterFromHost(int id, float value);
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
    // Copies the display text of the last parameter reply for id (empty when none).
    std::size_t ReadTextSlot(int id, char* out, std::size_t size) const;
    std::string TextSlot(int id) const;
    int CachedSamples() const { return mCached; }
    void SetNotifier(NKSHostNotifier* notifier) {
        mNotifier = notifier;
        if (mKernelProgram)
            mKernelProgram->SetListener(notifier);
    }
    bool IsLoading() const { return mLoading.load(); }
    // Host writes refused because the waiting queue was full.
    void SetLogSink(FilterLogSink sink, void* context) {
        mLogSink = sink;
        mLogContext = context;
    }
    void SetWriteSink(FilterWriteSink sink, void* context) {
        mWriteSink = sink;
        mWriteContext = context;
    }

    // While held, this thread alone edits and reads the parameter table and the
    // kernel program's mirror. Taking it never blocks unless asked to wait (never
    // on the audio thread); releasing it runs the host writes that waited.
    class EditScope {
    public:
        EditScope(VelmoraAudioFilter& filter, bool wait);
        ~EditScope();
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;
        bool Held() const { return mHeld; }

    private:
        VelmoraAudioFilter& mFilter;
        bool mHeld;
    };
    // The mapper's value of id (kept as its stored value, as GetParameter does); the
    // caller holds an EditScope.
    float ReadParameter(int id);

protected:
    void HandleMidiMessage(const MidiMessage& message);
    void RenderSamples(float* left, float* right, int count);
    void Log(const char* text, int severity) const {
        if (mLogSink != nullptr)
            mLogSink(mLogContext, text, severity);
    }
    bool TryBeginEdit();
    void ApplyLatestWrites();
    void EndEdit();
    // Reads every value back into the table that readers on other threads see
    // (the stored values stay as they are).
    void RefreshReadBack();
    float ReadParameter(int id, bool store);

    // A state load: waits until no other thread edits, then edits alone and routes
    // this thread's kernel messages through the kernel's loader inbox. Host writes
    // made meanwhile run when it ends.
    class LoadingScope {
    public:
        explicit LoadingScope(VelmoraAudioFilter& filter);
        ~LoadingScope();

    private:
        VelmoraAudioFilter& mFilter;
        halcyonx::KernelMessenger::LoaderScope mMessages;
        EditScope mEdit;
    };

    std::unique_ptr<halcyonx::HalcyonXKernel> mKernel;
    std::unique_ptr<halcyonx::HalcyonKernelProgram> mKernelProgram;   // posts into mKernel
    std::unique_ptr<HalcyonParameters> mParameters;
    int mParameterCount = ParameterMapping::kNumEngineParameters;
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mEditing{false};
    std::atomic<std::thread::id> mEditor{};   // the thread that holds the edit
    HostWriteQueue mHostWrites;
    // Writes of threads that may not wait (the rendering thread, the editor itself) once the
    // queue is full: the latest value per parameter, applied after the queue. While any is
    // pending those threads write here only, so a value never overtakes a newer one.
    std::unique_ptr<std::atomic<float>[]> mLatest;
    std::unique_ptr<std::atomic<bool>[]> mLatestPending;
    std::atomic<int> mLatestCount{0};
    std::unique_ptr<std::atomic<float>[]> mReadBack;
    float mCacheLeft[halcyonx::kBlockSamples] = {};
    float mCacheRight[halcyonx::kBlockSamples] = {};
    int mCached = 0;
    NKSHostNotifier* mNotifier = nullptr;
    std::unique_ptr<SharedText[]> mTextSlots;
    FilterLogSink mLogSink = nullptr;
    void* mLogContext = nullptr;
    FilterWriteSink mWriteSink = nullptr;
    void* mWriteContext = nullptr;
};

// What became of a state blob handed to the filter.
enum class StateResult {
    Complete,   // read whole (or, when deferred, accepted whole)
    Cut,        // ends early or holds a cut entry: refused, nothing changes
    Refused,    // malformed, empty or holding values that are not numbers: nothing changes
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
    // Checks a blob whole (framing, every entry and program stream, finite values)
    // without changing anything; the caller holds an EditScope.
    StateResult CheckState(const void* data, std::size_t size);
    // Reads a blob of size bytes on this thread (host writes wait meanwhile); never
    // reads past its end. A blob is applied only when it is whole: otherwise nothing
    // changes. True only when the blob was read whole.
    bool SetStateInformation(const void* data, std::size_t size) { return LoadState(data, size) == StateResult::Complete; }
    StateResult LoadState(const void* data, std::size_t size);
    // From the filter's message thread (the first thread that hands in a state) the
    // state loads at once; from any other thread it is checked, copied and loaded on
    // the filter's own loader thread, the latest blob replacing any still waiting.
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

    // Read on any thread: the processor answers the output ids with these.
    float OutputValue(int index) const { return mOutputValues[index].load(std::memory_order_relaxed); }
    float StateVersion() const { return mStateVersion.load(); }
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
    std::atomic<float> mStateVersion{0.0f};
    int mLastKey = -1;
    int mLastStatus = -1;
    std::atomic<int> mMultiMode{0};
    std::atomic<int> mSplitKey{60};
    std::atomic<float> mOutputValues[kNumOutputValues] = {};   // written by the audio thread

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
