// The LFO's wave shape and rate per program, and the rise time of the
// performance LFO delay of both programs.
#pragma once

#include "basicmappers.h"

#include <memory>
#include <string>

// Slot 23 word 16; choices Sine, Saw, Square, Noise (raw 2, 0, 1, 5).
class LfoWaveMapper : public ParameterMapperDiscrete {
public:
    LfoWaveMapper(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram, int program);
    std::string ValueToText(int id, float value) const override;
};

// Slot 23 word 8.
class LfoRateMapper : public ParameterMapperNormal {
public:
    LfoRateMapper(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram, int program);
};

// Slot 30 word 7 of program 1, and through its inner mapper of program 2.
class LfoRiseTimeMapper : public ParameterMapperNormal {
public:
    explicit LfoRiseTimeMapper(halcyonx::HalcyonKernelProgram* kernelProgram);
    void Apply(int id, float value) override;

private:
    std::unique_ptr<ParameterMapperNormal> mProgram2;
};
