// The synth kernel: message execution, replies and block rendering.
#pragma once

#include "arpeggiator.h"
#include "engine/src/modules/parttable.h"
#include "connections.h"
#include "kernelclock.h"
#include "kernelcontext.h"
#include "kernelmessage.h"
#include "modulepool.h"
#include "program.h"
#include "testtone.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>

namespace halcyonx {

class SoftwareKernelListener {
public:
    virtual void OnModuleData(int program, int slot, int moduleByte, const std::uint8_t* payload, int size) = 0;
    virtual void OnParameterDisplay(int program, int slot, int parameter, int unit, float value, std::int32_t tag) = 0;
    virtual ~SoftwareKernelListener() = default;
};

// Host-to-kernel messages. Every posting thread is a producer of its own inbox:
// the host path (the audio thread between blocks, or whoever sets parameters
// before processing starts) uses the host inbox; a thread inside a LoaderScope
// (a state load from another thread) uses the loader inbox. Every message gets a
// number from one counter as it is posted, and the kernel runs the messages of
// both inboxes in that order. Messages only ever run on the thread that calls
// Process, which never allocates to post: when its inbox is full it runs what is
// pending first, as the next block would.
class KernelMessenger {
public:
    void PostMessage(const KernelMessage& message);

    // While alive, messages this thread posts to the messenger go to its loader inbox.
    class LoaderScope {
    public:
        explicit LoaderScope(KernelMessenger& messenger);
        ~LoaderScope();
        LoaderScope(const LoaderScope&) = delete;
        LoaderScope& operator=(const LoaderScope&) = delete;

    private:
        const KernelMessenger* mPrevious;
    };

    bool HasPendingMessages() const { return !mHostInbox.Empty() || !mLoaderInbox.Empty(); }
    // True on the thread that renders, and on any thread before one has rendered:
    // there kernel state may be touched directly between blocks.
    bool MayTouchKernelHere() const;
    bool IsRenderingThread() const { return OnRenderingThread(); }
    // The audio thread claims the kernel before it hands over a block's parameters and notes:
    // a host may move processing to another thread, and a post from the thread that renders
    // never allocates.
    void ClaimRenderingThread() { MarkRenderingThread(); }
    const MessageInbox& HostInbox() const { return mHostInbox; }
    const MessageInbox& LoaderInbox() const { return mLoaderInbox; }

protected:
    virtual ~KernelMessenger() = default;
    // Consumer side: the oldest message of the two inboxes, by posting order.
    bool TakeNextMessage(KernelMessage& out);
    // The rendering thread runs every pending message (its inbox is full).
    virtual void RunPendingMessages() {}
    // Process marks the thread that renders (and so consumes).
    void MarkRenderingThread();
    bool OnRenderingThread() const;

    MessageInbox mHostInbox;
    MessageInbox mLoaderInbox;

private:
    std::atomic<std::uint64_t> mNextSequence{1};
    std::atomic<std::thread::id> mRenderingThread{};
};

class KernelBase : public KernelMessenger {
public:
    virtual std::uint8_t* AllocateModuleReply(int program, int group, int type, int instance, int moduleByte,
                                              int payloadSize);
    ~KernelBase() override = default;
    virtual void DeleteProgramsHook() { DeletePrograms(); }
    virtual int Init();
    virtual std::uint8_t* AllocateReply(int size) = 0;
    // Fills the program buses it has (the others stay as they are); bit k of the result
    // is set for each non-null one it wrote.
    virtual std::uint32_t GetProgramOutputs(float** outputs) = 0;
    virtual int CreatePrograms() = 0;
    virtual void DeletePrograms() = 0;
    virtual void PreRenderHook() = 0;
    virtual void RenderMaster() = 0;
    virtual int CreateGlobalModules() = 0;
    virtual void LoadGlobalModule(int slot, int count, const std::uint16_t* data) = 0;
    virtual bool SetGlobalModuleParameter(int slot, int parameter, std::int16_t value, float* display,
                                          int* unit) = 0;
    virtual void EmptyHook() {}

    KernelContext& Context() { return *mContext; }
    const KernelContext& Context() const { return *mContext; }
    Program* GetProgram(int index) { return index >= 0 && index < kNumPrograms ? mPrograms[index].get() : nullptr; }
    Voice& GetVoice(int i) { return mVoices[i]; }
    ModulePool& Pool(int poolClass) { return *mPools[poolClass]; }

    void SetClock(KernelClock clock) { mClock = clock; }
    const KernelClock& Clock() const { return mClock; }

protected:
    KernelBase();

