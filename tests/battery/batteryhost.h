#pragma once

// The battery's host: the built bundle loaded through JUCE's VST3 hosting as hosts and
// validators load it, and its audio processor driven block by block with the host's own
// buffers, events and parameter queues. Every block is checked: finite samples, nothing above
// +12 dBFS, and no heap allocation or lock inside the plug-in's process call.
#include "src/tests/plugintesthost.h"
#include "tests/battery/audiothreadhooks.h"
#include "wrapperlib/tests/allocationcounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Battery {

using namespace PluginTest;
using namespace Steinberg;

constexpr float kMaxPeak = 3.98107f;   // +12 dBFS
constexpr int kMaxBlock = 4096;

// What the checks of every block found.
struct Findings
{
    long mNonFinite = 0;
    float mPeak = 0.0f;
    long mAllocations = 0;
    long mLocks = 0;
    long mFailedCalls = 0;
    long mBlocks = 0;
};

// One note or parameter point at a sample of the whole render.
struct Note
{
    std::int64_t mAt;
    bool mOn;
    std::int16_t mPitch;
    float mVelocity = 0.8f;
};

struct Point
{
    std::int64_t mAt;
    Vst::ParamID mId;
    double mValue;
};

class Instance
{
public:
    Instance(double rate = 48000.0, int maxBlock = kMaxBlock)
    {
        juce::String error;
        mInstance = LoadBundle(rate, maxBlock, &error);
        if (mInstance == nullptr)
        {
            ADD_FAILURE() << "no instance: " << error;
            return;
        }
        mComponent = ComponentOf(*mInstance);
        if (mComponent != nullptr)
        {
            mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
            if (mProcessor != nullptr)
                mProcessor->release(); // the instance keeps its own reference
        }
        if (mProcessor == nullptr)
            ADD_FAILURE() << "no audio processor";
        mLeft.assign(kMaxBlock, 0.0f);
        mRight.assign(kMaxBlock, 0.0f);
        mPtrs[0] = mLeft.data();
        mPtrs[1] = mRight.data();
        mEvents.mEvents.reserve(1024);
        mChanges.mQueues.reserve(64);
        Setup(rate, maxBlock);
    }

    ~Instance()
    {
        if (mProcessor != nullptr && mActive)
        {
            mProcessor->setProcessing(false);
            mComponent->setActive(false);
        }
    }

    bool Valid() const { return mProcessor != nullptr; }
    juce::AudioPluginInstance& Plugin() { return *mInstance; }
    Vst::IComponent* Component() { return mComponent; }
    Vst::IAudioProcessor* Processor() { return mProcessor; }
    double Rate() const { return mRate; }

