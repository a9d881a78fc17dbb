// Connections between module slots, the connection manager and module inputs.
#pragma once

#include "modulerecord.h"
#include "moduleslots.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace halcyonx {

inline constexpr int kMaxConnections = 96;
inline constexpr int kPositionMapSize = 48;
inline constexpr std::uint8_t kNoPosition = 0xFF;

// Packed connection descriptor (see the field accessors for the bit layout).
struct ConnectionDescriptor {
    std::uint32_t bits = 0;

    int DestGroup() const { return static_cast<int>(bits & 0x3u); }
    int Flag() const { return static_cast<int>((bits >> 2) & 0x1u); }
    int SourceSlot() const { return static_cast<int>((bits >> 3) & 0x7Fu); }
    int SourceOutput() const { return static_cast<int>((bits >> 10) & 0xFu); }
    int Mode() const { return static_cast<int>((bits >> 14) & 0x7u); }
    int DestSlot() const { return static_cast<int>((bits >> 17) & 0x7Fu); }
    int DestInput() const { return static_cast<int>((bits >> 24) & 0xFu); }
    int Kind() const { return static_cast<int>((bits >> 28) & 0xFu); }

    static ConnectionDescriptor Make(int destGroup, int flag, int sourceSlot, int sourceOutput, int mode,
                                     int destSlot, int destInput, int kind) {
        ConnectionDescriptor d;
        d.bits = (static_cast<std::uint32_t>(destGroup) & 0x3u) | ((static_cast<std::uint32_t>(flag) & 0x1u) << 2) |
                 ((static_cast<std::uint32_t>(sourceSlot) & 0x7Fu) << 3) |
                 ((static_cast<std::uint32_t>(sourceOutput) & 0xFu) << 10) |
                 ((static_cast<std::uint32_t>(mode) & 0x7u) << 14) |
                 ((static_cast<std::uint32_t>(destSlot) & 0x7Fu) << 17) |
                 ((static_cast<std::uint32_t>(destInput) & 0xFu) << 24) |
                 ((static_cast<std::uint32_t>(kind) & 0xFu) << 28);
        return d;
    }
    void SetDestGroup(int g) { bits = (bits & ~0x3u) | (static_cast<std::uint32_t>(g) & 0x3u); }
    void SetMode(int m) { bits = (bits & ~(0x7u << 14)) | ((static_cast<std::uint32_t>(m) & 0x7u) << 14); }

    // destGroup 24-25, destSlot 16-22, destInput 8-11, kind 0-3.
    std::uint32_t SortKey() const {
        return (static_cast<std::uint32_t>(DestGroup()) << 24) | (static_cast<std::uint32_t>(DestSlot()) << 16) |
               (static_cast<std::uint32_t>(DestInput()) << 8) | static_cast<std::uint32_t>(Kind());
    }
};

// As four 16-bit words: descriptor low, descriptor high, amount, shape.
struct ConnectionRecord {
    ConnectionDescriptor descriptor;
    std::int16_t amount = 0;   // 16384 = 1.0
    std::uint16_t shape = 0;   // bits 0-3 curve, bits 4-15 scale index

    int Curve() const { return shape & 0xF; }
    int ScaleIndex() const { return shape >> 4; }
};

static_assert(sizeof(ConnectionRecord) == 8);

extern const float kConnectionCurves[16][7];
extern const float kConnectionScales[13];

// Scale factor of a scale index; indices the table does not hold give 1.
inline float ConnectionScale(int scaleIndex) {
    return scaleIndex >= 0 && scaleIndex < 13 ? kConnectionScales[scaleIndex] : 1.0f;
}

// The amount of a connection after its curve (index 0 leaves it linear).
inline float ShapeAmount(std::int16_t amount, int curve) {
    float a = static_cast<float>(amount) / 16384.0f;
    if (curve == 0)
        return a;
    const float* c = kConnectionCurves[curve & 0xF];
    if (a >= 1.0f)
        return c[6];
    if (a < 0.0f)
        return c[0];
    const float x = 6.0f * a;
    const int j = static_cast<int>(x);
    const float f = x - static_cast<float>(j);
    return (1.0f - f) * c[j] + f * c[j + 1];
}

// Fills record from the eight-word form at words[index..index+7]; false when a
// slot does not exist.
bool DecodeConnection(const std::uint16_t* words, int index, ConnectionRecord& record);
void EncodeConnection(const ConnectionRecord& record, std::uint16_t* words, int index);

// Sets each destGroup from the slot table, then heap-sorts by key.
void SortConnections(ConnectionRecord* records, int count);

// Gives an audio output a buffer (on its first user) and counts a user.
void AcquireOutputBuffer(AudioOutput& output);
// Returns an output's buffer to the pool and clears the output word.
void ReleaseOutputBuffer(AudioOutput& output);

// A connection's amount after its curve and scale.
inline float ConnectionFactor(const ConnectionRecord& record) {
    return ShapeAmount(record.amount, record.Curve()) * ConnectionScale(record.ScaleIndex());
}

// factors[k] = ShapeAmount(amount, curve) x ConnectionScale(scale) of records[k], k < count.
void ConnectionFactors(const ConnectionRecord* records, int count, float* factors);

