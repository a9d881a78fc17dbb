// The kernel's 0.2-amplitude test sine. The phase is kept per kernel and wrapped,
// so the tone keeps its frequency and amplitude however long it runs.
#pragma once

#include <cmath>
#include <cstdint>

namespace halcyonx {

class TestTone {
public:
    static constexpr double kAngularRate = 2764.52;   // radians per second
    static constexpr float kAmplitude = 0.2f;

    // Adds the tone to up to two channels of n samples; either may be null.
    void Add(float* left, float* right, int n, double invSampleRate) {
        const double step = kAngularRate * invSampleRate;
        for (int i = 0; i < n; ++i) {
            const float s = kAmplitude * static_cast<float>(std::sin(mPhase));
            if (left != nullptr)
                left[i] += s;
            if (right != nullptr)
                right[i] += s;
            mPhase += step;
            if (mPhase >= kTwoPi)
                mPhase -= kTwoPi;
        }
    }
    // Moves the tone on by a number of samples without rendering them.
    void Skip(std::uint64_t samples, double invSampleRate) {
        const long double advance = static_cast<long double>(kAngularRate) * invSampleRate * samples;
        mPhase = static_cast<double>(std::fmod(static_cast<long double>(mPhase) + advance,
                                               static_cast<long double>(kTwoPi)));
    }
    double Phase() const { return mPhase; }

private:
    static constexpr double kTwoPi = 6.283185307179586476925286766559;
    double mPhase = 0.0;
};

} // namespace halcyonx
