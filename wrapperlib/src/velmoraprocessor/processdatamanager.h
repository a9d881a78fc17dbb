#pragma once

#include "basictools/audio/audioscopebuffer.h"
#include "engine/include/halcyonx/processorinterface.h"
#include "jucevelmoralib/src/timers/messagetimer.h"
#include "jucevelmoralib/src/timers/messagewakesignal.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"
#include "wrapperlib/src/velmoraprocessor/zeropages.h"

#include <boost/lockfree/spsc_queue.hpp>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora::WrapperLib {

using Processor::DataPacket;
using Processor::EngineProcessData;
using Processor::MidiPacket;
using Processor::ParameterPacket;

class PlugInsManager;

// Engine data blocks for the controller, with a block arena for payloads of up to 3072 bytes.
// Producer: audio thread (Push/Allocate); consumer: message thread (Pop/Release).
class MessageOutputQueue
{
public:
    static constexpr std::uint64_t kArenaLimit = 32768;
    static constexpr std::uint64_t kMaxArenaBlock = 3072;
    static constexpr std::uint64_t kArenaSize = kArenaLimit + kMaxArenaBlock + 1;
    static constexpr std::size_t kCapacity = 512;

    MessageOutputQueue();
    ~MessageOutputQueue();
    MessageOutputQueue(const MessageOutputQueue&) = delete;
    MessageOutputQueue& operator=(const MessageOutputQueue&) = delete;

    // Copies the payload (arena or heap) and queues it; false (nothing kept) when full.
    bool PushCopy(std::uint32_t id, const void* data, std::uint64_t size);
    // Throws std::logic_error "forgot to free" when the previous packet was not released.
    bool Pop(DataPacket& packet);
    // Throws std::logic_error "invalid free" / "double free".
    void Release(DataPacket& packet);

    // Producer side: packets pushed and not yet popped.
    bool HasQueued() const { return mQueue.write_available() < kCapacity; }
    std::uint64_t GetAllocationOffset() const { return mAllocOffset; }
    std::uint64_t GetReleaseOffset() const { return mReleaseOffset.load(); }
    const std::uint8_t* GetArena() const { return mArena; }

private:
    std::uint8_t* AllocateArena(std::uint64_t size);

    boost::lockfree::spsc_queue<DataPacket, boost::lockfree::capacity<kCapacity>> mQueue;
    ZeroPages<std::uint8_t, kArenaSize> mArenaPages;
    std::uint8_t* mArena;
    std::uint64_t mAllocOffset = 0;
    std::atomic<std::uint64_t> mReleaseOffset{0};
};

// Carries values, data blocks and MIDI between the message thread and the audio thread for
// each engine slot, and forwards engine outputs to the edit controller every 20 ms while there
// are any: in silence the forwarding sleeps, and the audio thread wakes it (without a lock).
//
// Every queue has exactly one producer thread and one consumer thread:
//   message -> audio: data blocks, parameter changes, MIDI;
//   audio -> message: data blocks, parameter values for the controller, consumed blocks,
//                     values for the audio component's store, notes for the log.
// Linked parameters that the audio thread defers to the next block stay on the audio side.
// The audio thread keeps its own copy of the parameter values it reads and writes (the
// component's store belongs to the message thread); the timer applies its changes there.
// JUCE's initialiser is final: it is held as the first member instead of a base.
class ProcessDataManager : public JuceVelmoraLib::MessageTimer
{
public:
    static constexpr std::uint32_t kNbSlots = 4;
    static constexpr std::uint32_t kParamListSize = 16384;
    static constexpr std::uint32_t kDataListSize = 4096;
    static constexpr std::uint32_t kMidiListSize = 1024;
    static constexpr std::uint32_t kOutputQueueSize = 512;
    static constexpr std::uint32_t kModelQueueSize = 16384;
    static constexpr int kTickMs = 20;
    static constexpr int kIdleTicksBeforeSleep = 5;

    // Notes the audio thread leaves for the log (written by the timer).
    enum AudioNote : std::uint32_t
    {
        kNoteUnknownParam = 1,
        kNoteNotConnected,
        kNoteEventRead,
        kNoteMidiOverflow,
        kNoteParamOverflow,
        kNoteCreatePacketFailed,
        kNoteOutputOverflow,
        kNoteEngineParamUnknown,
        kNoteTooManyFeedback,
        kNoteOutputQueueFull,
        kNoteBadNote,
        kNoteReleaseQueueFull,
        kNoteChannels
    };

