#pragma once

// The render state that every component of one GUI tree shares with its root view: the UI
// scale, whether some component renders with OpenGL, and the clip rectangles of an OpenGL
// frame. The root view owns it.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Velmora::JuceVelmoraLib {

class SmartComponent;

struct GLClipStack
{
    SmartComponent* mRootComponent = nullptr;
    float mScale = 1.0f;
    bool mOpenGLUsed = false;
    bool mHasContext = false;
    std::vector<juce::Rectangle<int>> mClips;
    juce::Image mImage;

    void Push(juce::Rectangle<int> area) { mClips.push_back(area * mScale); }
    void Pop()
    {
        if (!mClips.empty())
            mClips.pop_back();
    }
};

} // namespace Velmora::JuceVelmoraLib
