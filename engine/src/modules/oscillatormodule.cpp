// The voice oscillator module (type 3): its records, parameters and registration, and the
// band-limited step its generators insert.
#include "oscillatormodule.h"
#include "oscillatorvoice.h"
#include "oscillatorlanes.h"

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

namespace halcyonx {

namespace {

using namespace oscillatorlanes;
using namespace oscillatorvoice;

// dst[i] += add[i] for i < n.
inline void AddSamples(float* dst, const float* add, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(add + i)));
    for (; i < n; ++i)
        dst[i] += add[i];
}

constexpr float kModelFactor[9] = {0.2973f, 0.2973f, 0.2973f, 0.2973f, 0.2973f,
                                   0.2973f, 0.2973f, 0.2973f, 0.2973f};
constexpr float kCoarseCurve[4] = {-12.0f, 0.0f, 12.0f, 24.0f};
constexpr float kWidthCurve[7] = {0.504086f, 0.5164f, 0.61195f, 0.7194f, 0.82095f, 0.922459f, 0.97012f};

float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }


float ModelFactor(int model) { return model >= 0 && model <= 8 ? kModelFactor[model] : kModelFactor[8]; }

void UpdateCoarse(OscillatorParameters& P) {
    float s = LookupCurve(P.coarseValue, kCoarseCurve);
    // The stored word lands a hair beside the whole semitone its text names: the nearest one.
    if (P.model != 0)
        s = std::round(s);
    P.coarseSemitones = s;
    P.coarseFactor = SemitoneRatio(s);
}

void UpdateBase(OscillatorParameters& P) {
    P.baseFactor = 2.0f * SemitoneRatio(P.rangeSemitones) * P.modelFactor * P.fineFactor * P.coarseFactor;
}

void UpdateRoles(OscillatorParameters& P) {
    P.roleOutputs = 0;
    for (int o = 0; o < 4; ++o) {
        const bool generated = P.roles[o] >= kRoleSaw && P.roles[o] <= kRoleTriangle;
        P.roleBits[o] = generated ? static_cast<std::uint8_t>(1u << P.roles[o]) : std::uint8_t{0};
        if (generated)
            P.roleOutputs |= 1u << o;
    }
    P.externalRole = P.roles[0] == kRoleExternal || P.roles[1] == kRoleExternal || P.roles[2] == kRoleExternal ||
                     P.roles[3] == kRoleExternal || P.role4 == kRoleExternal;
}

void UpdateWidth(OscillatorParameters& P) {
    P.width = P.model == 8 ? LookupCurve(P.widthValue, kWidthCurve) : P.widthValue;
}

// The kernel's clock (injectable in tests) read now, against the block's stamp.
float RandomPhase(const KernelContext* context) {
    const std::int64_t now =
        context != nullptr && context->kernel != nullptr ? context->kernel->Clock().Now() : SteadyTicks(nullptr);
    const std::int64_t stamp = context != nullptr ? context->blockTicks : 0;
    return static_cast<float>((now - stamp) & 0xFF) * 0.0038f;
}

void ClearRing(OscillatorRing& ring) {
    for (float& s : ring.samples)
        s = 0.0f;
}


