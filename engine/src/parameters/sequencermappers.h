// Sequencer controls that are not plain module parameters: the step-trigger
// buttons and their mode switch, the trigger source, the three output routings
// and the manual trigger button.
#pragma once

#include "basicmappers.h"
#include "parametermapper.h"

#include <string>

namespace halcyonx {
class HalcyonKernelProgram;
}
class HalcyonParameters;

// The 32 step-trigger buttons (local ids 460-491) and the trigger mode (local 567).
class SeqTrigStepMapper : public ParameterMapper {
public:
    static constexpr int kFirstStepId = 460;
    static constexpr int kModeId = 567;
    static constexpr int kFirstTriggerParameter = 87;

    SeqTrigStepMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int program);

    void Apply(int id, float value) override;
    // The mode it held again (a state's, a host resending its values) keeps the step buttons.
    void ApplyWrite(int id, float value, float previous) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;

private:
    float ModeValue() const;

    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mProgram;
};

// The sequencer's trigger source: manual gate (22), program gate (20) or transport gate (32).
class SeqTrigMapper : public ParameterMapperRouter {
public:
    SeqTrigMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int program,
                  int sourceSelectorId);
    void Apply(int id, float value) override;
    int PreviousChoice() const { return mPreviousChoice; }

private:
    int mPreviousChoice = 1;
};

// Sequencer output routing k (0 to 2): step value or quantised step value to one of nine destinations.
class SeqOutConnMapper : public ParameterMapperRouter {
public:
    SeqOutConnMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int program,
                     int sourceSelectorId, int destinationSelectorId, int amountId, int routing);
    void Apply(int id, float value) override;
    std::string GetKey(int id) const override;
    std::string GetName(int id) const override;

private:
    int mRouting;
};

class ParameterMapperSeqManualButton : public ParameterMapper {
public:
    ParameterMapperSeqManualButton(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                                   int program);
    void Apply(int id, float value) override;
    float GetValue(int) override { return kNoValue; }

private:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mProgram;
};
