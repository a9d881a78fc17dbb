/*
 * Presents a VST3 component and its edit controller to a VST2 host as one AEffect record. The
 * record's C entry points find the wrapper through the object field; create builds it and the
 * host's effClose deletes it. Parameter values sit in a table of atomics indexed by VST2 parameter
 * number: setParameter and the controller's own edits write it and also queue a change, which the
 * next active block turns into a parameter point. MIDI is translated as it arrives, notes into an
 * event list, mapped controllers into the change list and, through a second queue, to the
 * controller on the message thread. An active block hands both lists to the processor and then
 * empties them, so events have to arrive before the block they belong to.
 */
#include "wrapperlib/src/vst3/vst2wrapper.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/timers/messagewakesignal.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Works one code unit at a time: a unit of 128 or more becomes '?', so a character stored as a
// surrogate pair gives two of them. Reading stops at the terminator or after 128 units, the size
// of a String128, so a field without a terminator does not run on. A null pointer gives an empty
// string.
std::string ToAscii(const TChar* text)
{
    std::string out;
    for (int i = 0; text != nullptr && i < 128 && text[i] != 0; ++i)
        out.push_back(text[i] < 128 ? static_cast<char>(text[i]) : '?');
    return out;
}

// The target must have room for width bytes, the terminator included. Longer text is cut: with
// width 8, "Resonance" arrives as "Resonan". The result is terminated even when the text is empty.
void CopyText(void* target, const std::string& text, std::size_t width)
{
    if (target == nullptr || width == 0)
        return;
    auto* out = static_cast<char*>(target);
    const std::size_t n = std::min(text.size(), width - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The host's parameter properties record (opcode 56, which the free VST2 header lacks): hosts
// such as Ardour ask it before the 8-byte name and take its 64-character label.
constexpr int kEffGetParameterProperties = 56;

// The host reads this record by byte offset, so the order, types and array sizes of the fields are
// the interface itself and cannot be changed.
struct ParameterProperties
{
    // The three float steps are filled only together with kParameterUsesFloatStep.
    float mStepFloat;
    float mSmallStepFloat;
    float mLargeStepFloat;
    char mLabel[64];
    std::int32_t mFlags;
    std::int32_t mMinInteger;
    std::int32_t mMaxInteger;
    std::int32_t mStepInteger;
    std::int32_t mLargeStepInteger;
    char mShortLabel[8];
    std::int16_t mDisplayIndex;
    std::int16_t mCategory;
    std::int16_t mParametersInCategory;
    std::int16_t mReserved;
    char mCategoryLabel[24];
    char mFuture[16];
};
// The sum is 12 bytes of float steps, 64 of label, 20 of integers, 8 of short label, 8 of 16-bit
// fields, 24 of category label and 16 reserved, which makes 152 with no padding between them.
static_assert(sizeof(ParameterProperties) == 152, "the host's record layout");

// Flags of the record.
constexpr std::int32_t kParameterIsSwitch = 1 << 0;
constexpr std::int32_t kParameterUsesFloatStep = 1 << 2;

// The record of a VST3 parameter: its whole title, a short title, and for a stepped parameter
// its step on the host's 0..1 scale (a switch when it has two values).
void FillProperties(const ParameterInfo& info, ParameterProperties& properties)
{
    // The fields not set below, such as the integer range and the category, reach the host as
    // zero, and mFlags has to start at zero because bits are only added to it.
    std::memset(&properties, 0, sizeof properties);
    CopyText(properties.mLabel, ToAscii(info.title), sizeof properties.mLabel);
    const std::string shortTitle = ToAscii(info.shortTitle);
    // A parameter without a short title gets its full title, cut to seven characters.
    CopyText(properties.mShortLabel, shortTitle.empty() ? ToAscii(info.title) : shortTitle,
             sizeof properties.mShortLabel);
    if (info.stepCount == 1)
        properties.mFlags |= kParameterIsSwitch;
    if (info.stepCount > 0)
    {
        // stepCount counts the intervals and not the values: a parameter with five values has
        // stepCount 4 and a step of 0.25, and a switch has stepCount 1 and a step of 1. A
        // stepCount of 0 means a continuous parameter, which keeps its steps at zero and gets no
        // flag.
        const float step = 1.0f / static_cast<float>(info.stepCount);
        properties.mStepFloat = step;
        properties.mSmallStepFloat = step;
        properties.mLargeStepFloat = step;
        properties.mFlags |= kParameterUsesFloatStep;
    }
}

// A read-only or growable memory stream for chunks.
class ChunkStream : public IBStream
{
public:
    // Starts empty, for a getState call to fill through write.
    ChunkStream() = default;
    // The bytes are copied, so the caller's buffer need not outlive the stream.
    ChunkStream(const void* data, std::size_t size) : mBytes(static_cast<const char*>(data), static_cast<const char*>(data) + size) {}
    virtual ~ChunkStream() = default;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            // The reference handed out is counted, and the caller has to release it.
            addRef();
            *obj = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    uint32 PLUGIN_API release() override
    {
        // The new count is kept in a local, because after the delete mRef no longer exists to be
        // returned.
        const uint32 n = --mRef;
        if (n == 0)
            delete this;
        return n;
    }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numRead) override
    {
        // A read past the end is short and still succeeds: with 10 bytes held and the position at
        // 8, a request for 4 copies 2 and reports 2. At the end it reports 0, which is how a
        // reader learns that the data is over. A negative request counts as 0.
        const int64 available = static_cast<int64>(mBytes.size()) - mPos;
        const auto n = static_cast<int32>(std::max<int64>(0, std::min<int64>(numBytes, available)));
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + mPos, static_cast<std::size_t>(n));
        mPos += n;
        if (numRead != nullptr)
            *numRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Bytes inside the existing data are overwritten and the buffer grows only by what goes
        // past its end: a write of 4 at position 6 of 8 bytes leaves 10.
        if (static_cast<std::size_t>(mPos + numBytes) > mBytes.size())
            mBytes.resize(static_cast<std::size_t>(mPos + numBytes));
        std::memcpy(mBytes.data() + mPos, buffer, static_cast<std::size_t>(numBytes));
        mPos += numBytes;
        if (numWritten != nullptr)
            *numWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set and current counts from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPos : static_cast<int64>(mBytes.size());
        // The position stays within 0 and the size, which read and write rely on for their pointer
        // arithmetic. With 10 bytes held, a seek to 15 lands on 10 and one of -20 from the end
        // lands on 0, so seeking cannot open a gap for a later write.
        mPos = std::clamp<int64>(base + pos, 0, static_cast<int64>(mBytes.size()));
        if (result != nullptr)
            *result = mPos;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos != nullptr)
            *pos = mPos;
        return kResultOk;
    }
    // Public so that getChunk can take the bytes whole instead of reading them back through the
    // stream.
    std::vector<char> mBytes;
    int64 mPos = 0;

