/*
 * Keeps a column of clickable filter items in step with a list of names and a selection. The
 * buttons are pooled: SetItems fills them, RefreshItemState colours them from the controller or,
 * without one, from their own toggle state, and the layout places the visible ones in a grid or in
 * flowing rows. Clicks go back to the controller, and a confirmed right-click entry asks it to
 * delete a name. Layout waits until AttachLayout has recorded the width that later widths are
 * scaled against. mVisibleCount marks how much of the pool is in use.
 */
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"

#include "basictools/clog.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kOutOfRange = "SmartFilledComponent: index out of range";

std::string Utf8(std::uint32_t glyph)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>(glyph)).toStdString();
}

} // namespace

SmartFilledComponent::SmartFilledComponent(const std::string& name, const SmartFilledAttributes& attributes)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mAttributes(attributes)
{
    RegisterSignal("UpdateListenersColor", &mSignalUpdateListenersColor);
    RegisterSignal("IsEmpty", &mSignalIsEmpty);
    RegisterSignal("Reorganized", &mSignalReorganized);
}

SmartFilledComponent::~SmartFilledComponent()
{
    for (auto& item : mItems)
        item->RemoveSmartComponentListener(this);
    // The controller is cleared only while it still points here, so a view that has taken over in
    // the meantime is left in place.
    if (mController != nullptr && mController->GetView() == this)
        mController->SetView(nullptr);
}

SmartFilledAttributes SmartFilledComponent::ReadAttributes(const XmlNode* node, const std::string& name,
                                                           DirovirarizOV::UIBuilderContext& context)
{
    using namespace DirovirarizOV;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    SmartFilledAttributes a;
    // The fallback applies when neither the node nor its predefined style carries the attribute; a
    // value that is present goes through the bounded conversion.
    const auto number = [&](const char* attribute, std::int32_t fallback) {
        const OptionalNumber value = GetOptionalNumberAttribute(attribute, node, style, context.mNumberConstants);
        return value.mPresent ? ToBoundedInt(value.mValue, attribute) : fallback;
    };
    const auto colour = [&](const char* attribute) {
        const XmlAttribute* found = GetNodeAttribute(attribute, node, style);
        return found != nullptr ? AColour::GetColourFromAttribute(found, context) : kColourNotSet;
    };
    const auto text = [&](const char* attribute) {
        const XmlAttribute* found = GetNodeAttribute(attribute, node, style);
        return found != nullptr ? ResolveConstants(std::string(found->value(), found->value_size()),
                                                   context.mStringConstants)
                                : std::string();
    };
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* found = GetNodeAttribute(attribute, node, style);
        return found != nullptr ? XmlTools::ReadBoolAttributeWithConstants(found, name, context.mNumberConstants)
                                : fallback;
    };
    a.elementsByRow = number("elem-by-row", 0);
    a.padding = number("padding", 1);
    // Checked before it is read, because number() would quietly turn a missing height into 0.
    XmlTools::RequireAttribute(GetNodeAttribute("item-h", node, style), __FILE__, __LINE__, "item-h");
    a.itemHeight = number("item-h", 0);
    a.itemActive = colour("item-active-color");
    a.itemBackground = colour("item-bg-color");
    a.itemHover = colour("item-hover-color");
    a.itemDisabled = colour("item-disable-color");
    a.titleText = colour("title-text-color");
    a.titleTextSelected = colour("title-text-selected-color");
    a.textHover = colour("text-color-hover");
    a.textActive = colour("text-color-active");
    a.icon = Button::GetIconAttribute(node, name, context);
    a.imgOn = text("item-bg-img-on");
    a.imgOff = text("item-bg-img-off");
    a.imgOnHover = text("item-bg-img-on-hover");
    a.imgOffHover = text("item-bg-img-off-hover");
    a.imgDisable = text("item-bg-img-disable");
    a.defaultSelected = text("default-selected");
    // A missing or unknown word leaves the default mode of SmartFilledAttributes in place.
    const std::string mode = text("not-matching");
    if (mode == "hide")
        a.notMatching = NotMatchingMode::kHide;
    else if (mode == "show")
        a.notMatching = NotMatchingMode::kShow;
    else if (mode == "obscure")
        a.notMatching = NotMatchingMode::kObscure;
    a.commandSelection = flag("multiple-selection-using-command", true);
    a.deleteEnabled = flag("delete-item", false);
    a.iconsEnabled = flag("enable-icon", false);
    a.ellipsisLength = number("nb-char-before-ellipsize", 0);
    a.lastElement = number("last-element", 0) > 0;
    // Items carry an icon only when the column gives them one.
    a.icon.iconMode = a.iconsEnabled || !a.icon.iconText.empty();
    return a;
}

