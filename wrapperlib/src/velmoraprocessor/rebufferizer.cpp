/*
 * Runs an engine that works in blocks of fixed size under a host whose blocks have another size,
 * at the cost of one engine block of delay. RunEngine checks the host record, passes on the data
 * packets and picks a path: ProcessWholeBlocks when the sizes divide evenly and no packets or
 * feedback are involved, otherwise Process. Both start with StartHostBlock and share mEngineRecord
 * and the output blocks, which carry the last engine result into the next host block.
 * mFillPosition, the samples gathered so far for the next engine block, survives between host
 * blocks. Init has to run first, since it allocates the lists and points the record at them.
 */
#include "wrapperlib/src/velmoraprocessor/rebufferizer.h"

#include "basictools/clog.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Velmora::WrapperLib {

namespace {
constexpr unsigned int kFlushToZero = 0x8000u;    // MXCSR FTZ
constexpr unsigned int kDenormalsAreZero = 0x0040u; // MXCSR DAZ

// Below interface version 3 StartHostBlock leaves mTimeInfo alone, so an engine of that kind keeps
// seeing these values there; the header values last until the first host block.
void InitRecordDefaults(EngineProcessData& record)
{
    record = EngineProcessData{};
    record.mHeader.mSampleRate = 44100.0f;
    record.mHeader.mTempo = 120.0f;
    record.mTimeInfo.mSampleRate = 44100.0f;
    record.mTimeInfo.mTempo = 120.0f;
}
} // namespace

// Writing the control word stalls the pipeline: it is written only when the mode changes.
ScopedFlushDenormals::ScopedFlushDenormals() : mSaved(_mm_getcsr())
{
    // Both bits must be set already to skip the write; one of them is not enough. From the usual
    // control word 0x1F80 this gives 0x9FC0.
    if ((mSaved & (kFlushToZero | kDenormalsAreZero)) != (kFlushToZero | kDenormalsAreZero))
        _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero);
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    // Tests the saved word, not the current one, so it writes exactly when the constructor did. A
    // nested scope finds both bits set, writes nothing and leaves the mode to the outer scope.
    if ((mSaved & (kFlushToZero | kDenormalsAreZero)) != (kFlushToZero | kDenormalsAreZero))
        _mm_setcsr(mSaved);
}

Rebufferizer::Rebufferizer()
{
    InitRecordDefaults(mEngineRecord);
}

bool Rebufferizer::Init(const ProcessorInfo& info)
{
    mInfo = info;
    mOutputBlocks.Reset(info.mOutputNumber);
    mInputBlocks.Reset(info.mInputNumber);
    mFeedbackBlocks.Reset(info.mFeedbackNumber);

    // The pointer lists hold addresses inside the blocks just reset, so they are rebuilt after the
    // resets.
    mOutputBlockPtrs.clear();
    for (std::size_t c = 0; c < mOutputBlocks.size(); ++c)
        mOutputBlockPtrs.push_back(mOutputBlocks[c].data());
    mInputBlockPtrs.clear();
    for (std::size_t c = 0; c < mInputBlocks.size(); ++c)
        mInputBlockPtrs.push_back(mInputBlocks[c].data());
    mFeedbackBlockPtrs.clear();
    for (std::size_t c = 0; c < mFeedbackBlocks.size(); ++c)
        mFeedbackBlockPtrs.push_back(mFeedbackBlocks[c].data());
    // At least two entries, even for a mono engine: the loop of ProcessWholeBlocks writes entries
    // 0 and 1 without testing the output count.
    mEngineOutputs.assign(std::max<std::uint32_t>(info.mOutputNumber, 2), nullptr);
    mEngineFeedback.assign(info.mFeedbackNumber, nullptr);

    mMidiList.Reset(kPacketListSize);
    mParamList.Reset(kPacketListSize);
    mDataList.Reset(kPacketListSize);

    // The record keeps raw addresses of these vectors' storage. Code that resizes one of them
    // later must set its pointer here again.
    mEngineRecord.mInputs = mInputBlockPtrs.empty() ? nullptr : mInputBlockPtrs.data();
    mEngineRecord.mOutputs = mEngineOutputs.empty() ? nullptr : mEngineOutputs.data();
    mEngineRecord.mFeedbackStreams = mEngineFeedback.empty() ? nullptr : mEngineFeedback.data();
    mEngineRecord.mMidiPackets = mMidiList.data();
    mEngineRecord.mParameterPackets = mParamList.data();
    mEngineRecord.mDataPackets = mDataList.data();
    mEngineRecord.mNumMidiPackets = 0;
    mEngineRecord.mNumParameterPackets = 0;
    // Stays 0 while processing: RunEngine gives data packets straight to the engine, not through
    // the record.
    mEngineRecord.mNumDataPackets = 0;
    mEngineRecord.mNumSamples = mInfo.mBlockSize;

    mFillPosition = 0;
    mBlockTempo = 0.0f;
    mBlockPosition = 0.0f;
    mLastFault = 0;
    mFaultCount = 0;
    return true;
}

