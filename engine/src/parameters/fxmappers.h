// Stereo FX units 1 and 2 (global slots 35 and 36): the type selector and the
// mappers of the four FX types, all writing to the global program (0).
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

class FxMapper : public ParameterMapper {
public:
    FxMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit) : mKernelProgram(kernelProgram), mUnit(unit) {}

protected:
    int Slot() const { return 35 + mUnit; }
    void SetFxParameter(int p, float value, std::int32_t tag);
    float GetFxParameter(int p) const;
    void SetFxChoice(int p, float value, std::int32_t tag);
    void SetFxSwitch(int p, float value, std::int32_t tag);
    // Word p + 10 of the unit's array (signed), false when absent.
    bool FxWord(int p, int& word) const;

    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mUnit;
};

class FxBypassMapper : public FxMapper {
public:
    using FxMapper::FxMapper;
    void Apply(int, float) override {}
    float GetValue(int) override { return kNoValue; }
};

// A type mapper described by rows (normalised id -> FX parameter and how it is written).
class FxTableMapper : public FxMapper {
public:
    enum class Kind { Parameter, Pair, Switch, SwitchWriteOnly, Choice, Nothing };
    struct Row {
        int id;
        const char* name;
        Kind kind;
        int p;
        std::uint8_t flag = 1;
    };

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string GetName(int id) const override;
    std::uint8_t GetFlag(int id) const override;
    std::string ValueToText(int id, float value) const override;

protected:
    FxTableMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit, std::vector<Row> rows,
                  std::initializer_list<int> flagZero);
    const Row* Find(int n) const;

    std::vector<Row> mRows;
};

class FxChorusMapper : public FxTableMapper {
public:
    FxChorusMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit);
};

class FxDelayMapper : public FxTableMapper {
public:
    FxDelayMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit);
    std::string ValueToText(int id, float value) const override;
};

class FxReverbMapper : public FxTableMapper {
public:
    FxReverbMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit);
};

class FxPhaserMapper : public FxTableMapper {
public:
    FxPhaserMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit);
};

class FxSelectorMapper : public ParameterMapper {
public:
    static constexpr int kTypeId = 936;
    static constexpr int kTypes = 5;

    FxSelectorMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int unit);
    ~FxSelectorMapper() override;

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;
    std::string GetName(int id) const override;
    std::uint8_t GetFlag(int id) const override;
    std::string ValueToText(int id, float value) const override;

    int CurrentType() const { return mCurrentType; }
    static std::string KeySuffix(int normalisedId);
    // Type number of an inner FX module type (22, 24, 28, 29, 40); 0 for anything else.
    static int TypeOfModule(int moduleType);

private:
    FxMapper& Current() const { return *mMappers[static_cast<std::size_t>(mCurrentType)]; }

    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mUnit;
    int mCurrentType = 0;
    std::array<std::unique_ptr<FxMapper>, kTypes> mMappers;
};
