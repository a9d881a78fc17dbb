#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/rulers/timeruler.h"

#include <gmock/gmock.h>

#include <cmath>
#include <utility>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

constexpr int kWindow = 400;

class TimeRulerTest : public WidgetTest::WidgetFixture
{
protected:
    // A ruler of max time 10 with a 40-pixel strip, seen through a 400-pixel window.
    TimeRuler& Make(const std::string& attributes = "", int width = kWindow, int height = 60)
    {
        GuiTest::XmlFragment fragment("<timeruler max_time='10' ruler_height='40' bg-color='FF202428' "
                                      "fg-color='FFE0E0E0' x='0' y='0' w='" + std::to_string(width) + "' h='"
                                      + std::to_string(height) + "' " + attributes + "/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("timeruler", fragment.Root(), "ruler",
                                                                              mContext);
        mRuler.reset(dynamic_cast<TimeRuler*>(component.release()));
        EXPECT_NE(mRuler, nullptr);
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), mRuler.get(), &mContext);
        mWindow.setSize(width, height);
        mWindow.addAndMakeVisible(*mRuler);
        mRuler->setBounds(0, 0, width, height);
        mRuler->UpdateAfterChildrenLoading();
        DirovirarizOV::SignalSlotEntry entry;
        EXPECT_TRUE(mRuler->GetSignal("ZoomChanged", entry));
        boost::any_cast<DirovirarizOV::SignalDoubleDouble*>(entry.mValue)->connect([this](double visible, double start) {
            mZoomChanges.emplace_back(visible, start);
        });
        return *mRuler;
    }
    std::string Refusal(const std::string& xml)
    {
        try
        {
            GuiTest::XmlFragment fragment(xml);
            DirovirarizOV::ComponentRegistry::Instance().Create("timeruler", fragment.Root(), "ruler", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // A mouse event on the ruler at a point of the window (the ruler moves while it zooms).
    juce::MouseEvent At(int windowX, int windowY)
    {
        return WidgetTest::MouseAt(*mRuler, static_cast<float>(windowX - mRuler->getX()),
                                   static_cast<float>(windowY - mRuler->getY()));
    }
    template <class Sig, class... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(mRuler->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<Sig>>(entry.mValue)(args...);
    }
    // The time shown at a point of the window.
    double TimeAt(int windowX) const
    {
        return (windowX - mRuler->getX()) * 10.0 / mRuler->getWidth();
    }

    juce::Component mWindow;
    std::unique_ptr<TimeRuler> mRuler;
    std::vector<std::pair<double, double>> mZoomChanges;
};

TEST_F(TimeRulerTest, AVerticalDragZoomsAroundTheGrabbedTime)
{
    TimeRuler& ruler = Make();
    ruler.mouseDown(At(100, 10));
    const double grabbed = TimeAt(100);
    EXPECT_DOUBLE_EQ(grabbed, 2.5);
    // Below half the strip height the drag only reports the unchanged zoom.
    ruler.mouseDrag(At(100, 25));
    EXPECT_EQ(ruler.GetZoom(), 1.0f);
    ASSERT_EQ(mZoomChanges.size(), 1u);
    EXPECT_EQ(mZoomChanges.back(), std::make_pair(1.0, 0.0));
    // The threshold engages the drag without zooming; then 100 pixels down double the zoom.
    ruler.mouseDrag(At(100, 30));
    EXPECT_EQ(ruler.GetZoom(), 1.0f);
    ruler.mouseDrag(At(100, 130));
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 2.0f);
    EXPECT_EQ(ruler.getWidth(), 800);
    EXPECT_EQ(ruler.getX(), -100);
    EXPECT_DOUBLE_EQ(TimeAt(100), grabbed);
    EXPECT_EQ(mZoomChanges.back(), std::make_pair(0.5, 0.125));
    // A sideways drag pans; the ruler never leaves the window.
    ruler.mouseDrag(At(400, 130));
    EXPECT_EQ(ruler.getX(), 0);
    ruler.mouseDrag(At(-900, 130));
    EXPECT_EQ(ruler.getX(), kWindow - 800);
    ruler.mouseUp(At(0, 0));

    // A press below the strip starts nothing.
    mZoomChanges.clear();
    ruler.mouseDown(At(100, 50));
    ruler.mouseDrag(At(100, 200));
    EXPECT_TRUE(mZoomChanges.empty());
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 2.0f);
}

