// Read-only block shared by the kernel with its programs, voices and modules.
#pragma once

#include "enginerandom.h"
#include "modulerecord.h"
#include "moduleslots.h"

#include <atomic>
#include <cstdint>

namespace halcyonx {

class KernelBase;
class ModulePoolBase;

inline constexpr int kNumVoices = 32;

struct KernelContext {
    AudioBufferPool bufferPool;   // first member: outputs point at it
    KernelBase* kernel = nullptr;
    std::int64_t blockTicks = 0;  // tick stamp taken at the start of the current block

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    float twiceSampleRate = 88200.0f;
    float invTwiceSampleRate = 1.0f / 88200.0f;
    float samplesPerMs = 44.1f;
    float msPerSample = 1000.0f / 44100.0f;
    float tempo = 120.0f;
    float blockLength = 32.0f;
    float invBlockLength = 0.03125f;
    float blockDuration = 32.0f / 44100.0f;

    // Written by the multi parameters from the thread that sets them.
    std::atomic<float> tuningReference{440.0f};
    std::atomic<float> driftAmount{0.0f};

    // Counts the messages the kernel has run: state kept across blocks on the
    // assumption that nothing changed looks here.
    std::uint32_t messagesRun = 0;

    // Bit per voice index: the voice is playing or releasing (kept by Voice::SetState).
    std::uint32_t soundingVoices = 0;
    static_assert(kNumVoices <= 32);

    // The shortcuts taken while nothing sounds (first-sample noise, LFOs moved on
    // without values, the master's kept silent chain); tests turn them off to
    // compare with full renders.
    bool idleShortcuts = true;
    // With them, blocks in which the modulators only move on are skipped and made up
    // later; tests turn this off to compare with those blocks rendered.
    bool skipQuietBlocks = true;

    // While the kernel renders the master: program buses it filled with +0 this block
    // and no voice wrote to (none otherwise).
    const float* zeroBuses[16] = {};
    int zeroBusCount = 0;

    int noiseRunning = 1;
    float voiceSpread[kNumVoices] = {};
    float slotSpread[kNumSlots] = {};
    float voicePressure[kNumVoices] = {};
    ModulePoolBase* pools[kNumPoolClasses] = {};
    EngineRandom random;
};

} // namespace halcyonx
