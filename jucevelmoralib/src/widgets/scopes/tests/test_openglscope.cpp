// The OpenGL oscilloscope: its bands through recorded calls, and a frame drawn by Mesa under
// Xvfb inside a root view.

#include "scopetestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/widgets/scopes/openglscope.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <mutex>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::ScopeStream;
using namespace ScopeTest;

// Stands in for the GL calls so that RenderOpenGL can run with no context: Begin and Vertex are
// counted, the other calls do nothing.
class CountingCalls : public GLCalls
{
public:
    void Begin(unsigned) override { ++begins; }
    void End() override {}
    void Colour(float, float, float, float) override {}
    void Vertex(float x, float y) override
    {
        ++vertices;
        // The flag is sticky: one NaN or infinite coordinate holds it at false, and the width loop
        // does not reset it as it does the two counters.
        finite = finite && std::isfinite(x) && std::isfinite(y);
    }
    void TexCoord(float, float) override {}
    void Ortho(double, double, double, double, double, double) override {}
    void Enable(unsigned) override {}
    void Disable(unsigned) override {}
    void BindTexture(unsigned, unsigned) override {}
    void Clear(unsigned) override {}
    int begins = 0;
    int vertices = 0;
    bool finite = true;
};

// Reads back what the scope drew into its viewport (render thread).
class CapturedScope : public OpenGLOscilloscope
{
public:
    using OpenGLOscilloscope::OpenGLOscilloscope;
    // Draws first and reads back second, in the same call, so the pixels belong to the frame just
    // drawn.
    void RenderOpenGL() override
    {
        OpenGLOscilloscope::RenderOpenGL();
        GLint viewport[4] = {};
        juce::gl::glGetIntegerv(juce::gl::GL_VIEWPORT, viewport);
        // Each frame gets a new image. A juce::Image shares its pixels when copied, so writing
        // into the old one would change the picture the test has already taken.
        juce::Image image(juce::Image::ARGB, viewport[2], viewport[3], true);
        {
            juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
            std::vector<juce::uint8> rows(static_cast<std::size_t>(viewport[2] * viewport[3] * 4));
            // Rows are packed without padding, as the index into rows below assumes.
            juce::gl::glPixelStorei(juce::gl::GL_PACK_ALIGNMENT, 1);
            juce::gl::glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], juce::gl::GL_BGRA,
                                   juce::gl::GL_UNSIGNED_BYTE, rows.data());
            for (int y = 0; y < viewport[3]; ++y)
                for (int x = 0; x < viewport[2]; ++x)
                {
                    // GL delivers the bottom row first and juce::Image starts at the top, so rows
                    // are flipped: in a viewport 120 high, image row 0 comes from GL row 119.
                    const juce::uint8* p = rows.data() + ((viewport[3] - 1 - y) * viewport[2] + x) * 4;
                    // The bytes arrive as blue, green, red, alpha. Alpha is replaced by 255, so
                    // the saved picture is opaque whatever the framebuffer holds.
                    bits.setPixelColour(x, y, juce::Colour(p[2], p[1], p[0], juce::uint8(255)));
                }
        }
        // The test thread copies captured under the same mutex. The counter goes up after the
        // image is stored, so a count above zero means there is an image to take.
        const std::lock_guard<std::mutex> lock(mutex);
        captured = image;
        frames.fetch_add(1);
    }
    std::mutex mutex;
    juce::Image captured;
    std::atomic<int> frames{0};
};

class OpenGLScopeTest : public ScopeFixture
{
};

TEST_F(OpenGLScopeTest, BandsForEveryWidthWithoutDividingByZero)
{
    CountingCalls calls;
    // The installed pointer refers to a local object, so it has to be taken out again before the
    // test returns.
    GLCalls::Install(&calls);
    for (int width : {1, 2, 3, 10, 14, 15, 16, 300})
    {
        auto scope = Make<OpenGLOscilloscope>("opengl_oscilloscope", width, 60);
        EXPECT_TRUE(scope->IsOpenGLRendered());
        scope->resizedChildren();
        ScopeStream stream;
        stream.Buffer().SetSampleRate(44100.0f);
        Producer producer(stream.Buffer());
        // At 44100 Hz a 441 Hz note has a period of exactly 100 samples.
        Notes(*scope, {441.0f});
        Publish(*scope, stream);
        for (int tick = 0; tick < 6; ++tick)
            Tick(*scope, producer, [](double t) { return Sine(441.0, t); });
        // Cleared just before the render under test, so the counts below belong to a single frame.
        calls.begins = calls.vertices = 0;
        scope->RenderOpenGL();
        if (width < 3)
            EXPECT_EQ(calls.begins, 0) << width;
        else
            EXPECT_EQ(calls.begins, 6) << "six bands at " << width;
        // Vertices must come in whole groups of four; a width that draws nothing passes with 0.
        EXPECT_EQ(calls.vertices % 4, 0);
        EXPECT_TRUE(calls.finite) << width;
    }
    GLCalls::Install(nullptr);
}