std::int32_t SmartFilledComponent::ReadEditWidth(const XmlNode* node)
{
    const XmlAttribute* a = node->first_attribute("edit-width");
    return a != nullptr ? DirovirarizOV::ReadIntegerAttribute(a) : 100;
}

std::unique_ptr<SmartComponent> SmartFilledComponent::Create(const XmlNode* node, const std::string& name,
                                                             DirovirarizOV::UIBuilderContext& context)
{
    auto column = std::make_unique<SmartFilledComponent>(name, ReadAttributes(node, name, context));
    // The column starts one item high; UpdateLayout sets the real height once the items are
    // placed.
    column->setSize(column->getWidth(), column->mAttributes.itemHeight);
    return column;
}

// ---- items ------------------------------------------------------------------------------------

std::int32_t SmartFilledComponent::ScaledItemHeight() const
{
    // The cast drops the fraction: a height of 25 at scale 1.5 gives 37.
    return static_cast<std::int32_t>(static_cast<float>(mAttributes.itemHeight) * mScale);
}

juce::Font SmartFilledComponent::ScaledItemFont() const
{
    return GetFont().withHeight(GetFont().getHeight() * mScale);
}

// Gives a new item everything that stays the same while it is reused; its text and state follow
// later through SetItemText.
void SmartFilledComponent::PrepareItem(FilterItem& item)
{
    const int height = ScaledItemHeight();
    // The square is just a starting size, as both layouts compute the width themselves.
    item.setSize(height, height);
    item.SetFont(ScaledItemFont());
    item.SetIconAttributes(mAttributes.icon);
    ButtonToggleAttributes toggle;
    toggle.imgOn = mAttributes.imgOn;
    toggle.imgOff = mAttributes.imgOff;
    // A column without hover images falls back to the normal ones, so pointing at an item does not
    // change its picture.
    toggle.imgHoverOn = mAttributes.imgOnHover.empty() ? mAttributes.imgOn : mAttributes.imgOnHover;
    toggle.imgHoverOff = mAttributes.imgOffHover.empty() ? mAttributes.imgOff : mAttributes.imgOffHover;
    toggle.imgDisable = mAttributes.imgDisable;
    toggle.textColorHover = mAttributes.textHover;
    item.SetToggleAttributes(toggle);
    item.SetStateBackgroundColours(mAttributes.itemBackground, mAttributes.itemActive);
    item.SetStateTextColours(GetTextColour(), mAttributes.textActive);
    item.SetBorder(GetBorderThickness() > 0.0f);
    item.SetBorderColour(GetBorderColour());
    item.SetJustification(GetJustification());
    item.SetMaxDisplayLength(mAttributes.ellipsisLength);
    // Zero means SetTextEntryLimits has not run. When it has, items created afterwards pick up the
    // limits here.
    if (mMaxTextLength > 0)
        item.SetInputRestrictions(mMaxTextLength, mAllowedCharacters);
    item.AddSmartComponentListener(this);
    // The templates are copied, not moved, because items added later need them as well.
    for (const auto& drawable : mItemTemplates)
        item.AddDrawable(SmartComponent::CopyDrawable(drawable.get()));
    item.resizedChildren();
}