    struct SlotSet
    {
        SlotSet();
        // A block's lists for the engine (audio thread only, written before they are read).
        ZeroPages<ParameterPacket, kParamListSize> mParamList;
        ZeroPages<DataPacket, kDataListSize> mDataList;
        ZeroPages<MidiPacket, kMidiListSize> mMidiList;
        boost::lockfree::spsc_queue<DataPacket, boost::lockfree::capacity<kDataListSize>> mMessageInputQueue;
        boost::lockfree::spsc_queue<ParameterPacket, boost::lockfree::capacity<kParamListSize>> mParamInputQueue;
        boost::lockfree::spsc_queue<MidiPacket, boost::lockfree::capacity<kMidiListSize>> mMidiInputQueue;
        MessageOutputQueue mMessageOutputQueue;
        boost::lockfree::spsc_queue<ParameterPacket, boost::lockfree::capacity<kOutputQueueSize>> mParamOutputQueue;
        boost::lockfree::spsc_queue<DataPacket, boost::lockfree::capacity<kDataListSize>> mReleaseQueue;
        // Values the audio thread stored, for the component's store (audio -> message).
        boost::lockfree::spsc_queue<ParameterPacket, boost::lockfree::capacity<kModelQueueSize>> mModelQueue;
        // Linked parameters for the next block (audio thread only).
        ZeroPages<ParameterPacket, kParamListSize> mDeferred;
        std::uint32_t mDeferredCount = 0;
        // Values for the controller queued on the message thread (message thread only).
        std::vector<ParameterPacket> mMessageThreadOutput;
        std::vector<ScopeStream> mFeedbackStreams;
        // The audio thread's values: host parameters and 4-byte internal parameters by index.
        std::unique_ptr<std::atomic<float>[]> mVstValues;
        std::uint32_t mNbVstValues = 0;
        std::unique_ptr<std::atomic<float>[]> mInternalValues;
        std::uint32_t mNbInternalValues = 0;
        // Per incoming channel and note [channel * 128 + note]: the transposed note and the
        // channel its last note-on used (255: none).
        std::array<std::uint8_t, 16 * 128> mNoteMap;
        std::array<std::uint8_t, 16 * 128> mNoteChannel;
        // Clearing the input queues: each clear takes the next generation and puts a marker of
        // that generation into each input queue. The audio thread drops what it reads until it
        // has seen the marker of the newest generation. A marker that finds its queue full is
        // owed and goes in before anything else the message thread queues there.
        std::atomic<std::uint32_t> mFlushGeneration{0};
        std::uint32_t mDataSeen = 0;  // audio thread
        std::uint32_t mParamSeen = 0; // audio thread
        std::uint32_t mMidiSeen = 0;  // audio thread
        bool mDataMarkerOwed = false;  // message thread
        bool mParamMarkerOwed = false; // message thread
        bool mMidiMarkerOwed = false;  // message thread
        // Host notes that passed the channel filter and still sound: [channel * 128 + note].
        std::array<std::uint8_t, 16 * 128> mSounding{};
    };

    ProcessDataManager();
    ~ProcessDataManager() override;

    void SetUp(IAudioComponent* processor);
    // The manager whose engines' texts the timer writes (optional).
    void SetPlugInsManager(PlugInsManager* manager) { mPlugInsManager = manager; }
    void ResizeFeedbackStreams(std::uint32_t slot, std::uint32_t count, float sampleRate);
    // Copies the component's current values of a slot into the audio side's values; call
    // after an instrument was placed in the slot, while the slot is not processed.
    void PrepareSlotValues(std::uint32_t slot);
    // Message thread: empties what the message thread consumes and makes the audio thread drop,
    // at its next block, what was queued for it before this call.
    void ClearSlotQueues(std::uint32_t slot);
    // Message thread: queue for the audio thread, owed flush markers first (false: full).
    bool PushInputData(std::uint32_t slot, const DataPacket& packet);
    bool PushInputParam(std::uint32_t slot, const ParameterPacket& packet);
    bool PushInputMidi(std::uint32_t slot, const MidiPacket& packet);
    bool PushParamDataFromProcessorNotify(std::uint32_t paramId, const void* data, std::uint64_t size,
                                          PlugInsManager* manager);
    // Audio thread.
    bool AddParameterPacketOnOutputQueue(const ParameterPacket* packet, std::uint32_t slot);
    // Message thread (for example the component's SetInternalValue): sent by the next tick.
    bool AddParameterPacketFromMessageThread(const ParameterPacket* packet, std::uint32_t slot);

    // Audio thread, per slot and block (window of the host block: start, length).
    bool SetUpVelmoraProcessData(Steinberg::Vst::ProcessData& host, EngineProcessData* record, std::uint32_t slot,
                                 PlugInsManager* manager, std::uint32_t windowStart = 0,
                                 std::uint32_t windowLength = 0xFFFFFFFFu);
    bool TearDownVelmoraProcessData(EngineProcessData* record, std::uint32_t slot, PlugInsManager* manager);
    bool AddParameterPacketOnAudioEngineQueue(EngineProcessData* record, PlugInsManager* manager,
                                              std::uint32_t paramId, float value, std::int32_t offset, bool queue);
    bool SteinbergToVelmoraMIDIPacket(const Steinberg::Vst::Event& event, MidiPacket& packet);
    void ProcessMidiEventInSlots(std::uint32_t slot, EngineProcessData* record, const MidiPacket& packet,
                                 bool fromQueue);

