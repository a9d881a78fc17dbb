// Module records, their outputs, parameter blocks and the audio buffer pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace halcyonx {

struct KernelContext;

inline constexpr int kBlockSamples = 32;
inline constexpr int kNumAudioBuffers = 256;
inline constexpr std::uint32_t kNoBuffer = 0xFFFF;
inline constexpr std::uint32_t kStuckUsers = 0x7F;   // a saturated user count

// One block of audio per cell; cells are chained into a free list.
struct AudioBufferCell {
    std::int16_t next;
    std::int16_t index;
    float samples[kBlockSamples];
};

struct AudioBufferPool {
    std::int32_t head;
    AudioBufferCell cells[kNumAudioBuffers];

    void Reset() {
        for (int k = 0; k < kNumAudioBuffers; ++k) {
            cells[k].next = static_cast<std::int16_t>(k + 1 < kNumAudioBuffers ? k + 1 : -1);
            cells[k].index = static_cast<std::int16_t>(k);
        }
        head = 0;
    }
    // Index of a free cell, or -1 when none is left.
    int Pop() {
        if (head < 0)
            return -1;
        const int k = head;
        head = cells[k].next;
        return k;
    }
    void Push(int k) {
        cells[k].next = static_cast<std::int16_t>(head);
        head = k;
    }
    int FreeCount() const {
        int n = 0;
        for (int k = head; k >= 0 && n <= kNumAudioBuffers; k = cells[k].next)
            ++n;
        return n;
    }
};

// Output word: bits 0-3 kind, bit 4 reserved, bits 5-11 user count,
// bits 12-27 buffer index, bits 28-31 untouched.
enum OutputKind : std::uint32_t { kOutputControl = 0, kOutputAudio = 5 };

struct ModuleOutput {
    std::uint32_t word;
    float value;

    std::uint32_t Kind() const { return word & 0xFu; }
    std::uint32_t Users() const { return (word >> 5) & 0x7Fu; }
    std::uint32_t BufferIndex() const { return (word >> 12) & 0xFFFFu; }
    bool HasBuffer() const { return BufferIndex() < kNumAudioBuffers; }
    void SetUsers(std::uint32_t n) { word = (word & ~(0x7Fu << 5)) | ((n & 0x7Fu) << 5); }
    void SetBufferIndex(std::uint32_t k) { word = (word & ~(0xFFFFu << 12)) | ((k & 0xFFFFu) << 12); }

    // Gate outputs carry an integer code in the value's bit pattern.
    std::uint32_t Code() const {
        std::uint32_t c;
        std::memcpy(&c, &value, sizeof c);
        return c;
    }
    void SetCode(std::uint32_t c) { std::memcpy(&value, &c, sizeof c); }
};

struct AudioOutput : ModuleOutput {
    AudioBufferPool* pool;

    float* Buffer() const {
        return HasBuffer() && pool != nullptr ? pool->cells[BufferIndex()].samples : nullptr;
    }
};

static_assert(sizeof(ModuleOutput) == 8);
static_assert(sizeof(AudioOutput) == 16);

// Samples of any output that holds a buffer (audio outputs only), or null.
inline float* OutputBuffer(const ModuleOutput* out) {
    if (out == nullptr || out->Kind() != kOutputAudio)
        return nullptr;
    return static_cast<const AudioOutput*>(out)->Buffer();
}

// OutputBuffer(src) kept in slot k of a record's keptSources, keptSourceWords and
// keptSourceBuffers: a source's samples follow from its word, as every source draws on
// the kernel's one buffer pool.
template <class Record> inline const float* KeptSourceSamples(Record& r, int k, const ModuleOutput* src) {
    const std::uint32_t word = src != nullptr ? src->word : 0xFFFFFFFFu;
    if (src != r.keptSources[k] || word != r.keptSourceWords[k]) {
        r.keptSources[k] = src;
        r.keptSourceWords[k] = word;
        r.keptSourceBuffers[k] = OutputBuffer(src);
    }
    return r.keptSourceBuffers[k];
}

// Per-slot decoded parameters: an eight-byte head and the type's own fields.
inline constexpr std::size_t kModuleBlockDataSize = 2040;

struct alignas(8) ModuleParameterBlock {
    std::uint8_t connectionsIn;
    std::uint8_t connectionsOut;
    std::uint8_t type;
    std::uint8_t instance;
    std::uint8_t unitFlag;   // 0 for program modules, 2 in the FX units' own blocks
    std::uint8_t group;
    std::uint8_t slot;
    std::uint8_t program;    // 1-4; 0 for global modules
    alignas(8) std::byte data[kModuleBlockDataSize];

    template <class T> T& As() {
        static_assert(sizeof(T) <= kModuleBlockDataSize, "parameter block too small");
        return *reinterpret_cast<T*>(data);
    }
    template <class T> const T& As() const {
        static_assert(sizeof(T) <= kModuleBlockDataSize, "parameter block too small");
        return *reinterpret_cast<const T*>(data);
    }
    void StampHead(int type_, int instance_, int group_, int slot_, int program_) {
        type = static_cast<std::uint8_t>(type_);
        instance = static_cast<std::uint8_t>(instance_);
        group = static_cast<std::uint8_t>(group_);
        slot = static_cast<std::uint8_t>(slot_);
        program = static_cast<std::uint8_t>(program_);
    }
};

static_assert(sizeof(ModuleParameterBlock) == 2048);

// Head common to every module record; outputs and the type's state follow.
struct ModuleRecord {
    KernelContext* context;
    ModuleParameterBlock* block;
    std::uint32_t header;   // bits 3-8 type, bits 11-16 voice number

    int Type() const { return static_cast<int>((header >> 3) & 0x3Fu); }
    int VoiceNumber() const { return static_cast<int>((header >> 11) & 0x3Fu); }
    void SetType(int t) { header = (header & ~(0x3Fu << 3)) | ((static_cast<std::uint32_t>(t) & 0x3Fu) << 3); }
    void SetVoiceNumber(int v) {
        header = (header & ~(0x3Fu << 11)) | ((static_cast<std::uint32_t>(v) & 0x3Fu) << 11);
    }
};

// What a free-running modulator needs to move on by many quiet blocks at once
// (blocks that write none of its outputs), worked out when they start.
struct QuietSteps {
    std::uint32_t phaseStep[3];
    float rate[3];
    float clockStepMs;
    bool inert;   // its render does nothing at all
};

// More quiet blocks than any program waits through before it renders again.
inline constexpr int kQuietForever = 1 << 20;

} // namespace halcyonx
