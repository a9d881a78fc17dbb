/*
 * Lays out and paints the header bar, and turns clicks on its child buttons into sort and option
 * requests for its listeners. Columns must be filled before UpdateAfterChildrenLoading, which
 * finds their buttons by name, subscribes to them and allows painting. Every resize recomputes the
 * pixel positions in mColumns that Paint later reads. A click arrives through
 * onSmartComponentClicked, is matched to a column by button pointer, updates that column's state
 * and then reaches the listeners. Font sizes and the scrollbar allowance scale with the width.
 */
#include "jucevelmoralib/src/widgets/resultlist/resultlistheader.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlist.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

ResultListHeader::ResultListHeader(const std::string& name, const ResultListAttributes& attributes)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mTitleColour(attributes.titleColour)
    , mLabelColour(attributes.hoverTextColour)
    , mLineColour(attributes.lineColour)
    , mInfoTextColour(attributes.selectedTextColour)
    , mActiveSortColour(attributes.textColour)
    , mInactiveSortColour(attributes.secondaryTextColour)
    , mFontName(attributes.fontName)
    , mTitleFontSize(attributes.titleFontSize)
    , mLabelFontSize(attributes.labelFontSize)
    , mScrollbarWidth(attributes.scrollbarWidth)
    , mMarginRatio(attributes.marginRatio)
{
    SetBackgroundColour(attributes.backgroundColour);
    RegisterSlotString("SetTitleColor", [this](const std::string& text) {
        mTitleColour = ColourFromHexString(text);
        repaint();
    });
    // Changes the colour of the info text; the colour of the active sort button stays as
    // constructed.
    RegisterSlotString("SetTextActiveColor", [this](const std::string& text) {
        mInfoTextColour = ColourFromHexString(text);
        repaint();
    });
    mMenuRunner = [](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
#if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu(options);
#else
        // Returning 0 counts as a dismissed menu in OptionClicked, so without modal loops the
        // default runner never changes an option.
        juce::ignoreUnused(menu, options);
        return 0;
#endif
    };
}

ResultListHeader::~ResultListHeader()
{
    ReleaseSlotTracking();
    // The buttons were given a raw pointer to this header, so it is withdrawn here; buttons
    // reported as deleted are already null.
    for (ResultListColumn& column : mColumns)
        for (Button* button : {column.sortButton, column.optionButton})
            if (button != nullptr)
                button->RemoveSmartComponentListener(this);
}

// ---- geometry -----------------------------------------------------------------------------

int ResultListHeader::GetScrollbarAllowance() const
{
    // Until the reference width is known the scrollbar keeps the width it was given.
    if (mReferenceWidth <= 0.0f)
        return static_cast<int>(std::round(mScrollbarWidth));
    // Scales with the width: 12 pixels at a reference width of 400 become 18 at a width of 600.
    return static_cast<int>(std::round(static_cast<float>(getWidth()) / mReferenceWidth * mScrollbarWidth));
}

int ResultListHeader::GetMargin() const
{
    // The fraction applies to the width left of the scrollbar and is truncated: width 400,
    // allowance 12 and ratio 0.05 give 388 * 0.05 = 19.4, so 19.
    return static_cast<int>(static_cast<float>(getWidth() - GetScrollbarAllowance()) * mMarginRatio);
}

int ResultListHeader::GetContentWidth() const
{
    // With width 400, allowance 12 and margin 19 this leaves 350 pixels.
    return getWidth() - GetScrollbarAllowance() - 2 * GetMargin();
}

int ResultListHeader::GetTitleBottom() const
{
    // The title band is the second quarter of the height and collapses without a title, giving its
    // space to the labels: at height 50 they start at 24 with a title and at 12 without.
    const int q = getHeight() / 4;
    return mTitle.empty() ? q : 2 * q;
}

void ResultListHeader::ConvertSizesToRatios()
{
    // Divides only once, since a second pass would shrink the ratios again; at zero width the
    // sizes stay in pixels until a later call. A size of 16 at width 400 becomes 0.04, which
    // HeaderFont turns into 32 at width 800.
    if (mSizesAreRatios || getWidth() <= 0)
        return;
    const float width = static_cast<float>(getWidth());
    mTitleFontSize /= width;
    mLabelFontSize /= width;
    mSizesAreRatios = true;
}

// ---- columns ------------------------------------------------------------------------------