private:
    // Starts at 1 for the code that made the stream with new, which ends its use with release and
    // not with delete.
    std::atomic<uint32> mRef{1};
};

// C entry points of the effect record.
std::intptr_t DispatcherProc(AEffect* effect, int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    // The constructor puts the wrapper in the object field. A null effect or an empty field
    // answers 0, as an unknown opcode does.
    auto* wrapper = effect != nullptr ? static_cast<Vst2Wrapper*>(effect->object) : nullptr;
    if (wrapper == nullptr)
        return 0;
    // The host calls through a plain C function pointer, so an exception must not travel up into
    // its code. It is logged with its opcode and the host gets 0.
    try
    {
        return wrapper->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        VLOG("internal", kLogError, "exception in the VST2 dispatcher, opcode ", opcode);
        return 0;
    }
}

void ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, int frames)
{
    if (auto* wrapper = effect != nullptr ? static_cast<Vst2Wrapper*>(effect->object) : nullptr)
        wrapper->processReplacing(inputs, outputs, frames);
}

void SetParameterProc(AEffect* effect, int index, float value)
{
    if (auto* wrapper = effect != nullptr ? static_cast<Vst2Wrapper*>(effect->object) : nullptr)
        wrapper->setParameter(index, value);
}

float GetParameterProc(AEffect* effect, int index)
{
    // Without a wrapper the answer is 0, the same as for an index out of range.
    auto* wrapper = effect != nullptr ? static_cast<Vst2Wrapper*>(effect->object) : nullptr;
    return wrapper != nullptr ? wrapper->getParameter(index) : 0.0f;
}

// The channels of all the component's audio buses of one direction.
int32 AudioChannelCount(IComponent* component, BusDirection direction)
{
    // Channels are summed over the buses: one stereo and one mono bus give 3. A bus whose info
    // cannot be read adds nothing.
    int32 channels = 0;
    for (int32 i = 0; i < component->getBusCount(kAudio, direction); ++i)
    {
        BusInfo info{};
        if (component->getBusInfo(kAudio, direction, i, info) == kResultOk)
            channels += info.channelCount;
    }
    return channels;
}

// Connects a component and its separate controller to each other, or disconnects them.
void LinkConnectionPoints(IComponent* component, IEditController* controller, bool connect)
{
    // Both objects must offer a connection point, otherwise neither is touched. Each successful
    // queryInterface adds a reference, so both pointers are released at the end whether the call
    // connects or disconnects.
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    component->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
    controller->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        if (connect)
        {
            // Each side is told of the other, because a connection point sends its messages to the
            // peer it was given.
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        else
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
    }
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controllerPoint != nullptr)
        controllerPoint->release();
}

} // namespace