// Grows the pool when needed but does not shrink it; surplus items are just hidden. Going from 5
// to 3 hides items 3 and 4, and going on to 4 shows item 3 again without creating one. Code that
// walks mItems must therefore stop at mVisibleCount if it means the current items.
void SmartFilledComponent::SetItemCount(size_t count)
{
    mItems.reserve(count);
    while (mItems.size() < count)
    {
        auto item = std::make_unique<FilterItem>(GetName() + " filters button " + std::to_string(mItems.size()), false);
        PrepareItem(*item);
        // Added invisible; the loop below shows it together with the reused items.
        addChildComponent(*item);
        mItems.push_back(std::move(item));
    }
    for (size_t i = mVisibleCount; i < count; ++i)
        mItems[i]->setVisible(true);
    for (size_t i = count; i < mVisibleCount; ++i)
        mItems[i]->setVisible(false);
    mVisibleCount = count;
    mSignalIsEmpty(count == 0 ? 1 : 0);
}

void SmartFilledComponent::SetItems(const std::vector<std::string>& names)
{
    std::vector<std::string> all = names;
    if (mAttributes.lastElement)
        all.push_back(mLastElementText);
    // The count comes first because SetItemText throws for an index the pool does not have yet.
    SetItemCount(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        SetItemText(i, all[i]);
    // Runs again with all texts in place, which also sends the title colour. The layout follows
    // because item widths depend on the texts and hidden items take no space.
    RefreshItems();
    resizedChildren();
}

void SmartFilledComponent::SetItemText(size_t index, const std::string& text)
{
    if (index >= mItems.size())
        throw std::out_of_range(kOutOfRange);
    FilterItem& item = *mItems[index];
    item.SetText(text);
    item.SetPromptText(GetNewItemText());
    // The item whose text equals the new-item text is the entry field; other names cannot be
    // edited in place. It is set on each call because a pooled item may change from one role to
    // the other.
    item.SetEditable(text == GetNewItemText());
    item.SetIconText("");
    item.SetJustification(GetJustification());
    RefreshItemState(index);
}

// Derives selection, match and highlight afresh and applies them to one item according to the
// not-matching mode. Without a controller everything counts as matching and nothing is
// highlighted.
void SmartFilledComponent::RefreshItemState(size_t index)
{
    if (index >= mItems.size())
        throw std::out_of_range(kOutOfRange);
    FilterItem& item = *mItems[index];
    // The earlier value is restored at the end instead of false, so a nested refresh does not end
    // the outer one's update.
    const bool wasInUpdate = mInUpdate;
    mInUpdate = true;
    const std::string& text = item.GetText();
    bool selected = false;
    bool matching = true;
    // No item has index -1, so this stands for no highlight.
    std::int32_t current = -1;
    if (mController != nullptr)
    {
        const std::vector<std::string> chosen = mController->GetSelectedItems();
        selected = std::find(chosen.begin(), chosen.end(), text) != chosen.end();
        matching = mController->GetAvailableItems().count(text) != 0;
        current = mController->GetHighlightedIndex();
    }
    else
    {
        const std::vector<std::string> chosen = GetSelectedItems();
        selected = std::find(chosen.begin(), chosen.end(), text) != chosen.end();
    }
    const bool isCurrent = static_cast<std::int32_t>(index) == current;
    // Without a hover colour the highlight is white at alpha 0x66, which is 102 of 255 or 40
    // percent.
    const juce::Colour currentColour = IsColourSet(mAttributes.itemHover)
        ? mAttributes.itemHover
        : juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x66));
    const bool shown = index < mVisibleCount;
    switch (mAttributes.notMatching)
    {
    case NotMatchingMode::kShow:
        item.setVisible(shown);
        item.SetState(selected);
        item.SetBackgroundColour(isCurrent ? mAttributes.itemHover : mAttributes.itemBackground);
        break;
    case NotMatchingMode::kHide:
        item.setVisible(shown && matching);
        // A hidden item is also switched off, even if the controller still lists it as chosen, and
        // UpdateItem is told the same.
        if (!matching)
        {
            item.SetState(false);
            selected = false;
        }
        else
            item.SetState(selected);
        break;
    case NotMatchingMode::kObscure:
        item.setVisible(shown);
        item.SetState(selected);
        // A selected item stays enabled even without matches, so that it can still be clicked.
        if (matching || selected)
        {
            item.SetStateTextColours(GetTextColour(), mAttributes.textActive);
            item.setEnabled(true);
        }
        else
        {
            item.SetStateTextColours(GetTextColour().withAlpha(static_cast<juce::uint8>(0x66)), mAttributes.textActive);
            item.setEnabled(false);
        }
        // The highlight wins over the selection colour, and that over the plain background.
        item.SetBackgroundColour(isCurrent ? currentColour
                                           : selected ? mAttributes.itemActive
                                                      : mAttributes.itemBackground);
        break;
    }
    if (mAttributes.iconsEnabled)
    {
        // The icon is chosen by the item's text. Other texts clear it, since a pooled item may
        // have shown one of these two names before.
        if (text == "Factory" || text == "More")
        {
            item.SetIconText(Utf8(text == "Factory" ? kIconGlyphFactory : kIconGlyphMore));
            item.SetJustification(juce::Justification::centredLeft);
        }
        else
            item.SetIconText("");
    }
    // Called once the state is settled and while mInUpdate is still set; the version below does
    // nothing.
    UpdateItem(&item, text, selected, matching);
    item.repaint();
    mInUpdate = wasInUpdate;
}

