/*
 * Surrounds the engine host with what a test needs: a log capture, a fixed instrument description,
 * a fake audio component, bare VST3 message objects and readers for the mock engine's trace.
 * BuildInstrument puts descriptors at the indexes named in Layout, and FakeAudioComponent builds
 * its control ids from the same constants, so the two must change together. Values the host stores
 * land in maps keyed by parameter id, and what it sends to the controller is appended to lists,
 * which tests inspect directly. Only the log sink locks its data; the other fakes hold plain
 * containers, to be read when no other thread is storing.
 */
#pragma once

// Fakes of the audio component and of the host's VST3 objects for the engine host tests.

#include "basictools/clog.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/mocktrace.h"
#include "wrapperlib/src/velmoraprocessor/pluginhandler.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"
#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace HostTest {

using namespace Velmora;
using namespace Velmora::WrapperLib;

// Folder of the mock engines (shaped like the bundle) and the real bundle.
inline const std::string kMockBundle = HALX_MOCK_BUNDLE;
// The binaries sit in the bundle's folder for 64-bit Linux, which ties these paths to that
// platform.
inline const std::string kMockBin = std::string(HALX_MOCK_BUNDLE) + "/Contents/x86_64-linux";
inline const std::string kRealBundle = HALX_REAL_BUNDLE;
inline const std::string kRealBin = std::string(HALX_REAL_BUNDLE) + "/Contents/x86_64-linux";

// Lets every level of the host's categories through (once per process).
inline void EnableAllLevels()
{
    // The function-local static runs the lambda on the first call only, and the language makes
    // concurrent first callers wait until it has finished.
    static const bool done = [] {
        // One file per process: CTest runs several test processes at once.
        const std::string path =
            std::string(HALX_MOCK_BUNDLE) + "/../hosttests_log_" + std::to_string(::getpid()) + ".conf";
        std::FILE* file = std::fopen(path.c_str(), "w");
        // A failed open is not retried: the static is initialised all the same, and the levels
        // stay as they were.
        if (file == nullptr)
            return false;
        for (const char* category : {"parameters", "message", "internal", "state", "process", "external", "init",
                                     "description", "midi", "exit", "param"})
            std::fprintf(file, "%s debug\n", category);
        // Closing flushes the buffered lines, so the file is complete before Configure gets its
        // path.
        std::fclose(file);
        CLog::GetInstance()->Configure(path, "", false);
        // The file exists only for the duration of Configure, so nothing may count on reading this
        // path later.
        std::remove(path.c_str());
        return true;
    }();
    (void)done;
}

