// The process data manager on the audio thread: the host's values, events and the queues read
// into the engine's block before it runs, the engine's output taken after it.
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanagerinternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velmora::WrapperLib {

using namespace ProcessDataInternal;

namespace {

// Splits the range 0 to 1 into count equal parts and gives the part that value falls in. With 5
// items, 0.5 gives 2.5 and so index 2, while 1.0 gives 5 and is held at 4. A negative value ends
// at 0, and so does an empty list, for which count - 1 would be no index.
std::int32_t IndexOf(std::int32_t count, float value)
{
    if (count <= 0)
        return 0;
    const float product = static_cast<float>(count) * value;
    // The finite test comes before the conversion because turning NaN or infinity into an integer
    // is undefined in C++; both give the first item instead.
    std::int32_t index = std::isfinite(product) ? static_cast<std::int32_t>(std::trunc(product)) : 0;
    return std::max(0, std::min(index, count - 1));
}

// The first helper index of slot 0's instrument, without the lookups' error lines.
std::uint32_t FirstHelperQuiet(const InstrumentParamDescProxy& proxy)
{
    const std::int32_t index = proxy.GetInstrumentIndexForSlot(0);
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    // The result 0xFFFFFFFF means that slot 0 has no usable instrument. Callers must test for it
    // before doing arithmetic with the index, as both users below do.
    if (index < 0 || static_cast<std::size_t>(index) >= array->Size())
        return 0xFFFFFFFFu;
    return array->At(static_cast<std::size_t>(index)).mFirstMIDIHelper;
}

// The descriptor of an id, or the proxy's default one, without the lookups' error lines
// (the audio thread writes nothing).
const ParamDescriptor& QuietDescriptor(const InstrumentParamDescProxy& proxy, std::uint32_t paramId)
{
    const std::int32_t slot = InternalParamIds::GetSlot(paramId);
    const std::int32_t index = InternalParamIds::GetIndexInSlot(paramId);
    // An id that resolves to nothing still yields a valid reference, so callers need no null test.
    // ReadHostParameters recognises an unknown id by the empty name of the descriptor it gets.
    if (slot < 0 || slot >= static_cast<std::int32_t>(InstrumentParamDescProxy::kSlotCount) || index < 0)
        return proxy.mDefaultDescriptor;
    const auto s = static_cast<std::uint32_t>(slot);
    const bool internal = InternalParamIds::IsInternalParam(paramId);
    const std::uint32_t count = internal ? proxy.GetNbInternalParams(s) : proxy.GetNbVstParams(s);
    if (static_cast<std::uint32_t>(index) >= count)
        return proxy.mDefaultDescriptor;
    // Host and internal parameters of a slot are counted separately, so the index is checked
    // against the count of its own kind, and the flag is put back on to say which kind is meant.
    return proxy.GetDescriptorInSlot(s, internal ? (static_cast<std::uint32_t>(index) | kInternalParamFlag)
                                                 : static_cast<std::uint32_t>(index));
}

// The slot argument is written only on success; on false it keeps what the caller put there.
bool QuietSlotOf(std::uint32_t paramId, std::uint32_t& slot)
{
    const std::int32_t s = InternalParamIds::GetSlot(paramId);
    if (s < 0 || s >= static_cast<std::int32_t>(InstrumentParamDescProxy::kSlotCount))
        return false;
    slot = static_cast<std::uint32_t>(s);
    return true;
}

} // namespace

// --- audio thread: the block's work and notes -------------------------------------------------------

bool ProcessDataManager::HasAudioWork(const Steinberg::Vst::ProcessData& host) const
{
    // The tests run from cheap to costly: host input first, then the state of the queues, and the
    // samples last. The first hit ends the function.
    if (host.inputEvents != nullptr && host.inputEvents->getEventCount() > 0)
        return true;
    if (host.inputParameterChanges != nullptr && host.inputParameterChanges->getParameterCount() > 0)
        return true;
    // The audio thread is the producer of these queues, and write_available is the question a
    // producer may ask of a single-producer queue. Fewer free places than the capacity means that
    // something still waits for the message thread.
    for (const auto& set : mPool)
        if (set->mMessageOutputQueue.HasQueued() || set->mParamOutputQueue.write_available() < kOutputQueueSize ||
            set->mReleaseQueue.write_available() < kDataListSize || set->mModelQueue.write_available() < kModelQueueSize)
            return true;
    if (mNotes.write_available() < 256)
        return true;
    // Sound playing: the engine's displays move with it.
    if (host.outputs != nullptr && host.numSamples > 0)
        for (Steinberg::int32 bus = 0; bus < host.numOutputs; ++bus)
        {
            const auto& output = host.outputs[bus];
            if (output.channelBuffers32 == nullptr)
                continue;
            for (Steinberg::int32 channel = 0; channel < output.numChannels; ++channel)
            {
                const float* samples = output.channelBuffers32[channel];
                if (samples == nullptr)
                    continue;
                // A sounding block usually ends this scan within a few samples; a silent one is
                // read to its end. The comparison is exact, so even a very faint tail counts as
                // sound and keeps the forwarding awake.
                for (Steinberg::int32 i = 0; i < host.numSamples; ++i)
                    if (samples[i] != 0.0f)
                        return true;
            }
        }
    return false;
}

void ProcessDataManager::EndOfBlock(const Steinberg::Vst::ProcessData& host)
{
    if (!HasAudioWork(host))
        return;
    // Paired with the tick's store of mAsleep before its load of mAudioWork: one of the two
    // sees the other, so a block's work is never left to a forwarding gone to sleep.
    mAudioWork.store(true);
    // The plain load keeps the usual awake case cheap. The exchange then lets one caller alone
    // take the sleeping state, so the signal is raised once per sleep. These accesses use the
    // default sequentially consistent order, which the pairing described above depends on; weaker
    // orders would break it.
    if (mAsleep.load() && mAsleep.exchange(false))
        mAudioWake->Raise();
}

void ProcessDataManager::StoreFromAudio(std::uint32_t paramId, float value)
{
    // The audio side's copy changes at once, so GetAudioValue sees the new value later in the same
    // block. Relaxed order is enough because each value stands alone and no other data is
    // published through it.
    if (std::atomic<float>* stored = AudioValueSlot(paramId))
        stored->store(value, std::memory_order_relaxed);
    // The queue is chosen by the slot inside the id, not by the slot being processed: a value for
    // a slot 0 parameter goes to slot 0's model queue even while slot 2 is prepared.
    const std::int32_t slot = InternalParamIds::GetSlot(paramId);
    if (slot < 0 || slot >= static_cast<std::int32_t>(kNbSlots))
        return;
    ParameterPacket packet;
    packet.mId = paramId;
    packet.mValue = value;
    mPool[static_cast<std::size_t>(slot)]->mModelQueue.push(packet); // full: the timer catches up later
}

void ProcessDataManager::Note(AudioNote note, std::uint32_t value)
{
    // A full queue drops the note. The audio thread neither waits nor allocates for the sake of
    // the log.
    mNotes.push(NoteRecord{note, value});
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(const ParameterPacket* packet, std::uint32_t slot)
{
    if (packet == nullptr || slot >= kNbSlots)
        return false;
    // The two users treat a failure differently: an engine value that does not fit blocks the
    // slot's further parameter output, while a program or key value is simply lost.
    if (!mPool[slot]->mParamOutputQueue.push(*packet))
    {
        Note(kNoteOutputQueueFull, slot);
        return false;
    }
    return true;
}

// --- audio thread: before the engine --------------------------------------------------------------

bool ProcessDataManager::SetUpVelmoraProcessData(Steinberg::Vst::ProcessData& host, EngineProcessData* record,
                                                 std::uint32_t slot, PlugInsManager* manager,
                                                 std::uint32_t windowStart, std::uint32_t windowLength)
{
    bool result = true;
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    // The model is tested here because ReadHostParameters uses it without a test of its own. The
    // record is untouched when this returns.
    if (proxy == nullptr || GetParamModel() == nullptr || record == nullptr || slot >= kNbSlots)
        return false;
    SlotSet& set = *mPool[slot];

    const std::uint32_t hostSamples = host.numSamples > 0 ? static_cast<std::uint32_t>(host.numSamples) : 0;
    // Clipping start first keeps the subtraction below from wrapping. In a host block of 512
    // samples, a window at 480 of length 64 becomes 480 to 512 with length 32; the default
    // arguments give the whole block.
    const std::uint32_t start = std::min(windowStart, hostSamples);
    const std::uint32_t length = std::min(windowLength, hostSamples - start);
    const std::uint32_t end = start + length;
    // A host call with zero samples has start and end at 0 and counts as the last window, so
    // parameter changes and events sent without audio are still read.
    const bool last = end >= hostSamples;

    // Every later step appends at these counters, so they are cleared before anything is read into
    // the lists.
    record->mNumMidiPackets = 0;
    record->mNumOutputMidiPackets = 0;
    record->mNumParameterPackets = 0;
    record->mNumOutputParameterPackets = 0;
    record->mNumOutputDataPackets = 0;
    record->mNumDataPackets = 0;
    record->mNumSamples = length;
    const bool hasOutputBus = host.numOutputs > 0 && host.outputs != nullptr;
    const bool hasInputBus = host.numInputs > 0 && host.inputs != nullptr;
    const std::uint32_t outChannels = hasOutputBus ? static_cast<std::uint32_t>(host.outputs[0].numChannels) : 0;
    const std::uint32_t inChannels = hasInputBus ? static_cast<std::uint32_t>(host.inputs[0].numChannels) : 0;
    record->mNumOutputs = outChannels;
    record->mNumInputs = inChannels;
    if (hasOutputBus)
    {
        // The pointer list belongs to the caller and needs room for two channels. Once it is set
        // to null here, the caller has to supply it again before a later block can have input.
        if (inChannels == 0 || inChannels > 2 || record->mInputs == nullptr)
        {
            record->mNumInputs = 0;
            record->mInputs = nullptr;
        }
        else
        {
            float** channels = host.inputs[0].channelBuffers32;
            if (channels == nullptr || channels[0] == nullptr)
            {
                record->mNumInputs = 0;
                record->mInputs = nullptr;
            }
            else
                for (std::uint32_t c = 0; c < inChannels; ++c)
                    record->mInputs[c] = channels[c] != nullptr ? channels[c] + start : nullptr;
        }
        if ((outChannels == 1 || outChannels == 2) && record->mOutputs != nullptr &&
            host.outputs[0].channelBuffers32 != nullptr)
            for (std::uint32_t c = 0; c < outChannels; ++c)
                record->mOutputs[c] =
                    host.outputs[0].channelBuffers32[c] != nullptr ? host.outputs[0].channelBuffers32[c] + start : nullptr;
        else
        {
            // The pointer list holds two channels: the engine writes none rather than past it.
            Note(kNoteChannels, outChannels);
            record->mNumOutputs = 0;
        }
        if (inChannels > 2)
            Note(kNoteChannels, inChannels);
    }

    // This return comes before any queue is read, so what waits for the slot stays queued for a
    // later block. The packet counts are already zero at this point.
    if (manager == nullptr || slot >= manager->GetNbSlots())
        return false;
    PlugInHandler* handler = manager->GetPlugInHandler(slot);
    // The stream pointer is set only when the count is not zero; TearDownVelmoraProcessData goes
    // by the count before it reads an entry.
    record->mNumFeedbackStreams = handler != nullptr ? handler->GetFeedbackCount() : 0;
    if (record->mNumFeedbackStreams != 0)
        record->mFeedbackStreams = handler->GetFeedbackBuffers();

    // Data blocks from the message thread. What precedes the marker of the newest clear of the
    // queues is dropped (data blocks go back to the message thread to be freed).
    const std::uint32_t generation = set.mFlushGeneration.load(std::memory_order_acquire);
    // The signed difference keeps the order right when the counter wraps: generation 0 against
    // seen 0xFFFFFFFF gives 1, which is behind. A marker newer than the generation loaded above
    // gives a negative number, so packets after it are kept.
    auto behind = [generation](std::uint32_t seen) { return static_cast<std::int32_t>(generation - seen) > 0; };
    // A dropped block still owns its payload, so it goes back through the release queue, and the
    // audio thread frees nothing itself.
    auto dropData = [&](const DataPacket& dropped) {
        if (!set.mReleaseQueue.push(dropped))
            Note(kNoteReleaseQueueFull, slot);
    };
    record->mDataPackets = set.mDataList.data();
    DataPacket data;
    // The room test stands before the pop on purpose: with a full list nothing is taken out, and
    // the rest waits in the queue for the next call.
    while (record->mNumDataPackets < kDataListSize && set.mMessageInputQueue.pop(data))
    {
        // The marker carries its generation in mSize. Suppose generation and seen are both 1 and
        // the queue holds A, marker 2, B, because a clear came after the generation was loaded: A
        // is first accepted, the marker then drops it and sets seen to 2, and B is kept.
        if (data.mId == kFlushMarker)
        {
            for (std::uint32_t i = 0; i < record->mNumDataPackets; ++i)
                dropData(set.mDataList[i]);
            record->mNumDataPackets = 0;
            set.mDataSeen = static_cast<std::uint32_t>(data.mSize);
            continue;
        }
        if (behind(set.mDataSeen))
        {
            dropData(data);
            continue;
        }
        set.mDataList[record->mNumDataPackets++] = data;
    }

    // Parameter changes from the message thread, then the linked parameters of the last block.
    record->mParameterPackets = set.mParamList.data();
    ParameterPacket packet;
    while (record->mNumParameterPackets < kParamListSize && set.mParamInputQueue.pop(packet))
    {
        if (packet.mId == kFlushMarker)
        {
            // Parameter packets own no memory, so resetting the count is all it takes to forget
            // those read so far.
            record->mNumParameterPackets = 0;
            set.mParamSeen = static_cast<std::uint32_t>(packet.mSampleOffset);
            continue;
        }
        if (!behind(set.mParamSeen))
            set.mParamList[record->mNumParameterPackets++] = packet;
    }
    // The deferred packets have to be taken over before ReadHostParameters runs, because that call
    // fills the same list again for the following window. Clearing the count afterwards hands the
    // list back to it.
    for (std::uint32_t i = 0; i < set.mDeferredCount && record->mNumParameterPackets < kParamListSize; ++i)
        set.mParamList[record->mNumParameterPackets++] = set.mDeferred[i];
    set.mDeferredCount = 0;

    // MIDI from the message thread (on-screen keyboard).
    record->mMidiPackets = set.mMidiList.data();
    MidiPacket midi;
    // Unlike the two loops above, this one empties the queue without a room test;
    // ProcessMidiEventInSlots ignores a packet that no longer fits. The marker sits in mLength, a
    // field that real packets made here set to 3.
    while (set.mMidiInputQueue.pop(midi))
    {
        if (midi.mLength == kMidiFlushMarker)
        {
            record->mNumMidiPackets = 0;
            set.mMidiSeen = static_cast<std::uint32_t>(midi.mSampleOffset);
            continue;
        }
        if (!behind(set.mMidiSeen))
            ProcessMidiEventInSlots(slot, record, midi, true);
    }

    // Parameters are read before events because the event code takes the MIDI channel, note range
    // and transposition from the audio side's values. A change of these in the same window
    // therefore already applies to the window's notes, whatever their offsets.
    ReadHostParameters(host, record, slot, manager, start, end, last, result);
    ReadHostEvents(host, record, slot, start, end, last);
    return result;
}

void ProcessDataManager::ReadHostParameters(Steinberg::Vst::ProcessData& host, EngineProcessData* record,
                                            std::uint32_t slot, PlugInsManager* manager, std::uint32_t start,
                                            std::uint32_t end, bool last, bool& result)
{
    Steinberg::Vst::IParameterChanges* changes = host.inputParameterChanges;
    if (changes == nullptr)
        return;
    const Steinberg::int32 queues = changes->getParameterCount();
    if (queues <= 0)
        return;
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    IAudioComponent* model = GetParamModel();
    ParamMappingMgr* mapping = model->GetControllerMappingMgr();
    IMidiAssignments* assignments = model->GetMidiAssignments();
    const std::uint32_t firstHelper = FirstHelperQuiet(*proxy);
    // A unit's type resets the unit's values in the engine, and hosts send a block's changes in
    // their own order (by index): item lists (types, selectors) of the block go first, then every
    // other value, each in the host's order, so that values sent with a type are kept.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Every queue is visited in both passes and handled in one of them, picked by the discrete
        // test below. A helper id is judged by the parameter it is assigned to, not by itself.
        for (Steinberg::int32 q = 0; q < queues; ++q)
        {
            Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
            if (queue == nullptr)
                continue;
            const auto id = static_cast<std::uint32_t>(queue->getParameterId());
            const Steinberg::int32 points = queue->getPointCount();
            if (points <= 0)
                continue;
            bool helper = firstHelper != 0xFFFFFFFFu && IsParamIdInBlock(firstHelper, id);
            std::uint32_t effective = id;
            std::uint32_t place = 0;
            if (helper)
            {
                if (!mIsSetUp || assignments == nullptr)
                    continue;
                // The place is the position within the helper block: with a first helper of 1000,
                // id 1007 is place 7. From here on the assigned target stands in for the host's
                // id, while the place is kept for the value rule further down.
                place = id - firstHelper;
                const MidiAssignmentEntry entry = assignments->GetAssignment(place);
                if (entry.mTarget == kNoParamId)
                    continue;
                effective = entry.mTarget;
            }
            const ParamDescriptor& desc = QuietDescriptor(*proxy, effective);
            if (desc.mIsDiscrete != (pass == 0))
                continue;
            if (desc.mName.empty())
            {
                Note(kNoteUnknownParam, effective);
                result = false;
                continue;
            }
            if (desc.mTransmitToEngine)
            {
                // Each slot reads the same host changes, so a parameter of another slot's engine
                // is normal here and is passed over without a note or a failed result.
                if (manager->GetProcessorIdOfSlot(slot) != desc.mProcessorId)
                    continue;
                if (desc.mProcessorParamId == -1)
                {
                    Note(kNoteNotConnected, effective);
                    result = false;
                    continue;
                }
            }
            else if (slot != 0 && desc.mProcessorId == -1)
                continue;

            for (Steinberg::int32 p = 0; p < points; ++p)
            {
                Steinberg::int32 offset = 0;
                Steinberg::Vst::ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) != Steinberg::kResultOk)
                {
                    Note(kNoteEventRead, 0);
                    continue;
                }
                // Points of this window; the last window also takes points past the block.
                std::int32_t engineOffset;
                // Both bounds are needed so that adjoining windows take each point once. In a
                // window from 64 to 128, offset 100 becomes 36 and offset 128 is left to the next
                // one. In a last window from 192 to 256, a point at 300 is kept and becomes 108.
                if (offset >= static_cast<Steinberg::int32>(start) && offset < static_cast<Steinberg::int32>(end))
                    engineOffset = offset - static_cast<std::int32_t>(start);
                else if (last && offset >= static_cast<Steinberg::int32>(end))
                    engineOffset = offset - static_cast<std::int32_t>(start);
                else if (start == 0 && offset < 0)
                    engineOffset = offset;
                else
                    continue;
                // What plays is what is saved: a host value is kept to the parameter's range, and
                // one that is not a number leaves the current value.
                if (std::isnan(value))
                    continue;
                float x = static_cast<float>(value);
                // The assignment's whole rule on the raw value: range, relative and legacy-relative
                // steps from the current value, take-over (nothing to apply while it waits).
                if (helper && !assignments->ComputeParamValue(place, static_cast<float>(std::clamp(value, 0.0, 1.0)),
                                                              GetAudioValue(effective), x))
                    continue;
                // The result is tested for NaN again because it may come from the assignment's
                // rule instead of the host's value, and a stored NaN would make the comparison in
                // TearDownVelmoraProcessData ignore the engine's reports for this parameter.
                x = desc.ClampToRange(x, InternalParamIds::IsInternalParam(effective));
                if (std::isnan(x))
                    continue;
                // The result is not used: a parameter that is not sent to the engine returns
                // false, yet its value has been stored, which is all it needs.
                AddParameterPacketOnAudioEngineQueue(record, manager, effective, x, engineOffset, false);

                // Holding any of the three select buttons suspends the linked parameters, but not
                // the mapped ones below.
                bool selectHeld = false;
                if (mapping != nullptr)
                    for (std::size_t s = 0; s < 3; ++s)
                        selectHeld = selectHeld || mapping->IsSelectButtonHeld(s);
                if (mapping != nullptr && !selectHeld)
                {
                    // The scratch list is a member so that its memory is reused from point to
                    // point; a local vector would allocate on the audio thread for each one.
                    mIdScratch.clear();
                    model->CollectSlotParamsForControl(effective, mIdScratch);
                    for (std::uint32_t linked : mIdScratch)
                        AddParameterPacketOnAudioEngineQueue(record, manager, linked, x, engineOffset, true);
                }
                if (desc.mMappable && mapping != nullptr)
                {
                    // The mapping's own snapshot: nothing of the message thread's lists is read.
                    if (mapping->ComputeMappedValues(static_cast<std::int32_t>(effective), x, mMappedScratch,
                                                     mBaseValuesScratch))
                    {
                        for (const auto& [mappedId, mappedValue] : mMappedScratch)
                        {
                            std::uint32_t mappedSlot = 0;
                            // The mapping may name parameters of several slots, but the record
                            // holds the list of one engine, so only values of the slot being
                            // prepared may go into it.
                            if (QuietSlotOf(static_cast<std::uint32_t>(mappedId), mappedSlot) &&
                                mappedSlot == slot)
                                AddParameterPacketOnAudioEngineQueue(record, manager, static_cast<std::uint32_t>(mappedId),
                                                                     mappedValue, engineOffset, false);
                        }
                    }
                }
            }
        }
    }
}

