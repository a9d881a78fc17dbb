// Building a generated GUI description (about 2,000 components, 300 constants, nested for and
// array expansion), building many siblings below one parent, and constant resolution against
// tables of growing size.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

// The pointer is a function static, so the first call starts JUCE and later calls from the other
// benchmarks do nothing. The object is never deleted, which keeps JUCE up until the process ends
// rather than restarting it between benchmarks. A benchmark must call this before it creates a
// component or an image.
void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

// Fills in the two hooks the builder needs, with no parameters behind them: a component that asks
// for a controller gets null, and rebinding does nothing. The figures therefore hold no controller
// work.
class BenchBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(std::uint32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void Rebind(IParameterController*, std::uint32_t) override {}
};

// For indices up to 899,999 the number keeps six digits, so the names all have eight characters (3
// gives "C100003Z") and none can be found inside another.
std::string ConstantName(int i) { return "C" + std::to_string(100000 + i) + "Z"; }

// 300 constants; 40 panels from a for loop, each with 12 lines of an array replicated 4 times:
// 40 + 40 * 12 * 4 = 1,960 components below the root.
std::string GenerateDescription()
{
    std::string xml = "<rootnode><constants>";
    for (int i = 0; i < 150; ++i)
        xml += "<double name='" + ConstantName(i) + "' value='" + std::to_string(i % 7 + 1) + "'/>";
    // The index runs on from the doubles, so the two groups share no name. The components refer to
    // none of these strings; they only make the table larger.
    for (int i = 150; i < 300; ++i)
        xml += "<string name='" + ConstantName(i) + "' value='v" + std::to_string(i) + "'/>";
    // The knob titles carry all three counters, as in Knob_2_3_4, which keeps them distinct.
    // ROWIDX runs from 1 to 4, so x goes from 10 to 40, and LINE takes y from 10 to 120. Constant
    // 3 has the value 3 % 7 + 1 = 4, so the width expression stands for 4 + 5 = 9.
    xml += "<string name='ROWIDX' value='0'/></constants>"
           "<components x='0' y='0' w='2000' h='2000'>"
           "<for src='PANEL' from='1' to='40'>"
           "<component title='Panel_PANEL' x='0' y='0' w='1000' h='1000'>"
           "<for src='LINE' from='1' to='12'>"
           "<array><replace src='ROWIDX' from='1' to='4'/>"
           "<component title='Knob_PANEL_LINE_ROWIDX' x='ROWIDX*10' y='LINE*10' w='" + ConstantName(3) + "+5' h='8'/>"
           "</array></for></component></for></components></rootnode>";
    return xml;
}

void BM_BuildGeneratedDescription(benchmark::State& state)
{
    EnsureJuce();
    const std::string path = (std::filesystem::temp_directory_path() / "halx_uibuilder_bench_gui.xml").string();
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before BuildUI opens it.
    std::ofstream(path, std::ios::binary) << GenerateDescription();
    std::size_t components = 0;
    for (auto _ : state)
    {
        // A new root for each iteration, so that no build finds the components of the one before.
        // It is declared ahead of the builder, which holds a raw pointer to it and is destroyed
        // first. Creating and destroying the tree are part of the time.
        auto root = std::make_unique<SmartComponent>("root");
        root->setSize(2000, 2000);
        BenchBuilder builder(nullptr, nullptr, root.get(), 0);
        if (!builder.BuildUI(path, "", false))
            state.SkipWithError(builder.GetLastError().c_str());
        // Copied out here because the builder, and its context with it, ends with the iteration
        // while the counter is set after the loop.
        components = builder.GetContext().mComponents.size();
        benchmark::DoNotOptimize(components);
    }
    state.counters["components"] = static_cast<double>(components);
    std::remove(path.c_str());
}
BENCHMARK(BM_BuildGeneratedDescription)->Unit(benchmark::kMillisecond);