void ResultListHeader::SelectColumnOption(std::int64_t column, std::int64_t option)
{
    if (column < 0 || column >= static_cast<std::int64_t>(mColumns.size()))
        return;
    ResultListColumn& entry = mColumns[static_cast<size_t>(column)];
    // Stored even when it is outside the options; only the label needs a valid index and otherwise
    // keeps its text. Listeners are not told.
    entry.chosenOption = option;
    if (option >= 0 && option < static_cast<std::int64_t>(entry.options.size()))
        entry.label = entry.options[static_cast<size_t>(option)];
}

void ResultListHeader::SetSortColumn(int sortColumn)
{
    // An index out of range leaves the current sort column and colours untouched, which also
    // covers a header without columns.
    if (sortColumn < 0 || sortColumn >= static_cast<int>(mColumns.size()))
        return;
    mSortColumn = sortColumn;
    for (size_t j = 0; j < mColumns.size(); ++j)
    {
        Button* button = mColumns[j].sortButton;
        if (button == nullptr)
            continue;
        const juce::Colour colour = static_cast<int>(j) == sortColumn ? mActiveSortColour : mInactiveSortColour;
        button->SetStateTextColours(colour, colour);
        button->SetTextColour(colour);
        button->repaint();
    }
}

juce::PopupMenu ResultListHeader::BuildOptionMenu(size_t column) const
{
    juce::PopupMenu menu;
    if (column >= mColumns.size())
        return menu;
    const ResultListColumn& entry = mColumns[column];
    // Item ids start at 1 because a popup menu returns 0 when dismissed; OptionClicked subtracts
    // the 1 again. The chosen option is ticked.
    for (size_t k = 0; k < entry.options.size(); ++k)
        menu.addItem(static_cast<int>(k) + 1, ToJuceString(entry.options[k]), true,
                     static_cast<std::int64_t>(k) == entry.chosenOption);
    return menu;
}

// ---- loading and layout -------------------------------------------------------------------

void ResultListHeader::UpdateAfterChildrenLoading()
{
    ConvertSizesToRatios();
    for (size_t j = 0; j < mColumns.size(); ++j)
    {
        // Button names count from 1, so column 0 of a header named "List" looks for "List Sort
        // Button 1". A child that is missing or not a Button leaves a null pointer, which the
        // other methods check for.
        const std::string n = std::to_string(j + 1);
        ResultListColumn& column = mColumns[j];
        column.sortButton = dynamic_cast<Button*>(FindSmartChild(GetName() + " Sort Button " + n, false));
        column.optionButton = dynamic_cast<Button*>(FindSmartChild(GetName() + " Sel Button " + n, false));
        for (Button* button : {column.sortButton, column.optionButton})
            if (button != nullptr)
                button->AddSmartComponentListener(this);
    }
    // Has to follow the lookup, as it colours the buttons just found.
    SetSortColumn(0);
    mLoaded = true;
}

void ResultListHeader::InitAfterAllGUILoaded(SmartComponent*)
{
    // Fixes the width at which the scrollbar allowance equals its configured size, so it should
    // run at the design width.
    mReferenceWidth = static_cast<float>(getWidth());
}

void ResultListHeader::resizedChildren()
{
    ConvertSizesToRatios();
    SmartComponent::resizedChildren();
    for (ResultListColumn& column : mColumns)
        for (Button* button : {column.sortButton, column.optionButton})
            if (button != nullptr)
                button->resizedChildren();
    // Uses the same layout routine as the list, with the scrollbar's width already taken off, so
    // both sets of columns align.
    ResultList::LayOutColumns(mColumns, GetContentWidth(), GetMargin());
}

// ---- clicks -------------------------------------------------------------------------------

void ResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        // Columns without a button hold null, so a null component would otherwise match them.
        if (component == nullptr)
            return;
        for (size_t j = 0; j < mColumns.size(); ++j)
        {
            if (component == mColumns[j].sortButton)
                SortClicked(j);
            else if (component == mColumns[j].optionButton)
                OptionClicked(j);
        }
    });
}

void ResultListHeader::onSmartComponentDeleted(SmartComponent* component)
{
    // Clears the stored pointers so that later layouts, clicks and the destructor don't touch a
    // deleted button.
    for (ResultListColumn& column : mColumns)
    {
        if (column.sortButton == component)
            column.sortButton = nullptr;
        if (column.optionButton == component)
            column.optionButton = nullptr;
    }
}

