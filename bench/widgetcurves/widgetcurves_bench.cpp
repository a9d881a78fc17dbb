// The work a multi-band EQ display repeats while a band is dragged (one band's response, then
// the curve of all eight) at 1000 columns, and an LFO screen's geometry rebuilt at 1000 columns.

#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"
#include "jucevelmoralib/src/widgets/lfo/lfoshapescreen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;
using Velmora::MappingTools::Mapping;

// The width in pixels equals the number of items per iteration; changing it keeps the reported
// rate per column comparable.
constexpr int kColumns = 1000;
constexpr int kBands = 8;

// Plain values and display ranges by parameter id.
BenchParams gParams;

// Eight bands (shelves at the ends, peaks between), laid out at 1000 x 301.
std::unique_ptr<MultiBandEQ> MakeEq(BenchParamGenerator& generator)
{
    std::string xml = "<multibandeq>";
    for (int b = 0; b < kBands; ++b)
    {
        // Four ids per band: band 7 uses 28 to 31. The order of the writes below must match the
        // titles array.
        const std::uint32_t first = static_cast<std::uint32_t>(4 * b);
        gParams.mappings[first] = Mapping(20.0f, 20000.0f, "linear");
        gParams.mappings[first + 1] = Mapping(-15.0f, 15.0f, "linear");
        gParams.mappings[first + 2] = Mapping(0.1f, 10.0f, "linear");
        gParams.values[first] = 0.02f + 0.12f * static_cast<float>(b);
        // Even and odd bands get different gains, so neighbouring bands do not share one setting.
        gParams.values[first + 1] = b % 2 == 0 ? 0.7f : 0.35f;
        gParams.values[first + 2] = 0.1f;
        gParams.values[first + 3] = 1.0f;
        // Only the first and last bands are shelves; with eight bands, indices 1 to 6 are peaks.
        const char* type = b == 0 ? "LowShelf" : (b == kBands - 1 ? "HiShelf" : "Peak");
        xml += std::string("<band type='") + type + "'>";
        const char* titles[] = {"Freq", "Gain", "Q", "Active"};
        for (std::uint32_t k = 0; k < 4; ++k)
            xml += "<multiple_params param='" + std::to_string(first + k) + "' title='" + titles[k] + "'/>";
        xml += "</band>";
    }
    xml += "</multibandeq>";
    Velmora::XmlDocument document;
    // The parser works on the string's own buffer, so the XML must be complete before this call
    // and must not change afterwards.
    document.parse<0>(xml.data());
    DirovirarizOV::UIBuilderContext context;
    // The context only borrows the generator, which the caller keeps alive.
    context.mParamControllerGenerator = &generator;
    auto component = MultiBandEQ::Create(document.first_node(), "eq", context);
    // release() gives up the base pointer so that one owner remains. The downcast relies on the
    // root element written above.
    std::unique_ptr<MultiBandEQ> eq(static_cast<MultiBandEQ*>(component.release()));
    eq->setSize(kColumns, 301);
    // Both loops must cover the ids filled in above, or a band would be measured without its
    // values applied.
    for (int b = 0; b < kBands; ++b)
        for (std::uint32_t k = 0; k < 4; ++k)
            eq->GetBand(b)->UpdateViewFromModel(static_cast<std::uint32_t>(4 * b) + k);
    return eq;
}

void BM_ComputeResponse(benchmark::State& state)
{
    EnsureJuce();
    // Refers to the global gParams, which MakeEq fills; it is declared before eq and so destroyed
    // after it.
    BenchParamGenerator generator(gParams);
    auto eq = MakeEq(generator);
    // The fourth band, a peak, stands for the one being dragged.
    Band* band = eq->GetBand(3);
    for (auto _ : state)
    {
        band->ComputeResponse(false);
        benchmark::DoNotOptimize(band->GetMagnitudes().data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_ComputeResponse);

void BM_UpdateCurve(benchmark::State& state)
{
    EnsureJuce();
    BenchParamGenerator generator(gParams);
    auto eq = MakeEq(generator);
    for (auto _ : state)
    {
        // All setup lies outside the loop, so only the rebuilding of the combined curve is timed.
        eq->UpdateCurve();
        benchmark::DoNotOptimize(eq->GetCurve().data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_UpdateCurve);

void BM_LfoBuildGeometry(benchmark::State& state)
{
    LfoShapeScreen::State lfo;
    lfo.mShapes = {LfoShapeScreen::kSine, LfoShapeScreen::kTriangle, LfoShapeScreen::kSampleAndHold};
    lfo.mMorph = 1.4f;
    lfo.mSkew = 0.3f;
    lfo.mWidth = kColumns;
    lfo.mHeight = 200;
    for (auto _ : state)
    {
        // Includes creating and freeing the result, as nothing is reused between passes.
        LfoShapeScreen::Geometry geometry = LfoShapeScreen::BuildGeometry(lfo);
        benchmark::DoNotOptimize(geometry.mCurveStrip.data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_LfoBuildGeometry);

} // namespace
