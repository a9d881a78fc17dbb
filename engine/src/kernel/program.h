// Kernel-side programs (parts of the multi) and the shared voices.
//
// This file holds the data the kernel's message execution and block loop work
// on; note allocation, voice building and rendering are filled in by the
// program implementation.
#pragma once

#include "connections.h"
#include "kernelcontext.h"
#include "modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kNumPrograms = 4;
inline constexpr int kNumBusesPerProgram = 8;

enum VoiceStateCode : std::uint32_t { kVoiceFree = 0, kVoicePlaying = 1, kVoiceReleased = 2, kVoiceFinished = 3 };
inline constexpr int kNoOwner = 31;

class Program;

struct Voice {
    // bits 0-4 own index, bits 17-21 owning program (31 = none), bits 22-24 state
    std::uint32_t voiceState = 0;
    KernelContext* context = nullptr;
    ModulePoolBase* const* pools = nullptr;
    Program* program = nullptr;
    int key = 0;

    int Index() const { return static_cast<int>(voiceState & 0x1Fu); }
    int Owner() const { return static_cast<int>((voiceState >> 17) & 0x1Fu); }
    std::uint32_t State() const { return (voiceState >> 22) & 0x7u; }
    void SetOwner(int p) { voiceState = (voiceState & ~(0x1Fu << 17)) | ((static_cast<std::uint32_t>(p) & 0x1Fu) << 17); }
    void SetState(std::uint32_t s) { voiceState = (voiceState & ~(0x7u << 22)) | ((s & 0x7u) << 22); }
};

// 32 entries {next, previous, key, velocity}, 0xFF = none.
struct NoteList {
    struct Entry {
        std::uint8_t next, previous, key, velocity;
    };
    Entry entries[32];
    std::uint8_t freeHead, first, last, count;

    void Reset();
    bool Contains(int key) const;
};

// Parameter block of slot 27 (the part's voice assignment).
struct AssignBlock {
    std::uint32_t assignWord;
    std::uint8_t lowKey;
    std::uint8_t highKey;
    std::uint8_t voiceCount;
};

class Program {
public:
    Program();
    virtual ~Program() = default;
    virtual void MarkPhases() {}
    virtual void ProductHook1() {}
    virtual void ProductHook2() {}
    virtual void ProductHook3() {}
    virtual void ProductHook4(int /*a*/, int /*b*/) {}

    int NoteOn(int key, int velocity);
    int NoteOffPoly(int key);
    int NoteOffMono(int key);
    void FreeVoice(Voice& voice);
    void Reset();
    void KeyPressure(int key, int pressure);
    void SetProgramGate(std::uint32_t code);
    void RenderModules(int phase);
    void RenderVoice(Voice& voice, float* const* buses);
    int Build(ModuleRecord* externalGate);
    int AddConnectionAt(int index, const ConnectionRecord& record);
    int RemoveConnectionAt(int index);
    // Re-links the input of connection index in every voice this program owns.
    void RelinkVoiceInput(int index);

    AssignBlock& Assign() { return blocks[27].As<AssignBlock>(); }
    const AssignBlock& Assign() const { return blocks[27].As<AssignBlock>(); }
    bool KeyInRange(int key) const { return key >= Assign().lowKey && key <= Assign().highKey; }

    int index = -1;
    int channel = 0;
    std::uint8_t built = 0;
    std::uint8_t enabled = 0;
    ModuleParameterBlock blocks[kNumProgramSlots] = {};
    ConnectionManager connections;   // render order and inputs of the program's modules
    Voice* voices = nullptr;
    KernelContext* context = nullptr;
    ModulePoolBase* const* pools = nullptr;
    ModuleRecord* externalGate = nullptr;
    float pitchBend = 0.0f;
    float channelPressure = 0.0f;
    NoteList heldNotes;
    NoteList releasedNotes;
};

class HalcyonXProgram final : public Program {
public:
    void MarkPhases() override {}
};

} // namespace halcyonx
