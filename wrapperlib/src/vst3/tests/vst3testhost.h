/*
 * Implements host-side VST3 interfaces in memory, so a test can drive a plug-in and then read what
 * it did from public fields. Lifetimes come in two kinds: the stream, messages, host context and
 * recorders are counted and delete themselves on the last release, while the queues, changes and
 * events of a process block ignore counting and live as long as their owner. MakeParamMessage
 * packs a parameter into a message, and FakeController unpacks the same layout from messages the
 * component sends. Both recorders lock a mutex, so the plug-in may call them from several threads.
 */
#pragma once

// The host's side of VST3 for tests that drive an audio component or an edit controller
// directly: a stream, messages, the host context, a component handler, events, parameter
// changes and a process block. Used by the wrapper's tests, the engine host's and the bundle's.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PluginTest {

// The count starts at 1 for the creator, who gives that reference up with release, so these
// objects must come from new. With addRef, release, release it goes 1, 2, 1, 0. The new count is
// kept in a local because mRef is gone after the delete.
#define PLUGINTEST_REFCOUNT                                                                            \
    std::atomic<Steinberg::uint32> mRef{1};                                                            \
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRef; }                                  \
    Steinberg::uint32 PLUGIN_API release() override                                                    \
    {                                                                                                  \
        const Steinberg::uint32 n = --mRef;                                                            \
        if (n == 0)                                                                                    \
            delete this;                                                                               \
        return n;                                                                                      \
    }