// N siblings below the root, each placed after the previous one (the "PXE" keyword); the time
// per component should not grow with N.
void BM_BuildSiblings(benchmark::State& state)
{
    EnsureJuce();
    const auto count = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "halx_uibuilder_bench_siblings.xml").string();
    std::ofstream(path, std::ios::binary)
        << "<rootnode><components x='0' y='0' w='PW' h='PH'><for src='K' from='1' to='" + std::to_string(count) +
               "'><component title='S_K' x='PXE\\1000000' y='0' w='1' h='1'/></for></components></rootnode>";
    for (auto _ : state)
    {
        auto root = std::make_unique<SmartComponent>("root");
        root->setSize(100, 100);
        BenchBuilder builder(nullptr, nullptr, root.get(), 0);
        if (!builder.BuildUI(path, "", false))
            state.SkipWithError(builder.GetLastError().c_str());
        benchmark::DoNotOptimize(builder.GetContext().mComponents.size());
    }
    state.SetComplexityN(count);
    // The two flags turn the count into seconds per component: iterations times count over the
    // elapsed time, inverted. A build of 1,000 siblings that takes 50 ms shows as 50 microseconds.
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::remove(path.c_str());
}
// (A description holds at most UIBuilderContext::kMaxSiblingComponents siblings below one parent.)
BENCHMARK(BM_BuildSiblings)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// The first paint of the largest descriptions the builder accepts: the most siblings below one
// parent, and the most components in all as groups of the most siblings (painted into an image
// at 1200 x 780, as an editor's first paint). Building is outside the timing.
void BM_FirstPaintAtTheBound(benchmark::State& state)
{
    EnsureJuce();
    const int siblings = UIBuilderContext::kMaxSiblingComponents;
    // Each group costs its siblings plus the group component itself, hence the + 1, and the
    // division rounds down to stay within the bound. With made-up bounds of 10 siblings and 100
    // components, 100 / 11 gives 9 groups and 99 components.
    const int groups = state.range(0) == 0 ? 0 : static_cast<int>(UIBuilderContext::kMaxComponents) / (siblings + 1);
    const std::string leaves = "<for src='K' from='1' to='" + std::to_string(siblings) +
                               "'><component title='C_Q_K' x='0' y='0' w='1' h='1'/></for>";
    // The leaf titles contain Q, so the case without groups still needs a loop to define it; it
    // runs once and adds no component. With groups, Q keeps the leaf titles of different groups
    // apart.
    const std::string body = groups == 0 ? "<for src='Q' from='1' to='1'>" + leaves + "</for>"
                                         : "<for src='Q' from='1' to='" + std::to_string(groups) +
                                               "'><component title='G_Q' x='0' y='0' w='100' h='100'>"
                                               "<components x='0' y='0' w='100' h='100'>" + leaves +
                                               "</components></component></for>";
    const std::string path = (std::filesystem::temp_directory_path() / "halx_uibuilder_bench_paint.xml").string();
    std::ofstream(path, std::ios::binary) << "<rootnode><components x='0' y='0' w='PW' h='PH'>" + body +
                                                 "</components></rootnode>";
    auto root = std::make_unique<SmartComponent>("root");
    root->setSize(1200, 780);
    BenchBuilder builder(nullptr, nullptr, root.get(), 0);
    if (!builder.BuildUI(path, "", false))
        state.SkipWithError(builder.GetLastError().c_str());
    for (auto _ : state)
    {
        // Every iteration paints the same tree into a new, cleared image, so allocating and
        // clearing the image count towards the time.
        juce::Image image(juce::Image::ARGB, 1200, 780, true);
        juce::Graphics graphics(image);
        root->paintEntireComponent(graphics, true);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
    state.counters["components"] = static_cast<double>(builder.GetContext().mComponentCount);
    std::remove(path.c_str());
}
// Argument 0 puts all siblings straight below the root; 1 builds the groups.
BENCHMARK(BM_FirstPaintAtTheBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResolveConstants(benchmark::State& state)
{
    StringConstants constants;
    for (int i = 0; i < state.range(0); ++i)
        constants[ConstantName(i)] = "value" + std::to_string(i);
    // The text names one constant, from the middle of the index range: with 16 entries that is
    // C100008Z, whose value is "value8". Its length is the same for every table size, so only the
    // table grows.
    const std::string text = "prefix_" + ConstantName(static_cast<int>(state.range(0) / 2)) + "_suffix";
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolveConstants(text, constants));
    state.SetComplexityN(state.range(0));
}
// The sizes are 16, 64, 256, 1024 and 4096, and the fit takes the table size as its N.
BENCHMARK(BM_ResolveConstants)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

} // namespace
