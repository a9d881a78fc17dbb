// A processor driven from three threads at once, as a host drives it: the audio
// thread processes blocks (each begun as the wrapper begins it) with automation, MIDI
// and output reports; the message thread loads states, sets and reads parameters and
// writes states; another thread hands in states that the filter loads on its own
// loader thread.
#pragma once

#include "engine/src/processor/halcyonxprocessor.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace realtimerig {

using namespace Velmora::Processor;

struct Handler : IProcessorHandler {
    void Log(const char* text, int severity) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(std::to_string(severity) + " " + text);
    }
    void DumpData(const void*, std::uint64_t) override {}
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Ids the audio thread automates and the message thread sets: filter, mixer, volume,
// FX and effect values, hold, play mode, an effect line type, an FX unit type, the
// sequencer, the LFO of both programs.
inline constexpr std::uint32_t kAutomated[] = {12, 13, 10, 104, 184, 186, 242, 244, 189, 234, 20, 112, 50};
inline constexpr std::uint32_t kMessageIds[] = {11, 14, 249, 333, 936, 951, 567, 221, 928, 927, 982, 983, 984, 16, 108};

struct Counts {
    std::uint64_t blocks = 0;
    std::uint64_t reports = 0;
    std::uint64_t loads = 0;
    std::uint64_t deferred = 0;
    bool audioOutputFinite = true;
};

// Runs the three threads for the given number of audio blocks. `aroundAudioCall` wraps
// every call the audio thread makes into the processor (the allocation tests count
// inside it); the test's own bookkeeping stays outside.
inline Counts Run(HalcyonXProcessor& p, int blocks,
                  const std::function<void(const std::function<void()>&)>& aroundAudioCall) {
    // States to load: the engine's own, with different values.
    std::vector<std::vector<std::uint8_t>> states;
    for (float v : {0.1f, 0.6f, 0.9f}) {
        for (std::uint32_t id : kAutomated)
            p.SetParameter(id, v);
        std::uint64_t size = 0;
        p.GetState(nullptr, &size);
        std::vector<std::uint8_t> blob(size);
        p.GetState(blob.data(), &size);
        states.push_back(std::move(blob));
    }

    Counts counts;
    std::atomic<bool> stop{false};
    std::atomic<bool> messageThreadKnown{false};
    // The wrapper's first block claims the kernel for the audio thread before the host's
    // other threads reach the processor (they then leave the kernel to the blocks).
    std::atomic<bool> audioClaimed{false};
    std::atomic<std::uint64_t> loadsDone{0};
    // The blocks overlap the loads whatever the scheduler does: the first block waits for a
    // load, the second half for one more made while the first half ran.
    const auto waitForLoads = [&](std::uint64_t count) {
        while (loadsDone.load() < count)
            std::this_thread::yield();
    };
    std::thread audio([&] {
        constexpr std::uint32_t kSamples = 256;
        std::vector<float> left(kSamples), right(kSamples);
        float* channels[2] = {left.data(), right.data()};
        EngineProcessData data{};
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        data.mNumSamples = kSamples;
        data.mTimeInfo.mTempo = 120.0f;
        ParameterPacket* list = nullptr;
        DataPacket* tip = nullptr;
        MidiPacket* midi = nullptr;
        std::uint32_t n = 0;
        aroundAudioCall([&] { p.BeginParameterChanges(); });
        audioClaimed.store(true);
        waitForLoads(1);
        const std::uint64_t loadsBeforeRun = loadsDone.load();
        for (int b = 0; b < blocks; ++b) {
            if (b == blocks / 2)
                waitForLoads(loadsBeforeRun + 1);
            data.mTimeInfo.mPlaying = (b / 16) % 2;
            const float v = 0.5f + 0.45f * std::sin(0.05f * static_cast<float>(b));
            MidiPacket note{};
            note.mStatus = b % 8 < 4 ? 0x90 : 0x80;
            note.mData1 = static_cast<std::uint8_t>(48 + b % 24);
            note.mData2 = 100;
            note.mLength = 3;
            aroundAudioCall([&] {
                p.BeginParameterChanges();
                for (std::uint32_t id : kAutomated)
                    p.SetParameter(id, v);
                p.ProcessMidiMessage(&note);
                p.ProcessBlock(&data);
                if (p.GetOutputParameterChanges(&list, &n))
                    ++counts.reports;
                p.GetOutputParameterData(&tip, &n);
                p.GetOutputMidiEvents(&midi, &n);
            });
            for (float s : left)
                counts.audioOutputFinite = counts.audioOutputFinite && std::isfinite(s);
            ++counts.blocks;
        }
        stop.store(true);
    });
    std::thread message([&] {
        while (!audioClaimed.load())
            std::this_thread::yield();
        std::size_t i = 0;
        float value = 0.0f;
        while (!stop.load()) {
            const auto& blob = states[i % states.size()];
            if (p.SetState(blob.data(), blob.size()))
                ++counts.loads;
            loadsDone.fetch_add(1);
            messageThreadKnown.store(true);
            for (std::uint32_t id : kMessageIds) {
                value = value > 0.9f ? 0.0f : value + 0.07f;
                p.SetParameter(id, value);
                float read = 0.0f;
                p.GetParameter(id, &read);
            }
            std::uint64_t size = 0;
            p.GetState(nullptr, &size);
            ++i;
        }
    });
    // This thread hands in states after the message thread has: they load deferred.
    std::thread other([&] {
        while (!messageThreadKnown.load() && !stop.load())
            std::this_thread::yield();
        std::size_t i = 1;
        while (!stop.load()) {
            const auto& blob = states[i++ % states.size()];
            if (p.SetState(blob.data(), blob.size()))
                ++counts.deferred;
            std::this_thread::yield();
        }
    });
    audio.join();
    message.join();
    other.join();
    p.Filter().WaitForDeferredLoads();
    return counts;
}

} // namespace realtimerig
