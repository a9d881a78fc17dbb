// The slider framework: building slider elements through the factory, painting each vector and
// text view, and a long drag of 400 mouse events with the value rounded through its text.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/sliders/sliders.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velmora::JuceVelmoraLib;

void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

std::map<std::uint32_t, float> gValues;

class Controller : public IParameterController
{
public:
    using IParameterController::IParameterController;
    float GetValue() override { return gValues[mControllerParamId]; }
    void GetData(const void*&, std::uint32_t&) override {}
    std::string GetDataAsString() override { return {}; }
    bool HasName() const override { return true; }
    bool IsDiscrete() const override { return false; }
    int GetNbDiscreteValues() const override { return 0; }
    int GetDiscreteIndex() override { return 0; }
    bool IsResetable() const override { return true; }
    float GetDefaultValue() override { return 0.5f; }
    int GetProcessorParamId() const override { return -1; }
    std::string GetName() const override { return "p"; }
    std::string GetDisplayName() override { return "P"; }
    std::string GetValueText() override { return "0"; }
    std::string GetUnitName() const override { return {}; }
    std::vector<std::string> GetDiscreteValues() const override { return {}; }
    const Velmora::MappingTools::Mapping& GetMapping() const override { return mMapping; }
    bool IsMidiAssignable() const override { return false; }
    bool IsMappable() const override { return false; }
    bool IsAutomatable() const override { return true; }
    bool MarksPresetModified() const override { return false; }
    bool IsDataParam() const override { return false; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool Select(bool) override { return false; }
    void SetValue(float value, bool notify) override
    {
        gValues[mControllerParamId] = value;
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mControllerParamId);
    }
    void SetData(const void*, std::uint32_t, bool) override {}

private:
    Velmora::MappingTools::Mapping mMapping{0.0f, 100.0f, "linear"};
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(id, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
};

struct Element
{
    explicit Element(const std::string& xml) : text(xml.begin(), xml.end())
    {
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    std::vector<char> text;
    Velmora::XmlDocument document;
};

const char* const kElements[] = {
    R"(<softbar param="1" margin-width="4"/>)",
    R"(<softknob param="1" bipolar="1"/>)",
    R"(<slidingknob param="1" thumb-position="centered"/>)",
    R"(<textslider param="1" mapping-min="0" mapping-max="100" mapping-precision="1"/>)",
};

std::unique_ptr<ISlider> Build(const char* xml, DirovirarizOV::UIBuilderContext& context, int w, int h)
{
    Element element(xml);
    auto slider = CreateSlider(element.document.first_node(), "s", nullptr, context);
    slider->setSize(w, h);
    slider->UpdateAfterChildrenLoading();
    return slider;
}

void BM_CreateSliders(benchmark::State& state)
{
    EnsureJuce();
    Generator generator;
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
    Generator generator;
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    auto slider = Build(kElements[state.range(0)], context, 96, 96);
    slider->SetForegroundColour(juce::Colours::orange);
    slider->SetBackgroundColour(juce::Colours::darkgrey);
    juce::Image image(juce::Image::ARGB, 96, 96, true);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        gValues[1] = value;
        juce::Graphics graphics(image);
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
    auto event = [&](float y) {
        return juce::MouseEvent(source, {32.0f, y}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, down, now, 1, true);
    };
    slider.mouseDown(event(400.0f));
    for (int i = 1; i <= 400; ++i)
        slider.mouseDrag(event(400.0f - static_cast<float>(i) * 0.5f));
    slider.mouseUp(event(200.0f));
}

void BM_LongDrag(benchmark::State& state)
{
    EnsureJuce();
    Generator generator;
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    auto slider = Build(R"(<softknob param="1" mapping-min="0" mapping-max="100" mapping-precision="1" mapping-precision-finetune="2"/>)",
                        context, 64, 400);
    for (auto _ : state)
    {
        gValues[1] = 0.0f;
        Drag400(*slider);
    }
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
    Generator generator;
    DirovirarizOV::UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    auto slider = Build(kComposed[state.range(0)], context, 64, 400);
    gValues[2] = 1.0f;
    for (auto _ : state)
    {
        gValues[1] = 0.0f;
        Drag400(*slider);
    }
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_ComposedDrag)->DenseRange(0, 5);

} // namespace

BENCHMARK_MAIN();
