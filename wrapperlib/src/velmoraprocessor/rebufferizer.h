#pragma once

#include "engine/include/halcyonx/processorinterface.h"
#include "wrapperlib/src/velmoraprocessor/zeropages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace Velmora::WrapperLib {

using Processor::EngineProcessData;
using Processor::IProcessor_V2;
using Processor::MidiPacket;
using Processor::ParameterPacket;
using Processor::ProcessorInfo;

// Runs an engine in its own fixed block size whatever block size the host uses. Audio comes
// out exactly one engine block late; packets are moved to the engine block that holds their
// sample. Audio thread only; nothing is allocated after Init. Blocks and packet lists lie in
// zero pages: only what an engine block writes becomes resident.
class Rebufferizer
{
public:
    static constexpr std::uint32_t kMaxBlockSize = 4096;
    static constexpr std::uint32_t kPacketListSize = 16384;
    using Block = std::array<float, kMaxBlockSize>;
    // Receives the engine record once per full engine block.
    using BlockCallback = bool (*)(void* context, EngineProcessData* record);

    // Failures the audio thread cannot log; read them on another thread.
    enum class Fault : std::uint32_t
    {
        kNone = 0,
        kInputCount,
        kOutputCount,
        kFeedbackCount,
        kPacketOverflow
    };

    Rebufferizer();
    // The engine record points into the object's own lists.
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    bool Init(const ProcessorInfo& info);
    bool SetBlockSize(std::uint32_t samples);
    bool RunEngine(EngineProcessData* host, IProcessor_V2* engine);
    bool Process(EngineProcessData* host, BlockCallback callback, void* context);
    // One engine block with denormals flushed.
    static bool ProcessEngineBlock(IProcessor_V2* engine, EngineProcessData* record);
    // Frees the packet and pointer lists; the blocks stay until destruction.
    void ReleaseLists();

    const ProcessorInfo& GetInfo() const { return mInfo; }
    std::uint32_t GetFillPosition() const { return mFillPosition; }
    const EngineProcessData& GetEngineRecord() const { return mEngineRecord; }
    // Last count mismatch or overflow seen on the audio thread (kNone when none), with the
    // host's count and the engine's for a mismatch; readable from another thread.
    Fault GetLastFault() const { return static_cast<Fault>(mLastFault.load()); }
    std::uint32_t GetFaultCount() const { return mFaultCount.load(); }
    std::uint32_t GetFaultHostCount() const { return mFaultHostCount.load(); }
    std::uint32_t GetFaultInitCount() const { return mFaultInitCount.load(); }
    bool HasLists() const { return !mMidiList.empty(); }

private:
    // What a host block's engine blocks share: the host's tempo and where its block starts.
    struct HostTiming
    {
        bool mTimeInfo = false;
        bool mPlaying = false;
        float mTempo = 0.0f;
        float mBeatsPerSample = 0.0f;
        float mStartPosition = 0.0f;
    };
    // Checks the host's counts and sets the engine record from the host block.
    bool StartHostBlock(EngineProcessData* host, HostTiming& timing);
    // Tempo and position of the engine block starting at host sample a.
    void StartEngineBlock(const HostTiming& timing, std::uint32_t a);
    // A host block of whole engine blocks from an engine block's start, without packets or
    // feedback, with one or two outputs that take engine blocks: the common block, run by
    // ProcessWholeBlocks.
    bool TakesWholeBlocks(const EngineProcessData* host) const;
    // Process for such a block, calling the engine directly: the same output, one engine block
    // late, in one short loop that stays in the instruction cache between engine blocks.
    bool ProcessWholeBlocks(EngineProcessData* host, IProcessor_V2* engine);
    // Out of that loop's way: the host's input of the engine block at host sample a, and
    // silence for a block the engine refused.
    __attribute__((noinline, cold)) void CopyInputBlock(const EngineProcessData* host, std::uint32_t a);
    __attribute__((noinline, cold)) void SilenceEngineOutputs(std::uint32_t outputs, std::size_t bytes);
    template <class Packet>
    void CopyPacketWindow(const Packet* source, std::uint32_t count, std::uint32_t hostSamples, std::uint32_t a,
                          std::uint32_t len, Packet* target, std::uint32_t& targetCount);
    // outputInHost: the window's output is already in the host's outputs.
    void CopyWindow(EngineProcessData* host, std::uint32_t a, std::uint32_t len, bool outputInHost);
    // True when engine blocks may be rendered into the host's outputs: every output channel is
    // there and none shares memory with an input.
    bool HostOutputsTakeEngineBlocks(const EngineProcessData* host) const;
    void ReportFault(Fault fault, std::uint32_t hostCount = 0, std::uint32_t initCount = 0);
    // One engine block, the caller having set the denormal mode.
    static bool RunEngineBlock(IProcessor_V2* engine, EngineProcessData* record);

    ProcessorInfo mInfo;
    ZeroPageArray<Block> mOutputBlocks;
    std::vector<float*> mOutputBlockPtrs;
    ZeroPageArray<Block> mInputBlocks;
    std::vector<float*> mInputBlockPtrs;
    EngineProcessData mEngineRecord;
    std::vector<float*> mEngineOutputs;
    std::vector<float*> mEngineFeedback;
    // Written up to the engine record's counts before the engine reads them.
    ZeroPageArray<MidiPacket> mMidiList;
    ZeroPageArray<ParameterPacket> mParamList;
    ZeroPageArray<Processor::DataPacket> mDataList;
    ZeroPageArray<Block> mFeedbackBlocks;
    std::vector<float*> mFeedbackBlockPtrs;
    std::uint32_t mFillPosition = 0;
    float mBlockTempo = 0.0f;
    float mBlockPosition = 0.0f;
    std::atomic<std::uint32_t> mLastFault{0};
    std::atomic<std::uint32_t> mFaultCount{0};
    std::atomic<std::uint32_t> mFaultHostCount{0};
    std::atomic<std::uint32_t> mFaultInitCount{0};
};

// Saves the floating-point control word, flushes denormals while alive and restores the
// caller's mode afterwards.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals();
    ~ScopedFlushDenormals();
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned int mSaved;
};

} // namespace Velmora::WrapperLib
