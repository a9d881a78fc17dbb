/*
 * Checks how an OpenGLRenderedSmartComponent redraws through its cache, using a real
 * juce::OpenGLContext attached to a desktop window. The fixture opens the window and hands work to
 * the OpenGL thread; the tests then read the painted areas, the upload flag and the texture id
 * after each step. The cache hooks are called by hand in the order created, render, closing. A
 * display that runs no frame makes the tests skip rather than fail.
 */
#include "widgettestsupport.h"

#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

namespace {

using namespace Velmora::JuceVelmoraLib;

// Records the areas it is asked to paint.
class CountingComponent : public OpenGLRenderedSmartComponent
{
public:
    CountingComponent() : OpenGLRenderedSmartComponent("cached") {}
    void Paint(juce::Graphics& graphics) override
    {
        // The clip bounds show how much was asked for: after repaint(10, 10, 20, 15) the test
        // expects one entry with that rectangle, not the full 100 by 50.
        painted.push_back(graphics.getClipBounds());
        graphics.fillAll(juce::Colours::green);
    }
    std::vector<juce::Rectangle<int>> painted;
};

class GLCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GUI_TEST_SKIP_WITHOUT_DESKTOP();
        window.setSize(200, 100);
        window.addAndMakeVisible(component);
        component.setBounds(0, 0, 100, 50);
        window.addToDesktop(0);
        window.setVisible(true);
        // Stops the context from painting the window's components itself. JUCE wants this set
        // before attachTo.
        context.setComponentPaintingEnabled(false);
        context.attachTo(window);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skip in SetUp; the window is then not on the
        // desktop and no context was attached.
        if (!window.isOnDesktop())
            return;
        context.detach();
        window.removeFromDesktop();
    }
    // Runs the function on the OpenGL thread; false when no frame ran on this display.
    bool OnGLThread(std::function<void()> function)
    {
        std::atomic<bool> done{false};
        context.executeOnGLThread(
            [&](juce::OpenGLContext&) {
                function();
                done = true;
            },
            false);
        // The message thread keeps dispatching while it waits, for at most 250 rounds of 20 ms,
        // about five seconds.
        for (int i = 0; i < 250 && !done.load(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done.load();
    }
    // The areas the render hook painted again.
    std::vector<juce::Rectangle<int>> Render()
    {
        std::vector<juce::Rectangle<int>> areas;
        OnGLThread([&] {
            component.RenderOpenGL();
            for (const juce::Rectangle<int>& area : component.GetLastRenderedAreas())
                areas.push_back(area);
        });
        return areas;
    }

    juce::Component window;
    CountingComponent component;
    juce::OpenGLContext context;
};

TEST_F(GLCacheTest, RendersEverythingOnceThenOnlyTheInvalidRectangles)
{
    if (!OnGLThread([] {}))
        GTEST_SKIP() << "no OpenGL frame was rendered on this display";
    component.OpenGLContextCreated();
    ASSERT_NE(component.GetCache(), nullptr);

    EXPECT_THAT(Render(), ::testing::ElementsAre(component.getLocalBounds()));
    EXPECT_TRUE(component.GetLastUploaded());
    EXPECT_NE(component.GetTextureId(), 0u);

    component.painted.clear();
    // An empty list could also mean that no frame ran, so the upload flag is checked as well: it
    // was true after the first render and must have turned false.
    EXPECT_TRUE(Render().empty()) << "nothing changed: only the quad is drawn";
    EXPECT_FALSE(component.GetLastUploaded());
    EXPECT_TRUE(component.painted.empty());

    component.repaint(10, 10, 20, 15);
    EXPECT_THAT(Render(), ::testing::ElementsAre(juce::Rectangle<int>(10, 10, 20, 15)));
    EXPECT_TRUE(component.GetLastUploaded());
    ASSERT_EQ(component.painted.size(), 1u);
    EXPECT_EQ(component.painted[0], juce::Rectangle<int>(10, 10, 20, 15));

    component.setSize(120, 60);
    EXPECT_THAT(Render(), ::testing::ElementsAre(component.getLocalBounds())) << "a resize renders it all again";

    bool released = false;
    // Closing runs on the OpenGL thread, where the context is current, so here the texture id must
    // drop to 0 without raising a GL error.
    OnGLThread([&] {
        component.OpenGLContextClosing();
        released = component.GetTextureId() == 0u;
        EXPECT_EQ(juce::gl::glGetError(), 0u);
    });
    EXPECT_TRUE(released);
    EXPECT_EQ(component.GetCache(), nullptr);
    EXPECT_TRUE(Render().empty()) << "without a cache nothing is drawn";
}

TEST_F(GLCacheTest, ATextureIsNotDeletedOutsideItsContext)
{
    if (!OnGLThread([] {}))
        GTEST_SKIP() << "no OpenGL frame was rendered on this display";
    component.OpenGLContextCreated();
    Render();
    const unsigned texture = component.GetTextureId();
    ASSERT_NE(texture, 0u);
    // On the message thread no context is current: the texture must be left alone.
    component.OpenGLContextClosing();
    bool stillThere = false;
    OnGLThread([&] { stillThere = juce::gl::glIsTexture(texture) == juce::gl::GL_TRUE; });
    EXPECT_TRUE(stillThere);
    // The component left the texture alive, so the test deletes it, again with the context
    // current.
    OnGLThread([&] {
        const GLuint id = texture;
        juce::gl::glDeleteTextures(1, &id);
    });
}

} // namespace
