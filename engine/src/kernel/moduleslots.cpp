#include "moduleslots.h"

namespace halcyonx {

const SlotInfo kModuleSlots[kNumSlots] = {
    {0, 0, 1, 6, kNoInputs, 0},   // 0 voice gate
    {0, 0, 2, 39, 0, 1},          // 1 voice control
    {0, 0, 3, 20, 1, 6},          // 2 oscillator 1
    {0, 1, 3, 20, 7, 6},          // 3 oscillator 2
    {0, 0, 4, 18, 13, 4},         // 4 high-pass filter
    {0, 1, 4, 18, 17, 4},         // 5 low-pass filter
    {0, 0, 6, 22, 21, 9},         // 6 envelope 0
    {0, 1, 6, 22, 30, 9},         // 7 envelope 1
    {0, 0, 7, 11, 39, 7},         // 8 voice output
    {0, 0, 9, 12, 46, 5},         // 9 oscillator mixer
    {0, 0, 13, 18, 51, 6},        // 10 ring modulator, line 0
    {0, 1, 13, 18, 57, 6},        // 11 ring modulator, line 1
    {0, 0, 24, 20, 63, 6},        // 12 chorus/flanger, line 0
    {0, 1, 24, 20, 69, 6},        // 13 chorus/flanger, line 1
    {0, 0, 32, 19, 75, 4},        // 14 distortion, line 0
    {0, 1, 32, 19, 79, 4},        // 15 distortion, line 1
    {0, 0, 34, 25, 83, 12},       // 16 parametric EQ, line 0
    {0, 1, 34, 25, 95, 12},       // 17 parametric EQ, line 1
    {0, 0, 38, 20, 107, 6},       // 18 phaser, line 0
    {0, 1, 38, 20, 113, 6},       // 19 phaser, line 1
    {1, 0, 1, 6, kNoInputs, 0},   // 20 program gate 0
    {1, 1, 1, 6, kNoInputs, 0},   // 21 program gate 1
    {1, 2, 1, 6, kNoInputs, 0},   // 22 program gate 2
    {1, 0, 8, 19, 119, 6},        // 23 LFO
    {1, 0, 41, 417, 125, 2},      // 24 step sequencer
    {1, 0, 42, 23, 127, 5},       // 25 Nebulo
    {1, 0, 44, 17, kNoInputs, 0}, // 26 noise
    {1, 0, 45, 24, kNoInputs, 0}, // 27 assign block
    {1, 0, 50, 0, kNoInputs, 0},  // 28 program connection list
    {1, 0, 59, 12, 132, 2},       // 29 LFO delay 0
    {1, 1, 59, 12, 134, 2},       // 30 LFO delay 1
    {1, 0, 62, 3, 136, 1},        // 31 type 62
    {2, 0, 1, 0, kNoInputs, 0},   // 32 global gate
    {2, 0, 46, 0, 137, 12},       // 33 part table and part mixer
    {2, 0, 48, 0, 149, 22},       // 34 master mixer and FX chain
    {2, 0, 49, 0, 171, 10},       // 35 FX unit 1
    {2, 1, 49, 0, 181, 10},       // 36 FX unit 2
    {2, 2, 49, 0, 191, 10},       // 37 FX unit 3
    {2, 0, 50, 0, kNoInputs, 0},  // 38 global connection list
    {2, 0, 58, 0, kNoInputs, 0},  // 39 program output collector
    {2, 0, 61, 0, kNoInputs, 0},  // 40 play mode and arpeggiator
};

namespace {

constexpr std::uint8_t MakeClass(int type) {
    switch (type) {
    case 3:
        return 0;
    case 0: case 1: case 2: case 9: case 10: case 16: case 17:
    case 19: case 20: case 21: case 22: case 23:
    case 30: case 31: case 32: case 33:
    case 36: case 37: case 38: case 39: case 40:
    case 43: case 46: case 47: case 48: case 49: case 53: case 54:
    case 58: case 59: case 60: case 63:
        return 1;
    case 6: case 7: case 18:
        return 2;
    case 8: case 12: case 13: case 14: case 15: case 34: case 35: case 41: case 42: case 44:
        return 3;
    case 4: case 5: case 11:
        return 4;
    case 24: case 25: case 26: case 27:
        return 5;
    case 28: case 29:
        return 6;
    default:
        return kNoPoolClass;
    }
}

struct ClassTable {
    std::uint8_t entries[64];
    constexpr ClassTable() : entries() {
        for (int t = 0; t < 64; ++t)
            entries[t] = MakeClass(t);
    }
};

constexpr ClassTable kClassTable;

int BaseSlot(int group, int type) {
    if (group == kGroupVoice) {
        if (type < 1 || type > 38)
            return -1;
        switch (type) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 4;
        case 6: return 6;
        case 7: return 8;
        case 9: return 9;
        case 13: return 10;
        case 24: return 12;
        case 32: return 14;
        case 34: return 16;
        case 38: return 18;
        default: return -1;
        }
    }
    if (group == kGroupProgram) {
        if (type < 1 || type > 62)
            return -1;
        switch (type) {
        case 1: return 20;
        case 8: return 23;
        case 41: return 24;
        case 42: return 25;
        case 44: return 26;
        case 45: return 27;
        case 50: return 28;
        case 59: return 29;
        case 62: return 31;
        default: return -1;
        }
    }
    if (type < 1 || type > 61)
        return -1;
    switch (type) {
    case 1: return 32;
    case 46: return 33;
    case 48: return 34;
    case 49: return 35;
    case 50: return 38;
    case 58: return 39;
    case 61: return 40;
    default: return -1;
    }
}

} // namespace

std::uint8_t ModuleClassOf(int type) {
    if (type < 0 || type > 63)
        return kNoPoolClass;
    return kClassTable.entries[type];
}

int FindModuleSlot(int group, int type, int instance) {
    const int base = BaseSlot(group, type);
    if (base < 0 || instance < 0)
        return -1;
    const int slot = base + instance;
    if (slot >= kNumSlots || kModuleSlots[slot].type != type)
        return -1;
    return slot;
}

} // namespace halcyonx
