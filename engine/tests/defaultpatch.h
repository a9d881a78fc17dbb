// A default-like program (the programs' default parameters and connection list),
// posted to a kernel as kernel messages.
#pragma once

#include "enginetestsupport.h"
#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/moduleslots.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace moduletest {

using halcyonx::KernelMessage;

// Slots are given by index into kModuleSlots. ConnectionListMessages narrows amount to a signed
// 16-bit value and shape to an unsigned one, so amount has to stay within -32768..32767.
struct PatchConnection {
    int src, out, dst, in, amount, shape;
};

// Entries with amount 0 still become records, so these routes are in the posted list with no
// depth. The list also names slots 25 and 31, for which DefaultPatchMessages posts no parameter
// words.
inline std::vector<PatchConnection> DefaultConnections() {
    return {{0, 0, 6, 0, 16384, 0},      {0, 0, 7, 0, 16384, 0},     {24, 3, 6, 0, 16384, 0},
            {24, 3, 7, 0, 16384, 0},     {20, 0, 23, 0, 16384, 0},   {20, 0, 25, 0, 16384, 0},
            {0, 0, 1, 0, 16384, 0},      {20, 0, 24, 0, 16384, 0},   {20, 0, 29, 1, 16384, 0},
            {21, 0, 30, 1, 16384, 0},    {1, 0, 2, 0, 16384, 0x31},  {1, 0, 3, 0, 16384, 0x31},
            {1, 5, 2, 0, 16384, 0xA0},   {1, 5, 3, 0, 16384, 0xA0},  {1, 0, 5, 1, 16384, 0xC1},
            {2, 0, 9, 0, 16384, 0},      {3, 0, 9, 1, 16384, 0},     {2, 4, 3, 3, 16384, 0},
            {3, 0, 2, 0, 0, 0x31},       {9, 0, 4, 0, 16384, 0},     {4, 0, 5, 0, 16384, 0},
            {5, 0, 8, 0, 16384, 0},      {23, 0, 29, 0, 16384, 0},   {23, 0, 30, 0, 16384, 0},
            {29, 0, 5, 1, 0, 0x93},      {29, 0, 8, 2, 0, 0x1},      {29, 0, 2, 0, 0, 0x72},
            {29, 0, 3, 0, 0, 0x72},      {30, 0, 2, 0, 0, 0x72},     {30, 0, 3, 0, 0, 0x72},
            {6, 0, 8, 4, 16384, 0},      {7, 0, 2, 2, 12288, 0},     {7, 0, 2, 0, 0, 0x84},
            {7, 0, 3, 0, 0, 0x84},       {7, 0, 5, 1, 16384, 0x41},  {24, 2, 5, 1, 16384, 0x41},
            {26, 0, 4, 3, -24576, 0},    {26, 0, 2, 5, -24576, 0},   {26, 0, 3, 5, -24576, 0},
            {26, 1, 2, 4, 0, 0},         {26, 1, 3, 4, 16384, 0},    {26, 3, 23, 5, 16384, 0},
            {22, 0, 31, 0, 16384, 0},    {24, 0, 31, 0, 16384, 0},   {25, 0, 31, 0, 16384, 0}};
}

