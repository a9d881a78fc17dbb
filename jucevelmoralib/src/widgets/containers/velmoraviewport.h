#pragma once

// A JUCE viewport that tells listeners when its visible area changes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Velmora::JuceVelmoraLib {

class VelmoraViewport : public juce::Viewport
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnVisibleAreaChanged(const juce::Rectangle<int>& area) = 0;
    };

    VelmoraViewport() : juce::Viewport("Viewport") {}

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    void visibleAreaChanged(const juce::Rectangle<int>& area) override;

private:
    std::vector<IListener*> mListeners; // not owned, in insertion order
};

} // namespace Velmora::JuceVelmoraLib