// Captures log lines for as long as the object lives. Keep one at a time: the destructor sets the
// output to null and does not restore an earlier sink, so a nested one would leave the outer sink
// detached.
class LogSink : public CLog::Output
{
public:
    LogSink()
    {
        EnableAllLevels();
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogSink() override { CLog::GetInstance()->SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        // The lock lets a line arrive from another thread while the test searches the list.
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Counts matching lines, not matches: a line that holds the text twice adds one.
    int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int n = 0;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    // Lines of one level ("error", "notice" ...), joined, for failure messages.
    std::string LinesAt(const std::string& level) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string text;
        // A line belongs to a level when "| " and the level name stand somewhere in it, so "error"
        // selects lines with "| error". It is a plain text search, and a shortened level name
        // would match as well.
        for (const auto& line : mLines)
            if (line.find("| " + level) != std::string::npos)
                text += line + "\n";
        return text;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    // Mutable so that the const search methods can lock it.
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Layout of the test instrument (the same in every slot).
namespace Layout {
constexpr std::uint32_t kGain = 0;       // "Gain", continuous
constexpr std::uint32_t kMode = 1;       // "Mode", three items, engine values 0, 2, 4 of 5
constexpr std::uint32_t kMeter = 2;      // "Meter", engine listener
constexpr std::uint32_t kLocal = 3;      // not transmitted to the engine
// The 17 controls take indexes 4 to 20, which is why the helpers start at 21.
constexpr std::uint32_t kProgramChange = 4; // first of the 17 "VST" controls
constexpr std::uint32_t kFirstHelper = 21;  // 2080 MIDI CC helpers
constexpr std::uint32_t kNbVst = kFirstHelper + kMidiCCHelperCount;
// internal indexes
constexpr std::uint32_t kMidiChannel = 3;
constexpr std::uint32_t kBlob = 4;
constexpr std::uint32_t kCpu = 5;
constexpr std::uint32_t kPresetLoading = 6;
constexpr std::uint32_t kStateSync = 7;
// 128 notes from here take internal indexes 10 to 137, so the slot controls at 140 do not overlap
// them.
constexpr std::uint32_t kKeyboardNote1 = 10;
// Five controls per slot: slot 1 has 140 to 144 and slot 2 has 145 to 149, which makes kNbInternal
// 150.
constexpr std::uint32_t kSlotControls = 140; // 10 controls: slot 1 low, high, channel, transpose, octave; slot 2 ...
constexpr std::uint32_t kNbInternal = kSlotControls + 10;
} // namespace Layout

// An empty engine name marks a parameter that stays on the wrapper's side: mTransmitToEngine
// follows from the name alone. Such callers pass -1 as the processor id.
inline ParamDescriptor MakeDesc(const std::string& name, const std::string& engineName, std::int32_t processorId)
{
    ParamDescriptor desc;
    desc.mName = name;
    desc.mProcessorParamName = engineName;
    desc.mProcessorId = processorId;
    desc.mTransmitToEngine = !engineName.empty();
    desc.mData = ParamValue(0.0f);
    return desc;
}

// Makes a discrete parameter whose items are the numbers 0 to count - 1, with equal texts and
// engine values. MakeDesc gets no engine name, so it is not transmitted.
inline ParamDescriptor MakeItems(const std::string& name, std::size_t count)
{
    ParamDescriptor desc = MakeDesc(name, "", -1);
    desc.mIsDiscrete = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        desc.mDiscreteValues.push_back(std::to_string(i));
        desc.mDiscreteProcessorValues.push_back(static_cast<std::int32_t>(i));
    }
    return desc;
}

// Fills an instrument description for engine processor processorId.
inline void BuildInstrument(InstrumentParamDesc& desc, std::int32_t processorId)
{
    // Resetting first drops descriptors left from an earlier call. From here on the push order
    // defines the VST indexes and must follow Layout.
    desc = InstrumentParamDesc{};
    desc.mVstParamDescriptors.push_back(MakeDesc("Gain", "Gain", processorId));
    ParamDescriptor mode = MakeDesc("Mode", "Mode", processorId);
    mode.mIsDiscrete = true;
    mode.mDiscreteValues = {"A", "B", "C"};
    // The engine values skip 1 and 3, so an item's position differs from its engine value: "B" is
    // item 1 but engine value 2, which is 2 / 4 = 0.5 of the engine's range.
    mode.mDiscreteProcessorValues = {0, 2, 4};
    desc.mVstParamDescriptors.push_back(mode);
    ParamDescriptor meter = MakeDesc("Meter", "Meter", processorId);
    meter.mEngineListener = true;
    desc.mVstParamDescriptors.push_back(meter);
    desc.mVstParamDescriptors.push_back(MakeDesc("Local", "", -1));
    for (int i = 0; i < 17; ++i)
        desc.mVstParamDescriptors.push_back(MakeDesc(i == 0 ? "VST_ProgramChange" : "VST_" + std::to_string(i), "", -1));
    // By now 4 + 17 = 21 descriptors are in the list, so the first helper lands on
    // Layout::kFirstHelper. Adding a control above shifts the helpers and needs the constant
    // changed too.
    for (std::uint32_t i = 0; i < kMidiCCHelperCount; ++i)
        desc.mVstParamDescriptors.push_back(MakeDesc("CC_" + std::to_string(i), "", -1));
    desc.mFirstMIDIHelper = Layout::kFirstHelper;

    auto& internal = desc.mInternalParamDescriptors;
    internal.resize(Layout::kNbInternal);
    // Each index first gets a plain descriptor that is not transmitted, then the lines below
    // replace some of them. The order matters: this loop would overwrite anything set before it.
    // kCpu and kStateSync keep the plain one.
    for (std::uint32_t i = 0; i < Layout::kNbInternal; ++i)
        internal[i] = MakeDesc("Internal" + std::to_string(i), "", -1);
    internal[Layout::kMidiChannel] = MakeItems("MIDI Channel", 17);
    ParamDescriptor blob = MakeDesc("Blob", "Blob", processorId);
    // A null pointer with a size asks for a 16-byte data value, the size the mock engine reports
    // for its "Blob" parameter.
    blob.mData.SetData(nullptr, 16);
    internal[Layout::kBlob] = blob;
    internal[Layout::kPresetLoading] = MakeDesc("PresetLoading", "PresetLoading", processorId);
    internal[Layout::kPresetLoading].mFlags.set(kIgnoreOnLoad);
    // Names count from 1 while indexes count from 0: n = 0 gives "KeyboardNote1" at index 10.
    for (std::uint32_t n = 0; n < 128; ++n)
        internal[Layout::kKeyboardNote1 + n] = MakeDesc("KeyboardNote" + std::to_string(n + 1), "", -1);
    for (int s = 0; s < 2; ++s)
    {
        // s = 0 gives base 140 and s = 1 gives base 145, so the last entry, 145 + 4 = 149, just
        // fits in kNbInternal. Both slots' controls live in the same description.
        const std::uint32_t base = Layout::kSlotControls + 5 * static_cast<std::uint32_t>(s);
        const std::string prefix = "Slot" + std::to_string(s + 1) + "_";
        internal[base + 0] = MakeItems(prefix + "LowNote", 128);
        internal[base + 1] = MakeItems(prefix + "HighNote", 128);
        internal[base + 2] = MakeItems(prefix + "MidiChannel", 17);
        internal[base + 3] = MakeItems(prefix + "Transpose", 25);
        internal[base + 4] = MakeItems(prefix + "TransposeOctave", 7);
    }
}

// Builds the id of a VST parameter. The index must stay below kParamIdSlotStride, or the id would
// fall into the next slot's range.
inline std::uint32_t Vst(std::uint32_t slot, std::uint32_t index)
{
    return slot * kParamIdSlotStride + index;
}
// The flag keeps internal ids apart from VST ids with the same slot and index, so both kinds can
// share one map in FakeAudioComponent.
inline std::uint32_t Internal(std::uint32_t slot, std::uint32_t index)
{
    return (slot * kParamIdSlotStride + index) | kInternalParamFlag;
}

// Serves the assignments a test puts into mEntries and notes each conversion the host asks for in
// mCalls.
class FakeMidiAssignments : public IMidiAssignments
{
public:
    MidiAssignmentEntry GetAssignment(std::uint32_t place) const override
    {
        // A place without an entry yields a default MidiAssignmentEntry, not an error.
        auto it = mEntries.find(place);
        return it != mEntries.end() ? it->second : MidiAssignmentEntry{};
    }
    bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                            float& inOutValue) override
    {
        // Recorded before the decision, so refused conversions show up in mCalls as well.
        mCalls.push_back({controller, channel, mode});
        if (mode == 3)
        {
            // An input of 0.25 comes out as 0.75, which a test can tell from the raw controller
            // value. The current value plays no part in this mode.
            inOutValue = 1.0f - value; // a recognisable conversion
            return true;
        }
        // Pick-up: the controller takes over only when it comes near the current value.
        if (std::abs(value - inOutValue) < 0.1f)
        {
            // With a current value of 0.5, an input of 0.55 is accepted (distance 0.05).
            inOutValue = value;
            return true;
        }
        // A refused input, such as 0.7 against a current 0.5, leaves inOutValue untouched.
        return false;
    }
    std::map<std::uint32_t, MidiAssignmentEntry> mEntries;
    std::vector<std::array<std::int32_t, 3>> mCalls;
};

// The audio component: values by id, control ids, what reached the controller.
class FakeAudioComponent : public IAudioComponent
{
public:
    FakeAudioComponent()
    {
        // The array starts out zeroed, but 0 is a real id, Vst(0, 0), so unused entries must be
        // set to kNoParamId explicitly.
        for (auto& row : mControls)
            row.fill(kNoParamId);
        for (std::uint32_t slot = 0; slot < 3; ++slot)
        {
            mControls[slot][kSlotControlKeyboardNote1] = Internal(slot, Layout::kKeyboardNote1);
            mControls[slot][kSlotControlPresetLoading] = Internal(slot, Layout::kPresetLoading);
        }
        // Only row 0 has the state synchronisation control and the slot controls below; asking for
        // them in rows 1 and 2 gives kNoParamId.
        mControls[0][kSlotControlStateSynchronisation] = Internal(0, Layout::kStateSync);
        // Relies on the ten entries from kSlotControlLowNote being consecutive and in the order
        // BuildInstrument uses from kSlotControls.
        for (std::uint32_t k = 0; k < 10; ++k)
            mControls[0][kSlotControlLowNote + k] = Internal(0, Layout::kSlotControls + k);
        mProxy.InitMainSlot();
        // The constructing thread counts as the main thread in NoteStoreThread, so create the
        // component on the thread that is meant to store values.
        mMainThread = std::this_thread::get_id();
    }

