// The four play parameters of the multi: multi mode (single, dual, split), split
// key, poly mode and arpeggiator mode. The values live in the kernel program.
#pragma once

#include "parametermapper.h"

#include <string>

namespace halcyonx {
class HalcyonKernelProgram;
}
class HalcyonParameters;

class PlayModeMapper : public ParameterMapper {
public:
    static constexpr int kMultiMode = 927;
    static constexpr int kSplitKey = 928;
    static constexpr int kPolyMode = 929;
    static constexpr int kArpMode = 930;

    PlayModeMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram);

    void Apply(int id, float value) override;
    // The poly or arpeggiator mode it holds again (a state's, a host resending its values)
    // keeps the other one.
    void ApplyWrite(int id, float value, float previous) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;
    std::string ValueToText(int id, float value) const override;

    // "C4" for 60, "C-1" for 0; keys outside 0 to 127 are taken as the nearest end.
    static std::string NoteName(int key);

private:
    void SetKeyRange(int part, int lowest, int highest);
    void SplitRanges();
    void SendPartTable();
    void Notify(int id);

    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};
