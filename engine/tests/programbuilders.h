// Builders of program loads, connection lists and notes for the program and
// master tests; everything reaches the kernel as kernel messages.
#pragma once

#include "enginetestsupport.h"
#include "engine/src/kernel/modulepool.h"
#include "engine/src/kernel/moduletypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace halxtest4 {

using namespace halcyonx;

// Turns compact connection tuples, parameter vectors and notes into word-packed kernel messages,
// runs them through ExecuteMessage, and reads voices, note lists and gate outputs back for
// assertions. RecordOf is the single route from a Conn to the kernel's record form, so list loads,
// single edits and index searches agree on the sort key. A program is loaded in a fixed order:
// reset, connection list, assign block, start. The helpers hold no state of their own; it all
// lives in the kernel passed in.
struct Conn {
    int src, out, dst, in;
    // RecordOf narrows this to 16 signed bits, so keep it within -32768 to 32767.
    int amount = 16384;
    int shape = 0;
    int kind = 0;
};

inline ConnectionRecord RecordOf(const Conn& c) {
    ConnectionRecord r;
    // The group is looked up from the destination slot, not given by the caller, so dst must be a
    // valid index into kModuleSlots.
    r.descriptor = ConnectionDescriptor::Make(kModuleSlots[c.dst].group, 0, c.src, c.out, 0, c.dst, c.in, c.kind);
    r.amount = static_cast<std::int16_t>(c.amount);
    r.shape = static_cast<std::uint16_t>(c.shape);
    return r;
}

// Drops the kernel's result; the connection edits below call ExecuteMessage themselves because
// their callers get it back.
inline void Run(SoftwareKernel& k, const KernelMessage& m) { k.ExecuteMessage(m.words, m.wordCount); }

// Opcode 22 for slot 28: the list sorted and sent in chunks of at most 31 records.
inline void SendConnectionList(SoftwareKernel& k, int program, std::vector<Conn> conns) {
    std::vector<ConnectionRecord> recs;
    for (const Conn& c : conns)
        recs.push_back(RecordOf(c));
    for (const KernelMessage& msg : halxtest::ConnectionListChunks(program, std::move(recs)))
        Run(k, msg);
}

// Opcode 22 for one module; params[p] is parameter p (words 0-2 are filled in).
inline void SendModuleData(SoftwareKernel& k, int target, int slot, std::vector<std::int16_t> params) {
    const SlotInfo& s = kModuleSlots[slot];
    // Counts the whole vector, including the three header words overwritten next, so params needs
    // at least three entries.
    const int n = static_cast<int>(params.size());
    params[0] = static_cast<std::int16_t>(s.group);
    params[1] = static_cast<std::int16_t>((s.type << 8) | s.instance);
    params[2] = static_cast<std::int16_t>(n);
    KernelMessage msg;
    int w = 0;
    // Opcode in the low byte, target in the high byte: target 2 gives 0x0216.
    msg.words[w++] = static_cast<std::uint16_t>(22 | (target << 8));
    msg.words[w++] = static_cast<std::uint16_t>((s.type << 8) | s.group);
    // The high byte holds the total message length, four header words plus n. The 24 words of
    // SendAssign give 28, or 0x1C. It has only eight bits, so n may not exceed 251.
    msg.words[w++] = static_cast<std::uint16_t>((((n + 4) & 0xFF) << 8) | s.instance);
    msg.words[w++] = 1;
    for (std::int16_t v : params)
        msg.words[w++] = static_cast<std::uint16_t>(v);
    msg.wordCount = w;
    Run(k, msg);
}

// The assign block of slot 27: mode (word 3), legato (8), voices per note (15), voice count (17).
inline void SendAssign(SoftwareKernel& k, int program, int mode, int vpn, int voiceCount, bool legato = false) {
    // Every word not set here is sent as 0, so a second call does not keep earlier values of the
    // others.
    std::vector<std::int16_t> p(24, 0);
    p[3] = static_cast<std::int16_t>(mode);
    p[8] = legato ? 1 : 0;
    p[15] = static_cast<std::int16_t>(vpn);
    p[17] = static_cast<std::int16_t>(voiceCount);
    SendModuleData(k, program, 27, p);
}

inline void Start(SoftwareKernel& k, int program) { Run(k, KernelMessage::Make(34, program)); }
inline void ResetProgram(SoftwareKernel& k, int program) { Run(k, KernelMessage::Make(32, program)); }

inline void NoteOn(SoftwareKernel& k, int part, int key, int velocity = 100) {
    // Key in the low byte, velocity in the high byte: key 60 at velocity 100 packs to 0x643C. The
    // part shares the status byte, so it must be 0 to 15.
    Run(k, KernelMessage::Make(18, 0x90 | part, {static_cast<std::uint16_t>(key | (velocity << 8))}));
}
inline void NoteOff(SoftwareKernel& k, int part, int key) {
    Run(k, KernelMessage::Make(18, 0x80 | part, {static_cast<std::uint16_t>(key)}));
}
inline void AllNotesOffPart(SoftwareKernel& k, int part) {
    // 123 is MIDI's All Notes Off controller; its value, in the high byte, is 0.
    Run(k, KernelMessage::Make(18, 0xB0 | part, {123}));
}
// Shared by add (15) and replace (17), which differ only in opcode.
inline KernelMessage ConnectionMessage(int opcode, int program, int index, const Conn& c) {
    KernelMessage msg;
    msg.words[0] = static_cast<std::uint16_t>(opcode | (program << 8));
    // The index sits in the high byte, so it must fit in eight bits; index 3 becomes 0x0300.
    msg.words[1] = static_cast<std::uint16_t>(index << 8);
    EncodeConnection(RecordOf(c), msg.words, 2);
    // Two header words, then words 2 to 9 for the connection.
    msg.wordCount = 10;
    return msg;
}
inline int AddConnection(SoftwareKernel& k, int program, int index, const Conn& c) {
    const KernelMessage m = ConnectionMessage(15, program, index, c);
    return k.ExecuteMessage(m.words, m.wordCount);
}
inline int RemoveConnection(SoftwareKernel& k, int program, int index) {
    const KernelMessage m = KernelMessage::Make(16, program, {static_cast<std::uint16_t>(index << 8)});
    return k.ExecuteMessage(m.words, m.wordCount);
}
inline int ReplaceConnection(SoftwareKernel& k, int program, int index, const Conn& c) {
    const KernelMessage m = ConnectionMessage(17, program, index, c);
    return k.ExecuteMessage(m.words, m.wordCount);
}

