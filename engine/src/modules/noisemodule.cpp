#include "noisemodule.h"

#include "engine/src/kernel/cpufeatures.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace halcyonx {

namespace {

// Our own synthetic noise: A white, B pink (filtered white), C white, each
// normalised to a peak magnitude of 0.71. Deterministic: one fixed seed per table.
// The tables of 88.2 kHz and up hold the same loops at four times the rate, so that
// a loop lasts as long and sounds the same at every rate.
// The loops' samples, in static storage: never freed under a host's rendering thread at the
// process's exit, and nothing left on the heap once a host unloads the library. Family 1's pages
// are touched only once a rate that plays it is set.
float gLoopSamples[3][kNoiseLoopLong];
float gHighRateLoopSamples[3][kNoiseLoopLong * kNoiseRateFactor];

struct NoiseTables {
    // Each loop's first sample, null until built.
    const float* tables[2][3] = {};

    static std::uint64_t Next(std::uint64_t& s) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Approximately Gaussian: the sum of four uniform values.
    static double Gauss(std::uint64_t& s) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += static_cast<double>(Next(s) >> 11) * (1.0 / 9007199254740992.0) - 0.5;
        return sum;
    }
    static void Normalise(float* t, const std::vector<double>& v) {
        double peak = 0.0;
        for (double x : v)
            peak = std::max(peak, std::fabs(x));
        for (std::size_t i = 0; i < v.size(); ++i)
            t[i] = static_cast<float>(v[i] / peak * 0.71);
    }
    static double BesselI0(double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }
    // The loop t at kNoiseRateFactor times its rate: its own samples at every fourth place and,
    // between them, a Kaiser-windowed sinc of 32 taps read around the loop (flat within 0.01 dB
    // up to 0.8 of its half rate, 19.2 kHz at 48 kHz; -0.5 dB at 0.9). Read at every second
    // place, the loop at twice its rate.
    static void Upsample(const float* t, long n, float* out) {
        constexpr int kHalf = 16, kF = kNoiseRateFactor;
        constexpr double kBeta = 8.0, kPi = 3.14159265358979323846;
        double h[kF][2 * kHalf];
        for (int m = 1; m < kF; ++m)
            for (int j = 0; j < 2 * kHalf; ++j) {
                const double x = static_cast<double>(j - kHalf + 1) - static_cast<double>(m) / kF;   // taps at k - 15 .. k + 16
                const double r = x / (kHalf + 0.5);
                const double w = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
                h[m][j] = std::sin(kPi * x) / (kPi * x) * w;
            }
        double x[2 * kHalf];
        for (long k = 0; k < n; ++k) {
            out[static_cast<std::size_t>(k * kF)] = t[static_cast<std::size_t>(k)];
            const long from = k - kHalf + 1;
            for (int j = 0; j < 2 * kHalf; ++j) {
                long i = from + j;
                i = i < 0 ? i + n : i >= n ? i - n : i;
                x[j] = t[static_cast<std::size_t>(i)];
            }
            for (int m = 1; m < kF; ++m) {
                double y = 0.0;
                for (int j = 0; j < 2 * kHalf; ++j)
                    y += h[m][j] * x[j];
                out[static_cast<std::size_t>(k * kF + m)] = static_cast<float>(y);
            }
        }
    }
    NoiseTables() {
        for (int which = 0; which < 3; ++which) {
            std::uint64_t seed = 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(which + 1) * 0xD1B54A32D192ED03ull);
            const int n = which == 2 ? kNoiseLoopShort : kNoiseLoopLong;
            std::vector<double> v(static_cast<std::size_t>(n));
            if (which == 1) {
                // Pink noise: sum of one-pole bands (-3 dB per octave).
                double b[7] = {};
                for (int i = 0; i < n; ++i) {
                    const double w = Gauss(seed);
                    b[0] = 0.99886 * b[0] + w * 0.0555179;
                    b[1] = 0.99332 * b[1] + w * 0.0750759;
                    b[2] = 0.96900 * b[2] + w * 0.1538520;
                    b[3] = 0.86650 * b[3] + w * 0.3104856;
                    b[4] = 0.55000 * b[4] + w * 0.5329522;
                    b[5] = -0.7616 * b[5] - w * 0.0168980;
                    v[static_cast<std::size_t>(i)] = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
                    b[6] = w * 0.115926;
                }
            } else {
                for (int i = 0; i < n; ++i)
                    v[static_cast<std::size_t>(i)] = Gauss(seed);
            }
            Normalise(gLoopSamples[which], v);
            tables[0][which] = gLoopSamples[which];
        }
    }
    // Family 1: four times family 0's size and an upsampling of each loop, so it is made only
    // once a rate that plays it is set.
    void BuildHighRate() {
        for (int which = 0; which < 3; ++which) {
            Upsample(gLoopSamples[which], which == 2 ? kNoiseLoopShort : kNoiseLoopLong, gHighRateLoopSamples[which]);
            tables[1][which] = gHighRateLoopSamples[which];
        }
    }
};