// Host application for the two VST3 objects: creates messages and attribute lists.
class Vst2Wrapper::HostContext : public IHostApplication
{
public:
    virtual ~HostContext() = default;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IHostApplication::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IHostApplication*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    uint32 PLUGIN_API release() override
    {
        const uint32 n = --mRef;
        if (n == 0)
            delete this;
        return n;
    }
    tresult PLUGIN_API getName(String128 name) override
    {
        UString(name, 128).fromAscii("VST2 host");
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override
    {
        // The class id and the interface id must name the same one of the two supported kinds. The
        // new object belongs to the caller, who releases it.
        if (FUnknownPrivate::iidEqual(cid, IMessage::iid) && FUnknownPrivate::iidEqual(iid, IMessage::iid))
        {
            *obj = static_cast<IMessage*>(new HostMessage());
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(cid, IAttributeList::iid) && FUnknownPrivate::iidEqual(iid, IAttributeList::iid))
        {
            *obj = static_cast<IAttributeList*>(new HostAttributeList());
            return kResultOk;
        }
        *obj = nullptr;
        return kResultFalse;
    }

private:
    // The first reference is the wrapper's own. It is given up at the end of terminate, and a
    // reference still held elsewhere keeps the object alive beyond that.
    std::atomic<uint32> mRef{1};
};

// Edits of the controller reach the host as automation.
class Vst2Wrapper::Handler : public IComponentHandler
{
public:
    // Holds the wrapper by reference without owning it, so the controller has to let go of the
    // handler before the wrapper ends; terminate sees to that.
    explicit Handler(Vst2Wrapper& owner) : mOwner(owner) {}
    virtual ~Handler() = default;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    uint32 PLUGIN_API release() override
    {
        const uint32 n = --mRef;
        if (n == 0)
            delete this;
        return n;
    }
    // The 0 only fills the callback's value argument, since the start of a gesture is told by the
    // index alone.
    tresult PLUGIN_API beginEdit(ParamID id) override { return Notify(audioMasterBeginEdit, id, 0.0f); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        // The value goes into the table, so that getParameter and the displays show it at once,
        // and into the queue, so that the processor receives it with the next active block. An id
        // that is not in the parameter list does neither, and Notify then returns kResultFalse.
        const int index = mOwner.IndexOf(id);
        if (index >= 0)
        {
            mOwner.mParamValues[static_cast<std::size_t>(index)].store(static_cast<float>(value));
            mOwner.mPending.push(Change{index, static_cast<float>(value)});
        }
        return Notify(audioMasterAutomate, id, static_cast<float>(value));
    }
    tresult PLUGIN_API endEdit(ParamID id) override { return Notify(audioMasterEndEdit, id, 0.0f); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        // The flags are bits that can come together, so each is tested by itself. Flags other than
        // these two change nothing here.
        if ((flags & kMidiCCAssignmentChanged) != 0)
            mOwner.RefreshMidiMapping();
        if ((flags & kParamValuesChanged) != 0)
            mOwner.RefreshParamValues();
        return kResultOk;
    }

private:
    tresult Notify(int opcode, ParamID id, float value)
    {
        // VST2 hosts know a parameter by its position in the list, so the VST3 id is translated
        // first. An unknown id or a missing host callback gives kResultFalse and the host is not
        // called.
        const int index = mOwner.IndexOf(id);
        if (index < 0 || mOwner.mHost == nullptr)
            return kResultFalse;
        mOwner.mHost(&mOwner.mEffect, opcode, index, 0, nullptr, value);
        return kResultOk;
    }
    Vst2Wrapper& mOwner;
    std::atomic<uint32> mRef{1};
};

// Fixed-capacity event list filled by effProcessEvents and read by the next block.
class Vst2Wrapper::EventList : public IEventList
{
public:
    virtual ~EventList() = default;
    // The wrapper owns the list through a unique_ptr and lends it to the processor by plain
    // pointer, which is why no interface is handed out and the reference counts do nothing.
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return mCount; }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        if (index < 0 || index >= mCount)
            return kResultFalse;
        e = mEvents[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        // The storage is fixed, so nothing is allocated while events come in. Once it is full the
        // new event is refused and the earlier ones stay.
        if (mCount >= kMaxEvents)
            return kResultFalse;
        mEvents[static_cast<std::size_t>(mCount++)] = e;
        return kResultOk;
    }
    // A short MIDI message as a data event (program change), its bytes kept with the list.
    void AddMidiData(int32 offset, std::uint8_t status, std::uint8_t data1)
    {
        if (mCount >= kMaxEvents)
            return;
        // The event carries only a pointer to its bytes. They are kept in the slot with the
        // event's own index, where they stay in place until the block has read them; a local array
        // would be gone by then.
        auto& bytes = mBytes[static_cast<std::size_t>(mCount)];
        // The status byte keeps its channel: program 5 on the fourth channel is stored as 0xC3,
        // 0x05.
        bytes = {status, data1};
        Event e{};
        e.busIndex = 0;
        e.sampleOffset = offset;
        e.type = Event::kDataEvent;
        e.data.type = DataEvent::kMidiSysEx;
        e.data.size = static_cast<uint32>(bytes.size());
        e.data.bytes = bytes.data();
        mEvents[static_cast<std::size_t>(mCount++)] = e;
    }
    // Only the count goes back to zero. The old entries stay in memory, but getEvent refuses any
    // index from mCount on.
    void Clear() { mCount = 0; }

private:
    std::array<Event, kMaxEvents> mEvents{};
    std::array<std::array<uint8, 2>, kMaxEvents> mBytes{};
    int32 mCount = 0;
};

// Fixed-capacity parameter changes: one queue per parameter, its points in time order.
class Vst2Wrapper::ParamChanges : public IParameterChanges
{
public:
    // The changes of one parameter within one block. The points stay sorted by rising offset, with
    // at most one point for each offset.
    class Queue : public IParamValueQueue
    {
    public:
        static constexpr int32 kMaxPoints = 32;

        virtual ~Queue() = default;
        tresult PLUGIN_API queryInterface(const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        ParamID PLUGIN_API getParameterId() override { return mId; }
        int32 PLUGIN_API getPointCount() override { return mCount; }
        tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
        {
            if (index < 0 || index >= mCount)
                return kResultFalse;
            offset = mPoints[static_cast<std::size_t>(index)].mOffset;
            value = mPoints[static_cast<std::size_t>(index)].mValue;
            return kResultOk;
        }
        // A point at the offset of one already there replaces it; a full queue keeps its last
        // place for the latest point.
        tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override
        {
            // The search runs from the back, so a point later than all others finds its place at
            // once. With points at 0, 10 and 20, a new one at 10 stops at the equal offset and
            // replaces it, while one at 15 goes to place 2 and moves the point at 20 to place 3.
            int32 at = mCount;
            while (at > 0 && mPoints[static_cast<std::size_t>(at - 1)].mOffset > offset)
                --at;
            if (at > 0 && mPoints[static_cast<std::size_t>(at - 1)].mOffset == offset)
                --at;
            else if (mCount < kMaxPoints)
            {
                // The move starts at the back so that no point is overwritten before it has been
                // copied.
                for (int32 i = mCount; i > at; --i)
                    mPoints[static_cast<std::size_t>(i)] = mPoints[static_cast<std::size_t>(i - 1)];
                ++mCount;
            }
            else
                at = std::min(at, kMaxPoints - 1);
            // When the queue is full, a point later than all others takes the place of the last
            // one, and an earlier one takes the place of the first point after it. The offsets
            // stay in rising order either way.
            mPoints[static_cast<std::size_t>(at)] = Point{offset, value};
            index = at;
            return kResultOk;
        }
        void Reset(ParamID id)
        {
            // Queues are used again from block to block, so the id and the count of the earlier
            // use have to go. The old points lie beyond mCount and are not read.
            mId = id;
            mCount = 0;
        }

    private:
        struct Point
        {
            int32 mOffset;
            ParamValue mValue;
        };
        ParamID mId = 0;
        std::array<Point, kMaxPoints> mPoints{};
        int32 mCount = 0;
    };

