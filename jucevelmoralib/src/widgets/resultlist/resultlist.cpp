/*
 * Draws a table of rows whose texts come from a row source, and turns mouse and key input into
 * selection changes, listener calls and signals. A mouse release or an arrow key only records the
 * row and starts a timer; when it fires, OnRowClicked changes the selection and notifies. Row
 * height and font size start as pixels and become fractions of the width once the list is loaded
 * and has a width, so the table scales with it. The list sets its own height and relies on an
 * enclosing zoomable view for scrolling and for knowing which rows to paint.
 */
#include "jucevelmoralib/src/widgets/resultlist/resultlist.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

// The row source is not owned and may be null: the list then paints backgrounds and lines but no
// text, and a plain click activates nothing.
ResultList::ResultList(const std::string& name, const ResultListAttributes& attributes, ISRows* rows)
    : SmartComponent(name)
    , mRows(rows)
    , mLastClickTime(Platform::SteadyTicks())
    , mHoverTextColour(attributes.hoverTextColour)
    , mSelectedTextColour(attributes.selectedTextColour)
    , mSecondaryTextColour(attributes.secondaryTextColour)
    , mHoverBackgroundColour(attributes.hoverBackgroundColour)
    , mSelectedBackgroundColour(attributes.selectedBackgroundColour)
    , mLineColour(attributes.lineColour)
    , mFontName(attributes.fontName)
    , mFontSize(attributes.rowFontSize)
    , mRowHeight(attributes.rowHeight)
    , mMarginRatio(attributes.marginRatio)
{
    SetBackgroundColour(attributes.backgroundColour);
    SetTextColour(attributes.textColour);
    setWantsKeyboardFocus(true);
    RegisterSignal("ListChanged", &mSignalListChanged);
    RegisterSignal("ListDoubleClicked", &mSignalListDoubleClicked);
    // Builds one slot for each colour member. The member pointer is captured by value because
    // colourSlot itself is gone when the slot is called.
    auto colourSlot = [this](juce::Colour ResultList::*member) {
        return [this, member](const std::string& text) {
            this->*member = ColourFromHexString(text);
            repaint();
        };
    };
    RegisterSlotString("SetTextHoverColor", colourSlot(&ResultList::mHoverTextColour));
    RegisterSlotString("SetTextActiveColor", colourSlot(&ResultList::mSelectedTextColour));
    RegisterSlotString("SetBgActiveColor", colourSlot(&ResultList::mSelectedBackgroundColour));
}

ResultList::~ResultList()
{
    // Done here, while the colour members that the slots write to and this class's timerCallback
    // still exist.
    ReleaseSlotTracking();
    stopTimer(kClickTimer);
}

// ---- geometry -----------------------------------------------------------------------------

int ResultList::GetRowHeight() const
{
    // 25 pixels at a width of 400 are kept as 0.0625, which gives 50 at a width of 800. Fractions
    // of a pixel are cut off, so a width of 410 still gives 25.
    const float pixels = mSizesAreRatios ? static_cast<float>(getWidth()) * mRowHeight : mRowHeight;
    // A row is never thinner than a pixel: the row height divides every hit test.
    return std::max(1, static_cast<int>(pixels));
}

int ResultList::GetMargin() const
{
    // The margin is a fraction of the width from the start, so ConvertSizesToRatios leaves it out.
    return static_cast<int>(static_cast<float>(getWidth()) * mMarginRatio);
}

int ResultList::GetContentWidth() const
{
    return getWidth() - 2 * GetMargin();
}

juce::Rectangle<int> ResultList::GetRowStrip(int row) const
{
    const int h = GetRowHeight();
    return {GetMargin(), row * h, GetContentWidth(), h};
}

void ResultList::ConvertSizesToRatios()
{
    // Must take effect only once, since a second division would shrink the ratios again. Without a
    // width there is nothing to divide by, so the pixel sizes stay and a later layout tries again.
    if (mSizesAreRatios || getWidth() <= 0)
        return;
    const float width = static_cast<float>(getWidth());
    mFontSize /= width;
    mRowHeight /= width;
    mSizesAreRatios = true;
}

int ResultList::GetRowAtY(int y) const
{
    // The row just past the last one is a valid result, because resizedChildren leaves one spare
    // row at the bottom. With 3 rows of 20 pixels, y = 65 gives 3 and y = 85 gives -1. Callers
    // that need a real row must check against the count themselves.
    const int r = y / GetRowHeight();
    return r < 0 || r > GetRowCount() ? -1 : r;
}

