// The legacy equaliser's response sampled once per column of an 800-pixel plot: flat (the
// first column only) and with every band bent.

#include "jucevelmoralib/src/widgets/tolvane1/legacyeqresponse.h"

#include <benchmark/benchmark.h>

namespace {

using Velmora::JuceVelmoraLib::LegacyEqResponse;

LegacyEqResponse Plot800(bool flat)
{
    LegacyEqResponse response;
    response.SetAxis(12, 20000);
    response.SetMargins({35, 10, 5, 14});
    response.SetComponentSize(35 + 800 + 10, 219);
    const float gains[4] = {0.9f, 0.3f, 0.75f, 0.6f};
    for (int band = 0; band < 4; ++band)
        response.SetBand(band, 0.2f * static_cast<float>(band + 1), flat ? 0.5f : gains[band], 0.4f, 1);
    response.ComputeCoefficients();
    return response;
}

void ComputeCurvePaths(benchmark::State& state)
{
    LegacyEqResponse response = Plot800(state.range(0) != 0);
    for (auto _ : state)
    {
        response.ComputeCurvePaths();
        benchmark::DoNotOptimize(response.GetLinePath().getBounds());
    }
    state.SetItemsProcessed(state.iterations() * response.PlotWidth());
    state.SetLabel(state.range(0) != 0 ? "flat" : "four bands bent");
}

} // namespace

BENCHMARK(ComputeCurvePaths)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