// Shared queryInterface for objects with a single interface. The pointer handed out carries a new
// reference that the caller must release; an id other than Interface's or FUnknown's gives null
// and kNoInterface.
template <class Interface>
Steinberg::tresult QueryOne(Interface* self, const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
    {
        self->addRef();
        *obj = self;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

// A growable memory stream.
class ByteStream final : public Steinberg::IBStream
{
public:
    ByteStream() = default;
    explicit ByteStream(std::string bytes) : mBytes(std::move(bytes)) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::IBStream>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override
    {
        // A seek past the end makes this negative, which the max below turns into a read of
        // nothing. With 10 bytes, asking for 4 at position 8 gives 2; at position 12 available is
        // -2 and n is 0.
        const auto available = static_cast<Steinberg::int64>(mBytes.size()) - mPos;
        const auto n = static_cast<Steinberg::int32>(std::max<Steinberg::int64>(0, std::min<Steinberg::int64>(numBytes, available)));
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + mPos, static_cast<std::size_t>(n));
        mPos += n;
        if (numRead != nullptr)
            *numRead = n;
        // Reaching the end is no failure here: it shows only as a count below the one asked for,
        // so a reading loop must look at numRead.
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override
    {
        // Grows only when the write passes the end: 4 bytes at position 8 of 10 make it 12, while
        // 4 bytes at position 0 overwrite in place and keep the rest. A gap left by a seek past
        // the end is filled with zeros.
        if (static_cast<std::size_t>(mPos) + static_cast<std::size_t>(numBytes) > mBytes.size())
            mBytes.resize(static_cast<std::size_t>(mPos) + static_cast<std::size_t>(numBytes));
        std::memcpy(mBytes.data() + mPos, buffer, static_cast<std::size_t>(numBytes));
        mPos += numBytes;
        if (numWritten != nullptr)
            *numWritten = numBytes;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // A mode other than these two counts from the end, so -4 on 10 bytes gives 6.
        if (mode == kIBSeekSet)
            mPos = pos;
        else if (mode == kIBSeekCur)
            mPos += pos;
        else
            mPos = static_cast<Steinberg::int64>(mBytes.size()) + pos;
        if (result != nullptr)
            *result = mPos;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = mPos;
        return Steinberg::kResultOk;
    }
    std::string mBytes;
    // Reading and writing share this position, so a test that reads back what it has just written
    // must seek to 0 first.
    Steinberg::int64 mPos = 0;
};

// Stores only integers and binary data, each kind in its own map. The float and string calls
// refuse with kResultFalse and leave their outputs untouched, as does a lookup of an id that was
// not set.
class AttributeList final : public Steinberg::Vst::IAttributeList
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::Vst::IAttributeList>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override
    {
        mInts[id] = value;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override
    {
        auto it = mInts.find(id);
        if (it == mInts.end())
            return Steinberg::kResultFalse;
        value = it->second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString(AttrID, const Steinberg::Vst::TChar*) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getString(AttrID, Steinberg::Vst::TChar*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 size) override
    {
        // Copies the bytes with their count, so zeros inside them survive and the caller may free
        // its buffer afterwards. Setting an id again replaces its bytes.
        mBinary[id].assign(static_cast<const char*>(data), size);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& size) override
    {
        auto it = mBinary.find(id);
        if (it == mBinary.end())
            return Steinberg::kResultFalse;
        // Points into the stored string, not at a copy. It holds until the same id is set again or
        // the list is deleted, so a receiver must copy what it wants to keep.
        data = it->second.data();
        size = static_cast<Steinberg::uint32>(it->second.size());
        return Steinberg::kResultOk;
    }
    std::map<std::string, Steinberg::int64> mInts;
    std::map<std::string, std::string> mBinary;
};

class Message final : public Steinberg::Vst::IMessage
{
public:
    // The list's first reference belongs to the message and is given back in the destructor. A
    // list that someone else has addRef'd outlives the message.
    Message() : mAttributes(new AttributeList()) {}
    ~Message() { mAttributes->release(); }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::Vst::IMessage>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
    // The text is copied and null becomes an empty string, so getMessageID never returns null.
    void PLUGIN_API setMessageID(Steinberg::FIDString id) override { mId = id != nullptr ? id : ""; }
    // Lends the list without adding a reference, so the caller must not release it on its own
    // account.
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return mAttributes; }
    std::string mId;
    AttributeList* mAttributes;
};

// Host context: creates messages and attribute lists.
class HostApplication final : public Steinberg::Vst::IHostApplication
{
public:
    // Keeps the pointer, not the text, so the name must outlive this object, as a string literal
    // does.
    explicit HostApplication(const char* name = "Halx test host") : mName(name) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::Vst::IHostApplication>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        const char* text = mName;
        for (int i = 0; i < 128; ++i)
        {
            // Widens one char to one TChar, which suits ASCII names. The zero is written before
            // the loop stops, so the default name of 14 characters fills 15 elements.
            name[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
            if (text[i] == 0)
                break;
        }
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override
    {
        // The class id and the interface id must both name the same interface. The new object's
        // first reference passes to the caller, so none is added here.
        if (Steinberg::FUnknownPrivate::iidEqual(cid, Steinberg::Vst::IMessage::iid) &&
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IMessage::iid))
        {
            *obj = static_cast<Steinberg::Vst::IMessage*>(new Message());
            return Steinberg::kResultOk;
        }
        if (Steinberg::FUnknownPrivate::iidEqual(cid, Steinberg::Vst::IAttributeList::iid) &&
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IAttributeList::iid))
        {
            *obj = static_cast<Steinberg::Vst::IAttributeList*>(new AttributeList());
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kResultFalse;
    }

private:
    const char* mName;
};

// "velmorawrapperlibmsg" / "setInternalParam": u32 id, u32 size, payload.
inline Message* MakeParamMessage(std::uint32_t id, const void* payload, std::uint32_t size)
{
    // The returned message carries one reference, which the caller must release.
    auto* message = new Message();
    message->setMessageID("velmorawrapperlibmsg");
    // A 4-byte float makes 12 bytes: the id at offset 0, the size (4) at offset 4 and the payload
    // at offset 8. Both numbers are copied in the machine's own byte order.
    std::string bytes(8 + size, '\0');
    std::memcpy(bytes.data(), &id, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    // A message without a payload may pass a null pointer, and is then just the 8-byte header.
    if (size > 0)
        std::memcpy(bytes.data() + 8, payload, size);
    message->mAttributes->setBinary("setInternalParam", bytes.data(), static_cast<Steinberg::uint32>(bytes.size()));
    return message;
}

// A controller stand-in: records what the component sends.
class FakeController final : public Steinberg::Vst::IConnectionPoint
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        const void* data = nullptr;
        Steinberg::uint32 size = 0;
        // The message id is not looked at, only the attribute. A message without it, or with less
        // than the 8-byte header, is dropped but still answered with kResultOk.
        if (message->getAttributes()->getBinary("setInternalParam", data, size) == Steinberg::kResultOk && size >= 8)
        {
            std::uint32_t id = 0;
            std::memcpy(&id, data, 4);
            const std::lock_guard<std::mutex> lock(mMutex);
            // The payload length comes from the attribute's size, not from the size field in the
            // header: 12 bytes leave a payload of 4. It is copied because data belongs to the
            // message's list.
            mReceived.emplace_back(id, std::string(static_cast<const char*>(data) + 8, size - 8));
        }
        return Steinberg::kResultOk;
    }
    // Gives the values sent for the id in order of arrival. Payloads that are not exactly 4 bytes
    // long are skipped, and those that are get read as a float whatever the sender meant by them.
    std::vector<float> FloatsFor(std::uint32_t id)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        std::vector<float> values;
        for (const auto& [sent, bytes] : mReceived)
            if (sent == id && bytes.size() == 4)
            {
                float v = 0.0f;
                std::memcpy(&v, bytes.data(), 4);
                values.push_back(v);
            }
        return values;
    }
    std::mutex mMutex;
    std::vector<std::pair<std::uint32_t, std::string>> mReceived;
};

