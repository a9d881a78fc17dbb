// Master mixer (type 48, slot 34): mixes the program buses into three send buses,
// runs the three FX units in series with a return of each into the next bus, and
// produces the engine's stereo output (outputs 6 and 7).
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// p[k] is parameter 7 + k: per source s (0..3) level p[4s], sends p[4s+1..4s+3] to buses
// 1-3; p[16] return of unit 1 into bus 2, p[17] return of unit 2 into bus 3, p[18..20]
// output share of units 1-3, p[21] output level.
struct MasterParameters {
    float p[22];
};

// The gains of the sounding chain in one pass, while every FX unit passes its buses
// through and sources 3 and 4 are unconnected.
struct MasterChainGains {
    float g0[3], g1[3];   // per bus: level x send of sources 1 and 2
    float zero[3];        // per bus: what the unconnected sources 3 and 4 add (a signed zero)
    float ret[2];         // returns of units 1 and 2
    float share[3];       // output shares of units 1-3
    float level;          // output level
};

struct MasterRecord : ModuleRecord {
    AudioOutput outputs[8];   // 0-5 buses 1-3 (left, right), 6-7 output
    ModuleRecord* units[3];
    std::uint8_t unitSlots[3];
    const ConnectionManager* global;
    ModuleOutput* const* globalSources;
    // The last block filled the silent pass-through chain from these parameters;
    // nothing but the master writes its buffers, so they still hold that block.
    bool chainFilled;
    std::uint32_t chainMessages;   // the kernel's message count then
    float chainParameters[22];
    const float* chainBuffers[14];
    // Every input of that block was a bus the kernel had filled with +0 (these).
    bool chainInputsZeroed;
    int chainZeroCount;
    const float* chainZeroBuses[16];
    // Whether a sounding block runs the chain in one pass, worked out for these
    // parameters, this message count and these inner records of the units.
    bool planKnown;
    bool planChain;
    std::uint32_t planMessages;
    float planParameters[22];
    const ModuleRecord* planInner[3];
    std::int32_t planInnerType[3];
    float* planBuffers[8];   // buses 1-3 (left, right), output
    MasterChainGains planGains;
};

// The master's next render would leave every buffer as it stands (its silent chain
// from +0 buses): only a message, other zero buses in the context or other parameter
// bits change that.
bool MasterChainStands(const ModuleRecord* master);

} // namespace halcyonx