    InstrumentParamDescProxy* GetParamDescriptorsProxy() override { return &mProxy; }
    std::uint32_t GetSlotControlId(std::uint32_t row, std::uint32_t entry) const override
    {
        // Rows and entries out of range are answered with kNoParamId, the same as an unassigned
        // control.
        return row < 3 && entry < kSlotControlCount ? mControls[row][entry] : kNoParamId;
    }
    float GetVstParameterValue(std::uint32_t id) override
    {
        auto it = mValues.find(id);
        // An id that was never stored reads as 0, so use mValues to tell "unset" from "set to 0".
        return it != mValues.end() ? it->second : 0.0f;
    }
    bool SetVstValue(std::uint32_t id, float value, std::int32_t origin) override
    {
        NoteStoreThread();
        mValues[id] = value;
        // Only the origin of the latest store is kept for each id.
        mOrigins[id] = origin;
        return true;
    }
    bool GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size) override
    {
        // Data blocks are looked up before floats, so an id present in both maps answers with its
        // block. The pointer handed out leads into this object's storage; a later store to the
        // same id can change or move what it points to.
        auto it = mData.find(id);
        if (it != mData.end())
        {
            data = it->second.data();
            size = it->second.size();
            return true;
        }
        auto value = mValues.find(id);
        if (value == mValues.end())
            return false;
        // A float is exposed as its four raw bytes, the same form in which SetInternalValue takes
        // it.
        data = &value->second;
        size = 4;
        return true;
    }
    bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t origin) override
    {
        NoteStoreThread();
        mOrigins[id] = origin;
        // The size alone picks the store: four bytes are kept as a float that the value getters
        // can return, and other sizes are kept as a block.
        if (size == 4)
        {
            float value = 0.0f;
            // Copying the bytes avoids any demand on the alignment of data.
            std::memcpy(&value, data, 4);
            mValues[id] = value;
        }
        else
            mData[id].assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return true;
    }
    float GetParamValueAsFloat(std::uint32_t id) override { return GetVstParameterValue(id); }
    void CollectSlotParamsForControl(std::uint32_t controlId, std::vector<std::uint32_t>& outIds) override
    {
        // Appends to outIds without clearing it, and adds nothing for a control without links.
        auto it = mLinked.find(controlId);
        if (it != mLinked.end())
            for (std::uint32_t id : it->second)
                outIds.push_back(id);
    }
    bool HasProcessed() const override { return mHasProcessed; }
    int GetStateSyncStatus() const override { return mSyncStatus; }
    bool IsStateLoading() const override { return mStateLoading; }
    bool IsControllerConnected() const override { return mConnected; }
    bool SendParamDataToController(const void* data, std::uint32_t size, std::uint32_t paramId) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The bytes are copied, so the caller may reuse its buffer at once and the test can read
        // them later.
        mSent.emplace_back(paramId, std::vector<std::uint8_t>(bytes, bytes + size));
        return true;
    }
    bool SendEngineValueToController(std::uint32_t slot, std::int32_t index) override
    {
        // Each request is recorded whatever the answer is; the test chooses the answer through
        // mEngineValueChanged.
        mEngineValueRequests.emplace_back(slot, index);
        return mEngineValueChanged;
    }
    ParamMappingMgr* GetControllerMappingMgr() override { return mMapping; }
    IMidiAssignments* GetMidiAssignments() override { return &mMidi; }

    // Floats sent to the controller for an id, in order.
    std::vector<float> SentFloats(std::uint32_t id) const
    {
        // Messages for the id that are not four bytes long are left out, so data blocks never
        // appear as floats.
        std::vector<float> values;
        for (const auto& [sentId, bytes] : mSent)
            if (sentId == id && bytes.size() == 4)
            {
                float value = 0.0f;
                std::memcpy(&value, bytes.data(), 4);
                values.push_back(value);
            }
        return values;
    }

    // Called by both setters, so a test can check that values are stored from the main thread
    // only.
    void NoteStoreThread()
    {
        if (std::this_thread::get_id() != mMainThread)
            ++mStoresFromOtherThreads;
    }

    InstrumentParamDescProxy mProxy;
    // One row per slot, 0 to 2, indexed by the kSlotControl constants.
    std::array<std::array<std::uint32_t, kSlotControlCount>, 3> mControls{};
    std::map<std::uint32_t, float> mValues;
    std::map<std::uint32_t, std::int32_t> mOrigins;
    std::map<std::uint32_t, std::vector<std::uint8_t>> mData;
    std::map<std::uint32_t, std::vector<std::uint32_t>> mLinked;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> mSent;
    std::vector<std::pair<std::uint32_t, std::int32_t>> mEngineValueRequests;
    FakeMidiAssignments mMidi;
    // Null until a test sets it, as it is before a controller's mapping manager is supplied.
    ParamMappingMgr* mMapping = nullptr;
    bool mHasProcessed = false;
    int mSyncStatus = 0;
    bool mStateLoading = false;
    bool mConnected = true;
    bool mEngineValueChanged = false; // what SendEngineValueToController answers
    std::thread::id mMainThread;
    int mStoresFromOtherThreads = 0;
};

