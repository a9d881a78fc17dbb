// The voice oscillator's block of one voice and of many: its inputs and per-block values,
// the generators it runs, its output stages and post filter, and the voices' batches in lanes.
#include "oscillatorvoice.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/kernelclock.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <immintrin.h>

// The lane kernels take and return 32-byte vectors but never exist out of line.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halcyonx::oscillatorvoice {

using namespace oscillatorlanes;

namespace {

constexpr float kWidthDepth[7] = {0.0f, 0.0119f, 0.1107f, 0.2164f, 0.3232f, 0.431f, 0.4671f};

// log(v + 1) of the 64 voice numbers, negated for even v (so -0 for voice 0), taken when the
// library loads: the voices' pitch spread leans down and up in turn.
struct VoiceLogTable {
    float entries[64];
    VoiceLogTable() {
        for (int v = 0; v < 64; ++v)
            entries[v] = (v & 1 ? 1.0f : -1.0f) * std::log(static_cast<float>(v + 1));
    }
};
const VoiceLogTable gVoiceLog;

float SignedVoiceLog(int voice) { return gVoiceLog.entries[voice & 63]; }

// Where a voice's output stage writes: its first output with a buffer (null: none), and
// that output's role.
float* StageOutput(const OscillatorJob& j, int& role) {
    const auto& P = j.r->block->As<OscillatorParameters>();
    for (int o = 0; o < 5; ++o) {
        float* out = o == 0 || o == 4 ? j.out[o] : j.r->outputs[o].Buffer();
        if (out != nullptr) {
            role = o < 4 ? P.roles[o] : P.role4;
            return out;
        }
    }
    role = kRoleNone;
    return nullptr;
}

// --- Render ------------------------------------------------------------------------

// Steps 1-11 of a block: inputs, frequencies, per-block values and the roles present.
// `factors`, when given, holds ConnectionFactors of the control groups' records.
// Written once and compiled for SSE2 and for AVX (PrepareSse2, PrepareAvx): its block
// loops are element-wise, so both give the same values.
// Whether any output has the external role (input A is heard).
bool HasExternalRole(const OscillatorParameters& P) { return P.externalRole != 0; }

HALX_LANE_KERNEL void PrepareBody(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                                  const std::uint8_t* counts, OscillatorJob& j, const float* factors,
                                  const InputLayout& layout, bool external, const float* gathered = nullptr,
                                  std::uint32_t gatheredMixed = 0, int pitchFrom = 0) {
    auto* r = static_cast<OscillatorRecord*>(record);
    j.r = r;
    const auto& P = r->block->As<OscillatorParameters>();
    const KernelContext& c = *r->context;
    const float sr = c.sampleRate;

    // 1. Control sums of groups 0-2.
    r->syncSource = nullptr;
    float sums[3];
    std::uint32_t mixed = 0;   // inputs with a source other than a control output
    if (gathered != nullptr) {   // input by input, kNumOscillatorBatch apart
        sums[0] = gathered[0];
        sums[1] = gathered[kNumOscillatorBatch];
        sums[2] = gathered[2 * kNumOscillatorBatch];
        mixed = gatheredMixed;
    } else {
        GatherModuleInputs(records, factors, sources, counts, 3, sums, mixed);
    }
    const int* n = layout.n;
    const int* first = layout.first;

    // 2. Pulse width.
    double target;
    if (n[2] > 0) {
        const float a = static_cast<float>(records[first[2]].amount) / 16384.0f;
        if (!(a == r->widthAmount)) {
            r->widthAmount = a;
            r->widthDepth = LookupCurve(a, kWidthDepth);
        }
        const float depth = r->widthDepth;
        target = 0.506 - (0.5 * static_cast<double>(sums[2]) - 0.5) * static_cast<double>(depth);
    } else {
        target = P.width;
    }
    r->widthTarget = static_cast<float>(target);
    r->widthSmoothed = static_cast<float>(static_cast<double>(r->widthSmoothed) -
                                          (static_cast<double>(r->widthSmoothed) - target) * 0.05);

    // 3. Pitch mode and the audio-rate pitch modulation.
    bool& perSample = j.perSample;
    perSample = false;
    // Only an input 0 with a source other than a control output can take the per-sample path
    // (the only reader of the modulation). Each such source with a buffer writes the whole
    // modulation block, so the last one is what it holds.
    const bool audioPitch = (mixed & 1u) != 0;
    const float* modulationSource = nullptr;
    float modulationAmount = 0.0f;
    // From the last (or, with gathered sums, from pitchFrom: the connections after it have
    // control sources or none).
    for (int k = audioPitch ? (gathered != nullptr ? pitchFrom : n[0] - 1) : -1; k >= 0; --k) {
        const ModuleOutput* src = sources[first[0] + k];
        if (src == nullptr || src->Kind() == kOutputControl)
            continue;
        perSample = true;
        const float* buf = KeptSourceSamples(*r, 0, src);
        if (buf == nullptr)
            continue;
        const ConnectionRecord& rec = records[first[0] + k];
        modulationSource = buf;
        modulationAmount = static_cast<float>(rec.amount) / 16384.0f * ConnectionScale(rec.ScaleIndex());
        break;
    }
    // A zero amount on finite samples makes every modulation sample a zero, which leaves the
    // pitch sum as it is (a sum of products never comes out as -0).
    bool zeroModulation = modulationSource == nullptr;
    if (modulationSource != nullptr && modulationAmount == 0.0f) {
        // x * 0 is +0 or -0 for a finite x and NaN otherwise; a sum of them is NaN where one is.
        using Eight = float __attribute__((vector_size(32)));
        Eight acc = {};
        for (int i = 0; i < kBlockSamples; i += 8) {
            Eight x;
            std::memcpy(&x, modulationSource + i, sizeof x);
            acc += x * 0.0f;
        }
        // Their sum is NaN where a lane is (a sum of zeros never is).
        __m128 lo, hi;
        std::memcpy(&lo, &acc, sizeof lo);
        std::memcpy(&hi, reinterpret_cast<const char*>(&acc) + sizeof lo, sizeof hi);
        zeroModulation = _mm_movemask_ps(_mm_cmpunord_ps(lo, hi)) == 0;
    }

    // 4. Inputs A and B. Input A is only heard through an output of the external role.
    float (&inputA)[kBlockSamples] = j.inputA;
    if (external) {
        ClearBlock(inputA);
        if (n[4] >= 1) {
            const ModuleOutput* src = sources[first[4]];
            const float* buf = src != nullptr && src->Kind() == kOutputAudio ? OutputBuffer(src) : nullptr;
            if (buf != nullptr) {
                const float a = static_cast<float>(records[first[4]].amount) / 16384.0f;
                for (int i = 0; i < kBlockSamples; ++i)
                    inputA[i] = buf[i] * a;
            }
        }
    }
    // Input B as its source and factor (none: zeros).
    const float* inputBSource = nullptr;
    float inputBAmount = 0.0f;
    if (n[5] >= 1) {
        const ModuleOutput* src = sources[first[5]];
        inputBSource = KeptSourceSamples(*r, 1, src);
        inputBAmount = static_cast<float>(records[first[5]].amount) / 16384.0f;
    }

    // 5-6. Spread and frequency.
    const int voice = r->VoiceNumber();
    const float drift = c.driftAmount.load(std::memory_order_relaxed);
    const float spread = SignedVoiceLog(voice) * (drift + 0.3f) * 0.14f;
    const float reference = c.tuningReference.load(std::memory_order_relaxed);
    const float rb = reference * P.baseFactor;
    float (&f)[kBlockSamples] = j.f;
    float& F = j.F;
    // SemitoneRatio is pure: a pitch sum with the last block's bits reuses its ratio.
    auto ratioOf = [r](float st) {
        std::uint32_t bits;
        std::memcpy(&bits, &st, sizeof bits);
        if (bits != r->ratioOfBits) {
            r->ratioOfBits = bits;
            r->ratio = SemitoneRatio(st);
        }
        return r->ratio;
    };
    if (!perSample) {
        const float b0 = inputBSource != nullptr ? inputBSource[0] * inputBAmount : 0.0f;
        F = rb * ratioOf(sums[0]) + 10.0f * b0 + spread;
        if (F >= 17900.0f)
            F = 17900.0f;
        else if (F <= 4.0f)
            F = 4.0f;
    } else {
        bool constant = zeroModulation;
        float modulation[kBlockSamples];
        if (!zeroModulation) {
            for (int i = 0; i < kBlockSamples; ++i)
                modulation[i] = (modulationSource[i] + 0.5f) * modulationAmount * 1.7f;
            // SemitoneRatio is pure: equal arguments (the usual case) reuse its result.
            const float first = sums[0] + modulation[0];
            int differing = 0;   // counted without an early exit, so the loop runs in vectors
            for (int i = 1; i < kBlockSamples; ++i)
                differing += sums[0] + modulation[i] == first ? 0 : 1;
            constant = differing == 0;
        }
        if (constant) {
            // One ratio for the block; the loop runs in vectors of the target's width.
            const float st = zeroModulation ? sums[0] + 0.0f : sums[0] + modulation[0];
            const float base = rb * ratioOf(st);
            if (inputBSource != nullptr) {
                const float* __restrict in = inputBSource;
                for (int i = 0; i < kBlockSamples; ++i) {
                    const float x = base + 10.0f * (in[i] * inputBAmount) + spread;
                    const float lowOrX = x <= 4.0f ? 4.0f : x;
                    f[i] = x >= 19000.0f ? 17900.0f : lowOrX;
                }
            } else {
                for (int i = 0; i < kBlockSamples; ++i) {
                    const float x = base + 10.0f * 0.0f + spread;
                    const float lowOrX = x <= 4.0f ? 4.0f : x;
                    f[i] = x >= 19000.0f ? 17900.0f : lowOrX;
                }
            }
        }
        float inputB[kBlockSamples];
        if (!constant) {
            if (inputBSource != nullptr) {
                for (int i = 0; i < kBlockSamples; ++i)
                    inputB[i] = inputBSource[i] * inputBAmount;
            } else {
                ClearBlock(inputB);
            }
        }
        float lastS = 0.0f, lastRatio = 0.0f;
        for (int i = 0; i < kBlockSamples && !constant; ++i) {
            const float st = sums[0] + modulation[i];
            if (i == 0 || !(st == lastS)) {
                lastRatio = SemitoneRatio(st);
                lastS = st;
            }
            float x = rb * lastRatio + 10.0f * inputB[i] + spread;
            if (x >= 19000.0f)
                x = 17900.0f;
            else if (x <= 4.0f)
                x = 4.0f;
            f[i] = x;
        }
        F = f[0];
    }

    // 7. No glide or smoothing on the first block.
    if (r->firstBlock != 0) {
        r->previousFrequency = F;
        r->widthSmoothed = r->widthTarget;
        r->widthOpening = 32.0f * (sr / 44100.0f);
    }

    // 8. Low-frequency mode.
    if (P.lowFrequency != 0 && P.model == 8) {
        F = P.baseFactor * 26.0f;
        for (float& x : f)
            x = F;
    }

    // 9. Per-block values.
    r->increment = F / sr;
    r->period = sr / F;
    r->period64 = std::trunc(64.0f * r->period);

    // 10. Sync source.
    static const float kNoSync[kBlockSamples] = {};
    const bool syncOn = P.sync != 0;
    if (syncOn && n[3] > 0)
        r->syncSource = KeptSourceSamples(*r, 2, sources[first[3]]);
    const float* sync = r->syncSource != nullptr ? r->syncSource : kNoSync;

    // 11. Roles present.
    // An output's buffer follows from its word (the pool is the record's own).
    for (int k = 0; k < 2; ++k) {
        const AudioOutput& o = r->outputs[4 * k];
        if (o.word != r->keptWords[k]) {
            r->keptWords[k] = o.word;
            r->keptBuffers[k] = o.Buffer();
        }
    }
    j.out[0] = r->keptBuffers[0];
    j.out[4] = r->keptBuffers[1];
    std::uint32_t present = j.out[0] != nullptr ? P.roleBits[0] : 0u;   // bit: 1 << role
    for (std::uint32_t m = P.roleOutputs & ~1u; m != 0u; m &= m - 1u) {
        const int o = __builtin_ctz(m);
        j.out[o] = r->outputs[o].Buffer();
        if (j.out[o] != nullptr)
            present |= P.roleBits[o];
    }
    j.roles = present;
    const bool triangle = j.Triangle();
    r->triangleHeard = triangle && !j.Saw() && !j.Pulse() ? 1 : 0;
    // Of a block-pitch voice's frequencies only the triangle reads more than F.
    if (!perSample && triangle)
        for (float& x : f)
            x = F;
    j.sr = sr;
    j.syncOn = syncOn;
    j.sync = sync;
}

void PrepareSse2(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                 const std::uint8_t* counts, OscillatorJob& j, const float* factors) {
    PrepareBody(record, records, sources, counts, j, factors, InputLayout(counts),
                HasExternalRole(record->block->As<OscillatorParameters>()));
}

__attribute__((target("avx"))) void PrepareAvx(ModuleRecord* record, const ConnectionRecord* records,
                                               ModuleOutput* const* sources, const std::uint8_t* counts,
                                               OscillatorJob& j, const float* factors) {
    PrepareBody(record, records, sources, counts, j, factors, InputLayout(counts),
                HasExternalRole(record->block->As<OscillatorParameters>()));
}

} // namespace

