// Mappers whose controls are modulation connections of a program (amounts,
// switches, source moves), and the small pair/mode mappers of the same panel.
//
// Per-program mappers act on their own program. The "Double" classes serve the
// shared bender/LFO section: every edit goes to program 1 and, while the multi mode
// is not 0, also to program 2; reading back always uses program 1.
#pragma once

#include "basicmappers.h"
#include "parametermapper.h"

#include <cstdint>
#include <string>

namespace halcyonx {
class HalcyonKernelProgram;
}
class HalcyonParameters;

class ParameterMapperConnectionAmount : public ParameterMapper {
public:
    ParameterMapperConnectionAmount(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                                    int program, MapperConnection connection);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

private:
    int mProgram;
    MapperConnection mConnection;
    float mCachedValue = 0.0f;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// Amount of connection A or B, whichever the source switch has selected.
class ParameterMapper2ConnectionAmount : public ParameterMapper {
public:
    ParameterMapper2ConnectionAmount(std::string key, std::string name,
                                     halcyonx::HalcyonKernelProgram* kernelProgram, int program, MapperConnection a,
                                     MapperConnection b);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

    int Selection() const { return mSelection; }
    void SetSelection(int selection) { mSelection = selection; }

private:
    const MapperConnection& Selected() const { return mSelection == 0 ? mA : mB; }

    int mProgram;
    MapperConnection mA;
    MapperConnection mB;
    int mSelection = 0;
    std::int16_t mCachedAmount = 16000;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// Moves one connection between two sources (filter envelope: Env1 / Env2).
class ParameterMapper2ConnectionSwitch : public ParameterMapper {
public:
    ParameterMapper2ConnectionSwitch(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                                     int program, int source0Slot, int source0Output, int source1Slot,
                                     int source1Output, int kind, int destSlot, int destInput, std::uint16_t shape,
                                     ParameterMapper2ConnectionAmount* amountMapper);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

    int CurrentChoice() const { return mCurrentChoice; }

private:
    int mProgram;
    int mSource1Slot, mSource1Output;
    int mSource0Slot, mSource0Output;
    int mKind;
    int mDestSlot, mDestInput;
    std::uint16_t mShape;
    int mCurrentChoice = 2;   // none applied yet
    ParameterMapper2ConnectionAmount* mAmountMapper;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

class ParameterMapperDoubleConnectionAmount : public ParameterMapper {
public:
    ParameterMapperDoubleConnectionAmount(std::string key, std::string name,
                                          halcyonx::HalcyonKernelProgram* kernelProgram, MapperConnection connection);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

protected:
    MapperConnection mConnection;
    float mCachedValue = 0.0f;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

class ParameterMapper2DoubleConnectionAmount : public ParameterMapper {
public:
    ParameterMapper2DoubleConnectionAmount(std::string key, std::string name,
                                           halcyonx::HalcyonKernelProgram* kernelProgram, MapperConnection a,
                                           MapperConnection b);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

protected:
    MapperConnection mA;
    MapperConnection mB;
    float mCachedValue = 16000.0f / 16384.0f;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// Bend ranges in whole semitones, 0 to 24.
class HqVCFBendAmount : public ParameterMapperDoubleConnectionAmount {
public:
    explicit HqVCFBendAmount(halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    std::string ValueToText(int id, float value) const override;
};

class HalqVCOBendAmount : public ParameterMapper2DoubleConnectionAmount {
public:
    explicit HalqVCOBendAmount(halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    std::string ValueToText(int id, float value) const override;
};

// On adds the connection (amount 0) and re-applies the amount id; off removes it.
class ParameterMapperDoubleConnectionSwitch : public ParameterMapper {
public:
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

protected:
    ParameterMapperDoubleConnectionSwitch(std::string key, std::string name, HalcyonParameters* table,
                                          halcyonx::HalcyonKernelProgram* kernelProgram, MapperConnection connection,
                                          std::uint16_t shape, int amountId);