int ResultList::GetFirstVisibleRow() const
{
    const int count = GetRowCount();
    if (mViewportHolder == nullptr)
        return 0;
    // Starts one row above the top of the view: scrolled to 100 with rows of 20, v is 5 and the
    // result 4. A position outside the list falls back to 0.
    int v = mViewportHolder->GetViewport().getViewPositionY() / GetRowHeight();
    if (v < 0 || v > count)
        v = -1;
    return std::clamp(v - 1, 0, count);
}

int ResultList::GetLastVisibleRow() const
{
    const int count = GetRowCount();
    if (mViewportHolder == nullptr)
        return count;
    const VelmoraViewport& viewport = mViewportHolder->GetViewport();
    // The result is an exclusive end. A view at 100 with a height of 200 ends at pixel 299, in row
    // 14 of 20 pixels, so 15 is returned. The - 1 keeps a row that begins right below the view
    // from counting.
    int v = (viewport.getViewPositionY() + viewport.getViewHeight() - 1) / GetRowHeight();
    if (v < 0 || v > count)
        v = -1;
    // A position outside the list gives 0, which makes the range for painting empty.
    if (v == -1)
        return 0;
    return v >= count ? count : v + 1;
}

void ResultList::LayOutColumns(std::vector<ResultListColumn>& columns, int contentWidth, int startX)
{
    int x = startX;
    for (ResultListColumn& column : columns)
    {
        // A content width of 400 from x = 10 with ratios 0.5 and 0.125 gives a width of 200, text
        // from 60 and 150 wide, and the next column at 210. Widths are rounded down, so a few
        // pixels may stay free on the right.
        const int width = static_cast<int>(static_cast<float>(contentWidth) * column.widthRatio);
        const int indent = static_cast<int>(static_cast<float>(contentWidth) * column.indentRatio);
        column.x = x;
        column.width = width;
        column.textX = x + indent;
        column.textWidth = width - indent;
        x += width;
    }
}

void ResultList::LayOutColumns(int contentWidth, int startX)
{
    LayOutColumns(mColumns, contentWidth, startX);
}

void ResultList::ScrollToRow(int row, int margin, int maxSpeed)
{
    if (mViewportHolder == nullptr)
        return;
    // A row outside the list scrolls to the top; the spare row after the last is allowed.
    const int y = row >= 0 && row <= GetRowCount() ? row * GetRowHeight() : 0;
    VelmoraViewport& viewport = mViewportHolder->GetViewport();
    // autoScroll expects a position relative to the visible area and moves only when it lies
    // within margin of an edge. Row 10 of 20 pixels in a view scrolled to 100 is passed as 200 -
    // 100 = 100.
    viewport.autoScroll(-viewport.getViewPositionX(), y - viewport.getViewPositionY(), margin, maxSpeed);
}

// ---- selection ----------------------------------------------------------------------------

void ResultList::SetSelectedRows(const std::vector<int>& rows)
{
    const int margin = 3 * GetRowHeight();
    // An empty selection goes to the top, and one new row is brought into view. Several rows, or
    // the row that is already the only selected one, leave the view where it is. The test needs
    // the old selection, so mSelection is replaced only afterwards.
    if (rows.empty())
        ScrollToRow(0, margin, kUnlimited);
    else if (rows.size() == 1 && !(mSelection.size() == 1 && mSelection.front() == rows.front()))
        ScrollToRow(rows.front(), margin, kUnlimited);
    mSelection = rows;
    if (!mSelection.empty())
        mFocusedRow = -1;
    repaint();
}

void ResultList::SetFocusedRow(int row)
{
    // -1 removes the focus without scrolling. The selection is left as it is.
    mFocusedRow = row;
    if (row >= 0)
        ScrollToRow(row, 3 * GetRowHeight(), kUnlimited);
    repaint();
}

void ResultList::AddRowToSelection(int row)
{
    // Keeps the selection free of duplicates and of rows outside the list. Rows stay in the order
    // they were added, so the last element is the newest, which range selection and the arrow keys
    // start from.
    if (row < 0 || row >= GetRowCount() || std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end())
        return;
    mSelection.push_back(row);
    repaint();
}

