#pragma once

// The connection count of a jack that takes a bounded number of cables, with its ring drawing.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::JuceVelmoraLib {

class IStackableCableIO
{
public:
    virtual ~IStackableCableIO() = default;
    // Takes one place; returns its position in the stack.
    virtual int Connect() = 0;
    // Gives one place back (never below no connection).
    virtual void Disconnect() = 0;
    virtual bool CanConnect() const = 0;
    virtual int GetNbConnections() const = 0;

    bool IsShown() const { return mShown; }
    void SetShown(bool shown) { mShown = shown; }
    bool IsHighlighted() const { return mHighlighted; }
    void SetHighlighted(bool highlighted) { mHighlighted = highlighted; }

protected:
    // The ring of a w x h jack in the hue (0 red, 0.36 green); nothing unless shown.
    void PaintRing(juce::Graphics& graphics, int width, int height, float hue) const;

private:
    bool mShown = false;
    bool mHighlighted = false;
};

} // namespace Velmora::JuceVelmoraLib
