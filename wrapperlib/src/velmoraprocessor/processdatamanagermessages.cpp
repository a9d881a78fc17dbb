// The process data manager on the message thread: the controller's values pushed to the audio
// thread, the queues cleared, and the timer that brings the engine's values and data to the model.
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include "basictools/clog.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanagerinternal.h"

#include <cstdlib>
#include <cstring>

namespace Velmora::WrapperLib {

using namespace ProcessDataInternal;

// --- message thread: notes, queues and model updates ---------------------------------------------

void ProcessDataManager::WriteNotes()
{
    // Notes carry a code and one value, so whoever queues them does no text formatting; the
    // messages are built here. The loop runs until the queue is empty, and a code the switch
    // doesn't know is dropped silently.
    NoteRecord note;
    while (mNotes.pop(note))
    {
        switch (note.mNote)
        {
        case kNoteUnknownParam: VLOG("process", kLogError, "error paramid unknown ", note.mValue); break;
        case kNoteNotConnected:
            VLOG("process", kLogError, "can't forward parameter ", note.mValue,
                 " as it was not connected to a processor param");
            break;
        case kNoteEventRead: VLOG("process", kLogError, "error when reading event"); break;
        case kNoteMidiOverflow:
            VLOG("process", kLogError, "too many midi messages in input, overflow, some message are ignored");
            break;
        case kNoteParamOverflow:
            VLOG("process", kLogError, "too many param messages in input, overflow, param ", note.mValue, " ignored");
            break;
        case kNoteCreatePacketFailed:
            VLOG("parameters", kLogError, "Failed to CreateParameterPacket for param : ", note.mValue);
            break;
        case kNoteOutputOverflow: VLOG("process", kLogError, "overflow too many output messages"); break;
        case kNoteEngineParamUnknown:
            VLOG("parameters", kLogError, "Audio Engine parameter not found on processor (ProcessorParamId =",
                 note.mValue, ")");
            break;
        case kNoteTooManyFeedback: VLOG("param", kLogError, "Too many feedback streams in the engine"); break;
        case kNoteOutputQueueFull:
            VLOG("parameters", kLogError, "No more space available in the parameter output queue");
            break;
        case kNoteBadNote:
            VLOG("parameters", kLogError, "[Audio Engine output] midi event sending note ", note.mValue);
            break;
        case kNoteChannels: VLOG("process", kLogInfo, "nb of channels not supported: ", note.mValue); break;
        case kNoteReleaseQueueFull: VLOG("process", kLogError, "release queue full, data block kept"); break;
        default: break;
        }
    }
}

// Empties one slot from the message thread. Output queues are drained directly because this side
// is their consumer; input queues can only be cut off by markers. An index outside the pool is
// ignored.
void ProcessDataManager::ClearSlotQueues(std::uint32_t slot)
{
    if (slot >= kNbSlots)
        return;
    SlotSet& set = *mPool[slot];
    DataPacket data;
    // These blocks are plain malloc memory and go to std::free, whereas the message output queue
    // below hands out buffers that must go back through its own Release. Swapping the two would
    // corrupt memory.
    while (set.mReleaseQueue.pop(data))
        std::free(data.mData);
    while (set.mMessageOutputQueue.Pop(data))
        set.mMessageOutputQueue.Release(data);
    ParameterPacket packet;
    while (set.mParamOutputQueue.pop(packet))
    {
    }
    // Values still waiting here are discarded and never reach the controller. The model updates
    // are treated the other way: they are applied, so the model keeps the last values the engine
    // reported.
    set.mMessageThreadOutput.clear();
    ApplyModelUpdates(slot);
    // The input queues belong to the audio thread's side: markers tell it to drop what came
    // before them.
    set.mFlushGeneration.fetch_add(1, std::memory_order_acq_rel);
    // The generation is raised before the markers are pushed, because each marker carries the
    // number it belongs to. All three flags are set first and then cleared one by one as their
    // queue accepts a marker. If a queue is full its flag stays set, and Wake is called so that a
    // timer tick can try again.
    set.mDataMarkerOwed = set.mParamMarkerOwed = set.mMidiMarkerOwed = true;
    if (!PushOwedMarkers(set))
        Wake();
}

// Tries to deliver each flush marker still owed and returns true once none is left. It can be
// called at any time: with no flag set it pushes nothing. Two clears made while a queue is full
// leave a single marker with the newest number; after generations 5 and 6, for instance, only 6 is
// sent.
bool ProcessDataManager::PushOwedMarkers(SlotSet& set)
{
    const std::uint32_t generation = set.mFlushGeneration.load(std::memory_order_relaxed);
    if (set.mDataMarkerOwed)
    {
        // A data marker is recognised by its id and has no payload, so the size field is free to
        // carry the generation.
        DataPacket marker;
        marker.mId = kFlushMarker;
        marker.mSize = generation;
        set.mDataMarkerOwed = !set.mMessageInputQueue.push(marker);
    }
    if (set.mParamMarkerOwed)
    {
        ParameterPacket marker;
        marker.mId = kFlushMarker;
        marker.mSampleOffset = static_cast<std::int32_t>(generation);
        set.mParamMarkerOwed = !set.mParamInputQueue.push(marker);
    }
    if (set.mMidiMarkerOwed)
    {
        // A MIDI packet is marked through its length, as a real message pushed from here has
        // length 3. The generation travels in the sample offset, as it does for parameters.
        MidiPacket marker;
        marker.mLength = kMidiFlushMarker;
        marker.mSampleOffset = static_cast<std::int32_t>(generation);
        set.mMidiMarkerOwed = !set.mMidiInputQueue.push(marker);
    }
    return !set.mDataMarkerOwed && !set.mParamMarkerOwed && !set.mMidiMarkerOwed;
}

// On false the packet was not queued and its data block still belongs to the caller, who must free
// it.
bool ProcessDataManager::PushInputData(std::uint32_t slot, const DataPacket& packet)
{
    if (slot >= kNbSlots)
        return false;
    SlotSet& set = *mPool[slot];
    // Owed markers go first. If a new packet entered the queue ahead of its marker, the marker
    // would later make the audio thread drop that packet too. Only this queue's own flag blocks
    // the push; a full MIDI or parameter queue doesn't hold data back.
    PushOwedMarkers(set);
    return !set.mDataMarkerOwed && set.mMessageInputQueue.push(packet);
}

bool ProcessDataManager::PushInputParam(std::uint32_t slot, const ParameterPacket& packet)
{
    if (slot >= kNbSlots)
        return false;
    SlotSet& set = *mPool[slot];
    PushOwedMarkers(set);
    return !set.mParamMarkerOwed && set.mParamInputQueue.push(packet);
}

bool ProcessDataManager::PushInputMidi(std::uint32_t slot, const MidiPacket& packet)
{
    if (slot >= kNbSlots)
        return false;
    SlotSet& set = *mPool[slot];
    PushOwedMarkers(set);
    return !set.mMidiMarkerOwed && set.mMidiInputQueue.push(packet);
}

// Moves the values queued for the model into the processor, tagged as coming from the engine. The
// slot isn't checked here, so callers must pass one below kNbSlots. Without a processor the
// packets stay queued.
void ProcessDataManager::ApplyModelUpdates(std::uint32_t slot)
{
    if (mProcessor == nullptr)
        return;
    ParameterPacket packet;
    while (mPool[slot]->mModelQueue.pop(packet))
    {
        if (InternalParamIds::IsInternalParam(packet.mId))
            mProcessor->SetInternalValue(packet.mId, &packet.mValue, 4, kOriginFromEngine);
        else
            mProcessor->SetVstValue(packet.mId, packet.mValue, kOriginFromEngine);
    }
}

void ProcessDataManager::TakeAudioValues()
{
    // While a state is loading the queues are left untouched, so engine values aren't written over
    // the model in the middle of the load; they are applied by a later call.
    if (mProcessor == nullptr || mProcessor->IsStateLoading())
        return;
    for (std::uint32_t slot = 0; slot < kNbSlots; ++slot)
        ApplyModelUpdates(slot);
}

bool ProcessDataManager::AddParameterPacketFromMessageThread(const ParameterPacket* packet, std::uint32_t slot)
{
    if (packet == nullptr || slot >= kNbSlots)
        return false;
    // This list is a plain container without locking, filled here and emptied by the timer and by
    // ClearSlotQueues, so all of them must run on the message thread. The packet is copied, and
    // the caller's pointer isn't kept.
    auto& pending = mPool[slot]->mMessageThreadOutput;
    if (pending.size() >= kOutputQueueSize * 8)
    {
        VLOG_LOC("parameters", kLogError, "No more space available in the parameter output queue");
        return false;
    }
    pending.push_back(*packet);
    // The timer is started only when stopped, since restarting a running one would reset its
    // countdown and frequent calls could keep delaying the tick.
    if (!isTimerRunning())
        startTimer(kTickMs);
    return true;
}

// --- values from the controller (message thread) ----------------------------------------------

bool ProcessDataManager::PushParamDataFromProcessorNotify(std::uint32_t paramId, const void* data, std::uint64_t size,
                                                          PlugInsManager* manager)
{
    // Routes one controller value in stages: a float is first stored for the audio side, then a
    // parameter not meant for the engine is turned into MIDI or ends here, and the rest goes to
    // the plug-in handler directly or through an input queue. True means the value was taken by
    // one of these routes.
    if (!mIsSetUp)
        VLOG_LOC("message", kLogError, "you need to call setup first to use the base processor ptr");
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    std::uint32_t slot_id = 0xFFFFFFFFu;
    if (proxy == nullptr || !proxy->GetSlotIdFromParamId(paramId, slot_id))
    {
        VLOG_LOC("internal", kLogError, "out of range param id ", paramId, VLOG_VAR(slot_id));
        return false;
    }
    const ParamDescriptor& desc = proxy->GetDescriptor(paramId);
    if (desc.mName.empty())
    {
        VLOG_LOC("internal", kLogError, "message could not be delivered because descriptor does not exist for param ",
                 desc.mName);
        return false;
    }
    if (!desc.HasFlag(kTransmittedToProcessor))
    {
        VLOG_LOC("internal", kLogWarning, "this message should not be transmitted to the processor for param ",
                 desc.mName);
        return false;
    }
    if (desc.mData.IsFloat() && data != nullptr && size >= 4)
    {
        // The audio side reads its own copy of the value (channel, key range, current values).
        float value = 0.0f;
        // The bytes are copied because data is an untyped pointer with no guaranteed float
        // alignment. This store comes before the engine check below, so parameters that never go
        // to the engine still update the audio side. Parameters without a stored value give a null
        // pointer and are skipped.
        std::memcpy(&value, data, 4);
        if (std::atomic<float>* stored = AudioValueSlot(paramId))
            stored->store(value, std::memory_order_relaxed);
    }
    if (!desc.mTransmitToEngine)
    {
        const std::uint32_t base =
            mProcessor != nullptr && slot_id < 3 ? mProcessor->GetSlotControlId(slot_id, kSlotControlKeyboardNote1)
                                                 : kNoParamId;
        // The 128 ids from base upwards stand for the 128 MIDI notes. With base 500, id 560 and
        // value 0.5, the note is 60 and the velocity 64 (63.5 rounded), sent as 0x90 60 64. A
        // value of 0 gives 0x80, a note-off.
        if (base != kNoParamId && paramId >= base && paramId < base + 128 && data != nullptr && size >= 4)
        {
            float value = 0.0f;
            std::memcpy(&value, data, 4);
            const std::uint8_t velocity = ToMidiDataByte(value);
            MidiPacket packet;
            packet.mStatus = velocity != 0 ? 0x90 : 0x80;
            packet.mData1 = static_cast<std::uint8_t>((paramId - base) & 0x7F);
            packet.mData2 = velocity & 0x7F;
            packet.mLength = 3;
            // A key played on slot 0 goes to every slot of the pool; one on another slot goes to
            // that slot alone.
            if (slot_id == 0)
                for (std::uint32_t s = 0; s < kNbSlots; ++s)
                    PushInputMidi(s, packet);
            else
                PushInputMidi(slot_id, packet);
            return true;
        }
        VLOG_LOC("internal", kLogInfo, "this message is not handled yet for param ", desc.mName);
        return true;
    }
    // Only an upper limit: fewer bytes than the descriptor's size pass here, and the float path
    // below makes its own check for at least 4.
    if (!desc.HasFlag(kVariableSize) && size > desc.mData.GetDataSize())
    {
        VLOG_LOC("internal", kLogError, "message and data size are not coherent for param ", desc.mName);
        return false;
    }
    if (slot_id > 3)
    {
        VLOG_LOC("process", kLogError, "Slot id not defined ", slot_id);
        return false;
    }
    PlugInHandler* handler = manager != nullptr ? manager->GetPlugInHandler(slot_id) : nullptr;
    const bool hasProcessed = mProcessor != nullptr && mProcessor->HasProcessed();
    if (desc.mData.IsFloat())
    {
        float value = 0.0f;
        if (data != nullptr && size >= 4)
            std::memcpy(&value, data, 4);
        ParameterPacket packet;
        if (handler == nullptr || data == nullptr || size < 4 || !handler->CreateParameterPacket(desc, value, packet))
        {
            VLOG("message", kLogError, "Velmora::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify",
                 " CreateParamPacket failed for param ", desc.mName);
            return false;
        }
        // Until the processor reports that it has processed, the handler is called directly on
        // this thread; afterwards the value must go through the queue. Both routes use the value
        // in the packet, as CreateParameterPacket left it, not the raw input.
        if (!hasProcessed)
            return handler->SetParameter(static_cast<std::uint32_t>(desc.mProcessorParamId), packet.mValue);
        VLOG_LOC("message", kLogDebug, " Push on param queue ", desc.mName, " = ", value);
        if (!PushInputParam(slot_id, packet))
        {
            VLOG("message", kLogError, "Velmora::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify",
                 " Push failed in mParamInputQueue for param ", desc.mName);
            return false;
        }
        return true;
    }
    if (!hasProcessed)
        return handler != nullptr &&
               handler->SetParameterData(static_cast<std::uint32_t>(desc.mProcessorParamId), data, &size);
    // The caller's buffer is only borrowed, so the queue gets its own copy. At least one byte is
    // requested because malloc(0) may return null, which would look like a failed allocation. It
    // must be malloc memory, as release queue blocks end in std::free.
    void* copy = std::malloc(size > 0 ? size : 1);
    if (copy == nullptr)
        return false;
    if (size > 0 && data != nullptr)
        std::memcpy(copy, data, size);
    VLOG_LOC("message", kLogDebug, " Push on message queue ", desc.mName, " : data ");
    DataPacket packet;
    packet.mId = static_cast<std::uint32_t>(desc.mProcessorParamId);
    packet.mSize = size;
    packet.mData = copy;
    if (!PushInputData(slot_id, packet))
    {
        // A refused push leaves ownership here, so the copy has to be freed before returning.
        std::free(copy);
        VLOG("message", kLogError, "Velmora::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify",
             " Push failed in mMessageInputQueue for param ", desc.mName);
        return false;
    }
    return true;
}

// --- message thread: timer ---------------------------------------------------------------------------

void ProcessDataManager::timerCallback()
{
    try
    {
        if (!mIsSetUp)
            VLOG_LOC("message", kLogError, "you need to call setup first");
        VLOG_LOC("message", kLogDebug, "run ProcessDataManager::timerCallback");
        WriteNotes();
        // Retried for the whole pool on every tick, before the processor check, so a marker that
        // found its queue full gets out even if no new input is pushed.
        for (auto& set : mPool)
            PushOwedMarkers(*set);
        if (mPlugInsManager != nullptr)
            mPlugInsManager->FlushDeferredLogs();
        if (mProcessor == nullptr)
            return;
        bool drain = true;
        // The timer stops once nothing is owed any more (no sync waits, no flush markers) and,
        // while active, once the audio thread has had no work for a few ticks. Ticking, whoever
        // started it, it is awake: the audio thread need not wake it.
        mAsleep.store(false);
        // Both flags are read and cleared in one step. A request raised after this point stays set
        // and is seen by the checks at the end of the tick.
        bool owed = mWakeRequested.exchange(false);
        bool work = mAudioWork.exchange(false);
        for (auto& set : mPool)
            if (set->mDataMarkerOwed || set->mParamMarkerOwed || set->mMidiMarkerOwed)
                owed = true;
        if (mIsSetUp && mProcessor->IsControllerConnected())
        {
            const std::uint32_t syncId = mProcessor->GetSlotControlId(0, kSlotControlStateSynchronisation);
            if (syncId != kNoParamId)
            {
                if (mProcessor->GetStateSyncStatus() == 4)
                {
                    VLOG("state", kLogNotice, "[SYNCHRO] P->C : Processor state loaded");
                    const float value = 0.4f;
                    mProcessor->SendParamDataToController(&value, 4, syncId);
                }
                // The status is read again after the send. If it is still 4, the timer is kept
                // running and the next tick sends the notice again.
                if (mProcessor->GetStateSyncStatus() == 4)
                    owed = true;
                if (mProcessor->IsStateLoading())
                {
                    // During a load no slot is drained in this tick, and owed keeps the timer
                    // alive so that the waiting values go out afterwards.
                    drain = false;
                    owed = true;
                }
            }
        }
        for (std::uint32_t slot = 0; slot < 3 && drain; ++slot)
        {
            InstrumentParamDescProxy* proxy = GetParamDescriptors();
            if (proxy == nullptr)
            {
                VLOG_LOC("parameters", kLogDebug,
                         "No Parameter Descriptors, can't run the ProcessDataManager timerCallback!");
                // Leaving here skips the idle count and the stop below, so the timer keeps ticking
                // until descriptors exist.
                return;
            }
            SlotSet& set = *mPool[slot];
            ApplyModelUpdates(slot);
            DataPacket data;
            // The limit keeps one tick from freeing without end. It is tested before the pop, so
            // reaching it never takes out a block without freeing it; the remainder waits for the
            // next tick.
            for (int i = 0; i < 4098 && set.mReleaseQueue.pop(data); ++i)
                std::free(data.mData);

            int nb_messages_max = 512;
            while (set.mMessageOutputQueue.Pop(data))
            {
                work = true;
                if (!mIsSetUp)
                {
                    set.mMessageOutputQueue.Release(data);
                    break;
                }
                mProcessor->SendParamDataToController(data.mData, static_cast<std::uint32_t>(data.mSize), data.mId);
                // The buffer is released only after the send, which still reads from it.
                set.mMessageOutputQueue.Release(data);
                // The counter starts at 512 and is tested before it is lowered, so the loop ends
                // after the 514th message with the counter at -2. Later messages wait for the next
                // tick, which is sure to come because work is already true.
                if (nb_messages_max-- < 0)
                    break;
            }
            if (nb_messages_max < 0)
                VLOG("message", kLogError, "assert fail  => nb_messages_max >= 0\nat file : ProcessDataManager +",
                     __LINE__, "\n", VLOG_LOCATION_PARTS, "too many messages pushed on mMessageOutputQueue by audioengine");

            if (!set.mMessageThreadOutput.empty())
                work = true;
            // Values added on the message thread are sent before those in the parameter output
            // queue, so for the same id a value from the queue arrives last.
            for (const ParameterPacket& packet : set.mMessageThreadOutput)
                mProcessor->SendParamDataToController(&packet.mValue, 4, packet.mId);
            set.mMessageThreadOutput.clear();
            int nb_params_max = 512;
            ParameterPacket packet;
            while (set.mParamOutputQueue.pop(packet))
            {
                work = true;
                if (!mIsSetUp)
                    break;
                mProcessor->SendParamDataToController(&packet.mValue, 4, packet.mId);
                if (nb_params_max-- < 0)
                    break;
            }
            mOutputBlocked[slot] = false;

            if (mIsSetUp && mProcessor->IsControllerConnected() && proxy->GetInstrumentIndexForSlot(slot) >= 0)
            {
                try
                {
                    const InstrumentParamDesc& desc = proxy->GetInstrumentParamDesc(slot);
                    // The index carries a flag bit beside the parameter number; MakeParamId turns
                    // both into the full id that the display check needs, while the send takes the
                    // raw index. Sent values count as work only when the shown controls are known.
                    // Otherwise they don't hold the timer awake. An out_of_range error ends this
                    // slot's list and the next slot goes on.
                    for (std::int32_t index : desc.mEngineListenerParams)
                    {
                        const auto flagged = static_cast<std::uint32_t>(index);
                        const std::uint32_t id = InternalParamIds::MakeParamId(
                            slot, InternalParamIds::GetParamIndex(flagged), (flagged & kInternalParamFlag) != 0);
                        // A value no editor control shows is left where it is: its next change
                        // after the editor names it comes with the next tick.
                        if (!mDisplaysShown.load() || IsDisplayShown(id))
                            if (mProcessor->SendEngineValueToController(slot, index) && mDisplaysShown.load())
                                work = true;
                    }
                }
                catch (const std::out_of_range&)
                {
                }
            }
        }
        const int idleTicks = work ? 0 : mIdleTicks.load() + 1;
        mIdleTicks.store(idleTicks);
        const bool active = mActive.load();
        // While active, the timer rides out short pauses until the idle count reaches its limit.
        // When inactive, the first tick with nothing owed and no work goes on to stop it.
        if (owed || work || (active && idleTicks < kIdleTicksBeforeSleep))
            return;
        if (active)
        {
            // The order matters: sleep is announced first and the work flag read afterwards.
            // Checking first would leave a gap in which a block could post work, still see the
            // timer as awake and raise no wake.
            mAsleep.store(true);
            if (mAudioWork.load())
            {
                // A block had work after all: stay awake (a wake it raised only restarts us).
                mAsleep.store(false);
                return;
            }
        }
        stopTimer();
        // Catches a wake request that arrived while the timer was being stopped. The flag is left
        // set, so the next tick counts it as owed and runs at least once more.
        if (mWakeRequested.load())
            startTimer(kTickMs);
    }
    catch (...)
    {
        VLOG_LOC("message", kLogError, "ProcessDataManager::timerCallback working quit unexpectedly");
    }
}

} // namespace Velmora::WrapperLib