void SmartFilledComponent::UpdateItem(FilterItem*, const std::string&, bool, bool) {}

void SmartFilledComponent::RefreshItems()
{
    for (size_t i = 0; i < mVisibleCount && i < mItems.size(); ++i)
        RefreshItemState(i);
    juce::Colour colour;
    // The title takes the plain colour while nothing is selected and the selected colour
    // otherwise, each with a text colour to fall back on.
    if (GetSelectedItems().empty())
        colour = IsColourSet(mAttributes.titleText) ? mAttributes.titleText : GetTextColour();
    else
        colour = IsColourSet(mAttributes.titleTextSelected) ? mAttributes.titleTextSelected : mAttributes.textActive;
    // Sent as eight hex digits with alpha first, for example FFFFFFFF for opaque white.
    mSignalUpdateListenersColor(colour.toDisplayString(true).toUpperCase().toStdString());
}

// The controller's list is the authority when there is one. Otherwise the names are gathered from
// the switched-on items in use, leaving out the entry field, whose text is a prompt and not a
// name.
std::vector<std::string> SmartFilledComponent::GetSelectedItems() const
{
    if (mController != nullptr)
        return mController->GetSelectedItems();
    std::vector<std::string> names;
    for (size_t i = 0; i < mVisibleCount && i < mItems.size(); ++i)
        if (mItems[i]->GetState() && mItems[i]->GetText() != GetNewItemText())
            names.push_back(mItems[i]->GetText());
    return names;
}

void SmartFilledComponent::CheckItemsByName(const std::vector<std::string>& names)
{
    // Sets the whole pool, so items not named are switched off; names without an item are ignored.
    for (const auto& item : mItems)
        item->SetState(std::find(names.begin(), names.end(), item->GetText()) != names.end());
}

void SmartFilledComponent::SetTextEntryLimits()
{
    mMaxTextLength = 16;
    mAllowedCharacters = FilterNameCharacters();
    // Covers the items that exist already; PrepareItem does the same for those made later.
    for (const auto& item : mItems)
        item->SetInputRestrictions(mMaxTextLength, mAllowedCharacters);
}

// ---- layout -----------------------------------------------------------------------------------

void SmartFilledComponent::resizedChildren()
{
    SmartComponent::resizedChildren();
    // Before attachment there is no reference width to scale by, and mInLayout keeps a resize made
    // by UpdateLayout from starting a second layout.
    if (!mAttached || mInLayout)
        return;
    // A column attached at width 200 and now 300 wide has scale 1.5; item heights, fonts and gaps
    // follow it.
    mScale = mReferenceWidth > 0.0f ? static_cast<float>(getWidth()) / mReferenceWidth : 1.0f;
    const int height = ScaledItemHeight();
    // Items made at another size measure their text in the font of this one.
    for (const auto& item : mItems)
    {
        item->setSize(height, height);
        item->SetFont(ScaledItemFont());
        item->UpdateIconLayout();
    }
    UpdateLayout();
}

