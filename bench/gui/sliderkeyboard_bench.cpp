// Painting a knob of the generated 32-frame strip at a new frame each time, and painting whole
// keyboards: the image keyboard of the generated key folder (25 keys) and an 88-key drawn
// keyboard.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/widgets/keyboard.h"
#include "jucevelmoralib/src/widgets/slider.h"
#include "jucevelmoralib/src/widgets/softkeyboard.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Velmora::JuceVelmoraLib;

void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

// The generated images, drawn once per run into a temporary folder removed at exit.
struct GeneratedImages
{
    GeneratedImages()
        : mDir(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("sliderkeyboard_bench", ""))
    {
        mDir.createDirectory();
        const std::string command =
            std::string("\"") + HALX_IMAGEGEN + "\" --out \"" + mDir.getFullPathName().toStdString() + "\"";
        if (std::system(command.c_str()) == 0)
            mPath = mDir.getFullPathName().toStdString();
    }
    ~GeneratedImages() { mDir.deleteRecursively(); }
    juce::File mDir;
    std::string mPath;
};

const std::string& Resources()
{
    static const GeneratedImages images;
    return images.mPath;
}

std::map<std::uint32_t, float> gValues;

class Controller : public IParameterController
{
public:
    using IParameterController::IParameterController;
    float GetValue() override { return gValues[mControllerParamId]; }
    void GetData(const void*&, std::uint32_t&) override {}
    std::string GetDataAsString() override { return {}; }
    bool HasName() const override { return false; }
    bool IsDiscrete() const override { return false; }
    int GetNbDiscreteValues() const override { return 0; }
    int GetDiscreteIndex() override { return 0; }
    bool IsResetable() const override { return true; }
    float GetDefaultValue() override { return 0.0f; }
    int GetProcessorParamId() const override { return -1; }
    std::string GetName() const override { return {}; }
    std::string GetDisplayName() override { return {}; }
    std::string GetValueText() override { return {}; }
    std::string GetUnitName() const override { return {}; }
    std::vector<std::string> GetDiscreteValues() const override { return {}; }
    const Velmora::MappingTools::Mapping& GetMapping() const override { return mMapping; }
    bool IsMidiAssignable() const override { return false; }
    bool IsMappable() const override { return false; }
    bool IsAutomatable() const override { return false; }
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
    Velmora::MappingTools::Mapping mMapping;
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

void BM_PaintKnobStripFrame(benchmark::State& state)
{
    EnsureJuce();
    if (Resources().empty())
    {
        state.SkipWithError("image generator failed");
        return;
    }
    Generator generator;
    SliderAttributes attributes;
    attributes.mImageCount = 32;
    Slider knob("knob", attributes, &generator, {1});
    knob.LoadNamedImageStrip("image", Resources() + "/bitmap/dark/100/slider/knob_32.png");
    knob.setBounds(0, 0, 48, 48);
    juce::Image target(juce::Image::ARGB, 48, 48, true);
    int step = 0;
    for (auto _ : state)
    {
        knob.SetValueFromView(static_cast<float>(step++ % 32) / 31.0f);
        juce::Graphics g(target);
        knob.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(target.getPixelAt(24, 24));
    }
}
BENCHMARK(BM_PaintKnobStripFrame);

void BM_PaintImageKeyboard(benchmark::State& state)
{
    EnsureJuce();
    if (Resources().empty())
    {
        state.SkipWithError("image generator failed");
        return;
    }
    Generator generator;
    Keyboard keyboard("kbd", Resources() + "/bitmap/keyboard/100", 100, 48, 25, 1.0f, &generator, false, false);
    keyboard.setBounds(0, 0, 315, 100);
    keyboard.setVisible(true);
    keyboard.BuildKeys();
    juce::Image target(juce::Image::ARGB, 315, 100, true);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        keyboard.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(target.getPixelAt(10, 90));
    }
}
BENCHMARK(BM_PaintImageKeyboard);

void BM_PaintSoftKeyboard88(benchmark::State& state)
{
    EnsureJuce();
    if (Resources().empty())
    {
        state.SkipWithError("image generator failed");
        return;
    }
    Generator generator;
    SoftKeyboard keyboard("sk", &generator, 300, 88, 21, 21, 1);
    const std::string images = Resources() + "/bitmap/softkeyboard/100/";
    keyboard.LoadNamedImage("WhitePressed", images + "white_pressed.png", true);
    keyboard.LoadNamedImage("WhiteReleased", images + "white_released.png", true);
    keyboard.LoadNamedImage("BlackPressed", images + "black_pressed.png", true);
    keyboard.LoadNamedImage("BlackReleased", images + "black_released.png", true);
    keyboard.setBounds(0, 0, 1248, 120);
    keyboard.UpdateAfterChildrenLoading();
    juce::Image target(juce::Image::ARGB, 1248, 120, true);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        keyboard.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(target.getPixelAt(10, 110));
    }
}
BENCHMARK(BM_PaintSoftKeyboard88);

} // namespace
