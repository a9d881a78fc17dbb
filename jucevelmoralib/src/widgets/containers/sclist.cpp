/*
 * Keeps a list of child items, their selection and their vertical stacking in step.
 * UpdateAfterChildrenLoading collects the items and starts listening to them; clicks, keys and the
 * SCList_UpdateLastActive slot then change mSelection and mCurrentIndex, mostly through
 * ClearSelection and SelectItem, and report the current index by signal. Resize and visibility
 * notices from items lead to ReorganizeToFit, which restacks them and sets the list's height, with
 * mReorganizing blocking the notices it causes itself. Indices count from 0, while item names
 * count from 1.
 */
#include "jucevelmoralib/src/widgets/containers/sclist.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Reads a yes/no attribute; the node and attribute names are handed to the parser along with the
// value, and a missing attribute gives the fallback.
bool Flag(const XmlNode* node, const char* name, bool fallback)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return fallback;
    return XmlTools::StringToBool(std::string(attribute->value(), attribute->value_size()),
                                  std::string(node->name(), node->name_size()), name);
}

} // namespace

std::unique_ptr<SmartComponent> SCList::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    Options options;
    options.fitOnChildResize = Flag(node, "fit-on-child-resize", false);
    options.allowEmptySelection = Flag(node, "allow-empty-selection", true);
    options.allowMultipleSelection = Flag(node, "allow-multiple-selection", true);
    options.multiSelectOrder = Flag(node, "multi-select-order", false);
    // Without this attribute the colour stays fully zero, which the constructor takes as no
    // highlighting at all.
    if (const XmlAttribute* colour = node->first_attribute("active-color"))
        options.activeColour = AColour::GetColourFromAttribute(colour, context);
    return std::make_unique<SCList>(name, options);
}

SCList::SCList(const std::string& name, const Options& options)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mFitOnChildResize(options.fitOnChildResize)
    , mActiveColour(options.activeColour)
    , mHighlighting(options.activeColour.getARGB() != 0)
    , mAllowEmptySelection(options.allowEmptySelection)
    , mAllowMultipleSelection(options.allowMultipleSelection)
    , mMultiSelectOrder(options.multiSelectOrder)
{
    // Without keyboard focus JUCE would not deliver key presses to keyPressed.
    setWantsKeyboardFocus(true);
    RegisterSignalStringInt("SCList_LastActive", &mSignalLastActive);
    RegisterSignalStringInt("SCList_CleanItem", &mSignalCleanItem);
    // Selecting through the slot replaces the whole selection and sends SCList_LastActive just as
    // a click does.
    RegisterSlotInt("SCList_UpdateLastActive", [this](int index) {
        ClearSelection();
        SelectItem(index, true);
    });
}

// The children belong to the SmartComponent base, which is destroyed after the listener part of
// this object, so the list has to detach from them here while it can still be reached.
SCList::~SCList()
{
    for (SCListItem& item : mItems)
        if (item.component != nullptr)
        {
            item.component->RemoveSmartComponentListener(this);
            removeChildComponent(item.component);
            // Items found by UpdateAfterChildrenLoading are not marked owned, as the child entries
            // hold them; deleting those here would free them twice.
            if (item.owned)
                delete item.component;
        }
    for (SmartComponent* clean : mCleanChildren)
        if (clean != nullptr)
            clean->RemoveSmartComponentListener(this);
    mItems.clear();
    mSelection.clear();
}

std::string SCList::ItemName(int n) const
{
    return SmartComponent::GetName() + "_Item_" + std::to_string(n);
}

// Searches the item's direct children for "<item>_Clean"; null if there is none.
SmartComponent* SCList::FindCleanChild(SmartComponent* item) const
{
    for (const ChildEntry& entry : item->GetSmartChildren())
        if (entry.mName == item->GetName() + "_Clean")
            return entry.mChild.get();
    return nullptr;
}

// Takes items by number and stops at the first gap: with _Item_1, _Item_2 and _Item_4 the list has
// two items. Item n lands at index n - 1.
void SCList::UpdateAfterChildrenLoading()
{
    for (int n = 1;; ++n)
    {
        SmartComponent* item = nullptr;
        for (const ChildEntry& entry : GetSmartChildren())
            if (entry.mName == ItemName(n))
                item = entry.mChild.get();
        if (item == nullptr)
            break;
        mItems.push_back({true, item, false});
        item->AddSmartComponentListener(this);
        if (item->isVisible())
            ++mVisibleCount;
        if (SmartComponent* clean = FindCleanChild(item))
        {
            clean->AddSmartComponentListener(this);
            mCleanChildren.push_back(clean);
        }
    }
}