// Places the items, then fits the column's height to the rows. 3 rows of height 20 with padding 2
// at scale 1.5 give (3 * 22 + 4) * 1.5 = 105.
void SmartFilledComponent::UpdateLayout()
{
    if (mInLayout)
        return;
    mInLayout = true;
    Guarded("SmartFilledComponent::UpdateLayout", [&] {
        const int rows = mAttributes.elementsByRow > 0 ? GridLayout() : FlowLayout();
        // Zero rows can come from the grid alone, as the flow layout counts at least one; the
        // column then shrinks to about a pixel per unit of scale.
        const int height = rows == 0 ? static_cast<int>(mScale)
                                     : static_cast<int>((static_cast<float>(rows)
                                                             * static_cast<float>(mAttributes.itemHeight + mAttributes.padding)
                                                         + 2.0f * static_cast<float>(mAttributes.padding))
                                                        * mScale);
        setSize(getWidth(), height);
    });
    mInLayout = false;
    // Sent after the new height is set, so receivers can read the final size.
    mSignalReorganized();
}

// Splits the width into n equal cells. Width 200, n = 3 and a gap of 2 give w = 65 after
// truncation; the gap is then widened to 2.5 so that the columns start at 0, 67 and 135 and the
// last one ends at 200.
int SmartFilledComponent::GridLayout()
{
    const int n = mAttributes.elementsByRow;
    const float width = static_cast<float>(getWidth());
    float gap = std::max(static_cast<float>(mAttributes.padding) * mScale, 1.0f);
    const int w = static_cast<int>((width - static_cast<float>(n - 1) * gap) / static_cast<float>(n));
    // With one column there is no gap to spread, and the division would be by zero.
    if (n > 1)
        gap = (width - static_cast<float>(n * w)) / static_cast<float>(n - 1);
    const int h = ScaledItemHeight();
    int k = 0;
    int rows = 0;
    for (size_t i = 0; i < mVisibleCount && i < mItems.size(); ++i)
    {
        FilterItem& item = *mItems[i];
        // Hidden items take no cell: k counts placed items, so the next visible one moves up.
        if (!item.isVisible())
            continue;
        const int c = k % n;
        const int r = k / n;
        if (c == 0)
            ++rows;
        item.setBounds(static_cast<int>((static_cast<float>(w) + gap) * static_cast<float>(c)),
                       static_cast<int>(static_cast<float>(mAttributes.itemHeight * r) * mScale
                                        + static_cast<float>(r) * gap),
                       w, h);
        ++k;
    }
    return rows;
}

// Places items side by side at their text width and breaks to a new row when one no longer fits.
// At width 200 and gap 2, items of 90, 90 and 40 start at 0, 92 and, as 184 + 40 + 2 exceeds 200,
// at 0 in the second row.
int SmartFilledComponent::FlowLayout()
{
    const int width = getWidth();
    const int h = ScaledItemHeight();
    const float gap = std::max(static_cast<float>(mAttributes.padding) * mScale, 1.0f);
    int rows = 1;
    int x = 0;
    for (size_t i = 0; i < mVisibleCount && i < mItems.size(); ++i)
    {
        FilterItem& item = *mItems[i];
        item.setSize(item.getWidth(), h);
        const std::string& text = item.GetShownText();
        if (text.empty())
            continue;
        // Rounded up with 10 pixels to spare, so the text is not cut by a fraction.
        int m = static_cast<int>(std::ceil(item.GetFont().getStringWidthFloat(ToJuceString(text)))) + 10;
        // An icon beside the text widens the item; one stacked vertically does not.
        if (item.IsIconButton() && !item.GetIcon().verticalIcon)
            m += item.GetIconBounds().getWidth() + 8;
        // The entry field keeps at least its present width and does not shrink to its prompt.
        if (item.GetText() == GetNewItemText() && m < item.getWidth())
            m = item.getWidth();
        if (!item.isVisible())
            continue;
        // Very short names still get an item twice as wide as it is high.
        m = std::max(m, 2 * h);
        // A row is only started after an item: a word wider than the column keeps its row.
        if (x > 0 && static_cast<float>(x + m) + gap > static_cast<float>(width))
        {
            ++rows;
            x = 0;
        }
        item.setBounds(x, static_cast<int>((static_cast<float>(mAttributes.itemHeight) * mScale + gap)
                                           * static_cast<float>(rows - 1)),
                       m, h);
        x += static_cast<int>(gap) + m;
    }
    return rows;
}

