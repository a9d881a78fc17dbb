// The engine's processor object and its factory.
#pragma once

#include "audiofilter.h"
#include "engine/include/halcyonx/processorinterface.h"

#include <atomic>
#include <cstdint>

namespace Velmora::Processor {

class HalcyonXProcessor final : public IProcessor_V3, public NKSHostNotifier {
public:
    static constexpr std::uint32_t kNumKeyColours = 128;

    HalcyonXProcessor();
    ~HalcyonXProcessor() override;

    // IProcessor
    const ProcessorInfo* GetInfo() override { return &mInfo; }
    bool Process(EngineProcessData*) override { return false; }
    bool Setup(const ProcessSetup* setup) override;
    bool Initialize(IProcessorHandler* handler, std::uint64_t, std::uint64_t) override;
    bool Terminate() override { return DoTerminate(); }
    bool SetState(const void* data, std::uint64_t size) override;
    bool GetState(void* buffer, std::uint64_t* size) override;
    bool GetParameter(std::uint32_t id, float* value) override;
    bool SetParameter(std::uint32_t id, float value) override;
    bool GetParameterData(std::uint32_t id, void* buffer, std::uint32_t* size) override;
    bool SetParameterData(std::uint32_t, const void*, const std::uint64_t*) override { return true; }
    bool GetParameterInfo(std::uint32_t index, ParamInfo* info) override;
    bool GetParameterIdAndInfo(std::uint32_t index, std::uint32_t* id, ParamInfo* info) override;

    // IProcessor_V2
    std::uint32_t GetInterfaceVersion() override { return 3; }
    std::uint32_t GetParameterCount() override { return mParameterCount; }
    bool ReservedV2A() override { return false; }
    bool ProcessMidiMessage(const MidiPacket* packet) override;
    bool DoInitialize() override { return true; }
    bool DoTerminate() override { return true; }
    bool ReservedV2B() override { return false; }
    bool BeginParameterChanges() override;
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameterChanges(ParameterPacket** list, std::uint32_t* count) override;
    bool GetOutputParameterData(DataPacket** list, std::uint32_t* count) override;
    bool GetOutputMidiEvents(MidiPacket** list, std::uint32_t* count) override;
    std::uint32_t GetPreferredBlockSize(float) override { return mInfo.mBlockSize; }
    bool ProcessBlock(EngineProcessData* data) override;

    // NKSHostNotifier
    bool NotifyKeyColor(std::uint8_t key, std::uint8_t colour) override;
    bool NotifyKeyState(std::uint8_t key, std::uint8_t on) override;
    bool NotifySplitMode(std::uint8_t splitActive) override;
    bool SendVendorMessage(std::uint32_t, const void*, std::int32_t) override { return true; }

    HalcyonAudioFilter& Filter() { return mFilter; }
    void SetSuspended(bool suspended) { mSuspended.store(suspended); }
    bool Suspended() const { return mSuspended.load(); }
    // Loads the default values of insert-effect type t (1 to 5) on a line of a program (index 0
    // or 1); the caller edits the filter (an EditScope, or a write the filter applies).
    void ApplyEffectLineDefaults(int programIndex, int line, int type);

    static constexpr std::uint32_t kMidiQueueSize = 128;      // events handed out per call
    static constexpr std::uint32_t kMidiBacklogSize = 1024;   // events kept until collected
    std::uint64_t DroppedMidiEvents() const { return mMidiDropped; }

private:
    void ReportIds(ParameterPacket* records, std::uint32_t capacity, std::uint32_t& count, int id);
    void ReportEffectLine(int programIndex, int line, ParameterPacket** list, std::uint32_t* count);
    void ReportSequencer(int programIndex, ParameterPacket** list, std::uint32_t* count);
    void Log(const char* text, int severity);
    static void LogFromFilter(void* context, const char* text, int severity);
    // A host write the filter applied (on the thread that edits): the values that a newly
    // pressed manual trigger or a newly chosen effect type sets.
    void ValueWritten(int id, float previous, float value);
    static void ValueWrittenToFilter(void* context, int id, float previous, float value);
    // Reports what the audio thread counted since the last call (never called there).
    void ReportAudioThreadEvents();