// The parameter words of a slot (index = parameter), as the programs set them up.
inline std::vector<int> DefaultSlotWords(int slot, int voiceCount) {
    using W = std::vector<std::pair<int, int>>;
    // Pairs of parameter index and value; a parameter that isn't listed stays 0.
    W w;
    switch (slot) {
    case 0: case 20: case 21: case 22: w = {{5, -1}}; break;
    case 1:
        w = {{7, 3440}, {8, 8192}, {9, 1638}, {29, 4080}, {30, 1365}, {32, 8192},
             {33, 8192}, {34, 16384}, {36, 8192}, {37, 8192}, {38, 16384}};
        break;
    case 2: w = {{8, 8192}, {9, 8192}, {10, 5406}, {13, -1}, {14, -1}, {15, -1}, {16, 1}}; break;
    case 3: w = {{8, 8192}, {9, 9011}, {10, 5242}, {13, -1}, {14, -1}, {15, -1}, {16, 1}}; break;
    case 4: w = {{7, 163}, {8, 16}, {10, 1}, {11, 6}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}}; break;
    case 5: w = {{7, 16384}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 2}}; break;
    case 6:
    case 7:
        // Slots 6 and 7 share one set and differ only in parameter 15: 16384 for slot 6, 6553 for
        // slot 7.
        w = {{9, 1638}, {10, 6553}, {11, 1638}, {13, 16384}, {14, 16384}, {15, slot == 6 ? 16384 : 6553},
             {16, 1}, {17, 1}, {18, 1}, {19, 1}};
        break;
    case 8: w = {{3, 1}, {7, 11468}, {9, 8128}, {10, 1}}; break;
    case 9: w = {{7, 16384}, {8, 16384}}; break;
    case 23: w = {{15, 1}}; break;
    case 24: {
        w = {{7, 1},    {8, 1},     {9, 8192},  {10, 4},    {12, 31},   {14, 1},  {16, 1},  {17, 1},
             {18, 24},  {19, 1638}, {20, 1638}, {21, 16384}, {22, 1638}, {151, 24}, {154, 1}, {284, 24},
             {287, 1}};
        // Both ends are included, so this fills 32 parameters, 119 to 150, with the same value.
        for (int p = 119; p <= 150; ++p)
            w.push_back({p, 8192});
        break;
    }
    case 26: w = {{7, 327}, {8, 16384}, {9, 16384}, {10, 16384}, {11, 16384}, {12, 3}, {14, 1}, {15, 2}, {16, -1}}; break;
    // The only place where voiceCount has an effect.
    case 27: w = {{15, 1}, {17, voiceCount}}; break;
    case 29: w = {{7, 8192}, {11, 1}}; break;
    case 30: w = {{7, 8192}, {10, 1}, {11, 1}}; break;
    default: break;
    }
    // The slot indexes the table directly, so it must be a valid slot number even when the switch
    // has no case for it.
    const int n = halcyonx::kModuleSlots[slot].arrayLength;
    std::vector<int> words(static_cast<std::size_t>(n), 0);
    // Set before the pairs are applied, so a listed parameter 3 wins: slot 8 ends with 1 here, the
    // others with 8.
    if (n > 3)
        words[3] = 8;
    // Pairs at or beyond the slot's array length are dropped, which keeps the write inside the
    // vector.
    for (auto [p, v] : w)
        if (p < n)
            words[static_cast<std::size_t>(p)] = v;
    return words;
}

// Opcode 22 for one slot of program `target`.
inline KernelMessage ModuleDataMessage(int target, int slot, const std::vector<int>& params) {
    const halcyonx::SlotInfo& s = halcyonx::kModuleSlots[slot];
    const int n = static_cast<int>(params.size());
    KernelMessage msg;
    int w = 0;
    // Opcode in the low byte, target in the high byte: target 1 gives 0x0116.
    msg.words[w++] = static_cast<std::uint16_t>(22 | (target << 8));
    msg.words[w++] = static_cast<std::uint16_t>((s.type << 8) | s.group);
    // The length counts the four header words and keeps only its low 8 bits: 47 parameters give
    // 51, while 288 would give 292 & 0xFF = 36. The full count still travels in parameter 2 and in
    // wordCount.
    msg.words[w++] = static_cast<std::uint16_t>((((n + 4) & 0xFF) << 8) | s.instance);
    msg.words[w++] = 1;
    for (int p = 0; p < n; ++p) {
        int v = params[static_cast<std::size_t>(p)];
        // Parameters 0 to 2 identify the slot and its size. They are always filled in from the
        // slot table and the vector's length, so whatever the caller put there is ignored.
        if (p == 0)
            v = s.group;
        else if (p == 1)
            v = (s.type << 8) | s.instance;
        else if (p == 2)
            v = n;
        // Negative values wrap to their 16-bit pattern: -1 is sent as 0xFFFF.
        msg.words[w++] = static_cast<std::uint16_t>(v);
    }
    msg.wordCount = w;
    return msg;
}

// Opcode 22 for slot 28: the list sorted, in chunks of at most 31 records.
inline std::vector<KernelMessage> ConnectionListMessages(int program, const std::vector<PatchConnection>& conns) {
    using namespace halcyonx;
    std::vector<ConnectionRecord> recs;
    for (const PatchConnection& c : conns) {
        ConnectionRecord r;
        // The group comes from the destination slot, so dst must be a valid index into
        // kModuleSlots; src goes in as a plain number.
        r.descriptor = ConnectionDescriptor::Make(kModuleSlots[c.dst].group, 0, c.src, c.out, 0, c.dst, c.in, 0);
        r.amount = static_cast<std::int16_t>(c.amount);
        r.shape = static_cast<std::uint16_t>(c.shape);
        recs.push_back(r);
    }
    return halxtest::ConnectionListChunks(program, std::move(recs));
}

