// Drives one module record directly: parameter block, record, fake sources and a spectrum helper.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/modules/oscillatormodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

namespace moduletest {

// The programs' oscillator words: model 8, width 0.5, fine 0.5, coarse 0 semitones, output 0 saw.
inline std::vector<int> OscParams(int role = halcyonx::kRoleSaw, int range = 0, int sync = 0) {
    std::vector<int> p(20, 0);
    p[3] = 8;
    p[7] = range;
    p[8] = 8192;
    p[9] = 8192;
    p[10] = 5406;
    p[11] = sync;
    p[12] = role;
    // Load() narrows each word to 16 bits, so -1 reaches the module as 0xFFFF.
    p[13] = p[14] = p[15] = -1;
    p[16] = 1;
    return p;
}

using namespace halcyonx;

// Derives every rate field from one number so they can't disagree: 48000 gives samplesPerMs 48 and
// msPerSample about 0.0208. The rate is a divisor and must not be zero.
inline void SetRate(KernelContext& c, float sr) {
    c.sampleRate = sr;
    c.invSampleRate = 1.0f / sr;
    c.twiceSampleRate = 2.0f * sr;
    c.invTwiceSampleRate = 1.0f / (2.0f * sr);
    c.samplesPerMs = sr * 0.001f;
    c.msPerSample = 1000.0f / sr;
}

// A source that feeds a module under test.
struct FakeSource {
    AudioOutput out{};
    float* Samples() { return out.Buffer(); }
};

// Owns what one module needs to render. `record` points into the object's own `storage`, so a
// moved Harness would keep a pointer into the old one; hold it in place or by pointer.
struct Harness {
    int type;
    std::unique_ptr<KernelContext> context = std::make_unique<KernelContext>();
    ModuleParameterBlock block{};
    alignas(64) std::byte storage[4096]{};
    ModuleRecord* record = reinterpret_cast<ModuleRecord*>(storage);
    // Held by pointer because `groups` keeps the addresses of the outputs inside, which must stay
    // put when this vector grows.
    std::vector<std::unique_ptr<FakeSource>> fakes;
    struct Input {
        ConnectionRecord rec;
        ModuleOutput* src;
    };
    std::vector<Input> groups[16];
    int slot;

    Harness(int type_, const std::vector<int>& params, float sr = 48000.0f, int voice = 0, int slot_ = -1)
        : type(type_), slot(slot_) {
        const ModuleTypeOps* ops = FindModuleType(type);
        EXPECT_NE(ops, nullptr);
        if (ops != nullptr) {
            EXPECT_LE(ops->recordSize, sizeof(storage));
        }
        // The order matters: pool and rates are set before the context goes to the parameter
        // loader, and the block is filled before CreateModule() receives it.
        context->bufferPool.Reset();
        SetRate(*context, sr);
        Load(params);
        CreateModule(record, type, &block, voice, context.get());
    }
    // params[p] is parameter p.
    void Load(const std::vector<int>& params) {
        // Two zero words come first, so parameter p sits at index p + 2: OscParams' p[3] = 8 lands
        // in data[5]. The count passed on leaves those two out.
        std::vector<std::uint16_t> data(params.size() + 2, 0);
        for (std::size_t p = 0; p < params.size(); ++p)
            data[p + 2] = static_cast<std::uint16_t>(params[p]);
        LoadModuleParameters(type, data.data(), static_cast<int>(params.size()), &block, context.get());
    }
    bool Set(int parameter, int value, float* display = nullptr, int* kind = nullptr) {
        float d = 0.0f;
        int k = -1;
        const bool r = SetModuleParameter(type, static_cast<std::int16_t>(value), parameter, &d, &k, &block,
                                          context.get());
        if (display != nullptr)
            *display = d;
        if (kind != nullptr)
            *kind = k;
        return r;
    }
    // Views the raw storage as R without a check, so R must be the record type that belongs to
    // `type`.
    template <class R> R& As() { return *reinterpret_cast<R*>(storage); }

    AudioOutput& Audio(int index) { return *static_cast<AudioOutput*>(GetModuleOutput(record, index)); }
    ModuleOutput& Control(int index) { return *GetModuleOutput(record, index); }
    // Gives an audio output a buffer and one user.
    float* Connect(int output) {
        AcquireOutputBuffer(Audio(output));
        return Audio(output).Buffer();
    }
    void UseControl(int output) { Control(output).SetUsers(1); }

    ConnectionRecord MakeRecord(int amount, int shape) const {
        ConnectionRecord r;
        r.descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, slot >= 0 ? slot : 0, 0, 0);
        r.amount = static_cast<std::int16_t>(amount);
        r.shape = static_cast<std::uint16_t>(shape);
        return r;
    }
    // A control source on input `group`.
    ModuleOutput* AddControl(int group, float value, int amount = 16384, int shape = 0) {
        fakes.push_back(std::make_unique<FakeSource>());
        ModuleOutput* o = &fakes.back()->out;
        // The fake holds an AudioOutput, but this word marks it as a control output. Only its
        // address is stored, so a test can change `value` through the returned pointer between
        // renders.
        o->word = kOutputControl;
        o->value = value;
        groups[group].push_back({MakeRecord(amount, shape), o});
        return o;
    }
    // An audio source on input `group`; returns its samples.
    float* AddAudio(int group, int amount = 16384, int shape = 0) {
        fakes.push_back(std::make_unique<FakeSource>());
        AudioOutput& o = fakes.back()->out;
        // Starts without a buffer and with the pool set, because AcquireOutputBuffer() is given
        // only the output itself. No samples are written here; the test fills them before
        // rendering.
        o.word = kOutputAudio | (kNoBuffer << 12);
        o.pool = &context->bufferPool;
        AcquireOutputBuffer(o);
        groups[group].push_back({MakeRecord(amount, shape), &o});
        return o.Buffer();
    }
    // Any output as a source (for chaining two harnesses).
    void AddSource(int group, ModuleOutput* src, int amount = 16384, int shape = 0) {
        groups[group].push_back({MakeRecord(amount, shape), src});
    }

