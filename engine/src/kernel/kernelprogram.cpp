/*
 * Keeps a host-side mirror of each part's parameter words and connections and of the global
 * modules, and turns edits into messages for the kernel. An edit changes the mirror first and then
 * posts either the single value or the whole module array. Programs are numbered from 1, with 0
 * for the global modules, while parts count from 0, so program p lives in mParts[p - 1].
 * Connection messages name entries by index, which works only while the mirror's list and the
 * kernel's stay in the same order. Stream loads are parsed into a staging block and reach the
 * mirror and the kernel only after the whole stream has been read.
 */
#include "kernelprogram.h"

#include "engine/include/halcyonx/processorinterface.h"
#include "kernel.h"
#include "moduletypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halcyonx {

namespace {

constexpr int kPartSlots = kNumProgramSlots;   // slots 0-31 (28 holds no array)
// Loops over the part slots either skip this one or rely on GetModuleParameters returning null for
// it; its content lives in the ConnectionManager.
constexpr int kConnectionSlot = 28;

// Parameter words of each program slot's array (slot 28, the connection list, has none).
constexpr int kArrayLengths[kPartSlots] = {6,  39, 20, 20, 18, 18, 22, 22, 11, 12, 18, 18, 20, 20, 19, 19,
                                           25, 25, 20, 20, 6,  6,  6,  19, 417, 23, 17, 24, 0,  12, 12, 3};

// Running sums of the array lengths, computed at compile time so that total can size
// PartBlock::words. Slot 0 starts at 0, slot 1 at 6, slot 2 at 6 + 39 = 45 and slot 3 at 65; the
// total is 937 words. Changing a length in kArrayLengths moves every later slot with it.
struct PartLayout {
    int offset[kPartSlots];
    int total;
    constexpr PartLayout() : offset(), total(0) {
        for (int s = 0; s < kPartSlots; ++s) {
            offset[s] = total;
            total += kArrayLengths[s];
        }
    }
};

constexpr PartLayout kLayout;

// Where each global slot starts in mGlobals; -1 marks a slot without an array. The gaps must match
// the lengths in word 2 of the arrays: 53 - 6 = 47 words for slot 33, 82 - 53 = 29 for slot 34,
// and 40 for each FX unit.
constexpr int kGlobalOffsets[kNumSlots - kFirstGlobalSlot] = {0, 6, 53, 82, 122, 162, -1, -1, 202};

int GlobalIndex(int slot) { return slot - kFirstGlobalSlot; }

std::uint16_t W(int v) { return static_cast<std::uint16_t>(v); }

std::int16_t Fixed(float value) {
    // Only NaN differs from itself. It would pass both limit tests below, so it is turned into 0
    // first.
    if (!(value == value))
        return 0;
    const float scaled = value * 16384.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<std::int16_t>(static_cast<int>(scaled));   // toward zero
}

// One row of the default list: source slot and output, destination slot and input, amount and
// shape. Rows with amount 0 still matter: they take an index in the list, so SetConnectionAmount
// can find them and raise the amount later, where a missing connection would make it return -1.
struct DefaultConnection {
    int src, out, dst, in, amount, shape;
};

// The programs' default connection list (sorted before it is sent).
constexpr DefaultConnection kDefaultConnections[45] = {
    {0, 0, 6, 0, 16384, 0},      {0, 0, 7, 0, 16384, 0},     {24, 3, 6, 0, 16384, 0},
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

struct WordValue {
    int word, value;
};

// Overwrites only the listed words and leaves the rest as they were, so callers that need a known
// state clear the array first. Indices at or past n are dropped.
void Apply(std::uint16_t* words, int n, std::initializer_list<WordValue> values) {
    for (const WordValue& v : values)
        if (v.word < n)
            words[v.word] = W(v.value);
}

// Both ends are included: 12 to 16 sets five words. The range is cut off at n.
void ApplyRange(std::uint16_t* words, int n, int from, int to, int value) {
    for (int k = from; k <= to && k < n; ++k)
        words[k] = W(value);
}

} // namespace

// All the host keeps for one part. The manager is constructed on this block's own records, which
// must therefore be declared before it; a load copies only words between blocks and passes
// connections through the manager.
struct HalcyonKernelProgram::PartBlock {
    std::uint16_t words[kLayout.total] = {};
    ConnectionRecord records[kMaxConnections] = {};
    ConnectionManager manager{records};

    // Staging of a stream load: the raw eight-word records of a connection list.
    std::uint16_t streamConnections[kMaxConnections * 8] = {};
    // 0 is a different case: a list that was read and holds no records, which a load still sends.
    int streamConnectionCount = -1;   // -1: the stream holds no list