// The multi's global arrays: part table, master mixer, three empty FX units.
inline std::vector<KernelMessage> GlobalDefaultMessages() {
    std::vector<KernelMessage> msgs;
    std::vector<int> table(47, 0);
    table[3] = 8;
    for (int part = 0; part < 4; ++part) {
        // Each part has ten words starting at word 7. Part 3 starts at 37 and its last word is 46,
        // the end of the 47-word table.
        const int e = 7 + 10 * part;
        // Parts 0 and 1 get one set of values, parts 2 and 3 the other.
        table[static_cast<std::size_t>(e)] = part < 2 ? 1 : 0;
        table[static_cast<std::size_t>(e + 2)] = part < 2 ? 0 : 1;
        table[static_cast<std::size_t>(e + 3)] = part < 2 ? 8 : 32;
        table[static_cast<std::size_t>(e + 4)] = part < 2 ? 12288 : 12000;
        table[static_cast<std::size_t>(e + 8)] = 0;
        table[static_cast<std::size_t>(e + 9)] = 127;
    }
    msgs.push_back(ModuleDataMessage(0, 33, table));
    std::vector<int> master(29, 0);
    master[3] = 8;
    for (int w : {7, 8, 11, 12, 23, 24, 27})
        master[static_cast<std::size_t>(w)] = 16384;
    master[28] = 8192;
    msgs.push_back(ModuleDataMessage(0, 34, master));
    for (int unit = 0; unit < 3; ++unit) {
        std::vector<int> fx(40, 0);
        fx[3] = 8;
        fx[10] = 0x01FF;
        // Differs per unit: 0x1600, 0x1601 and 0x1602 for slots 35, 36 and 37.
        fx[11] = 0x1600 + unit;
        fx[12] = 7;
        fx[13] = 0xFFFF;
        msgs.push_back(ModuleDataMessage(0, 35 + unit, fx));
    }
    return msgs;
}

// The order matters to whoever edits this: global arrays first, then opcode 32, the connection
// list and the slot words, with opcode 34 for the same program closing the sequence.
inline std::vector<KernelMessage> DefaultPatchMessages(int program, int voiceCount) {
    std::vector<KernelMessage> msgs = GlobalDefaultMessages();
    msgs.push_back(KernelMessage::Make(32, program));
    for (auto& m : ConnectionListMessages(program, DefaultConnections()))
        msgs.push_back(m);
    for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24, 26, 27, 29, 30})
        msgs.push_back(ModuleDataMessage(program, slot, DefaultSlotWords(slot, voiceCount)));
    msgs.push_back(KernelMessage::Make(34, program));
    return msgs;
}

// The key sits in the low byte and the velocity in the high byte: key 60 at velocity 100 gives
// 0x643C. The part is ORed into the status, so it must fit in four bits; part 1 gives 0x91.
inline KernelMessage NoteOnMessage(int part, int key, int velocity = 100) {
    return KernelMessage::Make(18, 0x90 | part, {static_cast<std::uint16_t>(key | (velocity << 8))});
}
// The high byte stays 0, so the release velocity is 0.
inline KernelMessage NoteOffMessage(int part, int key) {
    return KernelMessage::Make(18, 0x80 | part, {static_cast<std::uint16_t>(key)});
}

// Posts the patch and renders one block, which runs the messages.
inline void PostDefaultPatch(halcyonx::SoftwareKernel& k, int program = 1, int voiceCount = 32) {
    // Messages are queued in list order before the single render, so one block has already passed
    // when a test starts counting its own.
    for (const auto& m : DefaultPatchMessages(program, voiceCount))
        k.PostMessage(m);
    halxtest::RenderBlock(k);
}

// The voices of `k` that are not free.
inline int SoundingVoices(halcyonx::HalcyonXKernel& k) {
    // Counts every state except free, which is wider than a check for kVoicePlaying alone.
    int n = 0;
    for (int v = 0; v < halcyonx::kNumVoices; ++v)
        n += k.GetVoice(v).State() != halcyonx::kVoiceFree ? 1 : 0;
    return n;
}

} // namespace moduletest
