// The slider framework: building slider elements through the factory, painting each vector and
// text view, and a long drag of 400 mouse events with the value rounded through its text.

#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/sliders/sliders.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;

// Builds sliders from small XML snippets, the way a layout would, and then paints or drags them
// without a window. Build parses a snippet, has CreateSlider make the view, sizes it and finishes
// its loading; the context passed in must already hold a parameter generator. The benchmarks set
// values by writing to this shared store, where the sliders' main parameter is number 1. Drag400
// calls the mouse handlers directly, so JUCE's own event dispatch is not part of the drag times.
BenchParams gParams;

// Named, resetable to the middle, shown as 0..100; a notified write updates the view.
const BenchParamOptions kOptions{.resetable = true,
                                 .defaultValue = 0.5f,
                                 .notifyOnSetValue = true,
                                 .automatable = true,
                                 .name = "p",
                                 .displayName = "P",
                                 .valueText = "0",
                                 .mapping = Velmora::MappingTools::Mapping(0.0f, 100.0f, "linear")};

// Keeps a parsed document together with the characters it was parsed from. The parser works inside
// that buffer and its nodes point into it, so the two must live equally long.
struct Element
{
    explicit Element(const std::string& xml) : text(xml.begin(), xml.end())
    {
        // The parser stops at a zero character, which copying the string's range leaves out.
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    // Declared before the document, so it is destroyed after it.
    std::vector<char> text;
    Velmora::XmlDocument document;
};

// BM_PaintView selects an entry by index, so a new one also needs a wider DenseRange there.
const char* const kElements[] = {
    R"(<softbar param="1" margin-width="4"/>)",
    R"(<softknob param="1" bipolar="1"/>)",
    R"(<slidingknob param="1" thumb-position="centered"/>)",
    R"(<textslider param="1" mapping-min="0" mapping-max="100" mapping-precision="1"/>)",
};

std::unique_ptr<ISlider> Build(const char* xml, DirovirarizOV::UIBuilderContext& context, int w, int h)
{
    // Lives only until Build returns; the slider outlasts the XML it was made from.
    Element element(xml);
    auto slider = CreateSlider(element.document.first_node(), "s", nullptr, context);
    // The size comes first, so the view already has its final bounds when loading is completed.
    slider->setSize(w, h);
    slider->UpdateAfterChildrenLoading();
    return slider;
}

void BM_CreateSliders(benchmark::State& state)
{
    EnsureJuce();
    BenchParamGenerator generator(gParams, kOptions);
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    for (auto _ : state)
        for (const char* xml : kElements)
            benchmark::DoNotOptimize(Build(xml, context, 64, 64));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kElements)));
}
BENCHMARK(BM_CreateSliders);

void BM_PaintView(benchmark::State& state)
{
    EnsureJuce();
    BenchParamGenerator generator(gParams, kOptions);
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    auto slider = Build(kElements[state.range(0)], context, 96, 96);
    slider->SetForegroundColour(juce::Colours::orange);
    slider->SetBackgroundColour(juce::Colours::darkgrey);
    juce::Image image(juce::Image::ARGB, 96, 96, true);
    float value = 0.0f;
    for (auto _ : state)
    {
        // Climbs by 0.01 and starts again at 0 once it has reached 1, so consecutive paints show
        // different values.
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        gParams.values[1] = value;
        juce::Graphics graphics(image);
        // Calls the view's own Paint directly, leaving out JUCE's walk through child components.
        slider->Paint(graphics);
    }
}
BENCHMARK(BM_PaintView)->DenseRange(0, 3);

// One press, 400 drag events of half a pixel up, and the release.
void Drag400(ISlider& slider)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> down(32.0f, 400.0f);
    // The events differ only in their y position. They share one press point and one time stamp,
    // count as a single click and are marked as dragged.
    auto event = [&](float y) {
        return juce::MouseEvent(source, {32.0f, y}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, down, now, 1, true);
    };
    slider.mouseDown(event(400.0f));
    // Up means a falling y: event 1 is at 399.5 and event 400 at 200, the point where the button
    // is then released.
    for (int i = 1; i <= 400; ++i)
        slider.mouseDrag(event(400.0f - static_cast<float>(i) * 0.5f));
    slider.mouseUp(event(200.0f));
}

void BM_LongDrag(benchmark::State& state)
{
    EnsureJuce();
    BenchParamGenerator generator(gParams, kOptions);
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    auto slider = Build(R"(<softknob param="1" mapping-min="0" mapping-max="100" mapping-precision="1" mapping-precision-finetune="2"/>)",
                        context, 64, 400);
    for (auto _ : state)
    {
        // Every pass starts from the bottom of the range; otherwise a drag would begin where the
        // previous one ended.
        gParams.values[1] = 0.0f;
        Drag400(*slider);
    }
    // The press and the release are timed but not counted as items.
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_LongDrag);

// The same 400-event drag on a knob with no features (0) and with each composition of the
// piece that adds a feature to the drag (1 to 5): what a composition costs over the bare view.
const char* const kComposed[] = {
    R"(<softknob param="1"></softknob>)",
    R"(<softknob param="1" type="mapped_sensitivity"></softknob>)",
    R"(<softknob param="1" type="customreset"></softknob>)",
    R"(<softknob param="1" type="switch"><multiple_params param="2" title="Switch"/></softknob>)",
    R"(<softknob param="1" type="discretized" steps="16"></softknob>)",
    R"(<softknob param="1" type="constrained"><multiple_params param="2" title="constrain-upper"/></softknob>)",
};

void BM_ComposedDrag(benchmark::State& state)
{
    EnsureJuce();
    BenchParamGenerator generator(gParams, kOptions);
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    // The benchmark argument is the index into kComposed, so 0 is the plain knob that the others
    // are measured against.
    auto slider = Build(kComposed[state.range(0)], context, 64, 400);
    // Only the switch and constrained entries name parameter 2; for the other four this value
    // plays no part.
    gParams.values[2] = 1.0f;
    for (auto _ : state)
    {
        gParams.values[1] = 0.0f;
        Drag400(*slider);
    }
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_ComposedDrag)->DenseRange(0, 5);

} // namespace

// Defines main, so no other source linked into the same program may use this macro.
BENCHMARK_MAIN();