void Prepare(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
             const std::uint8_t* counts, OscillatorJob& j, const float* factors) {
    (VoiceLanesUseAvx() ? PrepareAvx : PrepareSse2)(record, records, sources, counts, j, factors);
}

namespace {

// The voices' jobs, and the generators and output stages that run in lanes (sawDone[v],
// pulseDone[v], sineDone[v], rampDone[v], stageDone[v]: job v's are among them), in voice order.
struct PreparedVoices {
    int n = 0, nn = 0, nsounding = 0, npulse = 0, ntrianglePulse = 0, ncounter = 0, nsine = 0, nramp = 0,
        ntriangle = 0;
    OscillatorJob* naive[kNumOscillatorBatch];            // block-pitch saws without sync
    OscillatorJob* sounding[kNumOscillatorBatch];         // per-sample saws that sound
    OscillatorJob* pulses[kNumOscillatorBatch];           // per-sample pulses heard as a pulse
    OscillatorJob* trianglePulses[kNumOscillatorBatch];   // per-sample pulses the triangle integrates
    OscillatorJob* counters[kNumOscillatorBatch];         // block-pitch pulses without sync
    OscillatorJob* sines[kNumOscillatorBatch];            // block-pitch sines without sync
    OscillatorJob* ramps[kNumOscillatorBatch];            // the triangle's blended saws
    OscillatorJob* triangles[kNumOscillatorBatch];        // voices heard as a triangle
    float* triangleOuts[kNumOscillatorBatch];             // and the outputs their stage writes
    bool sawDone[kNumOscillatorBatch] = {};
    bool pulseDone[kNumOscillatorBatch] = {};
    bool sineDone[kNumOscillatorBatch] = {};
    bool rampDone[kNumOscillatorBatch] = {};
    bool stageDone[kNumOscillatorBatch] = {};
};

// A per-sample saw that sounds: its lead on its way, not held at its start.
inline bool SawSounds(const OscillatorRecord& r) {
    return r.parabolicSawLeadPhase != kNoLeadYet && r.parabolicSawRun == kNoLeadYet;
}

// A per-sample pulse that sounds: its lead on its way, not held at its start, its second saw placed.
inline bool PulseSounds(const OscillatorRecord& r) {
    return r.parabolicPulseLeadPhase != kNoLeadYet && r.parabolicPulseRun == kNoLeadYet &&
           r.bandLimitedPulseSeeded != 0;
}

HALX_LANE_KERNEL void PrepareVoicesBody(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                        const ConnectionRecord* connections, const std::uint8_t* counts,
                                        const float* factors, OscillatorJob* jobs, PreparedVoices& p,
                                        SumAcrossFunction sumAcross) {
    const InputLayout layout(counts);
    const ModuleParameterBlock* block = nullptr;   // the voices normally share one
    bool external = false;
    // With shared factors the control sums of all voices are gathered input by input first.
    const int batch = std::min(count, kNumOscillatorBatch);
    float gathered[kNumOscillatorBatch * 3];
    std::uint32_t mixed[kNumOscillatorBatch];
    std::int8_t lastOther[kNumOscillatorBatch];
    bool skip[kNumOscillatorBatch] = {};
    const bool across = factors != nullptr && batch >= gather::kAcrossVoices;
    if (across) {
        for (int v = 0; v < batch; ++v)
            skip[v] = records[v] == nullptr;
        sumAcross(connections, factors, sources, skip, batch, layout, gathered, mixed, lastOther);
    }
    int n = 0, nn = 0;
    // Voice v's set-up (its sums gathered where given): inlined in two loops, so the one
    // with the gathered sums carries no gathering of its own.
    auto prepare = [&](int v, const float* sums, std::uint32_t mixedBits, int pitchFrom) __attribute__((always_inline)) {
        if (records[v]->block != block) {
            block = records[v]->block;
            external = HasExternalRole(block->As<OscillatorParameters>());
        }
        OscillatorJob& j = jobs[n];
        PrepareBody(records[v], connections, sources[v], counts, j, factors, layout, external, sums, mixedBits,
                    pitchFrom);
        // A lone voice's saws and pulses are cheaper without lanes.
        if (j.Saw() && !j.syncOn && count > 1) {
            if (!j.perSample) {
                p.naive[nn++] = &j;
                p.sawDone[n] = true;
            } else if (SawSounds(*j.r)) {
                p.sounding[p.nsounding++] = &j;
                p.sawDone[n] = true;
            }
        }
        if ((j.roles & ~(1u << kRoleSaw)) != 0u) {
            if (j.Sine() && !j.perSample && !j.syncOn) {
                p.sines[p.nsine++] = &j;
                p.sineDone[n] = true;
            }
            if ((j.Pulse() || j.Triangle()) && j.perSample && !j.syncOn && count > 1 && PulseSounds(*j.r)) {
                if (j.Pulse())
                    p.pulses[p.npulse++] = &j;
                if (j.Triangle())
                    p.trianglePulses[p.ntrianglePulse++] = &j;
                p.pulseDone[n] = true;
            }
            if (j.Pulse() && !j.perSample && !j.syncOn && count > 1) {
                p.counters[p.ncounter++] = &j;
                p.pulseDone[n] = true;
            }
            // A lone voice's ramp is cheaper without lanes.
            if (j.Triangle() && !j.Saw() && !j.Pulse() && count > 1) {
                p.ramps[p.nramp++] = &j;
                p.rampDone[n] = true;
            }
            int role = kRoleNone;
            float* out = !j.Saw() && !j.Pulse() && j.Triangle() ? StageOutput(j, role) : nullptr;
            if (out != nullptr) {
                p.triangles[p.ntriangle] = &j;
                p.triangleOuts[p.ntriangle++] = out;
                p.stageDone[n] = true;
            }
        }
        ++n;
    };
    int v = 0;
    for (; across && v < batch && n < kNumOscillatorBatch; ++v)
        if (records[v] != nullptr)
            prepare(v, gathered + v, mixed[v], lastOther[v]);
    for (; v < count && n < kNumOscillatorBatch; ++v)
        if (records[v] != nullptr)
            prepare(v, nullptr, 0u, 0);
    p.n = n;
    p.nn = nn;
}

} // namespace

