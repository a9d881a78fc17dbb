// Voice oscillator (type 3): band-limited saw and pulse, triangle, sine, an
// external input pass-through and a hard-sync stream for the other oscillator.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr std::uint32_t kOscillatorMarker = 923824;
inline constexpr int kStepTableSize = 2112;

// The band-limited step: 33 samples at 64 phases per sample.
const float* BandLimitedStep();

enum OscillatorRole : std::int32_t {
    kRoleNone = -1,
    kRoleSaw = 0,
    kRolePulse = 1,
    kRoleSine = 2,
    kRoleTriangle = 3,
    kRoleExternal = 5,
};

// Parameter numbers of the module (module data words and single sets).
enum OscillatorParameter : int {
    kOscillatorModel = 3,
    kOscillatorRange = 7,
    kOscillatorWidth = 8,
    kOscillatorFine = 9,
    kOscillatorCoarse = 10,
    kOscillatorSync = 11,
    kOscillatorRole0 = 12,
    kOscillatorRole1 = 13,
    kOscillatorRole2 = 14,
    kOscillatorRole3 = 15,
    kOscillatorRole4 = 16,
    kOscillatorLowFrequency = 17,
    kOscillatorParameter18 = 18,
};

struct OscillatorParameters {
    std::int32_t model;        // 3
    float rangeSemitones;      // 7 (raw x 12)
    float widthValue;          // 8 before mapping
    float fineFactor;          // 9
    float coarseValue;         // 10 before mapping
    std::int32_t sync;         // 11
    std::int32_t roles[4];     // 12-15
    std::int32_t role4;        // 16
    std::int32_t lowFrequency; // 17
    float parameter18;
    float modelFactor;         // parameter 19 is replaced by it
    float coarseSemitones;
    float coarseFactor;
    float baseFactor;
    float width;               // mapped pulse width
    std::uint32_t roleOutputs; // bit o: output o (0-3) has the saw, pulse, sine or triangle role
    std::int32_t externalRole; // an output has the external role
    std::uint8_t roleBits[4];  // 1 << role of outputs 0-3 with one of those roles, else 0
};

struct OscillatorRing {
    float samples[64];
    std::uint32_t write;
    std::uint32_t read;
};

struct OscillatorRecord : ModuleRecord {
    AudioOutput outputs[5];
    OscillatorRing ringA;   // saw
    OscillatorRing ringB;   // pulse, source of the triangle
    OscillatorRing ringC;   // fixed square of the block-pitch triangle
    OscillatorRing ringT;   // the triangle's blended saw
    OscillatorRing ringE;   // what the triangle's integrator adds at the steps of ring B or C (at their indices)
    std::int32_t triangleHeard;   // this block's output is the triangle: its source's steps fill ring E
    float triangleLastInput;      // the last sample the triangle's integrator summed (ring B or C with ring E)

    float sawPhase;
    float syncPhase;
    float increment;
    float period;
    float period64;
    float previousFrequency;
    std::uint32_t ratioOfBits;   // the last block's pitch sum (bit pattern) and its semitone ratio
    float ratio;

    float pulseLevel;
    float pulseCounter;
    float squareLevel;
    float squareWidth;
    float squareCounter;

    float widthTarget;
    float widthSmoothed;
    float widthAmount;   // the width connection's amount the depth below was looked up for
    float widthDepth;
    float previousBlockWidth;
    float widthOpening;   // samples left of a note's first width move (0: none)

    // Where a new per-sample saw and pulse start (the phases their differentiated
    // parabolas started from; kept by a reused record).
    float parabolicSawPhase;
    float parabolicPulsePhase;

    float sinePhase;
    float sineTwoCos;
    float sineY1;
    float sineY2;
    float sineRamp;
    float sineRampIncrement;
    double syncedSineAccumulator;
    float syncedSineRing[128];
    std::uint32_t syncedSineWrite;
    std::uint32_t syncedSineRead;
    double allpassState[7];
    double allpassInput[2];
    float dcState;

