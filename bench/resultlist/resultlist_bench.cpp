// A result list of 10,000 preset rows inside a 400 x 300 zoomable view: painting the visible
// rows at the top and in the middle of the list, a selection far away scrolled into view, an
// arrow-key step with its scroll, and the whole list painted without a view (every row).

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/presetbrowser/browserrows.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlist.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Velmora::JuceVelmoraLib;

constexpr int kRows = 10000;

void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

ResultListAttributes Attributes()
{
    ResultListAttributes a;
    a.backgroundColour = juce::Colour(0xFF202428);
    a.textColour = juce::Colour(0xFFE0E0E0);
    a.fontName = "Roboto-Regular.ttf";
    a.rowFontSize = 13.0f;
    a.rowHeight = 20.0f;
    a.hoverBackgroundColour = juce::Colour(0xFF34404C);
    a.selectedBackgroundColour = juce::Colour(0xFF2070C0);
    a.hoverTextColour = juce::Colour(0xFFFFD060);
    a.selectedTextColour = juce::Colour(0xFFFFFFFF);
    a.secondaryTextColour = juce::Colour(0xFF90A0B0);
    return a;
}

// The rows, the list and (optionally) the zoomable view around it.
struct Fixture
{
    explicit Fixture(bool inView)
    {
        EnsureJuce();
        for (int i = 0; i < kRows; ++i)
            rows.mRows.push_back({"Preset " + std::to_string(i), "Designer " + std::to_string(i % 31)});
        auto owned = std::make_unique<ResultList>("List", Attributes(), &rows);
        list = owned.get();
        list->GetColumns().resize(2);
        list->GetColumns()[0].widthRatio = 0.6f;
        list->GetColumns()[1].widthRatio = 0.4f;
        list->setBounds(0, 0, 400, 100);
        list->UpdateAfterChildrenLoading();
        if (!inView)
        {
            standalone = std::move(owned);
            list->resizedChildren();
            return;
        }
        document.parse<0>(xml.data());
        zoom = ZoomableComponent::Create(document.first_node(), "Zoom", context);
        zoom->setBounds(0, 0, 400, 300);
        zoom->addAndMakeVisible(list);
        zoom->AddSmartChild(owned.release());
        zoom->UpdateAfterChildrenLoading();
        list->InitAfterAllGUILoaded(nullptr);
        list->resizedChildren();
    }
    ~Fixture() { list->stopTimer(ResultList::kClickTimer); }

    SRows<SBrowserRow> rows;
    std::string xml = "<zoomablecomponent attached_comp='List'/>";
    Velmora::XmlDocument document;
    DirovirarizOV::UIBuilderContext context;
    std::unique_ptr<SmartComponent> zoom;
    std::unique_ptr<ResultList> standalone;
    ResultList* list = nullptr;
};

void BM_PaintVisibleRows(benchmark::State& state)
{
    Fixture f(true);
    f.list->SetSelectedRows({static_cast<int>(state.range(0))});
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        f.zoom->paintEntireComponent(g, true);
    }
    state.counters["first_row"] = f.list->GetFirstVisibleRow();
}
BENCHMARK(BM_PaintVisibleRows)->Arg(0)->Arg(kRows / 2)->ArgName("selected");

void BM_SelectAndScroll(benchmark::State& state)
{
    Fixture f(true);
    int row = 0;
    for (auto _ : state)
    {
        row = (row + 3217) % kRows; // far jumps over the whole list
        f.list->SetSelectedRows({row});
    }
}
BENCHMARK(BM_SelectAndScroll);

void BM_ArrowKeyStep(benchmark::State& state)
{
    Fixture f(true);
    f.list->SetSelectedRows({0});
    const juce::KeyPress down(juce::KeyPress::downKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.list->keyPressed(down));
}
BENCHMARK(BM_ArrowKeyStep);

// Without a view the loop visits all 10,000 strips and draws those inside the clip.
void BM_PaintWithoutView(benchmark::State& state)
{
    Fixture f(false);
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        f.list->Paint(g);
    }
}
BENCHMARK(BM_PaintWithoutView);

} // namespace