TEST_F(TimeRulerTest, ZoomStaysWithinOneAndTheMaxZoom)
{
    TimeRuler& ruler = Make("max-zoom-factor='4'");
    ruler.SetZoom(100.0f);
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 4.0f);
    EXPECT_EQ(ruler.getWidth(), 4 * kWindow);
    ruler.SetZoom(0.001f);
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 1.0f);
    EXPECT_EQ(ruler.getWidth(), kWindow);

    // With a min time interval the max zoom follows the max time.
    TimeRuler& timed = Make("min-time-interval='0.5'");
    EXPECT_EQ(timed.GetMaxZoom(), 20);
    timed.SetZoom(16.0f);
    CallSlot<void(double)>("SetMaxValue", 4.0);
    EXPECT_EQ(timed.GetMaxZoom(), 8);
    EXPECT_FLOAT_EQ(timed.GetZoom(), 8.0f);
}

TEST_F(TimeRulerTest, SlotsSetTheZoomAndTheStart)
{
    TimeRuler& ruler = Make("default_zoom='2'");
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 2.0f);
    CallSlot<void(double, double)>("NewZoom", 0.25, 0.5);
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 4.0f);
    EXPECT_EQ(ruler.getX(), -2 * kWindow);
    CallSlot<void(double)>("AutoZoom", 0.5);
    EXPECT_FLOAT_EQ(ruler.GetZoom(), static_cast<float>(1.0 / 0.525));
    EXPECT_EQ(ruler.getX(), 0);
    CallSlot<void(double)>("AutoZoom", 0.0);
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 2.0f);
    EXPECT_TRUE(mZoomChanges.empty()) << "the slots publish nothing";
    // A visible fraction that is not a positive number changes nothing; a start that is no
    // number scrolls nowhere.
    CallSlot<void(double, double)>("NewZoom", 0.5, 0.5);
    ASSERT_EQ(ruler.getX(), -kWindow);
    for (const double visible : {0.0, -0.5, std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        CallSlot<void(double, double)>("NewZoom", visible, 0.25);
        EXPECT_FLOAT_EQ(ruler.GetZoom(), 2.0f) << visible;
        EXPECT_EQ(ruler.getWidth(), 2 * kWindow) << visible;
        EXPECT_EQ(ruler.getX(), -kWindow) << visible;
    }
    CallSlot<void(double, double)>("NewZoom", 0.5, std::nan(""));
    EXPECT_EQ(ruler.getX(), 0);
    CallSlot<void(double)>("AutoZoom", 0.0);

    // A double click resets to the default zoom when asked for.
    ruler.SetZoom(3.0f);
    ruler.mouseDoubleClick(At(10, 10));
    EXPECT_FLOAT_EQ(ruler.GetZoom(), 6.0f);
    TimeRuler& resetting = Make("default_zoom='2' zoom_reset='1'");
    resetting.SetZoom(3.0f);
    resetting.mouseDoubleClick(At(10, 10));
    EXPECT_FLOAT_EQ(resetting.GetZoom(), 2.0f);
    EXPECT_EQ(mZoomChanges.back(), std::make_pair(0.5, 0.0));
}

TEST_F(TimeRulerTest, ClampScrollOffsetKeepsTheRulerInsideTheWindow)
{
    TimeRuler& ruler = Make();
    ruler.SetZoom(4.0f); // 1600 wide, at x = 0
    struct Case
    {
        int x;
        int position;
        int margin;
        int shift;
    };
    const std::vector<Case> cases = {
        {0, 200, 20, 0},          // inside with the margin to spare
        {0, 390, 20, -10},        // too near the right edge
        {-400, 410, 20, 10},      // too near the left edge
        {-400, 10, 20, 400},      // far left: limited to x = 0
        {-1100, 1599, 20, -100},  // far right: limited to the ruler's right edge
    };
    for (const Case& c : cases)
    {
        ruler.setTopLeftPosition(c.x, 0);
        EXPECT_EQ(ruler.ClampScrollOffset(c.position, c.margin), c.shift) << c.x << " " << c.position;
    }
}

