// Block operation of the curves on a 32-sample block, against the scalar form.

#include "basictools/math/mapping/mappingtools.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Velmora::MappingTools;

namespace {

constexpr unsigned kBlock = 32;

void Fill(float* block)
{
    for (unsigned i = 0; i < kBlock; ++i)
        block[i] = static_cast<float>(i) / (kBlock - 1);
}

void CurveBlock(benchmark::State& state, const std::string& text)
{
    const IPotardMapping* curve = CreatePotardMapping(text);
    alignas(16) float block[kBlock];
    for (auto _ : state)
    {
        Fill(block);
        curve->ForwardBlock(block, kBlock);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void CurveScalar(benchmark::State& state, const std::string& text)
{
    const IPotardMapping* curve = CreatePotardMapping(text);
    alignas(16) float block[kBlock];
    for (auto _ : state)
    {
        Fill(block);
        for (unsigned i = 0; i < kBlock; ++i)
            block[i] = curve->Forward(block[i]);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

} // namespace

BENCHMARK_CAPTURE(CurveBlock, Exp, std::string("Exp(3)"));
BENCHMARK_CAPTURE(CurveScalar, Exp, std::string("Exp(3)"));
BENCHMARK_CAPTURE(CurveBlock, X, std::string("X(2.5)"));
BENCHMARK_CAPTURE(CurveScalar, X, std::string("X(2.5)"));
BENCHMARK_CAPTURE(CurveBlock, BipolarVariableCenterInvPow, std::string("BipolarVariableCenterInvPow(3,0.2)"));
BENCHMARK_CAPTURE(CurveScalar, BipolarVariableCenterInvPow, std::string("BipolarVariableCenterInvPow(3,0.2)"));
BENCHMARK_CAPTURE(CurveBlock, Harmonic, std::string("Harmonic(4)"));
BENCHMARK_CAPTURE(CurveScalar, Harmonic, std::string("Harmonic(4)"));
