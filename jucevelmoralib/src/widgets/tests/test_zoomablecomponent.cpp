// The zoomable view: zoom arithmetic, zoom and pan drags, zoom buttons, reset and the
// scrolling signal, the OpenGL pass and the broadcasts that reach the attached component.

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include "basictools/cexception.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalInt;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

// The anchor is a position in the view, not in the content. In the second case the content starts
// at -50, so view position 250 is content position 300; scaled by 1.1 that point lies at 330, and
// 250 - 330 gives the new left edge of -80.
TEST(ZoomArithmeticTest, ZoomsAroundTheAnchorAndNeverBelowTheView)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        double factor;
        int anchor;
        juce::Rectangle<int> expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 400, 100}, 1.5, 100, {-50, 0, 600, 100}},   // the anchor stays under the mouse
        {{-50, 0, 600, 100}, 1.1, 250, {-80, 0, 660, 100}}, // zoom button step
        {{0, 0, 400, 100}, 0.5, 0, {0, 0, 300, 100}},       // never narrower than the 300-pixel view
        {{0, 5, 400, 100}, 1.0, 77, {0, 5, 400, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomableComponent::ZoomHorizontally(c.bounds, c.factor, c.anchor, 300), c.expected)
            << c.factor << " at " << c.anchor;
    // Vertical zoom takes no anchor: the result is centred in the view, here (100 - 200) / 2 =
    // -50. Half of 100 would be 50, so the second call stops at the view height of 100.
    EXPECT_EQ(ZoomableComponent::ZoomVertically({0, 0, 400, 100}, 2.0, 100), juce::Rectangle<int>(0, -50, 400, 200));
    EXPECT_EQ(ZoomableComponent::ZoomVertically({0, 0, 400, 100}, 0.5, 100), juce::Rectangle<int>(0, 0, 400, 100));
}

// Builds a 200 x 100 view from XML around a child that fills it exactly, so zoom starts at 1 on
// both axes. The tests call the mouse and timer handlers themselves and need no real input or
// waiting.
class ZoomableTest : public GuiTest::LoggedTest
{
protected:
    // The attributes are pasted into the opening tag. The children must exist before
    // UpdateAfterChildrenLoading, which looks up attached_comp by name and throws when it is not
    // found. The signal is connected last, so scrolling reported during loading does not reach
    // mScrolling.
    ZoomableComponent& Make(const std::string& attributes = "")
    {
        mFragment = std::make_unique<GuiTest::XmlFragment>(
            "<zoomablecomponent attached_comp=\"curve\" " + attributes +
            "><component title=\"curve\" x=\"0\" y=\"0\" w=\"200\" h=\"100\"/>"
            "<component title=\"h_zoom_in\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></zoomablecomponent>");
        auto created = ZoomableComponent::Create(mFragment->Root(), "zoom", mContext);
        // The cast is unchecked and relies on Create building a ZoomableComponent; release hands
        // ownership over to mZoom.
        mZoom.reset(static_cast<ZoomableComponent*>(created.release()));
        mZoom->setBounds(0, 0, 200, 100);
        GuiTest::BuildChildren(*mZoom, mFragment->Root(), mContext);
        mZoom->UpdateAfterChildrenLoading();
        SignalSlotEntry entry;
        EXPECT_TRUE(mZoom->GetSignal("IsScrolling", entry));
        // The entry must hold exactly a SignalInt pointer, as any_cast throws for another type.
        boost::any_cast<SignalInt*>(entry.mValue)->connect([this](int on) { mScrolling.push_back(on); });
        return *mZoom;
    }
    // The view is the event component and the given component only the originator, so both points
    // count as positions in the view.
    juce::MouseEvent Event(juce::Component& on, juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods,
                           int clicks = 1)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, mZoom.get(), &on, now, down, now, clicks, false);
    }
    // A drag on the attached component from a point by an offset.
    void Drag(juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys mods)
    {
        SmartComponent& curve = *mZoom->GetAttached();
        // The press position is the same in all three events: the handlers see an offset of zero,
        // then the whole offset in one step, then a release at that place.
        mZoom->mouseDown(Event(curve, from, from, mods));
        mZoom->mouseDrag(Event(curve, from + by, from, mods));
        mZoom->mouseUp(Event(curve, from + by, from, mods));
    }

    // The context and the XML are declared before mZoom so that they are destroyed after the
    // component built from them.
    UIBuilderContext mContext;
    std::unique_ptr<GuiTest::XmlFragment> mFragment;
    std::unique_ptr<ZoomableComponent> mZoom;
    std::vector<int> mScrolling;
};

