// Painting a knob of the generated 32-frame strip at a new frame each time, and painting whole
// keyboards: the image keyboard of the generated key folder (25 keys) and an 88-key drawn
// keyboard.

#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/widgets/keyboards/softkeyboard.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;

// The generated images, drawn once per run into a temporary folder removed at exit.
struct GeneratedImages
{
    // Picks a folder name not yet in use and runs the generator into it. mPath is filled only when
    // the command returns 0, so an empty mPath is the failure sign that the benchmarks check.
    GeneratedImages()
        : mDir(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("sliderkeyboard_bench", ""))
    {
        mDir.createDirectory();
        // Both paths are quoted because the shell would otherwise split them at spaces.
        const std::string command =
            std::string("\"") + HALX_IMAGEGEN + "\" --out \"" + mDir.getFullPathName().toStdString() + "\"";
        if (std::system(command.c_str()) == 0)
            mPath = mDir.getFullPathName().toStdString();
    }
    // Runs even after a failed generation, so a partly filled folder goes too.
    ~GeneratedImages() { mDir.deleteRecursively(); }
    juce::File mDir;
    std::string mPath;
};

// The generator runs on the first call; later calls return the same string. The static object
// lives until the process exits, so the files stay in place for all the benchmarks.
const std::string& Resources()
{
    static const GeneratedImages images;
    return images.mPath;
}

BenchParams gParams;

// Resetable values; a notified write updates the view.
const BenchParamOptions kOptions{.resetable = true, .notifyOnSetValue = true};

void BM_PaintKnobStripFrame(benchmark::State& state)
{
    EnsureJuce();
    // Without images the benchmark reports an error and returns before its loop, instead of timing
    // a paint with nothing loaded.
    if (Resources().empty())
    {
        state.SkipWithError("image generator failed");
        return;
    }
    BenchParamGenerator generator(gParams, kOptions);
    SliderAttributes attributes;
    // Must agree with the number of frames in the strip loaded below and with the step arithmetic
    // in the loop.
    attributes.mImageCount = 32;
    Slider knob("knob", attributes, &generator, {1});
    knob.LoadNamedImageStrip("image", Resources() + "/bitmap/dark/100/slider/knob_32.png");
    knob.setBounds(0, 0, 48, 48);
    juce::Image target(juce::Image::ARGB, 48, 48, true);
    int step = 0;
    for (auto _ : state)
    {
        // Gives 32 evenly spaced values: step 0 is 0, step 31 is 1 and step 32 is 0 again.
        // Consecutive passes therefore never ask for the same value.
        knob.SetValueFromView(static_cast<float>(step++ % 32) / 31.0f);
        juce::Graphics g(target);
        // Passing false makes JUCE apply the component's own alpha level.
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
    BenchParamGenerator generator(gParams, kOptions);
    Keyboard keyboard("kbd", Resources() + "/bitmap/keyboard/100", 100, 48, 25, 1.0f, &generator, false, false);
    keyboard.setBounds(0, 0, 315, 100);
    keyboard.setVisible(true);
    // Done once before the loop, after the bounds are set, so building the keys is not counted as
    // painting.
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
    BenchParamGenerator generator(gParams, kOptions);
    SoftKeyboard keyboard("sk", &generator, 300, 88, 21, 21, 1);
    const std::string images = Resources() + "/bitmap/softkeyboard/100/";
    // The four images are loaded under their names before UpdateAfterChildrenLoading is called.
    keyboard.LoadNamedImage("WhitePressed", images + "white_pressed.png", true);
    keyboard.LoadNamedImage("WhiteReleased", images + "white_released.png", true);
    keyboard.LoadNamedImage("BlackPressed", images + "black_pressed.png", true);
    keyboard.LoadNamedImage("BlackReleased", images + "black_released.png", true);
    // An 88-key piano has 52 white keys, and 52 * 24 = 1248.
    keyboard.setBounds(0, 0, 1248, 120);
    keyboard.UpdateAfterChildrenLoading();
    juce::Image target(juce::Image::ARGB, 1248, 120, true);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        keyboard.paintEntireComponent(g, false);
        // Reading a pixel back uses the painted result.
        benchmark::DoNotOptimize(target.getPixelAt(10, 110));
    }
}
BENCHMARK(BM_PaintSoftKeyboard88);

} // namespace
