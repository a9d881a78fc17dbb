#pragma once

// Lets the user "paint" over a row of buttons or sliders: press one and drag across the others;
// each button passed over takes the state the first one got, and the sliders under the pointer
// jump to it one after the other.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SmartComponent;
class Slider;

// What the selector needs of a two-state button: its state, a way to set it and, for a
// parameter-bound button, to write that state into its parameter.
class IDragSelectableButton
{
public:
    virtual ~IDragSelectableButton() = default;
    virtual bool GetButtonState() const = 0;
    virtual void SetButtonState(bool state) = 0;
    virtual void ApplyStateToParameter() {}
};

class ClickAndDragSelector : public DirovirarizOV::ISmartComponentListener
{
public:
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    // Builds a "click_and_drag_selector" element of the actions description.
    static std::unique_ptr<ClickAndDragSelector> Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context);

    ClickAndDragSelector(const std::string& name, SmartComponent* parent);
    ~ClickAndDragSelector() override;

    // Throws when the component does not fire its click on press.
    void AddChild(SmartComponent* component);

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    SmartComponent* GetParent() const { return mParent; }
    const std::vector<SmartComponent*>& GetChildren() const { return mChildren; }
    float GetValue() const { return mValue; }
    bool IsSwitchedSlider() const { return mSwitchedSlider; }
    Slider* GetLastSlider() const { return mLastSlider; }

private:
    SmartComponent* SmartAt(juce::Point<int> point) const;
    Slider* SliderAt(juce::Point<int> point) const;
    void EndOpenGestures();

    SmartComponent* mParent;
    std::vector<SmartComponent*> mChildren;
    bool mSwitchedSlider = false;
    float mValue = -1.0f;
    Slider* mLastSlider = nullptr;
    // Sliders whose parameter gesture a synthetic press opened: each is ended before the next
    // press on it and at the release, so the host sees balanced gestures.
    std::vector<juce::Component::SafePointer<juce::Component>> mOpenGestures;
};

} // namespace Velmora::JuceVelmoraLib
