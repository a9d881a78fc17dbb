#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include "basictools/clog.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {

constexpr std::uint32_t kFlushMarker = 0xFFFFFFFEu;
constexpr std::uint64_t kMidiFlushMarker = ~0ull;

// A normalised velocity or pressure (value / 127) back to its MIDI byte: rounded, so that every
// value 1..127 comes back unchanged; NaN and negatives give 0, values above 1 give 127.
std::uint8_t ToMidiDataByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::min(std::lround(value * 127.0f), 127L));
}

ParameterPacket EmptyParamPacket()
{
    ParameterPacket packet;
    packet.mId = 0xFFFFFFFFu;
    return packet;
}

std::int32_t IndexOf(std::int32_t count, float value)
{
    if (count <= 0)
        return 0;
    const float product = static_cast<float>(count) * value;
    std::int32_t index = std::isfinite(product) ? static_cast<std::int32_t>(std::trunc(product)) : 0;
    return std::max(0, std::min(index, count - 1));
}

// The first helper index of slot 0's instrument, without the lookups' error lines.
std::uint32_t FirstHelperQuiet(const InstrumentParamDescProxy& proxy)
{
    const std::int32_t index = proxy.GetInstrumentIndexForSlot(0);
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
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
    if (slot < 0 || slot >= static_cast<std::int32_t>(InstrumentParamDescProxy::kSlotCount) || index < 0)
        return proxy.mDefaultDescriptor;
    const auto s = static_cast<std::uint32_t>(slot);
    const bool internal = InternalParamIds::IsInternalParam(paramId);
    const std::uint32_t count = internal ? proxy.GetNbInternalParams(s) : proxy.GetNbVstParams(s);
    if (static_cast<std::uint32_t>(index) >= count)
        return proxy.mDefaultDescriptor;
    return proxy.GetDescriptorInSlot(s, internal ? (static_cast<std::uint32_t>(index) | kInternalParamFlag)
                                                 : static_cast<std::uint32_t>(index));
}

bool QuietSlotOf(std::uint32_t paramId, std::uint32_t& slot)
{
    const std::int32_t s = InternalParamIds::GetSlot(paramId);
    if (s < 0 || s >= static_cast<std::int32_t>(InstrumentParamDescProxy::kSlotCount))
        return false;
    slot = static_cast<std::uint32_t>(s);
    return true;
}

} // namespace

// --- MessageOutputQueue ---------------------------------------------------------------------

MessageOutputQueue::MessageOutputQueue() : mArena(mArenaPages.data()) {}

MessageOutputQueue::~MessageOutputQueue()
{
    DataPacket packet;
    while (mQueue.pop(packet))
        if (packet.mArena == 0)
            std::free(packet.mData);
}

std::uint8_t* MessageOutputQueue::AllocateArena(std::uint64_t n)
{
    if (n > kMaxArenaBlock)
        return nullptr;
    const std::uint64_t a = mAllocOffset;
    const std::uint64_t r = mReleaseOffset.load(std::memory_order_acquire);
    if (a >= r)
    {
        if (a <= kArenaLimit)
        {
            mAllocOffset = a + n;
            return mArena + a;
        }
        if (n < r)
        {
            mAllocOffset = n;
            return mArena;
        }
        return nullptr;
    }
    if (a <= kArenaLimit && a + n < r)
    {
        mAllocOffset = a + n;
        return mArena + a;
    }
    return nullptr;
}

bool MessageOutputQueue::PushCopy(std::uint32_t id, const void* data, std::uint64_t size)
{
    const std::uint64_t before = mAllocOffset;
    DataPacket packet;
    packet.mId = id;
    packet.mSize = size;
    std::uint8_t* block = AllocateArena(size);
    if (block != nullptr)
        packet.mArena = 1;
    else
    {
        // Larger blocks, or blocks that do not fit the arena, use the heap.
        block = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
        if (block == nullptr)
            return false;
    }
    if (size > 0 && data != nullptr)
        std::memcpy(block, data, size);
    packet.mData = block;
    if (!mQueue.push(packet))
    {
        if (packet.mArena != 0)
            mAllocOffset = before;
        else
            std::free(block);
        return false;
    }
    return true;
}