// ---- loading ----------------------------------------------------------------------------------

void SmartFilledComponent::UpdateAfterChildrenLoading()
{
    // The drawables loaded for the column become templates that PrepareItem copies into items.
    // Items created before this step get none of them.
    for (auto& drawable : mDrawables)
        mItemTemplates.push_back(std::move(drawable));
    // Moving leaves empty pointers behind, which must not stay in the list.
    mDrawables.clear();
}

// Searches the tree below root with an explicit stack and returns the first component that has
// both the type and the name. Finding none is an error, and a null root ends the same way.
MessagePopup* SmartFilledComponent::FindPopup(SmartComponent* root)
{
    std::vector<juce::Component*> pending{root};
    while (!pending.empty())
    {
        juce::Component* current = pending.back();
        pending.pop_back();
        if (current == nullptr)
            continue;
        if (auto* popup = dynamic_cast<MessagePopup*>(current); popup != nullptr && popup->GetName() == "MessagePopup")
            return popup;
        for (int i = 0; i < current->getNumChildComponents(); ++i)
            pending.push_back(current->getChildComponent(i));
    }
    throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
}

void SmartFilledComponent::AttachLayout()
{
    // The width at this moment becomes scale 1, so the column must have its designed width when
    // this is called.
    mReferenceWidth = static_cast<float>(getWidth());
    // Must be set before resizedChildren below, which returns early for an unattached column.
    mAttached = true;
    // The default selection is applied before the layout because it may change which items are
    // visible.
    if (!mAttributes.defaultSelected.empty() && mController != nullptr)
        mController->SetSelectedItems({mAttributes.defaultSelected}, true);
    resizedChildren();
    // Repeats the state for receivers that connected after the last SetItemCount.
    mSignalIsEmpty(mVisibleCount == 0 ? 1 : 0);
}

void SmartFilledComponent::InitAfterAllGUILoaded(SmartComponent* root)
{
    // Throws when the popup is missing, in which case the column stays unattached.
    mPopup = FindPopup(root);
    AttachLayout();
}

// ---- clicks -----------------------------------------------------------------------------------

int SmartFilledComponent::IndexOf(const SmartComponent* component) const
{
    // Searches the whole pool, hidden items included; -1 marks a component that is not one of the
    // items.
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == component)
            return static_cast<int>(i);
    return -1;
}

// An empty result means no menu is shown, as for the Factory item. Otherwise the title loses its
// final s: title Banks and item Jazz give "Delete Bank Jazz".
std::string SmartFilledComponent::DeleteMenuText(const FilterItem& item) const
{
    if (!mAttributes.deleteEnabled || item.GetText() == "Factory")
        return {};
    std::string kind = mController != nullptr ? mController->GetTitle() : std::string();
    if (!kind.empty() && kind.back() == 's')
        kind.pop_back();
    return "Delete " + kind + " " + item.GetText();
}

