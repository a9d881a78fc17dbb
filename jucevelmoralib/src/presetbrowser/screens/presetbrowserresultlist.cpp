/*
 * Draws the marks, drag image and slot numbers over a generic result list and turns presses, drags
 * and drops into changes of one shared row store. Clicks arrive through OnRowClicked, which
 * handles the removal and favourite strips itself and leaves the rest to the base list. A drag
 * starts in mouseDrag, which fixes the dragged rows; itemDragMove then previews a reorder inside
 * the row store and itemDropped settles it and tells the listeners. The saved row links these
 * steps: it holds the dragged row's content while its slot shows a preview. Listeners may rebuild
 * the rows while being notified, so row references must not be used after a notification.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlist.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

namespace {

// Icon-font glyphs (UTF-8): featured mark, favourite mark, favourite hint.
const char* const kFeaturedGlyph = "\xEE\xA4\x80";      // U+E900
const char* const kFavouriteGlyph = "\xEE\xA5\xA1";     // U+E961
const char* const kFavouriteHintGlyph = "\xEE\xA5\xB0"; // U+E970
const char* const kIconFont = "Velmora.ttf";

// Fills the glyph's outline from x, its ink centred on the row's middle and shrunk to the row where
// it is taller: the mark stays inside its row, the list's first row too.
void DrawRowMark(juce::Graphics& graphics, const juce::Font& font, const char* glyph, int x, int y, int rowHeight)
{
    // The glyph becomes an outline because its real ink bounds are needed here, not the font's
    // line metrics. A glyph without ink has empty bounds and draws nothing, which also keeps the
    // division by the ink height below away from zero.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, juce::String::fromUTF8(glyph), 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    const juce::Rectangle<float> ink = outline.getBounds();
    if (ink.isEmpty())
        return;
    // One pixel stays free above and below. With a row height of 20 the room is 18, so ink 24 high
    // is scaled by 0.75, while ink 12 high keeps its size, as marks are never enlarged.
    const float room = static_cast<float>(rowHeight) - 2.0f;
    const float scale = ink.getHeight() > room ? room / ink.getHeight() : 1.0f;
    const float middle = static_cast<float>(y) + static_cast<float>(rowHeight) / 2.0f;
    // The order matters: the ink's centre is moved to height zero first, so that scaling leaves it
    // there, and only then is it moved to the row's middle. Scaling after the last move would
    // shift the mark away from its row.
    graphics.fillPath(outline, juce::AffineTransform::translation(0.0f, -ink.getCentreY())
                                   .scaled(scale)
                                   .translated(static_cast<float>(x), middle));
}

} // namespace

// The base list is constructed before mRowStore, so at that moment it receives only the address of
// a store that does not exist yet; its constructor must not read rows through it.
PresetBrowserResultList::PresetBrowserResultList(const std::string& name, const BrowserListStyle& style)
    : ResultList(name, ToResultListAttributes(style), &mRowStore)
    , mInfoBackground(style.infoBackground)
    , mTextColourOfStyle(style.globalColour1)
{
    // The list starts with one default row, so it is not empty before the first SetRows.
    mRowStore.mRows.resize(1);
    // The callback captures this and lives in a member of the same object, so the row store must
    // not be handed to anything that outlives the list.
    mRowStore.mOnRowsChanged = [this] { RowsChanged(); };
    mColumns.resize(2);
    mColumns[0].widthRatio = 0.5f;
    mColumns[0].indentRatio = 0.02f;
    mColumns[1].widthRatio = 0.38f;
    mColumns[1].indentRatio = 0.02f;
    RegisterSignal("StartDraggingPreset", &mSignalStartDraggingPreset);
    RegisterSignal("StartDraggingPresetList", &mSignalStartDraggingPresetList);
}

PresetBrowserResultList::~PresetBrowserResultList()
{
    // Called in the destructor's body, while the signals and the row store still exist; the
    // members are destroyed only after it.
    ReleaseSlotTracking();
}

std::unique_ptr<SmartComponent> PresetBrowserResultList::Create(const XmlNode*, const std::string& name,
                                                                DirovirarizOV::UIBuilderContext& context)
{
    return std::make_unique<PresetBrowserResultList>(name, ReadBrowserListStyle(context));
}

// ---- rows ---------------------------------------------------------------------------------

void PresetBrowserResultList::SetRows(const std::vector<SBrowserRow>& rows)
{
    // Replaces the content only: layout, focus and repaint are left to RowsChanged, which has to
    // follow for the new rows to show properly.
    mRowStore.mRows = rows;
}

void PresetBrowserResultList::RowsChanged()
{
    // The focused index belonged to the old rows and could now point at another preset or past the
    // end.
    mFocusedRow = -1;
    // The previous value is kept and put back rather than set to false, so a caller that already
    // suppresses scrolling still does so after this call. The change signal goes out last, when
    // layout and focus already match the new rows.
    const bool suppressed = mSuppressAutoScroll;
    mSuppressAutoScroll = true;
    resizedChildren();
    mSuppressAutoScroll = suppressed;
    repaint();
    mSignalListChanged();
}

// Maps a height to a row, clamped to 0..lastRow: with rows of 20 pixels, y = 45 gives row 2 and y
// = -30 gives row 0. With lastRow = -1, an empty list, the result is still 0, so callers must
// check for rows before indexing with it.
int PresetBrowserResultList::RowAt(int y, int lastRow) const
{
    // The row height is at least one pixel, so a list without width divides safely.
    return std::clamp(y / GetRowHeight(), 0, std::max(lastRow, 0));
}

int PresetBrowserResultList::GetFavouriteColumnX() const
{
    const int w = getWidth();
    // For a width of 400, a margin of 10 and rows of 20 this is 390 - 19.4 = 370.6, cut to 370.
    // Painting and the click test both use this value, so the mark and its clickable strip move
    // together.
    return static_cast<int>(static_cast<float>(w - GetMargin()) - static_cast<float>(GetRowHeight()) * 0.97f);
}

// ---- clicks -------------------------------------------------------------------------------

void PresetBrowserResultList::mouseUp(const juce::MouseEvent& event)
{
    // The release that ends a drag is swallowed here, so the base list does not handle it as a
    // click on the row where the button came up.
    if (mDragging)
    {
        mDragging = false;
        return;
    }
    ResultList::mouseUp(event);
}

void PresetBrowserResultList::NotifyFavourite(int row)
{
    // A copy, because a listener may rebuild the rows and a reference would dangle for the
    // listeners after it. The row must be valid; OnRowClicked has checked it. Listeners without
    // the favourite interface fail the cast and are skipped.
    const SBrowserRow after = mRowStore.mRows[static_cast<size_t>(row)];
    ForEachListener([&](ResultList::IListener* listener) {
        if (auto* favourite = dynamic_cast<IListener*>(listener))
            favourite->OnFavouriteToggled(row, after);
    });
}

void PresetBrowserResultList::OnRowClicked(int kind)
{
    const int row = mClickedRow;
    const int count = GetRowCount();
    if (row < 0 || row >= count)
        return;
    const int w = getWidth();
    const int h = GetRowHeight();
    // The removal strip is the last row height of the width and is tested before the favourite
    // column, so it wins where they overlap. With width 400, margin 10 and rows of 20, removal
    // takes x from 381 and the favourite column 371 to 389, so in the playlist view 385 removes.
    if (mPlaylistView && mClickX > w - h)
    {
        SBrowserRow& cleared = mRowStore.mRows[static_cast<size_t>(row)];
        // The slot is emptied, not erased, so the slots after it keep their indices. This happens
        // before the notification, after which the reference may no longer be valid.
        cleared = SBrowserRow{};
        NotifyDeleteRequested({row});
        repaint();
        return;
    }
    const int s = GetFavouriteColumnX();
    // Both bounds are exclusive, so the strip is one pixel narrower than the row height. The store
    // view shows no favourite marks and so does not react here either.
    if (!mStoreView && mClickX > s && mClickX < s + h)
    {
        SBrowserRow& target = mRowStore.mRows[static_cast<size_t>(row)];
        target.favourite = !target.favourite;
        NotifyFavourite(row);
        repaint();
        return;
    }
    ResultList::OnRowClicked(kind);
}

// ---- painting -----------------------------------------------------------------------------

void PresetBrowserResultList::Paint(juce::Graphics& graphics)
{
    if (!mLoaded)
        return;
    // The base list paints first; the marks below go on top of its backgrounds and texts.
    ResultList::Paint(graphics);
    const int w = getWidth();
    const int d = GetRowHeight();
    const int h = d;
    const int r = GetMargin();
    const float textHeight = static_cast<float>(RowFont().getHeight());
    juce::Font icons;
    try
    {
        icons = AFont::GetInstance()->LoadFont(kIconFont);
    }
    catch (const std::exception&)
    {
        // Marks fall back to the default font.
    }
    const bool host = GetProductInstrumentIndex() == kSonariumInstrumentIndex;
    const int first = GetFirstVisibleRow();
    // The range is half open and capped by the row count, since the visible area can reach past
    // the last row and indexing the store there would be out of bounds.
    const int end = std::min(GetLastVisibleRow(), GetRowCount());
    const auto selected = [&](int row) { return std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end(); };
    for (int i = first; i < end; ++i)
    {
        const SBrowserRow& row = mRowStore.mRows[static_cast<size_t>(i)];
        const int y = i * d;
        const bool focused = i == mFocusedRow || i == mHoveredRow;
        // Selection takes precedence over hover and focus, so a selected row keeps its text colour
        // under the pointer. The marks drawn next inherit this colour.
        const juce::Colour colour = selected(i) ? mSelectedTextColour : focused ? mHoverTextColour : GetTextColour();
        graphics.setColour(colour);
        if (host && !row.name.empty() && row.multi)
        {
            // Two overlapping circles just left of the favourite column. With rows of 30 the
            // diameter is 10 and the second circle sits 6.5 pixels further left; the right one
            // ends 31.1 pixels before the margin, the favourite column starts 29.1 before it.
            const float diameter = static_cast<float>(d) / 3.0f;
            const float cy = static_cast<float>(y) + (static_cast<float>(d) - diameter) / 2.0f;
            const float x1 = static_cast<float>(w - r) - static_cast<float>(d) * 1.37f;
            graphics.drawEllipse(x1, cy, diameter, diameter, 1.0f);
            graphics.drawEllipse(x1 - 0.65f * diameter, cy, diameter, diameter, 1.0f);
        }
        if (row.featured)
        {
            graphics.setFont(icons.withHeight(textHeight * 1.5f));
            graphics.drawText(juce::String::fromUTF8(kFeaturedGlyph), w / 2 - d, y, d, d,
                              juce::Justification::centredLeft, false);
        }
        if (!mStoreView)
        {
            // The mark at twice the text height, drawn from its outline: wider than a row is high,
            // the text layout would drop it.
            const int x = GetFavouriteColumnX();
            if (row.favourite)
                DrawRowMark(graphics, icons.withHeight(textHeight * 2.0f), kFavouriteGlyph, x, y, d);
            else if (i == mFocusedRow)
            {
                // The cast selects the overload taking 0 to 255; 0x33 is 51, a fifth of full
                // opacity, so the hint stays fainter than a set mark.
                graphics.setColour(mHoverTextColour.withAlpha(static_cast<juce::uint8>(0x33)));
                DrawRowMark(graphics, icons.withHeight(textHeight * 2.0f), kFavouriteHintGlyph, x, y, d);
            }
        }
        if (mPlaylistView && i == mFocusedRow && !row.name.empty())
        {
            // The cross fills the same strip at the right edge that OnRowClicked treats as
            // removal; the two must change together.
            graphics.setColour(GetTextColour());
            graphics.setFont(RowFont().withHeight(textHeight * 0.9f));
            graphics.drawText("X", w - d, y, d, d, juce::Justification::centred, false);
        }
    }
    if (mPlaylistView)
    {
        graphics.setColour(GetTextColour());
        graphics.setFont(RowFont().withHeight(textHeight * 0.6f));
        // Slot numbers count from 1 while row indices count from 0.
        for (int i = first; i < end; ++i)
            graphics.drawText(juce::String(i + 1), d / 4, i * h, d / 2, d, juce::Justification::centredRight, false);
    }
}

// ---- dragging out -------------------------------------------------------------------------

juce::Image PresetBrowserResultList::CreateDragImage(juce::Point<int> pressPosition, juce::Point<int>& offset)
{
    const int w = getWidth();
    const int h = GetRowHeight();
    const int d = static_cast<int>(static_cast<float>(w) * 0.05f);
    const int n = static_cast<int>(mDraggedRows.size());
    // At least one row is drawn high, so the image stays valid when no row is dragged; the loop
    // below then draws none.
    const int drawn = std::clamp(n, 1, kMaxDragImageRows);
    juce::Image image(juce::Image::ARGB, std::max(1, w - 2 * d), h * drawn, true);
    {
        juce::Graphics g(image);
        g.setColour(mSelectedBackgroundColour.withMultipliedAlpha(0.5f));
        g.fillAll();
        g.setColour(mInfoBackground);
        g.fillRect(image.getWidth() / 2, 0, 1, image.getHeight());
        g.setFont(RowFont());
        g.setColour(mSelectedTextColour.withMultipliedAlpha(0.6f));
        for (int k = 0; k < std::min(n, drawn); ++k)
        {
            const unsigned index = mDraggedRows[static_cast<size_t>(k)];
            if (index >= mRowStore.mRows.size())
                continue;
            const SBrowserRow& row = mRowStore.mRows[index];
            const int y = k * h;
            g.drawText(ToJuceString(row.name), d + 10, y, w / 2 - d, h, juce::Justification::centredLeft, false);
            g.drawText(ToJuceString(row.detail), w / 2 - d + 2 * d, y, w / 2 - d, h, juce::Justification::centredLeft,
                       false);
        }
    }
    // The limit is the row count itself, not the last index: a press below the rows yields an
    // index no dragged row can have, and so falls to the image's last row.
    const auto pressRow = static_cast<unsigned>(RowAt(pressPosition.y, GetRowCount()));
    const auto found = std::find(mDraggedRows.begin(), mDraggedRows.end(), pressRow);
    // The image holds at most kMaxDragImageRows rows: a press row beyond them keeps the
    // pointer on the image's last row.
    const int k = found != mDraggedRows.end() ? std::min(static_cast<int>(found - mDraggedRows.begin()), drawn - 1)
                                              : drawn - 1;
    // Puts the pointer on the vertical middle of the pressed row within the image: with rows of 20
    // and k = 2 the offset is 10 - 60 = -50, and the third row's middle lies 50 pixels down.
    offset = {-pressPosition.x, h / 2 - h * (k + 1)};
    return image;
}

void PresetBrowserResultList::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] {
        // During a reorder the origin slot shows the hovered row's content. When the pointer
        // leaves the list the dragged row goes back into its slot; mSavedRow is kept, so the
        // preview can resume when the pointer returns.
        if (mDraggedRows.size() == 1 && !getLocalBounds().contains(event.getPosition()) && !mSavedRow.name.empty())
        {
            const unsigned index = mDraggedRows.front();
            if (index < mRowStore.mRows.size())
            {
                mRowStore.mRows[index] = mSavedRow;
                repaint();
            }
        }
        if (mDragging || event.getDistanceFromDragStart() <= kDragThreshold)
            return;
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (container == nullptr)
            return;
        const int count = GetRowCount();
        const int row = event.getMouseDownY() / GetRowHeight();
        // The negative height is tested separately because integer division rounds towards zero:
        // -5 / 20 would pass as row 0. RowAt is not used here, as its clamping would turn a press
        // below the rows into a drag of the last one.
        if (event.getMouseDownY() < 0 || row >= count)
            return;
        mDragging = true;
        // The selection is changed only to work out which rows to drag and is put back at the end,
        // so dragging leaves the user's selection as it was.
        const std::vector<int> before = mSelection;
        // Ctrl toggles the pressed row and Shift extends to it. A plain press on an unselected row
        // drags that row alone, while one on a selected row drags the whole selection.
        if (event.mods.isCtrlDown())
            ToggleRowSelection(row);
        else if (event.mods.isShiftDown() && !mSelection.empty())
            SelectRangeToRow(row);
        else if (std::find(mSelection.begin(), mSelection.end(), row) == mSelection.end())
            mSelection = {row};
        mDraggedRows.clear();
        for (int selectedRow : mSelection)
            if (selectedRow >= 0 && selectedRow < count)
                mDraggedRows.push_back(static_cast<unsigned>(selectedRow));
        // The selection can be in any order, so {5, 2, 5} becomes {2, 5}. The image then shows the
        // rows in list order, and front() is the topmost one, whose name decides whether a drag
        // starts.
        std::sort(mDraggedRows.begin(), mDraggedRows.end());
        mDraggedRows.erase(std::unique(mDraggedRows.begin(), mDraggedRows.end()), mDraggedRows.end());
        juce::Point<int> offset;
        const juce::Image image = CreateDragImage(event.getMouseDownPosition(), offset);
        if (!mDraggedRows.empty() && !mRowStore.mRows[mDraggedRows.front()].name.empty())
        {
            // Emptied for the new drag: itemDragMove takes an empty name as the sign that the
            // origin row has not been saved yet.
            mSavedRow = SBrowserRow{};
            container->startDragging(kDragDescription, this, juce::ScaledImage(image), false, &offset);
            mSignalStartDraggingPresetList(static_cast<int>(mDraggedRows.size()));
            if (mDraggedRows.size() == 1)
                mSignalStartDraggingPreset(mRowStore.mRows[mDraggedRows.front()].multi ? 1 : 0);
        }
        mSelection = before;
        repaint();
    });
}

// ---- dropping within the list -------------------------------------------------------------

bool PresetBrowserResultList::isInterestedInDragSource(const SourceDetails& details)
{
    // Reordering works on exactly one row of a playlist; the checks also guarantee that front() is
    // valid in the two handlers below.
    return details.description.toString() == kDragDescription && mPlaylistView && mDraggedRows.size() == 1;
}

void PresetBrowserResultList::itemDragMove(const SourceDetails& details)
{
    Guarded("itemDragMove", [&] {
        if (!isInterestedInDragSource(details))
            return;
        const unsigned origin = mDraggedRows.front();
        const int count = GetRowCount();
        if (count == 0 || origin >= static_cast<unsigned>(count))
            return;
        // Saved on the first move only. Later moves find a preview in the origin slot, and saving
        // that would lose the dragged row.
        if (mSavedRow.name.empty())
            mSavedRow = mRowStore.mRows[origin];
        const int h = GetRowHeight();
        const int hovered = RowAt(details.localPosition.y, count - 1);
        mFocusedRow = hovered;
        ScrollToRow(hovered, 2 * h, h / 2);
        // Only the origin slot is overwritten; the hovered one keeps its content. Dragging A from
        // slot 1 over C in slot 3 shows C in both, with A held in mSavedRow.
        if (static_cast<unsigned>(hovered) != origin)
        {
            const SBrowserRow& over = mRowStore.mRows[static_cast<size_t>(hovered)];
            mRowStore.mRows[origin] = over.name.empty() ? SBrowserRow{} : over;
        }
        repaint();
    });
}

void PresetBrowserResultList::itemDropped(const SourceDetails& details)
{
    Guarded("itemDropped", [&] {
        if (!isInterestedInDragSource(details))
            return;
        const int count = GetRowCount();
        const unsigned origin = mDraggedRows.front();
        if (count == 0 || origin >= static_cast<unsigned>(count))
            return;
        const int e = RowAt(details.localPosition.y, count - 1);
        const auto f = static_cast<int>(origin);
        if (e != f)
        {
            // Copied before the slot is overwritten, as the swap below still needs it after the
            // listeners have run.
            const SBrowserRow target = mRowStore.mRows[static_cast<size_t>(e)];
            // The origin shows the preview by now: the target takes the dragged row itself.
            mRowStore.mRows[static_cast<size_t>(e)] = mSavedRow.name.empty() ? mRowStore.mRows[origin] : mSavedRow;
            VLOG_LOC("preset", kLogNotice, "Add row ", mRowStore.mRows[static_cast<size_t>(e)].name, " on idx ", e);
            // The arguments are target, source and whether the target held a preset, so the
            // listener can tell a swap from a move into an empty slot.
            NotifyRowMoved(e, f, !target.name.empty());
            // The listener may have rebuilt the rows.
            if (static_cast<size_t>(f) < mRowStore.mRows.size())
            {
                // An occupied target trades places: A dropped from slot 1 on C in slot 3 leaves C
                // in slot 1. An empty target leaves the origin empty, and its removal is requested
                // as well.
                if (!target.name.empty())
                    mRowStore.mRows[origin] = target;
                else
                {
                    mRowStore.mRows[origin] = SBrowserRow{};
                    NotifyDeleteRequested({f});
                }
            }
        }
        else
        {
            // Dropped on its own slot, which may still show the preview of a row passed on the
            // way: the saved row returns and no listener is told.
            mRowStore.mRows[origin] = mSavedRow;
            mSavedRow = SBrowserRow{};
        }
        repaint();
    });
}

} // namespace Velmora::JuceVelmoraLib