// Where a new connection belongs in the sorted list (as the host side inserts it).
inline int SortedIndex(const Program& p, const Conn& c) {
    const std::uint32_t key = RecordOf(c).descriptor.SortKey();
    // Takes the first record whose key is not smaller, which relies on the list being sorted
    // already. With keys 10, 20, 30, a new 20 goes to index 1, ahead of its equal, and 35 goes to
    // 3, the end. An empty list gives 0.
    for (int i = 0; i < p.connections.Count(); ++i)
        if (p.connections.RecordAt(i).descriptor.SortKey() >= key)
            return i;
    return p.connections.Count();
}
// The index is computed from p but applied to the program numbered `program`, so both must mean
// the same one.
inline int AddSorted(SoftwareKernel& k, const Program& p, int program, const Conn& c) {
    return AddConnection(k, program, SortedIndex(p, c), c);
}

// Index of a connection in the program's list, -1 when absent.
inline int IndexOf(const Program& p, int src, int out, int dst, int in) {
    for (int i = 0; i < p.connections.Count(); ++i) {
        const ConnectionDescriptor d = p.connections.RecordAt(i).descriptor;
        // Only the endpoints are compared; amount, shape and kind are ignored, and the first match
        // wins.
        if (d.SourceSlot() == src && d.SourceOutput() == out && d.DestSlot() == dst && d.DestInput() == in)
            return i;
    }
    return -1;
}

// Keys of the voices a program owns, by voice index (-1 where it owns none).
inline std::vector<int> OwnedKeys(HalcyonXKernel& k, int part) {
    std::vector<int> keys;
    for (int i = 0; i < kNumVoices; ++i)
        keys.push_back(k.GetVoice(i).Owner() == part ? k.GetVoice(i).key : -1);
    return keys;
}

// Leaves out voices the part doesn't own and sorts the rest, so a test can compare keys without
// depending on which voice took which note. Duplicate keys stay.
inline std::vector<int> SortedOwnedKeys(HalcyonXKernel& k, int part) {
    std::vector<int> keys;
    for (int i = 0; i < kNumVoices; ++i)
        if (k.GetVoice(i).Owner() == part)
            keys.push_back(k.GetVoice(i).key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

inline std::vector<int> ListKeys(const NoteList& list) {
    std::vector<int> keys;
    // Follows the links from the first entry. The guard stops after 32 entries, so a list linked
    // into a loop fails a comparison instead of hanging the test.
    for (int e = list.first, guard = 0; e != kNoEntry && guard < 32; e = list.entries[e].next, ++guard)
        keys.push_back(list.entries[e].key);
    return keys;
}

inline std::uint32_t VoiceGateCode(HalcyonXKernel& k, int voice) {
    Program* p = k.GetProgram(k.GetVoice(voice).Owner());
    if (p == nullptr)
        return 0xFFFFFFFF;
    // A voice's records are indexed by position, not slot number, so slot 0 is translated through
    // the owning program's connections first.
    const int pos = p->connections.PositionOf(0);
    ModuleOutput* out = GetModuleOutput(k.GetVoice(voice).records[pos], 0);
    // A missing output gives the same 0xFFFFFFFF as a voice without a program, so callers can't
    // tell the two apart.
    return out != nullptr ? out->Code() : 0xFFFFFFFF;
}

// A small voice: gate -> envelope, envelope -> voice output, voice control -> voice output.
inline std::vector<Conn> SmallVoice() {
    // Each entry is source slot, output, destination slot, input; {6, 0, 8, 4} joins output 0 of
    // slot 6 to input 4 of slot 8. Amount, shape and kind keep their defaults.
    return {{0, 0, 6, 0}, {6, 0, 8, 4}, {1, 0, 8, 0}};
}

// A kernel whose program `program` is built on `conns` with the given assignment.
inline std::unique_ptr<halxtest::SpyKernel> KernelWithProgram(int program, const std::vector<Conn>& conns, int mode,
                                                             int vpn, int voiceCount, bool legato = false) {
    auto k = halxtest::MakeSpyKernel();
    ResetProgram(*k, program);
    SendConnectionList(*k, program, conns);
    SendAssign(*k, program, mode, vpn, voiceCount, legato);
    // Sent last, once the connections and the assign block are both in place.
    Start(*k, program);
    return k;
}

inline int FreeCount(HalcyonXKernel& k, int poolClass) { return k.Pool(poolClass).FreeCount(); }

} // namespace halxtest4