TEST_F(OpenGLScopeTest, MesaDrawsTheTraceUnderXvfb)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    ViewComp view("View");
    view.setBounds(0, 0, 300, 120);
    BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
    host.setBounds(0, 0, 300, 120);
    host.addAndMakeVisible(view);
    host.addToDesktop(0);
    host.setVisible(true);

    GuiTest::XmlFragment fragment("<opengl_oscilloscope><multiple_params param='1'/><multiple_params param='2'/>"
                                  "</opengl_oscilloscope>");
    // The scope is handed to the view by AddSmartChild and taken back at the end of the test,
    // hence the plain pointer.
    auto* scope = new CapturedScope("scope", &mData, {kStream, kFrequencies});
    scope->SetClock([this] { return mNow; });
    scope->setBounds(0, 0, 300, 120);
    view.addAndMakeVisible(scope);
    scope->InheritRootView();
    view.AddSmartChild(scope);
    scope->UpdateAfterChildrenLoading();
    scope->resizedChildren();
    ScopeStream stream;
    stream.Buffer().SetSampleRate(44100.0f);
    Producer producer(stream.Buffer());
    Notes(*scope, {441.0f});
    Publish(*scope, stream);
    // The samples are fed before the view is given its host, so the trace is complete before
    // frames are awaited. mNow is not moved afterwards.
    for (int tick = 0; tick < 6; ++tick)
        Tick(*scope, producer, [](double t) { return 0.8f * Sine(441.0, t); });
    view.SetHost(&host);
    view.InheritRootView();
    ASSERT_NE(view.GetOpenGLContext(), nullptr);
    // Waits for three frames, at most 250 turns of 20 ms, about 5 s. The dispatch loop has to run
    // meanwhile, or messages on this thread would not be handled.
    for (int i = 0; i < 250 && scope->frames.load() < 3; ++i)
    {
        view.GetOpenGLContext()->triggerRepaint();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    const int frames = scope->frames.load();
    // Detached before the checks, so neither the skip nor a failed assertion below leaves the
    // context attached.
    view.DetachOpenGLContext();
    // Without the version message no context came up, which says nothing about the scope, so the
    // test is skipped. With it, missing frames are a failure.
    if (CountMessages("Found OpenGl version : ") == 0)
        GTEST_SKIP() << "no OpenGL context came up on this display";
    ASSERT_GE(frames, 3);
    juce::Image image;
    {
        const std::lock_guard<std::mutex> lock(scope->mutex);
        image = scope->captured;
    }
    ASSERT_TRUE(image.isValid());
    WidgetTest::SaveReference(image, "opengl_oscilloscope.png");
    // The trace's core is 46ffc6 at full alpha: a quarter across it sits at the crest.
    const int crest = 60 - static_cast<int>(60.0f * 0.8f);
    bool core = false;
    // With half the height at 60 and an amplitude of 0.8 the crest is row 60 - 48 = 12, so rows 8
    // to 16 are searched.
    for (int y = crest - 4; y <= crest + 4; ++y)
    {
        // The image has the viewport's size, which may differ from 300 x 120: in an image 240
        // high, row 12 is read at 24.
        const juce::Colour c = image.getPixelAt(image.getWidth() / 4, y * image.getHeight() / 120);
        // The core colour has red 70, green 255 and blue 198, so it passes all three limits with
        // room for blending.
        core = core || (c.getGreen() > 200 && c.getBlue() > 150 && c.getRed() < 150);
    }
    EXPECT_TRUE(core) << "the glowing trace at its crest";
    // Destroys the scope before the stream and the host go. Left in the view, which is declared
    // first and so destroyed last, it would outlive them.
    delete view.RemoveSmartChild("scope").release();
}

} // namespace