void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<OscillatorRecord*>(record);
    InitAudioOutputs(r->outputs, 5, context);
    ClearRing(r->ringA);
    ClearRing(r->ringB);
    ClearRing(r->ringC);
    ClearRing(r->ringT);
    ClearRing(r->ringE);
    r->triangleHeard = 0;
    r->triangleLastInput = 0.0f;
    r->firstBlock = 1;
    r->bandLimitedPulseSeeded = 0;
    r->softenedA[0] = r->softenedA[1] = 0.0f;
    r->softenedB[0] = r->softenedB[1] = 0.0f;
    r->widthAmount = std::numeric_limits<float>::quiet_NaN();   // nothing looked up yet
    r->ratioOfBits = 0xFFFFFFFFu;   // a NaN no pitch sum carries
    r->ratio = SemitoneRatio(std::numeric_limits<float>::quiet_NaN());
    r->widthDepth = 0.0f;
    r->squareLevel = -0.5f;
    r->squareWidth = 0.5f;
    r->squareCounter = 0.0f;
    r->triangleIntegrator = 0.0f;
    r->triangleLowpass = 0.0f;
    r->auxPhase = 0.0f;
    r->auxIncrement = 0.0f;
    r->auxLeadPhase = 0.0f;
    r->rampPhase = 0.0f;
    r->postState1 = 0.0f;
    r->postState2 = 0.0f;
    for (float& s : r->syncedSineRing)
        s = 0.0f;
    r->syncedSineWrite = 0;
    r->syncedSineRead = 0;
    r->syncedSineAccumulator = 0.0;
    for (double& s : r->allpassState)
        s = 0.0;
    r->allpassInput[0] = r->allpassInput[1] = 0.0;
    r->dcState = 0.0f;
    const float sr = context != nullptr ? context->sampleRate : 44100.0f;
    r->a0 = std::pow(20.0f, -320.0f / sr);
    r->a0Complement = 1.0f - r->a0;
    // The integrator's rise over a period follows the period in samples: scaled, the
    // triangle keeps its level at every rate.
    r->triangleStep = 0.0023076923f * (44100.0f / sr);
    // The naive saw's steps leave an offset that grows with the edges per sample: the
    // same at every rate for the same frequency in samples.
    r->sawOffset = 0.000641091f * (44100.0f / sr);
    // The synced saws carry that offset uncorrected; what it is at 44.1 kHz is added at
    // the other rates.
    r->syncedSawOffset = 0.000641091f * (44100.0f / sr - 1.0f);
    // The synced sine integrates its sine over the half-steps of a period.
    r->syncedSineGain = 0.004 * (44100.0 / static_cast<double>(sr));
    // The waves reach the output behind their phase by a count of samples: the block-pitch
    // saw, pulse and triangle by 2.7 (the ring's 32 less the band-limited step's 29.3 ahead
    // of its edge), the per-sample ones by 31.5 (started that much behind their phase, where
    // the differentiated parabolas they replace were heard), the sines by none. Each runs ahead of the block-pitch waves by what its lag
    // behind them takes at 44.1 kHz beyond its lag at the running rate, so the waves meet
    // at the phases they meet at 44.1 kHz.
    const float beyond = sr / 44100.0f - 1.0f;
    r->sineLead = 2.7f * beyond;
    r->parabolicLead = -2.0f * 28.8f * beyond;
    // The lead is a time shift: when the pitch moves it follows as the shifted wave's
    // phase would, at most over the lead's length (no step in the phase).
    r->sineLeadRate = std::min(1.0f, 1.0f / std::max(std::fabs(r->sineLead), 1e-6f));
    r->parabolicLeadRate = std::min(1.0f, 2.0f / std::max(std::fabs(r->parabolicLead), 1e-6f));
    // The triangle's blended saw runs ahead by the lag of the integrated square (the
    // block-pitch lag of 2.7 less the integrator's half sample) beyond 44.1 kHz, so that the
    // two meet at the phase they meet at 44.1 kHz. From 88.2 kHz on (48 kHz renders as
    // before). Its own ring's lag comes on top of that (TriangleRamp).
    r->auxLead = sr >= 88200.0f ? 2.2f * beyond : 0.0f;
    r->auxLeadRate = std::min(1.0f, 1.0f / std::max(r->auxLead, 1e-6f));
    // The per-sample waves hold their pitch over each block, where the block-pitch waves move
    // to it: as the pitch moves they run ahead by half a block at 44.1 kHz. From 88.2 kHz on
    // that lead is counted in time and follows the pitch, and their start's lag does not.
    // Below, the start's lag follows the pitch as it always has (48 kHz renders as before; a
    // glide ends 4 samples of its last pitch off there).
    r->parabolicFollow = sr >= 88200.0f ? 16.0f * beyond : 0.5f * r->parabolicLead;
    // The programs' slave renders before its master and reads the master's sync stream a
    // block late: 32 samples, which are 32 samples of 44.1 kHz only at 44.1 kHz. Above it
    // the stream runs behind by what those 32 samples of 44.1 kHz take beyond one block,
    // so that the slave restarts where it does against its master at 44.1 kHz. The lag is
    // a time shift: it follows the pitch as the leads do.
    r->syncLag = sr > 44100.0f ? 32.0f * beyond : 0.0f;
    r->syncLagRate = std::min(1.0f, 1.0f / std::max(r->syncLag, 1e-6f));
    r->postA = std::pow(150.0f, -2400.0f / sr);
    r->postB = std::pow(250.0f, -4000.0f / sr);
    SetSoften(*r, sr);
    r->syncSource = nullptr;
    r->factorCount = -1;
    for (int k = 0; k < 2; ++k) {
        r->keptWords[k] = 0xFFFFFFFFu;   // kind 15: no output's word
        r->keptBuffers[k] = nullptr;
    }
    for (int k = 0; k < 3; ++k) {   // as kept for no source
        r->keptSources[k] = nullptr;
        r->keptSourceWords[k] = 0xFFFFFFFFu;
        r->keptSourceBuffers[k] = nullptr;
    }

    if (r->marker != kOscillatorMarker) {
        for (OscillatorRing* ring : {&r->ringA, &r->ringB, &r->ringC, &r->ringT}) {
            ring->read = 32;
            ring->write = 0;
        }
        r->sawPhase = RandomPhase(context);
        r->syncPhase = RandomPhase(context);
        r->previousFrequency = 20.0f;
        r->widthTarget = 0.5f;
        r->widthSmoothed = 0.5f;
        r->previousBlockWidth = 0.5f;
        r->widthOpening = 0.0f;
        r->pulseLevel = -0.5f;
        r->pulseCounter = 0.0f;
        r->sinePhase = 0.0f;
        r->sineTwoCos = 0.0f;
        r->sineY1 = 0.0f;
        r->sineY2 = 0.0f;
        r->sineRamp = 0.0f;
        r->sineRampIncrement = 0.0f;
        r->parabolicSawPhase = 0.01187f;
        r->parabolicPulsePhase = 0.01187f;
        r->sineLeadPhase = kNoLeadYet;
        r->parabolicSawLeadPhase = kNoLeadYet;
        r->parabolicPulseLeadPhase = kNoLeadYet;
        r->parabolicSawRun = kNoLeadYet;
        r->parabolicPulseRun = kNoLeadYet;
        r->syncLagPhase = kNoLeadYet;
        r->bandLimitedPulsePhase = 0.01187f;
        r->bandLimitedPulseSecond = 0.0f;
        r->marker = kOscillatorMarker;
    }
}

