// The engine library's interface, shared by halcyonxProcessor and the plug-in.
//
// The plug-in loads the engine by path, resolves GetProcessorFactory and drives
// the processor through these classes. Both libraries are built apart, so the
// records below have a fixed layout (checked at compile time) and the classes
// keep their virtual operations in the order listed here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Velmora::Processor {

// --- records ---------------------------------------------------------------

struct ProcessorInfo {
    std::uint32_t mParameterNumber = 0;   // parameters the caller may enumerate
    std::uint32_t mOutputNumber = 0;      // audio output channels
    std::uint32_t mInputNumber = 0;       // audio input channels
    std::uint32_t mFeedbackNumber = 0;    // feedback streams per block
    std::uint32_t mBlockSize = 0;         // preferred block size in samples
    std::uint32_t mInterfaceVersion = 0;  // 1, 2 or 3
};

// Fills 288 bytes: 256 for the name, 8 for the range, 16 for four 32-bit fields and 8 for the data
// size.
struct ParamInfo {
    enum : std::uint32_t { kType_Data = 0, kType_Float = 1 };

    // Held inline, so no string object or separate allocation crosses the library boundary. The
    // text must fit with its terminating zero.
    char mName[256] = {};
    float mMinValue = 0.0f;      // the caller's; the engine does not read it
    float mMaxValue = 1.0f;      // the caller's; the engine does not read it
    std::uint32_t mValuesNb = 0; // discrete values; 0 for a continuous parameter
    std::uint32_t mReserved = 0;
    std::uint32_t mType = kType_Float;
    // Puts mDataSize at offset 280, a multiple of 8, without hidden padding.
    std::uint32_t mFill = 0;
    std::uint64_t mDataSize = 0; // bytes of a data parameter
};

struct ProcessSetup {
    float mSampleRate = 0.0f;
};

// Three 4-byte fields without padding, so packets in a list lie 12 bytes apart.
struct ParameterPacket {
    std::uint32_t mId = 0;
    std::int32_t mSampleOffset = 0;
    float mValue = 0.0f;
};

struct DataPacket {
    std::uint32_t mId = 0;
    std::uint8_t mArena = 0;        // 1 when the payload lies in the output arena
    // Fills offsets 5 to 7 so that mSize starts at 8.
    std::uint8_t mReserved[3] = {};
    std::uint64_t mSize = 0;
    // A bare pointer: the packet does not own or free the payload, and mArena tells whether it
    // lies in the output arena.
    void* mData = nullptr;
};

// Four single bytes, then the offset at 4 and the length at 8, for 16 bytes in all.
struct MidiPacket {
    std::uint8_t mStatus = 0;
    std::uint8_t mData1 = 0;
    std::uint8_t mData2 = 0;
    std::uint8_t mReserved = 0;
    std::int32_t mSampleOffset = 0;
    std::uint64_t mLength = 0;
};

struct EngineHeader {
    std::uint32_t mOffline = 0;
    float mSampleRate = 0.0f;
    float mTempo = 0.0f;
    std::uint8_t mPlaying = 0;
    std::uint8_t mFill[3] = {};
};

// The first 16 bytes repeat the fields of EngineHeader in the same order; the position follows at
// offset 16.
struct EngineTimeInfo {
    std::uint32_t mOffline = 0;
    float mSampleRate = 0.0f;
    float mTempo = 0.0f;
    std::uint8_t mPlaying = 0;
    std::uint8_t mFill[3] = {};
    float mPpqPosition = 0.0f;
    // Rounds the record up to 24 bytes, which makes EngineProcessData end at 160 + 24 = 184.
    std::uint32_t mFill2 = 0;
};

// One block's worth of audio and events. Each event list is a 32-bit count, a filler and a
// pointer, 16 bytes together, so the six lists start at 48, 64, 80, 96, 112 and 128.
struct EngineProcessData {
    EngineHeader mHeader;
    // An array of channel pointers, with its length in mNumOutputs.
    float** mOutputs = nullptr;
    float** mInputs = nullptr;
    std::uint32_t mNumInputs = 0;
    std::uint32_t mNumOutputs = 0;
    std::uint32_t mNumSamples = 0;
    // Without this filler mNumMidiPackets would move from offset 48 to 44.
    std::uint32_t mFill0 = 0;
    std::uint32_t mNumMidiPackets = 0;
    std::uint32_t mFill1 = 0;
    MidiPacket* mMidiPackets = nullptr;
    std::uint32_t mNumParameterPackets = 0;
    std::uint32_t mFill2 = 0;
    ParameterPacket* mParameterPackets = nullptr;
    std::uint32_t mNumDataPackets = 0;
    std::uint32_t mFill3 = 0;
    DataPacket* mDataPackets = nullptr;
    std::uint32_t mNumOutputParameterPackets = 0;
    std::uint32_t mFill4 = 0;
    ParameterPacket* mOutputParameterPackets = nullptr;
    std::uint32_t mNumOutputDataPackets = 0;
    std::uint32_t mFill5 = 0;
    DataPacket* mOutputDataPackets = nullptr;
    std::uint32_t mNumOutputMidiPackets = 0;
    std::uint32_t mFill6 = 0;
    MidiPacket* mOutputMidiPackets = nullptr;
    // Here the pointer comes before its count, unlike in the event lists: 144 for the pointer and
    // 152 for the count.
    float** mFeedbackStreams = nullptr;
    std::uint32_t mNumFeedbackStreams = 0;
    std::uint32_t mFill7 = 0;
    EngineTimeInfo mTimeInfo;
};