// Trivially destroyed (pointers into the static storage above): a host's audio thread may still
// read the loops while the process exits.
NoiseTables& Tables() {
    static NoiseTables tables;
    return tables;
}

std::once_flag gHighRateOnce;
std::atomic<bool> gHighRateReady{false};

bool PlaysHighRateTables(float sr) { return sr == 88200.0f || sr >= 96000.0f; }

void PrepareRate(float sr) {
    if (!PlaysHighRateTables(sr))
        return;
    std::call_once(gHighRateOnce, [] {
        Tables().BuildHighRate();
        gHighRateReady.store(true, std::memory_order_release);
    });
}

// Family 0 is built when the library loads, family 1 when a kernel's rate first asks for it;
// neither on the audio thread.
[[maybe_unused]] const NoiseTables& gNoiseTablesAtLoad = Tables();

void ChooseTables(NoiseParameters& P, const KernelContext* context) {
    if (P.format != 8 || context == nullptr)
        return;
    const float sr = context->sampleRate;
    if (sr == P.tablesRate)
        return;   // chosen for this rate already
    int family = -1;
    if (sr == 44100.0f || sr == 48000.0f)
        family = 0;
    else if (PlaysHighRateTables(sr))
        family = 1;
    // A rate whose tables are not made yet (no kernel was set to it) leaves the choice as it is.
    if (family < 0 || NoiseTable(family, 0) == nullptr)
        return;
    // The loops of family 1 at twice their rate below 132 kHz (every second sample), at
    // four times from there.
    const int times = family == 0 ? 1 : sr >= 132000.0f ? kNoiseRateFactor : kNoiseRateFactor / 2;
    P.stride = family == 0 ? 1 : kNoiseRateFactor / times;
    // The white tables spread their power up to half the rate they are recorded at: scaled,
    // they keep the same power per hertz at every rate. The pink table has it already, and
    // the white generator's values are taken one at a time by the sample-and-hold.
    P.whiteScale = std::sqrt(sr / static_cast<float>(times) / 44100.0f);
    for (int which = 0; which < 3; ++which) {
        P.tables[which] = NoiseTable(family, which);
        P.loops[which] = NoiseTableLength(0, which) * times;
    }
    P.tablesRate = sr;
}

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<NoiseRecord*>(record);
    InitAudioOutputs(r->outputs, 5, context);
    for (auto& p : r->position)
        p = 0;
    r->whiteState = 0;
    r->ditherState = 0;
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<NoiseRecord*>(record)->outputs, 5); }

