// The master's sounding chain against the sums of its separate sample loops, bit for
// bit, while the FX units' effects and the master's parameters change between blocks.
#include "programbuilders.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/fxunit.h"
#include "engine/src/modules/mastermixer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace halxtest4;

namespace {

constexpr int kBusPositions[4] = {0, 1, 8, 9};   // program 1 left/right, program 2 left/right

// Master parameters 7..28 (the initial multi settings unless changed).
struct Settings {
    float p[22] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0.5f};
    float& operator[](int parameter) { return p[parameter - 7]; }
};

void LoadMaster(HalcyonXKernel& k, Settings s) {
    std::vector<std::int16_t> words(29, 0);
    words[3] = 8;
    for (int j = 7; j <= 28; ++j)
        words[j] = static_cast<std::int16_t>(std::trunc(s[j] * 16384.0f));
    SendModuleData(k, 0, 34, words);
}

void LoadFxUnit(HalcyonXKernel& k, int unit, int fxType, int innerType, std::vector<std::int16_t> inner = {}) {
    std::vector<std::int16_t> words(40, 0);
    words[3] = 8;
    words[7] = static_cast<std::int16_t>(fxType);
    words[8] = 1;
    words[10] = 0x0103;
    words[11] = static_cast<std::int16_t>((innerType << 8) | unit);
    for (std::size_t j = 0; j < inner.size(); ++j)
        words[17 + j] = inner[j];
    SendModuleData(k, 0, 35 + unit, words);
}

enum class Inputs { kEdgeValues, kMusic, kSilence };

// Samples that meet every case of the sums: signed zeros, denormals, values whose sums
// overflow, infinities (NaN where a zero gain meets them); or the values of music only;
// or +0 (the kernel's silent buses).
float Sample(int bus, int i, int block, Inputs inputs) {
    if (inputs == Inputs::kSilence)
        return 0.0f;
    static const float kValues[] = {0.25f,  -0.0f,  0.0f,  1e-40f, -1e-40f, -0.75f,   3e38f,    -3e38f,
                                    1e-30f, -0.5f,  0.0f,  -0.0f,  0.125f,  -1e-38f,  0.0f,     0.875f,
                                    -0.0f,  0.0f,   2e38f, 0.3f,   -0.0f,   std::numeric_limits<float>::infinity(),
                                    0.0f,   -0.2f,  1e-45f};
    constexpr int n = sizeof kValues / sizeof kValues[0];
    const float v = kValues[(i * (bus + 1) + 7 * bus + 3 * block) % n];
    return inputs == Inputs::kMusic && !(std::fabs(v) < 1e30f) ? 0.5f - 0.01f * static_cast<float>(i) : v;
}

bool Same(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Fills the program buses, renders the master and checks every bus and the output
// against the separate loops: bus sums of the four sources in order (sources 3 and 4
// unconnected, +0), a pass-through unit's output a copy of its bus, any other unit's
// its own output, the returns into buses 2 and 3, the output mix.
void RenderAndCheck(HalcyonXKernel& k, int block, const std::string& what, Inputs inputs = Inputs::kEdgeValues) {
    SCOPED_TRACE(what);
    float* buses[16] = {};
    k.GetProgramOutputs(buses);
    for (int b = 0; b < 4; ++b) {
        ASSERT_NE(buses[kBusPositions[b]], nullptr);
        for (int i = 0; i < 32; ++i)
            buses[kBusPositions[b]][i] = Sample(b, i, block, inputs);
    }
    k.RenderMaster();
    ModuleRecord* master = k.GlobalRecord(34);
    const float* p = k.GlobalBlock(34).As<MasterParameters>().p;
    for (int side = 0; side < 2; ++side) {
        const float* unitOut[3];
        const float* busOut[3];
        for (int u = 0; u < 3; ++u) {
            busOut[u] = OutputBuffer(GetModuleOutput(master, 2 * u + side));
            ASSERT_NE(busOut[u], nullptr);
            const auto* unit = static_cast<const FxUnitRecord*>(k.GlobalRecord(35 + u));
            unitOut[u] = unit->innerType == 22 ? busOut[u] : OutputBuffer(GetModuleOutput(k.GlobalRecord(35 + u), side));
            ASSERT_NE(unitOut[u], nullptr);
        }
        const float* out = OutputBuffer(GetModuleOutput(master, 6 + side));
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 32; ++i) {
            const float in[4] = {buses[kBusPositions[side]][i], buses[kBusPositions[2 + side]][i], 0.0f, 0.0f};
            float bus[3];
            for (int b = 0; b < 3; ++b) {
                bus[b] = (p[0] * p[1 + b]) * in[0];
                for (int s = 1; s < 4; ++s)
                    bus[b] = bus[b] + (p[4 * s] * p[4 * s + 1 + b]) * in[s];
            }
            bus[1] = bus[1] + p[16] * unitOut[0][i];
            bus[2] = bus[2] + p[17] * unitOut[1][i];
            const float expected = p[21] * ((p[18] * unitOut[0][i] + p[19] * unitOut[1][i]) + p[20] * unitOut[2][i]);
            for (int b = 0; b < 3; ++b)
                ASSERT_TRUE(Same(busOut[b][i], bus[b]))
                    << "bus " << b + 1 << " side " << side << " sample " << i << ": " << busOut[b][i] << " vs " << bus[b];
            ASSERT_TRUE(Same(out[i], expected))
                << "output side " << side << " sample " << i << ": " << out[i] << " vs " << expected;
        }
    }
}

