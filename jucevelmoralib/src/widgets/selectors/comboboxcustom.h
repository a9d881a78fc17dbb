#pragma once

// A combo box whose list is a panel of the GUI description ("custom-comp") holding one button
// per value (<panel>_Item1 .. <panel>_ItemN, and optionally <panel>_Close). A click opens the
// panel at its place; a click on an item chooses the value; the panel closes by itself.

#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ComboboxCustom : public Combobox, public DirovirarizOV::ISmartComponentListener, public juce::Timer
{
public:
    // The time a chosen item shows its state before the panel closes.
    static constexpr int kCloseDelayMs = 300;

    ComboboxCustom(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
                   SmartComponent* popup, float x, float y, bool relative);
    ~ComboboxCustom() override;

    // Factory of "combobox-custom".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void RebuildItems();
    void UpdateItemStates();
    void ClosePopup();

    bool IsPopupOpen() const { return mPopupOpen; }
    SmartComponent* GetPopup() const { return mPopup; }
    Button* GetCloseButton() const { return mCloseButton; }
    const std::vector<Button*>& GetItems() const { return mItems; }
    juce::Point<float> GetPopupFractions() const { return {mPopupX, mPopupY}; }
    void SetCloseOnClick(bool on) { mCloseOnClick = on; }
    void SetCloseOnDoubleClick(bool on) { mCloseOnDoubleClick = on; }

    // ---- component overrides ----
    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void timerCallback() override;
    bool GetSlotLazily(const std::string& name) override;

    // ---- the popup, its close button and its items ----
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    bool onSmartComponentVisibilityQuery(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

private:
    int ItemIndex(SmartComponent* component) const;
    void ChooseItem(int index);
    void PlacePopup();

    SmartComponent* mPopup; // not owned
    float mPopupX;
    float mPopupY;
    bool mRelativePosition;
    bool mPopupOpen = false;
    bool mCloseOnClick = true;
    bool mCloseOnDoubleClick = false;
    std::vector<Button*> mItems;       // not owned
    Button* mCloseButton = nullptr;    // not owned
};

} // namespace Velmora::JuceVelmoraLib
