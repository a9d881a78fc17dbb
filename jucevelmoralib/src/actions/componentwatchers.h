/*
 * Each action is an ISmartComponentListener: its static Create builds it from an XML node and the
 * builder context, and component callbacks drive it from then on. Positionner funnels resize, move
 * and visibility callbacks into one Reposition, MouseDispatcher takes click, release and drag, and
 * MultiComponentListener takes visibility changes. All three hold plain component pointers, which
 * do not turn null by themselves, and all three override onSmartComponentDeleted.
 */
#pragma once

// Actions that watch components and act on others: a mouse mask that hands its events to the
// components below it, a component kept placed next to a reference, and the first visible of
// a list of components signalled.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// What a placed component needs of a filled list to take the place of its last shown item.
class IFilledList
{
public:
    virtual ~IFilledList() = default;
    virtual int GetShownItemCount() const = 0;
    // Bounds of a shown item in the list's parent coordinates.
    virtual juce::Rectangle<int> GetShownItemBounds(int position) const = 0;
};

class MouseDispatcher : public DirovirarizOV::ISmartComponentListener
{
public:
    struct MouseTarget
    {
        // A SafePointer reads as null once JUCE has deleted the component, so a target can vanish
        // while the dispatcher lives and has to be tested before each use.
        juce::Component::SafePointer<juce::Component> component;
        bool allButRightClick = true;
    };

    MouseDispatcher(const std::string& name, SmartComponent* mask, std::vector<MouseTarget> targets);
    static std::unique_ptr<MouseDispatcher> Create(const XmlNode* node, const std::string& title,
                                                   DirovirarizOV::UIBuilderContext& context);

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

private:
    template <class Action>
    void ForChosen(const juce::MouseEvent& event, Action action);

    SmartComponent* mMask = nullptr;
    std::vector<MouseTarget> mTargets;
};

// The numbers are written out and the underlying type is int, so adding a direction with a number
// of its own leaves the present values as they are.
enum PositionnerDirection : int
{
    e_positionner_top = 0,
    e_positionner_bottom = 1,
    e_positionner_left = 2,
    e_positionner_right = 3,
    e_positionner_replacelast = 4
};

class Positionner : public DirovirarizOV::ISmartComponentListener, public DirovirarizOV::Slots
{
public:
    struct Settings
    {
        PositionnerDirection direction = e_positionner_top;
        float offset = 0.0f;
        bool adaptSize = false;
        bool adaptVisibility = true;
    };

    Positionner(const std::string& name, SmartComponent* placed, SmartComponent* reference, Settings settings);
    static std::unique_ptr<Positionner> Create(const XmlNode* node, const std::string& title,
                                               DirovirarizOV::UIBuilderContext& context);

    void Reposition();

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    // This and the two callbacks below drop their arguments, so Reposition cannot tell which event
    // came or from which component. It has to work from the current state of the components and
    // the settings, and must give a correct result whichever callback came first.
    void onSmartComponentResized(SmartComponent*) override { Reposition(); }
    void onSmartComponentMoved(SmartComponent*) override { Reposition(); }
    void onSmartComponentVisibilityChanged(SmartComponent*, bool) override { Reposition(); }
    void onSmartComponentDeleted(SmartComponent*) override;

private:
    // The placed component may be deleted first, and this pointer then reads as null. The
    // reference below has no such help, so onSmartComponentDeleted is the place to learn that it
    // is going.
    juce::Component::SafePointer<SmartComponent> mPlaced;
    SmartComponent* mReference = nullptr;
    Settings mSettings;
};

class MultiComponentListener : public DirovirarizOV::ISmartComponentListener,
                               public DirovirarizOV::Signals,
                               public DirovirarizOV::Slots
{
public:
    MultiComponentListener(const std::string& name, std::vector<SmartComponent*> watched);
    static std::unique_ptr<MultiComponentListener> Create(const XmlNode* node, const std::string& title,
                                                          DirovirarizOV::UIBuilderContext& context);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentVisibilityChanged(SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

private:
    void Forget();

    // The order matters, since it decides which visible component counts as the first.
    std::vector<SmartComponent*> mWatched;
    DirovirarizOV::SignalInt mSendFirstVisible;
};

} // namespace Velmora::JuceVelmoraLib
