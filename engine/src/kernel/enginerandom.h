// Pseudo-random integers in 0..32767 with one state per engine instance.
#pragma once

#include <cstdint>

namespace halcyonx {

class EngineRandom {
public:
    explicit EngineRandom(std::uint32_t seed = 1) : mState(seed) {}
    void Seed(std::uint32_t seed) { mState = seed; }
    int Next() {
        mState = mState * 214013u + 2531011u;
        return static_cast<int>((mState >> 16) & 0x7FFFu);
    }
    static constexpr int kMax = 32767;

private:
    std::uint32_t mState;
};

} // namespace halcyonx