// Step 12: the generators; the saw's, the pulse's, the sine's, the triangle's ramp
// and the sync stream only when the caller has not run them.
void Generate(OscillatorJob& j, bool sawDone, bool syncDone, bool pulseDone, bool sineDone, bool rampDone) {
    OscillatorRecord* r = j.r;
    const float sr = j.sr;
    const float* f = j.f;
    const float F = j.F;
    const bool perSample = j.perSample, syncOn = j.syncOn;
    const float* sync = j.sync;
    const bool saw = j.Saw(), pulse = j.Pulse(), sine = j.Sine(), triangle = j.Triangle();
    const Block b{sr, F, f, sync};
    bool& ranA = j.ranA;
    bool& ranB = j.ranB;
    bool& ranC = j.ranC;
    ranA = ranB = ranC = j.ranT = false;
    if (saw) {
        ranA = true;
        if (sawDone) {
        } else if (!perSample) {
            syncOn ? SyncedSawBlock(*r, b) : NaiveSaw(*r, b);
        } else {
            syncOn ? SyncedSawPerSample(*r, b) : BandLimitedSawPerSample(*r, b);
        }
    }
    if (pulse) {
        ranB = true;
        if (!perSample) {
            if (!pulseDone)
                CounterPulse(*r, b, syncOn);
        } else if (syncOn)
            SyncedPulsePerSample(*r, b);
        else if (!pulseDone)
            BandLimitedPulsePerSample(*r, b);
    }
    // The block-pitch triangle integrates its own fixed square (ring C).
    j.triangleFromC = !perSample && !syncOn;
    const bool triangleFromC = j.triangleFromC;
    if (triangle && triangleFromC) {
        ranC = true;
        FixedSquare(*r, b);
    }
    if (sine) {
        if (perSample)
            DirectSine(*r, b);
        else if (syncOn)
            SyncedSine(*r, b);
        else if (!sineDone)
            RecursiveSine(*r, b);
    }
    if (triangle && perSample && !syncOn) {
        ranB = true;
        if (!pulseDone)
            BandLimitedPulsePerSample(*r, b);
    }
    // The saw that the triangle's output stage blends in, where the triangle is heard.
    if (triangle && !saw && !pulse) {
        j.ranT = true;
        if (!rampDone)
            TriangleRamp(*r, b);
    }
    if (float* s = j.out[4]; s != nullptr && !syncDone)
        SyncStream(*r, b, perSample, s);
}

