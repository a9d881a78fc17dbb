#pragma once

// A result list over the preset browser's display rows, a hand-set clock for the click delay,
// and a listener that records what the list tells.

#include "../../tests/widgettestsupport.h"

#include "basictools/platform/clock.h"
#include "jucevelmoralib/src/presetbrowser/browserrows.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlist.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlistattributes.h"

#include <memory>
#include <string>
#include <vector>

namespace ResultListTest {

using namespace Velmora::JuceVelmoraLib;

// The steady clock of the click delay, moved by the test.
struct HandClock
{
    HandClock()
    {
        sNow = 1000 * Velmora::Platform::kTicksPerSecond;
        Velmora::Platform::SetTickSources(&Now, nullptr);
    }
    ~HandClock() { Velmora::Platform::SetTickSources(nullptr, nullptr); }
    void Advance(int ms) { sNow += ms * Velmora::Platform::kTicksPerMillisecond; }
    static Velmora::Platform::Ticks Now() { return sNow; }
    static inline Velmora::Platform::Ticks sNow = 0;
};

inline ResultListAttributes Attributes()
{
    ResultListAttributes a;
    a.backgroundColour = juce::Colour(0xFF202428);
    a.titleColour = juce::Colour(0xFFFFFFFF);
    a.textColour = juce::Colour(0xFFE0E0E0);
    a.lineColour = juce::Colour(0xFF808890);
    a.fontName = "Roboto-Regular.ttf";
    a.titleFontSize = 16.0f;
    a.labelFontSize = 12.0f;
    a.rowFontSize = 13.0f;
    a.scrollbarWidth = 12.0f;
    a.rowHeight = 20.0f;
    a.marginRatio = 0.05f;
    a.hoverBackgroundColour = juce::Colour(0xFF34404C);
    a.selectedBackgroundColour = juce::Colour(0xFF2070C0);
    a.hoverTextColour = juce::Colour(0xFFFFD060);
    a.selectedTextColour = juce::Colour(0xFFFFFFFF);
    a.secondaryTextColour = juce::Colour(0xFF90A0B0);
    return a;
}

// Rows named "Preset <i>" with the designer "Designer <i % 7>".
inline void FillRows(SRows<SBrowserRow>& rows, int count)
{
    rows.mRows.clear();
    for (int i = 0; i < count; ++i)
        rows.mRows.push_back({"Preset " + std::to_string(i), "Designer " + std::to_string(i % 7)});
}

// A list over the rows with a name column and a detail column, loaded at the width.
inline std::unique_ptr<ResultList> MakeList(ISRows* rows, int width, const ResultListAttributes& attributes = Attributes())
{
    auto list = std::make_unique<ResultList>("List", attributes, rows);
    list->GetColumns().resize(2);
    list->GetColumns()[0].widthRatio = 0.6f;
    list->GetColumns()[0].indentRatio = 0.02f;
    list->GetColumns()[1].widthRatio = 0.4f;
    list->GetColumns()[1].justification = juce::Justification::centredRight;
    list->setBounds(0, 0, width, 100);
    list->UpdateAfterChildrenLoading();
    list->resizedChildren();
    return list;
}

struct Recorder : ResultList::IListener
{
    void OnRowActivated(int row, bool single) override
    {
        log.push_back("activated " + std::to_string(row) + (single ? " single" : " double"));
    }
    void OnDeleteRequested(const std::vector<int>& rows) override { log.push_back("delete " + Join(rows)); }
    void OnSelectionChanged(const std::vector<int>& rows) override { log.push_back("selection " + Join(rows)); }
    static std::string Join(const std::vector<int>& rows)
    {
        std::string text = "{";
        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (i > 0)
                text += ",";
            text += std::to_string(rows[i]);
        }
        return text + "}";
    }
    std::vector<std::string> log;
};

} // namespace ResultListTest
