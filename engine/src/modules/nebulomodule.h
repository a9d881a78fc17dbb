// Nebulo X/Y modulation module (type 42): three LFOs, the first two rotated by the third.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"
#include "engine/src/modules/lfowaveforms.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kNebuloType = 42;
inline constexpr int kNebuloFrames = 5;
inline constexpr float kNebuloPi = 3.1415927f;

// Parameter numbers of the module (module data words and single sets).
enum NebuloParameter : int {
    kNebuloShape0 = 8,
    kNebuloShape1 = 9,
    kNebuloShape2 = 10,
    kNebuloRate0 = 11,
    kNebuloRate1 = 12,
    kNebuloRate2 = 13,
    kNebuloDegrees0 = 14,
    kNebuloDegrees1 = 15,
    kNebuloDegrees2 = 16,
    kNebuloTimes0 = 17,
    kNebuloTimes1 = 18,
    kNebuloTimes2 = 19,
    kNebuloAngle = 20,
    kNebuloSync = 21,
    kNebuloFreeRunning = 22,
};

struct NebuloParameters {
    int shape[3];          // 8-10: 0 rising saw, 1 square, 2 sine, 3 triangle
    float rateValue[3];    // 11-13, raw / 16384
    float rate[3];         // Hz
    float division[3];     // sync divisions (0 for a value of 0 or below)
    float degrees[3];      // 14-16
    float times[3];        // 17-19
    float angle;           // 20, radians
    int sync;              // 21
    int freeRunning;       // 22
};

struct NebuloRecord : ModuleRecord {
    ModuleOutput outputs[7];
    std::uint32_t phase[3];
    float rate[3];
    PhaseStepMemo phaseSteps[3];   // each LFO's block step for its rate
    int blockCounter;
    int frameIndex;
    float frames[kNebuloFrames][4];   // X, Y, cosine, sine scaled to 0..1
    double theta;                     // the last rotation angle, its cosine and sine
    double cosine;
    double sine;
    // The last block moved on without its output values: the phases, shapes and
    // angle they read, and which outputs had users.
    int valuesOwed;
    std::uint32_t owedPhase[3];
    int owedShape[3];
    float owedAngle;
    std::uint8_t owedUsers;
};

// A block of the Nebulo that leaves its output values as they stand (nothing reads
// them this block): phases, rates, display frames and their replies move exactly as
// a full render moves them.
void NebuloAdvance(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                   const std::uint8_t* counts);
// After NebuloAdvance: the output values its block would have left. Does nothing
// when none are owed.
void NebuloSettleValues(ModuleRecord* record);

// How many coming blocks, from now, write none of the Nebulo's outputs (no display
// frame, no rate modulation, no restart): NebuloSkipBlocks makes them up later.
int NebuloQuietBlocks(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                      const std::uint8_t* counts, QuietSteps& steps);
// NebuloQuietBlocks again inside the stretch its steps were worked out for (the same
// parameters, tempo and rate): only the blocks to the next display frame are new.
int NebuloQuietBlocksWithin(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                            const std::uint8_t* counts, QuietSteps& steps);
// Moves the Nebulo on by `blocks` quiet blocks as that many NebuloAdvance calls do.
void NebuloSkipBlocks(ModuleRecord* record, const QuietSteps& steps, std::uint32_t blocks);

float NebuloRateHz(float v);
float NebuloDivision(float v);

} // namespace halcyonx