void Destroy(ModuleRecord* record) {
    record->header = 0;
    ReleaseAudioOutputs(static_cast<OscillatorRecord*>(record)->outputs, 5);
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    OscillatorJob j;
    Prepare(record, records, sources, counts, j);
    Generate(j, false);
    Finish(j, false);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 5)
        return nullptr;
    return &static_cast<OscillatorRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<OscillatorParameters>();
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    P.model = word(kOscillatorModel);
    P.rangeSemitones = static_cast<float>(word(kOscillatorRange) * 12);
    P.widthValue = V(word(kOscillatorWidth));
    P.fineFactor = 1.0f + 0.05f * (2.0f * V(word(kOscillatorFine)) - 1.0f);
    P.coarseValue = V(word(kOscillatorCoarse));
    P.sync = word(kOscillatorSync);
    for (int k = 0; k < 4; ++k)
        P.roles[k] = word(kOscillatorRole0 + k);
    P.role4 = word(kOscillatorRole4);
    UpdateRoles(P);
    P.lowFrequency = word(kOscillatorLowFrequency);
    P.parameter18 = V(word(kOscillatorParameter18));
    UpdateCoarse(P);
    P.modelFactor = ModelFactor(P.model);
    UpdateBase(P);
    UpdateWidth(P);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<OscillatorParameters>();
    const float v = V(value);
    switch (parameter) {
    case kOscillatorModel:
        P.model = value;
        P.modelFactor = ModelFactor(P.model);
        UpdateCoarse(P);
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kOscillatorRange:
        P.rangeSemitones = static_cast<float>(value * 12);
        UpdateBase(P);
        *display = P.rangeSemitones;
        *kind = kDisplayNoText;
        return true;
    case kOscillatorWidth:
        P.widthValue = v;
        UpdateWidth(P);
        *display = P.width;
        *kind = kDisplayNumber;
        return true;
    case kOscillatorFine:
        P.fineFactor = 1.0f + 0.05f * (2.0f * v - 1.0f);
        UpdateBase(P);
        *display = P.fineFactor;
        *kind = kDisplayNumber;
        return true;
    case kOscillatorCoarse:
        P.coarseValue = v;
        UpdateCoarse(P);
        UpdateBase(P);
        *display = std::trunc(std::log(P.coarseFactor) * 17.316f);
        *kind = kDisplaySemitones;
        return true;
    case kOscillatorSync: case kOscillatorRole0: case kOscillatorRole1: case kOscillatorRole2:
    case kOscillatorRole3: case kOscillatorRole4: case kOscillatorLowFrequency:
        if (parameter == kOscillatorSync)
            P.sync = value;
        else if (parameter <= kOscillatorRole3)
            P.roles[parameter - kOscillatorRole0] = value;
        else if (parameter == kOscillatorRole4)
            P.role4 = value;
        if (parameter >= kOscillatorRole0 && parameter <= kOscillatorRole4)
            UpdateRoles(P);
        else if (parameter == kOscillatorLowFrequency)
            P.lowFrequency = value;
        *display = static_cast<float>(value);
        *kind = parameter == kOscillatorRole4 ? kDisplaySwitch : kDisplayNoText;
        return true;
    case kOscillatorParameter18:
        P.parameter18 = v;
        *display = v;
        *kind = kDisplayNumber;
        return true;
    default:
        return false;
    }
}

