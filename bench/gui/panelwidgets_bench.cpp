// The panel widgets' repeated work: one frame of a sliding tab change (the pages moved and the
// panel repainted), a level meter's paint, and the log view's line tokeniser and line hand-over.

#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/developer/loggeroutputview.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"
#include "jucevelmoralib/src/widgets/indicators/vumeter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;

BenchParams gParams;

// Resetable values, discrete ones with pages for values; a notified write updates the view.
const BenchParamOptions kOptions{.resetable = true, .notifyOnSetValue = true, .discreteValueText = "page"};

// A 600 x 400 page of 60 labelled, bordered controls.
SmartComponent* MakePage(SmartComponent& parent, int index)
{
    auto* page = new SmartComponent("page" + std::to_string(index));
    parent.addAndMakeVisible(page);
    page->setBounds(0, 0, 600, 400);
    page->SetBackgroundColour(juce::Colour(0xFF202830u + static_cast<juce::uint32>(index) * 0x101010u));
    parent.AddSmartChild(page);
    for (int c = 0; c < 60; ++c)
    {
        auto* control = new SmartComponent("control" + std::to_string(index) + "_" + std::to_string(c));
        page->addAndMakeVisible(control);
        control->setBounds((c % 6) * 100 + 5, (c / 6) * 40 + 5, 90, 30);
        control->SetBackgroundColour(juce::Colour(0xFF406080u));
        control->SetBorder(true);
        control->SetBorderColour(juce::Colours::white);
        control->SetText("knob " + std::to_string(c));
        control->UpdateDrawablesBounds();
        page->AddSmartChild(control);
    }
    page->UpdateDrawablesBounds();
    return page;
}

// One frame of a horizontal slide between two full pages: both pages move, then the panel is
// painted as its repaint would. A finished slide starts again the other way.
void BM_TabSlideFrame(benchmark::State& state)
{
    EnsureJuce();
    constexpr std::uint32_t kParam = 1;
    gParams.values[kParam] = 0.0f;
    gParams.discreteCounts[kParam] = 2;
    BenchParamGenerator generator(gParams, kOptions);
    SmartComponent panel("panel");
    panel.setBounds(0, 0, 600, 400);
    SmartComponent* first = MakePage(panel, 0);
    SmartComponent* second = MakePage(panel, 1);
    SlidingTabbedGroupControlled group("tabs", &generator, kParam);
    group.AddConnection(nullptr, first, nullptr);
    group.AddConnection(nullptr, second, nullptr);
    group.SetSlideTime(500);
    group.SetHorizontalSliding(true);
    group.SetActiveTab(0, false); // the first page is on show
    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    for (auto _ : state)
    {
        if (!group.IsSliding())
        {
            gParams.values[kParam] = group.GetCurrentIndex() == 0 ? 1.0f : 0.0f;
            group.UpdateViewFromModel(kParam);
        }
        group.timerCallback();
        juce::Graphics graphics(image);
        panel.paintEntireComponent(graphics, true);
    }
    group.stopTimer();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabSlideFrame)->Unit(benchmark::kMicrosecond);

// A vertical 24 x 300 meter (filled bar, with and without its peak marker) at a moving level.
void BM_VuMeterPaint(benchmark::State& state)
{
    EnsureJuce();
    constexpr std::uint32_t kParam = 2;
    BenchParamGenerator generator(gParams, kOptions);
    VuMeter::Settings settings;
    settings.showPeak = state.range(0) != 0;
    settings.goBackToZero = !settings.showPeak;
    VuMeter meter("meter", settings, &generator, kParam);
    meter.setBounds(0, 0, 24, 300);
    meter.SetBackgroundColour(juce::Colour(0xFF101010u));
    meter.SetForegroundColour(juce::Colour(0xFF30D050u));
    meter.UpdateAfterChildrenLoading();
    meter.stopTimer();
    juce::Image image(juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    int tick = 0;
    for (auto _ : state)
    {
        gParams.values[kParam] = 0.05f + 0.9f * static_cast<float>(tick++ % 50) / 50.0f;
        meter.UpdateViewFromModel(kParam);
        juce::Graphics graphics(image);
        meter.paintEntireComponent(graphics, true);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VuMeterPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

std::string LogLine(int i)
{
    static const char* const kLevels[] = {"debug", "info", "notice", "warning", "error"};
    return "2026-12-27 01:40:00.123 [gui] " + std::string(kLevels[i % 5]) +
           " : Tabbed group tabs switched to page " + std::to_string(i % 7) + " after a click\r\n";
}

// Colouring a log of n lines: every token of the document, as the editor reads them when it
// paints.
void BM_LoggerTokenise(benchmark::State& state)
{
    EnsureJuce();
    const int lines = static_cast<int>(state.range(0));
    juce::String text;
    for (int i = 0; i < lines; ++i)
        text << LogLine(i);
    juce::CodeDocument document;
    document.replaceAllContent(text);
    LoggerOutputView::CodeTok tokeniser;
    for (auto _ : state)
    {
        juce::CodeDocument::Iterator source(document);
        int tokens = 0;
        while (!source.isEOF())
        {
            benchmark::DoNotOptimize(tokeniser.readNextToken(source));
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * text.getNumBytesAsUTF8());
}
BENCHMARK(BM_LoggerTokenise)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 100 lines written by the logger's side of the queue and inserted by the message thread's
// drain into an empty view.
void BM_LoggerHandOver(benchmark::State& state)
{
    EnsureJuce();
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i)
        lines.push_back(LogLine(i));
    LoggerOutputView view("log");
    view.setBounds(0, 0, 800, 400);
    LoggerLineQueue& queue = LoggerLineQueue::Instance();
    for (auto _ : state)
    {
        for (const std::string& line : lines)
            queue.Write(line);
        view.DrainPendingLines();
        state.PauseTiming();
        view.GetDocument().replaceAllContent({});
        view.GetDocument().clearUndoHistory();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_LoggerHandOver)->Unit(benchmark::kMicrosecond);

} // namespace
