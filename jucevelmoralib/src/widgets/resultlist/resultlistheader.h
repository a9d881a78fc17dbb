#pragma once

// The header bar above a result list: a title, an optional info text, a label per column and,
// per column, a sort button (picks the sort column, flips its direction, shows the direction
// glyph) and an option button (a popup menu of the column's options). Its columns line up with
// the list's, which lose the scrollbar's width on the right. A subclass fills the columns.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlistattributes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ResultListHeader : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // Option counts from 0.
        virtual void OnColumnOptionChosen(int /*column*/, int /*option*/) {}
        // The column's chosen option and its direction after the click.
        virtual void OnSortRequested(int /*column*/, std::int64_t /*option*/, bool /*descending*/) {}
    };

    // Shows the menu modally and returns the chosen item id (0 when nothing was chosen).
    using MenuRunner = std::function<int(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;

    // Icon-font glyphs of the sort buttons (UTF-8).
    static constexpr const char* kDescendingGlyph = "\xEE\xA4\x86"; // U+E906
    static constexpr const char* kAscendingGlyph = "\xEE\xA4\x93";  // U+E913

    ResultListHeader(const std::string& name, const ResultListAttributes& attributes);
    ~ResultListHeader() override;

    void SelectColumnOption(std::int64_t column, std::int64_t option);
    void SetSortColumn(int sortColumn);

    // The popup of a column's options, as the option button opens it.
    juce::PopupMenu BuildOptionMenu(size_t column) const;
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    // Geometry at the current size: scrollbar allowance, margin, content width, title bottom.
    int GetScrollbarAllowance() const;
    int GetMargin() const;
    int GetContentWidth() const;
    int GetTitleBottom() const;

    std::vector<ResultListColumn>& GetColumns() { return mColumns; }
    std::int64_t GetSortColumn() const { return mSortColumn; }
    float GetReferenceWidth() const { return mReferenceWidth; }
    void SetTitle(const std::string& title) { mTitle = title; }
    void SetInfoText(const std::string& text) { mInfoText = text; }
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    // ---- component overrides (no exception leaves them) ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

protected:
    void ConvertSizesToRatios();
    void SortClicked(size_t column);
    void OptionClicked(size_t column);
    juce::Font HeaderFont(float size);

    std::set<IListener*> mListeners;
    bool mLoaded = false;
    std::string mTitle = "Results";
    std::string mInfoText;
    juce::Colour mTitleColour;
    juce::Colour mLabelColour;
    juce::Colour mLineColour;
    juce::Colour mInfoTextColour;
    juce::Colour mActiveSortColour;
    juce::Colour mInactiveSortColour;
    std::string mFontName;
    float mTitleFontSize;
    float mLabelFontSize;
    bool mSizesAreRatios = false;
    float mScrollbarWidth;
    float mMarginRatio;
    float mReferenceWidth = 0.0f;
    std::int64_t mSortColumn = 0;
    std::vector<ResultListColumn> mColumns;
    MenuRunner mMenuRunner;
    bool mFontErrorLogged = false;
};

} // namespace Velmora::JuceVelmoraLib
