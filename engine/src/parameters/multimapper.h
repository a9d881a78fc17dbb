// The global performance settings of the multi: volume and balance of the two
// programs, master tune, analog drift, hold switches, play priority, unison voices,
// pitch wheel, polyphony and the test tone. One object serves all their ids.
#pragma once

#include "parametermapper.h"

#include <string>

namespace halcyonx {
class HalcyonKernelProgram;
}
class HalcyonParameters;

class HalcyonMultiParamsMapper : public ParameterMapper {
public:
    static constexpr int kVolume = 184;
    static constexpr int kBalance = 185;
    static constexpr int kMasterTune = 187;
    static constexpr int kDetune = 188;
    static constexpr int kHoldProgram1 = 234;
    static constexpr int kHoldProgram2 = 235;
    static constexpr int kPlayPriority = 932;
    static constexpr int kUnisonVoices = 933;
    static constexpr int kPitchWheel = 934;
    static constexpr int kHoldPedal = 935;
    static constexpr int kPolyphony = 966;
    static constexpr int kTestTone = 968;
    static constexpr int kMultiModeId = 927;
    // The ids the table registers this mapper under.
    static constexpr int kIds[] = {184, 185, 187, 188, 234, 235, 932, 933, 934, 935, 966, 968, 981, 982, 983, 984, 985};

    HalcyonMultiParamsMapper(halcyonx::HalcyonKernelProgram* kernelProgram, HalcyonParameters* table);

    void Apply(int id, float value) override;
    // The hold pedal where it was (a state's, a host resending its values) keeps both holds.
    void ApplyWrite(int id, float value, float previous) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;
    std::string GetName(int id) const override;
    std::string ValueToText(int id, float value) const override;

    // Detune curve: drift amount of a host value, and its inverse.
    static float DriftAmount(float value);
    static float DriftValue(float amount);

private:
    void SetHoldPair(int id, float value);

    halcyonx::HalcyonKernelProgram* mKernelProgram;
    HalcyonParameters* mTable;
};