void ProcessDataManager::ReadHostEvents(Steinberg::Vst::ProcessData& host, EngineProcessData* record,
                                        std::uint32_t slot, std::uint32_t start, std::uint32_t end, bool last)
{
    Steinberg::Vst::IEventList* events = host.inputEvents;
    if (events == nullptr)
        return;
    Steinberg::int32 count = events->getEventCount();
    if (count <= 0)
        return;
    SlotSet& set = *mPool[slot];
    IAudioComponent* model = GetParamModel();
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    // Packets from the message thread already hold places in the list: with 24 of them, 1000
    // remain for the host's events.
    const auto room = static_cast<Steinberg::int32>(kMidiListSize - record->mNumMidiPackets);
    if (count > room)
    {
        Note(kNoteMidiOverflow, static_cast<std::uint32_t>(count));
        count = room;
    }
    // The selected MIDI channel (0 = all).
    const auto selected = static_cast<std::int32_t>(GetAudioValue(kMidiChannelParamId) * 16.0f);
    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        Steinberg::Vst::Event event{};
        if (events->getEvent(i, event) != Steinberg::kResultOk)
        {
            Note(kNoteEventRead, 0);
            continue;
        }
        const std::int32_t offset = event.sampleOffset;
        // The same window rule as for parameter points, so that a note and a parameter change at
        // one offset end up in the same window.
        const bool inWindow = (offset >= static_cast<std::int32_t>(start) && offset < static_cast<std::int32_t>(end)) ||
                              (last && offset >= static_cast<std::int32_t>(end)) || (start == 0 && offset < 0);
        if (!inWindow)
            continue;
        event.sampleOffset = offset - static_cast<std::int32_t>(start);
        // A status byte from 0xC0 to 0xCF is a MIDI program change on one of the 16 channels. It
        // becomes a parameter value for the controller and does not reach the engine as MIDI.
        if (event.type == Steinberg::Vst::Event::kDataEvent && event.data.bytes != nullptr && event.data.size > 0 &&
            (event.data.bytes[0] & 0xF0) == 0xC0)
        {
            if (model == nullptr)
                return;
            // All slots see the same event list, so the program change is acted on once, with slot
            // 0.
            if (slot != 0)
                continue;
            const std::uint32_t firstHelper = FirstHelperQuiet(*proxy);
            const std::uint32_t programId = firstHelper == 0xFFFFFFFFu ? kNoParamId : firstHelper - 17;
            if (programId == kNoParamId)
                continue;
            // The component's store is updated by the timer; the controller gets the program.
            StoreFromAudio(programId, -1.0f);
            ParameterPacket program;
            program.mId = programId;
            // The program number is scaled to 0 to 1: program 64 gives about 0.504. A message
            // without its second byte counts as program 0.
            program.mValue = event.data.size > 1 ? static_cast<float>(event.data.bytes[1]) / 127.0f : 0.0f;
            AddParameterPacketOnOutputQueue(&program, 0);
            continue;
        }
        MidiPacket packet;
        if (!SteinbergToVelmoraMIDIPacket(event, packet))
            continue;
        const std::int32_t channel = packet.mStatus & 0x0F;
        const std::uint8_t kind = packet.mStatus & 0xF0;
        // By MIDI convention a note-on with velocity 0 is a note-off, so both forms are tested
        // here and in ProcessMidiEventInSlots. Missing the second form would leave notes sounding.
        const bool noteOn = kind == 0x90 && packet.mData2 > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && packet.mData2 == 0);
        const std::size_t key = static_cast<std::size_t>(channel) * 128 + (packet.mData1 & 0x7F);
        // The selection counts channels from 1 and the packet from 0: a stored value of 0.5 gives
        // 8, which lets channel index 7 through.
        bool pass = selected == 0 || selected == channel + 1;
        if (noteOff && set.mSounding[key] != 0)
            pass = true; // the note-on passed: its note-off always follows it
        if (!pass)
            continue;
        // The key is marked only after the filter let the note-on pass. If the selection moves
        // from channel 1 to 2 while a key of channel 1 is held, its note-off still passes; a
        // note-off whose note-on was filtered out does not.
        if (noteOn)
            set.mSounding[key] = 1;
        else if (noteOff)
            set.mSounding[key] = 0;
        ProcessMidiEventInSlots(slot, record, packet, false);
    }
}