    virtual ~ParamChanges() = default;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return mCount; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < mCount ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        // A parameter has one queue in a block, so a second request for the same id returns the
        // queue already there and its points gather in one place.
        for (int32 i = 0; i < mCount; ++i)
            if (mQueues[static_cast<std::size_t>(i)].getParameterId() == id)
            {
                index = i;
                return &mQueues[static_cast<std::size_t>(i)];
            }
        // With all queues taken the caller gets null. AddMappedChange and processReplacing test
        // for it and leave the point out.
        if (mCount >= kMaxParamChanges)
            return nullptr;
        index = mCount;
        mQueues[static_cast<std::size_t>(mCount)].Reset(id);
        return &mQueues[static_cast<std::size_t>(mCount++)];
    }
    // The queues keep their old contents until addParameterData hands them out again and resets
    // them.
    void Clear() { mCount = 0; }

private:
    std::array<Queue, kMaxParamChanges> mQueues{};
    int32 mCount = 0;
};

// Hands the controller, on the message thread, the values that MIDI controllers gave mapped
// parameters on the audio thread (as a VST3 host does), so that learning and displays see them.
// Woken by the audio thread's changes: it sleeps while no mapped controller moves.
class Vst2Wrapper::ControllerFeed
{
public:
    // The callback uses mOwner, which is declared before mSignal and so is set before the signal
    // exists and outlasts it.
    explicit ControllerFeed(Vst2Wrapper& owner) : mOwner(owner), mSignal([this] { Feed(); }) {}

    // Audio thread: no lock, no allocation.
    void Raise() noexcept { mSignal.Raise(); }

private:
    void Feed()
    {
        MappedChange change{};
        // The queue is emptied in one go, so a single call serves however many changes have
        // gathered, and a call that finds none does nothing.
        while (mOwner.mToController.pop(change))
        {
            // The loop goes on instead of returning, so changes without a receiver still leave the
            // queue.
            if (mOwner.mController == nullptr)
                continue;
            // The catch sits inside the loop: a change the controller throws on is logged, the
            // ones behind it are still delivered, and the exception does not reach the message
            // thread's dispatch.
            try
            {
                mOwner.mController->setParamNormalized(change.mId, change.mValue);
            }
            catch (...)
            {
                VLOG("internal", kLogError, "exception in the controller for MIDI controller parameter ", change.mId);
            }
        }
    }

    Vst2Wrapper& mOwner;
    JuceVelmoraLib::MessageWakeSignal mSignal;
};

// Sets up what is known without the component. The parameter count, the channel counts, the delay
// and the flags of the record are added by init once the VST3 objects exist.
Vst2Wrapper::Vst2Wrapper(audioMasterCallback host, std::int32_t uniqueId)
    : mHost(host), mNotifier(&mEffect, reinterpret_cast<Vst2HostCallback>(host)),
      mEvents(std::make_unique<EventList>()), mChanges(std::make_unique<ParamChanges>()),
      mMidiMapping(std::make_unique<std::atomic<ParamID>[]>(static_cast<std::size_t>(kMidiChannels * kCountCtrlNumber)))
{
    // The slots begin as zero, which AddMappedChange would take for parameter id 0, so each one is
    // set to the marker for no parameter.
    for (int i = 0; i < kMidiChannels * kCountCtrlNumber; ++i)
        mMidiMapping[static_cast<std::size_t>(i)].store(kNoParamId);
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &DispatcherProc;
    mEffect.process = &ProcessReplacingProc;
    mEffect.processReplacing = &ProcessReplacingProc;
    mEffect.setParameter = &SetParameterProc;
    mEffect.getParameter = &GetParameterProc;
    mEffect.object = this;
    mEffect.uniqueID = uniqueId;
    // The same number is returned for effGetVendorVersion, so the two have to change together.
    mEffect.version = 3311;
    mEffect.numPrograms = 1;
}

Vst2Wrapper::~Vst2Wrapper()
{
    // This also cleans up after a failed init: terminate skips the pointers that are still null
    // and releases the others.
    terminate();
}

Vst2Wrapper* Vst2Wrapper::create(IPluginFactory* factory, const char* processorCid, std::int32_t uniqueId,
                                 audioMasterCallback host)
{
    if (factory == nullptr || processorCid == nullptr)
        return nullptr;
    // The unique_ptr owns the wrapper until init has succeeded, so a failure part of the way
    // destroys it on return.
    auto wrapper = std::unique_ptr<Vst2Wrapper>(new Vst2Wrapper(host, uniqueId));
    if (!wrapper->init(factory, processorCid))
        return nullptr;
    // Ownership passes to the caller here, and the wrapper later deletes itself on effClose.
    return wrapper.release();
}

int Vst2Wrapper::IndexOf(ParamID id) const
{
    // The position in mParamIds is the VST2 parameter index, and -1 stands for an id that is not
    // listed. The search is linear, so its cost grows with the number of parameters.
    const auto it = std::find(mParamIds.begin(), mParamIds.end(), id);
    return it == mParamIds.end() ? -1 : static_cast<int>(it - mParamIds.begin());
}

