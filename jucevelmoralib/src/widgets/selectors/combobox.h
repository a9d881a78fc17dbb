#pragma once

// The combo box of a discrete parameter: shows the value's name and, on a click, a popup menu
// of the value names. The listing order can be rearranged ("display-order"), values hidden
// ("exclude-elements"), grouped into submenus or disabled, and entries shown as images.
// Choosing an entry writes the parameter inside an edit gesture.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/actions/exclusivecombobox.h"
#include "jucevelmoralib/src/actions/groupvoicemanager.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// One image entry of a combo box's popup.
class ComboboxIconItem : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    bool mSelected = false;

    void SetHoverColour(juce::Colour colour) { mHoverColour = colour; }
    void SetAlphaHitTest(bool on) { mAlphaHitTest = on; }
};

class Combobox : public SmartComponent, public IViewControlled, public IExclusiveItems, public IGroupSelector
{
public:
    // Shows the menu modally and returns the chosen item id (0 when nothing was chosen).
    using MenuRunner = std::function<int(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;

    struct SubMenu
    {
        std::string title;
        std::vector<int> positions;
        bool enabled = true;
    };

    Combobox(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Combobox() override;

    // Factory of "combobox".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The attributes shared with the custom combo box (everything after the binding).
    void ReadComboboxAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    virtual void UpdateTextValue();
    void UpdateViewFromModel(std::uint32_t paramId) override;

    void ResetDisplayOrder();
    void SetDisplayOrder(const std::string& text);
    void ExcludeElements(const std::vector<std::string>& names);
    void ApplyDisplayOrder(const std::vector<int>& valueIndices);
    void AddSubMenu(const std::string& title, const std::string& text);
    // Writes the value of the entry at mDisplayValue inside an edit gesture.
    void ApplyDisplayIndex();
    // Writes the value index without a gesture.
    void SetSelectedIndex(int valueIndex);
    void SetNextItem();
    void SetPreviousItem();
    void SetItemDisabled(int displayIndex, bool disabled);
    bool IsItemDisabled(int displayIndex) const;
    // The value index of the shown entry; -1 when none is shown.
    int GetParamIdxDisplayed();

    // The menu the click would open (for the runner and for tests).
    juce::PopupMenu BuildMenu();
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    int GetDisplayValue() const { return mDisplayValue; }
    void SetDisplayValue(int displayIndex) { mDisplayValue = displayIndex; }
    const std::vector<int>& GetParamToDisplay() const { return mParamToDisplay; }
    const std::vector<int>& GetDisplayToParam() const { return mDisplayToParam; }
    int GetNbDisplayEntries() const { return mNbDisplayEntries; }
    int GetNbMainEntries() const { return mNbMainEntries; }
    const std::vector<SubMenu>& GetSubMenus() const { return mSubMenus; }
    const std::vector<std::unique_ptr<ComboboxIconItem>>& GetIconItems() const { return mIconItems; }
    float GetItemHeightRatio() const { return mItemHeightRatio; }

    // ---- IExclusiveItems and IGroupSelector ----
    int GetExclusiveItemCount() const override { return static_cast<int>(mDisabledItems.size()); }
    void SetExclusiveItemEnabled(int item, bool enabled) override { SetItemDisabled(item, !enabled); }
    int GetSelectedItemValue() const override;
    void SetSelectedItemIndex(int index) override { SetSelectedIndex(index); }

    // ---- component overrides ----
    void mouseDown(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateAfterChildrenLoading() override;

    bool GetSignalLazily(const std::string& name) override;
    bool GetSlotLazily(const std::string& name) override;

protected:
    int ValueCount();
    std::vector<std::string> ValueNames();
    // The value index of a display position (0 when the maps are empty).
    int ValueAt(int displayIndex) const;
    float NormalisedValueOf(int valueIndex);
    // The learn overlay of the bound parameter: true with its colour set on the graphics.
    bool PaintLearnOverlay(juce::Graphics& graphics);
    void RunPopup();

    int mDisplayValue = 0;
    int mNbCharMax = -1;
    bool mHeader = true;
    bool mUsesIcon = false;
    juce::Colour mSelectedColour = juce::Colours::transparentWhite;
    int mItemHeight = -1;
    std::string mDefaultText;
    std::vector<int> mParamToDisplay;
    std::vector<int> mDisplayToParam;
    int mNbDisplayEntries = 0;
    int mNbMainEntries = 0;
    std::vector<bool> mDisabledItems;
    std::string mHeaderName;
    bool mShowPopup = true;
    float mItemHeightRatio = 1.0f;
    std::vector<SubMenu> mSubMenus;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalSwitchIdx;

    std::vector<std::unique_ptr<ComboboxIconItem>> mIconItems;
    MenuRunner mMenuRunner;
};

} // namespace Velmora::JuceVelmoraLib
