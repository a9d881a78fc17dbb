/*
 * Checks an LFO waveform view at three levels: its geometry as plain numbers, the component built
 * from XML and driven by parameters, and the pixels it leaves through JUCE painting or a real
 * OpenGL context. The geometry tests call BuildGeometry directly on a hand-made state; the others
 * change the state through setSize and SetFromHost and then look at GetState, PrepareFrame or an
 * image. Rendered frames are captured by a subclass that copies its viewport under a mutex of its
 * own, because the render hook may run on another thread. Outside the rendering thread the
 * geometry is read after that thread was joined or the context detached. The tests that need a
 * real context skip themselves when none comes up.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/widgets/lfo/lfoshapescreen.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using State = LfoShapeScreen::State;

constexpr float kPi = 3.1415927f;

// Leaves the other fields at their defaults, so a state made here is bipolar, filled and at scale
// 1 unless a test changes it.
State Make(std::vector<int> shapes, float morph, float skew, int w = 100, int h = 50)
{
    State state;
    state.mShapes = std::move(shapes);
    state.mMorph = morph;
    state.mSkew = skew;
    state.mWidth = w;
    state.mHeight = h;
    return state;
}

// Height of point i above the bottom edge in pixels, growing upwards; at() turns a curve that came
// out too short into a failure instead of a stray read.
float Y(const LfoShapeScreen::Geometry& g, std::size_t i)
{
    return g.mPoints.at(i).y;
}

TEST(LfoShapeGeometry, ShapesMorphAndSkewInNumbers)
{
    using S = LfoShapeScreen;
    // Half a sine and half a square at morph 0.5.
    const auto half = S::BuildGeometry(Make({S::kSine, S::kSquare}, 0.5f, 0.5f));
    // A width of 100 gives 101 points, one on each pixel edge from 0 to 100.
    ASSERT_EQ(half.mPoints.size(), 101u);
    for (std::size_t i : {0u, 10u, 25u, 49u, 50u, 75u, 100u})
    {
        // The phase divides by the number of points, not by the width, so it stays below 1: the
        // last point has 100 / 101 = 0.990. Point 50 has 0.495 and still belongs to the high half
        // of the square.
        const float t = static_cast<float>(i) / 101.0f;
        // Both shapes weigh 0.5 at this morph. With height 50 the square adds 25 pixels in its
        // high half and nothing after it, on top of half the sine.
        const float expected = 0.5f * 50.0f * S::ShapeValue(S::kSine, t, 0.5f) + 0.5f * 50.0f * (t < 0.5f ? 1.0f : 0.0f);
        EXPECT_NEAR(Y(half, i), expected, 1e-3f) << i;
        EXPECT_FLOAT_EQ(half.mPoints[i].x, static_cast<float>(i));
    }
    // Neither shape is the sample-and-hold one, so there is no step to mark.
    EXPECT_FLOAT_EQ(half.mStepAmplitude, 0.0f);

    // A triangle skewed to 0.25 peaks a quarter across.
    const auto triangle = S::BuildGeometry(Make({S::kTriangle, S::kSine}, 0.0f, 0.25f));
    // Finds the first highest point. The turning phase 0.25 falls between points 25 (0.2475) and
    // 26 (0.2574), hence the tolerance of one point.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < triangle.mPoints.size(); ++i)
        if (Y(triangle, i) > Y(triangle, peak))
            peak = i;
    EXPECT_NEAR(static_cast<float>(peak), 25.0f, 1.0f);
    // Point 25 lies just before the turn: 0.2475 / 0.25 * 50 = 49.5, so the full 50 is not reached
    // exactly.
    EXPECT_NEAR(Y(triangle, peak), 50.0f, 0.6f);
    EXPECT_FLOAT_EQ(Y(triangle, 0), 0.0f);

    // Skew 0 on a sine falls over the whole width; skew 1 rises.
    const auto falling = S::BuildGeometry(Make({S::kSine, S::kSine}, 0.0f, 0.0f));
    // At skew 0 there is no rising part left and the first point already stands at the full
    // height. The same shape twice in the list keeps the morph out of the picture.
    EXPECT_FLOAT_EQ(Y(falling, 0), 50.0f);
    EXPECT_LT(Y(falling, 100), 0.1f);
    EXPECT_GT(Y(falling, 25), Y(falling, 75));
    const auto rising = S::BuildGeometry(Make({S::kSine, S::kSine}, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(Y(rising, 0), 0.0f);
    EXPECT_GT(Y(rising, 100), 49.9f);
    EXPECT_NEAR(std::sin(kPi / 2.0f), 1.0f, 1e-6f);

    // Morph 1 of two shapes: the last one alone.
    const auto last = S::BuildGeometry(Make({S::kSawDown, S::kSawUp}, 1.0f, 0.5f));
    // The falling saw would start at the full height, so a 0 here shows that it has no weight
    // left.
    EXPECT_FLOAT_EQ(Y(last, 0), 0.0f);
    EXPECT_NEAR(Y(last, 100), 100.0f / 101.0f * 50.0f, 1e-3f);
}

TEST(LfoShapeGeometry, SampleAndHoldStepAndFillInNumbers)
{
    using S = LfoShapeScreen;
    // Morph 0 leaves the sample-and-hold shape with the full weight, so the step amplitude is the
    // whole height of 50.
    State state = Make({S::kSampleAndHold, S::kSine}, 0.0f, 0.5f, 100, 50);
    const auto g = S::BuildGeometry(state);
    EXPECT_FLOAT_EQ(g.mStepAmplitude, 50.0f);
    EXPECT_FLOAT_EQ(Y(g, 10), 50.0f) << "a square, high in the first half";
    EXPECT_FLOAT_EQ(Y(g, 60), 0.0f);
    // The step strip runs at B - A in the first half and B + A after (B = H / 2 when bipolar).
    ASSERT_FALSE(g.mStepStrip.empty());
    // Largest distance of the strip from the expected level on each side. With B = 25 and A = 50
    // the levels are -25 and 75, both outside the visible 0 to 50.
    float firstHalf = 0.0f, secondHalf = 0.0f;
    for (std::size_t k = 0; k + 1 < g.mStepStrip.size(); k += 2)
    {
        // The windows 10 to 40 and 60 to 90 stay clear of both ends and of the edge at x = 50,
        // where the strip passes through heights between the two levels.
        if (g.mStepStrip[k] > 10.0f && g.mStepStrip[k] < 40.0f)
            firstHalf = std::max(firstHalf, std::abs(g.mStepStrip[k + 1] - (25.0f - 50.0f)));
        if (g.mStepStrip[k] > 60.0f && g.mStepStrip[k] < 90.0f)
            secondHalf = std::max(secondHalf, std::abs(g.mStepStrip[k + 1] - (25.0f + 50.0f)));
    }
    // A 4-pixel line puts its vertices 2 pixels to either side of the centre; the extra 0.01 is
    // for rounding.
    EXPECT_LE(firstHalf, 2.01f) << "within half the 4-pixel line of H/2 - H";
    EXPECT_LE(secondHalf, 2.01f);
    // The fill: every point, then (W, B), (0, B), (0, B) and back to the first point's height.
    ASSERT_EQ(g.mFill.size(), 101u * 2 + 8);
    // The last pair returns to x = 0 at height 50, where this curve starts, which closes the
    // outline. The baseline is 25, half the height, because the state is still bipolar.
    EXPECT_THAT(std::vector<float>(g.mFill.end() - 8, g.mFill.end()),
                ElementsAre(100.0f, 25.0f, 0.0f, 25.0f, 0.0f, 25.0f, 0.0f, 50.0f));
    state.mUnipolar = true;
    state.mFill = false;
    const auto unipolar = S::BuildGeometry(state);
    EXPECT_TRUE(unipolar.mFill.empty());
    // Index 1 is the y of the strip's first vertex. With the baseline at 0 the low level is 0 - 50
    // = -50.
    EXPECT_NEAR(unipolar.mStepStrip[1], -50.0f, 2.01f) << "baseline 0 when unipolar";
    // Half-way to the next shape the step has half the height.
    EXPECT_FLOAT_EQ(S::BuildGeometry(Make({S::kSine, S::kSampleAndHold}, 0.5f, 0.5f)).mStepAmplitude, 25.0f);
    // A view without any size still gives one point, by the same rule of width + 1, so the
    // geometry can be built before the first layout.
    EXPECT_FLOAT_EQ(S::BuildGeometry(Make({S::kSine, S::kSine}, 0.0f, 0.5f, 0, 0)).mPoints.size(), 1u);
}

// Builds screens from XML text, either through the registry as a GUI description would or straight
// through the factory when the error text is wanted.
class LfoShapeScreenTest : public WidgetTest::WidgetFixture
{
protected:
    // Gives the text of the exception the factory throws, or "accepted" when it throws none; the
    // component built in that case is dropped at once.
    std::string Refusal(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        try
        {
            LfoShapeScreen::Create(fragment.Root(), "lfo", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    // Goes through the registry, so it also proves that "lfoscreen" is registered. The parsed XML
    // dies on return, which means that the screen outlives its description.
    std::unique_ptr<LfoShapeScreen> Build(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("lfoscreen", fragment.Root(), "lfo", mContext);
        std::unique_ptr<LfoShapeScreen> screen(dynamic_cast<LfoShapeScreen*>(component.get()));
        EXPECT_NE(screen, nullptr);
        // For a moment two owners hold the same object. The first one lets go once the cast has
        // worked; after a failed cast it keeps the object and deletes it.
        if (screen != nullptr)
            component.release();
        return screen;
    }
};

// Parameter elements with the ids 0 to count - 1, so that an id equals its position in the
// element, and the position decides the role: 0 morph, 1 skew, 2 unipolar.
std::string Params(int count)
{
    std::string xml;
    for (int k = 0; k < count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

TEST_F(LfoShapeScreenTest, ParametersSetMorphSkewAndPolarityAndMarkTheGeometryDirty)
{
    auto screen = Build("<lfoscreen shapes='sine,triangle,square,' unipolar='1' draw-alpha='0'>" + Params(3) + "</lfoscreen>");
    ASSERT_NE(screen, nullptr);
    // The codes follow the order of the text, not the enum: sine 0, triangle 2, square 1. The
    // comma at the end adds no shape.
    EXPECT_THAT(screen->GetState().mShapes, ElementsAre(0, 2, 1));
    EXPECT_TRUE(screen->GetState().mUnipolar);
    EXPECT_FALSE(screen->GetState().mFill);
    EXPECT_FALSE(screen->IsDirty());
    mParams.SetFromHost(0, 0.75f);
    // The parameter's 0 to 1 is spread over the steps between shapes: 0.75 * (3 - 1) = 1.5,
    // half-way from the second shape to the third.
    EXPECT_FLOAT_EQ(screen->GetState().mMorph, 1.5f);
    EXPECT_TRUE(screen->IsDirty());
    mParams.SetFromHost(1, 0.2f);
    mParams.SetFromHost(2, 0.0f);
    EXPECT_FLOAT_EQ(screen->GetState().mSkew, 0.2f);
    EXPECT_FALSE(screen->GetState().mUnipolar);
    screen->setSize(120, 40);
    EXPECT_EQ(screen->GetState().mWidth, 120);
    EXPECT_EQ(screen->GetState().mHeight, 40);

    // A screen built over values set earlier takes them once the whole GUI is built.
    auto later = Build("<lfoscreen shapes='sine,triangle,square'>" + Params(2) + "</lfoscreen>");
    ASSERT_NE(later, nullptr);
    // Building alone does not read the parameters, which still hold 0.75 and 0.2 from the first
    // screen; the call below does.
    EXPECT_FLOAT_EQ(later->GetState().mMorph, 0.0f);
    later->InitAfterAllGUILoaded(later.get());
    EXPECT_FLOAT_EQ(later->GetState().mMorph, 1.5f);
    EXPECT_FLOAT_EQ(later->GetState().mSkew, 0.2f);
}

TEST_F(LfoShapeScreenTest, ParameterChangesAndTheRenderersHandOverMayRunOnTwoThreads)
{
    auto screen = Build("<lfoscreen shapes='sine,square,snh'>" + Params(3) + "</lfoscreen>");
    ASSERT_NE(screen, nullptr);
    screen->setSize(200, 60);
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        while (!done.load())
        {
            // The rebuild happens on this thread inside PrepareFrame, so the geometry must fit the
            // very state that call returned, however often the size has changed meanwhile.
            const State state = screen->PrepareFrame();
            EXPECT_EQ(screen->GetRenderedGeometry().mPoints.size(), static_cast<std::size_t>(state.mWidth + 1));
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        // Goes round morph, skew and polarity with values from 0.0 to 1.0 in tenths, while every
        // hundredth turn also changes the width to between 200 and 206.
        mParams.SetFromHost(static_cast<std::uint32_t>(i % 3), static_cast<float>(i % 11) / 10.0f);
        if (i % 100 == 0)
            screen->setSize(200 + i % 7, 60);
    }
    // The thread has to be joined before this one touches the geometry, which is not covered by
    // the screen's lock.
    done.store(true);
    renderer.join();
    // Picks up whatever changed after the thread's last pass; without it the screen could still be
    // dirty here.
    screen->PrepareFrame();
    EXPECT_EQ(screen->GetRenderedGeometry().mPoints.size(), static_cast<std::size_t>(screen->GetState().mWidth + 1));
    EXPECT_FALSE(screen->IsDirty());
}

TEST_F(LfoShapeScreenTest, BadDescriptionsAreRefusedWithTheirText)
{
    EXPECT_THAT(Refusal("<lfoscreen shapes='sine,wobble'>" + Params(1) + "</lfoscreen>"),
                HasSubstr("[LfoShapeScreen] Invalid shape wobble"));
    // An empty name between two commas is an error, unlike the one after a trailing comma.
    EXPECT_THAT(Refusal("<lfoscreen shapes='sine,,triangle'>" + Params(1) + "</lfoscreen>"),
                HasSubstr("[LfoShapeScreen] Invalid shape ("));
    EXPECT_THAT(Refusal("<lfoscreen shapes='Sine,triangle'>" + Params(1) + "</lfoscreen>"),
                HasSubstr("[LfoShapeScreen] Invalid shape Sine"));
    // The trailing comma is dropped, which leaves a single shape, and a morph needs two ends.
    EXPECT_THAT(Refusal("<lfoscreen shapes='sine,'>" + Params(1) + "</lfoscreen>"),
                HasSubstr("[LfoShapeScreen] Needs at least 2 shapes."));
    // Seven is one more than kMaxParams; the last check below shows that six still pass, although
    // just the first three have a role.
    EXPECT_THAT(Refusal("<lfoscreen shapes='sine,snh'>" + Params(7) + "</lfoscreen>"),
                HasSubstr("[LfoShapeScreen] Too many parameters."));
    EXPECT_THAT(Refusal("<lfoscreen>" + Params(1) + "</lfoscreen>"), HasSubstr("Attribute (shapes) required not defined"));
    EXPECT_EQ(Refusal("<lfoscreen shapes='sawup,sawdown'>" + Params(6) + "</lfoscreen>"), "accepted");
}

// Without an OpenGL context of its root view the screen paints the same curve itself; with one
// it leaves the frame to the render hook.
TEST_F(LfoShapeScreenTest, WithoutTheRootViewsOpenGLContextTheCurveIsPainted)
{
    auto screen = Build("<lfoscreen shapes='sawup,sine,snh'>" + Params(2) + "</lfoscreen>");
    ASSERT_NE(screen, nullptr);
    screen->SetForegroundColour(juce::Colour(0xFFFFC020u));
    screen->setSize(200, 100);
    // Allows a difference of 2 per channel for blending but insists on full opacity, so the
    // translucent fill never counts as the curve.
    const auto fg = [](juce::uint32 argb) {
        const juce::Colour c(argb);
        return c.getAlpha() == 255 && std::abs(c.getRed() - 0xFF) < 3 && std::abs(c.getGreen() - 0xC0) < 3 &&
               std::abs(c.getBlue() - 0x20) < 3;
    };
    const auto paint = [&] {
        // The image starts out fully transparent, so an alpha of 0 later means that nothing was
        // painted there.
        juce::Image image(juce::Image::ARGB, 200, 100, true);
        juce::Graphics g(image);
        screen->paintEntireComponent(g, true);
        return image;
    };
    const juce::Image saw = paint();
    WidgetTest::SaveReference(saw, "lfoscreen_painted_saw.png");
    // The rising saw crosses the centre at mid-width; the centre line runs across; the fill lies
    // between the curve and the centre line only.
    EXPECT_TRUE(fg(GuiTest::Pixel(saw, 100, 50)));
    EXPECT_TRUE(fg(GuiTest::Pixel(saw, 20, 50)));
    // At x = 20 the phase is 20 / 201, about 0.1, so the saw is 10 pixels high, which is y = 90 in
    // an image counted from the top.
    EXPECT_TRUE(fg(GuiTest::Pixel(saw, 20, 90))) << "the curve a tenth of the way";
    EXPECT_NE(juce::Colour(GuiTest::Pixel(saw, 150, 40)).getAlpha(), 0) << "fill under the curve";
    EXPECT_EQ(juce::Colour(GuiTest::Pixel(saw, 150, 70)).getAlpha(), 0) << "no fill below the centre line";
    EXPECT_EQ(juce::Colour(GuiTest::Pixel(saw, 20, 95)).getAlpha(), 0);

    // The last shape: the white step's edge crosses the whole height at the skew.
    mParams.SetFromHost(0, 1.0f);
    // Morph 1 * (3 - 1) = 2 selects the third shape, and a skew of 0.25 puts the edge at x = 50 of
    // 200.
    mParams.SetFromHost(1, 0.25f);
    const juce::Image step = paint();
    WidgetTest::SaveReference(step, "lfoscreen_painted_snh.png");
    // With B = 50 and A = 100 the step's two levels are -50 and 150, outside the 100-pixel view,
    // so its vertical edge is the visible part.
    for (int y : {2, 50, 97})
        EXPECT_EQ(GuiTest::Pixel(step, 50, y), 0xFFFFFFFFu) << y;
    EXPECT_NE(GuiTest::Pixel(step, 80, 97), 0xFFFFFFFFu);

    // Stands in for a root view that has a context, without any window; the screen must then paint
    // nothing and leave the drawing to RenderOpenGL.
    GLClipStack root;
    root.mHasContext = true;
    screen->SetRootView(&root);
    const juce::Image left = paint();
    // The root is declared after the screen and dies first, so the screen must not keep pointing
    // at it.
    screen->SetRootView(nullptr);
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 100; y += 7)
            ASSERT_EQ(juce::Colour(GuiTest::Pixel(left, x, y)).getAlpha(), 0) << x << "," << y;
}

// An LFO screen that reads back the pixels of its viewport after each frame.
class ReadBackScreen : public LfoShapeScreen
{
public:
    using LfoShapeScreen::LfoShapeScreen;
    void RenderOpenGL() override
    {
        // The base class draws first, so that the read below finds the finished frame of this
        // screen.
        LfoShapeScreen::RenderOpenGL();
        using namespace juce::gl;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint stencil = 0;
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        std::vector<juce::uint8> pixels(static_cast<std::size_t>(viewport[2] * viewport[3] * 4));
        // Rows are stored without padding, which the index arithmetic in LastFrame counts on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The slow read is done before the lock is taken; under it the results are just moved in,
        // so the message thread waits briefly at most.
        const std::lock_guard<std::mutex> lock(mMutex);
        mPixels = std::move(pixels);
        mSize = {viewport[2], viewport[3]};
        mStencilBits = stencil;
        // Counted last, so whoever sees n frames can rely on the pixels of the nth being stored.
        frames.fetch_add(1);
    }
    // The last frame, top row first.
    juce::Image LastFrame()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Before the first frame the size is 0 by 0; the image then gets one pixel and the loops
        // do not run.
        juce::Image image(juce::Image::ARGB, std::max(mSize.x, 1), std::max(mSize.y, 1), true);
        for (int y = 0; y < mSize.y; ++y)
            for (int x = 0; x < mSize.x; ++x)
            {
                // OpenGL delivers the bottom row first: in a frame 100 rows high, image row 0
                // comes from row 99 of the buffer.
                const juce::uint8* p = &mPixels[static_cast<std::size_t>(((mSize.y - 1 - y) * mSize.x + x) * 4)];
                // The framebuffer's alpha is replaced by 255, so comparisons with an opaque colour
                // depend on red, green and blue alone.
                image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], static_cast<juce::uint8>(255)));
            }
        return image;
    }
    int StencilBits()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mStencilBits;
    }
    std::atomic<int> frames{0};

private:
    std::mutex mMutex;
    std::vector<juce::uint8> mPixels;
    juce::Point<int> mSize;
    int mStencilBits = 0;
};

// Puts a screen into a real desktop window and drives its render loop from the message thread.
class LfoShapeScreenOnMesa : public WidgetTest::WidgetFixture
{
protected:
    // Renders the screen at that size in a real context until it has drawn a few frames; the
    // step function runs on the message thread between frames.
    bool Render(ReadBackScreen& screen, int w, int h, const std::function<void(int)>& step = {}, int frames = 3)
    {
        ViewComp view("View");
        view.setBounds(0, 0, w + 20, h + 20);
        BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
        host.setBounds(0, 0, w + 20, h + 20);
        host.addAndMakeVisible(view);
        host.addToDesktop(0);
        host.setVisible(true);
        // A margin of 10 pixels on each side keeps the screen's own viewport distinct from the
        // whole window.
        screen.setBounds(10, 10, w, h);
        view.addAndMakeVisible(screen);
        view.SetHost(&host);
        view.InheritRootView();
        screen.InheritRootView();
        if (view.GetOpenGLContext() == nullptr)
            return false;
        // Gives up after 1000 turns of about 5 ms, so a renderer that never draws cannot hang the
        // test. A turn need not yield exactly one frame.
        for (int i = 0; i < 1000 && screen.frames.load() < frames; ++i)
        {
            if (step)
                step(i);
            view.GetOpenGLContext()->triggerRepaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        // Rendering has to be over before the callers read the geometry, which belongs to the
        // renderer until then.
        view.DetachOpenGLContext();
        // The screen belongs to the caller and is still examined after the local view is gone.
        view.removeChildComponent(&screen);
        // A context object alone is not enough: the version line in the log shows that it really
        // came up.
        return CountMessages("Found OpenGl version : ") > 0;
    }
};

TEST_F(LfoShapeScreenOnMesa, RendersCurveFillAndCentreLineIntoTheFrame)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    for (int scale : {1, 2})
    {
        const int w = 200 * scale;
        const int h = 100 * scale;
        ReadBackScreen screen("lfo", &mGenerator, std::vector<std::uint32_t>{0, 1, 2},
                              std::vector<int>{LfoShapeScreen::kSawUp, LfoShapeScreen::kSine});
        screen.SetForegroundColour(juce::Colour(0xFFFFC020u));
        if (!Render(screen, w, h))
            GTEST_SKIP() << "no OpenGL context came up on this display";
        ASSERT_GE(screen.frames.load(), 3);
        const juce::Image frame = screen.LastFrame();
        WidgetTest::SaveReference(frame, "lfoscreen_" + std::to_string(w) + ".png");
        ASSERT_EQ(frame.getWidth(), w);
        // The rising saw crosses the centre at mid-width; y grows downwards in the image.
        EXPECT_EQ(frame.getPixelAt(w / 2, h / 2).getARGB(), 0xFFFFC020u) << "curve and centre line";
        EXPECT_EQ(frame.getPixelAt(w / 8, h / 2).getARGB(), 0xFFFFC020u) << "centre line";
        // At 200 by 100 this is (150, 37), between the curve near y = 25 and the centre line at
        // 50. The other point, (50, 12), lies far above the curve, which is near y = 75 there.
        const juce::Colour under = frame.getPixelAt(w * 3 / 4, h * 3 / 8);  // between baseline and curve
        const juce::Colour outside = frame.getPixelAt(w / 4, h * 1 / 8);    // above a falling part: no fill
        if (screen.StencilBits() > 0)
            EXPECT_NE(under.getARGB(), outside.getARGB()) << "the fill tints the area under the curve";
        EXPECT_NE(outside.getARGB(), 0xFFFFC020u);
        EXPECT_EQ(screen.GetRenderedGeometry().mPoints.size(), static_cast<std::size_t>(w + 1));
        // The fill needs the stencil buffer, so the two must agree in both directions.
        EXPECT_EQ(screen.GetFilledFrames() > 0, screen.StencilBits() > 0);
    }
}

TEST_F(LfoShapeScreenOnMesa, ParameterChangesWhileRenderingReachTheRenderer)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    ReadBackScreen screen("lfo", &mGenerator, std::vector<std::uint32_t>{0, 1, 2},
                          std::vector<int>{LfoShapeScreen::kSine, LfoShapeScreen::kSquare, LfoShapeScreen::kSampleAndHold});
    screen.SetForegroundColour(juce::Colour(0xFF40E0FFu));
    // Values change on the message thread between frames the renderer draws on its own.
    const bool rendered = Render(screen, 160, 80, [&](int i) {
        // Different cycle lengths of 10, 7, 2 and 3 keep morph, skew, polarity and width from
        // changing in step with each other.
        mParams.SetFromHost(0, static_cast<float>(i % 10) / 9.0f);
        mParams.SetFromHost(1, static_cast<float>(i % 7) / 6.0f);
        mParams.SetFromHost(2, static_cast<float>(i % 2));
        screen.setSize(160 + i % 3, 80);
    }, 40);
    if (!rendered)
        GTEST_SKIP() << "no OpenGL context came up on this display";
    ASSERT_GE(screen.frames.load(), 40);
    // After the last frame the renderer drew the state it was given last, or the next frame will.
    const std::size_t points = screen.GetRenderedGeometry().mPoints.size();
    // The last resize may have come after the last frame. The geometry then still has the old
    // width, and the dirty flag says so.
    EXPECT_TRUE(screen.IsDirty() || points == static_cast<std::size_t>(screen.GetState().mWidth + 1));
}

} // namespace