void ResultList::SelectRangeToRow(int row)
{
    if (mSelection.empty())
        return;
    // Read before the list is cleared. With {2} selected, row 5 gives 2 to 5. Rows are added
    // upwards in both directions, so the highest one becomes the next anchor: a following call
    // with row 3 selects 3 to 5.
    const int anchor = mSelection.back();
    mSelection.clear();
    for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i)
        AddRowToSelection(i);
    repaint();
}

void ResultList::ClearSelection()
{
    mSelection.clear();
    mFocusedRow = -1;
    repaint();
}

void ResultList::ToggleRowSelection(int row)
{
    // Taking a row out makes the one added before it the last element if it was the newest, and so
    // the new anchor for ranges. Adding goes through AddRowToSelection and its range check.
    const auto found = std::find(mSelection.begin(), mSelection.end(), row);
    if (found == mSelection.end())
        AddRowToSelection(row);
    else
        mSelection.erase(found);
    repaint();
}

// ---- notifications ------------------------------------------------------------------------

void ResultList::NotifyDeleteRequested(const std::vector<int>& rows)
{
    ForEachListener([&](IListener* listener) { listener->OnDeleteRequested(rows); });
}

void ResultList::NotifyRowMoved(int targetRow, int sourceRow, bool flag)
{
    ForEachListener([&](IListener* listener) { listener->OnRowMoved(targetRow, sourceRow, flag); });
}

void ResultList::NotifyRowActivated(int row, bool singleClick)
{
    ForEachListener([&](IListener* listener) { listener->OnRowActivated(row, singleClick); });
}

void ResultList::NotifySelectionChanged(const std::vector<int>& rows)
{
    // The callers in this class pass mSelection itself, so rows shows the live selection while the
    // listeners run.
    ForEachListener([&](IListener* listener) { listener->OnSelectionChanged(rows); });
}

// ---- loading and layout -------------------------------------------------------------------

void ResultList::UpdateAfterChildrenLoading()
{
    // Until this is set Paint draws nothing and layouts leave the sizes in pixels.
    mLoaded = true;
    // With no width yet the sizes stay pixels until the first layout with a positive width.
    ConvertSizesToRatios();
}

void ResultList::InitAfterAllGUILoaded(SmartComponent*)
{
    // Searched here and again on each change of the parents, since the list may be attached before
    // or after loading ends.
    FindViewportHolder();
}

void ResultList::parentHierarchyChanged()
{
    Guarded("parentHierarchyChanged", [&] { FindViewportHolder(); });
}

void ResultList::FindViewportHolder()
{
    // The viewport puts the attached component into its content holder, so the zoomable view
    // is the nearest such ancestor rather than the direct parent.
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(parent))
        {
            // The view is taken only if this list is what it scrolls. The search ends at the
            // nearest zoomable view either way, so an outer one is not picked up.
            if (zoomable->GetAttached() == this)
                mViewportHolder = zoomable;
            return;
        }
}

void ResultList::resizedChildren()
{
    // The setBounds below can trigger another layout of this component; the flag stops that from
    // running the same steps again.
    if (mInLayout)
        return;
    mInLayout = true;
    if (mLoaded)
        ConvertSizesToRatios();
    const int h = GetRowHeight();
    // One spare row is added below the last: 3 rows of 20 pixels give a height of 80. The row
    // height has to be final by now, which is why the conversion comes first.
    setBounds(getX(), getY(), getWidth(), std::max(GetRowCount() + 1, 1) * h);
    SmartComponent::resizedChildren();
    // A layout brings the first selected row back into view, or the top if nothing is selected,
    // unless scrolling is suppressed.
    if (!mSuppressAutoScroll)
        ScrollToRow(mSelection.empty() ? 0 : mSelection.front(), 3 * h, kUnlimited);
    LayOutColumns(GetContentWidth(), GetMargin());
    mInLayout = false;
}

// ---- mouse and keys -----------------------------------------------------------------------

void ResultList::RepaintRow(int row)
{
    if (row >= 0)
        repaint(GetRowStrip(row));
}

void ResultList::mouseMove(const juce::MouseEvent& event)
{
    Guarded("mouseMove", [&] {
        const int r = std::clamp(GetRowAtY(event.y), 0, GetRowCount());
        if (r == mHoveredRow)
            return;
        // Only the row that loses the highlight and the one that gains it are repainted, not the
        // whole list.
        RepaintRow(mHoveredRow);
        mHoveredRow = r;
        RepaintRow(mHoveredRow);
    });
}