    // The forwarding timer runs while the component is active and the audio thread has work for
    // it; active but idle (no host input, no queued output, silent outputs, engine displays
    // unchanged) for kIdleTicksBeforeSleep ticks, it sleeps until a block of the audio thread
    // has work again. Inactive, it runs only until what is owed (a state sync, queued outputs)
    // has gone. An idle instance never wakes.
    void SetActive(bool active);
    // Audio thread, after each host block: wakes the sleeping forwarding when the block has work.
    void EndOfBlock(const Steinberg::Vst::ProcessData& host);
    // True while the active forwarding sleeps (reports that can wait are not queued then).
    bool IsForwardingAsleep() const { return mAsleep.load(std::memory_order_relaxed); }
    // Message thread: whether an editor shows the engine's display values (the LFO lights,
    // the Nebulo positions). Hidden, they are neither queued by the audio thread nor kept awake for.
    // Shown this way, every display value counts as shown.
    void SetDisplaysShown(bool shown);
    // Message thread: an editor shows the display values of these ids only; the others are
    // neither forwarded nor kept awake for. More than kMaxShownDisplays ids count as all.
    void SetShownDisplays(const std::vector<std::uint32_t>& ids);
    static constexpr std::size_t kMaxShownDisplays = 256;
    // Starts the timer for work owed while inactive (a state load); it stops once that is done.
    void Wake();
    void timerCallback() override;
    virtual InstrumentParamDescProxy* GetParamDescriptors();
    virtual IAudioComponent* GetParamModel();

    SlotSet& GetSlotSet(std::uint32_t slot) { return *mPool[slot]; }
    bool IsOutputBlocked(std::uint32_t slot) const { return mOutputBlocked[slot]; }
    // The audio side's value of a parameter (0 when unknown).
    float GetAudioValue(std::uint32_t paramId) const;
    // Message thread: the model takes the values the audio thread has played so far (a state
    // written now holds the last block's), unless a state load is under way.
    void TakeAudioValues();

private:
    juce::ScopedJuceInitialiser_GUI mJuceInitialiser;
    bool HasAudioWork(const Steinberg::Vst::ProcessData& host) const;
    std::atomic<float>* AudioValueSlot(std::uint32_t paramId) const;
    void StoreFromAudio(std::uint32_t paramId, float value);
    void Note(AudioNote note, std::uint32_t value);
    void WriteNotes();
    float ControlIndexValue(std::uint32_t controlId, bool isTranspose, float fallback) const;
    void ApplyModelUpdates(std::uint32_t slot);
    bool PushOwedMarkers(SlotSet& set);
    void ReadHostParameters(Steinberg::Vst::ProcessData& host, EngineProcessData* record, std::uint32_t slot,
                            PlugInsManager* manager, std::uint32_t start, std::uint32_t end, bool last,
                            bool& result);
    void ReadHostEvents(Steinberg::Vst::ProcessData& host, EngineProcessData* record, std::uint32_t slot,
                        std::uint32_t start, std::uint32_t end, bool last);

    std::atomic<bool> mIsSetUp{false};
    IAudioComponent* mProcessor = nullptr;
    PlugInsManager* mPlugInsManager = nullptr;
    std::array<std::unique_ptr<SlotSet>, kNbSlots> mPool;
    std::atomic<bool> mActive{false};
    std::atomic<bool> mWakeRequested{false};
    // Set by the audio thread for a block with work, taken by the tick.
    std::atomic<bool> mAudioWork{false};
    std::atomic<bool> mAsleep{false};
    std::atomic<bool> mDisplaysShown{false};
    // Any thread: whether the display value of an id is shown.
    bool IsDisplayShown(std::uint32_t paramId) const;
    // The ids an editor named (read by the audio thread while the message thread may rewrite
    // them: a display value counted wrong for a block is only late or early by one tick).
    std::array<std::atomic<std::uint32_t>, kMaxShownDisplays> mShownDisplayIds{};
    std::atomic<std::size_t> mShownDisplayCount{0};
    std::atomic<bool> mAllDisplaysShown{true};
    // Ticks in a row without work (the tick's; reset by SetActive from a host thread).
    std::atomic<int> mIdleTicks{0};
    // Starts the sleeping forwarding; gone first in the destructor.
    std::unique_ptr<JuceVelmoraLib::MessageWakeSignal> mAudioWake;
    std::array<std::atomic<bool>, kNbSlots> mOutputBlocked{};
    std::vector<ParamMappingMgr::IdValue> mBaseValuesScratch;
    std::vector<ParamMappingMgr::IdValue> mMappedScratch;
    std::vector<std::uint32_t> mIdScratch;
    std::array<ParameterPacket, 128> mKeyStates;
    struct NoteRecord
    {
        std::uint32_t mNote = 0;
        std::uint32_t mValue = 0;
    };
    boost::lockfree::spsc_queue<NoteRecord, boost::lockfree::capacity<256>> mNotes;
};

} // namespace Velmora::WrapperLib