bool ProcessDataManager::AddParameterPacketOnAudioEngineQueue(EngineProcessData* record, PlugInsManager* manager,
                                                              std::uint32_t paramId, float value, std::int32_t offset,
                                                              bool queue)
{
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    if (proxy == nullptr || GetParamModel() == nullptr || record == nullptr)
        return false;
    const ParamDescriptor& desc = QuietDescriptor(*proxy, paramId);
    // The value is stored before the question whether the engine takes it, so a false result does
    // not mean that nothing changed. Parameters the wrapper alone uses, such as the note ranges of
    // the slots, depend on this.
    StoreFromAudio(paramId, value);
    if (!desc.mTransmitToEngine)
        return false;
    if (record->mNumParameterPackets >= kParamListSize)
    {
        Note(kNoteParamOverflow, paramId);
        return false;
    }
    std::uint32_t slot = 0;
    PlugInHandler* handler = nullptr;
    // The handler is looked up by the slot in the parameter's id. A linked parameter may belong to
    // a different slot than the one being prepared, and its packet has to be made by its own
    // engine's handler.
    if (QuietSlotOf(paramId, slot) && manager != nullptr && slot < manager->GetNbSlots())
        handler = manager->GetPlugInHandler(slot);
    ParameterPacket packet;
    if (handler == nullptr || !handler->CreateParameterPacket(desc, value, packet, false))
    {
        Note(kNoteCreatePacketFailed, paramId);
        return false;
    }
    packet.mSampleOffset = offset;
    if (!queue)
    {
        record->mParameterPackets[record->mNumParameterPackets++] = packet;
        return true;
    }
    // A deferred packet goes to the list of the parameter's own slot, not to the record passed in,
    // and is played when that slot is next set up.
    SlotSet& set = *mPool[slot];
    if (set.mDeferredCount < kParamListSize)
        set.mDeferred[set.mDeferredCount++] = packet;
    return true;
}

