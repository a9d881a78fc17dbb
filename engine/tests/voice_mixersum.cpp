// Oscillator mixer: the heard inputs are summed sample by sample in input order (0 + a0 x0,
// then + a1 x1, ...), however many are heard and also where the mixer reads its own output.
#include "modulerig.h"

#include <cstring>
#include <vector>

using namespace halcyonx;
using moduletest::Harness;

namespace {

struct MixCase {
    const char* name;
    int heard;   // inputs 0..heard-1 connected with a buffer and an amount
    int own;     // input reading the mixer's own output (-1: none)
};

const MixCase kMixCases[] = {
    {"one input", 1, -1},
    {"two inputs", 2, -1},
    {"three inputs", 3, -1},
    {"four inputs", 4, -1},
    {"five inputs", 5, -1},
    {"own output first", 4, 0},
    {"own output between", 5, 2},
};

// Amounts 1, 1/2, 1/4, -1, 1/8 at gain 10: exact factors.
constexpr int kAmounts[5] = {16384, 8192, 4096, -16384, 2048};

// Values of very different size, so that another order of the additions rounds differently.
float Sample(int input, int block, int i) {
    const float t = static_cast<float>(block * 32 + i);
    switch (input) {
    case 0: return 1.0e7f + 0.37f * t;
    case 1: return 0.3f + 0.001f * t;
    case 2: return -0.7f * t;
    case 3: return 1.0e7f - 0.11f * t;
    default: return 3.3f;
    }
}

} // namespace

TEST(OscillatorMixerSum, HeardInputsAddInInputOrder) {
    for (const MixCase& c : kMixCases) {
        std::vector<int> p(12, 0);
        for (int k = 0; k < 5; ++k)
            p[7 + k] = 16384;   // gain 10
        Harness h(9, p, 48000.0f, 0, 9);
        float* out = h.Connect(0);
        float* in[5] = {};
        for (int k = 0; k < c.heard; ++k) {
            if (k == c.own)
                h.AddSource(k, &h.Audio(0), kAmounts[k]);
            else
                in[k] = h.AddAudio(k, kAmounts[k]);
        }
        for (int b = 0; b < 3; ++b) {
            for (int k = 0; k < c.heard; ++k)
                if (in[k] != nullptr)
                    for (int i = 0; i < 32; ++i)
                        in[k][i] = Sample(k, b, i);
            h.Render();
            for (int i = 0; i < 32; ++i) {
                float acc = 0.0f;
                for (int k = 0; k < c.heard; ++k) {
                    const float a = static_cast<float>(kAmounts[k]) / 16384.0f * 10.0f;
                    // Its own output reads what the inputs before it have summed (zeros first).
                    const float x = k == c.own ? acc : in[k][i];
                    acc = acc + a * x;
                }
                ASSERT_EQ(std::memcmp(&out[i], &acc, sizeof acc), 0)
                    << c.name << ", block " << b << ", sample " << i << ": " << out[i] << " vs " << acc;
            }
        }
    }
}