// --- VST3 host objects ------------------------------------------------------------------------

using PluginTest::EventList;
using PluginTest::ParamChanges;
using PluginTest::ParamQueue;

// A message and its attribute list as the engine host receives them, on the test's stack and
// without reference counting; they can lack an id or a list (the wrapper's reference-counted
// PluginTest::Message is what a host creates for the plug-in).
class AttributeList : public Steinberg::Vst::IAttributeList
{
public:
    using AttrID = Steinberg::Vst::IAttributeList::AttrID;
    // Only the binary attributes work in this list; the other types refuse both reading and
    // writing.
    Steinberg::tresult PLUGIN_API setInt(AttrID, Steinberg::int64) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getInt(AttrID, Steinberg::int64&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString(AttrID, const Steinberg::Vst::TChar*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getString(AttrID, Steinberg::Vst::TChar*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 size) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The key is a copy of the id's text, so a lookup matches by content and not by pointer.
        // Setting an id again replaces its bytes.
        mBinary[id] = std::vector<std::uint8_t>(bytes, bytes + size);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& size) override
    {
        auto it = mBinary.find(id);
        if (it == mBinary.end())
            return Steinberg::kResultFalse;
        // The pointer leads into the map's vector and holds until the same id is set again or the
        // list goes away.
        data = it->second.data();
        size = static_cast<Steinberg::uint32>(it->second.size());
        return Steinberg::kResultOk;
    }
    PLUGINTEST_NO_REFCOUNT
    std::map<std::string, std::vector<std::uint8_t>> mBinary;
};

class Message : public Steinberg::Vst::IMessage
{
public:
    // Gives null until an id is set, which lets a test pass a message without one.
    Steinberg::FIDString PLUGIN_API getMessageID() override { return mHasId ? mId.c_str() : nullptr; }
    void PLUGIN_API setMessageID(Steinberg::FIDString id) override
    {
        // A null id takes the message back to having none.
        mHasId = id != nullptr;
        mId = id != nullptr ? id : "";
    }
    // Setting mNoList makes the message answer as one without attributes.
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return mNoList ? nullptr : &mList; }
    PLUGINTEST_NO_REFCOUNT
    std::string mId;
    bool mHasId = false;
    bool mNoList = false;
    AttributeList mList;
};

