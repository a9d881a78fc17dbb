// The voice oscillator's pieces that its files share: the generators of one voice's block
// and the steps of a block (Prepare, Generate, Finish) that Render runs in turn.
#pragma once

#include "oscillatorlanes.h"
#include "oscillatormodule.h"

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx::oscillatorvoice {

using oscillatorlanes::Block;
using oscillatorlanes::OscillatorJob;

// --- Generators (oscillatorgenerators.cpp) ---------------------------------------------

// The block-pitch saw without sync, into ring A.
void NaiveSaw(OscillatorRecord& r, const Block& b);
// The saws reset by the sync stream: the block-pitch one and the per-sample one.
void SyncedSawBlock(OscillatorRecord& r, const Block& b);
void SyncedSawPerSample(OscillatorRecord& r, const Block& b);
// The band-limited waves' top-end filter for a sample rate.
void SetSoften(OscillatorRecord& r, float sr);
void BandLimitedSawPerSample(OscillatorRecord& r, const Block& b);
void BandLimitedPulsePerSample(OscillatorRecord& r, const Block& b);
// Counter pulse of the block-pitch paths. withSync: the sync variant (excess folded by 64).
void CounterPulse(OscillatorRecord& r, const Block& b, bool withSync);
// The fixed square of the block-pitch triangle: width 0.5, ring C.
void FixedSquare(OscillatorRecord& r, const Block& b);
// The saw that the triangle's output stage blends in, band-limited, into ring T.
void TriangleRamp(OscillatorRecord& r, const Block& b);
void SyncedPulsePerSample(OscillatorRecord& r, const Block& b);
void RecursiveSine(OscillatorRecord& r, const Block& b);
void SyncedSine(OscillatorRecord& r, const Block& b);
void DirectSine(OscillatorRecord& r, const Block& b);
// The sync stream of a block (per sample or at the block's pitch) into `out`.
void SyncStream(OscillatorRecord& r, const Block& b, bool perSample, float* out);

// --- The steps of a block (oscillatorvoices.cpp) ---------------------------------------

// Steps 1-11 of a block: inputs, frequencies, per-block values and the roles present.
// `factors`, when given, holds ConnectionFactors of the control groups' records.
void Prepare(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
             const std::uint8_t* counts, OscillatorJob& j, const float* factors = nullptr);
// Step 12: the generators; the saw's, the pulse's, the sine's, the triangle's ramp
// and the sync stream only when the caller has not run them.
void Generate(OscillatorJob& j, bool sawDone, bool syncDone = false, bool pulseDone = false, bool sineDone = false,
              bool rampDone = false);
// Step 13 and the post filter (unless the caller runs it); the block's closing state. With
// stageDone the caller has written the triangle's output stage.
void Finish(OscillatorJob& j, bool postDone, bool stageDone = false);

} // namespace halcyonx::oscillatorvoice