// Builds the VST3 side in the order its objects need: the component is initialized before its
// other interfaces are used, and the controller is linked and given the state before its
// parameters are read. On false, whatever was already made stays in the members for terminate to
// release.
bool Vst2Wrapper::init(IPluginFactory* factory, const char* processorCid)
{
    if (factory->createInstance(processorCid, IComponent::iid, reinterpret_cast<void**>(&mComponent)) != kResultOk ||
        mComponent == nullptr)
        return false;
    mHostContext = new HostContext();
    if (mComponent->initialize(mHostContext) != kResultOk)
        return false;
    if (mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)) != kResultOk)
        return false;
    // One object can be both component and controller. It has then been initialized already and
    // must not be initialized, linked to itself or terminated a second time, which
    // mControllerIsComponent prevents here and in terminate.
    if (mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&mController)) == kResultOk)
        mControllerIsComponent = true;
    else
    {
        TUID controllerCid{};
        if (mComponent->getControllerClassId(controllerCid) == kResultOk)
            factory->createInstance(reinterpret_cast<const char*>(controllerCid), IEditController::iid,
                                    reinterpret_cast<void**>(&mController));
        // A controller that fails to initialize is dropped and the wrapper goes on without it: the
        // block below is skipped, so no handler, editor or parameter list is made.
        if (mController != nullptr && mController->initialize(mHostContext) != kResultOk)
        {
            mController->release();
            mController = nullptr;
        }
    }
    if (mController != nullptr)
    {
        // The product's controller sends key colours, key states and the split mode through
        // the wrapper's notifier, from the message thread (which may already be handling what
        // the controller's initialize posted).
        {
            PluginMessageThread::Lock lock;
            GiveNotifierToController(mController, &mNotifier);
        }
        // The handler is in place before the state arrives, so requests the controller makes
        // meanwhile find it. Until the parameter list is filled further down, an edit finds no
        // index and is refused.
        mHandler = new Handler(*this);
        mController->setComponentHandler(mHandler);
        if (!mControllerIsComponent)
            LinkConnectionPoints(mComponent, mController, true);
        // The controller is given the component's current state, so that both start from the same
        // values.
        auto* state = new ChunkStream();
        if (mComponent->getState(state) == kResultOk)
        {
            // getState leaves the position behind the last byte written, and a reader starting
            // there would get nothing.
            state->seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(state);
        }
        state->release();
        // The editor: a host with the vendor extension gets one only when the controller makes an
        // "editor" view (asked here and released at once); any other host always gets one.
        bool editor = true;
        // Without a host callback the test stops before the call and the editor stays true, as for
        // a host that lacks the extension.
        if (mHost != nullptr &&
            mHost(&mEffect, audioMasterCanDo, 0, 0, const_cast<char*>("NIMKPIVendorSpecificCallbacks"), 0.0f) != 0)
        {
            // A null view means that the controller has no editor to offer. A view that does come
            // back carries a reference, which has to be released because the real view is made
            // later by the editor wrapper.
            IPlugView* view = mController->createView(ViewType::kEditor);
            editor = view != nullptr;
            if (view != nullptr)
                view->release();
        }
        if (editor)
            mEditor = std::make_unique<Vst2EditorWrapper>(&mEffect, mHost, mController);
        mHasEditor = editor;
        const int32 count = mController->getParameterCount();
        // The value table gets the same length as the id list, so one index check against
        // mParamIds covers both. A negative count gives an empty list.
        mParamIds.resize(static_cast<std::size_t>(std::max(0, count)));
        mParamValues = std::make_unique<std::atomic<float>[]>(mParamIds.size());
        for (int32 i = 0; i < count; ++i)
        {
            ParameterInfo info{};
            mController->getParameterInfo(i, info);
            mParamIds[static_cast<std::size_t>(i)] = info.id;
        }
        // Needs both the ids and the table made just above; before the table exists the call
        // returns without doing anything.
        RefreshParamValues();
        mEffect.numParams = count;
        RefreshMidiMapping();
        mControllerFeed = std::make_unique<ControllerFeed>(*this);
    }
    // resume and processReplacing ask for 32-bit samples, so a processor that cannot handle them
    // fails the whole setup.
    if (mProcessor->canProcessSampleSize(kSample32) != kResultTrue)
        return false;
    mEffect.initialDelay = static_cast<std::int32_t>(mProcessor->getLatencySamples());
    mNumInputs = AudioChannelCount(mComponent, kInput);
    mNumOutputs = AudioChannelCount(mComponent, kOutput);
    mEffect.numInputs = mNumInputs;
    mEffect.numOutputs = mNumOutputs;
    // The chunk flag makes the host save and restore the plug-in's state through effGetChunk and
    // effSetChunk.
    mEffect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    // An event input is what marks the effect as an instrument, whether or not it also has audio
    // inputs.
    if (mComponent->getBusCount(kEvent, kInput) > 0)
        mEffect.flags |= effFlagsIsSynth;
    if (mHasEditor)
        mEffect.flags |= effFlagsHasEditor;
    return true;
}

// Takes things down from the users to what they use. The handler and the host context go last,
// because the controller and the component may still call them while they shut down. Each pointer
// is cleared once released, so a second call finds nothing left to do.
void Vst2Wrapper::terminate()
{
    // The editor's view goes before the controller that made it.
    mEditor.reset();
    // Processing has to stop while the processor and the component still exist, since suspend
    // calls both.
    if (mActive)
        suspend();
    if (mControllerFeed != nullptr)
    {
        // Not while its callback runs.
        PluginMessageThread::Lock lock;
        mControllerFeed.reset();
    }
    // The link is undone while both objects are alive, because each of them is called to forget
    // the other.
    if (mController != nullptr && !mControllerIsComponent)
        LinkConnectionPoints(mComponent, mController, false);
    if (mController != nullptr)
    {
        // The handler refers to this wrapper, so the controller gives it up before anything else
        // is taken away from it.
        mController->setComponentHandler(nullptr);
        // When one object is both, the component's terminate below ends it once, and only the
        // extra reference taken in init is returned here.
        if (!mControllerIsComponent)
            mController->terminate();
        mController->release();
        mController = nullptr;
    }
    if (mProcessor != nullptr)
    {
        mProcessor->release();
        mProcessor = nullptr;
    }
    if (mComponent != nullptr)
    {
        mComponent->terminate();
        mComponent->release();
        mComponent = nullptr;
    }
    if (mHandler != nullptr)
    {
        mHandler->release();
        mHandler = nullptr;
    }
    if (mHostContext != nullptr)
    {
        mHostContext->release();
        mHostContext = nullptr;
    }
}