bool Rebufferizer::SetBlockSize(std::uint32_t samples)
{
    if (samples > kMaxBlockSize)
    {
        VLOG("process", kLogError, "New buffer size (", samples, ") is bigger than max allowed (", kMaxBlockSize,
             ")");
        return false;
    }
    mInfo.mBlockSize = samples;
    // A partly gathered engine block is abandoned, because its fill position has no meaning in the
    // new size. The record's mNumSamples needs no update here; StartHostBlock sets it for each
    // host block.
    mFillPosition = 0;
    mBlockTempo = 0.0f;
    mBlockPosition = 0.0f;
    return true;
}

void Rebufferizer::ReleaseLists()
{
    mMidiList.Reset(0);
    mParamList.Reset(0);
    mDataList.Reset(0);
    // Swapping with an empty temporary gives the memory back, which clear() would not do. With
    // mEngineOutputs empty, TakesWholeBlocks can no longer choose the fast path.
    std::vector<float*>().swap(mEngineOutputs);
    std::vector<float*>().swap(mEngineFeedback);
    std::vector<float*>().swap(mOutputBlockPtrs);
    std::vector<float*>().swap(mInputBlockPtrs);
    std::vector<float*>().swap(mFeedbackBlockPtrs);
    // The storage behind these pointers is gone, so the record must not keep them.
    mEngineRecord.mMidiPackets = nullptr;
    mEngineRecord.mParameterPackets = nullptr;
    mEngineRecord.mDataPackets = nullptr;
    mEngineRecord.mInputs = nullptr;
    mEngineRecord.mOutputs = nullptr;
    mEngineRecord.mFeedbackStreams = nullptr;
}

// Only stores numbers, with no formatting or allocation, so the audio thread can call it. A later
// fault overwrites the details of an earlier one, while the count keeps growing.
void Rebufferizer::ReportFault(Fault fault, std::uint32_t hostCount, std::uint32_t initCount)
{
    mFaultHostCount = hostCount;
    mFaultInitCount = initCount;
    mLastFault = static_cast<std::uint32_t>(fault);
    ++mFaultCount;
}