    // Does no range check: slot must be 0 to 31. Slot 28 has length 0 and yields the start of slot
    // 29's words, so nothing may be written through it.
    std::uint16_t* Array(int slot) { return words + kLayout.offset[slot]; }
};

// Sends nothing; the first messages come from Initialise. The single staging block is reused by
// each LoadProgram call, so two loads on one object must not overlap.
HalcyonKernelProgram::HalcyonKernelProgram(SoftwareKernel* kernel, Velmora::Processor::NKSHostNotifier* listener)
    : mKernel(kernel), mListener(listener), mParts(new PartBlock[kNumParts]), mStaging(new PartBlock) {}

HalcyonKernelProgram::~HalcyonKernelProgram() = default;

// Without a kernel the mirror still takes every edit, and the message is simply dropped.
void HalcyonKernelProgram::Post(const KernelMessage& message) {
    if (mKernel != nullptr)
        mKernel->PostMessage(message);
}

// --- arrays ----------------------------------------------------------------------

std::uint16_t* HalcyonKernelProgram::GlobalArray(int slot) {
    // The offset test comes last because the table may only be indexed once the slot is known to
    // be in range.
    if (slot < kFirstGlobalSlot || slot >= kNumSlots || kGlobalOffsets[GlobalIndex(slot)] < 0)
        return nullptr;
    return mGlobals + kGlobalOffsets[GlobalIndex(slot)];
}

const std::uint16_t* HalcyonKernelProgram::GlobalArray(int slot) const {
    return const_cast<HalcyonKernelProgram*>(this)->GlobalArray(slot);
}

// Finds the mirror array of a module and its length. An unknown program, a slot without an array
// and the connection slot all give null and a count of 0. The pointer leads straight into the
// mirror, so words written through it reach the kernel only when SendModuleData is called for that
// slot.
std::uint16_t* HalcyonKernelProgram::GetModuleParameters(int program, int slot, int* count) {
    std::uint16_t* array = nullptr;
    int n = 0;
    if (program == 0) {
        array = GlobalArray(slot);
        n = array != nullptr ? kGlobalLengths[GlobalIndex(slot)] : 0;
    } else if (program >= 1 && program <= kNumParts && slot >= 0 && slot < kPartSlots && slot != kConnectionSlot) {
        array = mParts[program - 1].Array(slot);
        n = kArrayLengths[slot];
    }
    if (count != nullptr)
        *count = n;
    return array;
}

const std::uint16_t* HalcyonKernelProgram::GetModuleParameters(int program, int slot, int* count) const {
    return const_cast<HalcyonKernelProgram*>(this)->GetModuleParameters(program, slot, count);
}

// Clears an array and writes its header: group in word 0, type and instance in word 1, length in
// word 2. ReadStream later finds the slot and the length of a saved module from these three words,
// so they must stay intact. The length checks matter for slot 31, which has 3 words and therefore
// no word 3.
void HalcyonKernelProgram::InitModuleRecord(int part, int slot, int word3) {
    const SlotInfo& s = kModuleSlots[slot];
    const int n = kArrayLengths[slot];
    std::uint16_t* w = mParts[part].Array(slot);
    std::fill(w, w + n, 0);
    if (n > 2)
        w[2] = W(n);
    if (n > 0)
        w[0] = W(0x200 + s.group);
    if (n > 1)
        w[1] = W((s.type << 8) | s.instance);
    // Runs before word 3 is written, so word3 wins over a type default for that word.
    SetTypeDefaults(w, s.type, n);
    if (n > 3)
        w[3] = W(word3);
}

// The words its module type registers with its operations (beside the type's MakeOps).
void HalcyonKernelProgram::SetTypeDefaults(std::uint16_t* w, int type, int n) {
    // A type that is not registered leaves the array as it is, and a default past the array's end
    // is ignored.
    if (const ModuleTypeOps* ops = FindModuleType(type))
        for (const ParameterDefault& d : ops->defaults)
            if (d.parameter < n)
                w[d.parameter] = d.value;
}

// Fills the mirror only; Initialise sends the arrays afterwards. word3Default must already be set,
// since it is copied into the headers here.
void HalcyonKernelProgram::SetGlobalDefaults() {
    std::fill(std::begin(mGlobals), std::end(mGlobals), 0);
    // Slot 32: the global gate.
    std::uint16_t* g = GlobalArray(32);
    g[0] = 0x0102;
    g[1] = 0x0100;
    g[2] = 6;
    g[3] = W(word3Default);

    // Slot 33: the part table.
    std::uint16_t* t = GlobalArray(33);
    t[0] = 0x01FF;
    t[1] = W(46 << 8);
    t[2] = 47;
    t[3] = W(word3Default);
    for (int part = 0; part < 4; ++part) {
        // Entries of ten words follow a seven-word head: part 0 takes words 7 to 16 and part 3
        // words 37 to 46, which ends exactly at the array's 47 words.
        std::uint16_t* e = t + 7 + 10 * part;
        const bool active = part < 2;
        e[0] = active ? 1 : 0;
        e[2] = active ? 0 : 1;
        e[3] = active ? 8 : 32;
        e[4] = active ? 12288 : 12000;
        e[8] = 0;
        e[9] = 127;
    }

    // Slot 34: the master mixer.
    std::uint16_t* m = GlobalArray(34);
    m[0] = 0x01FF;
    m[1] = W(48 << 8);
    m[2] = 29;
    m[3] = W(word3Default);
    for (int k : {7, 8, 11, 12, 23, 24, 27})
        m[k] = 16384;
    m[28] = 8192;

    // Slots 35-37: the FX units, each with an empty pass-through inside.
    for (int unit = 0; unit < 3; ++unit) {
        std::uint16_t* u = GlobalArray(35 + unit);
        u[0] = 0x0102;
        u[1] = W(0x3100 + unit);
        u[2] = 40;
        u[3] = W(word3Default);
        // A second header starts at word 10 for the module inside the unit. Its length of 7 covers
        // words 10 to 16, and SetFxType rewrites the same area when another type is chosen.
        u[10] = 0x01FF;
        u[11] = W(0x1600 + unit);
        u[12] = 7;
        u[13] = 0xFFFF;
    }

    // Slot 40: play mode and arpeggiator.
    std::uint16_t* p = GlobalArray(40);
    p[0] = 0x0102;
    p[1] = W(61 << 8);
    p[2] = 15;
    p[3] = W(word3Default);
    p[7] = 0;
    p[8] = 0;
    p[10] = 0;
    p[13] = 11468;
}

void HalcyonKernelProgram::SetEffectDefaults(int part) {
    if (part < 0 || part >= kNumParts)
        return;
    PartBlock& b = mParts[part];
    for (int line = 0; line < 2; ++line) {
        std::uint16_t* ring = b.Array(10 + line);
        ApplyRange(ring, 18, 7, 15, 8192);
        Apply(ring, 18, {{16, 12288}});
        Apply(b.Array(12 + line), 20,
              {{8, 8192}, {9, 8192}, {10, 8192}, {11, 2}, {12, 8192}, {17, 8192}, {18, 12288}});
        Apply(b.Array(14 + line), 19,
              {{7, 8192}, {8, 8192}, {10, 8192}, {11, 8192}, {14, 8192}, {15, 8192}, {16, 8192}, {17, 12288}});
        Apply(b.Array(16 + line), 25,
              {{7, 2621}, {8, 8192}, {9, 4915}, {10, 8192}, {11, 8192}, {12, 7864}, {13, 8192}, {14, 8192},
               {15, 11468}, {16, 8192}, {21, 8192}, {23, 12288}});
        std::uint16_t* phaser = b.Array(18 + line);
        Apply(phaser, 20, {{7, 3}});
        ApplyRange(phaser, 20, 8, 11, 8192);
        Apply(phaser, 20, {{13, 8192}, {14, 2}, {18, 12288}});
    }
}

// Puts a part's parameters at their starting values in the mirror without sending them. It keeps
// header words 0 to 3 and wipes whatever type defaults InitModuleRecord left from word 4 on, so it
// has to run after that method, never before it.
void HalcyonKernelProgram::SetPartDefaults(int part) {
    if (part < 0 || part >= kNumParts)
        return;
    PartBlock& b = mParts[part];
    // The listed words are the array's only non-zero parameters.
    for (int slot = 0; slot < kPartSlots; ++slot) {
        // Slots 28 and 31 have 0 and 3 words, so there is nothing past the header to clear;
        // without the length test the fill's start would lie beyond its end.
        const int n = kArrayLengths[slot];
        if (n > 4)
            std::fill(b.Array(slot) + 4, b.Array(slot) + n, 0);
    }
    for (int slot : {0, 20, 21, 22})
        Apply(b.Array(slot), 6, {{5, 65535}});
    Apply(b.Array(1), 39,
          {{7, 3440}, {8, 8192}, {9, 1638}, {29, 4080}, {30, 1365}, {32, 8192}, {33, 8192}, {34, 16384},
           {36, 8192}, {37, 8192}, {38, 16384}});
    Apply(b.Array(2), 20, {{8, 8192}, {9, 8192}, {10, 5406}, {13, 65535}, {14, 65535}, {15, 65535}, {16, 1}});
    Apply(b.Array(3), 20, {{8, 8192}, {9, 9011}, {10, 5242}, {13, 65535}, {14, 65535}, {15, 65535}, {16, 1}});
    Apply(b.Array(4), 18, {{7, 163}, {8, 16}, {10, 1}, {11, 6}});
    ApplyRange(b.Array(4), 18, 12, 16, 1);
    Apply(b.Array(5), 18, {{7, 16384}, {17, 2}});
    ApplyRange(b.Array(5), 18, 10, 16, 1);
    for (int slot : {6, 7}) {
        std::uint16_t* env = b.Array(slot);
        // Slots 6 and 7 differ only in word 15: 16384 for the first, 6553 for the second.
        Apply(env, 22, {{9, 1638}, {10, 6553}, {11, 1638}, {13, 16384}, {14, 16384}, {15, slot == 6 ? 16384 : 6553}});
        ApplyRange(env, 22, 16, 19, 1);
    }
    // Word 3 belongs to the header, which the clearing loop leaves alone, so this replaces the
    // value InitModuleRecord wrote.
    Apply(b.Array(8), 11, {{3, 1}, {7, 11468}, {9, 8128}, {10, 1}});
    Apply(b.Array(9), 12, {{7, 16384}, {8, 16384}});
    Apply(b.Array(23), 19, {{15, 1}});
    std::uint16_t* seq = b.Array(24);
    Apply(seq, 417,
          {{7, 1}, {8, 1}, {9, 8192}, {10, 4}, {12, 31}, {14, 1}, {16, 1}, {17, 1}, {18, 24}, {19, 1638},
           {20, 1638}, {21, 16384}, {22, 1638}, {151, 24}, {154, 1}, {284, 24}, {287, 1}});
    // Both ends included, this covers 32 words, 119 to 150, and stops just before word 151 set
    // above.
    ApplyRange(seq, 417, 119, 150, 8192);
    Apply(b.Array(26), 17, {{7, 327}, {12, 3}, {14, 1}, {15, 2}, {16, 65535}});
    ApplyRange(b.Array(26), 17, 8, 11, 16384);
    Apply(b.Array(27), 24, {{15, 1}, {17, 8}});
    Apply(b.Array(29), 12, {{7, 8192}, {11, 1}});
    Apply(b.Array(30), 12, {{7, 8192}, {10, 1}, {11, 1}});
    SetEffectDefaults(part);
}

// Builds the whole mirror first and then posts it. word3Default comes before everything because
// the header writers read it. Module data and connections are posted ahead of StartProgram and
// ProgramOn, so a program is started with its content already in the queue. Program 2 gets full
// data too but is switched off.
void HalcyonKernelProgram::Initialise() {
    word3Default = kWord3Default;
    SetGlobalDefaults();
    for (int part = 0; part < kNumParts; ++part) {
        for (int slot = 0; slot < kPartSlots; ++slot)
            if (slot != kConnectionSlot)
                InitModuleRecord(part, slot, word3Default);
        mParts[part].manager.SetList(0);
    }
    SetPartDefaults(0);
    SetPartDefaults(1);
    ResetProgram(1);
    SendProgram(1);
    SendProgram(2);
    for (int slot : {33, 34, 35, 36, 37, 40})
        SendModuleData(0, slot);
    StartProgram(1);
    StartProgram(2);
    ProgramOn(1);
    ProgramOff(2);
}

// Posts the connections and then each module array from the mirror. The connections are the
// default list, not the ones the part's manager currently holds, so this cannot serve to resend an
// edited program. Slot 28 drops out of the loop because SendModuleData finds no array for it.
void HalcyonKernelProgram::SendProgram(int program) {
    if (program < 1 || program > kNumParts)
        return;
    SendDefaultConnections(program);
    for (int slot = 0; slot < kPartSlots; ++slot)
        SendModuleData(program, slot);
}

// --- parameter messages ----------------------------------------------------------

void HalcyonKernelProgram::SetModuleParameter(int program, int slot, int parameter, float value, float /*unused*/,
                                              std::int32_t tag) {
    // A value of 0.5 travels as 8192. The -1 makes the parameter number double as the mirror
    // index.
    SetModuleParameterRaw(program, slot, parameter, Fixed(value), -1, tag);
}

// Stores one word in the mirror and posts it with the module's address. indexOverride lets the
// mirror word differ from the parameter number sent to the kernel. The number shares a message
// word with the instance and so must fit in 8 bits, which means that words above 255 of slot 24
// can be mirrored only through the override.
void HalcyonKernelProgram::SetModuleParameterRaw(int program, int slot, int parameter, std::int16_t value,
                                                 int indexOverride, std::int32_t tag) {
    int n = 0;
    std::uint16_t* array = GetModuleParameters(program, slot, &n);
    if (array == nullptr || parameter < 0 || parameter > 0xFF)
        return;
    const int index = indexOverride >= 0 ? indexOverride : parameter;
    // An index past the array skips the mirror but not the message: the kernel still receives the
    // parameter.
    if (index < n)
        array[index] = static_cast<std::uint16_t>(value);
    const SlotInfo& s = kModuleSlots[slot];
    // The 32-bit tag is split into low and high halves: 0x00012345 travels as 0x2345 and 0x0001,
    // and -1 as 0xFFFF twice.
    Post(KernelMessage::Make(kOpSetParameter, program,
                             {W((s.type << 8) | s.group), W((parameter << 8) | s.instance),
                              static_cast<std::uint16_t>(value), W(tag & 0xFFFF), W((tag >> 16) & 0xFFFF)}));
}

// Posts a module's whole array, header included, behind four message words. The longest part
// array, 417 words, makes a message of 421, within the 510 a message can hold.
void HalcyonKernelProgram::SendModuleData(int program, int slot) {
    int n = 0;
    const std::uint16_t* array = GetModuleParameters(program, slot, &n);
    if (array == nullptr || n <= 0 || n + 4 > KernelMessage::kMaxWords)
        return;
    const SlotInfo& s = kModuleSlots[slot];
    KernelMessage m;
    m.words[0] = W((program << 8) | kOpModuleData);
    m.words[1] = W((s.type << 8) | s.group);
    // The length byte wraps for long arrays: 421 is 0x1A5 and leaves 0xA5. The full size is still
    // carried by wordCount and by word 2 of the array itself.
    m.words[2] = W((((n + 4) & 0xFF) << 8) | s.instance);
    // Same layout as in SendConnectionList, chunk number above and last flag below: 1 means chunk
    // 0 and no more to come.
    m.words[3] = 1;
    std::copy(array, array + n, m.words + 4);
    m.wordCount = n + 4;
    Post(m);
}

// --- connections -------------------------------------------------------------------

const ConnectionManager& HalcyonKernelProgram::Connections(int program) const {
    // Unlike the other connection methods this one cannot report a bad program, so it uses the
    // nearest valid one: 0 gives program 1's list.
    const int part = std::clamp(program, 1, kNumParts) - 1;
    return mParts[part].manager;
}

// Searches the part's list from the front. A connection is identified by its source slot and
// output, kind, and destination slot and input; amount and shape play no part. The index returned
// is the one messages to the kernel use, and -1 stands for a bad program as well as for no match.
int HalcyonKernelProgram::FindConnection(int program, int sourceSlot, int sourceOutput, int kind, int destSlot,
                                         int destInput) const {
    if (program < 1 || program > kNumParts)
        return -1;
    const ConnectionManager& c = mParts[program - 1].manager;
    for (int i = 0; i < c.Count(); ++i) {
        const ConnectionDescriptor d = c.RecordAt(i).descriptor;
        if (d.SourceSlot() == sourceSlot && d.SourceOutput() == sourceOutput && d.Kind() == kind &&
            d.DestSlot() == destSlot && d.DestInput() == destInput)
            return i;
    }
    return -1;
}

std::int16_t HalcyonKernelProgram::GetConnectionAmount(int program, int sourceSlot, int sourceOutput, int kind,
                                                       int destSlot, int destInput) const {
    const int i = FindConnection(program, sourceSlot, sourceOutput, kind, destSlot, destInput);
    // A missing connection and one whose amount is 0 both give 0; FindConnection tells them apart.
    // It has also checked program, so the array access is in range whenever i is not negative.
    return i >= 0 ? mParts[program - 1].manager.RecordAt(i).amount : std::int16_t{0};
}

int HalcyonKernelProgram::SetConnectionAmount(int program, int sourceSlot, int sourceOutput, int kind, int destSlot,
                                              int destInput, std::int16_t amount) {
    const int i = FindConnection(program, sourceSlot, sourceOutput, kind, destSlot, destInput);
    if (i < 0)
        return -1;
    mParts[program - 1].manager.SetAmountAt(i, amount);
    // The index goes in the high byte: entry 5 is sent as 0x0500. With at most 96 entries it
    // always fits.
    Post(KernelMessage::Make(kOpConnectionAmount, program, {W(i << 8), static_cast<std::uint16_t>(amount)}));
    return i;
}

// Adds a connection to the mirror and posts it with the index the manager gave it, so that the
// kernel inserts it at the same place. Returns that index, or -1 when a slot or program is out of
// range or the manager refuses.
int HalcyonKernelProgram::AddConnection(int program, int sourceSlot, int sourceOutput, int kind, int destSlot,
                                        int destInput, std::int16_t amount, std::uint16_t shape) {
    if (program < 1 || program > kNumParts || sourceSlot < 0 || sourceSlot >= kNumSlots || destSlot < 0 ||
        destSlot >= kNumSlots)
        return -1;
    // An existing connection is returned untouched: the amount and shape passed in are ignored and
    // nothing is posted. Changing its amount takes SetConnectionAmount.
    const int existing = FindConnection(program, sourceSlot, sourceOutput, kind, destSlot, destInput);
    if (existing >= 0)
        return existing;
    ConnectionManager& c = mParts[program - 1].manager;
    const int i = c.AddConnection(sourceSlot, sourceOutput, kind, destSlot, destInput, amount, shape, 0);
    if (i < 0)
        return -1;
    KernelMessage m = KernelMessage::Make(kOpAddConnection, program, {W(i << 8)});
    EncodeConnection(c.RecordAt(i), m.words, 2);
    // Make counted only the opcode word and the index; the eight record words encoded from word 2
    // on bring the message to ten.
    m.wordCount = 10;
    Post(m);
    return i;
}

// Gives a connection a new source, amount and shape. The old source together with the kind and
// destination picks the entry, so the destination itself cannot be changed here.
int HalcyonKernelProgram::ModifyConnection(int program, int oldSourceSlot, int oldSourceOutput, int sourceSlot,
                                           int sourceOutput, int kind, int destSlot, int destInput,
                                           std::int16_t amount, std::uint16_t shape) {
    if (program < 1 || program > kNumParts || sourceSlot < 0 || sourceSlot >= kNumSlots || destSlot < 0 ||
        destSlot >= kNumSlots)
        return -1;
    ConnectionManager& c = mParts[program - 1].manager;
    const int i = c.ReplaceConnection(oldSourceSlot, oldSourceOutput, sourceSlot, sourceOutput, kind, destSlot,
                                      destInput, amount, shape, 0);
    if (i < 0)
        return -1;
    KernelMessage m = KernelMessage::Make(kOpReplaceConnection, program, {W(i << 8)});
    // Encoded from the record the manager now holds rather than from the arguments, so the kernel
    // receives what the mirror stored.
    EncodeConnection(c.RecordAt(i), m.words, 2);
    m.wordCount = 10;
    Post(m);
    return i;
}

int HalcyonKernelProgram::RemoveConnection(int program, int sourceSlot, int sourceOutput, int kind, int destSlot,
                                           int destInput) {
    if (program < 1 || program > kNumParts)
        return -1;
    const int i = mParts[program - 1].manager.RemoveConnection(sourceSlot, sourceOutput, kind, destSlot, destInput);
    if (i < 0)
        return -1;
    // The manager has already dropped the entry. A removal that was not posted would leave the two
    // lists out of step, and later messages would reach the wrong entry by index.
    Post(KernelMessage::Make(kOpRemoveConnection, program, {W(i << 8)}));
    return i;
}

// A list of eight-word records in chunks of at most 31; the part's own manager
// takes each chunk too, so the mirror keeps the kernel's indices.
void HalcyonKernelProgram::SendConnectionList(int program, const std::uint16_t* records, int count) {
    if (program < 1 || program > kNumParts)
        return;
    // Limits the count before any record is read; records must hold eight words for each one
    // counted.
    count = std::clamp(count, 0, kMaxConnections);
    ConnectionManager& manager = mParts[program - 1].manager;
    int chunk = 0;
    int sent = 0;
    do {
        const int left = count - sent;
        // The length byte sets this limit: 8 * 31 + 7 = 255 just fits in eight bits, while 32
        // records would need 263.
        const int m = std::min(left, 31);
        // Exactly the case where this chunk takes all that is left. 45 records go out as 31 and
        // then 14 with the flag set; 32 go out as 31 and then 1.
        const bool last = left < 32;
        KernelMessage msg;
        int n = 0;
        msg.words[n++] = W((program << 8) | kOpModuleData);
        msg.words[n++] = 0x3201;
        msg.words[n++] = W(((8 * m + (chunk == 0 ? 7 : 4)) & 0xFF) << 8);
        msg.words[n++] = W((chunk << 8) | (last ? 1 : 0));
        // Only the first chunk carries these three extra words, which is why its length adds 7
        // instead of 4.
        if (chunk == 0) {
            msg.words[n++] = 416;
            msg.words[n++] = 50;
            msg.words[n++] = W(8 * m + 3);
        }
        std::copy(records + 8 * sent, records + 8 * (sent + m), msg.words + n);
        n += 8 * m;
        msg.wordCount = n;
        // Reads from word 2, the start of the chunk's length and number words, so the mirror works
        // from the same words as the kernel.
        manager.AddConnections(msg.words + 2, m, nullptr);
        Post(msg);
        sent += m;
        // The test stands at the end so that an empty list still sends one chunk, with no records
        // and the last flag set.
        ++chunk;
    } while (sent < count);
}

// Builds the 45 default records, sorts them and encodes each into eight words for
// SendConnectionList, which passes them to the part's manager as well as to the kernel. The rows
// of the table may therefore stand in any order.
void HalcyonKernelProgram::SendDefaultConnections(int program) {
    if (program < 1 || program > kNumParts)
        return;
    ConnectionRecord list[45];
    for (int i = 0; i < 45; ++i) {
        const DefaultConnection& c = kDefaultConnections[i];
        // The destination's group comes from the slot table, so the rows need to name only the
        // slot.
        list[i].descriptor = ConnectionDescriptor::Make(kModuleSlots[c.dst].group, 0, c.src, c.out, 0, c.dst, c.in, 0);
        list[i].amount = static_cast<std::int16_t>(c.amount);
        list[i].shape = W(c.shape);
    }
    SortConnections(list, 45);
    std::uint16_t words[45 * 8];
    for (int i = 0; i < 45; ++i)
        EncodeConnection(list[i], words, 8 * i);
    SendConnectionList(program, words, 45);
}

// --- program control ----------------------------------------------------------------

void HalcyonKernelProgram::ProgramOn(int program) { Post(KernelMessage::Make(kOpProgramOn, program)); }
// These switches only post: the mirror has no record of whether a program is on or started.
void HalcyonKernelProgram::ProgramOff(int program) { Post(KernelMessage::Make(kOpProgramOff, program)); }
void HalcyonKernelProgram::ResetProgram(int program) { Post(KernelMessage::Make(kOpResetProgram, program)); }
void HalcyonKernelProgram::StartProgram(int program) { Post(KernelMessage::Make(kOpStartPrograms, program)); }

// --- multi ------------------------------------------------------------------------------

int HalcyonKernelProgram::HoldModeFor() const { return (polyMode & ~4) > 0 ? 1 : 2; }

// The message's target is the part, counted from 0, not the program number that most other
// messages here carry.
void HalcyonKernelProgram::PostHoldMode(int part, int mode) {
    Post(KernelMessage::Make(kOpHoldMode, part, {W(mode)}));
}

// Brings the arpeggiator, both parts' voice modes and their hold in line with the current
// settings. With arpMode on, multiMode 0 arpeggiates part 0 only, 2 part 1 only, and other values
// both. It has to run again after one of these settings changes.
void HalcyonKernelProgram::ApplyPlayMode() {
    const bool arp0 = arpMode != 0 && multiMode != 2;
    const bool arp1 = arpMode != 0 && multiMode != 0;
    // Mode 0 means off, so the stored value starts one lower: arpMode 3 writes 2 to word 10. With
    // the arpeggiator off the word keeps its last value.
    if ((arp0 || arp1) && arpMode >= 1)
        SetModuleParameterRaw(0, 40, 10, static_cast<std::int16_t>(arpMode - 1), -1, -1);
    if (mListener != nullptr)
        mListener->NotifySplitMode(multiMode == 2 ? 1 : 0);
    // An arpeggiated part is put in mode 0 whatever polyMode says; polyMode itself is kept, so it
    // applies again once the arpeggiator is off.
    ApplyPartMode(0, arp0 ? 0 : polyMode);
    SetModuleParameterRaw(0, 40, 7, arp0 ? 1 : 0, -1, -1);
    ApplyPartMode(1, arp1 ? 0 : polyMode);
    SetModuleParameterRaw(0, 40, 8, arp1 ? 1 : 0, -1, -1);
    SendModuleData(0, 33);
    // The hold value depends on polyMode, so held parts need it again: polyMode 0 or 4 gives 2,
    // while 1, 2 or 3 gives 1.
    for (int part = 0; part < 2; ++part)
        if (partHold[part])
            PostHoldMode(part, HoldModeFor());
}

// Translates a voice mode into words 3, 15 and 17 of the part's slot 27 and sends that array.
// Modes 0 and 3 give the same result. An unknown mode leaves the words alone, yet both messages
// are still posted.
void HalcyonKernelProgram::ApplyPartMode(int part, int mode) {
    if (part < 0 || part >= kNumParts)
        return;
    std::uint16_t* a = mParts[part].Array(27);
    switch (mode) {
    case 0:
    case 3:
        a[3] = 0;
        a[15] = 1;
        a[17] = W(partVoices);
        break;
    case 1:
        // The priority is stored shifted by 4, so priority 0 becomes 4 and stays apart from the 0
        // and 1 that the other modes write.
        a[3] = W(monoPriority + 4);
        a[15] = 1;
        a[17] = 1;
        break;
    case 2:
        a[3] = 1;
        a[15] = W(unisonVoices);
        a[17] = W(partVoices);
        break;
    case 4:
        a[3] = 1;
        a[15] = 1;
        a[17] = W(partVoices);
        break;
    default:
        break;
    }
    // Status 0xB0 plus the part is a MIDI control change, and controller 123 is all notes off. It
    // is posted ahead of the new data so that notes begun in the old mode are told to end first.
    Post(KernelMessage::Make(kOpMidi, 0xB0 + part, {123}));
    SendModuleData(part + 1, 27);
}

// Only parts 0 and 1 can be held. The state is remembered because ApplyPlayMode posts the hold
// mode again when the play mode changes; switching off posts 0.
void HalcyonKernelProgram::SetHold(int part, bool on) {
    if (part < 0 || part >= 2)
        return;
    partHold[part] = on;
    PostHoldMode(part, on ? HoldModeFor() : 0);
}

// Reports a colour for each of the 128 keys. Outside multiMode 2 they all get 16; in it, splitKey
// itself belongs to the upper side: with 60, key 59 gets 1 and key 60 gets 6. ApplyPlayMode does
// not call this, so it needs its own call when the mode or split changes.
void HalcyonKernelProgram::UpdateKeyColors() {
    if (mListener == nullptr)
        return;
    for (int key = 0; key < 128; ++key) {
        std::uint8_t colour = 16;
        if (multiMode == 2)
            colour = key < splitKey ? 1 : 6;
        mListener->NotifyKeyColor(static_cast<std::uint8_t>(key), colour);
    }
}

// Rebuilds an FX unit's array for a new type and sends it. Parameters of the previous type are
// lost, because the same words mean something else to another inner module.
void HalcyonKernelProgram::SetFxType(int unit, int type) {
    // Type and length of the inner module for each FX type. It starts at word 10, so the longest,
    // 30 words, ends exactly at the unit's 40; a longer one would need a larger array.
    static constexpr int kInner[5][2] = {{22, 7}, {24, 20}, {28, 21}, {29, 17}, {40, 30}};
    if (unit < 0 || unit > 2 || type < 0 || type > 4)
        return;
    std::uint16_t* u = GlobalArray(35 + unit);
    std::fill(u, u + 40, 0);
    u[0] = 0x0102;
    u[1] = W(0x3100 + unit);
    u[2] = 40;
    u[3] = 8;
    u[7] = W(type);
    u[8] = 1;
    u[10] = 0x0103;
    u[11] = W((kInner[type][0] << 8) + unit);
    u[12] = W(kInner[type][1]);
    u[13] = 0xFFFF;
    // The indices below count from the start of the unit, so word 18 is word 8 of the inner
    // module. Type 0 has no values beyond its headers.
    switch (type) {
    case 1:
        Apply(u, 40, {{18, 11468}, {19, 9830}, {20, 9830}, {21, 2}, {22, 13107}, {25, 2}, {27, 6553}, {28, 12288}});
        break;
    case 2:
        Apply(u, 40, {{17, 11468}, {18, 11468}, {19, 9830}, {20, 9830}, {24, 14745}, {25, 8192}, {26, 8192},
                      {27, 8192}, {29, 12288}});
        break;
    case 3:
        Apply(u, 40, {{17, 13107}, {18, 9830}, {19, 13107}, {20, 13107}, {21, 1638}, {22, 6553}, {23, 3276},
                      {24, 1}, {25, 12288}});
        break;
    case 4:
        Apply(u, 40, {{17, 8192}, {18, 6450}, {19, 8192}, {20, 2322}, {21, 2}, {22, 3083}, {23, 6450}, {24, 8192},
                      {25, 1806}, {26, 2}, {27, 10617}, {28, 8192}, {33, 8192}, {34, 8192}, {35, 8192}, {36, 1},
                      {38, 12288}});
        break;
    default:
        break;
    }
    SendModuleData(0, 35 + unit);
}

// --- streams -------------------------------------------------------------------------------

namespace {

// Reads and drops `words` words; 0 or the stream's error.
int SkipWords(PresetInputStream& stream, int words) {
    std::uint16_t w = 0;
    for (int k = 0; k < words; ++k)
        if (const int e = stream.ReadU16(w); e != 0)
            return e;
    return 0;
}

} // namespace

// First pass of a load: reads the whole stream into the staging block (and the
// staged global arrays for program 0) without touching the mirror or the kernel.
// Lengths are checked against what the stream can hold: a header shorter than
// itself, a list of more than 96 records or a truncated array is an error.
int HalcyonKernelProgram::ReadStream(int program, PresetInputStream& stream, PartBlock& staging,
                                     std::uint8_t* order, int& orderCount, std::uint16_t* globals) {
    bool seen[kNumSlots] = {};
    orderCount = 0;
    staging.streamConnectionCount = -1;
    while (!stream.AtEnd()) {
        std::uint16_t h0 = 0, h1 = 0, h2raw = 0;
        if (int e = stream.ReadU16(h0); e != 0)
            return e;
        if (int e = stream.ReadU16(h1); e != 0)
            return e;
        if (int e = stream.ReadU16(h2raw); e != 0)
            return e;
        // The length counts the three header words too. Read as signed, 0xFFFF becomes -1 and
        // fails the test below along with 0 to 2.
        const int h2 = static_cast<std::int16_t>(h2raw);
        if (h2 < 3)
            return kProgramStreamDamaged;
        // Only the low byte of the first word counts, so a list saved with 0x0101 and a module
        // saved with 0x0201 both name group 1.
        const int slot = FindModuleSlot(h0 & 0xFF, h1 >> 8, h1 & 0xFF);

        std::uint16_t* array = nullptr;
        int n = 0;
        if (program == 0 && slot >= kFirstGlobalSlot && kGlobalOffsets[GlobalIndex(slot)] >= 0) {
            array = globals + kGlobalOffsets[GlobalIndex(slot)];
            n = kGlobalLengths[GlobalIndex(slot)];
        } else if (program >= 1 && slot >= 0 && slot < kPartSlots && slot != kConnectionSlot) {
            array = staging.Array(slot);
            n = kArrayLengths[slot];
        }

        if (program >= 1 && slot == kConnectionSlot) {
            // 45 records have a length of 363: 360 words of body, divisible by 8. The check must
            // come before the read, since the byte buffer below holds no more than kMaxConnections
            // records.
            const int body = h2 - 3;
            if (body % 8 != 0 || body / 8 > kMaxConnections)
                return kProgramStreamDamaged;
            const int count = body / 8;
            std::uint8_t bytes[kMaxConnections * 16];
            if (count > 0 && stream.ReadBytes(bytes, count * 16) != 0)
                return -1;
            // Words are stored low byte first, whatever the host's byte order: bytes 0x34 0x12
            // give 0x1234. SaveProgram writes them the same way.
            for (int k = 0; k < count * 8; ++k)
                staging.streamConnections[k] = W(bytes[2 * k] | (bytes[2 * k + 1] << 8));
            staging.streamConnectionCount = count;
        } else if (array == nullptr) {
            // Modules that are unknown or belong to the other kind of program are stepped over by
            // their length, not treated as errors. The continue also keeps a slot that was not
            // found from being used as an index into seen.
            if (int e = SkipWords(stream, h2 - 3); e != 0)
                return e;
            continue;
        } else {
            // Modules of type 2 are reset to their defaults first, so words missing from a shorter
            // stream get default values. Other types keep what the staging array already held.
            if (kModuleSlots[slot].type == 2 && program >= 1) {
                std::fill(array, array + n, 0);
                array[0] = W(0x200 + kModuleSlots[slot].group);
                array[1] = W(0x200 + kModuleSlots[slot].instance);
                array[2] = W(n);
                SetTypeDefaults(array, 2, n);
                array[3] = W(word3Default);
            }
            // Handles arrays shorter or longer than today's. For an array of 39 words, a stream
            // length of 20 reads words 3 to 19 and leaves the rest; a length of 45 reads 3 to 38
            // and skips six. Header words 0 to 2 are not stored, so the array keeps its own
            // length.
            const int stored = std::min(h2, n);
            for (int k = 3; k < stored; ++k)
                if (int e = stream.ReadU16(array[k]); e != 0)
                    return e;
            if (h2 > n)
                if (int e = SkipWords(stream, h2 - std::max(n, 3)); e != 0)
                    return e;
        }
        // A module that appears twice is listed once, at its first place. The later copy has
        // overwritten the staged words, so the commit sends the final content a single time.
        if (!seen[slot]) {
            seen[slot] = true;
            order[orderCount++] = static_cast<std::uint8_t>(slot);
        }
    }
    return 0;
}

// Loads a program, or the global modules for 0, as one step: on an error it returns before the
// mirror changes or a message is posted. Modules absent from the stream keep their current values
// and are not sent again. An empty stream succeeds and posts just the reset and the start.
int HalcyonKernelProgram::LoadProgram(int program, PresetInputStream& stream) {
    if (program < 0 || program > kNumParts)
        return kProgramStreamDamaged;
    PartBlock& staging = *mStaging;
    std::uint16_t globals[sizeof(mGlobals) / sizeof(mGlobals[0])];
    std::copy(std::begin(mGlobals), std::end(mGlobals), globals);
    // Starting from the current words lets absent modules and short arrays keep their values, and
    // overwrites anything a failed load left in the staging block.
    if (program >= 1)
        std::copy(mParts[program - 1].words, mParts[program - 1].words + kLayout.total, staging.words);
    std::uint8_t order[kNumSlots];
    int orderCount = 0;
    if (const int e = ReadStream(program, stream, staging, order, orderCount, globals); e != 0)
        return e;

    // The stream was read whole: commit it to the mirror and the kernel.
    ResetProgram(program);
    // The mirror has to be updated before the loop below, because SendModuleData reads its words
    // from there.
    if (program >= 1)
        std::copy(staging.words, staging.words + kLayout.total, mParts[program - 1].words);
    else
        std::copy(std::begin(globals), std::end(globals), mGlobals);
    // Modules go out in the order of the stream. Slot 28 appears only if the stream held a list,
    // so the count passed is never the -1 that marks a missing one.
    for (int k = 0; k < orderCount; ++k) {
        const int slot = order[k];
        if (slot == kConnectionSlot)
            SendConnectionList(program, staging.streamConnections, staging.streamConnectionCount);
        else
            SendModuleData(program, slot);
    }
    StartProgram(program);
    return 0;
}

// Runs the same parser as LoadProgram and returns the same codes, but into a block of its own,
// leaving mirror, staging block and kernel untouched. The block is allocated on the heap for each
// call, and its contents are discarded.
int HalcyonKernelProgram::CheckProgram(int program, PresetInputStream& stream) {
    if (program < 0 || program > kNumParts)
        return kProgramStreamDamaged;
    auto scratch = std::make_unique<PartBlock>();
    std::uint16_t globals[sizeof(mGlobals) / sizeof(mGlobals[0])] = {};
    std::uint8_t order[kNumSlots];
    int orderCount = 0;
    return ReadStream(program, stream, *scratch, order, orderCount, globals);
}

// Writes a part's modules in slot order, in the form ReadStream accepts. Program 0 is refused; the
// global modules go through WriteGlobalModules.
int HalcyonKernelProgram::SaveProgram(int program, PresetOutputStream& stream) const {
    if (program < 1 || program > kNumParts)
        return -1;
    const PartBlock& b = mParts[program - 1];
    for (int slot = 0; slot < kPartSlots; ++slot) {
        if (slot == kConnectionSlot) {
            const int count = b.manager.Count();
            stream.WriteU16(0x0101);
            stream.WriteU16(0x3200);
            // The length ReadStream expects: eight words for each record plus the three of the
            // header, so 45 records give 363. An empty list is written as a bare header of length
            // 3.
            stream.WriteU16(W(count * 8 + 3));
            for (int i = 0; i < count; ++i) {
                std::uint16_t words[8];
                EncodeConnection(b.manager.RecordAt(i), words, 0);
                std::uint8_t bytes[16];
                for (int k = 0; k < 8; ++k) {
                    bytes[2 * k] = static_cast<std::uint8_t>(words[k] & 0xFF);
                    bytes[2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
                }
                if (stream.WriteBytes(bytes, 16) != 0)
                    return -1;
            }
            continue;
        }
        const int n = kArrayLengths[slot];
        const std::uint16_t* a = b.words + kLayout.offset[slot];
        // 0xFFFF in word 3 keeps a module out of the stream, and a later load then leaves that
        // slot's words as they are. Slot 31 has no word 3, hence the length test.
        if (n > 3 && a[3] == 0xFFFF)
            continue;
        // The array's own first three words serve as the stream header, so word 2 must equal n for
        // the reader to find the next module.
        for (int k = 0; k < n; ++k)
            stream.WriteU16(a[k]);
    }
    return 0;
}

// Writes the global modules that LoadProgram takes back as program 0, under the same 0xFFFF rule
// as SaveProgram. The slots listed here are the ones Initialise sends; a slot added to one list
// probably belongs in the other.
void HalcyonKernelProgram::WriteGlobalModules(PresetOutputStream& stream) const {
    for (int slot : {33, 34, 35, 36, 37, 40}) {
        const std::uint16_t* a = GlobalArray(slot);
        const int n = kGlobalLengths[GlobalIndex(slot)];
        if (a[3] == 0xFFFF)
            continue;
        for (int k = 0; k < n; ++k)
            stream.WriteU16(a[k]);
    }
}

} // namespace halcyonx
