// Gate module (type 1): turns a gate value into one-block edge codes.
#pragma once

#include "engine/src/kernel/modulerecord.h"
#include "engine/src/kernel/moduleslots.h"

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets).
enum GateParameter : int {
    kGateValue = 5,
};

struct GateParameters {
    float gateValue;   // parameter 5
};

struct GateRecord : ModuleRecord {
    ModuleOutput output;   // the code in the value's bit pattern
    float lastGateValue;
};

// One block of the gate rule for a given level: a rising or falling edge shows
// for exactly one block; a change seen while an edge shows is taken a block later.
inline void GateStep(GateRecord& gate, float level) {
    const std::uint32_t code = gate.output.Code();
    if (code == kGateRising) {
        gate.output.SetCode(kGateHeld);
        return;
    }
    if (code == kGateFalling) {
        gate.output.SetCode(kGateIdle);
        return;
    }
    if (level != gate.lastGateValue) {
        gate.lastGateValue = level;
        gate.output.SetCode(level > 0.5f ? kGateRising : kGateFalling);
    }
}

// The next GateStep for this level changes nothing.
inline bool GateSettled(const GateRecord& gate, float level) {
    const std::uint32_t code = gate.output.Code();
    return code != kGateRising && code != kGateFalling && level == gate.lastGateValue;
}

} // namespace halcyonx