// The result is that of the block processing alone. Output changes, data and MIDI are fetched from
// the engine even when that failed.
bool Rebufferizer::RunEngine(EngineProcessData* host, IProcessor_V2* engine)
{
    if (engine == nullptr || host == nullptr)
        return false;
    if (host->mOutputs == nullptr)
    {
        if (engine->mHandler != nullptr)
            engine->mHandler->Log("Ctor failed or no output channel", 2);
        return false;
    }
    for (std::uint32_t i = 0; i < host->mNumOutputs; ++i)
    {
        if (host->mOutputs[i] == nullptr)
        {
            if (engine->mHandler != nullptr)
            {
                char text[96];
                std::snprintf(text, sizeof(text), "Output channel %u empty (%u should have been allocated)", i,
                              host->mNumOutputs);
                engine->mHandler->Log(text, 2);
            }
            return false;
        }
    }
    // Data packets reach the engine before the first sample of the host block, whatever engine
    // block is being filled. They are sent once per host block.
    for (std::uint32_t i = 0; i < host->mNumDataPackets && host->mDataPackets != nullptr; ++i)
    {
        const Processor::DataPacket& packet = host->mDataPackets[i];
        engine->SetParameterData(packet.mId, packet.mData, &packet.mSize);
    }

    bool result;
    {
        // One mode change for all engine blocks of the host block: even reading the control
        // word costs about as much as an idle engine block's own work.
        ScopedFlushDenormals flush;
        result = TakesWholeBlocks(host) ? ProcessWholeBlocks(host, engine)
                                        : Process(
                                              host, [](void* context, EngineProcessData* record) {
                                                  return RunEngineBlock(static_cast<IProcessor_V2*>(context), record);
                                              },
                                              engine);
    }

    // The host record receives the engine's own list pointers, not copies. When a getter returns
    // false, the host's fields stay as they were.
    ParameterPacket* params = nullptr;
    std::uint32_t paramCount = 0;
    if (engine->GetOutputParameterChanges(&params, &paramCount))
    {
        host->mOutputParameterPackets = params;
        host->mNumOutputParameterPackets = paramCount;
    }
    Processor::DataPacket* data = nullptr;
    std::uint32_t dataCount = 0;
    if (engine->GetOutputParameterData(&data, &dataCount))
    {
        host->mOutputDataPackets = data;
        host->mNumOutputDataPackets = dataCount;
    }
    MidiPacket* midi = nullptr;
    std::uint32_t midiCount = 0;
    if (engine->GetOutputMidiEvents(&midi, &midiCount))
    {
        host->mOutputMidiPackets = midi;
        host->mNumOutputMidiPackets = midiCount;
    }
    return result;
}

// Moves packet offsets from host time to engine block time. With a = 64, len = 36 and
// mFillPosition = 0, a packet at host offset 70 lands at 6. Negative offsets match no window and
// are dropped.
template <class Packet>
void Rebufferizer::CopyPacketWindow(const Packet* source, std::uint32_t count, std::uint32_t hostSamples,
                                    std::uint32_t a, std::uint32_t len, Packet* target, std::uint32_t& targetCount)
{
    if (source == nullptr || target == nullptr)
        return;
    const std::int64_t start = a;
    const std::int64_t end = static_cast<std::int64_t>(a) + len;
    // Packets stamped at or past the end of the host block are pulled back to its last sample, and
    // only in the last window, so they are delivered once. For 100 host samples and a = 64, an
    // offset of 120 becomes 0 + 36 - 1 = 35.
    const bool lastWindow = end >= static_cast<std::int64_t>(hostSamples);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::int64_t offset = source[i].mSampleOffset;
        std::int64_t engineOffset;
        if (offset >= start && offset < end)
            engineOffset = offset - start + mFillPosition;
        else if (offset >= static_cast<std::int64_t>(hostSamples) && lastWindow)
            engineOffset = static_cast<std::int64_t>(mFillPosition) + (static_cast<std::int64_t>(hostSamples) - start) - 1;
        else
            continue;
        // The count includes packets gathered from earlier windows of the same engine block. When
        // the list is full, the rest of this window's packets are dropped.
        if (targetCount >= kPacketListSize)
        {
            ReportFault(Fault::kPacketOverflow);
            return;
        }
        Packet copy = source[i];
        copy.mSampleOffset = static_cast<std::int32_t>(engineOffset);
        target[targetCount++] = copy;
    }
}