bool MessageOutputQueue::Pop(DataPacket& packet)
{
    // read_available() acquires the producer's write; empty() would not order the read of front().
    const DataPacket* front = mQueue.read_available() == 0 ? nullptr : &mQueue.front();
    if (front == nullptr)
        return false;
    if (front->mArena != 0)
    {
        const std::uint64_t r = mReleaseOffset.load(std::memory_order_acquire);
        const std::uint8_t* expected = r <= kArenaLimit ? mArena + r : mArena;
        if (front->mData != expected)
            throw std::logic_error("forgot to free");
    }
    return mQueue.pop(packet);
}

void MessageOutputQueue::Release(DataPacket& packet)
{
    if (packet.mData == nullptr)
        throw std::logic_error("invalid free");
    if (packet.mArena == 0)
        std::free(packet.mData);
    else
    {
        const std::uint64_t r = mReleaseOffset.load(std::memory_order_acquire);
        if (r <= kArenaLimit && packet.mData == mArena + r)
            mReleaseOffset.store(r + packet.mSize, std::memory_order_release);
        else if (r > kArenaLimit && packet.mData == mArena)
            mReleaseOffset.store(packet.mSize, std::memory_order_release);
        else
            throw std::logic_error("double free");
    }
    packet = DataPacket{};
}

// --- slot set ------------------------------------------------------------------------------------

ProcessDataManager::SlotSet::SlotSet()
{
    mMessageThreadOutput.reserve(kOutputQueueSize);
    mNoteMap.fill(255);
    mNoteChannel.fill(0);
}

// --- manager ---------------------------------------------------------------------------------------

ProcessDataManager::ProcessDataManager()
{
    for (auto& slot : mPool)
        slot = std::make_unique<SlotSet>();
    // Room for the mapping manager's lists, so that the audio thread does not grow them.
    mBaseValuesScratch.reserve(1024);
    mMappedScratch.reserve(1024);
    mIdScratch.reserve(1024);
    mKeyStates.fill(EmptyParamPacket());
    for (auto& blocked : mOutputBlocked)
        blocked = false;
    mAudioWake = std::make_unique<JuceVelmoraLib::MessageWakeSignal>([this] {
        if (!isTimerRunning())
            startTimer(kTickMs);
    });
}

void ProcessDataManager::SetActive(bool active)
{
    mActive.store(active);
    mAsleep.store(false);
    mIdleTicks.store(0);
    Wake();
}

void ProcessDataManager::SetDisplaysShown(bool shown)
{
    mAllDisplaysShown.store(true);
    mDisplaysShown.store(shown);
    // The values the displays show now come with the next tick.
    if (shown)
        Wake();
}

void ProcessDataManager::SetShownDisplays(const std::vector<std::uint32_t>& ids)
{
    if (ids.size() > kMaxShownDisplays)
    {
        SetDisplaysShown(true);
        return;
    }
    mShownDisplayCount.store(0);
    for (std::size_t i = 0; i < ids.size(); ++i)
        mShownDisplayIds[i].store(ids[i]);
    mShownDisplayCount.store(ids.size());
    mAllDisplaysShown.store(false);
    mDisplaysShown.store(true);
    Wake();
}

bool ProcessDataManager::IsDisplayShown(std::uint32_t paramId) const
{
    if (!mDisplaysShown.load(std::memory_order_relaxed))
        return false;
    if (mAllDisplaysShown.load(std::memory_order_relaxed))
        return true;
    const std::size_t count = mShownDisplayCount.load();
    for (std::size_t i = 0; i < count; ++i)
        if (mShownDisplayIds[i].load(std::memory_order_relaxed) == paramId)
            return true;
    return false;
}

bool ProcessDataManager::HasAudioWork(const Steinberg::Vst::ProcessData& host) const
{
    if (host.inputEvents != nullptr && host.inputEvents->getEventCount() > 0)
        return true;
    if (host.inputParameterChanges != nullptr && host.inputParameterChanges->getParameterCount() > 0)
        return true;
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
    if (mAsleep.load() && mAsleep.exchange(false))
        mAudioWake->Raise();
}

void ProcessDataManager::Wake()
{
    // From any thread: JUCE starts and stops timers under its timer lock, and the flag keeps a
    // wake that comes while the callback decides to stop.
    mWakeRequested.store(true);
    startTimer(kTickMs);
}