    float triangleIntegrator;
    float triangleLowpass;
    float auxPhase;
    float auxIncrement;
    float auxLead;        // samples the triangle's blended saw runs ahead: 2.2 x (sr / 44100 - 1) from 88.2 kHz on
    float auxLeadRate;    // the share of its way to a new lead that auxLeadPhase goes in a sample
    float auxLeadPhase;   // the lead now (cycles), following auxLead samples of the pitch
    float rampPhase;      // the blended saw's phase as ring T holds it (its lead taken off)

    float postState1;
    float postState2;
    float postA;   // 150^(-2400 / sr)
    float postB;   // 250^(-4000 / sr)

    float a0;
    float a0Complement;
    float triangleStep;   // integrator gain per hertz and sample: 0.0023076923 at 44.1 kHz, x 44100 / sr
    float sawOffset;      // the naive saw's offset per hertz: 0.000641091 at 44.1 kHz, x 44100 / sr
    float syncedSawOffset;      // the synced saws' offset per hertz: 0 at 44.1 kHz
    double syncedSineGain;      // the synced sine's integrator gain at middle C: 0.004 at 44.1 kHz, x 44100 / sr
    float sineLead;             // samples the sines run ahead of the block-pitch waves: 2.7 x (sr / 44100 - 1)
    float parabolicLead;        // half-sample phase steps added to the per-sample saw's and pulse's: -57.6 x (sr / 44100 - 1)
    float sineLeadRate;         // the share of its way to a new lead that a lead phase goes in a sample
    float parabolicLeadRate;
    float parabolicFollow;      // samples of the pitch the per-sample saw and pulse lead by as it moves: 16 x (sr / 44100 - 1) from 88.2 kHz on, below half parabolicLead
    float sineLeadPhase;        // the leads now (radians; cycles), following their targets
    float parabolicSawLeadPhase;
    float parabolicPulseLeadPhase;
    // Cycles a per-sample wave's phase has run while it holds at its start behind its led
    // phase; kNoLeadYet once it sounds.
    float parabolicSawRun;
    float parabolicPulseRun;
    // The sync stream's lag: samples it runs behind the phase, 32 x (sr / 44100 - 1) (the
    // slave reads it a block late), the share of its way to a new lag in a
    // sample, and the lag now (cycles; kNoLeadYet before the stream's first block).
    float syncLag;
    float syncLagRate;
    float syncLagPhase;

    // The amounts after curve and scale of the slot's control connections, kept with the
    // connection records they were worked out from (factorCount -1: none yet).
    ConnectionRecord factorRecords[16];
    float factors[16];
    std::int32_t factorCount;

    // Outputs 0 and 4's buffers, kept with the output words they were looked up for.
    std::uint32_t keptWords[2];
    float* keptBuffers[2];
    // The samples of the pitch modulation, input B and sync sources, kept with the source
    // and its word they were looked up for.
    const ModuleOutput* keptSources[3];
    std::uint32_t keptSourceWords[3];
    const float* keptSourceBuffers[3];

    // The per-sample path's band-limited pulse: its two saws' phases (0..1, rising) and
    // whether the second has been placed at the first plus the width.
    float bandLimitedPulsePhase;
    float bandLimitedPulseSecond;
    std::int32_t bandLimitedPulseSeeded;
    // The per-sample path's top-end filter: its side taps' weight and their distance in
    // samples, and the last two samples of rings A and B before it.
    float softenSide;
    std::int32_t softenSpacing;
    float softenedA[2];
    float softenedB[2];

    const float* syncSource;
    float sineBuffer[kBlockSamples];
    std::int32_t firstBlock;
    std::uint32_t marker;
};

// Adds amplitude x the band-limited step at offset x (1/64 sample) to the 31
// samples that end at the ring's write index.
void InsertStep(OscillatorRing& ring, float x, float amplitude);

inline constexpr int kNumOscillatorBatch = 32;

// Renders one oscillator slot for several voices: records[v] with its inputs
// sources[v] (connections and counts are the slot's). Each voice's samples are
// bit-identical to rendering the voices one by one; the saw generators of
// several voices run side by side in SIMD lanes.
void RenderOscillators(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                       const ConnectionRecord* connections, const std::uint8_t* counts);

} // namespace halcyonx
