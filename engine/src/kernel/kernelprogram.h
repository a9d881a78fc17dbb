// The host-side kernel program: a mirror of every module parameter array and
// connection list the kernel has been sent, the multi settings, and the program
// stream. It is the only way the host side changes the kernel: every operation
// updates the mirror and posts the matching kernel message; no operation touches
// kernel state directly. Not synchronised: one thread edits it at a time (the audio
// filter hands the edit from thread to thread; host writes made meanwhile wait).
#pragma once

#include "connections.h"
#include "kernelmessage.h"
#include "moduleslots.h"

#include <cstdint>
#include <memory>

namespace Velmora::Processor {
class NKSHostNotifier;
}

namespace halcyonx {

class SoftwareKernel;

// Little-endian word streams over a program chunk (implemented by the state code).
class PresetInputStream {
public:
    virtual ~PresetInputStream() = default;
    // 0, or an error code (non-zero) when no word could be read.
    virtual int ReadU16(std::uint16_t& word) = 0;
    virtual bool AtEnd() = 0;
    // 0, or -1 when fewer than count bytes came.
    virtual int ReadBytes(void* buffer, int count) = 0;
    virtual void Skip(int count) = 0;
};

class PresetOutputStream {
public:
    virtual ~PresetOutputStream() = default;
    virtual void WriteU16(std::uint16_t word) = 0;
    // 0, or -1 when the bytes could not be written.
    virtual int WriteBytes(const void* buffer, int count) = 0;
};

// Stream errors of LoadProgram besides the reader's own codes.
inline constexpr int kProgramStreamDamaged = -2;

class SoftwareKernelProgram {
public:
    virtual ~SoftwareKernelProgram() = default;
    virtual void Initialise() = 0;
    virtual void SetEffectDefaults(int part) = 0;
    virtual void SetPartDefaults(int part) = 0;
    virtual void SendProgram(int program) = 0;
};

class HalcyonKernelProgram : public SoftwareKernelProgram {
public:
    static constexpr int kNumParts = 4;
    static constexpr int kWord3Default = 8;
    // Global arrays: slots 32 to 37 and 40.
    static constexpr int kGlobalLengths[kNumSlots - kFirstGlobalSlot] = {6, 47, 29, 40, 40, 40, 0, 0, 15};

    explicit HalcyonKernelProgram(SoftwareKernel* kernel, Velmora::Processor::NKSHostNotifier* listener = nullptr);
    ~HalcyonKernelProgram() override;
    HalcyonKernelProgram(const HalcyonKernelProgram&) = delete;
    HalcyonKernelProgram& operator=(const HalcyonKernelProgram&) = delete;

    // Builds every array, posts the default programs 1 and 2 and the global modules,
    // then starts both programs with program 1 on and program 2 off.
    void Initialise() override;
    void SetEffectDefaults(int part) override;
    void SetPartDefaults(int part) override;
    // Default connections and the module data of slots 0 to 31 of a program (1 to 4).
    void SendProgram(int program) override;

    void SetListener(Velmora::Processor::NKSHostNotifier* listener) { mListener = listener; }
    Velmora::Processor::NKSHostNotifier* Listener() const { return mListener; }
    SoftwareKernel* Kernel() const { return mKernel; }

    // --- parameter arrays (p 1 to 4 for a program's slots 0-31 except 28, p 0 for global slots) ---
    // The array and its length in words; null (count 0) when (p, slot) has none.
    std::uint16_t* GetModuleParameters(int program, int slot, int* count);
    const std::uint16_t* GetModuleParameters(int program, int slot, int* count) const;
    // word k = trunc(value x 16384) as signed 16 bits; opcode 12. `unused` is not read.
    void SetModuleParameter(int program, int slot, int parameter, float value, float unused, std::int32_t tag);
    // word (indexOverride >= 0 ? indexOverride : k) = value; opcode 12 with parameter k.
    void SetModuleParameterRaw(int program, int slot, int parameter, std::int16_t value, int indexOverride,
                               std::int32_t tag);
    // Opcode 22 with the whole array; nothing for slot 28 or an unknown (p, slot).
    void SendModuleData(int program, int slot);

    // --- connections of program p (1 to 4) ---
    int FindConnection(int program, int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput) const;
    std::int16_t GetConnectionAmount(int program, int sourceSlot, int sourceOutput, int kind, int destSlot,
                                     int destInput) const;
    // Index of the entry changed, or -1 when absent (nothing posted).
    int SetConnectionAmount(int program, int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                            std::int16_t amount);
    // Index of the new entry (or of the existing one, then nothing is posted); -1 when the list is full.
    int AddConnection(int program, int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                      std::int16_t amount, std::uint16_t shape);
    int ModifyConnection(int program, int oldSourceSlot, int oldSourceOutput, int sourceSlot, int sourceOutput,
                         int kind, int destSlot, int destInput, std::int16_t amount, std::uint16_t shape);
    int RemoveConnection(int program, int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput);
    const ConnectionManager& Connections(int program) const;
    void SendDefaultConnections(int program);

    // --- program control ---
    void ProgramOn(int program);
    void ProgramOff(int program);
    void ResetProgram(int program);
    void StartProgram(int program);

    // --- multi ---
    void ApplyPlayMode();
    void ApplyPartMode(int part, int mode);
    // part 0 or 1 (0-based); the kernel's hold mode travels as a message.
    void SetHold(int part, bool on);
    bool Hold(int part) const { return part >= 0 && part < 2 && partHold[part]; }
    void UpdateKeyColors();
    // unit 0 to 2, type 0 (none), 1 chorus/flanger, 2 delay, 3 reverb, 4 phaser.
    void SetFxType(int unit, int type);

    // --- streams ---
    // 0, or the stream's error; a stream that cannot be read whole changes nothing.
    int LoadProgram(int program, PresetInputStream& stream);
    // What LoadProgram would answer for the stream, changing nothing and posting nothing.
    int CheckProgram(int program, PresetInputStream& stream);
    // 0, or -1 when a connection record could not be written.
    int SaveProgram(int program, PresetOutputStream& stream) const;
    void WriteGlobalModules(PresetOutputStream& stream) const;

    // Multi settings, set by the multi mappers before ApplyPlayMode.
    int multiMode = 0;      // 0 single, 1 dual, 2 split
    int polyMode = 3;       // 0 to 4
    int arpMode = 0;        // 0 off, else pattern + 1
    int splitKey = 60;
    int partVoices = 32;
    int monoPriority = 2;   // 0 to 2
    int unisonVoices = 2;
    bool partHold[2] = {false, false};
    float pitchWheel = 0.5f;
    int word3Default = kWord3Default;

private:
    struct PartBlock;

    void Post(const KernelMessage& message);
    void InitModuleRecord(int part, int slot, int word3);
    void SetTypeDefaults(std::uint16_t* words, int type, int length);
    void SetGlobalDefaults();
    void SendConnectionList(int program, const std::uint16_t* records, int count);
    void PostHoldMode(int part, int mode);
    int HoldModeFor() const;
    std::uint16_t* GlobalArray(int slot);
    const std::uint16_t* GlobalArray(int slot) const;
    int ReadStream(int program, PresetInputStream& stream, PartBlock& staging, std::uint8_t* order, int& orderCount,
                   std::uint16_t* globals);

    SoftwareKernel* mKernel;
    Velmora::Processor::NKSHostNotifier* mListener;
    std::unique_ptr<PartBlock[]> mParts;
    std::unique_ptr<PartBlock> mStaging;
    std::uint16_t mGlobals[6 + 47 + 29 + 40 * 3 + 15] = {};
};

} // namespace halcyonx