bool SCList::IsSelected(int index) const
{
    return std::find(mSelection.begin(), mSelection.end(), index) != mSelection.end();
}

void SCList::EmitLastActive()
{
    mSignalLastActive(SmartComponent::GetName(), mCurrentIndex);
}

// Does nothing for an index outside the list or when no active colour was given.
void SCList::Highlight(int index)
{
    if (!mHighlighting || index < 0 || index >= static_cast<int>(mItems.size()))
        return;
    SmartComponent* item = mItems[static_cast<std::size_t>(index)].component;
    if (item == nullptr)
        return;
    // The colour to go back to is stored once for the whole list, not per item, so RestoreColour
    // gives items the same background.
    if (mSavedColour.getARGB() == 0)
        mSavedColour = item->GetBackgroundColour();
    item->SetBackgroundColour(mActiveColour);
    item->repaint();
}

void SCList::RestoreColour(int index)
{
    if (!mHighlighting || index < 0 || index >= static_cast<int>(mItems.size()))
        return;
    if (SmartComponent* item = mItems[static_cast<std::size_t>(index)].component)
    {
        item->SetBackgroundColour(mSavedColour);
        item->repaint();
    }
}

// Adds to the selection and makes the item current without removing what was selected before;
// callers that want a single item call ClearSelection first.
void SCList::SelectItem(int index, bool emit)
{
    Highlight(index);
    mCurrentIndex = std::clamp(index, 0, static_cast<int>(mItems.size()));
    mSelection.push_back(mCurrentIndex);
    if (emit)
        EmitLastActive();
}

// Restores the colours while the indices are still known, then empties the selection. It sends no
// signal; that is left to the caller.
void SCList::ClearSelection()
{
    for (const int index : mSelection)
        RestoreColour(index);
    mSelection.clear();
    mCurrentIndex = -1;
}

void SCList::ToggleSelection(int index)
{
    if (!IsSelected(index))
    {
        if (!mMultiSelectOrder)
            SelectItem(index, true);
        else
        {
            // In order mode the item joins the end of the selection but the current index stays:
            // with 2 selected and current, adding 5 gives {2, 5} and the signal still carries 2.
            mSelection.push_back(index);
            EmitLastActive();
        }
        return;
    }
    // The last selected item stays when an empty selection is not allowed.
    if (mSelection.size() == 1 && !mAllowEmptySelection)
        return;
    RestoreColour(index);
    std::erase(mSelection, index);
    if (mSelection.empty())
    {
        ClearSelection();
        return;
    }
    // Order mode keeps the current index unless that very item was removed: from {2, 5, 7} with 2
    // current, removing 5 keeps 2, while removing 2 makes 7 current. Without order mode the last
    // one left becomes current.
    if (index == mCurrentIndex || !mMultiSelectOrder)
        mCurrentIndex = mSelection.back();
    EmitLastActive();
}

void SCList::OnItemClicked(int i, juce::ModifierKeys modifiers)
{
    // Ctrl is tested first, so it wins when Shift is held as well. Shift without a current item
    // falls through to a plain click.
    if (modifiers.isCtrlDown() && mAllowMultipleSelection)
        ToggleSelection(i);
    else if (modifiers.isShiftDown() && mAllowMultipleSelection && mCurrentIndex >= 0)
    {
        // Kept in a local because ClearSelection sets mCurrentIndex to -1.
        const int anchor = mCurrentIndex;
        ClearSelection();
        for (int j = std::min(i, anchor); j <= std::max(i, anchor); ++j)
            if (j != anchor)
                SelectItem(j, false);
        // The anchor goes in last, so it stays current for the next Shift click and one signal
        // covers the range. With anchor 2 and a click on 5, the selection is {3, 4, 5, 2}.
        SelectItem(anchor, true);
    }
    else
    {
        ClearSelection();
        SelectItem(i, true);
    }
}

void SCList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Guarded("SCList::onSmartComponentClicked", [&] {
        for (std::size_t i = 0; i < mItems.size(); ++i)
        {
            SmartComponent* item = mItems[i].component;
            // A click on the "Clean" child reports the item's index but does not select the item.
            if (item != nullptr && component == FindCleanChild(item))
                mSignalCleanItem(SmartComponent::GetName(), static_cast<int>(i));
            if (component == item)
                OnItemClicked(static_cast<int>(i), event.mods);
        }
    });
}