namespace {

// The per-sample path's post filter of one voice, output 0 in place.
HALX_LANE_KERNEL void PostFilterAloneBody(OscillatorRecord* r, float* out) {
    // The two recursions side by side in one register (pairs s1, s2), their input
    // products before and the output after in whole vectors: the same operations.
    const float a = r->postA, bb = r->postB;
    const __m128 coef = _mm_setr_ps(a, bb, a, bb);
    const __m128 complement = _mm_setr_ps(1.0f - a, 1.0f - bb, 1.0f - a, 1.0f - bb);
    alignas(16) float pairs[2 * kBlockSamples];
    for (int i = 0; i < kBlockSamples; i += 4) {
        const __m128 x = _mm_loadu_ps(out + i);
        _mm_store_ps(pairs + 2 * i, _mm_mul_ps(complement, _mm_unpacklo_ps(x, x)));
        _mm_store_ps(pairs + 2 * i + 4, _mm_mul_ps(complement, _mm_unpackhi_ps(x, x)));
    }
    __m128 s = _mm_setr_ps(r->postState1, r->postState2, 0.0f, 0.0f);
#pragma GCC unroll 8
    for (int i = 0; i < kBlockSamples; ++i) {
        float* pair = pairs + 2 * i;
        s = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pair))), _mm_mul_ps(coef, s));
        _mm_store_sd(reinterpret_cast<double*>(pair), _mm_castps_pd(s));
    }
    r->postState1 = _mm_cvtss_f32(s);
    r->postState2 = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1));
    const __m128 k1 = _mm_set1_ps(-1.088f), k2 = _mm_set1_ps(1.44f);
    for (int i = 0; i < kBlockSamples; i += 4) {
        const __m128 lo = _mm_load_ps(pairs + 2 * i), hi = _mm_load_ps(pairs + 2 * i + 4);
        const __m128 s1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 s2 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 x = _mm_loadu_ps(out + i);
        _mm_storeu_ps(out + i, _mm_sub_ps(_mm_mul_ps(k1, s1), _mm_mul_ps(k2, _mm_sub_ps(x, s2))));
    }
}