// The sum of one input's control sources, values strictly between -1e-30 and 1e-30
// sent to 0 first.
float FlushedInputSum(const ConnectionRecord* records, ModuleOutput* const* sources, int count);

namespace gather {

inline constexpr std::uint32_t kTinyBits = std::bit_cast<std::uint32_t>(1e-30f);

// One input's sum over its c connections; allControl is cleared where a source is not
// a control output (or none). Factors come from f when given, else from the records.
template <bool kGivenFactors>
inline __attribute__((always_inline)) float InputSum(const ConnectionRecord* rec, const float* f, ModuleOutput* const* src, int c,
                      bool& allControl) {
    if (c == 1) {
        // The usual single connection: the loop below without the loop, the flush
        // (0 + f x 0) folded into the one product.
        const ModuleOutput* s = src[0];
        if (s == nullptr || s->Kind() != kOutputControl) {
            allControl = false;
            return 0.0f;
        }
        const float v = s->value;
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        const bool tiny = allControl && (bits & 0x7FFFFFFFu) - 1u < kTinyBits - 1u;
        return 0.0f + (kGivenFactors ? f[0] : ConnectionFactor(rec[0])) * (tiny ? 0.0f : v);
    }
    bool tiny = false;
    float sum = 0.0f;
    for (int k = 0; k < c; ++k) {
        const ModuleOutput* s = src[k];
        if (s == nullptr || s->Kind() != kOutputControl) {
            allControl = false;
            continue;
        }
        const float v = s->value;
        // 0 < |v| < 1e-30 on the magnitude's bits (NaNs lie above): no branch.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        tiny |= (bits & 0x7FFFFFFFu) - 1u < kTinyBits - 1u;
        sum += (kGivenFactors ? f[k] : ConnectionFactor(rec[k])) * v;
    }
    return allControl && tiny ? FlushedInputSum(rec, src, c) : sum;
}

// Values are flushed only where every source of the input is a control output.
// One pass sums without flushing; only an input that has such a value (other
// than 0, which adds nothing either way) is summed again with the flush. Inline,
// so a module's fixed input count unrolls the loop over its inputs.
// `mixed`, when given, gets bit i set where input i has a source that is not a control
// output (or none).
template <bool kGivenFactors>
inline __attribute__((always_inline)) int Sum(const ConnectionRecord* records, const float* factors, ModuleOutput* const* sources,
               const std::uint8_t* counts, int n, float* sums, std::uint32_t* mixed = nullptr) {
    if (mixed != nullptr)
        *mixed = 0;
    if (counts == nullptr) {
        for (int i = 0; i < n; ++i)
            sums[i] = 0.0f;
        return 0;
    }
    if (n >= 4 && n <= 8) {
        // No connection on any input (envelopes' and such modules' usual case): two loads tell.
        std::uint32_t head, tail;
        std::memcpy(&head, counts, 4);
        std::memcpy(&tail, counts + n - 4, 4);
        if ((head | tail) == 0u) {
            for (int i = 0; i < n; ++i)
                sums[i] = 0.0f;
            return 0;
        }
    }
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const int c = counts[i];
        if (c == 0) {
            sums[i] = 0.0f;
            continue;
        }
        const ConnectionRecord* rec = records + total;
        ModuleOutput* const* src = sources + total;
        const float* f = kGivenFactors ? factors + total : nullptr;
        total += c;
        bool allControl = true;
        sums[i] = InputSum<kGivenFactors>(rec, f, src, c, allControl);
        if (mixed != nullptr && !allControl)
            *mixed |= 1u << i;
    }
    return total;
}


// Sum<true> with a mixed mask for `voices` modules of one slot: one connection list and
// its factors, each voice its own sources (sources[v], skipped where skip[v]). Voice v's
// sums go to sums[v * n + i] and its mask to mixed[v], as Sum gives them; the loops run
// input by input across the voices, so each input's layout is read once.
// Fewer voices than this gather faster one by one.
inline constexpr int kAcrossVoices = 4;

template <int n>
inline void SumAcross(const ConnectionRecord* records, const float* factors, ModuleOutput* const* const* sources,
                      const bool* skip, int voices, const std::uint8_t* counts, float* sums, std::uint32_t* mixed) {
    for (int v = 0; v < voices; ++v)
        mixed[v] = 0;
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const int c = counts != nullptr ? counts[i] : 0;
        if (c == 0) {
            for (int v = 0; v < voices; ++v)
                sums[v * n + i] = 0.0f;
            continue;
        }
        const ConnectionRecord* rec = records + total;
        const float* f = factors + total;
        const int first = total;
        total += c;
        for (int v = 0; v < voices; ++v) {
            if (skip[v])
                continue;
            bool allControl = true;
            sums[v * n + i] = InputSum<true>(rec, f, sources[v] + first, c, allControl);
            if (!allControl)
                mixed[v] |= 1u << i;
        }
    }
}

} // namespace gather

