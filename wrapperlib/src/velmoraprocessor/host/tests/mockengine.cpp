// A small engine for the host tests, built once per interface version (MOCK_INTERFACE_VERSION).
// It passes its inputs through (outputs = inputs 0+2 and 1+3), and keeps a trace of what it
// received that the tests read back through GetParameterData with the trace ids below.
#include "engine/include/halcyonx/processorinterface.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/mocktrace.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Velmora::Processor;
using namespace Velmora::MockEngine;

namespace {

constexpr std::uint32_t kParamCount = 8;
// The position is the parameter id. Ids 3 and 4 share the name "Twin", so code that looks
// parameters up by name meets a duplicate.
const char* const kNames[kParamCount] = {"Gain", "Mode", "Blob", "Twin", "Twin", "PresetLoading", "Emit", "Meter"};

#if MOCK_INTERFACE_VERSION >= 3
using Base = IProcessor_V3;
#elif MOCK_INTERFACE_VERSION == 2
using Base = IProcessor_V2;
#else
using Base = IProcessor;
#endif

// Tests steer this engine through its parameters: id 0 scales the output and id 6 selects what it
// reports back. What it receives goes into mTrace, and the methods of the newer interface exist
// only in builds from version 2 on.
class MockProcessor : public Base
{
public:
    MockProcessor()
    {
        // Four inputs are two stereo pairs, which Render folds into the two outputs.
        mInfo.mOutputNumber = 2;
        mInfo.mInputNumber = 4;
        mInfo.mFeedbackNumber = 0;
        mInfo.mBlockSize = 32;
        mInfo.mInterfaceVersion = MOCK_INTERFACE_VERSION;
        // Together with the limit in Record this keeps push_back from reallocating while blocks
        // are processed.
        mTrace.reserve(kMaxTrace);
    }