void Vst2Wrapper::resume()
{
    // Hosts may switch the effect on twice; the second call changes nothing.
    if (mActive || mProcessor == nullptr)
        return;
    // VST3 accepts a new setup only while the component is inactive, so the order is setup, then
    // active, then processing. suspend undoes the last two in reverse.
    ProcessSetup setup{};
    setup.processMode = kRealtime;
    setup.symbolicSampleSize = kSample32;
    setup.maxSamplesPerBlock = mBlockSize;
    setup.sampleRate = mSampleRate;
    mProcessor->setupProcessing(setup);
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    mActive = true;
}

void Vst2Wrapper::suspend()
{
    if (!mActive)
        return;
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mActive = false;
}

std::string Vst2Wrapper::paramTitle(int index) const
{
    // The name is empty when there is no controller or the index is out of range, and the host
    // then gets an empty text.
    if (mController == nullptr || index < 0 || index >= static_cast<int>(mParamIds.size()))
        return {};
    ParameterInfo info{};
    if (mController->getParameterInfo(index, info) != kResultOk)
        return {};
    return ToAscii(info.title);
}

std::intptr_t Vst2Wrapper::dispatcher(int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    // Nothing is left to do, because create has already initialized both VST3 objects.
    case effOpen:
        return 0;
    case effClose:
        // This also ends the AEffect record that the host holds, as it is part of the wrapper. No
        // member may be touched afterwards, and the return uses a constant only.
        delete this;
        return 0;
    case effSetSampleRate:
        mSampleRate = opt;
        // The processor takes the rate only through setupProcessing, so a running one is stopped
        // and started again. An inactive one gets the new rate at its next resume.
        if (mActive)
        {
            suspend();
            resume();
        }
        return 0;
    case effSetBlockSize:
        mBlockSize = static_cast<std::int32_t>(value);
        // The block size goes through setupProcessing as well, so a running processor needs the
        // same restart.
        if (mActive)
        {
            suspend();
            resume();
        }
        return 0;
    case effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effProcessEvents:
        processEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case effGetParamName:
        // The name field is 8 bytes, so seven characters arrive. A host that wants the longer
        // title asks for the properties record.
        CopyText(ptr, paramTitle(index), 8);
        return 0;
    case kEffGetParameterProperties:
    {
        ParameterInfo info{};
        // Returning 0 tells the host that the record was not filled, and its memory is left
        // untouched.
        if (ptr == nullptr || mController == nullptr || index < 0 || index >= static_cast<int>(mParamIds.size()) ||
            mController->getParameterInfo(index, info) != kResultOk)
            return 0;
        FillProperties(info, *static_cast<ParameterProperties*>(ptr));
        return 1;
    }
    case effGetParamLabel:
    {
        // The label is the parameter's unit. When it cannot be read, an empty text is still
        // written, so the host does not show leftover bytes from its buffer.
        ParameterInfo info{};
        if (mController != nullptr && index >= 0 && index < static_cast<int>(mParamIds.size()) &&
            mController->getParameterInfo(index, info) == kResultOk)
            CopyText(ptr, ToAscii(info.units), 8);
        else
            CopyText(ptr, "", 8);
        return 0;
    }
    case effGetParamDisplay:
    {
        // The text is made from the value in the table and not from the controller's own, because
        // setParameter writes the table without telling the controller. The display therefore
        // matches what getParameter reports.
        String128 text{};
        if (mController != nullptr && index >= 0 && index < static_cast<int>(mParamIds.size()) &&
            mController->getParamStringByValue(mParamIds[static_cast<std::size_t>(index)],
                                               mParamValues[static_cast<std::size_t>(index)].load(), text) == kResultOk)
            CopyText(ptr, ToAscii(text), 8);
        else
            CopyText(ptr, "", 8);
        return 0;
    }
    case effCanBeAutomated:
    {
        // A parameter without the kCanAutomate flag answers 0, as does an index out of range.
        ParameterInfo info{};
        return mController != nullptr && index >= 0 && index < static_cast<int>(mParamIds.size()) &&
                       mController->getParameterInfo(index, info) == kResultOk &&
                       (info.flags & ParameterInfo::kCanAutomate) != 0
                   ? 1
                   : 0;
    }
    case effEditGetRect:
        return mEditor != nullptr && mEditor->GetRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return mEditor != nullptr && mEditor->Open(ptr) ? 1 : 0;
    case effEditClose:
        if (mEditor != nullptr)
            mEditor->Close();
        return 0;
    case effEditIdle:
        if (mEditor != nullptr)
            mEditor->Idle();
        return 0;
    case effGetChunk:
        return getChunk(static_cast<void**>(ptr));
    case effSetChunk:
        return setChunk(ptr, value);
    case effGetPlugCategory:
        return kPlugCategSynth;
    case effGetEffectName:
    case effGetProductString:
        CopyText(ptr, "Halx V3", 64);
        return 1;
    case effGetVendorString:
        CopyText(ptr, "Velmora", 64);
        return 1;
    case effGetVendorVersion:
        return 3311;
    case effGetVstVersion:
        return 2400;
    case effCanDo:
    {
        // In VST2 1 means yes, -1 means no and 0 means not known. Only the two event abilities are
        // confirmed, and every other text is answered with no.
        const char* text = static_cast<const char*>(ptr);
        if (text == nullptr)
            return 0;
        if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0)
            return 1;
        return -1;
    }
    case effGetProgram:
        // The record announces a single program, so its number is 0.
        return 0;
    case effGetProgramName:
        CopyText(ptr, "Default", 24);
        return 0;
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    default:
        return 0;
    }
}