    // Flattens the groups into two parallel arrays in group order, with a count per group to split
    // them again. Two sources on input 0 and one on input 5 give counts[0] = 2, counts[5] = 1 and
    // three entries, input 5's last.
    void Render() {
        std::vector<ConnectionRecord> recs;
        std::vector<ModuleOutput*> srcs;
        std::uint8_t counts[16] = {};
        int last = -1;
        for (int g = 0; g < 16; ++g) {
            counts[g] = static_cast<std::uint8_t>(groups[g].size());
            for (auto& in : groups[g]) {
                recs.push_back(in.rec);
                srcs.push_back(in.src);
            }
            if (!groups[g].empty())
                last = g;
        }
        if (last < 0)
            RenderModuleRecord(record, nullptr, nullptr, nullptr);
        else
            RenderModuleRecord(record, recs.data(), srcs.data(), counts);
    }
};

// The inputs of a slot's voices as one render of many voices takes them: the first
// voice's connection records and counts, each voice's record and source links (the
// voices are connected alike).
struct VoicesInputs {
    std::vector<ConnectionRecord> records;
    std::uint8_t counts[16] = {};
    std::vector<std::vector<ModuleOutput*>> links;
    std::vector<ModuleRecord*> voices;
    std::vector<ModuleOutput* const*> sources;

    // Needs at least one harness, since harnesses[0] supplies records and counts. The others must
    // have equally many sources per group, because their links are split by those same counts.
    explicit VoicesInputs(const std::vector<Harness*>& harnesses) : links(harnesses.size()) {
        for (int g = 0; g < 16; ++g) {
            counts[g] = static_cast<std::uint8_t>(harnesses[0]->groups[g].size());
            for (auto& in : harnesses[0]->groups[g])
                records.push_back(in.rec);
            for (std::size_t v = 0; v < harnesses.size(); ++v)
                for (auto& in : harnesses[v]->groups[g])
                    links[v].push_back(in.src);
        }
        // Runs after all links are pushed: a growing vector could move its data and leave these
        // pointers dangling. For the same reason `links` must not change afterwards.
        for (std::size_t v = 0; v < harnesses.size(); ++v) {
            voices.push_back(harnesses[v]->record);
            sources.push_back(links[v].data());
        }
    }
};

// Magnitude spectrum of x (length a power of two) after a Hann window.
inline std::vector<double> Spectrum(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
        a[i] = x[i] * w;
    }
    // Bit-reversal reordering for the in-place FFT. For n = 8, i = 1 pairs with j = 4 and i = 3
    // with j = 6; the test i < j swaps each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Merges transforms of len / 2 into transforms of len until len reaches n. A length that isn't
    // a power of two would index past the end here.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j];
                const auto v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    // A real input mirrors the upper half, so it is dropped. Nothing is normalised: a sine of
    // amplitude A centred on a bin reads about A * n / 4.
    std::vector<double> mag(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i)
        mag[i] = std::abs(a[i]);
    return mag;
}

// Frequency of the strongest bin above `minHz`, refined by a parabola through its neighbours.
inline double PeakFrequency(const std::vector<double>& mag, double sr, double minHz = 20.0) {
    const double binHz = sr / (2.0 * static_cast<double>(mag.size()));
    // Starting at bin 1 or above, and stopping one short of the end below, keeps both neighbours
    // of the peak readable. With 8192 bins at 48 kHz (2.93 Hz each), 20 Hz starts at bin 7.
    std::size_t best = static_cast<std::size_t>(minHz / binHz) + 1;
    for (std::size_t i = best; i + 1 < mag.size(); ++i)
        if (mag[i] > mag[best])
            best = i;
    const double l = std::log(mag[best - 1] + 1e-30), c = std::log(mag[best] + 1e-30),
                 r = std::log(mag[best + 1] + 1e-30);
    // Vertex of the parabola through the three log levels, in bins from `best`. Levels -1, 0 and
    // -0.5 give 0.5 * -0.5 / -1.5 = 0.17, towards the louder right neighbour.
    const double delta = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (static_cast<double>(best) + delta) * binHz;
}

// Largest magnitude within +-width bins of a frequency.
inline double MagnitudeAt(const std::vector<double>& mag, double sr, double hz, int width = 3) {
    const double binHz = sr / (2.0 * static_cast<double>(mag.size()));
    const long centre = std::lround(hz / binHz);
    double m = 0.0;
    // Bins outside the spectrum are skipped, so a frequency well beyond it returns 0.
    for (long i = centre - width; i <= centre + width; ++i)
        if (i >= 0 && i < static_cast<long>(mag.size()))
            m = std::max(m, mag[static_cast<std::size_t>(i)]);
    return m;
}

} // namespace moduletest