    const ProcessorInfo* GetInfo() override { return &mInfo; }
    bool Process(EngineProcessData* data) override
    {
        // The entries are recorded before Render raises mBlocks, so those of the first block carry
        // the number 0.
        Record(kTraceBlock, data->mNumSamples, 0, data->mNumInputs);
        for (std::uint32_t i = 0; i < data->mNumMidiPackets; ++i)
            Record(kTraceMidi, data->mMidiPackets[i].mStatus, data->mMidiPackets[i].mSampleOffset,
                   data->mMidiPackets[i].mData1);
        for (std::uint32_t i = 0; i < data->mNumParameterPackets; ++i)
            Record(kTraceParam, data->mParameterPackets[i].mId, data->mParameterPackets[i].mSampleOffset,
                   data->mParameterPackets[i].mValue);
        Render(data);
        return true;
    }
    bool Setup(const ProcessSetup* setup) override
    {
        mSampleRate = setup->mSampleRate;
        return true;
    }
    bool Initialize(IProcessorHandler* handler, std::uint64_t, std::uint64_t) override
    {
        mHandler = handler;
        // The count is filled in only here, so the info does not give it before Initialize.
        mInfo.mParameterNumber = kParamCount;
        return true;
    }
    bool Terminate() override { return true; }
    bool GetParameter(std::uint32_t id, float* value) override
    {
        // The query ids are tested before the parameter range, so tests can read engine internals
        // through the ordinary getter.
        if (id == kQueryBlockCount)
            *value = static_cast<float>(mBlocks);
        else if (id == kQuerySampleRate)
            *value = mSampleRate;
        else if (id < kParamCount)
            *value = mValues[id];
        else
            return false;
        return true;
    }
    bool SetParameter(std::uint32_t id, float value) override
    {
        if (id >= kParamCount)
            return false;
        mValues[id] = value;
        // The -1 stands where packet entries hold their sample offset, which tells a direct set
        // from a value that came with a block. Rejected ids leave no entry.
        Record(kTraceSet, id, -1, value);
        return true;
    }
    bool GetParameterData(std::uint32_t id, void* buffer, std::uint32_t* size) override
    {
        if (id == kQueryTrace)
        {
            const auto bytes = static_cast<std::uint32_t>(mTrace.size() * sizeof(TraceEntry));
            // Copies all or nothing. The size is written back in either case, so a call with a
            // null buffer serves to ask for it.
            if (buffer != nullptr && *size >= bytes)
                std::memcpy(buffer, mTrace.data(), bytes);
            *size = bytes;
            return true;
        }
        if (id == kQueryClearTrace)
        {
            mTrace.clear();
            return true;
        }
        return false;
    }
    bool SetParameterData(std::uint32_t id, const void* data, const std::uint64_t* size) override
    {
        if (id != 2)
            return false;
        // Stays 0 when the data is null or shorter than four bytes; the entry is recorded even
        // then, with the size that was given.
        float first = 0.0f;
        if (data != nullptr && size != nullptr && *size >= 4)
            std::memcpy(&first, data, 4);
        Record(kTraceData, id, static_cast<std::int32_t>(size != nullptr ? *size : 0), first);
        return true;
    }
    bool GetParameterInfo(std::uint32_t index, ParamInfo* info) override
    {
        if (index >= kParamCount)
            return false;
        std::snprintf(info->mName, sizeof(info->mName), "%s", kNames[index]);
        // "Mode" has five engine values, 0 to 4, of which the test instrument uses 0, 2 and 4.
        if (index == 1)
            info->mValuesNb = 5;
        if (index == 2)
        {
            info->mType = ParamInfo::kType_Data;
            info->mDataSize = 16;
        }
        return true;
    }
    bool GetParameterIdAndInfo(std::uint32_t index, std::uint32_t* id, ParamInfo* info) override
    {
        if (!GetParameterInfo(index, info))
            return false;
        *id = index;
        return true;
    }

#if MOCK_INTERFACE_VERSION >= 2
    std::uint32_t GetInterfaceVersion() override { return MOCK_INTERFACE_VERSION; }
    std::uint32_t GetParameterCount() override { return kParamCount; }
    bool ReservedV2A() override { return false; }
    bool ProcessMidiMessage(const MidiPacket* packet) override
    {
        Record(kTraceMidi, packet->mStatus, packet->mSampleOffset, packet->mData1);
        mLastMidi = *packet;
        // Masking off the channel lets a note-on of any channel count: 0x93 & 0xF0 is 0x90.
        // GetOutputMidiEvents then answers it once.
        if ((packet->mStatus & 0xF0) == 0x90)
            mPendingKey = true;
        return true;
    }
    bool DoInitialize() override { return true; }
    bool DoTerminate() override { return true; }
    bool ReservedV2B() override { return false; }
    bool BeginParameterChanges() override
    {
        // The begin and end entries bracket the sets recorded between them, so tests can check the
        // order of the calls.
        Record(kTraceBegin, 0, 0, 0.0f);
        return true;
    }
    bool EndParameterChanges() override
    {
        Record(kTraceEnd, 0, 0, 0.0f);
        return true;
    }
    bool GetOutputParameterChanges(ParameterPacket** list, std::uint32_t* count) override
    {
        // Parameter 6 works in steps: above 0 the meter is reported, from 2 the blob is added, and
        // from 3 "Mode" as well.
        if (mValues[6] <= 0.0f)
            return false;
        // Successive blocks report different values: 0.25 after the first block (mBlocks is 1),
        // 0.75 after the second. The list is a member array that the next call overwrites.
        mOutParams[0] = ParameterPacket{7, 0, (mBlocks % 2) != 0 ? 0.25f : 0.75f};
        *list = mOutParams;
        *count += 1;
        // From 3 on, "Mode" reported at its second item (engine value 2 of 0..4).
        if (mValues[6] >= 3.0f)
        {
            mOutParams[1] = ParameterPacket{1, 0, 0.5f};
            *count += 1;
        }
        return true;
    }
    bool GetOutputParameterData(DataPacket** list, std::uint32_t* count) override
    {
        if (mValues[6] < 2.0f)
            return false;
        mOutData[0].mId = 2;
        // The packet carries the full 40 bytes of mBlob, while GetParameterInfo gives 16 for this
        // parameter, so a receiver has to go by the packet's size.
        mOutData[0].mSize = sizeof(mBlob);
        mOutData[0].mData = mBlob;
        *list = mOutData;
        *count = 1;
        return true;
    }
    bool GetOutputMidiEvents(MidiPacket** list, std::uint32_t* count) override
    {
        if (!mPendingKey)
            return false;
        // Cleared before the answer, so several note-ons between two calls produce a single event,
        // with the key of the latest message.
        mPendingKey = false;
        mOutMidi[0] = MidiPacket{};
        mOutMidi[0].mStatus = 0x90;
        mOutMidi[0].mData1 = mLastMidi.mData1;
        mOutMidi[0].mData2 = 64;
        mOutMidi[0].mLength = 3;
        *list = mOutMidi;
        *count = 1;
        return true;
    }
    std::uint32_t GetPreferredBlockSize(float) override { return 32; }
    bool ProcessBlock(EngineProcessData* data) override
    {
        // Packets inside the data are not traced here, unlike in Process. The tempo is cut to a
        // whole number, so 120.7 is recorded as 120.
        Record(kTraceBlock, data->mNumSamples, static_cast<std::int32_t>(data->mHeader.mTempo), data->mNumInputs);
        Record(kTraceTime, data->mTimeInfo.mPlaying, static_cast<std::int32_t>(data->mTimeInfo.mTempo),
               data->mTimeInfo.mPpqPosition);
        Render(data);
        return true;
    }
#endif

private:
    void Record(std::uint32_t kind, std::uint32_t a, std::int32_t b, float c)
    {
        // Once kMaxTrace entries are held, further ones are dropped without notice; long tests
        // need to clear the trace in between.
        if (mTrace.size() < kMaxTrace)
            mTrace.push_back(TraceEntry{kind, a, b, c, mBlocks});
    }
    void Render(EngineProcessData* data)
    {
        ++mBlocks;
        // Channels beyond the second are left unwritten.
        for (std::uint32_t c = 0; c < data->mNumOutputs && c < 2; ++c)
        {
            float* out = data->mOutputs[c];
            for (std::uint32_t i = 0; i < data->mNumSamples; ++i)
            {
                float sum = 0.0f;
                if (data->mInputs != nullptr)
                {
                    // Inputs may be absent as a whole or one by one; a missing one adds silence.
                    if (c < data->mNumInputs && data->mInputs[c] != nullptr)
                        sum += data->mInputs[c][i];
                    if (c + 2 < data->mNumInputs && data->mInputs[c + 2] != nullptr)
                        sum += data->mInputs[c + 2][i];
                }
                // A gain of 0 or less counts as 1, so an engine whose gain was never set passes
                // its input through. With gain 0.5, a sum of 0.4 gives 0.2.
                out[i] = sum * (mValues[0] > 0.0f ? mValues[0] : 1.0f);
            }
        }
    }