TEST_F(TimeRulerTest, TickStepsAndLabels)
{
    const TimeRuler::Steps steps = TimeRuler::ChooseSteps(50.0f, 40.0f);
    EXPECT_EQ(steps.tick, 1.0f);
    EXPECT_EQ(steps.label, 5.0f);
    EXPECT_FALSE(steps.labelEveryTick);
    EXPECT_FALSE(TimeRuler::ChooseSteps(30.0f, 40.0f).labelEveryTick);
    EXPECT_TRUE(TimeRuler::ChooseSteps(30.0f, 10.0f).labelEveryTick);
    const TimeRuler::Steps none = TimeRuler::ChooseSteps(1e6f, 0.001f);
    EXPECT_EQ(none.tick, 1.0f);
    EXPECT_EQ(none.label, 1.0f);
    EXPECT_EQ(TimeRuler::FormatLabel(0.125), "0.125");
    EXPECT_EQ(TimeRuler::FormatLabel(0.25), "0.25");
    EXPECT_EQ(TimeRuler::FormatLabel(2.0), "2");
}

TEST_F(TimeRulerTest, BadDescriptionsAreRefusedWithTheirReason)
{
    const std::string head = "<timeruler max_time='10' ruler_height='40' ";
    struct Case
    {
        std::string xml;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"<timeruler ruler_height='40'/>", "Time Ruler - undefined max time value"},
        {"<timeruler max_time='10'/>", "Time Ruler - undefined ruler height"},
        {"<timeruler max_time='ten' ruler_height='40'/>", "invalid stof argument"},
        {head + "max-zoom-factor='4' min-time-interval='1'/>",
         "TimeRuler 'ruler': max-zoom-factor and min-time-interval are mutually exclusive."},
        // A factor below 1 would make the ruler narrower than its window (0 wide for 0).
        {head + "max-zoom-factor='0'/>", "max-zoom-factor must be at least 1"},
        {head + "max-zoom-factor='0.5'/>", "max-zoom-factor must be at least 1"},
        {head + "max-zoom-factor='-3'/>", "max-zoom-factor must be at least 1"},
        {head + "zoom_reset='yes'/>", "required 0 or 1"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Refusal(c.xml), HasSubstr(c.error)) << c.xml;
    EXPECT_EQ(Refusal(head + "max-zoom-factor='1'/>"), "built");
}

TEST_F(TimeRulerTest, PaintedAtTwoSizes)
{
    for (const auto& [width, height] : {std::pair{400, 60}, std::pair{800, 120}})
    {
        TimeRuler& ruler = Make("", width, height);
        const juce::Image image = GuiTest::PaintToImage(ruler);
        WidgetTest::SaveReference(image, "timeruler_" + std::to_string(width) + ".png");
        const int strip = ruler.GetStripHeight();
        const int q = strip / 4;
        // Labelled ticks (0, 5, 10 at 400 pixels; every unit at 800) reach q pixels down, the
        // others 0.6 q: unit 1 at 400 pixels, unit 0.5 at 800, both 40 pixels from the left.
        const int five = width / 2;
        const juce::uint32 fg = 0xFFE0E0E0;
        EXPECT_EQ(GuiTest::Pixel(image, five, q - 1), fg) << width;
        EXPECT_EQ(GuiTest::Pixel(image, 40, static_cast<int>(q * 0.6) - 1), fg) << width;
        EXPECT_NE(GuiTest::Pixel(image, 40, q - 1), fg) << width;
        EXPECT_EQ(GuiTest::Pixel(image, 80, q - 1), width == 800 ? fg : 0xFF202428u) << width;
        EXPECT_EQ(GuiTest::Pixel(image, five + 3, strip - 1) & 0xFFFFFFu, 0x202428u) << width;
        // Below the strip nothing is painted.
        EXPECT_EQ(GuiTest::Pixel(image, five, strip + 2) >> 24, 0u) << width;
    }
}

} // namespace