bool ProcessDataManager::SteinbergToVelmoraMIDIPacket(const Steinberg::Vst::Event& event, MidiPacket& packet)
{
    using Steinberg::Vst::Event;
    packet = MidiPacket{};
    packet.mSampleOffset = event.sampleOffset;
    // A pitch outside the MIDI range names no note: it is not folded into one.
    const auto inRange = [](Steinberg::int16 pitch) { return pitch >= 0 && pitch <= 127; };
    // Channel and kind are packed into one status byte: a note-on for pitch 60 on channel index 1
    // becomes 0x91 with data byte 60. On false the caller skips the event; the packet has been
    // reset by then.
    switch (event.type)
    {
    case Event::kNoteOnEvent:
        if (!inRange(event.noteOn.pitch))
            return false;
        packet.mStatus = static_cast<std::uint8_t>(0x90 + (event.noteOn.channel & 0x0F));
        packet.mData1 = static_cast<std::uint8_t>(event.noteOn.pitch);
        packet.mData2 = ToMidiDataByte(event.noteOn.velocity);
        packet.mLength = 3;
        return true;
    case Event::kNoteOffEvent:
        if (!inRange(event.noteOff.pitch))
            return false;
        packet.mStatus = static_cast<std::uint8_t>(0x80 + (event.noteOff.channel & 0x0F));
        packet.mData1 = static_cast<std::uint8_t>(event.noteOff.pitch);
        packet.mData2 = ToMidiDataByte(event.noteOff.velocity);
        packet.mLength = 3;
        return true;
    case Event::kPolyPressureEvent:
        if (!inRange(event.polyPressure.pitch))
            return false;
        packet.mStatus = static_cast<std::uint8_t>(0xA0 + (event.polyPressure.channel & 0x0F));
        packet.mData1 = static_cast<std::uint8_t>(event.polyPressure.pitch);
        packet.mData2 = ToMidiDataByte(event.polyPressure.pressure);
        packet.mLength = 3;
        return true;
    default:
        // Data events (controllers, program changes handled before, system exclusive) and
        // other event kinds are not forwarded.
        return false;
    }
}

