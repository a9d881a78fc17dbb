// LFO (type 8) and LFO delay (type 59) modules: records and decoded parameters.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"
#include "engine/src/modules/lfowaveforms.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kLfoType = 8;
// The input whose first sample the sample-and-hold waveform takes.
inline constexpr int kLfoSampleAndHoldInput = 5;
inline constexpr int kLfoDelayType = 59;

// Parameter numbers of the module (module data words and single sets).
enum LfoParameter : int {
    kLfoVariant = 3,
    kLfoRate = 8,
    kLfoParameter9 = 9,
    kLfoWidth = 10,
    kLfoSync = 11, // 0 free, else tempo sync
    kLfoParameter12 = 12,
    kLfoStartDelay = 13,
    kLfoFade = 14,
    kLfoFreeRunning = 15,
    kLfoWaveform0 = 16,
    kLfoWaveform1 = 17,
    kLfoWaveform2 = 18,
};

struct LfoParameters {
    int variant;          // 3
    float rateValue;      // 8, raw / 16384 (the division is derived from it)
    float rate;           // Hz
    float division;       // sync division
    int parameter9;
    float width;          // 10
    float sync;           // 11: 0 free, else tempo sync
    float parameter12;
    float delayMs;        // 13
    float fadeMs;         // 14
    float freeRunning;    // 15: 0 restarts the phase on a note on
    int waveform[3];      // 16-18: -1 leaves the output uncomputed
    int holdPeriod;       // sample-and-hold period in samples
};

struct LfoRecord : ModuleRecord {
    ModuleOutput outputs[3];
    std::uint32_t phase;
    float rate;
    PhaseStepMemo phaseStep;   // the block step for the rate
    float fadeLevel;
    float fadeIncrement;
    float delayClockMs;
    int fadeStarted;
    float heldValue;
    std::uint32_t sampleClock;
    int indicatorCounter;
    // The last block moved on without its output values: the phase and level they read.
    // Also the waveform of each output that had users then (-1: none).
    int valuesOwed;
    std::uint32_t owedPhase;
    float owedLevel;
    int owedWaveform[3];
};

// Parameter numbers of the module (module data words and single sets).
enum LfoDelayParameter : int {
    kLfoDelayValue = 7,
    kLfoDelayFall = 8,
    kLfoDelayParameter9 = 9,
    kLfoDelayFallOnRelease = 10,
    kLfoDelayParameter11 = 11,
};

struct LfoDelayParameters {
    float delayValue;     // 7
    float fallValue;      // 8
    float parameter9;
    int fallOnRelease;    // 10
    int parameter11;
    double waitMs;        // D / 3
    double riseMs;        // 2D / 3
    float fallMs;
};

enum LfoDelayStage : int { kDelayOff = 0, kDelayWaiting = 1, kDelayRising = 2, kDelayFull = 3, kDelayFalling = 4 };

struct LfoDelayRecord : ModuleRecord {
    ModuleOutput output;
    int stage;
    float level;
    float waitClockMs;
};

// A block of the LFO that leaves its output values as they stand (nothing reads
// them this block): phase, fade, clocks, the sample-and-hold value and the
// indicator move exactly as a full render moves them.
void LfoAdvance(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                const std::uint8_t* counts);
// After LfoAdvance: the output values its block would have left (for modules that
// read them before the LFO renders again). Does nothing when none are owed.
void LfoSettleValues(ModuleRecord* record);

// How many coming blocks, from now, write none of the LFO's outputs (no indicator,
// no sample-and-hold value, a full level and an unmodulated rate): they can be
// skipped and made up later by LfoSkipBlocks. 0 when the next block must render.
int LfoQuietBlocks(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                   const std::uint8_t* counts, QuietSteps& steps);
// Moves the LFO on by `blocks` quiet blocks as that many LfoAdvance calls do
// (at most LfoQuietBlocks of them, with its steps).
void LfoSkipBlocks(ModuleRecord* record, const QuietSteps& steps, std::uint32_t blocks);
// The LFO delay's next block changes nothing while its inputs stand (off or full, no gate edge it takes).
bool LfoDelaySettled(ModuleRecord* record, ModuleOutput* const* sources, const std::uint8_t* counts);

// Mapping curves (exposed for tests).
float LfoRateHz(float v);
float LfoDelayMs(int variant, float v);
float LfoFadeMs(int variant, float v);
double LfoDelayTotalMs(float v);
float LfoDelayFallMs(float v);

} // namespace halcyonx