// Exchanges one window with the host: input goes in at mFillPosition, and the previous engine
// block's result comes out from the same position, hence the delay of one engine block. It has to
// run before the engine, which overwrites the output blocks. Inputs are read before outputs are
// written, because the host may use one buffer for both.
void Rebufferizer::CopyWindow(EngineProcessData* host, std::uint32_t a, std::uint32_t len, bool outputInHost)
{
    const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(float);
    if (host->mInputs != nullptr && host->mNumInputs != 0)
    {
        for (std::uint32_t c = 0; c < host->mNumInputs; ++c)
        {
            float* target = mInputBlocks[c].data() + mFillPosition;
            if (host->mInputs[c] != nullptr)
                std::memcpy(target, host->mInputs[c] + a, bytes);
            else
                std::memset(target, 0, bytes);
        }
    }
    if (host->mNumParameterPackets != 0)
        CopyPacketWindow(host->mParameterPackets, host->mNumParameterPackets, host->mNumSamples, a, len,
                         mEngineRecord.mParameterPackets, mEngineRecord.mNumParameterPackets);
    if (host->mNumMidiPackets != 0)
        CopyPacketWindow(host->mMidiPackets, host->mNumMidiPackets, host->mNumSamples, a, len,
                         mEngineRecord.mMidiPackets, mEngineRecord.mNumMidiPackets);
    // When the engine rendered this window straight into the host's outputs, the output blocks
    // hold older samples, and copying them would destroy the result.
    if (!outputInHost)
        for (std::uint32_t c = 0; c < host->mNumOutputs; ++c)
            if (host->mOutputs[c] != nullptr)
                std::memcpy(host->mOutputs[c] + a, mOutputBlocks[c].data() + mFillPosition, bytes);
    if (host->mFeedbackStreams != nullptr && host->mNumFeedbackStreams != 0)
        for (std::uint32_t c = 0; c < host->mNumFeedbackStreams; ++c)
            if (host->mFeedbackStreams[c] != nullptr)
                std::memcpy(host->mFeedbackStreams[c] + a, mFeedbackBlocks[c].data() + mFillPosition, bytes);
}

bool Rebufferizer::StartHostBlock(EngineProcessData* host, HostTiming& timing)
{
    // Count mismatches are remembered, not printed: this runs on the audio thread.
    if (host->mNumInputs > mInfo.mInputNumber)
    {
        ReportFault(Fault::kInputCount, host->mNumInputs, mInfo.mInputNumber);
        return false;
    }
    if (host->mNumOutputs > mInfo.mOutputNumber)
    {
        ReportFault(Fault::kOutputCount, host->mNumOutputs, mInfo.mOutputNumber);
        return false;
    }
    if (host->mNumFeedbackStreams != mInfo.mFeedbackNumber)
    {
        ReportFault(Fault::kFeedbackCount, host->mNumFeedbackStreams, mInfo.mFeedbackNumber);
        return false;
    }
    if (mMidiList.empty() || mInfo.mBlockSize == 0 || host->mNumSamples > kMaxBlockSize)
        return false;

    timing.mTimeInfo = mInfo.mInterfaceVersion >= 3;
    // This also replaces the tempo in the record. Process later puts back the values latched for
    // the engine block, which may have begun in the previous host block.
    mEngineRecord.mHeader = host->mHeader;
    if (timing.mTimeInfo)
        mEngineRecord.mTimeInfo = host->mTimeInfo;
    mEngineRecord.mNumInputs = host->mNumInputs;
    mEngineRecord.mNumOutputs = host->mNumOutputs;
    mEngineRecord.mNumFeedbackStreams = host->mNumFeedbackStreams;
    mEngineRecord.mNumSamples = mInfo.mBlockSize;

    if (timing.mTimeInfo)
    {
        timing.mTempo = host->mTimeInfo.mTempo;
        timing.mPlaying = host->mTimeInfo.mPlaying != 0;
        timing.mStartPosition = host->mTimeInfo.mPpqPosition;
        const float sampleRate = host->mTimeInfo.mSampleRate;
        // Beats per minute turned into beats per sample: tempo 120 at 48000 Hz gives 2 / 48000, so
        // 64 samples advance about 0.00267 beats. A sample rate of 0 gives a position that stands
        // still instead of a division by zero.
        timing.mBeatsPerSample = sampleRate != 0.0f ? (1.0f / 60.0f) / sampleRate * timing.mTempo : 0.0f;
    }
    else
    {
        timing.mTempo = host->mHeader.mTempo;
        timing.mPlaying = host->mHeader.mPlaying != 0;
    }
    return true;
}