    // All zero at the start, so nothing is reported until a test raises parameter 6.
    float mValues[kParamCount] = {};
    float mSampleRate = 0.0f;
    std::uint32_t mBlocks = 0;
    std::vector<TraceEntry> mTrace;
    ParameterPacket mOutParams[2];
    DataPacket mOutData[1];
    std::uint8_t mBlob[40] = {1, 2, 3, 4};
    MidiPacket mOutMidi[1];
    MidiPacket mLastMidi;
    bool mPendingKey = false;
};

class MockFactory : public IProcessorFactory
{
public:
    MockFactory()
    {
        std::snprintf(mVersion, sizeof(mVersion), "%s", "1.0.0");
        std::snprintf(mVendor, sizeof(mVendor), "%s", "Velmora");
        // The name carries the interface version, for example "MockEngine3", so a test can tell
        // which build was loaded.
        std::snprintf(mName, sizeof(mName), "MockEngine%d", MOCK_INTERFACE_VERSION);
    }
    IProcessor* CreateProcessor() override { return new MockProcessor(); }
};

} // namespace

// C linkage keeps the symbol name plain and default visibility exports it, so it can be looked up
// by name in the loaded library. Each call creates a new factory.
extern "C" __attribute__((visibility("default"))) IProcessorFactory* GetProcessorFactory()
{
    return new MockFactory();
}
