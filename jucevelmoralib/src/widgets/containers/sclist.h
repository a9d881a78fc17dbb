#pragma once

// A selectable list whose items are the list's own children named <list>_Item_<n> (n from 1):
// single, range (shift) and multiple (ctrl) selection, arrow and page keys, items optionally
// stacked with the list's height fitted to them, and a signal for clicks on an item's "Clean"
// child.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SCList : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    struct SCListItem
    {
        bool inLayout = true;
        SmartComponent* component = nullptr;
        bool owned = false;
    };
    struct Options
    {
        bool fitOnChildResize = false;
        bool allowEmptySelection = true;
        bool allowMultipleSelection = true;
        bool multiSelectOrder = false;
        juce::Colour activeColour{};
    };

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    SCList(const std::string& name, const Options& options);
    ~SCList() override;

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    bool keyPressed(const juce::KeyPress& key) override;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentResized(SmartComponent* component) override;
    bool onSmartComponentVisibilityQuery(SmartComponent* component, bool visible) override;
    void onSmartComponentVisibilityChanged(SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    void Highlight(int index);
    void SelectItem(int index, bool emit);
    void ClearSelection();
    void ToggleSelection(int index);
    void ReorganizeToFit(int from);
    // Item index of a click with these modifiers.
    void OnItemClicked(int index, juce::ModifierKeys modifiers);

    int GetCurrentIndex() const { return mCurrentIndex; }
    const std::vector<int>& GetSelection() const { return mSelection; }
    const std::vector<SCListItem>& GetItems() const { return mItems; }
    std::int64_t GetVisibleCount() const { return mVisibleCount; }
    // The name of item n (from 1).
    std::string ItemName(int n) const;

private:
    SmartComponent* FindCleanChild(SmartComponent* item) const;
    bool IsSelected(int index) const;
    void RestoreColour(int index);
    void EmitLastActive();

    int mCurrentIndex = -1;
    std::vector<int> mSelection;
    bool mFitOnChildResize = false;
    bool mReorganizing = false;
    std::int64_t mVisibleCount = 0;
    juce::Colour mActiveColour{};
    juce::Colour mSavedColour{};
    bool mHighlighting = false;
    bool mAllowEmptySelection = true;
    bool mAllowMultipleSelection = true;
    bool mMultiSelectOrder = false;
    std::vector<SCListItem> mItems;
    std::vector<SmartComponent*> mCleanChildren;
    DirovirarizOV::SignalStringInt mSignalLastActive;
    DirovirarizOV::SignalStringInt mSignalCleanItem;
};

} // namespace Velmora::JuceVelmoraLib
