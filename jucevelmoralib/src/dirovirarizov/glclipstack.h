#pragma once

// The render state that every component of one GUI tree shares with its root view: the GUI
// scale and the display scale, whether some component renders with OpenGL, the scissor and
// viewport stacks of an OpenGL frame, the read-back image and the tree's shader programs. The
// root view owns it. The tree mutex keeps the render thread's walk of the tree apart from the
// message thread's rebuilds, resizes and image reallocation.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace juce {
class OpenGLContext;
}

namespace Velmora::JuceVelmoraLib {

class SmartComponent;

struct GLClipStack
{
    GLClipStack();
    ~GLClipStack();
    GLClipStack(const GLClipStack&) = delete;
    GLClipStack& operator=(const GLClipStack&) = delete;

    static constexpr int kProgramCount = 4;
    static constexpr int kNoProgram = 4;

    SmartComponent* mRootComponent = nullptr; // the root view, not owned
    juce::OpenGLContext* mContext = nullptr;  // the root view's context, not owned
    float mDisplayScale = 1.0f;
    float mScale = 1.0f; // GUI scale of the current resolution
    bool mOpenGLUsed = false;
    bool mHasContext = false;
    std::deque<juce::Rectangle<int>> mClips;
    std::deque<juce::Rectangle<int>> mViewports;
    juce::Image mImage;
    void* mPixels = nullptr;
    int mCurrentProgram = kNoProgram;
    std::array<std::unique_ptr<struct GLProgramSlot>, kProgramCount> mPrograms;
    int mCompileCount = 0;
    std::recursive_mutex mTreeMutex;

    // The smallest integer rectangle holding the rectangle scaled (left and top down, right and
    // bottom up).
    static juce::Rectangle<int> ScaleRect(juce::Rectangle<int> area, float scale);

    // Scales the area by the display scale, pushes it as viewport and, clipped by the top, as
    // scissor; returns the scaled area.
    juce::Rectangle<int> Push(juce::Rectangle<int> area);
    // Back to the entries below; with none left, to the root's scaled bounds. An empty stack
    // changes nothing.
    void Pop();
    // Keeps the read-back image at least as large as the scaled root while OpenGL is used.
    void UpdateImage();
    // Frees the shader programs (with their context current).
    void DeletePrograms();
};

// Binds program index (0 unbinds; 1, 2, 3 the built-in programs, compiled on first use).
// False for an index outside 0 to 3 or without state: nothing changes then.
bool UseShaderProgram(GLClipStack* state, int index);

// Renders the OpenGL descendants of the component's area (offset as the render traversal
// takes it) on the context's thread, reads the pixels back into the state's image and draws
// them into graphics at the scaled area. False when there is nothing to composite.
bool CompositeOpenGLSnapshot(GLClipStack& state, SmartComponent& component, juce::Rectangle<int> area,
                             juce::Point<int> offset, juce::Graphics& graphics);

// The built-in shader table: name, vertex source, fragment source.
struct GLShaderSource
{
    const char* name;
    const char* vertex;
    const char* fragment;
};
const std::array<GLShaderSource, GLClipStack::kProgramCount>& GetShaderTable();

} // namespace Velmora::JuceVelmoraLib
