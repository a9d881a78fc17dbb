#pragma once

// The made-up mouse events with which the hardware cursor shows a JUCE category button as
// hovered. Header only: the preset database part of the library builds without the GUI
// modules, so only the GUI side includes this.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::JuceVelmoraLib {

// Calls the component's mouse-enter (enter true) or mouse-exit handler with an event of the
// desktop's main mouse source at the component's origin, without modifier keys.
inline void SendMadeUpMouseEvent(juce::Component& component, bool enter)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent event(source, juce::Point<float>(), juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now,
                                 juce::Point<float>(), now, 0, false);
    if (enter)
        component.mouseEnter(event);
    else
        component.mouseExit(event);
}

} // namespace Velmora::JuceVelmoraLib