std::intptr_t Vst2Wrapper::vendorSpecific(int index, std::intptr_t value, void* ptr, float /*opt*/)
{
    // The notifier that the controller was given in init also serves the calls coming from the
    // host. The float argument is not needed for them.
    return HandleHostVendorCall(&mNotifier, index, value, ptr);
}

std::intptr_t Vst2Wrapper::getChunk(void** data)
{
    if (data == nullptr || mComponent == nullptr)
        return 0;
    auto* stream = new ChunkStream();
    // Stays 0 when the component cannot give its state, and the host's pointer is then left as it
    // was.
    std::intptr_t size = 0;
    if (mComponent->getState(stream) == kResultOk)
    {
        // The host receives a pointer and not a copy, so the bytes move to a member that outlives
        // the stream. The pointer holds until the next successful getChunk or the end of the
        // wrapper.
        mChunk = stream->mBytes;
        *data = mChunk.data();
        size = static_cast<std::intptr_t>(mChunk.size());
    }
    stream->release();
    return size;
}

std::intptr_t Vst2Wrapper::setChunk(const void* data, std::intptr_t size)
{
    if (data == nullptr || size <= 0 || mComponent == nullptr)
        return 0;
    auto* stream = new ChunkStream(data, static_cast<std::size_t>(size));
    // The component is asked first. If it refuses the chunk, the controller and the value table
    // keep what they had.
    const bool ok = mComponent->setState(stream) == kResultOk;
    if (ok && mController != nullptr)
    {
        // Every reader leaves the position where it stopped, so the stream goes back to its start
        // before the next one.
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(stream);
        // The chunk is also the controller's state, as a VST3 host hands it over: the controller
        // holds the chunk's values when it returns, and the host reads them back at once.
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setState(stream);
        // getParameter reads the table, which would otherwise still hold the values from before
        // the chunk.
        RefreshParamValues();
    }
    stream->release();
    return ok ? 1 : 0;
}

void Vst2Wrapper::RefreshParamValues()
{
    // The controller can ask for a refresh through restartComponent while init is still running,
    // before the table exists.
    if (mController == nullptr || mParamValues == nullptr)
        return;
    for (std::size_t i = 0; i < mParamIds.size(); ++i)
        mParamValues[i].store(static_cast<float>(mController->getParamNormalized(mParamIds[i])));
}

void Vst2Wrapper::RefreshMidiMapping()
{
    // A controller without IMidiMapping leaves the table as it was, which after construction means
    // that no MIDI controller is mapped.
    IMidiMapping* mapping = nullptr;
    if (mController == nullptr ||
        mController->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)) != kResultOk ||
        mapping == nullptr)
        return;
    for (int16 channel = 0; channel < kMidiChannels; ++channel)
        for (CtrlNumber controller = 0; controller < kCountCtrlNumber; ++controller)
        {
            // Set anew for each slot, and again when the query fails, so an assignment that the
            // controller has withdrawn is cleared and does not linger.
            ParamID id = kNoParamId;
            if (mapping->getMidiControllerAssignment(0, channel, controller, id) != kResultTrue)
                id = kNoParamId;
            // Each channel has a row of kCountCtrlNumber slots, so controller 7 on channel 2 is
            // slot 2 * kCountCtrlNumber + 7; AddMappedChange uses the same formula. The slots are
            // stored one by one, so a lookup during a rebuild sees either the old or the new id of
            // its slot.
            mMidiMapping[static_cast<std::size_t>(channel * kCountCtrlNumber + controller)].store(id);
        }
    mapping->release();
}

// Expects a value already scaled to 0..1. Pitch bend joins two 7-bit halves for it: the centre, 0
// and 64, gives 64 << 7 = 8192, and 8192 / 16383 is about 0.50003. One change goes to three
// places: the block's change list, the value table and the queue to the controller.
void Vst2Wrapper::AddMappedChange(std::int32_t channel, std::int32_t controller, double value, std::int32_t offset)
{
    const ParamID id = mMidiMapping[static_cast<std::size_t>(channel * kCountCtrlNumber + controller)].load();
    // An unmapped controller is dropped here, before anything is stored or queued.
    if (id == kNoParamId)
        return;
    int32 index = 0;
    // A negative offset is moved to the start of the block.
    if (IParamValueQueue* queue = mChanges->addParameterData(id, index))
        queue->addPoint(std::max(0, offset), value, index);
    // The controller's host ids are the indexes of its parameter list.
    if (id < mParamIds.size() && mParamIds[id] == id)
        mParamValues[id].store(static_cast<float>(value));
    // The controller is not called from here, as this is the audio thread. The change waits in the
    // queue, and the signal raised afterwards has the message thread fetch it.
    mToController.push(MappedChange{id, static_cast<float>(value)});
    if (mControllerFeed != nullptr)
        mControllerFeed->Raise();
}