// A stereo host block with a stereo input (none when inputs is 0).
struct HostBlock : PluginTest::Block
{
    explicit HostBlock(std::int32_t samples, std::int32_t inputs = 2) : Block(samples, inputs) {}
};

// The mock engine's trace, read through its data parameter interface.
inline std::vector<MockEngine::TraceEntry> ReadTrace(PlugInHandler& handler)
{
    std::uint32_t size = 0;
    // With a null buffer the mock only reports the number of bytes needed; the second call then
    // fetches them.
    handler.GetProcessor()->GetParameterData(MockEngine::kQueryTrace, nullptr, &size);
    std::vector<MockEngine::TraceEntry> trace(size / sizeof(MockEngine::TraceEntry));
    // The engine must not record between the two calls: the mock copies only when the whole trace
    // fits, and otherwise the entries would stay as constructed.
    handler.GetProcessor()->GetParameterData(MockEngine::kQueryTrace, trace.data(), &size);
    return trace;
}
inline void ClearTrace(PlugInHandler& handler)
{
    std::uint32_t size = 0;
    // This query ignores the buffer and the size; it only empties the trace.
    handler.GetProcessor()->GetParameterData(MockEngine::kQueryClearTrace, nullptr, &size);
}
// Picks the entries of one kind and keeps their order.
inline std::vector<MockEngine::TraceEntry> TraceOf(const std::vector<MockEngine::TraceEntry>& trace, std::uint32_t kind)
{
    std::vector<MockEngine::TraceEntry> result;
    for (const auto& entry : trace)
        if (entry.mKind == kind)
            result.push_back(entry);
    return result;
}

} // namespace HostTest
