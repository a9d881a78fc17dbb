// Step sequencer module (type 41): up to three lines of 32 steps.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kSequencerType = 41;
inline constexpr int kSequencerLines = 3;
inline constexpr int kSequencerSteps = 32;
inline constexpr int kSequencerParameters = 417;
inline constexpr int kSequencerLineBase = 18;
inline constexpr int kSequencerLineStride = 133;

// Bits of the parameter flag word.
enum SequencerFlag : std::uint32_t {
    kSeqReport = 1u << 0,
    kSeqSync = 1u << 15,
    kSeqRestart = 1u << 16,
    kSeqStop = 1u << 17,
};

enum SequencerOrder : int { kSeqOrderNone = 0, kSeqForward = 1, kSeqBackward = 2, kSeqPingPong = 3, kSeqRandom = 4 };

struct SequencerLine {
    int active;
    float range;
    float glideMs;
    float attackMs;
    float accentLevel;
    float decayMs;
    std::uint32_t accentMask;
    std::uint32_t glideMask;
    std::uint32_t triggerMask;
    float values[kSequencerSteps];   // -1 .. 1
};

// Parameter numbers of the module (module data words and single sets).
enum SequencerParameter : int {
    kSequencerReport = 7,
    kSequencerLineCount = 8,
    kSequencerRate = 9,
    kSequencerQuantize = 10,
    kSequencerLoopStart = 11,
    kSequencerLastStep = 12,
    kSequencerSwing = 13,
    kSequencerOrder = 14,
    kSequencerSync = 15,
    kSequencerRestart = 16,
    kSequencerStop = 17, // the lines of steps follow from kSequencerLineBase
};

struct SequencerParameters {
    // bit 0 report, bits 1-5 loop start, bits 6-10 last step, bits 11-14 order,
    // bit 15 sync, bit 16 restart, bit 17 stop, bits 18-19 line count
    std::uint32_t flags;
    float rate;
    float quantize;
    float swing;
    SequencerLine lines[kSequencerLines];

    int LoopStart() const { return static_cast<int>((flags >> 1) & 31u); }
    int LastStep() const { return static_cast<int>((flags >> 6) & 31u); }
    int Order() const { return static_cast<int>((flags >> 11) & 15u); }
    int LineCount() const { return static_cast<int>((flags >> 18) & 3u); }
};

struct SequencerLineState {
    float previousRaw;
    float quantised;
    float previousQuantised;
    int accentStage;   // 0 none, 1 attack, 2 decay
    float accentPositionMs;
    float accentRate;
    float glideRate;
    int glidePrevious;
};

// Bits of the state word.
// Words of a line of steps, from its first (kSequencerLineBase + kSequencerLineStride x line).
enum SequencerLineWord : int {
    kSequencerLineRange = 0,
    kSequencerLineGlide = 1,
    kSequencerLineAttack = 2,
    kSequencerLineAccent = 3,
    kSequencerLineDecay = 4,
};
enum SequencerStateBit : std::uint32_t {
    kSeqRunning = 1u << 16,
    kSeqDirectionUp = 1u << 17,
    kSeqSwingPhase = 1u << 18,
};

struct SequencerRecord : ModuleRecord {
    ModuleOutput outputs[4 * kSequencerLines];   // 4L + 0 raw, 1 quantised, 2 accent, 3 gate
    float accumulator;
    float elapsedMs;
    std::uint32_t state;   // bits 0-7 current step, bits 8-15 previous step, then the flag bits
    SequencerLineState lines[kSequencerLines];

    int Current() const { return static_cast<int>(state & 0xFFu); }
    int Previous() const { return static_cast<int>((state >> 8) & 0xFFu); }
};

// The sequencer's next block changes nothing while its inputs stand (stopped, no edge).
bool SequencerSettled(ModuleRecord* record, ModuleOutput* const* sources, const std::uint8_t* counts);

// The time curve of glide, attack and decay, in ms (at least 0.001).
float SequencerTimeMs(float v);
// The glide and envelope shape c(t), t clamped to 0..31.
float SequencerCurve(float t);

} // namespace halcyonx
