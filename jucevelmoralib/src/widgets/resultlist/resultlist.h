#pragma once

// The multi-column list of the GUI library: one text per column for each row of a row source,
// hover, focus and multi-row selection, single and double clicks applied 400 ms after the
// release, arrow keys that wrap, Delete, and scrolling inside an enclosing zoomable view. A
// subclass creates it, owns the rows and fills the columns; it paints only the visible rows.

#include "basictools/platform/clock.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/presetbrowser/isrows.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlistattributes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ZoomableComponent;

class ResultList : public SmartComponent, public juce::MultiTimer
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnRowActivated(int row, bool singleClick) = 0;
        virtual void OnDeleteRequested(const std::vector<int>& rows) = 0;
        virtual void OnRowMoved(int /*targetRow*/, int /*sourceRow*/, bool /*flag*/) {}
        virtual void OnSelectionChanged(const std::vector<int>& /*rows*/) {}
    };

    // Click kinds of OnRowClicked.
    static constexpr int kDoubleClick = 0;
    static constexpr int kSingleClick = 1;
    static constexpr int kRightClick = 2;
    static constexpr int kClickTimer = 0;
    static constexpr int kClickDelayMs = 400;
    static constexpr int kUnlimited = std::numeric_limits<int>::max();

    ResultList(const std::string& name, const ResultListAttributes& attributes, ISRows* rows);
    ~ResultList() override;

    void SetSelectedRows(const std::vector<int>& rows);
    // -1 removes the focus mark.
    void SetFocusedRow(int row);
    void AddRowToSelection(int row);
    void SelectRangeToRow(int row);
    void ClearSelection();
    void ToggleRowSelection(int row);
    // -1 above the list or below the spare row; the row count names the spare row.
    int GetRowAtY(int y) const;
    void ScrollToRow(int row, int margin, int maxSpeed);
    int GetFirstVisibleRow() const;
    // The end of the painted range, exclusive.
    int GetLastVisibleRow() const;
    void LayOutColumns(int contentWidth, int startX);
    static void LayOutColumns(std::vector<ResultListColumn>& columns, int contentWidth, int startX);

    // Geometry at the current width: row height (at least 1), margin and content width.
    int GetRowHeight() const;
    int GetMargin() const;
    int GetContentWidth() const;
    juce::Rectangle<int> GetRowStrip(int row) const;
    int GetRowCount() const { return mRows != nullptr ? mRows->GetRowCount() : 0; }

    const std::vector<int>& GetSelection() const { return mSelection; }
    int GetHoveredRow() const { return mHoveredRow; }
    int GetFocusedRow() const { return mFocusedRow; }
    int GetClickedRow() const { return mClickedRow; }
    std::vector<ResultListColumn>& GetColumns() { return mColumns; }
    ZoomableComponent* GetViewportHolder() const { return mViewportHolder; }
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void SetMultiSelectionEnabled(bool enabled) { mMultiSelection = enabled; }
    void SetDeleteKeyEnabled(bool enabled) { mDeleteKeyEnabled = enabled; }
    void SetSuppressAutoScroll(bool suppress) { mSuppressAutoScroll = suppress; }

    // ---- component overrides (no exception leaves them) ----
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;

    // ---- own virtual operations ----
    virtual void OnRowClicked(int kind);
    virtual bool IsRowEnabled(int /*row*/) { return true; }
    virtual void NotifyDeleteRequested(const std::vector<int>& rows);
    virtual void NotifyRowMoved(int targetRow, int sourceRow, bool flag);
    virtual void NotifyRowActivated(int row, bool singleClick);
    virtual void NotifySelectionChanged(const std::vector<int>& rows);

    void timerCallback(int timerID) override;

protected:
    // The font sizes become fractions of the width once the width is positive.
    void ConvertSizesToRatios();
    void FindViewportHolder();
    void RepaintRow(int row);
    juce::Font RowFont();
    template <class Call>
    void ForEachListener(Call&& call)
    {
        const std::set<IListener*> listeners = mListeners; // a listener may leave during the call
        for (IListener* listener : listeners)
            call(listener);
    }

    std::set<IListener*> mListeners;
    ISRows* mRows;
    bool mLoaded = false;
    Platform::Ticks mLastClickTime;
    bool mRightButtonClick = false;
    int mClickedRow = -1;
    int mClickX = 0;
    bool mDoubleClick = false;
    // The modifier keys of the accepted release (none after an arrow key).
    juce::ModifierKeys mClickModifiers;
    juce::Colour mHoverTextColour;
    juce::Colour mSelectedTextColour;
    juce::Colour mSecondaryTextColour;
    juce::Colour mHoverBackgroundColour;
    juce::Colour mSelectedBackgroundColour;
    juce::Colour mLineColour;
    std::string mFontName;
    float mFontSize;
    float mRowHeight;
    bool mSizesAreRatios = false;
    float mMarginRatio;
    bool mMultiSelection = true;
    bool mDeleteKeyEnabled = true;
    std::vector<int> mSelection;
    int mHoveredRow = -1;
    int mFocusedRow = -1;
    std::vector<ResultListColumn> mColumns;
    ZoomableComponent* mViewportHolder = nullptr;
    bool mSuppressAutoScroll = false;
    bool mInLayout = false;
    bool mFontErrorLogged = false;
    DirovirarizOV::SignalVoid mSignalListChanged;
    DirovirarizOV::SignalVoid mSignalListDoubleClicked;
};

} // namespace Velmora::JuceVelmoraLib