void PostFilterAlone(OscillatorRecord* r, float* out) { PostFilterAloneBody(r, out); }

// The same in AVX's three-operand instructions (fewer register copies).
__attribute__((target("avx"))) void PostFilterAloneAvx(OscillatorRecord* r, float* out) { PostFilterAloneBody(r, out); }

// The saw ring's read half, negated, into out; with postDone the batched post filter
// reads a contiguous half where it lies (postInput points there instead).
inline void ReadSawHalf(OscillatorJob& j, const OscillatorRecord& r, float* out, bool postDone) {
    const std::uint32_t read = r.ringA.read;
    j.postInput = out;
    if (postDone && (read & 31u) == 0u) {
        j.postInput = r.ringA.samples + read;
    } else if ((read & 31u) == 0u) {
        // The read half is contiguous: the negated copy four samples at a time.
        const __m128 sign = _mm_set1_ps(-0.0f);
        for (int i = 0; i < kBlockSamples; i += 4)
            _mm_storeu_ps(out + i, _mm_xor_ps(sign, _mm_loadu_ps(r.ringA.samples + read + i)));
    } else {
        for (int i = 0; i < kBlockSamples; ++i)
            out[i] = -r.ringA.samples[(read + static_cast<std::uint32_t>(i)) & 63u];
    }
}

} // namespace

