/*
 * Builds a JUCE popup menu whose preset entries are custom components with a tick background and,
 * for user presets, a delete icon. Each entry sits in an ItemHolder, which passes mouse presses on
 * to it. A press on the icon only raises a flag in the menu; the menu then closes with the entry's
 * id as usual, and the caller collects the flag with TakeDeleteRequest to tell a deletion from a
 * load.
 */
#include "jucevelmoralib/src/widgets/presets/localpresetpopupmenu.h"

#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

namespace Velmora::JuceVelmoraLib {

namespace {

// Moves each channel about a sixth of the way towards 255 and keeps alpha: 0 becomes 42, 135
// becomes 155 and 255 stays 255.
juce::Colour Lightened(juce::Colour colour)
{
    const auto up = [](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0 - (255.0 - c) * 0.8333333));
    };
    return juce::Colour(up(colour.getRed()), up(colour.getGreen()), up(colour.getBlue()), colour.getAlpha());
}

} // namespace

// Copies colours and font from the menu's style at construction, so later style changes do not
// reach the entry. The menu itself is kept by reference and must outlive it.
LocalPresetPopupItem::LocalPresetPopupItem(const std::string& text, bool userPreset, bool ticked,
                                           LocalPresetPopupMenu& menu)
    : SmartComponent(text)
    , mUserPreset(userPreset)
    , mTicked(ticked)
    , mSelectedTextColour(menu.GetStyle().selectedTextColour)
    , mMenu(menu)
{
    try
    {
        mIconFont = AFont::GetInstance()->LoadFont("Velmora.ttf");
    }
    catch (const std::exception&)
    {
        // Without the icon font the delete mark falls back to the default typeface.
    }
    SetText(text);
    SetFont(menu.GetStyle().font);
    mHoverColour = menu.GetStyle().hoverColour;
    SetTextColour(menu.GetStyle().textColour);
    if (ticked)
        SetBackgroundColour(Lightened(menu.GetStyle().hoverColour));
}

// Factory presets have no delete zone. For a width of 200 the zone starts past x = 170, slightly
// left of the icon, which Paint draws from 176.
bool LocalPresetPopupItem::IsOnDeleteIcon(float x) const
{
    return mUserPreset && static_cast<float>(juce::roundToInt(x)) > 0.85f * static_cast<float>(getWidth());
}

void LocalPresetPopupItem::mouseDown(const juce::MouseEvent& event)
{
    if (IsOnDeleteIcon(event.position.x))
        mMenu.RequestDelete();
}

void LocalPresetPopupItem::Paint(juce::Graphics& graphics)
{
    const int w = getWidth();
    const int h = getHeight();
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(getLocalBounds());
    bool highlighted = false;
    // The highlight state belongs to the hosting menu component, not to this entry. Without such a
    // parent the entry is drawn as not highlighted.
    if (auto* custom = findParentComponentOfClass<juce::PopupMenu::CustomComponent>())
        highlighted = custom->isItemHighlighted();
    // A fully transparent hover colour skips the fill, so the tick background stays visible.
    if (highlighted && mHoverColour.getAlpha() != 0)
    {
        graphics.setColour(mHoverColour);
        graphics.fillRect(getLocalBounds());
    }
    graphics.setFont(GetFont());
    graphics.setColour(highlighted || mTicked ? mSelectedTextColour : GetTextColour());
    graphics.drawText(ToJuceString(GetText()), static_cast<int>(0.09 * w), 0, static_cast<int>(0.9 * w), h,
                      juce::Justification::centredLeft, true);
    if (!mUserPreset)
        return;
    graphics.setFont(mIconFont.withHeight(0.65f * static_cast<float>(h)));
    // Fitted: in a narrow entry the glyph shrinks instead of being dropped.
    graphics.drawFittedText(juce::String::charToString(kDeleteGlyph), static_cast<int>(0.88 * w), 0,
                            static_cast<int>(0.1 * w), h, juce::Justification::centred, 1, 0.5f);
}

namespace {

// Hosts an entry inside the JUCE menu at the menu's item height.
class ItemHolder : public juce::PopupMenu::CustomComponent
{
public:
    // Passing true makes JUCE trigger the entry on a click. The inner item intercepts no clicks,
    // so they reach the holder, which would otherwise be covered by it.
    ItemHolder(std::unique_ptr<LocalPresetPopupItem> item, int height)
        : juce::PopupMenu::CustomComponent(true)
        , mItem(std::move(item))
        , mHeight(height)
    {
        addAndMakeVisible(*mItem);
        mItem->setInterceptsMouseClicks(false, false);
    }
    void getIdealSize(int& width, int& height) override
    {
        // Only a preferred width; the menu decides the final one, and resized passes it to the
        // item.
        width = 200;
        height = mHeight;
    }
    void resized() override { mItem->setBounds(getLocalBounds()); }
    void mouseDown(const juce::MouseEvent& event) override
    {
        // The position is converted to the item's coordinates because the delete zone is measured
        // against the item's own width.
        mItem->mouseDown(event.getEventRelativeTo(mItem.get()));
        juce::PopupMenu::CustomComponent::mouseDown(event);
    }
    LocalPresetPopupItem* Get() const { return mItem.get(); }

private:
    std::unique_ptr<LocalPresetPopupItem> mItem;
    int mHeight;
};

} // namespace

// mEntries holds plain pointers to items owned through the menu, so it has to be emptied together
// with mMenu or FindEntry would return dangling pointers.
void LocalPresetPopupMenu::Clear()
{
    mMenu.clear();
    mEntries.clear();
    mEntryIds.clear();
}

void LocalPresetPopupMenu::AddSectionHeader(const std::string& text)
{
    mMenu.addSectionHeader(ToJuceString(text));
}

void LocalPresetPopupMenu::AddSeparator()
{
    mMenu.addSeparator();
}

void LocalPresetPopupMenu::AddPresetItem(int id, const std::string& text, bool userPreset, bool ticked)
{
    auto item = std::make_unique<LocalPresetPopupItem>(text, userPreset, ticked, *this);
    LocalPresetPopupItem* raw = item.get();
    auto holder = std::make_unique<ItemHolder>(std::move(item), mStyle.itemHeight);
    juce::PopupMenu::Item entry;
    entry.itemID = id;
    entry.text = ToJuceString(text);
    // Ownership passes to the entry's reference-counted pointer. The holder owns the item, so the
    // raw pointer kept below is valid as long as the menu keeps this entry.
    entry.customComponent = holder.release();
    mMenu.addItem(std::move(entry));
    mEntries.push_back(raw);
    // Both vectors grow together; FindEntry relies on equal positions describing the same entry.
    mEntryIds.push_back(id);
}

// Plain entries are not recorded in mEntries, so FindEntry returns null for their ids.
void LocalPresetPopupMenu::AddItem(int id, const std::string& text, bool enabled)
{
    mMenu.addItem(id, ToJuceString(text), enabled, false);
}

LocalPresetPopupItem* LocalPresetPopupMenu::FindEntry(int id) const
{
    for (std::size_t i = 0; i < mEntryIds.size(); ++i)
        if (mEntryIds[i] == id)
            return mEntries[i];
    return nullptr;
}

// Reading the flag also clears it, so one press on the icon counts for one choice only.
bool LocalPresetPopupMenu::TakeDeleteRequest()
{
    const bool requested = mDeleteRequested;
    mDeleteRequested = false;
    return requested;
}

} // namespace Velmora::JuceVelmoraLib