// A new oscillator: its width, the pulse, sine and triangle on outputs 1-3, output 4 on.
constexpr ParameterDefault kDefaults[] = {
    {kOscillatorWidth, 8000}, {kOscillatorRole1, kRolePulse}, {kOscillatorRole2, kRoleSine},
    {kOscillatorRole3, kRoleTriangle}, {kOscillatorRole4, 1},
};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 3;
    ops.recordSize = sizeof(OscillatorRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.defaults = kDefaults;
    return ops;
}

} // namespace

const float* BandLimitedStep() { return kStep; }

void InsertStep(OscillatorRing& ring, float x, float amplitude) {
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > 128.0f)
        x = 128.0f;   // largest offset any generator passes
    const int xi = static_cast<int>(x);
    const float frac = x - static_cast<float>(xi);
    // The 31 taps four at a time (a + frac (b - a), then x amplitude, as one by one),
    // added to the ring in its one or two contiguous runs.
    const float* a = kStepRows.rows[xi];
    const float* b = kStepRows.rows[xi + 1];
    alignas(16) float taps[32];
    const __m128 vf = _mm_set1_ps(frac), va = _mm_set1_ps(amplitude);
    for (int k = 0; k < 32; k += 4) {
        const __m128 ak = _mm_load_ps(a + k);
        const __m128 sk = _mm_add_ps(ak, _mm_mul_ps(vf, _mm_sub_ps(_mm_load_ps(b + k), ak)));
        _mm_store_ps(taps + k, _mm_mul_ps(va, sk));
    }
    const int start = static_cast<int>((ring.write - 31u) & 63u);
    const int run = std::min(31, 64 - start);
    AddSamples(ring.samples + start, taps, run);
    AddSamples(ring.samples, taps + run, 31 - run);
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