// The generator's state after 1 .. 32 steps from s is a[i] * s + c[i] (mod 2^32):
// a block of states without a chain from one sample to the next.
struct StepJumps {
    std::uint32_t a[kBlockSamples];
    std::uint32_t c[kBlockSamples];
    constexpr StepJumps() : a(), c() {
        std::uint32_t A = 1u, C = 0u;
        for (int i = 0; i < kBlockSamples; ++i) {
            A = A * 296314169u;
            C = C * 296314169u + 970633518u;
            a[i] = A;
            c[i] = C;
        }
    }
};
constexpr StepJumps kJumps;
static_assert(kJumps.a[0] * 7u + kJumps.c[0] == 7u * 296314169u + 970633518u);

// The next 32 states of a generator; the state moves on by 32 steps.
void BlockOfSteps(std::uint32_t& state, std::uint32_t* states) {
    const std::uint32_t s = state;
    for (int i = 0; i < kBlockSamples; ++i)
        states[i] = kJumps.a[i] * s + kJumps.c[i];
    state = states[kBlockSamples - 1];
}

// One block of every output; always inlined into the plain and the AVX2 copy below
// (the same element-wise integer and IEEE operations at either width).
inline __attribute__((always_inline)) void RenderBlockOf(ModuleRecord* record) {
    auto* r = static_cast<NoiseRecord*>(record);
    auto& P = r->block->As<NoiseParameters>();
    ChooseTables(P, r->context);
    for (int k = 0; k < 5; ++k) {
        AudioOutput& o = r->outputs[k];
        const int mode = P.mode[k];
        if (o.Users() == 0 || mode == -1)
            continue;
        float* out = o.Buffer();
        if (out == nullptr)
            continue;
        float g = P.gain[k];
        switch (mode) {
        case 0:
        case 1:
        case 3: {
            const int which = mode == 3 ? 2 : mode;
            const float* table = P.tables[which];
            if (which != 1)
                g *= P.whiteScale;
            if (table == nullptr) {
                for (int i = 0; i < kBlockSamples; ++i)
                    out[i] = 0.0f;   // no table chosen: silence
                break;
            }
            const std::uint32_t loop = static_cast<std::uint32_t>(P.loops[which]);
            const std::uint32_t stride = static_cast<std::uint32_t>(P.stride);
            std::uint32_t pos = r->position[which];
            if (pos >= loop)
                pos %= loop;
            float dither[kBlockSamples];
            if (mode == 3) {
                std::uint32_t states[kBlockSamples];
                BlockOfSteps(r->ditherState, states);
                for (int i = 0; i < kBlockSamples; ++i)
                    dither[i] = static_cast<float>(states[i]) * 2.3283064e-15f + 5e-6f;
            }
            if (loop - pos >= static_cast<std::uint32_t>(kBlockSamples)) {
                // The whole block before the loop's end (the tables and the buffers never overlap).
                const float* __restrict src = table + pos * stride;
                float* __restrict dst = out;
                if (stride != 1 && mode == 3)
                    for (int i = 0; i < kBlockSamples; ++i)
                        dst[i] = g * src[static_cast<std::uint32_t>(i) * stride] + dither[i];
                else if (stride != 1)
                    for (int i = 0; i < kBlockSamples; ++i)
                        dst[i] = g * src[static_cast<std::uint32_t>(i) * stride];
                else if (mode == 3)
                    for (int i = 0; i < kBlockSamples; ++i)
                        dst[i] = g * src[i] + dither[i];
                else
                    for (int i = 0; i < kBlockSamples; ++i)
                        dst[i] = g * src[i];
                pos += kBlockSamples;
                if (pos >= loop)
                    pos = 0;
            } else {
                // Runs up to the loop's end, each a plain scaled copy (plus the dither).
                for (int i = 0; i < kBlockSamples;) {
                    const int run = static_cast<int>(std::min<std::uint32_t>(kBlockSamples - i, loop - pos));
                    const float* src = table + pos * stride;
                    if (mode == 3)
                        for (int j = 0; j < run; ++j)
                            out[i + j] = g * src[static_cast<std::uint32_t>(j) * stride] + dither[i + j];
                    else
                        for (int j = 0; j < run; ++j)
                            out[i + j] = g * src[static_cast<std::uint32_t>(j) * stride];
                    i += run;
                    pos += static_cast<std::uint32_t>(run);
                    if (pos >= loop)
                        pos = 0;
                }
            }
            r->position[which] = pos;
            // The next block's samples: the tables are too large to stay in cache between blocks.
            __builtin_prefetch(table + pos * stride);
            __builtin_prefetch(table + std::min<std::uint32_t>(pos + kBlockSamples - 1, loop - 1) * stride);
            break;
        }
        case 2: {
            std::uint32_t states[kBlockSamples];
            BlockOfSteps(r->whiteState, states);
            for (int i = 0; i < kBlockSamples; ++i) {
                // s / 2^32 + 0.5 is exact in double, and so is (s - 2^31) / 2^32 + 1: the
                // same value from a signed conversion, which vectorises.
                const auto centred = static_cast<std::int32_t>(states[i] ^ 0x80000000u);
                float u = static_cast<float>(static_cast<double>(centred) * (1.0 / 4294967296.0) + 1.0);
                if (u >= 1.5f)
                    u = 1.4999999f;   // the float rounding must not reach the top of the range
                out[i] = u * g;
            }
            break;
        }
        default:
            break;
        }
    }
}