void ProcessDataManager::ProcessMidiEventInSlots(std::uint32_t slot, EngineProcessData* record,
                                                 const MidiPacket& packet, bool fromQueue)
{
    if (record == nullptr || record->mMidiPackets == nullptr || record->mNumMidiPackets >= kMidiListSize)
        return;
    // Slot 0 takes each packet unchanged. The other slots apply their own note range, channel,
    // transposition and octave below.
    if (slot == 0)
    {
        record->mMidiPackets[record->mNumMidiPackets++] = packet;
        return;
    }
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    if (proxy == nullptr || slot >= kNbSlots || proxy->GetInstrumentIndexForSlot(slot < 3 ? slot : 2) < 0)
        return;
    IAudioComponent* model = GetParamModel();
    const std::uint32_t row = 0;
    // Slot 1 reads five entries from the low note entry on, slots 2 and 3 share the five after
    // them, and all are taken from row 0. The instrument test above likewise treats slot 3 as slot
    // 2.
    const std::uint32_t baseEntry = kSlotControlLowNote + 5 * (slot >= 2 ? 1 : 0);
    auto control = [&](std::uint32_t k) { return model != nullptr ? model->GetSlotControlId(row, baseEntry + k) : kNoParamId; };
    // The fallbacks form a neutral setting: without the controls, notes 0 to 127 of every channel
    // pass untransposed.
    const std::int32_t lowNote = static_cast<std::int32_t>(ControlIndexValue(control(0), false, 0.0f));
    const std::int32_t highNote = static_cast<std::int32_t>(ControlIndexValue(control(1), false, 127.0f));
    const std::int32_t channel = static_cast<std::int32_t>(ControlIndexValue(control(2), false, 0.0f));
    const std::int32_t transpose = static_cast<std::int32_t>(ControlIndexValue(control(3), true, 0.0f));
    const std::int32_t octave = static_cast<std::int32_t>(ControlIndexValue(control(4), true, 0.0f));

    // Notes from the on-screen keyboard take the slot's own channel, so they pass the channel test
    // below: a setting of 5 gives channel index 4, and 0, meaning all channels, gives index 0.
    // Host notes keep the channel they came with.
    const std::int32_t outChannel = fromQueue ? (channel == 0 ? 0 : channel - 1) : (packet.mStatus & 0x0F);
    const std::uint8_t note = packet.mData1;
    if (note >= 128)
        return;
    SlotSet& set = *mPool[slot];
    const std::uint8_t kind = packet.mStatus & 0xF0;
    const bool noteOn = kind == 0x90 && packet.mData2 > 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && packet.mData2 == 0);

    // The key uses the incoming channel and the untransposed note, because these are what the
    // later note-off will carry.
    const std::size_t key = static_cast<std::size_t>(packet.mStatus & 0x0F) * 128 + note;
    // This stands before the select button, range and channel tests so that none of them can hold
    // back a release. If note 60 was started one octave up, the map holds 72, and the note-off for
    // 60 releases 72 even if the octave is 0 by now. The value 255 lies outside the notes and
    // marks a key with no started voice.
    if (noteOff && set.mNoteMap[key] != 255)
    {
        // The voice that the note-on started is released whatever changed since.
        MidiPacket out = packet;
        out.mStatus = static_cast<std::uint8_t>(0x80 | (set.mNoteChannel[key] & 0x0F));
        out.mData1 = set.mNoteMap[key] & 0x7F;
        out.mData2 = packet.mData2 & 0x7F;
        out.mReserved = 0;
        set.mNoteMap[key] = 255;
        record->mMidiPackets[record->mNumMidiPackets++] = out;
        return;
    }
    ParamMappingMgr* mapping = model != nullptr ? model->GetControllerMappingMgr() : nullptr;
    if (mapping != nullptr && mapping->IsSelectButtonHeld(0))
        return;
    if (note < lowNote || note > highNote)
        return;
    if (channel != 0 && channel - 1 != outChannel)
        return;
    // The cast lets one test catch both ends: 120 plus an octave is 132, and 5 minus an octave is
    // -7, which becomes 249; both exceed 127 and are dropped. This holds for sums from -128 to
    // 255.
    const auto t = static_cast<std::uint8_t>(note + 12 * octave + transpose);
    if (t > 127)
        return;
    MidiPacket out = packet;
    if (kind == 0xA0)
        out.mData1 = t;
    else
    {
        if (noteOn)
        {
            // The note and channel really sent are recorded, since the settings may change before
            // the key is released.
            set.mNoteMap[key] = t;
            set.mNoteChannel[key] = static_cast<std::uint8_t>(outChannel);
        }
        out.mStatus = static_cast<std::uint8_t>((noteOn ? 0x90 : 0x80) + outChannel);
        out.mData1 = t & 0x7F;
        out.mData2 = packet.mData2 & 0x7F;
        out.mReserved = 0;
    }
    record->mMidiPackets[record->mNumMidiPackets++] = out;
}

