// Multi part table (type 46, slot 33): the four parts' settings; its render is a
// four-part stereo mixer.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

struct PartEntry {
    // bit 0 active; bits 1-2, 3-7, 8-11, 12-19, 20, 21-28 further part settings; 29-31 kept
    std::uint32_t packed;
    float level;
    std::uint8_t lowKey;
    std::uint8_t highKey;
};

struct PartTableParameters {
    float gain;   // overall gain of the part mixer
    PartEntry parts[4];
};

struct PartMixerRecord : ModuleRecord {
    AudioOutput outputs[2];
};

} // namespace halcyonx