// Latches tempo and position at an engine block's first sample, where a is its offset in the host
// block. The engine may run only in the next host block, whose timing would be too late. While the
// transport is stopped the position is 0.
void Rebufferizer::StartEngineBlock(const HostTiming& timing, std::uint32_t a)
{
    mBlockTempo = timing.mTempo;
    mBlockPosition = timing.mPlaying ? static_cast<float>(a) * timing.mBeatsPerSample + timing.mStartPosition : 0.0f;
}

// The size test must come before the modulo, and the scan of the buffers comes last as the
// dearest. Packets must be absent from the host record and from the engine record, because the
// fast path neither delivers nor clears them. HostOutputsTakeEngineBlocks also demands two engine
// blocks or more, so an empty host block does not get through.
bool Rebufferizer::TakesWholeBlocks(const EngineProcessData* host) const
{
    const std::uint32_t size = mInfo.mBlockSize;
    return mFillPosition == 0 && size != 0 && host->mNumSamples % size == 0 && host->mNumParameterPackets == 0 &&
           host->mNumMidiPackets == 0 && host->mNumFeedbackStreams == 0 && mEngineRecord.mNumParameterPackets == 0 &&
           mEngineRecord.mNumMidiPackets == 0 && host->mNumOutputs >= 1 && host->mNumOutputs <= 2 &&
           host->mNumOutputs <= mEngineOutputs.size() && HostOutputsTakeEngineBlocks(host);
}

// With 256 host samples and blocks of 64, the carried block fills samples 0 to 63, three engine
// blocks render to 64, 128 and 192, and the fourth goes to the output blocks for the next host
// block. mFillPosition is 0 before and after.
bool Rebufferizer::ProcessWholeBlocks(EngineProcessData* host, IProcessor_V2* engine)
{
    HostTiming timing;
    if (!StartHostBlock(host, timing))
        return false;
    const std::uint32_t size = mInfo.mBlockSize;
    const std::uint32_t blocks = host->mNumSamples / size;
    const std::uint32_t outputs = host->mNumOutputs;
    const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(float);
    // The first window takes the last engine block of the previous host block.
    for (std::uint32_t c = 0; c < outputs; ++c)
        std::memcpy(host->mOutputs[c], mOutputBlocks[c].data(), bytes);
    // What stays the same over the host block is set once: the loop between engine blocks is
    // a few cache lines of code, fetched again after each engine block.
    const bool inputs = host->mInputs != nullptr && host->mNumInputs != 0;
    mBlockTempo = timing.mTempo;
    mEngineRecord.mHeader.mTempo = timing.mTempo;
    if (timing.mTimeInfo)
        mEngineRecord.mTimeInfo.mTempo = timing.mTempo;
    const float step = timing.mPlaying ? timing.mBeatsPerSample : 0.0f;
    const float origin = timing.mPlaying ? timing.mStartPosition : 0.0f;
    // A dummy target for engines without time info, so that the loop can store the position
    // without a branch.
    float unused = 0.0f;
    float* position = timing.mTimeInfo ? &mEngineRecord.mTimeInfo.mPpqPosition : &unused;
    // One or two outputs (TakesWholeBlocks), two pointers in the engine's list (Init): the
    // loop writes both.
    float** engineOutputs = mEngineOutputs.data();
    float* left = host->mOutputs[0];
    float* right = outputs > 1 ? host->mOutputs[1] : left;
    // At least two blocks are certain here, so the subtraction cannot wrap.
    const std::uint32_t end = (blocks - 1) * size;
    std::uint32_t a = 0;
    for (;; a += size)
    {
        if (inputs) [[unlikely]]
            CopyInputBlock(host, a);
        *position = static_cast<float>(a) * step + origin;
        // Leaves with the last block's input and position already set; only its outputs differ, so
        // it is run after the loop.
        if (a == end)
            break;
        // Advanced before use: the result for input at a belongs one engine block later. In mono
        // both pointers name the same buffer.
        left += size;
        right += size;
        engineOutputs[0] = left;
        engineOutputs[1] = right;
        // The engine gets the same call sequence as in RunEngineBlock, here with no changes
        // between the two calls.
        engine->BeginParameterChanges();
        engine->EndParameterChanges();
        if (!engine->ProcessBlock(&mEngineRecord)) [[unlikely]]
            SilenceEngineOutputs(outputs, bytes);
    }
    mBlockPosition = static_cast<float>(a) * step + origin;
    // One engine block further would lie past the host's buffers. Going back to the own blocks
    // also keeps host addresses out of mEngineOutputs once the call returns.
    for (std::uint32_t c = 0; c < outputs; ++c)
        engineOutputs[c] = mOutputBlockPtrs[c];
    engine->BeginParameterChanges();
    engine->EndParameterChanges();
    if (!engine->ProcessBlock(&mEngineRecord))
        SilenceEngineOutputs(outputs, bytes);
    return true;
}

