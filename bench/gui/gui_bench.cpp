// Signal emission into many slots, painting a large component tree into an image, and a full
// re-layout of that tree on resize.

#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

// Covers two separate costs: sending a signal through named connections, and handling a large
// component tree. BM_EmitToSlots registers a signal and slots by name, joins them with
// SignalConnector and then times bare emissions. The other two benchmarks each build their own
// tree with MakeTree outside the timed loop; one paints it into an image, the other changes the
// root's size. EnsureJuce has to run before a tree is made.
void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

class Source : public Signals
{
};
class Destination : public Slots
{
};

void BM_EmitToSlots(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Source source;
    SignalDouble signal;
    source.RegisterSignal("Value", &signal);
    std::vector<std::unique_ptr<Destination>> destinations;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        destinations.push_back(std::make_unique<Destination>());
        destinations.back()->RegisterSlotDouble("Apply", [&sum](double v) { sum += v; });
        // The connector is a temporary, gone after this statement, while the connection it made
        // stays for the loop below. Both names must match the registered ones.
        SignalConnector(&source, destinations.back().get()).Connect("Value", "Apply");
    }
    for (auto _ : state)
    {
        // One emission runs all connected slots: with 1000 destinations it adds 500 to sum.
        signal(0.5);
        benchmark::DoNotOptimize(sum);
    }
    // Counts deliveries, not emissions, so the rates for 1, 10 and 1000 slots can be compared.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EmitToSlots)->Arg(1)->Arg(10)->Arg(1000);

// A root of 1600 x 1000 with 50 panels of 39 children each (2,000 components), every one with a
// background, a border and a text.
std::unique_ptr<SmartComponent> MakeTree()
{
    auto root = std::make_unique<SmartComponent>("root");
    root->setBounds(0, 0, 1600, 1000);
    for (int p = 0; p < 50; ++p)
    {
        auto* panel = new SmartComponent("panel" + std::to_string(p));
        // This makes the panel part of JUCE's painting tree, which takes no ownership;
        // AddSmartChild below is the separate step that hands the panel to the root.
        root->addAndMakeVisible(panel);
        // Ten columns and five rows fill the root exactly. Panel 37, for example, lands at 1120,
        // 600.
        panel->setBounds((p % 10) * 160, (p / 10) * 200, 160, 200);
        panel->SetBackgroundColour(juce::Colour(0xFF203040u));
        root->AddSmartChild(panel);
        for (int c = 0; c < 39; ++c)
        {
            std::string name = "c";
            name += std::to_string(p);
            name += '_';
            name += std::to_string(c);
            auto* child = new SmartComponent(name);
            panel->addAndMakeVisible(child);
            // Three columns and thirteen rows: the last child, 38, sits at 106, 180 and ends at
            // 156, 194, inside the 160 x 200 panel.
            child->setBounds((c % 3) * 53, (c / 3) * 15, 50, 14);
            child->SetBackgroundColour(juce::Colour(0xFF406080u));
            child->SetBorder(true);
            child->SetBorderColour(juce::Colours::white);
            std::string text = "knob ";
            text += std::to_string(c);
            child->SetText(text);
            // Called once the bounds, border and text are all set.
            child->UpdateDrawablesBounds();
            panel->AddSmartChild(child);
        }
        panel->UpdateDrawablesBounds();
    }
    return root;
}

void BM_PaintTree(benchmark::State& state)
{
    EnsureJuce();
    std::unique_ptr<SmartComponent> root = MakeTree();
    juce::Image image(juce::Image::ARGB, root->getWidth(), root->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics graphics(image);
        root->paintEntireComponent(graphics, true);
    }
    // 50 panels and their 50 * 39 children; the root is not counted.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_PaintTree)->Unit(benchmark::kMillisecond);

void BM_RelayoutOnResize(benchmark::State& state)
{
    EnsureJuce();
    std::unique_ptr<SmartComponent> root = MakeTree();
    bool large = false;
    for (auto _ : state)
    {
        // JUCE skips the resize when the size is unchanged, so the two sizes alternate. The tree
        // starts small, which makes the very first pass a real change too.
        large = !large;
        root->setSize(large ? 2400 : 1600, large ? 1500 : 1000);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_RelayoutOnResize)->Unit(benchmark::kMicrosecond);

} // namespace