// Step 13 and the post filter (unless the caller runs it); the block's closing state. With
// stageDone the caller has written the triangle's output stage.
void Finish(OscillatorJob& j, bool postDone, bool stageDone) {
    OscillatorRecord* r = j.r;
    const float* f = j.f;
    const float F = j.F;
    const bool perSample = j.perSample, syncOn = j.syncOn;
    const float* sync = j.sync;
    const bool saw = j.Saw(), pulse = j.Pulse(), sine = j.Sine(), triangle = j.Triangle();
    const auto& P = r->block->As<OscillatorParameters>();
    const float* inputA = j.inputA;
    const bool triangleFromC = j.triangleFromC;
    const bool ranA = j.ranA, ranB = j.ranB, ranC = j.ranC, ranT = j.ranT;
    (void)sync;
    (void)syncOn;
    (void)F;
    // 13. Output stage: the first output with a buffer.
    bool readA = false, readB = false, readC = false, readT = false;
    for (int o = 0; o < 5; ++o) {
        float* out = o == 0 || o == 4 ? j.out[o] : r->outputs[o].Buffer();
        if (out == nullptr)
            continue;
        const int role = o < 4 ? P.roles[o] : P.role4;
        j.postInput = out;
        if (saw) {
            readA = true;
            ReadSawHalf(j, *r, out, postDone);
        } else if (pulse) {
            readB = true;
            const std::uint32_t read = r->ringB.read;
            if ((read & 31u) == 0u)   // the read half in one piece (the usual case)
                std::memcpy(out, r->ringB.samples + read, sizeof(float) * kBlockSamples);
            else
                for (int i = 0; i < kBlockSamples; ++i)
                    out[i] = r->ringB.samples[(read + static_cast<std::uint32_t>(i)) & 63u];
        } else if (triangle && stageDone) {
            (triangleFromC ? readC : readB) = true;
            readT = true;
        } else if (triangle) {
            OscillatorRing& ring = triangleFromC ? r->ringC : r->ringB;
            (triangleFromC ? readC : readB) = true;
            readT = true;
            float integrator = r->triangleIntegrator, lp = r->triangleLowpass;
            float v[kBlockSamples];
            TriangleIntegrand(*r, ring, !triangleFromC && perSample && !syncOn, v);
            EndTriangleIntegrand(*r, ring);
            for (int i = 0; i < kBlockSamples; ++i) {
                const float fi = f[i];
                integrator += v[i] * fi * r->triangleStep;
                lp = r->a0 * lp + r->a0Complement * integrator;
                const float d = (fi - 5000.0f) * 0.1f;
                const float saw = r->ringT.samples[(r->ringT.read + static_cast<std::uint32_t>(i)) & 63u];
                out[i] = (0.5f - 0.5f * SoftSaturate5(d)) * saw * 0.03f + (integrator - lp) * 0.05f;
            }
            r->triangleIntegrator = integrator;
            r->triangleLowpass = lp;
        } else if (role == kRoleExternal) {
            for (int i = 0; i < kBlockSamples; ++i)
                out[i] = inputA[i];
        } else if (sine) {
            for (int i = 0; i < kBlockSamples; ++i)
                out[i] = r->sineBuffer[i];
        }
        break;
    }
    if (ranA || readA)
        r->ringA.read = (r->ringA.read + 32u) & 63u;
    if (ranB || readB)
        r->ringB.read = (r->ringB.read + 32u) & 63u;
    if (ranC || readC)
        r->ringC.read = (r->ringC.read + 32u) & 63u;
    if (ranT || readT)
        r->ringT.read = (r->ringT.read + 32u) & 63u;

    // Post filter of the per-sample path.
    if (perSample && !postDone)
        if (float* out = j.out[0])
            PostFilterAlone(r, out);

    r->previousFrequency = F;
    r->firstBlock = 0;
}