    std::unique_ptr<KernelContext> mContext;
    std::unique_ptr<Program> mPrograms[kNumPrograms];
    Voice mVoices[kNumVoices];
    std::unique_ptr<ModulePool> mPools[kNumPoolClasses];
    KernelClock mClock;
};

class SoftwareKernel : public KernelBase {
public:
    static constexpr int kReplyBytes = 2048;
    static constexpr int kSizeRing = 256;
    static constexpr int kHoldRing = 128;

    std::uint8_t* AllocateReply(int size) override;
    virtual void SetSampleRate(double sampleRate);
    virtual void Process(const float* const* inputs, int inputCount, int outputCount, float* const* outputs,
                         int sampleCount);
    virtual void TransportStart() {}
    virtual void TransportStop() {}
    virtual void DrainMessages(int maximum);
    void RunPendingMessages() override { DrainMessages(256); }
    // Audio thread: while held, a block runs no queued message (they wait, in order).
    void HoldMessages(bool hold) { mHoldMessages = hold; }

    // Runs one or more messages laid end to end; the result of the last one, or -1.
    int ExecuteMessage(const std::uint16_t* words, int wordCount);
    void PublishReplies();
    void DispatchReply(const std::uint8_t* record, int size);
    // Consumer side: dispatches every published reply; returns how many.
    int ConsumeReplies();
    // Replies of an unknown kind dispatched so far, and the kind of the last one.
    std::uint32_t UnknownReplies() const { return mUnknownReplies.load(std::memory_order_acquire); }
    int LastUnknownReplyKind() const { return mUnknownReplyKind.load(std::memory_order_relaxed); }

    // Blocks in which nothing sounds and the modules only move free-running clocks on
    // are skipped and made up later; this makes them up now (before module state is
    // read from outside the render). Every message does so first.
    void Settle();
    bool Quiet() const { return mQuiet; }

    void HandleNoteMessage(int status, int key, int velocity);
    void HandleAftertouch(int status, int data1, int data2);
    void AllNotesOff();
    void StartPrograms(int target);

    void AddListener(SoftwareKernelListener* listener) { mListeners.insert(listener); }
    void RemoveListener(SoftwareKernelListener* listener) { mListeners.erase(listener); }

    // Written by the multi parameters from any thread.
    void SetTestTone(bool on) { mTestToneOn.store(on, std::memory_order_relaxed); }
    bool TestToneOn() const { return mTestToneOn.load(std::memory_order_relaxed); }
    TestTone& Tone() { return mTestTone; }

    void SetHoldMode(int part, int mode) {
        if (part >= 0 && part < kNumPrograms)
            mHold[part].mode = mode;
    }
    // Opcode 42 (audio thread): sets the hold mode; mode 0 replays the queued notes, oldest first.
    void SetPartHold(int part, int mode);
    int HoldQueued(int part) const {
        return (mHold[part].write - mHold[part].read + kHoldRing) % kHoldRing;
    }

    int SequencerChannel() const { return mSequencerChannel; }
    PlayModeBlock& PlayMode() { return mPlayMode; }
    Arpeggiator& Arp() { return mArpeggiator; }
    float TransportLevel() const { return mTransportLevel; }

    // Sizes waiting in the staging ring (reserved, not yet published).
    int StagedReplies() const { return (mStagingWrite - mStagingRead + kSizeRing) % kSizeRing; }
    int ReplyWriteOffset() const { return mReplyWrite; }
    int ReplyReadOffset() const { return mReplyRead.load(std::memory_order_acquire); }

protected:
    SoftwareKernel();

    // The global modules' next render changes nothing that program modules read.
    virtual bool GlobalModulesSettled() { return true; }
    // With the zero buses of a quiet block in the context: the master's and the global
    // modules' next render would change nothing (no buffer, no state), until a message.
    virtual bool MasterStands() { return false; }
    void ApplyMidiToPart(int part, int status, int key, int velocity, bool feedArpeggiator);
    // Steps 5-14 of a block that renders (the quiet ones stay out of its frame).
    __attribute__((noinline)) void RenderBlock(int outputCount, float* const* outputs, int sampleCount);
    void WriteOutputs(int outputCount, float* const* outputs, int sampleCount);
    void ScaleBlock(float* out, const float* in) const;
    // After a block without voices: whether the coming blocks can be skipped.
    void EnterQuiet(const bool* renders, float* const* buses);
    bool StaysQuiet(int sampleCount) const;
    void QuietBlock(int outputCount, float* const* outputs, int sampleCount);
    // Whether every sample of each master output has the bits of its first (kept scaled).
    bool UniformMasterOutputs();
    void PartNoteOff(Program& program, int key);
    void ExecutePacked(std::uint32_t packed);
    bool PartActive(int part) const;