// The generators' 32-bit multiplies have no SSE2 instruction: where the processor has
// AVX2 and the voice lanes run at AVX width, the block runs in AVX2 registers. Both copies
// give the same bits.
__attribute__((target("avx2"))) void RenderAvx2(ModuleRecord* record) { RenderBlockOf(record); }

void Render(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const*, const std::uint8_t*) {
    if (ProcessorFeatures().avx2 && VoiceLanesUseAvx())
        RenderAvx2(record);
    else
        RenderBlockOf(record);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 5)
        return nullptr;
    return &static_cast<NoiseRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) {
    auto& P = block->As<NoiseParameters>();
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    P.format = word(kNoiseFormat);
    for (int k = 0; k < 5; ++k) {
        P.gain[k] = static_cast<float>(word(kNoiseGain0 + k)) / 16384.0f;
        P.mode[k] = word(kNoiseMode0 + k);
    }
    P.tablesRate = 0.0f;
    P.whiteScale = 1.0f;
    P.stride = 1;
    for (int which = 0; which < 3; ++which)
        P.loops[which] = NoiseTableLength(0, which);
    if (context != nullptr)
        PrepareRate(context->sampleRate);
    ChooseTables(P, context);
}

bool Set(std::int16_t value, int parameter, float*, int*, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<NoiseParameters>();
    if (parameter >= kNoiseGain0 && parameter <= kNoiseGain4)
        P.gain[parameter - kNoiseGain0] = static_cast<float>(value) / 16384.0f;
    else if (parameter >= kNoiseMode0 && parameter <= kNoiseMode4)
        P.mode[parameter - kNoiseMode0] = value;
    return false;
}

} // namespace