void SmartFilledComponent::OnDeleteChosen(FilterItem& item)
{
    VLOG("gui", kLogError, "Right-Click - Delete ", item.GetName());
    std::string kind = mController != nullptr ? mController->GetTitle() : std::string();
    if (!kind.empty() && kind.back() == 's')
        kind.pop_back();
    // The name is copied because the pooled item may carry another text by the time Ok is pressed.
    mNameToDelete = item.GetText();
    if (mPopup == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle("Delete");
    // The longer warning appears when the shortened title is exactly Bank.
    mPopup->SetMessage("Are you sure you want to delete " + kind + " " + mNameToDelete
                       + (kind == "Bank" ? " ? This will delete any presets it contains. This process cannot be undone."
                                         : " ?"));
    mPopup->SetButton(0, "Ok", [this] { OnDeleteConfirmed(); }, true);
    // Cancel does nothing; the remembered name stays until the next deletion overwrites it.
    mPopup->SetButton(1, "Cancel", [] {}, true);
    mPopup->OpenComponent("");
}

bool SmartFilledComponent::OnDeleteConfirmed()
{
    if (mController != nullptr)
        mController->DeleteItem(mNameToDelete);
    return true;
}

void SmartFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Guarded("SmartFilledComponent::onSmartComponentClicked", [&] {
        auto* item = dynamic_cast<FilterItem*>(component);
        // Clicks from other components that are not items of this column are ignored.
        if (item == nullptr || IndexOf(item) < 0)
            return;
        if (event.mods.isRightButtonDown() && mAttributes.deleteEnabled)
        {
            const std::string entry = DeleteMenuText(*item);
            if (entry.empty())
                return;
            juce::PopupMenu menu;
            menu.addItem(1, ToJuceString(entry));
            // The menu answers after this method has returned, and the item may be deleted by
            // then. Dismissing the menu gives 0, which is not the entry's id 1.
            juce::Component::SafePointer<FilterItem> safeItem(item);
            menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(item), [this, safeItem](int chosen) {
                if (chosen == 1 && safeItem != nullptr)
                    Guarded("SmartFilledComponent::OnDeleteChosen", [&] { OnDeleteChosen(*safeItem); });
            });
            return;
        }
        // Adding to the selection takes the Ctrl key and the consent of both the column flag and
        // the layout attribute; otherwise it is a plain click.
        const bool additive = mCommandSelectionAllowed && mAttributes.commandSelection && event.mods.isCtrlDown();
        OnItemClicked(item->GetText(), additive);
    });
}

void SmartFilledComponent::OnItemClicked(const std::string& name, bool additive)
{
    // The entry field's prompt is not a filter, so a click on it selects nothing.
    if (name.empty() || name == GetNewItemText())
        return;
    if (mController != nullptr)
        mController->ToggleItem(name, additive, true);
}

void SmartFilledComponent::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& event)
{
    Guarded("SmartFilledComponent::onSmartComponentDoubleClicked", [&] {
        const juce::MouseEvent copy = event;
        // Passed on with the column as the source, so listeners need not know the single items.
        CallListeners([&](DirovirarizOV::ISmartComponentListener* l) { l->onSmartComponentDoubleClicked(this, copy); });
    });
}

// ---- the data source's side -------------------------------------------------------------------

void SmartFilledComponent::SetItems(const std::vector<std::string>& items, int)
{
    SetItems(items);
}

void SmartFilledComponent::UpdateItem(int index)
{
    // An index outside the pool is ignored here, whereas RefreshItemState would throw.
    if (index >= 0 && static_cast<size_t>(index) < mItems.size())
        RefreshItemState(static_cast<size_t>(index));
}

bool SmartFilledComponent::GetItemBounds(int index, int& y, int& height) const
{
    if (index < 0 || static_cast<size_t>(index) >= mVisibleCount)
        return false;
    // The position is in the parent's coordinates: a column at 40 with an item at 44 gives 84. y
    // and height are left untouched when the index is refused.
    y = getY() + mItems[static_cast<size_t>(index)]->getY();
    height = mItems[static_cast<size_t>(index)]->getHeight();
    return true;
}

bool SmartFilledComponent::IsContainerEnabled() const
{
    // A column without a parent counts as enabled.
    return getParentComponent() == nullptr || getParentComponent()->isEnabled();
}

void SmartFilledComponent::SetContainerVisible(bool visible)
{
    if (getParentComponent() != nullptr)
        getParentComponent()->setVisible(visible);
}

} // namespace Velmora::JuceVelmoraLib