    std::set<SoftwareKernelListener*> mListeners;

    // Replies: 2,048 data bytes used circularly; sizes pass through a staging
    // ring (producer only) and a published ring (producer to consumer).
    std::uint8_t mReplyData[kReplyBytes] = {};
    std::atomic<int> mReplyRead{0};
    int mReplyWrite = 0;
    std::int32_t mStaging[kSizeRing] = {};
    int mStagingRead = 0;
    int mStagingWrite = 0;
    std::int32_t mPublished[kSizeRing] = {};
    std::atomic<int> mPublishedRead{0};
    std::atomic<int> mPublishedWrite{0};
    std::atomic<std::uint32_t> mUnknownReplies{0};
    std::atomic<int> mUnknownReplyKind{0};

    struct HoldState {
        int mode = 0;
        std::uint32_t ring[kHoldRing] = {};
        int read = 0;
        int write = 0;
    };
    HoldState mHold[kNumPrograms];

    std::atomic<bool> mTestToneOn{false};
    TestTone mTestTone;
    float mTransportLevel = 0.0f;
    int mSequencerChannel = 1;
    PlayModeBlock mPlayMode;
    Arpeggiator mArpeggiator;
    int mPreviousArpSwitch[2] = {0, 0};
    int mArpTransition[kNumPrograms] = {};
    float* mMasterOutputs[2] = {nullptr, nullptr};
    // The program buses were cleared in a block without voices (these buffers).
    bool mBusesClear = false;
    float* mClearedBuses[16] = {};
    // Quiet blocks to skip, and what they were entered on.
    bool mScaleWithAvx = false;   // the output scaling at AVX width
    bool mQuiet = false;
    bool mHoldMessages = false;
    bool mMasterStands = false;   // quiet blocks skip the master (its buffers hold its block)
    bool mQuietFill = false;      // and its two outputs hold one value each: these, scaled
    float mQuietValue[2] = {};
    int mQuietLeft = 0;
    std::uint32_t mQuietPrograms = 0;   // bit per program that owes the skipped blocks
    std::uint32_t mQuietMessages = 0;
    std::uint32_t mQuietTempoBits = 0;
    float mQuietSampleRate = 0.0f;
    int mQuietZeroCount = 0;   // of the context's zero buses
    const PartTableParameters* mPartTable = nullptr;   // the block of slot 33
    bool mPartTableLoaded = false;
};

class HalcyonXKernel : public SoftwareKernel {
public:
    HalcyonXKernel();
    ~HalcyonXKernel() override;

    std::uint32_t GetProgramOutputs(float** outputs) override;
    int CreatePrograms() override;
    void DeletePrograms() override;
    void PreRenderHook() override {}
    void RenderMaster() override;
    bool GlobalModulesSettled() override;
    bool MasterStands() override;
    int CreateGlobalModules() override;
    void LoadGlobalModule(int slot, int count, const std::uint16_t* data) override;
    bool SetGlobalModuleParameter(int slot, int parameter, std::int16_t value, float* display, int* unit) override;
    void TransportStart() override;
    void TransportStop() override;

    ModuleParameterBlock& GlobalBlock(int slot) { return mGlobalBlocks[slot - kFirstGlobalSlot]; }
    ModuleRecord* GlobalRecord(int slot) { return mGlobalRecords[slot - kFirstGlobalSlot]; }
    ConnectionManager& GlobalConnections() { return mGlobalConnections; }
    ModuleOutput* GlobalSource(int i) { return mGlobalSources[i]; }
    ModuleParameterBlock& FxInnerBlock(int unit) { return mFxInnerBlocks[unit]; }
    std::uint32_t GlobalGateCode() const;

    static const ConnectionRecord kGlobalRouting[16];

private:
    ModuleParameterBlock mGlobalBlocks[kNumSlots - kFirstGlobalSlot] = {};
    ModuleRecord* mGlobalRecords[kNumSlots - kFirstGlobalSlot] = {};
    std::uint8_t mGlobalRecordClass[kNumSlots - kFirstGlobalSlot] = {};
    ConnectionRecord mGlobalRecordsList[kMaxConnections] = {};
    ModuleOutput* mGlobalSources[kMaxConnections] = {};
    ConnectionManager mGlobalConnections;
    ModuleParameterBlock mFxInnerBlocks[3] = {};   // the blocks of the FX units' inner modules
    ModuleRecord* mCollector = nullptr;
    ModuleOutput* mCollectorOutputs[4] = {};

    void BindGlobalSources(int sourceSlot);
};

} // namespace halcyonx