void NoiseRenderFirstSample(ModuleRecord* record) {
    auto* r = static_cast<NoiseRecord*>(record);
    auto& P = r->block->As<NoiseParameters>();
    ChooseTables(P, r->context);
    // The outputs in Render's order, each with Render's first sample and its
    // table position or generator moved on by a block.
    for (int k = 0; k < 5; ++k) {
        AudioOutput& o = r->outputs[k];
        const int mode = P.mode[k];
        if (o.Users() == 0 || mode == -1)
            continue;
        float* out = o.Buffer();
        if (out == nullptr)
            continue;
        float g = P.gain[k];
        switch (mode) {
        case 0:
        case 1:
        case 3: {
            const int which = mode == 3 ? 2 : mode;
            const float* table = P.tables[which];
            if (which != 1)
                g *= P.whiteScale;
            if (table == nullptr) {
                out[0] = 0.0f;
                break;
            }
            const std::uint32_t loop = static_cast<std::uint32_t>(P.loops[which]);
            const std::uint32_t pos = r->position[which] % loop;
            const float sample = table[pos * static_cast<std::uint32_t>(P.stride)];
            if (mode == 3) {
                const std::uint32_t first = kJumps.a[0] * r->ditherState + kJumps.c[0];
                const float dither = static_cast<float>(first) * 2.3283064e-15f + 5e-6f;
                out[0] = g * sample + dither;
                r->ditherState = kJumps.a[kBlockSamples - 1] * r->ditherState + kJumps.c[kBlockSamples - 1];
            } else {
                out[0] = g * sample;
            }
            r->position[which] = (pos + kBlockSamples) % loop;
            break;
        }
        case 2: {
            const std::uint32_t first = kJumps.a[0] * r->whiteState + kJumps.c[0];
            float u = static_cast<float>(static_cast<double>(first) * (1.0 / 4294967296.0) + 0.5);
            if (u >= 1.5f)
                u = 1.4999999f;
            out[0] = u * g;
            r->whiteState = kJumps.a[kBlockSamples - 1] * r->whiteState + kJumps.c[kBlockSamples - 1];
            break;
        }
        default:
            break;
        }
    }
}

namespace {

// A generator's state after `blocks` blocks of 32 steps, by squaring the block's jump.
std::uint32_t JumpBlocks(std::uint32_t state, std::uint64_t blocks) {
    std::uint32_t a = kJumps.a[kBlockSamples - 1];
    std::uint32_t c = kJumps.c[kBlockSamples - 1];
    for (; blocks != 0; blocks >>= 1) {
        if ((blocks & 1u) != 0)
            state = a * state + c;
        c = a * c + c;
        a = a * a;
    }
    return state;
}

} // namespace

void NoiseSkipBlocks(ModuleRecord* record, std::uint32_t blocks) {
    if (blocks == 0)
        return;
    auto* r = static_cast<NoiseRecord*>(record);
    auto& P = r->block->As<NoiseParameters>();
    ChooseTables(P, r->context);
    // All but the last block move the positions and generators only, as
    // NoiseRenderFirstSample moves them; the last renders its first sample.
    const std::uint64_t ahead = blocks - 1;
    for (int k = 0; k < 5 && ahead != 0; ++k) {
        AudioOutput& o = r->outputs[k];
        const int mode = P.mode[k];
        if (o.Users() == 0 || mode == -1 || o.Buffer() == nullptr)
            continue;
        switch (mode) {
        case 0:
        case 1:
        case 3: {
            const int which = mode == 3 ? 2 : mode;
            if (P.tables[which] == nullptr)
                break;
            const std::uint64_t loop = static_cast<std::uint64_t>(P.loops[which]);
            const std::uint64_t pos = r->position[which] % loop;
            r->position[which] = static_cast<std::uint32_t>((pos + ahead % loop * kBlockSamples) % loop);
            if (mode == 3)
                r->ditherState = JumpBlocks(r->ditherState, ahead);
            break;
        }
        case 2:
            r->whiteState = JumpBlocks(r->whiteState, ahead);
            break;
        default:
            break;
        }
    }
    NoiseRenderFirstSample(record);
}

namespace {

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 44;
    ops.recordSize = sizeof(NoiseRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.prepareRate = &PrepareRate;
    return ops;
}

} // namespace

const float* NoiseTable(int family, int which) {
    if (family < 0 || family > 1 || which < 0 || which > 2)
        return nullptr;
    if (family == 1 && !gHighRateReady.load(std::memory_order_acquire))
        return nullptr;
    return Tables().tables[family][which];
}

int NoiseTableLength(int family, int which) {
    return (which == 2 ? kNoiseLoopShort : kNoiseLoopLong) * (family == 1 ? kNoiseRateFactor : 1);
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
