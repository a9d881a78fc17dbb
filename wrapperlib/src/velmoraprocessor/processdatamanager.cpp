// The process data manager's set-up and the state both threads share: the output data queue,
// the slots' values and the displays shown. The audio thread's side is processdatamanageraudio.cpp,
// the message thread's processdatamanagermessages.cpp.
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include "basictools/clog.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanagerinternal.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Velmora::WrapperLib {

using namespace ProcessDataInternal;

namespace {

ParameterPacket EmptyParamPacket()
{
    ParameterPacket packet;
    packet.mId = 0xFFFFFFFFu;
    return packet;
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

} // namespace Velmora::WrapperLib
