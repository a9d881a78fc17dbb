// Play-mode settings and the arpeggiator state the kernel's block clock uses.
#pragma once

#include <cstdint>

namespace halcyonx {

struct PlayModeBlock {
    int partSwitch[2] = {0, 0};   // arpeggiator on for part 0 / part 1
    int pattern = 0;
    int octave = 0;
    int syncSwitch = 0;
    int rawParameter3 = 0;
    float rateControl = 0.0f;     // parameter 13 / 16384
    float freeRate = 120.0f;      // steps per minute
    float syncDivision = 1.0f;
};

class Arpeggiator {
public:
    void Reset() {
        heldCount = 0;
        lastNote = -1;
        sampleAccumulator = 0;
    }
    bool IsRunning() const { return false; }
    void NoteInput(int /*part*/, int /*type*/, int /*key*/, int /*velocity*/) {}
    // Picks the next note; false when there is none.
    bool Step(int& /*key*/, int& /*velocity*/) { return false; }
    // Derives the free rate and the sync division from the rate control.
    void DeriveRate(PlayModeBlock& /*block*/) {}

    const PlayModeBlock* playMode = nullptr;
    int heldCount = 0;
    std::uint8_t heldKeys[32] = {};
    int lastNote = -1;
    std::int64_t sampleAccumulator = 0;
};

} // namespace halcyonx