// Host side of the edit controller: records performEdit and restartComponent (from any thread).
class ComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return QueryOne<Steinberg::Vst::IComponentHandler>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Edits are appended and earlier ones stay, which is why EditedValue searches from the
        // back for the latest.
        mEdits.emplace_back(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mRestarts.push_back(flags);
        // Tests only the flag, not the calling thread, so a restart from another thread while the
        // test is inside its call counts too.
        if (mInHostCall.load())
            ++mRestartsInHostCall;
        return Steinberg::kResultOk;
    }
    // The last value the plug-in gave the host for the parameter, -1 when none.
    double EditedValue(Steinberg::Vst::ParamID id)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (auto edit = mEdits.rbegin(); edit != mEdits.rend(); ++edit)
            if (edit->first == id)
                return edit->second;
        // Normalized VST3 values lie between 0 and 1, so -1 cannot be mistaken for one.
        return -1.0;
    }
    // Restarts that told the host the MIDI controller assignments changed.
    int MappingRestarts()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(std::count_if(mRestarts.begin(), mRestarts.end(), [](Steinberg::int32 flags) {
            // The flags are a bit mask: a restart that reports other changes together with this
            // one still counts, once.
            return (flags & Steinberg::Vst::kMidiCCAssignmentChanged) != 0;
        }));
    }
    // Guards both vectors below. A test that reads them directly while plug-in threads still run
    // must hold it, but must not call the methods above meanwhile, since they lock it themselves
    // and it is not recursive.
    std::mutex mMutex;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> mEdits;
    std::vector<Steinberg::int32> mRestarts;
    // Set by a test while it is inside a call into the controller, as a host holding its own
    // locks there: the restarts asked for meanwhile are counted.
    std::atomic<bool> mInHostCall{false};
    std::atomic<int> mRestartsInHostCall{0};
};

// The process block's objects live in the block (no reference counting); each keeps room
// reserved, so a test refilling them within that room allocates nothing.
#define PLUGINTEST_NO_REFCOUNT                                                                         \
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override           \
    {                                                                                                  \
        *obj = nullptr;                                                                                \
        return Steinberg::kNoInterface;                                                                \
    }                                                                                                  \
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }                                       \
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

class ParamQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    // Points stay in the order they were added and are not sorted by offset, so a test that needs
    // rising offsets must add them that way. The 65th point makes the queue allocate.
    explicit ParamQueue(Steinberg::Vst::ParamID id = 0) : mId(id) { mPoints.reserve(64); }
    PLUGINTEST_NO_REFCOUNT
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        offset = mPoints[static_cast<std::size_t>(index)].first;
        value = mPoints[static_cast<std::size_t>(index)].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        index = getPointCount();
        mPoints.emplace_back(offset, value);
        return Steinberg::kResultOk;
    }
    Steinberg::Vst::ParamID mId;
    std::vector<std::pair<Steinberg::int32, double>> mPoints;
};

class ParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
    // The queue pointers handed out below lead into this vector, so they stay valid only while it
    // does not reallocate, which the reserved room prevents up to 2048 queues.
    ParamChanges() { mQueues.reserve(2048); }
    PLUGINTEST_NO_REFCOUNT
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                 Steinberg::int32& index) override
    {
        index = getParameterCount();
        mQueues.emplace_back(id);
        return &mQueues.back();
    }
    // A point in the parameter's queue (made when it has none).
    void Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value)
    {
        // The search keeps repeated calls in one queue: adding id 7 twice gives a single queue
        // with two points, in call order.
        for (auto& queue : mQueues)
            if (queue.mId == id)
            {
                queue.mPoints.emplace_back(offset, value);
                return;
            }
        mQueues.emplace_back(id);
        mQueues.back().mPoints.emplace_back(offset, value);
    }
    // Empties every queue but keeps them (no allocation when refilled within their room).
    void ClearPoints()
    {
        // Emptied queues still count in getParameterCount, so the plug-in sees parameters with no
        // points until Add refills them.
        for (auto& queue : mQueues)
            queue.mPoints.clear();
    }
    std::vector<ParamQueue> mQueues;
};

