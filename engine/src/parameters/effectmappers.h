// Insert-effect lines: the selector that routes a line through one of its five
// effect modules (or straight through), and the effect mappers that translate the
// line's 106 parameter ids into that module's parameters and modulation inputs.
#pragma once

#include "parametermapper.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halcyonx {
class HalcyonKernelProgram;
}
class HalcyonParameters;

// Routes a gap of the signal path (source -> destination) through one module of a
// choice list, or directly when the choice has no module.
class ModuleSelectorMapper : public ParameterMapper {
public:
    struct ChoiceEntry {
        int slot = -1;     // -1: direct connection
        int input = -1;    // port the line's signal enters
        int output = -1;   // port it leaves by
    };

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    bool IsChoiceActive(int i) const;
    int ChoiceCount() const { return static_cast<int>(mChoices.size()); }

protected:
    ModuleSelectorMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int programNumber, int sourceSlot,
                         int sourceOutput, int destSlot, int destInput, std::vector<ChoiceEntry> choices);

    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mProgramNumber;
    int mSourceSlot, mSourceOutput;
    int mDestSlot, mDestInput;
    std::vector<ChoiceEntry> mChoices;
};

// Base of the five effect mappers of a line.
class EffectLineMapper : public ParameterMapper {
public:
    struct ModSource {
        int slot;
        int output;
    };
    // Entry k of a modulation-source choice; entry 0 has no source.
    static constexpr std::array<ModSource, 10> kModulationSources = {
        {{-1, -1}, {1, 0}, {7, 0}, {6, 0}, {25, 4}, {25, 5}, {29, 0}, {24, 0}, {1, 4}, {1, 6}}};

    EffectLineMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                     int line, int slot);

    std::string ValueToText(int id, float value) const override;
    virtual void Activate() {}
    virtual void Deactivate() {}

    int Slot() const { return mSlot; }
    // Output level curve in dB of the line's output ids.
    static float OutputLevelDb(float v);
    // Interpolated curve of m points (v < 0: first point, v >= 1: last point).
    static float Curve(const float* points, int m, float v);

protected:
    int ProgramNumber() const { return mProgramIndex + 1; }
    void SetParam(int p, float value, std::int32_t tag);
    float GetParam(int p) const;
    float GetDiscreteParam(int p, int n) const;
    void SetRaw(int p, int raw, std::int32_t tag);
    int Word(int p, bool& ok) const;
    void SetModSource(int input, float value);
    float GetModSource(int input) const;
    void SetModAmount(int input, float value);
    float GetModAmount(int input) const;

    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mProgramIndex;
    int mLine;
    int mSlot;
};

// An effect mapper described by a table of rows (normalised id -> what it drives).
class EffectTableMapper : public EffectLineMapper {
public:
    enum class Kind { Parameter, Switch, Amount, Source, ChorusType, PhaserShape, PhaserStages };
    struct Row {
        int id;
        std::string name;
        Kind kind;
        int index;          // parameter index or modulation input
        int amountId = -1;  // Source rows: the base id of the matching amount
        std::uint8_t flag = 1;
    };

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string GetName(int id) const override;
    std::uint8_t GetFlag(int id) const override;

protected:
    using EffectLineMapper::EffectLineMapper;
    const Row* Find(int normalisedId) const;
    void SetFlags(std::initializer_list<int> ids);

    std::vector<Row> mRows;
};

class EffectChorusFlangerMapper : public EffectTableMapper {
public:
    EffectChorusFlangerMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                              int programIndex, int line, int slot);
    std::string ValueToText(int id, float value) const override;
};

class EffectDistoMapper : public EffectTableMapper {
public:
    EffectDistoMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                      int line, int slot);
};

class EffectParamEQMapper : public EffectTableMapper {
public:
    EffectParamEQMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                        int line, int slot);
    std::string ValueToText(int id, float value) const override;
};

class EffectPhaserMapper : public EffectTableMapper {
public:
    EffectPhaserMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                       int line, int slot);
    std::string ValueToText(int id, float value) const override;
};

class EffectRingModMapper : public EffectTableMapper {
public:
    EffectRingModMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                        int line, int slot);
    void Activate() override;
    void Deactivate() override;
};

// One per program and line; serves the line's 22 direct ids and 84 option ids.
class EffectSelectorMapper : public ModuleSelectorMapper {
public:
    static constexpr int kSelectorId = 249;
    static constexpr int kChoices = 6;

    EffectSelectorMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                         int line);
    ~EffectSelectorMapper() override;

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;
    std::string GetName(int id) const override;
    std::uint8_t GetFlag(int id) const override;
    std::string ValueToText(int id, float value) const override;

    int CurrentChoice() const { return mCurrentChoice; }
    EffectLineMapper* EffectMapper(int choice) const;
    // Key suffix of a normalised id ("DW", "Pr1", "Typ", ...); empty for ids outside the line.
    static std::string KeySuffix(int normalisedId);

private:
    EffectLineMapper* Current() const { return EffectMapper(mCurrentChoice); }

    HalcyonParameters* mTable;
    int mProgramIndex;
    int mLine;
    int mCurrentChoice = 0;
    std::array<std::unique_ptr<EffectLineMapper>, kChoices> mEffects;
};