template <class F>
void AtBothLaneWidths(F run) {
    const bool saved = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SCOPED_TRACE(avx ? "AVX" : "SSE2");
        SetVoiceLanesAvx(avx);
        run();
    }
    SetVoiceLanesAvx(saved);
}

} // namespace

// One kernel through a table of settings: each load must take effect from its block on.
TEST(FxMasterChain, SoundingSumsFollowEveryParameterLoad) {
    const std::vector<std::pair<const char*, std::vector<std::pair<int, float>>>> cases = {
        {"initial settings", {}},
        {"negative level of source 1", {{7, -0.5f}}},
        {"negative levels and sends", {{7, -0.5f}, {11, -1.0f}, {8, -1.0f}, {12, 0.75f}}},
        {"direct sends to buses 2 and 3", {{9, 1.0f}, {10, 0.5f}, {13, -0.25f}, {14, 1.0f}}},
        {"every output share and a negative level", {{25, 1.0f}, {26, -0.5f}, {27, 0.25f}, {28, -1.0f}}},
        {"unconnected sources with positive gains", {{15, 1.0f}, {16, 1.0f}, {19, 0.5f}, {20, 0.5f}}},
        {"unconnected sources with negative gains", {{15, -1.0f}, {16, 1.0f}, {17, 1.0f}, {18, 1.0f},
                                                     {19, 1.0f}, {20, -1.0f}, {21, -1.0f}, {22, -1.0f}}},
        {"no returns", {{23, 0.0f}, {24, 0.0f}, {25, 1.0f}}},
        {"back to the initial settings", {}},
    };
    AtBothLaneWidths([&] {
        auto k = halxtest::MakeSpyKernel();
        int block = 0;
        for (const auto& [name, changes] : cases) {
            Settings s;
            for (auto [parameter, value] : changes)
                s[parameter] = value;
            LoadMaster(*k, s);
            for (int b = 0; b < 2; ++b)
                RenderAndCheck(*k, block++, name);
            // Silent blocks between sounding ones: the signed zeros of the sums, then sound again.
            for (Inputs inputs : {Inputs::kSilence, Inputs::kSilence, Inputs::kMusic})
                RenderAndCheck(*k, block++, std::string(name) + (inputs == Inputs::kSilence ? ", silent" : ", again"),
                               inputs);
        }
    });
}

// A unit's output stands for its bus only while its effect is the pass-through: an
// effect put in (by a message or by attaching a record directly) is heard from its
// first block, and the bus again once the pass-through is back.
TEST(FxMasterChain, UnitEffectsComeAndGoBetweenSoundingBlocks) {
    AtBothLaneWidths([] {
        auto k = halxtest::MakeSpyKernel();
        Settings s;
        s[25] = 0.5f;
        s[26] = -0.25f;
        s[27] = 1.0f;
        LoadMaster(*k, s);
        int block = 0;
        RenderAndCheck(*k, block++, "three pass-through units", Inputs::kMusic);
        for (int u = 0; u < 3; ++u) {
            const std::string unit = "unit " + std::to_string(u + 1);
            auto* rec = static_cast<FxUnitRecord*>(k->GlobalRecord(35 + u));
            // A delay of 400 and 12800 samples: silent at first, then its echoes. Loads
            // reach units 1 and 2; unit 3 only takes a record attached directly.
            for (const bool message : {true, false}) {
                if (message && u == 2)
                    continue;
                const std::string how = message ? " (loaded)" : " (attached)";
                if (message)
                    LoadFxUnit(*k, u, 2, 28, {0, 8192});
                else
                    ASSERT_EQ(FxUnitAttach(rec, 28), 0);
                ASSERT_EQ(rec->innerType, 28);
                bool differs = false;
                for (int b = 0; b < 16; ++b) {
                    RenderAndCheck(*k, block++, unit + " with a delay" + how, Inputs::kMusic);
                    const float* busOut = OutputBuffer(GetModuleOutput(k->GlobalRecord(34), 2 * u));
                    const float* unitOut = OutputBuffer(GetModuleOutput(rec, 0));
                    for (int i = 0; i < 32; ++i)
                        differs = differs || !Same(busOut[i], unitOut[i]);
                }
                EXPECT_TRUE(differs) << unit << how << ": the delay's output never differed from its bus";
                if (message)
                    LoadFxUnit(*k, u, 0, 22);
                else
                    ASSERT_EQ(FxUnitAttach(rec, 22), 0);
                ASSERT_EQ(rec->innerType, 22);
                RenderAndCheck(*k, block++, unit + " back to the pass-through" + how, Inputs::kMusic);
            }
        }
    });
}