namespace {

// RenderOscillators, compiled for SSE2 and for AVX (the voice lanes' choice): the same
// operations in either encoding.
HALX_LANE_KERNEL void RenderOscillatorsBody(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                            const ConnectionRecord* connections, const std::uint8_t* counts,
                                            const bool avx) {
    const OscillatorKernels& kernels = OscillatorKernelsFor(avx);
    OscillatorJob jobs[kNumOscillatorBatch];
    // The voices share the connection list: its amounts after curve and scale once for all,
    // kept in the first voice's record while the amounts and shapes stay.
    float factors[kMaxConnections];
    const int controls = counts != nullptr ? std::min(counts[0] + counts[1] + counts[2], kMaxConnections) : 0;
    const float* shared = nullptr;
    OscillatorRecord* holder = nullptr;
    for (int v = 0; v < count && holder == nullptr; ++v)
        holder = static_cast<OscillatorRecord*>(records[v]);
    if (connections != nullptr && holder != nullptr && controls <= 16) {
        // Whole records compared (a factor follows from the amount and shape in them).
        const std::size_t bytes = static_cast<std::size_t>(controls) * sizeof(ConnectionRecord);
        if (holder->factorCount != controls || std::memcmp(holder->factorRecords, connections, bytes) != 0) {
            std::memcpy(holder->factorRecords, connections, bytes);
            ConnectionFactors(connections, controls, holder->factors);
            holder->factorCount = controls;
        }
        shared = holder->factors;
    } else if (connections != nullptr && count > 1) {   // one voice gains nothing by it
        ConnectionFactors(connections, controls, factors);
        shared = factors;
    }
    PreparedVoices prepared;
    PrepareVoicesBody(records, sources, count, connections, counts, shared, jobs, prepared, kernels.sumAcross);
    const int n = prepared.n, nn = prepared.nn;
    OscillatorJob* const* naive = prepared.naive;
    // The per-sample saws of voices that sound (not held at their start) in lanes; the rest
    // in Generate. Their sync streams run in lanes below.
    const bool* sawDone = prepared.sawDone;
    OscillatorJob* const* sounding = prepared.sounding;
    const int nsounding = prepared.nsounding;
    // A group whose voices all carry a sync stream gets the streams from the saw's lanes.
    bool streamDone[kNumOscillatorBatch] = {};
    ForEachLaneGroup(kernels.bandLimitedSaws, nsounding, [&](const SawKernel& kernel, int first, int group) {
        OscillatorJob* const* voices = sounding + first;
        bool sync = true;
        for (int k = 0; k < group && sync; ++k)
            sync = voices[k]->out[4] != nullptr;
        if (sync)
            for (int k = 0; k < group; ++k)
                streamDone[voices[k] - jobs] = true;
        (sync ? kernel.synced : kernel.plain)(voices, group);
    });
    RunLaneGroups(kernels.naiveSaws, naive, nn);
    // The block-pitch sines in lanes.
    RunLaneGroups(kernels.recursiveSines, prepared.sines, prepared.nsine);
    const bool* sineDone = prepared.sineDone;
    // The per-sample pulses of voices that sound in lanes: once for a pulse role, once more
    // for a triangle role (its source), as Generate runs them.
    RunLaneGroups(kernels.bandLimitedPulses, prepared.pulses, prepared.npulse);
    RunLaneGroups(kernels.bandLimitedPulses, prepared.trianglePulses, prepared.ntrianglePulse);
    RunLaneGroups(kernels.counterPulses, prepared.counters, prepared.ncounter);
    const bool* pulseDone = prepared.pulseDone;
    // The triangle's blended saws in lanes.
    RunLaneGroups(kernels.triangleRamps, prepared.ramps, prepared.nramp);
    const bool* rampDone = prepared.rampDone;
    // Every voice's generators, then the per-sample sync streams in lanes, then the
    // output stages: a voice's own order is kept and no voice reads another's state.
    OscillatorJob* synced[kNumOscillatorBatch];
    int nsync = 0;
    for (int v = 0; v < n; ++v) {
        OscillatorJob& j = jobs[v];
        const bool stream = j.out[4] != nullptr && !streamDone[v];
        const bool laned = n > 1 && j.perSample && stream;   // a lone voice's is cheaper without lanes
        if ((j.roles & ~(1u << kRoleSaw)) != 0u || (j.Saw() && !sawDone[v]) || (stream && !laned)) {
            Generate(j, sawDone[v], laned || streamDone[v], pulseDone[v], sineDone[v], rampDone[v]);
        } else {   // nothing left to generate: what Generate records for the output stage
            j.ranA = j.Saw();
            j.ranB = j.ranC = j.ranT = false;
            j.triangleFromC = !j.perSample && !j.syncOn;
        }
        if (laned)
            synced[nsync++] = &j;
    }
    RunLaneGroups(kernels.syncStreams, synced, nsync);
    // The output stages of the voices heard as a triangle, in lanes.
    OscillatorJob* const* triangles = prepared.triangles;
    float* const* triangleOuts = prepared.triangleOuts;
    const bool* stageDone = prepared.stageDone;
    ForEachLaneGroup(kernels.triangleStages, prepared.ntriangle, [&](StageKernel kernel, int first, int group) {
        kernel(triangles + first, triangleOuts + first, group);
    });
    OscillatorJob* post[kNumOscillatorBatch];
    int npost = 0;
    for (int v = 0; v < n; ++v) {
        OscillatorJob& j = jobs[v];
        // A lone voice filters faster without lanes.
        const bool batched = n > 1 && j.perSample && j.out[0] != nullptr;
        if (j.out[0] != nullptr && j.Saw() && !j.ranB && !j.ranC) {
            // Finish of a saw heard on output 0 with no other ring moved on: the saw ring's
            // read half, negated (for the batched post filter read where it lies).
            OscillatorRecord* r = j.r;
            float* out = j.out[0];
            ReadSawHalf(j, *r, out, batched);
            r->ringA.read = (r->ringA.read + 32u) & 63u;
            if (j.perSample && !batched)
                (avx ? PostFilterAloneAvx : PostFilterAlone)(r, out);
            r->previousFrequency = j.F;
            r->firstBlock = 0;
        } else {
            Finish(j, batched, stageDone[v]);
        }
        if (batched)
            post[npost++] = &j;
    }
    RunLaneGroups(kernels.postFilters, post, npost);
}

void RenderOscillatorsSse2(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                           const ConnectionRecord* connections, const std::uint8_t* counts) {
    RenderOscillatorsBody(records, sources, count, connections, counts, false);
}

__attribute__((target("avx"))) void RenderOscillatorsAvx(ModuleRecord* const* records,
                                                         ModuleOutput* const* const* sources, int count,
                                                         const ConnectionRecord* connections,
                                                         const std::uint8_t* counts) {
    RenderOscillatorsBody(records, sources, count, connections, counts, true);
}

} // namespace

} // namespace halcyonx::oscillatorvoice

namespace halcyonx {

void RenderOscillators(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                       const ConnectionRecord* connections, const std::uint8_t* counts) {
    (VoiceLanesUseAvx() ? oscillatorvoice::RenderOscillatorsAvx : oscillatorvoice::RenderOscillatorsSse2)(
        records, sources, count, connections, counts);
}

} // namespace halcyonx