// Ctrl makes a drag zoom horizontally and a double click reset; shift added to it turns the drag
// into a vertical zoom.
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kCtrlShift(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

TEST_F(ZoomableTest, DragsZoomAndPan)
{
    ZoomableComponent& zoom = Make(R"(show-scrollbar="0")");
    SmartComponent* curve = zoom.GetAttached();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(zoom.GetViewport().getViewedComponent(), curve);

    Drag({100.0f, 50.0f}, {0.0f, 50.0f}, kCtrl); // down by half the height: 1.5 times wider
    EXPECT_EQ(curve->getWidth(), 300);
    EXPECT_FALSE(zoom.IsZoomDragging());
    // A 300-pixel curve in a 200-pixel view leaves 100 pixels to scroll, so the pan by 30 is only
    // seen in full if the view starts at 70 or less. The start is read, not assumed.
    const int viewBefore = zoom.GetViewport().getViewPosition().x;
    Drag({100.0f, 50.0f}, {-30.0f, 0.0f}, {}); // a plain drag pans
    EXPECT_EQ(zoom.GetViewport().getViewPosition().x, viewBefore + 30);
    EXPECT_EQ(curve->getWidth(), 300);

    // From 300 pixels, any factor below two thirds ends at the view's 200.
    Drag({100.0f, 50.0f}, {0.0f, -90.0f}, kCtrl); // up: out, but never narrower than the view
    EXPECT_EQ(curve->getWidth(), 200);

    // A drag over the full view height doubles the curve: 1 + 100 / 100 = 2. Centring then gives
    // (100 - 200) / 2 = -50.
    Drag({100.0f, 50.0f}, {0.0f, 100.0f}, kCtrlShift); // vertical zoom, centred
    EXPECT_EQ(curve->getHeight(), 200);
    EXPECT_EQ(curve->getY(), -50);

    // The width is already back at 200 here, so what the reset visibly changes is the height and
    // the top edge.
    zoom.mouseDoubleClick(Event(*curve, {5.0f, 5.0f}, {5.0f, 5.0f}, kCtrl, 2));
    EXPECT_EQ(curve->getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
}

TEST_F(ZoomableTest, ButtonsZoomAndScrollingIsSignalled)
{
    ZoomableComponent& zoom = Make();
    SmartComponent* zoomIn = zoom.FindSmartChild("h_zoom_in", false);
    ASSERT_NE(zoomIn, nullptr);
    // One button step is the factor 1.1, so 200 becomes 220.
    zoom.onSmartComponentClicked(zoomIn, Event(*zoomIn, {0.0f, 0.0f}, {0.0f, 0.0f}, {}));
    EXPECT_EQ(zoom.GetAttached()->getWidth(), 220);

    // The zoom may have moved the view and signalled already; clearing leaves just the scroll
    // below. The 20 extra pixels of width leave room for position 15.
    mScrolling.clear();
    zoom.GetViewport().setViewPosition(15, 0);
    EXPECT_EQ(mScrolling, std::vector<int>{1});
    EXPECT_TRUE(zoom.IsScrolling());
    EXPECT_EQ(zoom.getTimerInterval(), 500);
    // Calling the callback directly ends the scrolling state without waiting the 500 milliseconds.
    // It has to send 0 once and stop its own timer.
    zoom.timerCallback();
    EXPECT_EQ(mScrolling, (std::vector<int>{1, 0}));
    EXPECT_FALSE(zoom.isTimerRunning());
}

TEST_F(ZoomableTest, StretchKeepsTheNarrowestShapeAcrossTheWidth)
{
    ZoomableComponent& zoom = Make(R"(stretch-width="1" show-scrollbar="vertical")");
    // At 400 wide the 2:1 shape needs 400 / 2 = 200 in height, more than the view's 100, so the
    // rest is reached by scrolling.
    zoom.setSize(400, 100); // shape 2:1 stretched to the new width
    EXPECT_EQ(zoom.GetAttached()->getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
    // The shape would again ask for 200, one pixel more than the view has, and such a small
    // difference must not leave something to scroll.
    zoom.setSize(400, 199); // within two pixels of the height: the view's height
    EXPECT_EQ(zoom.GetAttached()->getHeight(), 199);
}

TEST_F(ZoomableTest, AttachedComponentKeepsItsProportionsWhenTheViewIsResized)
{
    // A change of GUI size: the attached component is no laid-out child, so the view scales it,
    // its zoom included (its position is the viewport's).
    ZoomableComponent& zoom = Make();
    SmartComponent* zoomIn = zoom.FindSmartChild("h_zoom_in", false);
    zoom.onSmartComponentClicked(zoomIn, Event(*zoomIn, {0.0f, 0.0f}, {0.0f, 0.0f}, {}));
    SmartComponent& curve = *zoom.GetAttached();
    ASSERT_EQ(curve.getBounds().getWidth(), 220);
    // Each row starts from the state the previous one left. The width stays 1.1 times the view's:
    // 100 gives 110, 250 gives 275, 500 gives 550. The row after the empty size shows that the
    // zoom survives it, although no ratio can be taken from a size of zero.
    for (const auto& [size, expected] : {std::pair<juce::Point<int>, juce::Point<int>>{{100, 50}, {110, 50}},
                                         {{250, 125}, {275, 125}},
                                         {{0, 0}, {275, 125}}, // hidden: kept as it was
                                         {{250, 125}, {275, 125}},
                                         {{500, 100}, {550, 100}}})
    {
        zoom.setSize(size.x, size.y);
        EXPECT_EQ(juce::Point<int>(curve.getWidth(), curve.getHeight()), expected) << size.toString();
    }
}

// Records the viewport and scissor of every clip change.
class ClipRecorder : public GLCalls
{
public:
    // Install makes this object the receiver of the GL calls until the destructor clears it, so a
    // recorder has to live as long as the rendering it observes.
    ClipRecorder() { GLCalls::Install(this); }
    ~ClipRecorder() override { GLCalls::Install(nullptr); }
    // The drawing calls do nothing, which lets the pass run without an OpenGL context.
    void Begin(unsigned) override {}
    void End() override {}
    void Colour(float, float, float, float) override {}
    void Vertex(float, float) override {}
    void TexCoord(float, float) override {}
    void Ortho(double, double, double, double, double, double) override {}
    void Enable(unsigned) override {}
    void Disable(unsigned) override {}
    void BindTexture(unsigned, unsigned) override {}
    void Clear(unsigned) override {}
    // Only the latest rectangle is kept, so a component that reads it while drawing gets the clip
    // in force at that moment.
    void Scissor(int x, int y, int w, int h) override { scissor = {x, y, w, h}; }
    void Viewport(int x, int y, int w, int h) override { viewport = {x, y, w, h}; }
    juce::Rectangle<int> scissor;
    juce::Rectangle<int> viewport;
};

// An OpenGL-rendered child: notes the viewport and scissor it was drawn with, and the
// broadcasts it heard.
class GLProbe : public SmartComponent
{
public:
    GLProbe(const std::string& name, ClipRecorder& gl)
        : SmartComponent(name)
        , mGl(gl)
    {
        SetOpenGLRendered(true);
    }
    // The rectangles are copied because the recorder overwrites them at the next clip change.
    void RenderOpenGL() override { renders.push_back({mGl.viewport, mGl.scissor}); }
    void ScaleChanged() override { ++scaleChanges; }
    void ReloadImages() override { ++reloads; }
    std::vector<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> renders;
    int scaleChanges = 0;
    int reloads = 0;

private:
    ClipRecorder& mGl;
};

TEST_F(ZoomableTest, OpenGLPassDrawsTheAttachedComponentWhereTheViewShowsIt)
{
    ZoomableComponent& zoom = Make(R"(show-scrollbar="0")");
    SmartComponent& curve = *zoom.GetAttached();
    ClipRecorder gl;
    // In a 400 x 300 root at (10, 20); the curve zoomed to 400 wide and scrolled by 50.
    SmartComponent root("root");
    root.setSize(400, 300);
    root.addAndMakeVisible(zoom);
    zoom.setTopLeftPosition(10, 20);
    GLClipStack state;
    // Clips are worked out relative to this component; its height of 300 is what turns a top-down
    // y into OpenGL's bottom-up one.
    state.mRootComponent = &root;
    curve.setSize(400, 100);
    // The curve must be widened first, since a viewport limits its position to the size of its
    // content.
    zoom.GetViewport().setViewPosition(50, 0);
    auto* shown = new GLProbe("shown", gl);
    auto* scrolledAway = new GLProbe("away", gl);
    // The second probe covers 10 to 30 in the curve, which is -30 to -10 in the root, while the
    // view begins at 10.
    for (auto [probe, x] : {std::pair<GLProbe*, int>{shown, 100}, {scrolledAway, 10}})
    {
        probe->setBounds(x, 10, 20, 20);
        // A child is registered twice: in the JUCE tree for its place and visibility, and as a
        // smart child.
        curve.addAndMakeVisible(probe);
        curve.AddSmartChild(probe);
    }
    // The casts give the list a single element type, without which it could not be deduced.
    for (SmartComponent* component : {static_cast<SmartComponent*>(&zoom), &curve, static_cast<SmartComponent*>(shown),
                                      static_cast<SmartComponent*>(scrolledAway)})
        component->SetRootView(&state);
    // The probes are children of the curve, so the search has to go through the attached
    // component.
    EXPECT_TRUE(zoom.HasOpenGLDescendant());

    zoom.RenderOpenGLChildren(zoom.getPosition());
    // The shown probe sits at 10 - 50 + 100 = 60 across, 20 + 10 = 30 down: 300 - 20 - 30 = 250
    // up from the bottom.
    ASSERT_EQ(shown->renders.size(), 1u);
    EXPECT_EQ(shown->renders[0].first, juce::Rectangle<int>(60, 250, 20, 20));
    // The view covers 10 to 210 across and 20 to 120 down, so the probe lies fully inside and its
    // scissor is not cut.
    EXPECT_EQ(shown->renders[0].second, juce::Rectangle<int>(60, 250, 20, 20));
    EXPECT_TRUE(scrolledAway->renders.empty()) << "scrolled out of the view, clipped away";
    EXPECT_TRUE(state.mClips.empty()) << "every clip pushed is popped";

    shown->setVisible(false);
    scrolledAway->setVisible(false);
    EXPECT_FALSE(zoom.HasOpenGLDescendant());

    // Both probes are hidden by now; the broadcasts must reach them all the same, and once each.
    zoom.ScaleChanged();
    zoom.ReloadImages();
    EXPECT_EQ(shown->scaleChanges, 1);
    EXPECT_EQ(shown->reloads, 1);
    // The fixture owns the view, which outlives this local root, so it is taken out first.
    root.removeChildComponent(&zoom);
}

TEST_F(ZoomableTest, MissingAttachedComponentIsReported)
{
    GuiTest::XmlFragment fragment(R"(<zoomablecomponent attached_comp="nothing"/>)");
    auto zoom = ZoomableComponent::Create(fragment.Root(), "zoom", mContext);
    try
    {
        // Create accepts an unknown name, as the children are not there yet; the name is resolved
        // in this call.
        zoom->UpdateAfterChildrenLoading();
        // Without this line the test would pass when nothing is thrown.
        FAIL();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("ZoomableComponent zoom : undefined attached_comp nothing"),
                  std::string::npos);
    }
    GuiTest::XmlFragment none(R"(<zoomablecomponent/>)");
    // A missing attribute, unlike an unknown name, is already refused by Create.
    EXPECT_THROW(ZoomableComponent::Create(none.Root(), "zoom", mContext), std::exception);
}

} // namespace
