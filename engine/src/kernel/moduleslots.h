// Fixed layout of the 41 module slots and the pool class of each module type.
#pragma once

#include <cstdint>

namespace halcyonx {

inline constexpr int kNumSlots = 41;
inline constexpr int kNumProgramSlots = 32;   // slots 0-31 belong to a program
inline constexpr int kFirstGlobalSlot = 32;
inline constexpr int kNumVoiceSlots = 20;     // slots 0-19 exist once per voice
inline constexpr int kNumInputCounts = 201;
inline constexpr int kNumPoolClasses = 7;
inline constexpr std::uint8_t kNoPoolClass = 0xFF;
inline constexpr std::uint8_t kNoInputs = 0xFF;

enum SlotGroup : std::uint8_t { kGroupVoice = 0, kGroupProgram = 1, kGroupGlobal = 2 };

// Gate output codes (carried in the bit pattern of the gate's output value).
enum GateCode : std::uint32_t { kGateIdle = 0, kGateRising = 1, kGateHeld = 2, kGateFalling = 3 };

struct SlotInfo {
    std::uint8_t group;
    std::uint8_t instance;
    std::uint8_t type;
    std::uint16_t arrayLength;   // parameter words kept by the host-side program (0 for 32-40)
    std::uint8_t firstInput;     // first entry in the input-count array, kNoInputs when none
    std::uint8_t inputCount;
};

extern const SlotInfo kModuleSlots[kNumSlots];

// Pool class of a module type (0..6), kNoPoolClass when the type is not pooled.
std::uint8_t ModuleClassOf(int type);

// Slot of (group, type, instance), or -1.
int FindModuleSlot(int group, int type, int instance);

inline int SlotGroupOf(int slot) { return kModuleSlots[slot].group; }

} // namespace halcyonx