void ResultListHeader::SortClicked(size_t j)
{
    ResultListColumn& column = mColumns[j];
    // Only a click on the current sort column flips the direction; another column is picked with
    // the direction it last had. As column 0 is current after loading, its first click already
    // gives descending.
    if (static_cast<std::int64_t>(j) == mSortColumn)
        column.descending = !column.descending;
    column.sortButton->SetIconText(column.descending ? kDescendingGlyph : kAscendingGlyph);
    // Iterates over a copy so that a listener may remove itself during the call. GetSortColumn
    // still returns the previous column here, because SetSortColumn runs afterwards.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->OnSortRequested(static_cast<int>(j), column.chosenOption, column.descending);
    SetSortColumn(static_cast<int>(j));
}

void ResultListHeader::OptionClicked(size_t j)
{
    juce::PopupMenu menu = BuildOptionMenu(j);
    const juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(mColumns[j].optionButton);
    const int chosen = mMenuRunner ? mMenuRunner(menu, options) : 0;
    if (chosen < 1)
        return;
    // The label and chosen option are updated before the listeners run, so they see the new state;
    // id 3 means option 2.
    SelectColumnOption(static_cast<std::int64_t>(j), chosen - 1);
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->OnColumnOptionChosen(static_cast<int>(j), chosen - 1);
    repaint();
}

// ---- painting -----------------------------------------------------------------------------

juce::Font ResultListHeader::HeaderFont(float size)
{
    juce::Font font;
    try
    {
        font = AFont::GetInstance()->LoadFont(mFontName);
    }
    catch (const std::exception& error)
    {
        // Painting repeats, so a font failure is logged once and the default font is used from
        // then on whenever loading fails.
        if (!mFontErrorLogged)
            VLOG_LOC("gui", kLogError, "Result list header ", GetName(), ": ", error.what());
        mFontErrorLogged = true;
    }
    return font.withPointHeight(mSizesAreRatios ? static_cast<float>(getWidth()) * size : size);
}

void ResultListHeader::Paint(juce::Graphics& graphics)
{
    if (!mLoaded)
        return;
    const int h = getHeight();
    const int u = getWidth() - GetScrollbarAllowance();
    const int m = GetMargin();
    const int c = GetContentWidth();
    const int q = h / 4;
    const int t = GetTitleBottom();
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(graphics.getClipBounds());

    if (!mTitle.empty() || !mInfoText.empty())
        graphics.setFont(HeaderFont(mTitleFontSize));
    if (!mTitle.empty())
    {
        graphics.setColour(mTitleColour);
        graphics.drawText(ToJuceString(mTitle), m, q, c, t - q, juce::Justification::centredLeft, false);
    }
    if (!mInfoText.empty())
    {
        // The info text starts a quarter of the content width from the left edge: 87 for a content
        // width of 350.
        const int x0 = static_cast<int>(static_cast<float>(c) * 0.25f);
        graphics.setColour(mInfoTextColour);
        graphics.drawText(ToJuceString(mInfoText), x0, q, c - x0, t - q, juce::Justification::centredLeft, false);
    }

    graphics.setFont(HeaderFont(mLabelFontSize));
    graphics.setColour(mLabelColour);
    for (const ResultListColumn& column : mColumns)
        graphics.drawText(ToJuceString(column.label), column.textX, t, column.textWidth, h - t,
                          juce::Justification(column.justification), false);

    // Separators are drawn after the labels in the background colour, so they cut a one-pixel gap
    // through text reaching the next column. The first column needs none.
    graphics.setColour(GetBackgroundColour());
    for (size_t k = 1; k < mColumns.size(); ++k)
        if (t < h)
            graphics.fillRect(juce::Rectangle<float>(static_cast<float>(mColumns[k].x), static_cast<float>(t), 1.0f,
                                                     static_cast<float>(h - t)));

    graphics.setColour(mLineColour);
    // Skips the line when the margins leave no width; u already excludes the scrollbar, so the
    // line ends with the content.
    if (m < u - m)
    {
        graphics.fillRect(juce::Rectangle<float>(static_cast<float>(m), static_cast<float>(h - 1),
                                                 static_cast<float>(u - 2 * m), 1.0f));
        graphics.fillRect(juce::Rectangle<float>(static_cast<float>(m), static_cast<float>(h),
                                                 static_cast<float>(u - 2 * m), 1.0f));
    }
}

} // namespace Velmora::JuceVelmoraLib