    // As hosts do it: processing off, deactivated, set up, activated, processing on.
    void Setup(double rate, int maxBlock)
    {
        Deactivate();
        // The buses a host of an instrument turns on: the stereo output and the event input.
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, rate};
        EXPECT_EQ(mProcessor->setupProcessing(setup), kResultOk) << rate << " Hz, " << maxBlock;
        mRate = rate;
        Activate();
    }
    void Deactivate()
    {
        if (!mActive)
            return;
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mActive = false;
    }
    void Activate()
    {
        EXPECT_EQ(mComponent->setActive(true), kResultOk);
        mProcessor->setProcessing(true);
        mActive = true;
    }

    std::string GetState()
    {
        auto* stream = new ByteStream();
        EXPECT_EQ(mComponent->getState(stream), kResultOk);
        std::string bytes = stream->mBytes;
        stream->release();
        return bytes;
    }
    tresult SetState(const std::string& bytes)
    {
        auto* stream = new ByteStream(bytes);
        const tresult result = mComponent->setState(stream);
        stream->release();
        return result;
    }

    // One host block of `samples` (0 allowed) starting at sample `at` of the render: the notes
    // and points that fall inside it go in at their offsets. Output is appended to `out`.
    void Block(int samples, std::int64_t at, const std::vector<Note>& notes, const std::vector<Point>& points,
               std::vector<float>* out, Findings& findings)
    {
        mEvents.mEvents.clear();
        mChanges.mQueues.clear();
        for (const Note& n : notes)
            if (n.mAt >= at && (n.mAt < at + samples || (samples == 0 && n.mAt == at)))
                mEvents.Note(n.mOn, static_cast<std::int32_t>(n.mAt - at), n.mPitch, n.mVelocity);
        for (const Point& p : points)
            if (p.mAt >= at && p.mAt < at + samples)
            {
                Vst::IParamValueQueue* queue = nullptr;
                for (auto& q : mChanges.mQueues)
                    if (q.mId == p.mId)
                        queue = &q;
                Steinberg::int32 index = 0;
                if (queue == nullptr)
                    queue = mChanges.addParameterData(p.mId, index);
                queue->addPoint(static_cast<Steinberg::int32>(p.mAt - at), p.mValue, index);
            }
        Raw(samples, findings);
        if (out != nullptr)
            for (int i = 0; i < samples; ++i)
            {
                out->push_back(mLeft[static_cast<std::size_t>(i)]);
                out->push_back(mRight[static_cast<std::size_t>(i)]);
            }
    }

    // Processes the events and changes already placed in the host lists.
    void Raw(int samples, Findings& findings)
    {
        std::fill(mLeft.begin(), mLeft.begin() + samples, 0.0f);
        std::fill(mRight.begin(), mRight.begin() + samples, 0.0f);
        Vst::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = mPtrs;
        Vst::ProcessContext context{};
        context.sampleRate = mRate;
        context.tempo = 120.0;
        context.state = Vst::ProcessContext::kTempoValid | (mTransport ? Vst::ProcessContext::kPlaying : 0);
        context.projectTimeSamples = mPosition;
        context.projectTimeMusic = static_cast<double>(mPosition) / mRate * 2.0;
        context.state |= Vst::ProcessContext::kProjectTimeMusicValid;
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = samples;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputParameterChanges = &mChanges;
        data.inputEvents = &mEvents;
        data.processContext = &context;
        const long allocations = AllocationCounter::Total();
        const long locks = AudioThreadHooks::Locks();
        tresult result;
        {
            AudioThreadHooks::Scope hooks;
            AllocationCounter::Scope counting;
            result = mProcessor->process(data);
        }
        findings.mAllocations += AllocationCounter::Total() - allocations;
        findings.mLocks += AudioThreadHooks::Locks() - locks;
        findings.mFailedCalls += result != kResultOk;
        ++findings.mBlocks;
        mPosition += samples;
        for (int i = 0; i < samples; ++i)
            for (float v : {mLeft[static_cast<std::size_t>(i)], mRight[static_cast<std::size_t>(i)]})
            {
                if (!std::isfinite(v))
                    ++findings.mNonFinite;
                else
                    findings.mPeak = std::max(findings.mPeak, std::fabs(v));
            }
    }

    // Whether the host's transport plays (and its musical position counts).
    void SetTransport(bool playing) { mTransport = playing; }
    EventList& Events() { return mEvents; }
    ParamChanges& Changes() { return mChanges; }

private:
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    Vst::IComponent* mComponent = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    bool mActive = false;
    double mRate = 48000.0;
    std::int64_t mPosition = 0;
    bool mTransport = true;

    std::vector<float> mLeft, mRight;
    float* mPtrs[2]{};
    EventList mEvents;
    ParamChanges mChanges;
};

// Renders `total` samples in blocks of the sizes `sizes` gives (cycled), with the notes and
// points at their samples; interleaved stereo out.
template <class Sizes>
std::vector<float> Render(Instance& instance, std::int64_t total, Sizes&& sizes, const std::vector<Note>& notes,
                          const std::vector<Point>& points, Findings& findings)
{
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(total) * 2);
    std::int64_t at = 0;
    while (at < total)
    {
        const int n = static_cast<int>(std::min<std::int64_t>(sizes(), total - at));
        instance.Block(n, at, notes, points, &out, findings);
        at += n;
    }
    return out;
}

inline auto Fixed(int size)
{
    return [size] { return size; };
}

// The checks every case shares.
inline void ExpectClean(const Findings& f, const std::string& what)
{
    EXPECT_EQ(f.mNonFinite, 0) << what;
    EXPECT_LE(f.mPeak, kMaxPeak) << what;
    EXPECT_EQ(f.mAllocations, 0) << what;
    EXPECT_EQ(f.mLocks, 0) << what;
    EXPECT_EQ(f.mFailedCalls, 0) << what;
}

inline float Peak(const std::vector<float>& stereo, std::size_t fromFrame, std::size_t toFrame)
{
    float peak = 0.0f;
    for (std::size_t i = 2 * fromFrame; i < stereo.size() && i < 2 * toFrame; ++i)
        peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

// Index of the first frame whose output differs (npos when equal to the shorter's length).
inline std::size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return i / 2;
    return a.size() == b.size() ? std::string::npos : n / 2;
}

} // namespace Battery
