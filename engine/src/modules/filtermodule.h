// Voice filter (type 4): one-pole high-pass (model 0) or a four-stage ladder
// low-pass at twice the sample rate (model 2).
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets). The "reported" ones
// are kept and read back only.
enum FilterParameter : int {
    kFilterVariant = 3,    // 8 selects the calibrated curves
    kFilterCutoff = 7,
    kFilterResonance = 8,
    kFilterReported9 = 9,
    kFilterReported10 = 10,
    kFilterMode = 11,      // 0 low-pass 12 dB, 1 low-pass 24 dB, 4 and 6 high-pass
    kFilterReported12 = 12,
    kFilterInputGain = 13, // x 2^-28, replaced by the mode
    kFilterReported14 = 14,
    kFilterReported15 = 15,
    kFilterReported16 = 16,
    kFilterModel = 17,     // 0 one-pole high-pass, 2 ladder
};

struct FilterParameters {
    std::int32_t variant;    // 3
    float cutoffValue;       // 7 before mapping
    float cutoff;            // mapped, Hz
    float resonanceValue;    // 8 before mapping
    float resonance;         // mapped
    float stored9, stored10, stored16; // kFilterReported9, 10, 16
    std::int32_t mode;       // 11
    std::int32_t stored12, stored15;   // kFilterReported12, 15
    float gain;              // 13 (x 2^-28), replaced by the mode
    float stored14;                    // kFilterReported14 (x 2^-28)
    std::int32_t model;      // 17
    float mix[5];            // c0..c4
};

struct FilterRecord : ModuleRecord {
    AudioOutput output;
    float cutoffA;
    float cutoffB;
    float resonanceR;
    double s1, s2, s3, s4;
    double feedbackSum;   // the last sample's a4 + s4, fed back to the next
    float gPrev;
    float compensationPrev;
    float xsPrev;
    double lowpass;
    float cPrev;
    // The ladder coefficients of the last cutoff and rate (a pure function of both).
    float coefficientCutoff;
    std::uint32_t ratioOfBits;   // the last block's cutoff modulation (bit pattern) and its semitone ratio
    float ratio;
    float coefficientRate;
    float coefficientG;
    float coefficientP;
    // The high-pass coefficient of the last clamped cutoff and rate (a pure function of both).
    float highPassCutoff;
    float highPassRate;
    float highPassC;
    // The ladder's last outputs, oldest first, for the top-end match above 48 kHz.
    float topHistory[8];
    // The slot's connection factors (ConnectionFactors), kept in the record of its first
    // voice with the connection records they come from; factorCount -1: none yet.
    std::int32_t factorCount;
    float factors[16];
    std::uint64_t factorKeys[16];
};

// Upper bound of the voices one batch call renders.
inline constexpr int kMaxBatchVoices = 32;

// Renders one filter slot for several voices: records[v] with its inputs
// sources[v] (connections and counts are the slot's, shared by the voices).
// Each voice's samples are bit-identical to rendering the voices one by one;
// the ladders run side by side in SIMD lanes.
void RenderFilters(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                   const ConnectionRecord* connections, const std::uint8_t* counts);

// Ladders and high-passes of 5 to 32 voices run eight to a register where the processor has AVX-512
// and the voice lanes use AVX (the same samples either way); tests switch it off to
// reach the AVX kernels.
bool ProcessorHasAvx512();
void SetFilterLanesAvx512(bool on);

// For tests: every ladder runs voice by voice in its stage-by-stage form, the one the
// kernels' reordered stage sums are measured against (their samples differ in the last
// bits of the double-precision states).
void SetFilterLadderReference(bool on);

} // namespace halcyonx