ProcessDataManager::~ProcessDataManager()
{
    VLOG_IN("exit", kLogDebug);
    mAudioWake.reset();
    stopTimer();
    // Nothing processes any more: every queue can be emptied from here.
    for (auto& slot : mPool)
    {
        DataPacket data;
        while (slot->mMessageInputQueue.pop(data))
            if (data.mId != kFlushMarker)
                std::free(data.mData);
        while (slot->mReleaseQueue.pop(data))
            std::free(data.mData);
        while (slot->mMessageOutputQueue.Pop(data))
            slot->mMessageOutputQueue.Release(data);
    }
    VLOG_OUT("exit", kLogDebug);
}

void ProcessDataManager::SetUp(IAudioComponent* processor)
{
    if (mProcessor != nullptr)
        VLOG_LOC("internal", kLogError, "second call to this function processDataManager::SetUp should not happen");
    mProcessor = processor;
    mIsSetUp = processor != nullptr;
    if (processor != nullptr)
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            PrepareSlotValues(slot);
}

InstrumentParamDescProxy* ProcessDataManager::GetParamDescriptors()
{
    return mProcessor != nullptr ? mProcessor->GetParamDescriptorsProxy() : nullptr;
}

IAudioComponent* ProcessDataManager::GetParamModel()
{
    return mProcessor;
}

void ProcessDataManager::ResizeFeedbackStreams(std::uint32_t slot, std::uint32_t count, float sampleRate)
{
    if (slot >= kNbSlots)
        return;
    auto& streams = mPool[slot]->mFeedbackStreams;
    streams.resize(count);
    for (auto& stream : streams)
        stream.Buffer().SetSampleRate(sampleRate);
}

void ProcessDataManager::PrepareSlotValues(std::uint32_t slot)
{
    if (slot >= 3 || mProcessor == nullptr)
        return;
    SlotSet& set = *mPool[slot];
    InstrumentParamDescProxy* proxy = GetParamDescriptors();
    const std::uint32_t nbVst = proxy != nullptr ? proxy->GetNbVstParams(slot) : 0;
    const std::uint32_t nbInternal = proxy != nullptr ? proxy->GetNbInternalParams(slot) : 0;
    set.mVstValues = nbVst > 0 ? std::make_unique<std::atomic<float>[]>(nbVst) : nullptr;
    set.mNbVstValues = nbVst;
    set.mInternalValues = nbInternal > 0 ? std::make_unique<std::atomic<float>[]>(nbInternal) : nullptr;
    set.mNbInternalValues = nbInternal;
    for (std::uint32_t i = 0; i < nbVst; ++i)
        set.mVstValues[i].store(mProcessor->GetVstParameterValue(slot * kParamIdSlotStride + i));
    for (std::uint32_t i = 0; i < nbInternal; ++i)
    {
        const void* data = nullptr;
        std::uint64_t size = 0;
        float value = 0.0f;
        if (mProcessor->GetInternalValue((slot * kParamIdSlotStride + i) | kInternalParamFlag, data, size) &&
            size == 4 && data != nullptr)
            std::memcpy(&value, data, 4);
        set.mInternalValues[i].store(value);
    }
}

std::atomic<float>* ProcessDataManager::AudioValueSlot(std::uint32_t paramId) const
{
    const std::int32_t slot = InternalParamIds::GetSlot(paramId);
    const std::int32_t index = InternalParamIds::GetIndexInSlot(paramId);
    if (slot < 0 || slot >= 3 || index < 0)
        return nullptr;
    const SlotSet& set = *mPool[static_cast<std::size_t>(slot)];
    if (InternalParamIds::IsInternalParam(paramId))
        return static_cast<std::uint32_t>(index) < set.mNbInternalValues ? &set.mInternalValues[index] : nullptr;
    return static_cast<std::uint32_t>(index) < set.mNbVstValues ? &set.mVstValues[index] : nullptr;
}

float ProcessDataManager::GetAudioValue(std::uint32_t paramId) const
{
    const std::atomic<float>* value = AudioValueSlot(paramId);
    return value != nullptr ? value->load(std::memory_order_relaxed) : 0.0f;
}

