#include "lfomappers.h"

#include "engine/src/kernel/kernelprogram.h"

using halcyonx::HalcyonKernelProgram;

LfoWaveMapper::LfoWaveMapper(std::string key, std::string name, HalcyonKernelProgram* kernelProgram, int program)
    : ParameterMapperDiscrete(std::move(key), std::move(name), kernelProgram, program, 23, 16, 4, 0) {
    SetRawValue(0, 2);
    SetRawValue(1, 0);
    SetRawValue(2, 1);
    SetRawValue(3, 5);
}

std::string LfoWaveMapper::ValueToText(int /*id*/, float value) const {
    switch (Nearest(3.0 * static_cast<double>(value))) {
    case 0:
        return "Sine";
    case 1:
        return "Saw";
    case 2:
        return "Square";
    case 3:
        return "Noise";
    default:
        return std::string();
    }
}

LfoRateMapper::LfoRateMapper(std::string key, std::string name, HalcyonKernelProgram* kernelProgram, int program)
    : ParameterMapperNormal(std::move(key), std::move(name), kernelProgram, program, 23, 8) {}

LfoRiseTimeMapper::LfoRiseTimeMapper(HalcyonKernelProgram* kernelProgram)
    : ParameterMapperNormal("LfoRiseT", "LFO Rise Time", kernelProgram, 1, 30, 7),
      mProgram2(std::make_unique<ParameterMapperNormal>("LfoRiseT", "LFO Rise Time", kernelProgram, 2, 30, 7)) {}

void LfoRiseTimeMapper::Apply(int id, float value) {
    mKernelProgram->SetModuleParameter(1, 30, 7, value, 0.0f, id);
    mProgram2->Apply(id, value);
}