void ResultList::mouseExit(const juce::MouseEvent&)
{
    Guarded("mouseExit", [&] {
        if (mHoveredRow < 0)
            return;
        RepaintRow(mHoveredRow);
        mHoveredRow = -1;
    });
}

void ResultList::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] {
        if (!IsEnabledWithAncestors())
            return;
        const int r = GetRowAtY(event.y);
        const Platform::Ticks now = Platform::SteadyTicks();
        // A second release within the delay starts no timer of its own. It marks the pending click
        // as a double click, so the timer of the first release reports it, with the row of the
        // first.
        if (now - mLastClickTime < kClickDelayMs * Platform::kTicksPerMillisecond)
        {
            mDoubleClick = true;
            return;
        }
        // GetRowAtY may return the spare bottom row, which is no row to click.
        if (r < 0 || r >= GetRowCount())
            return;
        mLastClickTime = now;
        mClickedRow = r;
        mRightButtonClick = event.mods.isRightButtonDown();
        // Kept for the deferred click: the keys may be up by the time the timer fires.
        mClickModifiers = event.mods;
        mClickX = event.x;
        // The click waits for the delay, because until then a second release could still turn it
        // into a double click.
        startTimer(kClickTimer, kClickDelayMs);
    });
}

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    bool consumed = false;
    Guarded("keyPressed", [&] {
        if (key.isKeyCode(juce::KeyPress::deleteKey))
        {
            // Returning without consuming leaves the key to the parent components.
            if (!mDeleteKeyEnabled)
                return;
            NotifyDeleteRequested(mSelection);
            consumed = true;
            return;
        }
        const bool up = key.isKeyCode(juce::KeyPress::upKey);
        if ((!up && !key.isKeyCode(juce::KeyPress::downKey)) || mSelection.empty())
            return;
        const int count = GetRowCount();
        // Moves from the newest selected row and wraps at both ends: with 10 rows, up from 0 gives
        // t0 = -1 and t = 9, and down from 9 gives 10 and 0.
        const int t0 = mSelection.back() + (up ? -1 : 1);
        int t = t0;
        if (t < 0)
            t += count;
        else if (t >= count)
            t -= count;
        mSelection = {t};
        const int h = GetRowHeight();
        // Zero for an ordinary step and the row count after a wrap. With rows of 20 pixels the
        // scroll limit is 30 for a step, but 200 for a wrap in a list of 10.
        const int d = std::abs(t0 - t);
        ScrollToRow(t, 3 * h, static_cast<int>(static_cast<float>(h) * std::max(static_cast<float>(d), 1.5f)));
        // Restarting the timer means that quick key presses report only the row they end on. The
        // modifiers are cleared so that keys held during an earlier click cannot turn this into a
        // toggle or a range.
        stopTimer(kClickTimer);
        mClickedRow = t;
        mRightButtonClick = false;
        mClickModifiers = juce::ModifierKeys();
        mClickX = 0;
        startTimer(kClickTimer, kClickDelayMs);
        repaint();
        consumed = true;
    });
    return consumed;
}

void ResultList::timerCallback(int timerID)
{
    if (timerID != kClickTimer)
        return;
    Guarded("timerCallback", [&] {
        // JUCE timers repeat until stopped, and one click must be handled once.
        stopTimer(kClickTimer);
        // Copied so that the kind of click and the signal below agree, whatever the listeners set
        // off in between. A double click takes precedence over the right button.
        const bool doubleClick = mDoubleClick;
        OnRowClicked(doubleClick ? kDoubleClick : (mRightButtonClick ? kRightClick : kSingleClick));
        if (doubleClick)
            mSignalListDoubleClicked();
    });
    mDoubleClick = false;
    mRightButtonClick = false;
    mClickedRow = -1;
    mClickX = 0;
}