void Rebufferizer::CopyInputBlock(const EngineProcessData* host, std::uint32_t a)
{
    const std::size_t bytes = static_cast<std::size_t>(mInfo.mBlockSize) * sizeof(float);
    for (std::uint32_t c = 0; c < host->mNumInputs; ++c)
    {
        if (host->mInputs[c] != nullptr)
            std::memcpy(mInputBlocks[c].data(), host->mInputs[c] + a, bytes);
        else
            std::memset(mInputBlocks[c].data(), 0, bytes);
    }
}

// Writes through mEngineOutputs, so it clears the place the refused block was meant for, in the
// host's buffers or in the own blocks.
void Rebufferizer::SilenceEngineOutputs(std::uint32_t outputs, std::size_t bytes)
{
    for (std::uint32_t c = 0; c < outputs; ++c)
        std::memset(mEngineOutputs[c], 0, bytes);
}

// General path for host blocks of arbitrary length. With engine blocks of 64 and 100 host samples,
// the first call runs the engine once and keeps 36 samples; the next call needs 28 more, runs it
// twice and keeps 8. A refusal by the callback does not change the result, which is false only
// when StartHostBlock turns the host block down.
bool Rebufferizer::Process(EngineProcessData* host, BlockCallback callback, void* context)
{
    HostTiming timing;
    if (!StartHostBlock(host, timing))
        return false;
    const bool timeInfo = timing.mTimeInfo;

    // An engine block whose output falls wholly inside this host block (one engine block after
    // its input) is rendered straight into the host's outputs, the next window then copying
    // nothing; the last ones of the host block go through the output blocks.
    const bool inPlace = HostOutputsTakeEngineBlocks(host);
    const std::uint32_t outputs = host->mNumOutputs;
    for (std::uint32_t c = 0; c < host->mNumFeedbackStreams; ++c)
        mEngineFeedback[c] = mFeedbackBlockPtrs[c];
    bool outputInHost = false;
    std::uint32_t remaining = host->mNumSamples;
    std::uint32_t a = 0;
    while (remaining > 0)
    {
        // Only at the start of an engine block; a block continued from the last host block keeps
        // its latched timing.
        if (mFillPosition == 0)
            StartEngineBlock(timing, a);
        const std::uint32_t room = mInfo.mBlockSize - mFillPosition;
        if (remaining < room)
        {
            CopyWindow(host, a, remaining, outputInHost);
            outputInHost = false;
            mFillPosition += remaining;
            remaining = 0;
        }
        else
        {
            CopyWindow(host, a, room, outputInHost);
            const std::uint32_t due = a + room;
            // True when the whole engine block after this window still fits in the host block.
            // With 256 samples and blocks of 64, the blocks run at a = 0, 64 and 128 render in
            // place, and the one at 192 does not. The next window is then a full one, so no partly
            // copied block can follow.
            outputInHost = inPlace && remaining - room >= mInfo.mBlockSize;
            for (std::uint32_t c = 0; c < outputs; ++c)
                mEngineOutputs[c] = outputInHost ? host->mOutputs[c] + due : mOutputBlockPtrs[c];
            if (timeInfo)
            {
                mEngineRecord.mTimeInfo.mTempo = mBlockTempo;
                mEngineRecord.mTimeInfo.mPpqPosition = mBlockPosition;
            }
            mEngineRecord.mHeader.mTempo = mBlockTempo;
            // A block the engine refused is silence, wherever it was to be rendered.
            if (!callback(context, &mEngineRecord))
                for (std::uint32_t c = 0; c < outputs; ++c)
                    std::memset(mEngineOutputs[c], 0, sizeof(float) * mInfo.mBlockSize);
            // The packets were delivered with this block; those of the next window start a new
            // list. A partly filled block keeps its packets across host blocks.
            mEngineRecord.mNumParameterPackets = 0;
            mEngineRecord.mNumMidiPackets = 0;
            mFillPosition = 0;
            a += room;
            remaining -= room;
        }
    }
    return true;
}