// --- interfaces --------------------------------------------------------------

class IProcessorHandler {
public:
    // severity: 1 warning, 2 error, anything else notice
    virtual void Log(const char* text, int severity) = 0;
    virtual void DumpData(const void* data, std::uint64_t size) = 0;
    // Declared after the operations so that they keep the first virtual slots; moving it up would
    // shift them for a library built earlier.
    virtual ~IProcessorHandler() = default;
};

// Takes fixed-width numbers and a raw pointer with a length, so the two libraries need share no
// other types here. Flags travel as bytes.
class NKSHostNotifier {
public:
    virtual bool NotifyKeyColor(std::uint8_t key, std::uint8_t colour) = 0;
    virtual bool NotifyKeyState(std::uint8_t key, std::uint8_t on) = 0;
    virtual bool NotifySplitMode(std::uint8_t splitActive) = 0;
    virtual bool SendVendorMessage(std::uint32_t code, const void* data, std::int32_t length) = 0;
    virtual ~NKSHostNotifier() = default;
};

// The order of the virtual operations is part of the binary contract. Inserting, removing or
// reordering one makes a caller built against the old order reach the wrong function.
class IProcessor {
public:
    virtual const ProcessorInfo* GetInfo() = 0;
    virtual bool Process(EngineProcessData* data) = 0;
    virtual bool Setup(const ProcessSetup* setup) = 0;
    // Default arguments come from the static type at the call, so a call through IProcessor passes
    // zeros for both reserved values.
    virtual bool Initialize(IProcessorHandler* handler, std::uint64_t reserved1 = 0,
                            std::uint64_t reserved2 = 0) = 0;
    virtual bool Terminate() = 0;
    // The blob is size bytes long; a blob the engine cannot read is refused.
    virtual bool SetState(const void* /*data*/, std::uint64_t /*size*/) { return true; }
    // Size query when *size is 0; copies only when *size equals the state's size.
    virtual bool GetState(void* /*buffer*/, std::uint64_t* /*size*/) { return true; }
    virtual bool GetParameter(std::uint32_t id, float* value) = 0;
    virtual bool SetParameter(std::uint32_t id, float value) = 0;
    // The size is a pointer to 32 bits here but to 64 bits in SetParameterData, so one variable
    // cannot serve both. The default refuses.
    virtual bool GetParameterData(std::uint32_t /*id*/, void* /*buffer*/, std::uint32_t* /*size*/) {
        return false;
    }
    virtual bool SetParameterData(std::uint32_t /*id*/, const void* /*data*/,
                                  const std::uint64_t* /*size*/) {
        return false;
    }
    virtual bool GetParameterInfo(std::uint32_t index, ParamInfo* info) = 0;
    // By default the index doubles as the id, so index 5 gives id 5. An engine whose ids differ
    // from its indices must override this. The id is written even when the info call fails, so
    // check the result before using it; a null id pointer is allowed.
    virtual bool GetParameterIdAndInfo(std::uint32_t index, std::uint32_t* id, ParamInfo* info) {
        const bool ok = GetParameterInfo(index, info);
        if (id != nullptr)
            *id = index;
        return ok;
    }
    // Its slots lie between the operations above and those IProcessor_V2 adds, so it must stay in
    // place too.
    virtual ~IProcessor() = default;

    // Data members belong to the shared layout as well: after the 8-byte table pointer, mInfo
    // takes offsets 8 to 31 and mHandler follows at 32. No check below covers these two offsets.
    ProcessorInfo mInfo;
    IProcessorHandler* mHandler = nullptr;
};

// Extends the first interface by appending, so the inherited operations keep their places.
class IProcessor_V2 : public IProcessor {
public:
    virtual std::uint32_t GetInterfaceVersion() = 0;
    virtual std::uint32_t GetParameterCount() = 0;
    // Holds a position in the table. Dropping it would move ProcessMidiMessage and everything
    // after it.
    virtual bool ReservedV2A() = 0;
    virtual bool ProcessMidiMessage(const MidiPacket* packet) = 0;
    virtual bool DoInitialize() = 0;
    virtual bool DoTerminate() = 0;
    virtual bool ReservedV2B() = 0;
    virtual bool BeginParameterChanges() = 0;
    virtual bool EndParameterChanges() = 0;
    // Hands back a pointer to the list and its length, so the caller supplies no buffer for the
    // packets.
    virtual bool GetOutputParameterChanges(ParameterPacket** list, std::uint32_t* count) = 0;
    virtual bool GetOutputParameterData(DataPacket** list, std::uint32_t* count) = 0;
    virtual bool GetOutputMidiEvents(MidiPacket** list, std::uint32_t* count) = 0;
    virtual std::uint32_t GetPreferredBlockSize(float sampleRate) = 0;
    virtual bool ProcessBlock(EngineProcessData* data) = 0;
};

