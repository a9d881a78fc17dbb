// The curve editors' repeated work: the bent envelope path of a 32-point editor rebuilt after a
// bend change, its paint (whole and a partial strip), the bent-segment law itself, and the EQ
// response over 1000 pixels.

#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor.h"
#include "jucevelmoralib/src/widgets/eq/parameqeditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;

// Times curve building and painting without a window. BenchEditor is a concrete editor whose
// points come from formulas and whose Send methods are empty, so an edit reaches no parameter. The
// rebuild benchmark changes a bend through SetBend and then asks for the path, while the paint
// benchmark draws the same editor into an image. The EQ benchmark takes its input from gParams
// instead, filled before the generator and the EQ are created.
constexpr int kPoints = 32;

// 32 points spread over the width, alternating high and low, every segment bent.
class BenchEditor : public IMultiPointEnvelopeEditor
{
public:
    BenchEditor() : IMultiPointEnvelopeEditor("bench")
    {
        mMaxPoints = kPoints;
        mMinPoints = 2;
        mSegmentColour = juce::Colour(0xFF30C0FF);
        SizeArrays();
        // The pixel conversions below depend on getWidth and getHeight, so the size is set before
        // UpdateAfterChildrenLoading.
        setSize(1000, 300);
        UpdateAfterChildrenLoading();
    }
    int GetInitialPointCount() override { return kPoints; }
    // Dividing by kPoints - 1 puts the first point at 0 and the last, 31 / 31, at exactly 1.
    float GetPointX(int i) override { return static_cast<float>(i) / (kPoints - 1); }
    float GetPointY(int i) override { return i % 2 == 0 ? 0.1f : 0.9f; }
    float GetSegmentBend(int i) override { return i % 2 == 0 ? 0.8f : 0.25f; }
    float PixelToPointX(int px, int) override { return static_cast<float>(px) / static_cast<float>(getWidth()); }
    float PixelToPointY(int py) override { return 1.0f - static_cast<float>(py) / static_cast<float>(getHeight()); }
    int PointXToPixel(int i) override { return static_cast<int>(GetStoredX(i) * static_cast<float>(getWidth())); }
    int PointYToPixel(int i) override
    {
        // Keeps 32 pixels free above and below, and flips the axis because pixels count downwards.
        // At height 300 a value of 0.9 gives 0.1 * 236 + 32, cut to 55, and 0.1 gives 244.
        return static_cast<int>((1.0f - GetStoredY(i)) * static_cast<float>(getHeight() - 64) + 32.0f);
    }
    void SendPoint(int) override {}
    void SendPointCount() override {}
    void SendSegmentBend(int) override {}
    // Changes the stored bend directly and then places that segment's handle again, so the handle
    // follows the new bend.
    void SetBend(int segment, float normalised)
    {
        Bend(segment) = normalised;
        PlaceSegmentHandle(segment);
    }
};

void BM_BentPathRebuild32Points(benchmark::State& state)
{
    EnsureJuce();
    BenchEditor editor;
    float bend = 0.8f;
    for (auto _ : state)
    {
        bend = bend == 0.8f ? 0.7f : 0.8f; // a changed bend: the path really changes
        editor.SetBend(0, bend);
        benchmark::DoNotOptimize(editor.GetEnvelopePath().getBounds());
    }
}
BENCHMARK(BM_BentPathRebuild32Points);

void BM_EnvelopePaint(benchmark::State& state)
{
    EnsureJuce();
    BenchEditor editor;
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    // Argument 0 paints the whole editor; argument 1 clips to a strip of 40 of its 1000 columns.
    const juce::Rectangle<int> area = state.range(0) == 0 ? editor.getLocalBounds() : juce::Rectangle<int>(480, 0, 40, 300);
    for (auto _ : state)
    {
        // A new context for each pass starts with the full image as its clip, so the reduction
        // below does not carry over.
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        editor.PaintEnvelope(g);
    }
}
BENCHMARK(BM_EnvelopePaint)->Arg(0)->Arg(1)->ArgName("partial");

void BM_BentSegmentLaw(benchmark::State& state)
{
    float sum = 0.0f;
    for (auto _ : state)
    {
        // Adding up all 1000 results keeps the calls from being dropped as unused.
        for (int x = 0; x < 1000; ++x)
            sum += ComputeBentSegmentValue(0.0f, 10.0f, 1000.0f, 290.0f, static_cast<float>(x), 4.5f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BentSegmentLaw);

// Parameters as plain values: the EQ reads them through controllers.
BenchParams gParams;

void BM_EqResponse1000px(benchmark::State& state)
{
    EnsureJuce();
    const float values[18] = {0.2f, 0.7f, 1, 0.35f, 0.3f, 0.5f, 1, 0.5f, 0.8f, 0.4f, 1, 0.75f, 0.45f, 0.6f, 1, 0.9f, 0.6f, 1};
    for (std::uint32_t k = 0; k < 18; ++k)
        gParams.values[k] = values[k];
    std::vector<std::uint32_t> ids(18);
    // Id k equals the index into gParams.values, so the EQ's k-th parameter is the k-th number in
    // the table above.
    for (std::uint32_t k = 0; k < 18; ++k)
        ids[k] = k;
    BenchParamGenerator generator(gParams);
    ParamEQAttributes attributes;
    attributes.colour = juce::Colour(0xFFFFC020);
    ParamEQ eq("eq", attributes, &generator, ids);
    eq.setSize(1001, 300);
    for (auto _ : state)
    {
        eq.UpdateResponseCurve();
        benchmark::DoNotOptimize(eq.GetCurvePath().getBounds());
    }
}
BENCHMARK(BM_EqResponse1000px);

} // namespace
