#pragma once

// The named observer of visual components: told about clicks, mouse events, size, position,
// visibility and destruction. A listener that is destroyed while still registered removes
// itself from every component it observes, so no component calls a destroyed listener.

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>

namespace Velmora::JuceVelmoraLib {
class SmartComponent;
}

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(std::string name = {})
        : mListenerName(std::move(name))
    {
    }
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;
    virtual ~ISmartComponentListener();

    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) = 0;
    virtual void onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentStateChanged(SmartComponent*) {}
    virtual void onSmartComponentTextUpdated(SmartComponent*) {}
    virtual void onSmartComponentTextValidated(SmartComponent*, bool /*validated*/) {}
    virtual void onSmartComponentResized(SmartComponent*) {}
    virtual void onSmartComponentReserved(SmartComponent*) {}
    virtual void onSmartComponentMoved(SmartComponent*) {}
    // Asked before a visibility change; false refuses it.
    virtual bool onSmartComponentVisibilityQuery(SmartComponent*, bool /*visible*/) { return true; }
    virtual void onSmartComponentVisibilityChanged(SmartComponent*, bool /*showing*/) {}
    virtual void onSmartComponentDeleted(SmartComponent*) {}
    virtual void InitAfterAllGUILoaded() {}

    const std::string& GetListenerName() const { return mListenerName; }
    void SetListenerName(const std::string& name) { mListenerName = name; }

private:
    friend class JuceVelmoraLib::SmartComponent;
    std::string mListenerName;
    std::set<SmartComponent*> mObserved; // components this listener is registered with
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
