#pragma once

// A filter column of the preset browser: one clickable item per name of its data source (types,
// banks, characteristics, playlists), laid out as a grid or as a flowing row of word-sized
// items whose rows set the column's height; clicks become selection requests of the source.

#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/presetbrowser/smartfilledcontroller.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class FilterItem;
class MessagePopup;

// What a column does with names outside its source's matching set.
enum class NotMatchingMode : std::int32_t
{
    kShow = 0,
    kObscure = 1,
    kHide = 2
};

struct SmartFilledAttributes
{
    std::int32_t elementsByRow = 0; // > 0 grid columns, else flow layout
    std::int32_t padding = 1;
    std::int32_t itemHeight = 0;
    juce::Colour itemActive = kColourNotSet;
    juce::Colour itemBackground = kColourNotSet;
    juce::Colour itemHover = kColourNotSet;
    juce::Colour itemDisabled = kColourNotSet;
    juce::Colour titleText = kColourNotSet;
    juce::Colour titleTextSelected = kColourNotSet;
    juce::Colour textHover = kColourNotSet;
    juce::Colour textActive = kColourNotSet;
    ButtonIconAttributes icon;
    std::string imgOn, imgOff, imgOnHover, imgOffHover, imgDisable;
    std::string defaultSelected;
    NotMatchingMode notMatching = NotMatchingMode::kObscure;
    bool commandSelection = true;
    bool deleteEnabled = false;
    bool iconsEnabled = false;
    std::int32_t ellipsisLength = 0;
    bool lastElement = false;
};

class SmartFilledComponent : public SmartComponent,
                             public DirovirarizOV::ISmartComponentListener,
                             public SmartFilledView
{
public:
    static constexpr const char* kNewItemText = " + ";
    static constexpr std::uint32_t kIconGlyphFactory = 0xE900;
    static constexpr std::uint32_t kIconGlyphMore = 0xE9C7;

    SmartFilledComponent(const std::string& name, const SmartFilledAttributes& attributes);
    ~SmartFilledComponent() override;

    // The column attributes of an element (then of its predefined style).
    static SmartFilledAttributes ReadAttributes(const XmlNode* node, const std::string& name,
                                                DirovirarizOV::UIBuilderContext& context);
    // "edit-width" of the element itself (100 when absent).
    static std::int32_t ReadEditWidth(const XmlNode* node);
    // Factory of "smartfilledcomponent".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Shows exactly these names (and the last-element item).
    virtual void SetItems(const std::vector<std::string>& names);
    // Re-applies selection, matching and colours to one item; std::out_of_range outside the pool.
    virtual void RefreshItemState(size_t index);
    virtual std::string GetNewItemText() const { return kNewItemText; }
    // Per-item hook at the end of RefreshItemState.
    virtual void UpdateItem(FilterItem* item, const std::string& text, bool selected, bool matching);

    // Title colour from the selection, fired as "UpdateListenersColor".
    void RefreshItems() override;
    std::vector<std::string> GetSelectedItems() const;
    void CheckItemsByName(const std::vector<std::string>& names);
    void SetTextEntryLimits();
    void SetItemText(size_t index, const std::string& text);
    void SetItemCount(size_t count);
    void UpdateLayout();
    // The entry of the right-click menu for an item ("" when it offers none).
    std::string DeleteMenuText(const FilterItem& item) const;
    // The delete entry was chosen for that item: the confirmation popup opens.
    void OnDeleteChosen(FilterItem& item);
    bool OnDeleteConfirmed();
    void OnItemClicked(const std::string& name, bool additive);

    FilterItem* GetItem(size_t index) const { return index < mItems.size() ? mItems[index].get() : nullptr; }
    size_t GetItemPoolSize() const { return mItems.size(); }
    size_t GetVisibleCount() const { return mVisibleCount; }
    SmartFilledController* GetController() const { return mController; }
    MessagePopup* GetPopup() const { return mPopup; }
    float GetLayoutScale() const { return mScale; }
    const SmartFilledAttributes& GetAttributes() const { return mAttributes; }
    void SetLastElementText(const std::string& text) { mLastElementText = text; }
    void SetCommandSelectionAllowed(bool allowed) { mCommandSelectionAllowed = allowed; }
    void SetEditWidth(std::int32_t width) { mEditWidth = width; }
    std::int32_t GetEditWidth() const { return mEditWidth; }

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent&) override {}
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void resizedChildren() override;

    // ---- ISmartComponentListener ----
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    // ---- SmartFilledView (the data source's side) ----
    void SetItems(const std::vector<std::string>& items, int mode) override;
    void UpdateItem(int index) override;
    void ShowColumn(bool shown) override { setVisible(shown); }
    void SetController(SmartFilledController* controller) override { mController = controller; }
    bool GetItemBounds(int index, int& y, int& height) const override;
    bool IsContainerEnabled() const override;
    void SetContainerVisible(bool visible) override;
    bool GetZoomViewPosition(int&, int&) const override { return false; }
    void AutoScrollZoomArea(int, int, int, int) override {}

protected:
    // The "MessagePopup" below root; runtime_error naming it when there is none.
    static MessagePopup* FindPopup(SmartComponent* root);
    std::int32_t ScaledItemHeight() const;
    // The column's font at the layout's scale: what an item measures and shows its text in.
    juce::Font ScaledItemFont() const;
    int GridLayout();
    int FlowLayout();
    // The item of the column that component is, or -1.
    int IndexOf(const SmartComponent* component) const;
    void PrepareItem(FilterItem& item);
    // Base of InitAfterAllGUILoaded once the popup is known.
    void AttachLayout();

    SmartFilledAttributes mAttributes;
    SmartFilledController* mController = nullptr;
    MessagePopup* mPopup = nullptr;
    std::int32_t mEditWidth = 100;
    bool mCommandSelectionAllowed = true;
    std::vector<std::unique_ptr<FilterItem>> mItems;
    size_t mVisibleCount = 0;
    std::string mAllowedCharacters;
    std::int32_t mMaxTextLength = 0;
    float mReferenceWidth = 1.0f;
    float mScale = 1.0f;
    bool mAttached = false;
    std::string mNameToDelete;
    bool mInLayout = false;
    bool mInUpdate = false;
    std::string mLastElementText = "Fake";
    std::vector<std::unique_ptr<IDrawable>> mItemTemplates;
    DirovirarizOV::SignalString mSignalUpdateListenersColor;
    DirovirarizOV::SignalInt mSignalIsEmpty;
    DirovirarizOV::SignalVoid mSignalReorganized;
};

} // namespace Velmora::JuceVelmoraLib