void ProcessDataManager::StoreFromAudio(std::uint32_t paramId, float value)
{
    if (std::atomic<float>* stored = AudioValueSlot(paramId))
        stored->store(value, std::memory_order_relaxed);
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
    mNotes.push(NoteRecord{note, value});
}

void ProcessDataManager::WriteNotes()
{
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

void ProcessDataManager::ClearSlotQueues(std::uint32_t slot)
{
    if (slot >= kNbSlots)
        return;
    SlotSet& set = *mPool[slot];
    DataPacket data;
    while (set.mReleaseQueue.pop(data))
        std::free(data.mData);
    while (set.mMessageOutputQueue.Pop(data))
        set.mMessageOutputQueue.Release(data);
    ParameterPacket packet;
    while (set.mParamOutputQueue.pop(packet))
    {
    }
    set.mMessageThreadOutput.clear();
    ApplyModelUpdates(slot);
    // The input queues belong to the audio thread's side: markers tell it to drop what came
    // before them.
    set.mFlushGeneration.fetch_add(1, std::memory_order_acq_rel);
    set.mDataMarkerOwed = set.mParamMarkerOwed = set.mMidiMarkerOwed = true;
    if (!PushOwedMarkers(set))
        Wake();
}

bool ProcessDataManager::PushOwedMarkers(SlotSet& set)
{
    const std::uint32_t generation = set.mFlushGeneration.load(std::memory_order_relaxed);
    if (set.mDataMarkerOwed)
    {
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
        MidiPacket marker;
        marker.mLength = kMidiFlushMarker;
        marker.mSampleOffset = static_cast<std::int32_t>(generation);
        set.mMidiMarkerOwed = !set.mMidiInputQueue.push(marker);
    }
    return !set.mDataMarkerOwed && !set.mParamMarkerOwed && !set.mMidiMarkerOwed;
}

bool ProcessDataManager::PushInputData(std::uint32_t slot, const DataPacket& packet)
{
    if (slot >= kNbSlots)
        return false;
    SlotSet& set = *mPool[slot];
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
    if (mProcessor == nullptr || mProcessor->IsStateLoading())
        return;
    for (std::uint32_t slot = 0; slot < kNbSlots; ++slot)
        ApplyModelUpdates(slot);
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(const ParameterPacket* packet, std::uint32_t slot)
{
    if (packet == nullptr || slot >= kNbSlots)
        return false;
    if (!mPool[slot]->mParamOutputQueue.push(*packet))
    {
        Note(kNoteOutputQueueFull, slot);
        return false;
    }
    return true;
}

bool ProcessDataManager::AddParameterPacketFromMessageThread(const ParameterPacket* packet, std::uint32_t slot)
{
    if (packet == nullptr || slot >= kNbSlots)
        return false;
    auto& pending = mPool[slot]->mMessageThreadOutput;
    if (pending.size() >= kOutputQueueSize * 8)
    {
        VLOG_LOC("parameters", kLogError, "No more space available in the parameter output queue");
        return false;
    }
    pending.push_back(*packet);
    if (!isTimerRunning())
        startTimer(kTickMs);
    return true;
}

// --- values from the controller (message thread) ----------------------------------------------

bool ProcessDataManager::PushParamDataFromProcessorNotify(std::uint32_t paramId, const void* data, std::uint64_t size,
                                                          PlugInsManager* manager)
{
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
        std::memcpy(&value, data, 4);
        if (std::atomic<float>* stored = AudioValueSlot(paramId))
            stored->store(value, std::memory_order_relaxed);
    }
    if (!desc.mTransmitToEngine)
    {
        const std::uint32_t base =
            mProcessor != nullptr && slot_id < 3 ? mProcessor->GetSlotControlId(slot_id, kSlotControlKeyboardNote1)
                                                 : kNoParamId;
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
        std::free(copy);
        VLOG("message", kLogError, "Velmora::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify",
             " Push failed in mMessageInputQueue for param ", desc.mName);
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
    if (proxy == nullptr || GetParamModel() == nullptr || record == nullptr || slot >= kNbSlots)
        return false;
    SlotSet& set = *mPool[slot];

    const std::uint32_t hostSamples = host.numSamples > 0 ? static_cast<std::uint32_t>(host.numSamples) : 0;
    const std::uint32_t start = std::min(windowStart, hostSamples);
    const std::uint32_t length = std::min(windowLength, hostSamples - start);
    const std::uint32_t end = start + length;
    const bool last = end >= hostSamples;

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

    if (manager == nullptr || slot >= manager->GetNbSlots())
        return false;
    PlugInHandler* handler = manager->GetPlugInHandler(slot);
    record->mNumFeedbackStreams = handler != nullptr ? handler->GetFeedbackCount() : 0;
    if (record->mNumFeedbackStreams != 0)
        record->mFeedbackStreams = handler->GetFeedbackBuffers();

    // Data blocks from the message thread. What precedes the marker of the newest clear of the
    // queues is dropped (data blocks go back to the message thread to be freed).
    const std::uint32_t generation = set.mFlushGeneration.load(std::memory_order_acquire);
    auto behind = [generation](std::uint32_t seen) { return static_cast<std::int32_t>(generation - seen) > 0; };
    auto dropData = [&](const DataPacket& dropped) {
        if (!set.mReleaseQueue.push(dropped))
            Note(kNoteReleaseQueueFull, slot);
    };
    record->mDataPackets = set.mDataList.data();
    DataPacket data;
    while (record->mNumDataPackets < kDataListSize && set.mMessageInputQueue.pop(data))
    {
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
            record->mNumParameterPackets = 0;
            set.mParamSeen = static_cast<std::uint32_t>(packet.mSampleOffset);
            continue;
        }
        if (!behind(set.mParamSeen))
            set.mParamList[record->mNumParameterPackets++] = packet;
    }
    for (std::uint32_t i = 0; i < set.mDeferredCount && record->mNumParameterPackets < kParamListSize; ++i)
        set.mParamList[record->mNumParameterPackets++] = set.mDeferred[i];
    set.mDeferredCount = 0;

    // MIDI from the message thread (on-screen keyboard).
    record->mMidiPackets = set.mMidiList.data();
    MidiPacket midi;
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
                x = desc.ClampToRange(x, InternalParamIds::IsInternalParam(effective));
                if (std::isnan(x))
                    continue;
                AddParameterPacketOnAudioEngineQueue(record, manager, effective, x, engineOffset, false);

                bool selectHeld = false;
                if (mapping != nullptr)
                    for (std::size_t s = 0; s < 3; ++s)
                        selectHeld = selectHeld || mapping->IsSelectButtonHeld(s);
                if (mapping != nullptr && !selectHeld)
                {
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
        const bool inWindow = (offset >= static_cast<std::int32_t>(start) && offset < static_cast<std::int32_t>(end)) ||
                              (last && offset >= static_cast<std::int32_t>(end)) || (start == 0 && offset < 0);
        if (!inWindow)
            continue;
        event.sampleOffset = offset - static_cast<std::int32_t>(start);
        if (event.type == Steinberg::Vst::Event::kDataEvent && event.data.bytes != nullptr && event.data.size > 0 &&
            (event.data.bytes[0] & 0xF0) == 0xC0)
        {
            if (model == nullptr)
                return;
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
            program.mValue = event.data.size > 1 ? static_cast<float>(event.data.bytes[1]) / 127.0f : 0.0f;
            AddParameterPacketOnOutputQueue(&program, 0);
            continue;
        }
        MidiPacket packet;
        if (!SteinbergToVelmoraMIDIPacket(event, packet))
            continue;
        const std::int32_t channel = packet.mStatus & 0x0F;
        const std::uint8_t kind = packet.mStatus & 0xF0;
        const bool noteOn = kind == 0x90 && packet.mData2 > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && packet.mData2 == 0);
        const std::size_t key = static_cast<std::size_t>(channel) * 128 + (packet.mData1 & 0x7F);
        bool pass = selected == 0 || selected == channel + 1;
        if (noteOff && set.mSounding[key] != 0)
            pass = true; // the note-on passed: its note-off always follows it
        if (!pass)
            continue;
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
    const std::uint32_t baseEntry = kSlotControlLowNote + 5 * (slot >= 2 ? 1 : 0);
    auto control = [&](std::uint32_t k) { return model != nullptr ? model->GetSlotControlId(row, baseEntry + k) : kNoParamId; };
    const std::int32_t lowNote = static_cast<std::int32_t>(ControlIndexValue(control(0), false, 0.0f));
    const std::int32_t highNote = static_cast<std::int32_t>(ControlIndexValue(control(1), false, 127.0f));
    const std::int32_t channel = static_cast<std::int32_t>(ControlIndexValue(control(2), false, 0.0f));
    const std::int32_t transpose = static_cast<std::int32_t>(ControlIndexValue(control(3), true, 0.0f));
    const std::int32_t octave = static_cast<std::int32_t>(ControlIndexValue(control(4), true, 0.0f));

    const std::int32_t outChannel = fromQueue ? (channel == 0 ? 0 : channel - 1) : (packet.mStatus & 0x0F);
    const std::uint8_t note = packet.mData1;
    if (note >= 128)
        return;
    SlotSet& set = *mPool[slot];
    const std::uint8_t kind = packet.mStatus & 0xF0;
    const bool noteOn = kind == 0x90 && packet.mData2 > 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && packet.mData2 == 0);

    const std::size_t key = static_cast<std::size_t>(packet.mStatus & 0x0F) * 128 + note;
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
        set.mMessageOutputQueue.PushCopy(wrapperId, out.mData, out.mSize);
    }
    record->mNumOutputDataPackets = 0;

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

    for (std::uint32_t i = 0; i < record->mNumDataPackets && record->mDataPackets != nullptr; ++i)
        if (!set.mReleaseQueue.push(record->mDataPackets[i]))
            Note(kNoteReleaseQueueFull, slot);
    record->mNumDataPackets = 0;
    record->mDataPackets = nullptr;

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
        const std::uint32_t base = model->GetSlotControlId(slot, kSlotControlKeyboardNote1);
        const std::uint32_t base0 = model->GetSlotControlId(0, kSlotControlKeyboardNote1);
        if (base != kNoParamId && (slot == 0 || base0 != kNoParamId))
        {
            // The keys a note event of this block touched (bit n of word n / 64): a block
            // without note events goes over no key.
            std::uint64_t touched[2] = {0, 0};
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
                for (std::uint64_t bits = touched[word]; bits != 0; bits &= bits - 1)
                {
                    const std::uint32_t n = 64 * word + static_cast<std::uint32_t>(__builtin_ctzll(bits));
                    AddParameterPacketOnOutputQueue(&mKeyStates[n], slot);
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

// --- message thread: timer ---------------------------------------------------------------------------

void ProcessDataManager::timerCallback()
{
    try
    {
        if (!mIsSetUp)
            VLOG_LOC("message", kLogError, "you need to call setup first");
        VLOG_LOC("message", kLogDebug, "run ProcessDataManager::timerCallback");
        WriteNotes();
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
                if (mProcessor->GetStateSyncStatus() == 4)
                    owed = true;
                if (mProcessor->IsStateLoading())
                {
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
                return;
            }
            SlotSet& set = *mPool[slot];
            ApplyModelUpdates(slot);
            DataPacket data;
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
                set.mMessageOutputQueue.Release(data);
                if (nb_messages_max-- < 0)
                    break;
            }
            if (nb_messages_max < 0)
                VLOG("message", kLogError, "assert fail  => nb_messages_max >= 0\nat file : ProcessDataManager +",
                     __LINE__, "\n", VLOG_LOCATION_PARTS, "too many messages pushed on mMessageOutputQueue by audioengine");

            if (!set.mMessageThreadOutput.empty())
                work = true;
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
        if (owed || work || (active && idleTicks < kIdleTicksBeforeSleep))
            return;
        if (active)
        {
            mAsleep.store(true);
            if (mAudioWork.load())
            {
                // A block had work after all: stay awake (a wake it raised only restarts us).
                mAsleep.store(false);
                return;
            }
        }
        stopTimer();
        if (mWakeRequested.load())
            startTimer(kTickMs);
    }
    catch (...)
    {
        VLOG_LOC("message", kLogError, "ProcessDataManager::timerCallback working quit unexpectedly");
    }
}

} // namespace Velmora::WrapperLib