// Adds no operations, so its virtual table has the same order as that of IProcessor_V2.
class IProcessor_V3 : public IProcessor_V2 {};

class IProcessorFactory {
public:
    virtual std::uint32_t GetInterfaceVersion() { return 3; }
    // Returns the base type; a caller that needs the later operations has to cast to the matching
    // interface.
    virtual IProcessor* CreateProcessor() = 0;
    virtual ~IProcessorFactory() = default;

    // Three inline buffers after the table pointer, at offsets 8, 264 and 520.
    char mVersion[256] = {};
    char mVendor[256] = {};
    char mName[256] = {};
};

// The library's only export.
using GetProcessorFactoryFn = IProcessorFactory* (*)();
// Looked up as text at run time, so the exported symbol must carry exactly this name, without C++
// mangling.
inline constexpr const char* kGetProcessorFactoryName = "GetProcessorFactory";

// --- layout checks ------------------------------------------------------------

static_assert(sizeof(void*) == 8, "the engine interface is laid out for 64-bit targets");
// Six 32-bit fields. The checks stop the build when a changed field would move data the other
// library reads at a fixed place.
static_assert(sizeof(ProcessorInfo) == 24);
static_assert(sizeof(ParamInfo) == 288);
static_assert(offsetof(ParamInfo, mValuesNb) == 264);
static_assert(offsetof(ParamInfo, mType) == 272);
static_assert(offsetof(ParamInfo, mDataSize) == 280);
static_assert(sizeof(ParameterPacket) == 12);
static_assert(offsetof(ParameterPacket, mSampleOffset) == 4);
static_assert(offsetof(ParameterPacket, mValue) == 8);
static_assert(sizeof(DataPacket) == 24);
static_assert(offsetof(DataPacket, mArena) == 4);
static_assert(offsetof(DataPacket, mSize) == 8);
static_assert(offsetof(DataPacket, mData) == 16);
static_assert(sizeof(MidiPacket) == 16);
static_assert(offsetof(MidiPacket, mData1) == 1);
static_assert(offsetof(MidiPacket, mData2) == 2);
static_assert(offsetof(MidiPacket, mReserved) == 3);
static_assert(offsetof(MidiPacket, mSampleOffset) == 4);
static_assert(offsetof(MidiPacket, mLength) == 8);
static_assert(sizeof(EngineHeader) == 16);
static_assert(offsetof(EngineHeader, mSampleRate) == 4);
static_assert(offsetof(EngineHeader, mTempo) == 8);
static_assert(offsetof(EngineHeader, mPlaying) == 12);
static_assert(sizeof(EngineTimeInfo) == 24);
static_assert(offsetof(EngineTimeInfo, mPpqPosition) == 16);
// The sum is 16 for the header, 16 for two pointers, 16 for counts and filler, 96 for six lists,
// 16 for the feedback pair and 24 for the time info.
static_assert(sizeof(EngineProcessData) == 184);
static_assert(offsetof(EngineProcessData, mOutputs) == 16);
static_assert(offsetof(EngineProcessData, mInputs) == 24);
static_assert(offsetof(EngineProcessData, mNumInputs) == 32);
static_assert(offsetof(EngineProcessData, mNumOutputs) == 36);
static_assert(offsetof(EngineProcessData, mNumSamples) == 40);
static_assert(offsetof(EngineProcessData, mNumMidiPackets) == 48);
static_assert(offsetof(EngineProcessData, mMidiPackets) == 56);
static_assert(offsetof(EngineProcessData, mNumParameterPackets) == 64);
static_assert(offsetof(EngineProcessData, mParameterPackets) == 72);
static_assert(offsetof(EngineProcessData, mNumDataPackets) == 80);
static_assert(offsetof(EngineProcessData, mDataPackets) == 88);
static_assert(offsetof(EngineProcessData, mNumOutputParameterPackets) == 96);
static_assert(offsetof(EngineProcessData, mOutputParameterPackets) == 104);
static_assert(offsetof(EngineProcessData, mNumOutputDataPackets) == 112);
static_assert(offsetof(EngineProcessData, mOutputDataPackets) == 120);
static_assert(offsetof(EngineProcessData, mNumOutputMidiPackets) == 128);
static_assert(offsetof(EngineProcessData, mOutputMidiPackets) == 136);
static_assert(offsetof(EngineProcessData, mFeedbackStreams) == 144);
static_assert(offsetof(EngineProcessData, mNumFeedbackStreams) == 152);
static_assert(offsetof(EngineProcessData, mTimeInfo) == 160);

} // namespace Velmora::Processor