float ProcessDataManager::ControlIndexValue(std::uint32_t controlId, bool isTranspose, float fallback) const
{
    if (controlId == kNoParamId || mProcessor == nullptr)
        return fallback;
    const ParamDescriptor& desc = QuietDescriptor(*mProcessor->GetParamDescriptorsProxy(), controlId);
    const auto n = static_cast<std::int32_t>(desc.mDiscreteValues.size());
    const std::int32_t index = IndexOf(n, GetAudioValue(controlId));
    // A transposing control has its zero at the middle item. With 25 items, a value of 0.5 is
    // index 12 and gives 0, and a value of 1 is index 24 and gives +12. An empty list gives 0.
    return static_cast<float>(isTranspose ? index - (n - 1) / 2 : index);
}

// --- audio thread: after the engine ---------------------------------------------------------------

bool ProcessDataManager::TearDownVelmoraProcessData(EngineProcessData* record, std::uint32_t slot,
                                                    PlugInsManager* manager)
{
    if (slot >= kNbSlots || record == nullptr)
        return true;
    SlotSet& set = *mPool[slot];
    InstrumentParamDescProxy* proxy = GetParamDescriptors();

    std::uint32_t dataCount = record->mNumOutputDataPackets;
    // The limit is the capacity of the output queue; blocks past it could not be queued in one go,
    // so they are not tried.
    if (dataCount > kOutputQueueSize)
    {
        Note(kNoteOutputOverflow, dataCount);
        dataCount = kOutputQueueSize;
    }
    for (std::uint32_t i = 0; i < dataCount && proxy != nullptr && record->mOutputDataPackets != nullptr; ++i)
    {
        const DataPacket& out = record->mOutputDataPackets[i];
        std::uint32_t wrapperId = 0;
        if (!proxy->GetParamIdFromPlugInsBinding(slot, static_cast<std::int32_t>(out.mId), wrapperId))
        {
            Note(kNoteEngineParamUnknown, out.mId);
            continue;
        }
        // The engine's pointer is not kept: the payload is copied here. A block that finds the
        // queue full is dropped.
        set.mMessageOutputQueue.PushCopy(wrapperId, out.mData, out.mSize);
    }
    record->mNumOutputDataPackets = 0;

    // While the slot's output is blocked its values are not looked at, but the count is still
    // cleared below so that old reports are not read again.
    if (!mOutputBlocked[slot] && proxy != nullptr && record->mOutputParameterPackets != nullptr)
    {
        PlugInHandler* handler =
            manager != nullptr && slot < manager->GetNbSlots() ? manager->GetPlugInHandler(slot) : nullptr;
        for (std::uint32_t i = 0; i < record->mNumOutputParameterPackets; ++i)
        {
            const ParameterPacket& out = record->mOutputParameterPackets[i];
            std::uint32_t wrapperId = 0;
            if (!proxy->GetParamIdFromPlugInsBinding(slot, static_cast<std::int32_t>(out.mId), wrapperId))
            {
                Note(kNoteEngineParamUnknown, out.mId);
                continue;
            }
            const ParamDescriptor& desc = QuietDescriptor(*proxy, wrapperId);
            // A display value that no editor shows is left out altogether: it is neither stored
            // nor queued, so it cannot keep the forwarding awake.
            if (desc.mEngineListener && !IsDisplayShown(wrapperId))
                continue;
            float value = out.mValue;
            if (handler != nullptr)
                value = handler->ScaleIProcessorValueToParam(desc, out.mValue, false);
            const float current = GetAudioValue(wrapperId);
            // A report of the item a discrete parameter already holds keeps the form it was set
            // in: a preset's 0.25 and the engine's 0 are both the first of two items.
            const bool same = current == value || std::isnan(current) || std::isnan(value) ||
                              PlugInHandler::SameItem(desc, current, value);
            // This also ends the echo of host changes: a value stored during set-up and reported
            // back unchanged by the engine equals the current one and goes no further. NaN on
            // either side counts as the same, so the engine cannot bring one into the store.
            if (same)
                continue;
            StoreFromAudio(wrapperId, value);
            ParameterPacket forController;
            forController.mId = wrapperId;
            forController.mSampleOffset = out.mSampleOffset;
            forController.mValue = value;
            if (!AddParameterPacketOnOutputQueue(&forController, slot))
            {
                mOutputBlocked[slot] = true;
                break;
            }
        }
    }
    record->mNumOutputParameterPackets = 0;

    // The engine has finished with the input blocks, so they go back to the message thread to be
    // freed. Each set-up that read blocks therefore needs its tear-down. Clearing the count and
    // pointer afterwards keeps a repeated call from handing the same blocks back twice.
    for (std::uint32_t i = 0; i < record->mNumDataPackets && record->mDataPackets != nullptr; ++i)
        if (!set.mReleaseQueue.push(record->mDataPackets[i]))
            Note(kNoteReleaseQueueFull, slot);
    record->mNumDataPackets = 0;
    record->mDataPackets = nullptr;

    // With more streams than prepared buffers none is copied, since the index below is valid only
    // while the counts agree.
    if (record->mNumFeedbackStreams > set.mFeedbackStreams.size())
        Note(kNoteTooManyFeedback, record->mNumFeedbackStreams);
    else if (record->mFeedbackStreams != nullptr)
        for (std::uint32_t i = 0; i < record->mNumFeedbackStreams; ++i)
            if (record->mFeedbackStreams[i] != nullptr)
                set.mFeedbackStreams[i].Buffer().Push(record->mFeedbackStreams[i], record->mNumSamples);

    // The on-screen keyboard follows the notes of the block: a block without MIDI has nothing to
    // show.
    const bool anyMidi = (record->mOutputMidiPackets != nullptr && record->mNumOutputMidiPackets > 0) ||
                         (record->mMidiPackets != nullptr && record->mNumMidiPackets > 0);
    IAudioComponent* model = anyMidi ? GetParamModel() : nullptr;
    if (model != nullptr && slot < 3)
    {
        // The id found is that of key 0, and the id of key n is base + n, so the 128 keyboard
        // parameters must follow one another without gaps.
        const std::uint32_t base = model->GetSlotControlId(slot, kSlotControlKeyboardNote1);
        const std::uint32_t base0 = model->GetSlotControlId(0, kSlotControlKeyboardNote1);
        if (base != kNoParamId && (slot == 0 || base0 != kNoParamId))
        {
            // The keys a note event of this block touched (bit n of word n / 64): a block
            // without note events goes over no key.
            std::uint64_t touched[2] = {0, 0};
            // Later entries overwrite earlier ones, so a key shows its last event in list order.
            // The engine's output is scanned first, and where both lists name a key, the incoming
            // MIDI decides.
            auto scan = [&](const MidiPacket* list, std::uint32_t count) {
                for (std::uint32_t i = 0; list != nullptr && i < count; ++i)
                {
                    const std::uint8_t kind = list[i].mStatus & 0xF0;
                    if (kind != 0x80 && kind != 0x90)
                        continue;
                    const std::uint8_t n = list[i].mData1;
                    if (n >= 128)
                    {
                        Note(kNoteBadNote, n);
                        continue;
                    }
                    // Note 70 sets bit 6 of word 1. The key states are a member shared by all
                    // slots and blocks, so only entries marked here, and thus rewritten in this
                    // call, may be sent.
                    touched[n >> 6] |= std::uint64_t{1} << (n & 63);
                    mKeyStates[n].mId = base + n;
                    mKeyStates[n].mSampleOffset = 0;
                    mKeyStates[n].mValue =
                        kind == 0x90 && list[i].mData2 > 0 ? static_cast<float>(list[i].mData2) / 127.0f : 0.0f;
                }
            };
            scan(record->mOutputMidiPackets, record->mNumOutputMidiPackets);
            scan(record->mMidiPackets, record->mNumMidiPackets);
            for (std::uint32_t word = 0; word < 2; ++word)
            {
                // Each step clears the lowest set bit, giving one packet per touched key in rising
                // order: from binary 10100 come bit 2, then bit 4. The loop ends at zero, for
                // which the bit count below would be undefined.
                for (std::uint64_t bits = touched[word]; bits != 0; bits &= bits - 1)
                {
                    const std::uint32_t n = 64 * word + static_cast<std::uint32_t>(__builtin_ctzll(bits));
                    AddParameterPacketOnOutputQueue(&mKeyStates[n], slot);
                    // Notes of slots 1 and 2 also light the keys of slot 0's keyboard. The second
                    // packet has an id of slot 0 but travels in this slot's queue.
                    if (slot != 0)
                    {
                        ParameterPacket copy = mKeyStates[n];
                        copy.mId = base0 + n;
                        AddParameterPacketOnOutputQueue(&copy, slot);
                    }
                }
            }
        }
    }
    return true;
}

} // namespace Velmora::WrapperLib