// Sums the control inputs 0..n-1 of a module; returns the records covered.
inline __attribute__((always_inline)) int GatherModuleInputs(const ConnectionRecord* records, ModuleOutput* const* sources,
                              const std::uint8_t* counts, int n, float* sums) {
    return gather::Sum<false>(records, nullptr, sources, counts, n, sums);
}
// The same with each connection's amount after its curve and scale already in
// factors[k] (ConnectionFactors), for modules that render many voices on one list.
inline __attribute__((always_inline)) int GatherModuleInputs(const ConnectionRecord* records, const float* factors, ModuleOutput* const* sources,
                              const std::uint8_t* counts, int n, float* sums) {
    return gather::Sum<true>(records, factors, sources, counts, n, sums);
}
// Either form, telling in `mixed` (bit i) which inputs have a source other than a
// control output; factors may be null.
inline __attribute__((always_inline)) int GatherModuleInputs(const ConnectionRecord* records, const float* factors, ModuleOutput* const* sources,
                              const std::uint8_t* counts, int n, float* sums, std::uint32_t& mixed) {
    return factors != nullptr ? gather::Sum<true>(records, factors, sources, counts, n, sums, &mixed)
                              : gather::Sum<false>(records, nullptr, sources, counts, n, sums, &mixed);
}

struct BandCounts {
    std::uint8_t gate = 0;
    std::uint8_t voiceControl = 0;
    std::uint8_t envelopes = 0;     // type 6
    std::uint8_t voiceOutputs = 0;  // type 7
    std::uint8_t voiceModules = 0;  // all of slots 0-19
    std::uint8_t programModules = 0;
    std::uint8_t globalModules = 0;
    std::uint8_t total = 0;
};

class ConnectionManager {
public:
    explicit ConnectionManager(ConnectionRecord* records = nullptr);
    virtual ~ConnectionManager() = default;

    void SetRecordArray(ConnectionRecord* records) {
        mRecords = records;
        ++mGeneration;
    }

    virtual void AddConnections(const std::uint16_t* words, int recordCount, ConnectionRecord* list);
    virtual void InsertAt(int index, const ConnectionRecord& record, std::uint8_t* positionMap);
    virtual int AddConnection(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                              std::int16_t amount, std::uint16_t shape, int mode);
    virtual void SetRecordAt(int index, const ConnectionRecord& record);
    virtual int ReplaceConnection(int oldSourceSlot, int oldSourceOutput, int sourceSlot, int sourceOutput, int kind,
                                  int destSlot, int destInput, std::int16_t amount, std::uint16_t shape, int mode);
    virtual void RemoveAt(int index, std::uint8_t* positionMap);
    virtual int RemoveConnection(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput);
    virtual void SetAmountAt(int index, std::int16_t amount);
    virtual void SetShapeAt(int index, std::uint16_t shape);
    virtual int ModifyConnection(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                                 std::int16_t amount, std::uint16_t shape, int mode);

    // Adopts count records already held in the record array (sorted by key).
    void SetList(int count);

    void RebuildRenderOrder(std::uint8_t* positionMap);
    void CountInputs();

    int Count() const { return mCount; }
    const ConnectionRecord* Records() const { return mRecords; }
    ConnectionRecord* Records() { return mRecords; }
    const ConnectionRecord& RecordAt(int i) const { return mRecords[i]; }

    int RenderCount() const { return mBands.total; }
    int RenderSlot(int position) const { return mOrder[position]; }
    std::uint8_t RenderClass(int position) const { return mOrderClass[position]; }
    std::uint8_t PositionOf(int slot) const { return mPosition[slot]; }
    const BandCounts& Bands() const { return mBands; }
    int VoiceConnectionCount() const { return mVoiceConnections; }
    int VoiceAndProgramConnectionCount() const { return mVoiceProgramConnections; }

    // Incoming records of a slot: first index (-1 when none) and the input counts
    // (null when the slot has no inputs).
    int FirstRecordOf(int slot) const { return mFirstRecord[slot]; }
    const std::uint8_t* InputCountsOf(int slot) const {
        return mFirstInput[slot] == kNoInputs ? nullptr : &mInputCounts[mFirstInput[slot]];
    }
    std::uint8_t InputCount(int countIndex) const { return mInputCounts[countIndex]; }
    // Changes whenever the render order, the first records or the input counts may have
    // changed (not for a connection's amount, shape or mode alone).
    std::uint32_t Generation() const { return mGeneration; }

private:
    ConnectionRecord MakeRecord(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                                std::int16_t amount, std::uint16_t shape, int mode) const;
    int FindMatch(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput) const;

    ConnectionRecord* mRecords;
    int mCount = 0;
    int mPending = 0;

    std::uint8_t mOrder[kNumSlots];
    std::uint8_t mOrderClass[kNumSlots];
    std::uint8_t mPosition[kNumSlots];
    BandCounts mBands;
    int mVoiceConnections = 0;
    int mVoiceProgramConnections = 0;
    std::uint32_t mGeneration = 0;

    std::uint8_t mFirstInput[kNumSlots];
    std::int8_t mFirstRecord[kNumSlots];
    std::uint8_t mInputCounts[kNumInputCounts];
};

} // namespace halcyonx
