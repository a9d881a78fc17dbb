// Stereo FX unit (type 49, slots 35-37): stands for its current effect module,
// the inner record. The unit's inputs 0 and 1 (left, right) are the inner module's
// inputs and the inner module's outputs 0 and 1 are the unit's outputs. Any module
// type can be an inner type: FX type 0 -> 22 (pass-through), 1 -> 24 (chorus/flanger),
// 2 -> 28 (stereo delay), 3 -> 29 (reverb), 4 -> 40 (stereo phaser).
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Decoded part of the unit's parameter block. The inner module's own block is kept
// by the kernel; inner parameter p is word p + 10 of the unit's array.
struct FxUnitParameters {
    std::int32_t innerType;   // -1 when none
    std::uint8_t word8;       // low byte of array word 8
    std::uint8_t innerInstance;
    ModuleParameterBlock* inner;
};

struct FxUnitRecord : ModuleRecord {
    std::int32_t innerType;   // type of the attached inner record, -1 when none
    std::uint8_t innerClass;
    ModuleRecord* inner;
};

// Takes a record of `innerType` from the pools, initialises it on the inner block and
// gives its outputs 0 and 1 buffers. An attached inner record is released first.
// Returns 0, or -1 when the type has no pool or its pool is empty (the unit stays empty).
int FxUnitAttach(ModuleRecord* unit, int innerType);
// Destroys the inner record and returns it to its pool.
void FxUnitReleaseInner(ModuleRecord* unit);

// Pass-through (type 22, "No Effect").
struct FxPassThroughRecord : ModuleRecord {
    AudioOutput outputs[2];
};

} // namespace halcyonx