    MapperConnection mConnection;
    std::uint16_t mShape;
    int mAmountId;
    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// Always into the low-pass filter's input 1 (slot 5, input 1).
class ParameterMapperDoubleConnectionSwitchVCF : public ParameterMapperDoubleConnectionSwitch {
public:
    ParameterMapperDoubleConnectionSwitchVCF(std::string key, std::string name, HalcyonParameters* table,
                                             halcyonx::HalcyonKernelProgram* kernelProgram, int sourceSlot,
                                             int sourceOutput, std::uint16_t shape, int amountId);
};

// Pitch bend (voice control output 5) into an oscillator's input 0; amount id 238.
class ParameterMapperDoubleConnectionSwitchVCO : public ParameterMapperDoubleConnectionSwitch {
public:
    ParameterMapperDoubleConnectionSwitchVCO(std::string key, std::string name, HalcyonParameters* table,
                                             halcyonx::HalcyonKernelProgram* kernelProgram, int destSlot);
};

class ParameterMapper2DoubleConnectionSwitch : public ParameterMapper {
public:
    ParameterMapper2DoubleConnectionSwitch(std::string key, std::string name, HalcyonParameters* table,
                                           halcyonx::HalcyonKernelProgram* kernelProgram, MapperConnection a,
                                           MapperConnection b, std::uint16_t shape, int amountId);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

private:
    MapperConnection mA;
    MapperConnection mB;
    std::uint16_t mShape;
    int mAmountId;
    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// Keyboard follow (voice control output 1) into an envelope's attack, decay and release inputs.
class KeyFollow2EnvMapper : public ParameterMapper {
public:
    KeyFollow2EnvMapper(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                        int envelopeSlot, int program);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

private:
    MapperConnection Connection(int input) const { return MapperConnection{1, 1, 0, mEnvelopeSlot, input}; }

    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mEnvelopeSlot;
    int mProgram;
};

// Pitch modulation of one source towards oscillator 1 (A) and oscillator 2 (B).
class ParameterMapperOscModAmount : public ParameterMapper {
public:
    ParameterMapperOscModAmount(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                                int program, MapperConnection a, MapperConnection b);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

    // 0 oscillator 2 only, 1 both, 2 oscillator 1 only.
    int TargetMode() const { return mTargetMode; }
    void SetTargetMode(int mode) { mTargetMode = mode; }

private:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mProgramA;
    int mProgramB;
    MapperConnection mA;
    MapperConnection mB;
    int mTargetMode = 1;
};

class ParameterMapperOscMod3Switch : public ParameterMapper {
public:
    ParameterMapperOscMod3Switch(std::string key, std::string name, ParameterMapperOscModAmount* lfoAmount,
                                 ParameterMapperOscModAmount* envelopeAmount, int program,
                                 halcyonx::HalcyonKernelProgram* kernelProgram, HalcyonParameters* table);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

private:
    ParameterMapperOscModAmount* mLfoAmount;
    ParameterMapperOscModAmount* mEnvelopeAmount;
    int mProgram;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    HalcyonParameters* mTable;
};

// Oscillator mixer balance: the levels of mixer inputs 1 and 2 (slot 9, words 7 and 8).
class ParameterMapperPanAmount : public ParameterMapper {
public:
    ParameterMapperPanAmount(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                             int program);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

private:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mProgram;
};

// Filter mode word 11: 12 dB or 24 dB; re-applies the program's resonance.
class ParameterMapperIncrementFilterSlope : public ParameterMapper {
public:
    ParameterMapperIncrementFilterSlope(std::string key, std::string name, int slot, int program,
                                        HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

    // Mode word of choice i (0 or 1) for the filter in slot.
    static int ModeWord(int slot, int choice);

private:
    int mSlot;
    int mProgram;
    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};

// LFO sync switch (slot 23 word 11); re-applies the program's LFO rate.
class LfoSyncMapper : public ParameterMapperDiscrete {
public:
    LfoSyncMapper(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram, int program,
                  HalcyonParameters* table);
    void Apply(int id, float value) override;

private:
    HalcyonParameters* mTable;
};

// The per-program gate of slot 21 (word 5) in both programs.
class ParameterMapperLFOButton : public ParameterMapper {
public:
    ParameterMapperLFOButton(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;
    float GetValue(int id) override;

private:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};