// Two engine blocks are the least that leaves room from every fill position: the window ends at
// most one block in, and the result needs one more.
bool Rebufferizer::HostOutputsTakeEngineBlocks(const EngineProcessData* host) const
{
    const std::uint32_t n = host->mNumSamples;
    if (n < 2 * mInfo.mBlockSize)
        return false;
    for (std::uint32_t c = 0; c < host->mNumOutputs; ++c)
    {
        const float* out = host->mOutputs[c];
        if (out == nullptr)
            return false;
        // Input the host processes in place is read window by window: no output may run ahead
        // of it.
        for (std::uint32_t i = 0; host->mInputs != nullptr && i < host->mNumInputs; ++i)
        {
            const float* in = host->mInputs[i];
            // Two ranges of n samples overlap exactly when each starts before the other ends.
            // Rendering ahead into such a buffer would overwrite input that has not been read yet.
            if (in != nullptr && in < out + n && out < in + n)
                return false;
        }
    }
    return true;
}

// For running a single engine block outside RunEngine, which sets the denormal mode itself for the
// whole host block.
bool Rebufferizer::ProcessEngineBlock(IProcessor_V2* engine, EngineProcessData* record)
{
    ScopedFlushDenormals flush;
    return RunEngineBlock(engine, record);
}

// Parameters go first, then MIDI, then the audio, so notes and samples of this block meet the new
// values. SetParameter receives no sample offset: a change counts for the block as a whole, and of
// several for one id the last in the list is set last. MIDI packets are passed whole, with their
// offsets.
bool Rebufferizer::RunEngineBlock(IProcessor_V2* engine, EngineProcessData* record)
{
    engine->BeginParameterChanges();
    for (std::uint32_t i = 0; i < record->mNumParameterPackets; ++i)
        engine->SetParameter(record->mParameterPackets[i].mId, record->mParameterPackets[i].mValue);
    engine->EndParameterChanges();
    for (std::uint32_t i = 0; i < record->mNumMidiPackets; ++i)
        engine->ProcessMidiMessage(&record->mMidiPackets[i]);
    return engine->ProcessBlock(record);
}

} // namespace Velmora::WrapperLib