bool SCList::keyPressed(const juce::KeyPress& key)
{
    Guarded("SCList::keyPressed", [&] {
        // A key counts if it caused the event or is held down right now, so with several held the
        // order of the tests below decides.
        const auto down = [&key](int code) {
            return key.getKeyCode() == code || juce::KeyPress::isKeyCurrentlyDown(code);
        };
        const int c = mCurrentIndex;
        const int n = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(mItems.size()), mVisibleCount));
        // A page is a tenth of the count, rounded up: 25 items move by 3, and 4 items by 1.
        const int page = static_cast<int>(std::ceil(n * 0.1));
        int next = 0;
        const char* text = nullptr;
        if (down(juce::KeyPress::upKey))
        {
            next = std::max(c - 1, 0);
            text = "Upkey pressed on SCList ";
        }
        else if (down(juce::KeyPress::downKey))
        {
            next = std::min(c + 1, n - 1);
            text = "Downkey pressed on SCList ";
        }
        else if (down(juce::KeyPress::pageUpKey))
        {
            next = std::max(c - page, 0);
            text = "pageUpKey pressed on SCList ";
        }
        else if (down(juce::KeyPress::pageDownKey))
        {
            next = std::min(c + page, n - 1);
            text = "pageDownKey pressed on SCList ";
        }
        if (text == nullptr)
            return;
        ClearSelection();
        SelectItem(next, true);
        VLOG("gui", kLogNotice, text, SmartComponent::GetName(), ", current idx = ", mCurrentIndex);
    });
    // Also true for keys not handled above, so JUCE does not pass them on to the parent.
    return true;
}

// Restacks from index from downwards and leaves the items above where they are. Moving items and
// resizing the list can set off resize notices that lead back here, which the flag stops.
void SCList::ReorganizeToFit(int from)
{
    if (from < 0 || mReorganizing)
        return;
    mReorganizing = true;
    int y = 0;
    if (from >= 1)
    {
        if (from - 1 >= static_cast<int>(mItems.size()) || mItems[static_cast<std::size_t>(from - 1)].component == nullptr)
        {
            VLOG_LOC("gui", kLogError, "SCList: ReorganizeToFit called with invalid index ", from,
                     " (size = ", mItems.size(), ")");
            // The flag must be lowered on this way out too, or later calls would return at once.
            mReorganizing = false;
            return;
        }
        // Below the nearest item above that is on show: a hidden item leaves no gap.
        for (int i = from - 1; i >= 0; --i)
        {
            const SCListItem& above = mItems[static_cast<std::size_t>(i)];
            if (above.component != nullptr && above.inLayout && above.component->isVisible())
            {
                y = above.component->getBottom();
                break;
            }
        }
    }
    mVisibleCount = 0;
    // Hidden items and those out of the layout take no space: with three items 30 high and the
    // middle one hidden, the third goes to y = 30 and the list becomes 60 high.
    for (std::size_t i = static_cast<std::size_t>(from); i < mItems.size(); ++i)
    {
        SmartComponent* item = mItems[i].component;
        if (item == nullptr || !mItems[i].inLayout || !item->isVisible())
            continue;
        ++mVisibleCount;
        if (item->getY() != y)
            item->setTopLeftPosition(item->getX(), y);
        y = item->getBottom();
    }
    // Done before the flag is lowered, so item resizes that follow from the list's new size do not
    // start another pass.
    setSize(getWidth(), y);
    mReorganizing = false;
}

void SCList::onSmartComponentResized(SmartComponent* component)
{
    if (!mFitOnChildResize || mReorganizing || component == nullptr)
        return;
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].component == component)
        {
            ReorganizeToFit(static_cast<int>(i));
            return;
        }
}

// Asked before the change takes effect, so comparing with isVisible finds real changes; a query
// for the state the item already has does not alter the count. The answer is true in all cases, so
// the list never refuses.
bool SCList::onSmartComponentVisibilityQuery(SmartComponent* component, bool visible)
{
    if (component != nullptr && component->isVisible() != visible)
    {
        for (const SCListItem& item : mItems)
            if (item.component == component)
            {
                mVisibleCount += visible ? 1 : -1;
                break;
            }
    }
    return true;
}

void SCList::onSmartComponentVisibilityChanged(SmartComponent* component, bool)
{
    // A shown or hidden item changes the stack as a resized one does.
    onSmartComponentResized(component);
}

// Whichever component is deleted, the item pointers, the clean pointers and the indices into them
// are dropped together.
void SCList::onSmartComponentDeleted(SmartComponent*)
{
    mItems.clear();
    mSelection.clear();
    mCleanChildren.clear();
}

// In fit mode items take the list's width but keep their own height, since the list's height
// follows from the items and not the other way round.
void SCList::resizedChildren()
{
    if (!mFitOnChildResize)
    {
        SmartComponent::resizedChildren();
        return;
    }
    for (const SCListItem& item : mItems)
        if (item.component != nullptr)
            item.component->setSize(getWidth(), item.component->getHeight());
    UpdateDrawablesBounds();
}

} // namespace Velmora::JuceVelmoraLib
