/*
 * Brings up a real OpenGL context on a desktop window and checks that the built-in shaders are
 * compiled once, not once per frame. A child component binds the programs on every frame and
 * publishes a frame count and an error code, while the test pumps the message loop until enough
 * frames have been drawn. Without a desktop or a working context the test is skipped.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <iostream>
#include <sstream>

namespace {

using namespace Velmora::JuceVelmoraLib;

// An OpenGL child that binds the three built-in programs every frame.
class ShaderUser : public SmartComponent
{
public:
    // The counters are atomic because JUCE calls the rendering code on its own thread while the
    // test polls them.
    explicit ShaderUser(const std::string& name)
        : SmartComponent(name)
    {
        SetOpenGLRendered(true);
    }
    void RenderOpenGL() override
    {
        for (int index : {1, 2, 3, 0})
            UseShaderProgram(GetRootView(), index);
        // Stored before the frame count goes up, so a count above zero means the initial -1 has
        // been replaced.
        error = static_cast<int>(juce::gl::glGetError());
        frames.fetch_add(1);
    }
    std::atomic<int> frames{0};
    std::atomic<int> error{-1};
};

class ViewCompOnMesa : public GuiTest::LoggedTest
{
};

TEST_F(ViewCompOnMesa, AttachesAContextAndCompilesTheShadersOnce)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    ViewComp view("View");
    view.setBounds(0, 0, 200, 150);
    BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
    host.setBounds(0, 0, 200, 150);
    host.addAndMakeVisible(view);
    host.addToDesktop(0);
    host.setVisible(true);
    auto* user = new ShaderUser("Shaders");
    view.addAndMakeVisible(user);
    user->setBounds(10, 10, 50, 50);
    user->InheritRootView();
    view.AddSmartChild(user);
    view.SetHost(&host);

    // Captures standard output before the context is created, so that anything printed while the
    // shaders compile can be compared with an empty log.
    std::ostringstream shaderLogs;
    std::streambuf* saved = std::cout.rdbuf(shaderLogs.rdbuf());
    view.InheritRootView();
    ASSERT_NE(view.GetOpenGLContext(), nullptr);
    // Waits at most 250 rounds of 20 ms, about 5 seconds, for both the version message and three
    // frames.
    for (int i = 0; i < 250 && (CountMessages("Found OpenGl version : ") == 0 || user->frames.load() < 3); ++i)
    {
        view.GetOpenGLContext()->triggerRepaint();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    const int compiles = view.GetRootState().mCompileCount;
    view.DetachOpenGLContext();
    std::cout.rdbuf(saved);
    if (CountMessages("Found OpenGl version : ") == 0)
        GTEST_SKIP() << "no OpenGL context came up on this display";

    EXPECT_GE(view.GetFoundGLVersion(), 2);
    EXPECT_EQ(CountMessages("glGetString returned nullptr"), 0);
    EXPECT_GE(user->frames.load(), 3);
    // One compile for each of the three programs; compiling per frame would give at least 9 after
    // three frames.
    EXPECT_EQ(compiles, 3);
    EXPECT_EQ(shaderLogs.str(), "") << "shader compiler output";
    EXPECT_EQ(user->error.load(), 0);
    EXPECT_EQ(view.GetOpenGLContext(), nullptr);
    EXPECT_FALSE(view.GetRootState().mHasContext);
}

} // namespace
