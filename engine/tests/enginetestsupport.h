// Test doubles and message builders shared by the engine's unit tests.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/processor/audiofilter.h"
#include "engine/src/processor/halcyonxprocessor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace halxtest {

// A processor initialised and set up at `rate`, as a host starts one.
inline std::unique_ptr<Velmora::Processor::HalcyonXProcessor> StartedProcessor(float rate = 48000.0f) {
    auto p = std::make_unique<Velmora::Processor::HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    Velmora::Processor::ProcessSetup setup;
    setup.mSampleRate = rate;
    p->Setup(&setup);
    return p;
}

// One 32-sample block into the two `channels` through the processor's process call, as a
// host makes it.
inline void ProcessStereoBlock(Velmora::Processor::HalcyonXProcessor& p, float** channels, float rate = 48000.0f,
                               float tempo = 120.0f, std::uint8_t playing = 0) {
    Velmora::Processor::EngineProcessData d{};
    d.mOutputs = channels;
    d.mNumOutputs = 2;
    d.mNumSamples = 32;
    d.mTimeInfo.mSampleRate = rate;
    d.mTimeInfo.mTempo = tempo;
    d.mTimeInfo.mPlaying = playing;
    p.ProcessBlock(&d);
}

// An FNV-1a step over the bytes of v.
template <class T> std::uint64_t Mix(std::uint64_t h, const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Replies as the host side sees them, with the block they came in.
struct ReplyLog : halcyonx::SoftwareKernelListener {
    int block = 0;
    std::vector<std::uint64_t> entries;
    void OnModuleData(int program, int slot, int moduleByte, const std::uint8_t* payload, int size) override {
        std::uint64_t h = Mix(Mix(Mix(Mix(1469598103934665603ull, block), program), slot), moduleByte);
        for (int i = 0; i < size; ++i)
            h = Mix(h, payload[i]);
        entries.push_back(h);
    }
    void OnParameterDisplay(int program, int slot, int parameter, int unit, float value, std::int32_t tag) override {
        entries.push_back(Mix(Mix(Mix(Mix(Mix(Mix(7ull, block), program), slot), parameter), unit), value) ^
                          static_cast<std::uint64_t>(tag));
    }
};


using halcyonx::KernelMessage;

// Opcode 12: set parameter `parameter` of (group, type, instance) in `target`.
inline KernelMessage SetParameterMessage(int target, int group, int type, int instance, int parameter, int value,
                                         std::uint16_t tagLow = 0xFFFF, std::uint16_t tagHigh = 0xFFFF) {
    return KernelMessage::Make(12, target,
                               {static_cast<std::uint16_t>((type << 8) | group),
                                static_cast<std::uint16_t>((parameter << 8) | instance),
                                static_cast<std::uint16_t>(value), tagLow, tagHigh});
}

// A numbered message: the play-mode module's raw parameter 3, which has no other
// effect; the number (modulo 65536) is the value.
inline KernelMessage NumberedMessage(std::uint32_t n) {
    return SetParameterMessage(0, 2, 61, 0, 3, static_cast<int>(n & 0xFFFF));
}

// Records the numbered messages the kernel runs and the thread that ran them.
class SpyKernel : public halcyonx::HalcyonXKernel {
public:
    explicit SpyKernel(std::size_t capacity = 1 << 20) : mValues(capacity), mThreads(capacity) {}

    bool SetGlobalModuleParameter(int slot, int parameter, std::int16_t value, float* display, int* unit) override {
        if (slot == 40 && parameter == 3) {
            const std::size_t i = mCount.load(std::memory_order_relaxed);
            if (i < mValues.size()) {
                mValues[i] = static_cast<std::uint16_t>(value);
                mThreads[i] = std::this_thread::get_id();
                mCount.store(i + 1, std::memory_order_release);
            }
        }
        return HalcyonXKernel::SetGlobalModuleParameter(slot, parameter, value, display, unit);
    }
    void PreRenderHook() override {
        ++mBlocks;
        halcyonx::Program* p = GetProgram(0);
        mPitchBendAtRender.push_back(p != nullptr ? p->pitchBend : 0.0f);
    }

    std::size_t Count() const { return mCount.load(std::memory_order_acquire); }
    std::uint16_t Value(std::size_t i) const { return mValues[i]; }
    std::thread::id Thread(std::size_t i) const { return mThreads[i]; }

    int mBlocks = 0;
    std::vector<float> mPitchBendAtRender;

private:
    std::vector<std::uint16_t> mValues;
    std::vector<std::thread::id> mThreads;
    std::atomic<std::size_t> mCount{0};
};

inline std::unique_ptr<SpyKernel> MakeSpyKernel() {
    auto k = std::make_unique<SpyKernel>();
    k->Init();
    return k;
}

class SpyFilter : public Velmora::Processor::HalcyonAudioFilter {
public:
    std::unique_ptr<halcyonx::HalcyonXKernel> CreateKernel() override { return std::make_unique<SpyKernel>(); }
    SpyKernel& Spy() { return static_cast<SpyKernel&>(*Kernel()); }
};

struct RecordingListener : halcyonx::SoftwareKernelListener {
    struct Display {
        int program, slot, parameter, unit;
        float value;
        std::int32_t tag;
    };
    struct Data {
        int program, slot, moduleByte;
        std::vector<std::uint8_t> payload;
    };
    void OnModuleData(int program, int slot, int moduleByte, const std::uint8_t* payload, int size) override {
        data.push_back({program, slot, moduleByte, std::vector<std::uint8_t>(payload, payload + size)});
    }
    void OnParameterDisplay(int program, int slot, int parameter, int unit, float value,
                            std::int32_t tag) override {
        displays.push_back({program, slot, parameter, unit, value, tag});
    }
    std::vector<Display> displays;
    std::vector<Data> data;
};

inline void RenderBlock(halcyonx::SoftwareKernel& k, float* left = nullptr, float* right = nullptr) {
    float l[32], r[32];
    float* outs[2] = {left != nullptr ? left : l, right != nullptr ? right : r};
    k.Process(nullptr, 0, 2, outs, 32);
}

// Opcode 22 for slot 28: the records sorted and sent in chunks of at most 31.
inline std::vector<halcyonx::KernelMessage> ConnectionListChunks(int program,
                                                                 std::vector<halcyonx::ConnectionRecord> recs) {
    using namespace halcyonx;
    SortConnections(recs.data(), static_cast<int>(recs.size()));
    std::vector<KernelMessage> out;
    std::size_t done = 0;
    int chunk = 0;
    do {
        const int m = static_cast<int>(std::min<std::size_t>(31, recs.size() - done));
        const bool last = recs.size() - done < 32;
        KernelMessage msg;
        int n = 0;
        msg.words[n++] = static_cast<std::uint16_t>(22 | (program << 8));
        msg.words[n++] = 0x3201;
        msg.words[n++] = static_cast<std::uint16_t>(((8 * m + (chunk == 0 ? 7 : 4)) & 0xFF) << 8);
        msg.words[n++] = static_cast<std::uint16_t>(chunk == 0 ? (last ? 1 : 0) : ((chunk << 8) | (last ? 1 : 0)));
        if (chunk == 0) {
            msg.words[n++] = 416;
            msg.words[n++] = 50;
            msg.words[n++] = static_cast<std::uint16_t>(8 * m + 3);
        }
        for (int r = 0; r < m; ++r) {
            EncodeConnection(recs[done + static_cast<std::size_t>(r)], msg.words, n);
            n += 8;
        }
        msg.wordCount = n;
        out.push_back(msg);
        done += static_cast<std::size_t>(m);
        ++chunk;
    } while (done < recs.size());
    return out;
}

// A clock for the kernel that moves on by `stride` nanoseconds at every reading: the notes'
// start phases differ from voice to voice but repeat from run to run.
struct SteppedClock {
    std::int64_t now;
    std::int64_t stride = 41;

    halcyonx::KernelClock Source() { return {&Read, this}; }
    static std::int64_t Read(void* user) {
        auto* c = static_cast<SteppedClock*>(user);
        c->now += c->stride;
        return c->now;
    }
};

// A clock that stands still: every note starts at the same phase.
inline std::int64_t StillTicks(void*) { return 7000; }
inline halcyonx::KernelClock StillClock() { return {&StillTicks, nullptr}; }

} // namespace halxtest