void Vst2Wrapper::processEvents(const VstEvents* events)
{
    if (events == nullptr)
        return;
    for (int i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        // Events of other kinds, such as system exclusive ones, are skipped, and so are empty
        // slots.
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // The status byte holds the message kind in its upper half and the channel in its lower:
        // 0x93 is a note on, 0x90, for channel 3. The cast to unsigned comes first because the
        // bytes are plain char, which may be signed.
        const std::uint8_t status = static_cast<std::uint8_t>(midi->midiData[0]) & 0xF0;
        const auto channel = static_cast<int16>(static_cast<std::uint8_t>(midi->midiData[0]) & 0x0F);
        const auto data1 = static_cast<std::uint8_t>(midi->midiData[1]) & 0x7F;
        const auto data2 = static_cast<std::uint8_t>(midi->midiData[2]) & 0x7F;
        Event e{};
        e.busIndex = 0;
        e.sampleOffset = midi->deltaFrames;
        // In MIDI a note on with velocity 0 means note off. It falls through to the next branch
        // and ends the note with a release velocity of 0.
        if (status == 0x90 && data2 > 0)
        {
            e.type = Event::kNoteOnEvent;
            e.noteOn.channel = channel;
            e.noteOn.pitch = static_cast<int16>(data1);
            // The 7-bit velocity becomes 0..1: 127 gives 1 and 64 gives about 0.504.
            e.noteOn.velocity = static_cast<float>(data2) / 127.0f;
            // VST2 has no note ids, and -1 says so; the note is then known by its channel and
            // pitch.
            e.noteOn.noteId = -1;
        }
        else if (status == 0x80 || status == 0x90)
        {
            e.type = Event::kNoteOffEvent;
            e.noteOff.channel = channel;
            e.noteOff.pitch = static_cast<int16>(data1);
            e.noteOff.velocity = static_cast<float>(data2) / 127.0f;
            e.noteOff.noteId = -1;
        }
        else if (status == 0xA0)
        {
            e.type = Event::kPolyPressureEvent;
            e.polyPressure.channel = channel;
            e.polyPressure.pitch = static_cast<int16>(data1);
            e.polyPressure.pressure = static_cast<float>(data2) / 127.0f;
            e.polyPressure.noteId = -1;
        }
        else
        {
            // Controllers, pitch bend and channel pressure reach the parameters the controller
            // maps them to; a program change is a data event the audio component reads.
            if (status == 0xB0)
                AddMappedChange(channel, data1, data2 / 127.0, midi->deltaFrames);
            else if (status == 0xE0)
                AddMappedChange(channel, kPitchBend, (data1 | (data2 << 7)) / 16383.0, midi->deltaFrames);
            else if (status == 0xD0)
                AddMappedChange(channel, kAfterTouch, data1 / 127.0, midi->deltaFrames);
            else if (status == 0xC0)
                mEvents->AddMidiData(midi->deltaFrames, static_cast<std::uint8_t>(midi->midiData[0]),
                                     static_cast<std::uint8_t>(data1));
            // These messages already have their place in the change list or the event list, and e
            // was given no type, so it must not be added as well.
            continue;
        }
        mEvents->addEvent(e);
    }
}

void Vst2Wrapper::processReplacing(float** inputs, float** outputs, int frames)
{
    if (mProcessor == nullptr || outputs == nullptr || frames <= 0)
        return;
    // While the effect is off the host still gets defined output, which is silence. The gathered
    // events and mapped changes are thrown away so that they do not sound late after a resume,
    // while mPending is not read and its changes wait for the first active block.
    if (!mActive)
    {
        for (int c = 0; c < mNumOutputs; ++c)
            if (outputs[c] != nullptr)
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        mEvents->Clear();
        mChanges->Clear();
        return;
    }
    Change change{};
    // These changes carry no sample position and take effect at offset 0. A later one replaces an
    // earlier one there: 0.2 followed by 0.7 for the same parameter leaves a single point of 0.7.
    while (mPending.pop(change))
    {
        if (change.mIndex < 0 || change.mIndex >= static_cast<int>(mParamIds.size()))
            continue;
        int32 index = 0;
        if (IParamValueQueue* queue = mChanges->addParameterData(mParamIds[static_cast<std::size_t>(change.mIndex)], index))
            queue->addPoint(0, change.mValue, index);
    }
    AudioBusBuffers outBus{};
    outBus.numChannels = mNumOutputs;
    outBus.channelBuffers32 = outputs;
    AudioBusBuffers inBus{};
    std::array<float*, 2> silentInputs{mSilence.data(), mSilence.data()};
    if (mNumInputs > 0)
    {
        inBus.numChannels = mNumInputs;
        inBus.channelBuffers32 = inputs != nullptr && frames <= static_cast<int>(mSilence.size()) ? inputs
                                                                                                  : silentInputs.data();
    }
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // Without input channels the processor is told of no input bus at all, and inBus goes unused.
    data.numInputs = mNumInputs > 0 ? 1 : 0;
    data.inputs = mNumInputs > 0 ? &inBus : nullptr;
    data.numOutputs = 1;
    data.outputs = &outBus;
    data.inputParameterChanges = mChanges.get();
    data.inputEvents = mEvents.get();
    mProcessor->process(data);
    // The lists belong to this block alone. Left in place, their notes would be played again in
    // the next one.
    mEvents->Clear();
    mChanges->Clear();
}

void Vst2Wrapper::setParameter(int index, float value)
{
    // As a VST3 host's values: NaN changes nothing, the rest is held within 0 to 1.
    if (index < 0 || index >= static_cast<int>(mParamIds.size()) || std::isnan(value))
        return;
    // NaN has to be sorted out before this, because the comparisons in clamp would let it through.
    // An infinite value ends at 0 or 1.
    value = std::clamp(value, 0.0f, 1.0f);
    // The table is written at once, so a getParameter right after this returns the new value
    // although the processor gets it only with the next active block.
    mParamValues[static_cast<std::size_t>(index)].store(value);
    mPending.push(Change{index, value});
}

float Vst2Wrapper::getParameter(int index)
{
    if (index < 0 || index >= static_cast<int>(mParamIds.size()))
        return 0.0f;
    // Reads the atomic table and does not ask the controller, so the answer does not depend on the
    // message thread.
    return mParamValues[static_cast<std::size_t>(index)].load();
}

} // namespace Velmora::WrapperLib
