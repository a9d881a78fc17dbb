// The zoomable view: zoom arithmetic, zoom and pan drags, zoom buttons, reset and the
// scrolling signal.

#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/widgets/zoomablecomponent.h"

#include "basictools/cexception.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalInt;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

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
    EXPECT_EQ(ZoomableComponent::ZoomVertically({0, 0, 400, 100}, 2.0, 100), juce::Rectangle<int>(0, -50, 400, 200));
    EXPECT_EQ(ZoomableComponent::ZoomVertically({0, 0, 400, 100}, 0.5, 100), juce::Rectangle<int>(0, 0, 400, 100));
}

class ZoomableTest : public GuiTest::LoggedTest
{
protected:
    ZoomableComponent& Make(const std::string& attributes = "")
    {
        mFragment = std::make_unique<GuiTest::XmlFragment>(
            "<zoomablecomponent attached_comp=\"curve\" " + attributes +
            "><component title=\"curve\" x=\"0\" y=\"0\" w=\"200\" h=\"100\"/>"
            "<component title=\"h_zoom_in\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></zoomablecomponent>");
        auto created = ZoomableComponent::Create(mFragment->Root(), "zoom", mContext);
        mZoom.reset(static_cast<ZoomableComponent*>(created.release()));
        mZoom->setBounds(0, 0, 200, 100);
        GuiTest::BuildChildren(*mZoom, mFragment->Root(), mContext);
        mZoom->UpdateAfterChildrenLoading();
        SignalSlotEntry entry;
        EXPECT_TRUE(mZoom->GetSignal("IsScrolling", entry));
        boost::any_cast<SignalInt*>(entry.mValue)->connect([this](int on) { mScrolling.push_back(on); });
        return *mZoom;
    }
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
        mZoom->mouseDown(Event(curve, from, from, mods));
        mZoom->mouseDrag(Event(curve, from + by, from, mods));
        mZoom->mouseUp(Event(curve, from + by, from, mods));
    }

    UIBuilderContext mContext;
    std::unique_ptr<GuiTest::XmlFragment> mFragment;
    std::unique_ptr<ZoomableComponent> mZoom;
    std::vector<int> mScrolling;
};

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
    const int viewBefore = zoom.GetViewport().getViewPosition().x;
    Drag({100.0f, 50.0f}, {-30.0f, 0.0f}, {}); // a plain drag pans
    EXPECT_EQ(zoom.GetViewport().getViewPosition().x, viewBefore + 30);
    EXPECT_EQ(curve->getWidth(), 300);

    Drag({100.0f, 50.0f}, {0.0f, -90.0f}, kCtrl); // up: out, but never narrower than the view
    EXPECT_EQ(curve->getWidth(), 200);

    Drag({100.0f, 50.0f}, {0.0f, 100.0f}, kCtrlShift); // vertical zoom, centred
    EXPECT_EQ(curve->getHeight(), 200);
    EXPECT_EQ(curve->getY(), -50);

    zoom.mouseDoubleClick(Event(*curve, {5.0f, 5.0f}, {5.0f, 5.0f}, kCtrl, 2));
    EXPECT_EQ(curve->getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
}

TEST_F(ZoomableTest, ButtonsZoomAndScrollingIsSignalled)
{
    ZoomableComponent& zoom = Make();
    SmartComponent* zoomIn = zoom.FindSmartChild("h_zoom_in", false);
    ASSERT_NE(zoomIn, nullptr);
    zoom.onSmartComponentClicked(zoomIn, Event(*zoomIn, {0.0f, 0.0f}, {0.0f, 0.0f}, {}));
    EXPECT_EQ(zoom.GetAttached()->getWidth(), 220);

    mScrolling.clear();
    zoom.GetViewport().setViewPosition(15, 0);
    EXPECT_EQ(mScrolling, std::vector<int>{1});
    EXPECT_TRUE(zoom.IsScrolling());
    EXPECT_EQ(zoom.getTimerInterval(), 500);
    zoom.timerCallback();
    EXPECT_EQ(mScrolling, (std::vector<int>{1, 0}));
    EXPECT_FALSE(zoom.isTimerRunning());
}

TEST_F(ZoomableTest, StretchKeepsTheNarrowestShapeAcrossTheWidth)
{
    ZoomableComponent& zoom = Make(R"(stretch-width="1" show-scrollbar="vertical")");
    zoom.setSize(400, 100); // shape 2:1 stretched to the new width
    EXPECT_EQ(zoom.GetAttached()->getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
    zoom.setSize(400, 199); // within two pixels of the height: the view's height
    EXPECT_EQ(zoom.GetAttached()->getHeight(), 199);
}

TEST_F(ZoomableTest, MissingAttachedComponentIsReported)
{
    GuiTest::XmlFragment fragment(R"(<zoomablecomponent attached_comp="nothing"/>)");
    auto zoom = ZoomableComponent::Create(fragment.Root(), "zoom", mContext);
    try
    {
        zoom->UpdateAfterChildrenLoading();
        FAIL();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("ZoomableComponent zoom : undefined attached_comp nothing"),
                  std::string::npos);
    }
    GuiTest::XmlFragment none(R"(<zoomablecomponent/>)");
    EXPECT_THROW(ZoomableComponent::Create(none.Root(), "zoom", mContext), std::exception);
}

} // namespace