void ResultList::OnRowClicked(int kind)
{
    const int row = mClickedRow;
    auto activate = [&](bool single) {
        // A row with an empty first cell counts as blank: it is neither selected nor activated,
        // and the old selection stays.
        if (mRows == nullptr || mRows->GetCellText(row, 0).empty())
            return;
        // Clearing and then toggling leaves exactly this row selected. Listeners hear of the
        // selection before the activation.
        ClearSelection();
        ToggleRowSelection(row);
        NotifySelectionChanged(mSelection);
        NotifyRowActivated(row, single);
    };
    // A right click matches neither branch, so it leaves the selection alone and notifies nobody.
    if (kind == kDoubleClick)
        activate(false);
    else if (kind == kSingleClick)
    {
        // Ctrl wins when both keys are held. Shift needs an existing selection as its anchor;
        // without one the click counts as a plain one.
        if (mMultiSelection && mClickModifiers.isCtrlDown())
        {
            ToggleRowSelection(row);
            NotifySelectionChanged(mSelection);
        }
        else if (mMultiSelection && mClickModifiers.isShiftDown() && !mSelection.empty())
        {
            SelectRangeToRow(row);
            NotifySelectionChanged(mSelection);
        }
        else
            activate(true);
    }
}

// ---- painting -----------------------------------------------------------------------------

juce::Font ResultList::RowFont()
{
    juce::Font font;
    try
    {
        font = AFont::GetInstance()->LoadFont(mFontName);
    }
    catch (const std::exception& error)
    {
        // The rows stay readable in the default font; the fault is told once.
        if (!mFontErrorLogged)
            VLOG_LOC("gui", kLogError, "Result list ", GetName(), ": ", error.what());
        mFontErrorLogged = true;
    }
    // The size is applied to the default font too, so a missing font does not change the text
    // height.
    return font.withPointHeight(mSizesAreRatios ? static_cast<float>(getWidth()) * mFontSize : mFontSize);
}

void ResultList::Paint(juce::Graphics& graphics)
{
    if (!mLoaded)
        return;
    const int first = GetFirstVisibleRow();
    const int end = GetLastVisibleRow();
    // Rows outside the area to be redrawn are skipped in all three passes, which keeps the repaint
    // of a single row cheap.
    const juce::Rectangle<int> clip = graphics.getClipBounds();
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(clip);
    const auto selected = [&](int row) { return std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end(); };
    const int h = GetRowHeight();
    const int m = GetMargin();
    const int c = GetContentWidth();

    // Backgrounds come first, since the lines and texts are drawn over them. A selected row keeps
    // its selection colour while hovered or focused.
    for (int i = first; i < end; ++i)
    {
        const juce::Rectangle<int> strip = GetRowStrip(i);
        if (!strip.intersects(clip))
            continue;
        if (selected(i))
            graphics.setColour(mSelectedBackgroundColour);
        else if (i == mHoveredRow || i == mFocusedRow)
            graphics.setColour(mHoverBackgroundColour);
        else
            continue;
        graphics.fillRect(strip);
    }

    // The line covers the last pixel row of each strip: with rows of 20 pixels, row 0 has it at y
    // = 19.
    graphics.setColour(GetTextColour().withMultipliedAlpha(0.01f));
    for (int i = first; i < end; ++i)
        if (GetRowStrip(i).intersects(clip))
            graphics.drawRect(juce::Rectangle<float>(static_cast<float>(m), static_cast<float>((i + 1) * h - 1),
                                                     static_cast<float>(c), 1.0f),
                              1.0f);

    if (mColumns.empty() || mRows == nullptr)
        return;
    graphics.setFont(RowFont());
    for (int i = first; i < end; ++i)
    {
        if (!GetRowStrip(i).intersects(clip))
            continue;
        juce::Colour firstColour;
        juce::Colour otherColour;
        // The same precedence as for the backgrounds, so text and background colours always belong
        // together.
        if (selected(i))
            firstColour = otherColour = mSelectedTextColour;
        else if (i == mHoveredRow || i == mFocusedRow)
            firstColour = otherColour = mHoverTextColour;
        else
        {
            firstColour = GetTextColour();
            otherColour = mSecondaryTextColour;
        }
        if (!IsRowEnabled(i))
        {
            firstColour = firstColour.withMultipliedAlpha(0.5f);
            otherColour = firstColour.withMultipliedAlpha(0.5f);
        }
        for (size_t k = 0; k < mColumns.size(); ++k)
        {
            const ResultListColumn& column = mColumns[k];
            graphics.setColour(k == 0 ? firstColour : otherColour);
            // The text is centred or aligned within its column and cut off without an ellipsis
            // when it is too long.
            graphics.drawText(ToJuceString(mRows->GetCellText(i, static_cast<int>(k))), column.textX, i * h,
                              column.textWidth, h, juce::Justification(column.justification), false);
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