class EventList : public Steinberg::Vst::IEventList
{
public:
    EventList() { mEvents.reserve(2048); }
    PLUGINTEST_NO_REFCOUNT
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kResultFalse;
        e = mEvents[static_cast<std::size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
    {
        // Copies the event struct alone. The bytes of a data event added this way stay with the
        // caller and must live as long as the event is read.
        mEvents.push_back(e);
        return Steinberg::kResultOk;
    }
    // A note on channel 0 without a note id (-1).
    void Note(bool on, std::int32_t offset, std::int16_t pitch, float velocity = 0.8f)
    {
        // Zeroed first, so fields not set below, such as the channel and the bus index, are 0.
        Steinberg::Vst::Event e{};
        e.type = on ? Steinberg::Vst::Event::kNoteOnEvent : Steinberg::Vst::Event::kNoteOffEvent;
        e.sampleOffset = offset;
        if (on)
        {
            e.noteOn.pitch = pitch;
            e.noteOn.velocity = velocity;
            e.noteOn.noteId = -1;
        }
        else
        {
            e.noteOff.pitch = pitch;
            e.noteOff.velocity = 0.0f;
            e.noteOff.noteId = -1;
        }
        mEvents.push_back(e);
    }
    void NoteOn(std::int32_t offset, std::int16_t channel, std::int16_t pitch, float velocity)
    {
        Steinberg::Vst::Event e{};
        e.type = Steinberg::Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.channel = channel;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        mEvents.push_back(e);
    }
    void NoteOff(std::int32_t offset, std::int16_t channel, std::int16_t pitch, float velocity = 0.0f)
    {
        Steinberg::Vst::Event e{};
        e.type = Steinberg::Vst::Event::kNoteOffEvent;
        e.sampleOffset = offset;
        e.noteOff.channel = channel;
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = velocity;
        mEvents.push_back(e);
    }
    // A system-exclusive message (the list keeps its bytes).
    void Data(std::int32_t offset, std::vector<std::uint8_t> bytes)
    {
        // Stored before the event is built, so that the event points at the list's own bytes. When
        // mBytes grows, the inner vectors are moved and keep their buffers, so pointers in earlier
        // events stay valid.
        mBytes.push_back(std::move(bytes));
        Steinberg::Vst::Event e{};
        e.type = Steinberg::Vst::Event::kDataEvent;
        e.sampleOffset = offset;
        e.data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
        e.data.size = static_cast<Steinberg::uint32>(mBytes.back().size());
        e.data.bytes = mBytes.back().data();
        mEvents.push_back(e);
    }
    std::vector<Steinberg::Vst::Event> mEvents;
    // Data events in mEvents point into these buffers, so the two must be emptied together.
    std::vector<std::vector<std::uint8_t>> mBytes;
};

// One process block: a stereo output, a stereo input when inputs is 2, the events and
// parameter changes, 48 kHz at 120 BPM.
struct Block
{
    explicit Block(std::int32_t samples, std::int32_t inputs = 0)
        : mLeft(static_cast<std::size_t>(samples)), mRight(static_cast<std::size_t>(samples)),
          mInLeft(static_cast<std::size_t>(samples)), mInRight(static_cast<std::size_t>(samples))
    {
        // These pointers, and those in mData, lead into this object itself. The block must not be
        // copied or moved, nor its sample vectors resized, or the plug-in would be given the old
        // memory.
        mOutPtrs = {mLeft.data(), mRight.data()};
        mInPtrs = {mInLeft.data(), mInRight.data()};
        mOutBus.numChannels = 2;
        mOutBus.channelBuffers32 = mOutPtrs.data();
        mInBus.numChannels = inputs;
        mInBus.channelBuffers32 = mInPtrs.data();
        mData.numSamples = samples;
        mData.symbolicSampleSize = Steinberg::Vst::kSample32;
        mData.numOutputs = 1;
        mData.outputs = &mOutBus;
        // With 0 inputs the plug-in sees no input bus at all, rather than one without channels.
        // Only two input pointers exist, so inputs must stay within 0 to 2.
        mData.numInputs = inputs > 0 ? 1 : 0;
        mData.inputs = inputs > 0 ? &mInBus : nullptr;
        // Only the input side is connected. The output changes and output events stay null, so the
        // plug-in gets nowhere to write them.
        mData.inputParameterChanges = &mChanges;
        mData.inputEvents = &mEvents;
        mContext.sampleRate = 48000.0;
        mContext.tempo = 120.0;
        // Only the tempo is flagged as valid, and the transport is not flagged as playing. At
        // these settings a quarter note lasts 24000 samples.
        mContext.state = Steinberg::Vst::ProcessContext::kTempoValid;
        mData.processContext = &mContext;
    }
    // Gives the largest absolute sample of both output channels from from up to, but not
    // including, to. The default for to is the largest size_t, so the block's end stops the loop:
    // from 100 in a block of 512 covers 100 to 511. An empty range gives 0.
    float Peak(std::size_t from = 0, std::size_t to = ~std::size_t{0}) const
    {
        float peak = 0.0f;
        for (std::size_t i = from; i < mLeft.size() && i < to; ++i)
            peak = std::max({peak, std::fabs(mLeft[i]), std::fabs(mRight[i])});
        return peak;
    }
    // Silences the input only; the outputs keep what was last written to them.
    void ClearInput()
    {
        std::fill(mInLeft.begin(), mInLeft.end(), 0.0f);
        std::fill(mInRight.begin(), mInRight.end(), 0.0f);
    }
    std::vector<float> mLeft, mRight, mInLeft, mInRight;
    std::array<float*, 2> mOutPtrs{}, mInPtrs{};
    Steinberg::Vst::AudioBusBuffers mOutBus{}, mInBus{};
    ParamChanges mChanges;
    EventList mEvents;
    Steinberg::Vst::ProcessContext mContext{};
    Steinberg::Vst::ProcessData mData{};
};

} // namespace PluginTest
