/*
 * Runs the drawing routines in a live OpenGL context and expects no error from the driver. The
 * test thread pumps messages while JUCE calls the renderer on its own thread, so the two share
 * only atomics. Without a desktop or a rendered frame the test is skipped, not failed.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

namespace {

using namespace Velmora::JuceVelmoraLib;

// Draws the routines in a real OpenGL context and records the first OpenGL error.
class Renderer : public juce::OpenGLRenderer
{
public:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        using namespace juce::gl;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        DrawGradientArcBand(16, {0.0f, 0.0f}, 0.3f, juce::Colours::red, 0.6f, juce::Colours::blue, 0.0f, 3.0f);
        std::vector<float> strip;
        BuildOffsetPolyline({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, strip, 0.05f);
        glEnableClientState(GL_VERTEX_ARRAY);
        // The pointer refers to the vector's own memory, so the strip must stay alive and
        // unchanged until the draw call. Each vertex is two floats, hence the size divided by 2
        // below.
        glVertexPointer(2, GL_FLOAT, 0, strip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        DrawTextureQuad(texture, {0, 0, 4, 4}, true, false);
        glDeleteTextures(1, &texture);
        error = static_cast<int>(glGetError());
        // Counted after the error is stored, so whoever sees a non-zero count also sees a real
        // result and not the initial -1.
        frames.fetch_add(1);
    }
    void openGLContextClosing() override {}

    std::atomic<int> frames{0};
    std::atomic<int> error{-1};
};

TEST(RealOpenGL, RoutinesDrawWithoutErrors)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    juce::Component window;
    window.setSize(64, 64);
    window.addToDesktop(0);
    window.setVisible(true);
    Renderer renderer;
    juce::OpenGLContext context;
    context.setOpenGLVersionRequired(juce::OpenGLContext::defaultGLVersion);
    context.setRenderer(&renderer);
    context.setContinuousRepainting(true);
    context.attachTo(window);
    // Waits at most 200 * 20 ms = 4 s for the first frame.
    for (int i = 0; i < 200 && renderer.frames.load() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // Detaching ends the rendering before the results are read and before the renderer is
    // destroyed.
    context.detach();
    if (renderer.frames.load() == 0)
        GTEST_SKIP() << "no OpenGL frame was rendered on this display";
    EXPECT_EQ(renderer.error.load(), 0);
}

} // namespace