    // A block of the kernel into the channels (either may be null).
    void RenderKernel(float* const* channels, int n);
    // The output across a suspension (a preset loading): faded out, then closed; opened again
    // once a new voice sounds or the old sound has died away.
    void RenderAcrossSuspension(float* const* channels, int n, bool suspended);

    HalcyonAudioFilter mFilter;
    std::uint32_t mParameterCount = 0;
    std::atomic<bool> mSuspended{false};
    enum class SwitchStage { Open, FadingOut, Closed, Settling, FadingIn };
    SwitchStage mSwitchStage = SwitchStage::Open;   // audio thread
    float mSwitchGain = 1.0f;
    // All notes off fades the output out as a suspension does and ends the voices once it is
    // silent; the MIDI that comes meanwhile waits for that end (audio thread).
    bool mNotesOffFade = false;
    static constexpr int kNotesOffBacklog = 256;
    MidiPacket mNotesOffBacklog[kNotesOffBacklog];
    int mNotesOffBacklogCount = 0;
    // Hands a packet to the audio filter (the kernel).
    void ForwardMidi(const MidiPacket& packet);
    // All notes off on the audio thread: faded out while the output sounds, else at once.
    void EndAllNotes();
    std::uint8_t mLastPlaying = 0;
    // Written by whoever edits the multi (a state load, a host write), read after the block.
    std::atomic<std::uint8_t> mKeyColours[kNumKeyColours] = {};
    std::atomic<bool> mKeyColoursDirty{false};
    std::uint8_t mSplitActive = 0;

    // Pending report groups: effect lines by program and line (with the line's type),
    // FX units, sequencer per program. Set by any thread, taken after the block.
    std::atomic<bool> mEffectLinePending[2][2] = {};
    std::atomic<int> mEffectLineType[2][2] = {};
    std::atomic<bool> mFxUnitPending[2] = {false, false};
    std::atomic<bool> mSequencerPending[2] = {false, false};
    // Aftertouch (the byte, -1 for none) and panic asked for by a thread other than the
    // audio thread; the next block applies them.
    std::atomic<int> mPendingPressure{-1};
    std::atomic<bool> mPendingPanic{false};
    std::uint32_t mReportedUnknownReplies = 0;

    // The host's writes since the engine block's parameter changes began, the last value of
    // each id: a type chosen among them (an FX unit's, an insert-effect line's) loads its
    // defaults first and then takes the values given with it, whatever their order. Before the
    // first block the writes of every load gather here; a value written again replaces its
    // entry, so a later load's values are never lost to an earlier one's. Taken by one thread at
    // a time (a contended write is not recorded).
    struct HostWrite {
        int id;
        float value;
    };
    static constexpr int kBatchCapacity = 2048;   // above the number of ids that are recorded
    void RecordHostWrite(int id, float value);
    void ClearBatch();
    void ReapplyBatchValues(bool (*belongs)(int id, int group), int group);
    HostWrite mBatch[kBatchCapacity];
    int mBatchCount = 0;
    // Each id's entry in mBatch, -1 while it has none.
    std::int16_t mBatchEntry[kBatchCapacity];
    std::atomic<bool> mBatchBusy{false};

    ParameterPacket mChanges[16];
    ParameterPacket mKeyColourRecords[kNumKeyColours];
    ParameterPacket mEffectLineRecords[256];
    ParameterPacket mFxUnitRecords[256];
    ParameterPacket mSequencerRecords[128];
    float mChangeCache[16] = {};

    DataPacket mTooltipRecord;
    char mTooltip[256] = {};            // handed out after the block
    SharedText mTooltipText;            // composed by the thread that asks for it
    std::atomic<bool> mTooltipReady{false};

    // Outgoing MIDI: a ring of events not yet collected, oldest first; each collection
    // hands out up to kMidiQueueSize of them in mMidiOut.
    MidiPacket mMidiBacklog[kMidiBacklogSize];
    std::uint32_t mMidiHead = 0;
    std::uint32_t mMidiCount = 0;
    std::uint64_t mMidiDropped = 0;
    MidiPacket mMidiOut[kMidiQueueSize];
};

class HalcyonXProcessorFactory final : public IProcessorFactory {
public:
    HalcyonXProcessorFactory();
    IProcessor* CreateProcessor() override;
};

} // namespace Velmora::Processor
