// Oscillator waveform/range choices, oscillator 2's low-frequency mode, the
// pulse-width section of a program, and the shared portamento switch and time.
#pragma once

#include "basicmappers.h"

#include <string>

class HalcyonParameters;

// Slot 2 word 7: 16', 8', 4', 2' (raw -1, 0, 1, 2).
class Vco1Range : public ParameterMapperDiscrete {
public:
    Vco1Range(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram, int program);
    std::string ValueToText(int id, float value) const override;
};

// Slot 2 word 12: Triangle, Saw, Rectangle, Square (raw 3, 0, 1, 1). The two pulse
// choices differ only in pulse-width modulation (Rectangle follows the PWM section).
class Vco1WaveMapper : public ParameterMapperDiscrete {
public:
    Vco1WaveMapper(std::string key, std::string name, HalcyonParameters* table,
                   halcyonx::HalcyonKernelProgram* kernelProgram, int program);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

private:
    HalcyonParameters* mTable;
};

// Slot 3 word 12: Sine, Saw, Rectangle, Noise (raw 2, 0, 1, 5).
class Vco2WaveMapper : public ParameterMapperDiscrete {
public:
    Vco2WaveMapper(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram, int program);
    std::string ValueToText(int id, float value) const override;
};

// Oscillator 2's low-frequency mode (slot 3 word 17) and the noise source's table (slot 26 word 13).
class Vco2LowFreq : public ParameterMapper {
public:
    Vco2LowFreq(std::string key, std::string name, int program, halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

private:
    int mProgram;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// The pulse-width section of a program: the source switch (local id 217: envelope 1,
// manual, LFO) and the knob (local id 8: modulation amount or manual width).
class ParameterMapperPWMMod : public ParameterMapper {
public:
    ParameterMapperPWMMod(HalcyonParameters* table, int program, halcyonx::HalcyonKernelProgram* kernelProgram);

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;
    std::string GetName(int id) const override;
    std::string ValueToText(int id, float value) const override;

    int SourceMode() const { return mSourceMode; }
    float Amount() const { return mAmount; }

private:
    int LocalId(int id) const;
    int KnobId() const { return 92 * mProgram - 84; }
    int SourceId() const { return 11 * mProgram + 206; }
    int WaveId() const { return 11 * mProgram + 202; }
    int CurrentWave();
    MapperConnection EnvelopeTo(int oscillatorSlot) const;
    MapperConnection LfoTo(int oscillatorSlot) const;
    void ClearOscillator1();
    void RouteTo(int oscillatorSlot, bool lfo);
    void ManualTo(int oscillatorSlot);
    void SetWidth(int oscillatorSlot, float width, int tag);

    HalcyonParameters* mTable;
    int mProgram;
    int mLfoSlot = 29, mLfoOutput = 0;
    int mEnvelopeSlot = 7, mEnvelopeOutput = 0;
    int mKind = 0;
    int mDest1Slot = 2, mDest1Input = 2;
    int mDest2Slot = 3, mDest2Input = 2;
    std::uint16_t mEnvelopeShape = 0;
    std::uint16_t mLfoShape = 1;
    float mAmount = 0.0f;
    int mSourceMode = -1;   // not yet learned; then 0 envelope, 1 manual, 2 LFO
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// Portamento time (voice control slot 1 word 20) of both programs, as the switch allows.
class ParameterMapperPortamentoAmount : public ParameterMapper {
public:
    explicit ParameterMapperPortamentoAmount(halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

    // 0 On (both programs), 1 Off, 2 Up (program 1 only).
    int SwitchMode() const { return mSwitchMode; }
    void SetSwitchMode(int mode) { mSwitchMode = mode; }

private:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mSwitchMode = 0;
};

class ParameterMapperPortamentoIncrement : public ParameterMapper {
public:
    static constexpr int kAmountId = 248;

    ParameterMapperPortamentoIncrement(ParameterMapperPortamentoAmount* amount, HalcyonParameters* table,
                                       halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

private:
    float PortamentoTime();

    ParameterMapperPortamentoAmount* mAmount;
    HalcyonParameters* mTable;
    int mAmountId = kAmountId;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};
