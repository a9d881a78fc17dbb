#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "src/controller/gui/halxuibuilder.h"
#include "src/controller/gui/nebuloscreen.h"
#include "src/controller/gui/stepslider.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/tests/fakeparammanager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using Velmora::Halx::HalxUIBuilder;
using Velmora::Halx::NebuloScreen;
using Velmora::Halx::StepSlider;
using WidgetTest::MouseAt;

// The product builder with the assignment manager and the root, as the editor gives them.
class ProductBuilder : public HalxUIBuilder
{
public:
    ProductBuilder(WrapperTest::FakeParamManager& params, Velmora::WrapperLib::ParamMappingMgr& mapping,
                   SmartComponent* root)
        : HalxUIBuilder(&params, &params.mProxy, &mapping, 0)
    {
        mMidiAssignmentManager = &params;
        mContext.mMidiAssignmentManager = &params;
        SetRootComponent(root);
    }
};

constexpr juce::uint32 kBackground = 0xFF16202Cu;
constexpr juce::uint32 kAxis = 0xFFE8C060u;
constexpr juce::uint32 kRed = 0xFFFF0000u;

class ProductGuiTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mSaved = WidgetTest::StubLookAndFeelServices();
        for (const char* name : {"NebuloX", "NebuloY", "NebuloCos", "NebuloSin", "Level"})
            Plain(mParamsModel.AddVst(name, 0.5f));
        // Cosine 1 and sine 0, as (v + 1) / 2.
        mParamsModel.mDesc->mVstParamDescriptors[2].mData = Velmora::WrapperLib::ParamValue(1.0f);
        mParamsModel.mDesc->mVstParamDescriptors[3].mData = Velmora::WrapperLib::ParamValue(0.5f);
        Velmora::WrapperLib::ParamDescriptor& mode = Plain(mParamsModel.AddVst("Mode", 0.0f));
        mode.mIsDiscrete = true;
        mode.mDiscreteValues = {"one", "two", "three", "four"};
        mParamsModel.BuildParams();
    }
    void TearDown() override
    {
        mBuilder.reset();
        mRoot.reset();
        UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    // Not learnable, mappable or automatable: the controllers need no reserved parameters.
    static Velmora::WrapperLib::ParamDescriptor& Plain(Velmora::WrapperLib::ParamDescriptor& descriptor)
    {
        descriptor.mMidiAssignable = false;
        descriptor.mVstFlags = 0;
        return descriptor;
    }
    bool Build(const std::string& components, const std::string& extra = {})
    {
        const std::string file = mDir / "gui/halx_gui.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << "<rootnode>" << extra
                                              << R"(<components x="0" y="0" w="400" h="300">)" << components
                                              << "</components></rootnode>";
        // Each build gets a fresh root.
        mBuilder.reset();
        mRoot = std::make_unique<SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<ProductBuilder>(mParamsModel, mMapping, mRoot.get());
        return mBuilder->BuildUI(file, "", false);
    }
    template <class T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    void Set(const char* name, float value) { mParamsModel.Set(name, value); }

    WrapperTest::FakeParamManager mParamsModel;
    Velmora::WrapperLib::ParamMappingMgr mMapping{&mParamsModel, &mParamsModel.mProxy};
    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<ProductBuilder> mBuilder;
    UIBuilderServices mSaved;
};

std::string NebuloElement(int width, int height)
{
    return R"(<nebulo-screen title="Nebulo" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" +
           std::to_string(height) + R"(" background-color="ff16202c" axis-color="ffe8c060">
  <multiple_params param="NebuloX"/><multiple_params param="NebuloY"/>
  <multiple_params param="NebuloCos"/><multiple_params param="NebuloSin"/>
</nebulo-screen>)";
}

// The pixel is the colour up to a little anti-aliasing.
void ExpectColourAt(const juce::Image& image, int x, int y, juce::uint32 argb, const std::string& what)
{
    const juce::Colour actual(GuiTest::Pixel(image, x, y));
    const juce::Colour expected(argb);
    const int distance = std::abs(actual.getRed() - expected.getRed()) + std::abs(actual.getGreen() - expected.getGreen()) +
                         std::abs(actual.getBlue() - expected.getBlue()) + std::abs(actual.getAlpha() - expected.getAlpha());
    EXPECT_LT(distance, 24) << what << " at " << x << "," << y << ": " << actual.toString() << " for "
                            << expected.toString();
}

void ExpectPoint(juce::Point<float> actual, float x, float y, const std::string& what)
{
    EXPECT_NEAR(actual.x, x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, y, 1e-3f) << what;
}

// ---- Nebulo screen --------------------------------------------------------------------------

TEST_F(ProductGuiTest, NebuloSquareFollowsTheHeightAndPointsMapIntoIt)
{
    ASSERT_TRUE(Build(NebuloElement(120, 100))) << mBuilder->GetLastError();
    auto* screen = Find<NebuloScreen>("Nebulo");
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->GetDotSize(), 1.0f);
    EXPECT_FLOAT_EQ(screen->GetSquareSide(), 92.0f);
    EXPECT_FLOAT_EQ(screen->GetOffsetY(), 4.0f);
    EXPECT_FLOAT_EQ(screen->GetOffsetX(), 28.0f);
    ExpectPoint(screen->ToScreen(0.0f, 0.0f), 14.0f, 4.0f, "top left of the square");
    ExpectPoint(screen->ToScreen(1.0f, 1.0f), 106.0f, 96.0f, "bottom right of the square");

    screen->setSize(120, 200);
    EXPECT_FLOAT_EQ(screen->GetSquareSide(), 184.0f) << "laid out again on resize";
    EXPECT_FLOAT_EQ(screen->GetOffsetX(), -64.0f);
}

TEST_F(ProductGuiTest, NebuloRecordsAMoveOnlyWhenBothCoordinatesChange)
{
    ASSERT_TRUE(Build(NebuloElement(100, 100))) << mBuilder->GetLastError();
    auto* screen = Find<NebuloScreen>("Nebulo");
    ASSERT_NE(screen, nullptr);
    // The first reading (0.5, 0.5) is no move: the dot stays in the top left corner.
    ExpectPoint(screen->GetTrailPoint(NebuloScreen::kTrailLength - 1), 0.0f, 0.0f, "before any move");

    struct Step
    {
        const char* what;
        const char* param;
        float value;
        float dotX, dotY; // expected newest trail point
    };
    // Square: side 92, offset x 8 (4 on each side), offset y 4; y is turned so that 1 is the top.
    const Step steps[] = {
        {"X alone is not recorded", "NebuloX", 0.25f, 0.0f, 0.0f},
        {"then Y: both differ now", "NebuloY", 0.75f, 27.0f, 27.0f},
        {"X alone again", "NebuloX", 0.8f, 27.0f, 27.0f},
        {"Y with X changed before", "NebuloY", 0.5f, 77.6f, 50.0f},
        {"Y alone", "NebuloY", -0.5f, 77.6f, 50.0f},
        {"X beyond 1, Y below 0: the square's right and bottom edges", "NebuloX", 1.5f, 96.0f, 96.0f},
    };
    for (const Step& step : steps)
    {
        Set(step.param, step.value);
        ExpectPoint(screen->GetTrailPoint(NebuloScreen::kTrailLength - 1), step.dotX, step.dotY, step.what);
    }
    ExpectPoint(screen->GetPosition(), 1.0f, 1.0f, "position kept in 0..1");
    ExpectPoint(screen->GetTrailPoint(NebuloScreen::kTrailLength - 2), 77.6f, 50.0f, "the previous point");
    ExpectPoint(screen->GetTrailPoint(NebuloScreen::kTrailLength - 3), 27.0f, 27.0f, "the one before");
    ExpectPoint(screen->GetTrailPoint(NebuloScreen::kTrailLength - 4), 0.0f, 0.0f, "older points are still empty");
}

// The trail's timer runs only while there are trail points behind the dot: not after a build
// that moved nothing, nor for values that do not move the dot; after a move, until the trail
// lies on the dot.
TEST_F(ProductGuiTest, NebuloTimerRunsOnlyWhileTheTrailCollapses)
{
    ASSERT_TRUE(Build(NebuloElement(100, 100))) << mBuilder->GetLastError();
    auto* screen = Find<NebuloScreen>("Nebulo");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsTrailCollapsed());
    EXPECT_FALSE(screen->isTimerRunning()) << "built, nothing moved";

    const auto collapse = [&] {
        int ticks = 0;
        while (screen->isTimerRunning() && ticks <= 2 * NebuloScreen::kTrailLength)
        {
            screen->timerCallback();
            ++ticks;
        }
        return ticks;
    };
    struct Step
    {
        const char* what;
        const char* param;
        float value;
        bool runs; // the timer runs after the value came
    };
    const Step steps[] = {
        {"X alone is no move", "NebuloX", 0.25f, false},
        {"then Y: the dot moves", "NebuloY", 0.75f, true},
        {"Y again at the same value", "NebuloY", 0.75f, false},
        {"the angle alone", "NebuloCos", 0.2f, false},
        {"X and Y again", "NebuloX", 0.6f, false},
        {"", "NebuloY", 0.1f, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Set(step.param, step.value);
        EXPECT_EQ(screen->isTimerRunning(), step.runs);
        const int ticks = collapse();
        EXPECT_LE(ticks, NebuloScreen::kTrailLength) << "it stops once the trail lies on the dot";
        EXPECT_FALSE(screen->isTimerRunning());
        EXPECT_TRUE(screen->IsTrailCollapsed());
    }
}

// The read-out over the screen gives the position as the parameter shows it (0 to 100 %, no
// decimals), not the raw value between 0 and 1.
TEST_F(ProductGuiTest, NebuloReadOutShowsThePositionThroughTheParametersMapping)
{
    Velmora::WrapperLib::ParamDescriptor& x = mParamsModel.mDesc->mVstParamDescriptors[0];
    x.mMapping = Velmora::MappingTools::Mapping(0.0f, 100.0f, "linear");
    x.mMapping.SetPrecision(0, -1);
    x.mUnitName = "%";
    ASSERT_TRUE(Build(NebuloElement(100, 100))) << mBuilder->GetLastError();
    IViewControlled* screen = Find<NebuloScreen>("Nebulo");
    ASSERT_NE(screen, nullptr);
    Set("NebuloX", 0.25f);
    EXPECT_EQ(screen->GetTooltip(), "NebuloX: 25 %");
    Set("NebuloX", 1.0f);
    EXPECT_EQ(screen->GetTooltip(), "NebuloX: 100 %");
}

TEST_F(ProductGuiTest, NebuloTrailCollapsesIntoTheDotTickByTick)
{
    ASSERT_TRUE(Build(NebuloElement(100, 100))) << mBuilder->GetLastError();
    auto* screen = Find<NebuloScreen>("Nebulo");
    ASSERT_NE(screen, nullptr);
    Set("NebuloX", 0.25f);
    Set("NebuloY", 0.75f);
    Set("NebuloX", 1.0f);
    Set("NebuloY", 0.0f);
    ASSERT_TRUE(screen->isTimerRunning());
    EXPECT_EQ(screen->GetCountdown(), NebuloScreen::kTrailLength);

    const int n = NebuloScreen::kTrailLength;
    for (int tick = 1; tick < n; ++tick)
    {
        ASSERT_TRUE(screen->isTimerRunning()) << "tick " << tick;
        screen->timerCallback();
        ExpectPoint(screen->GetTrailPoint(n - 1), 96.0f, 96.0f, "the dot stays");
    }
    // n - 1 shifts put the current position everywhere, and the timer stops with the last.
    for (int k = 0; k < n; ++k)
        ExpectPoint(screen->GetTrailPoint(k), 96.0f, 96.0f, "point " + std::to_string(k));
    EXPECT_FALSE(screen->isTimerRunning()) << "stops after n - 1 ticks";

    // A notification without a move has nothing to collapse.
    Set("NebuloX", 0.5f);
    EXPECT_FALSE(screen->isTimerRunning());
}

TEST_F(ProductGuiTest, NebuloLabelAngleFollowsTheRotation)
{
    const float pi = 3.14159265f;
    struct Case
    {
        const char* what;
        float cosine, sine, angle;
    };
    const float h = std::sqrt(0.5f);
    for (const Case& c : {Case{"upright", 1.0f, 0.0f, 0.0f}, Case{"quarter turn", 0.0f, 1.0f, 2.0f * pi - pi / 2.0f},
                          Case{"negative sine", 0.0f, -1.0f, pi / 2.0f}, Case{"half turn", -1.0f, 0.0f, pi},
                          Case{"eighth turn", h, h, 2.0f * pi - pi / 4.0f},
                          Case{"cosine past 1 stays defined", 1.5f, 0.0f, 0.0f}})
        EXPECT_NEAR(NebuloScreen::LabelAngle(c.cosine, c.sine), c.angle, 1e-5f) << c.what;
}

TEST_F(ProductGuiTest, NebuloPaintsQuartersAxesAndTrail)
{
    ASSERT_TRUE(Build(NebuloElement(240, 200))) << mBuilder->GetLastError();
    auto* screen = Find<NebuloScreen>("Nebulo");
    ASSERT_NE(screen, nullptr);
    // Upright axes: a horizontal and a vertical line through the centre (120, 100), r = 92.
    juce::Image upright = GuiTest::PaintToImage(*screen);
    EXPECT_EQ(GuiTest::Pixel(upright, 60, 50), kBackground) << "a quarter";
    EXPECT_EQ(GuiTest::Pixel(upright, 119, 3) >> 24, 0u) << "the centre cross gap, outside the axes";
    EXPECT_EQ(GuiTest::Pixel(upright, 117, 3), kBackground);
    ExpectColourAt(upright, 120, 30, kAxis, "vertical axis");
    ExpectColourAt(upright, 200, 100, kAxis, "horizontal axis");
    EXPECT_EQ(GuiTest::Pixel(upright, 165, 55), kBackground) << "no diagonal";
    // "LFO 1 +" along the horizontal axis, from r - q = 56 right of the centre: clear of the line.
    const auto marked = [&](int top, int bottom) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 178; x <= 210; ++x)
                count += GuiTest::Pixel(upright, x, y) != kBackground;
        return count;
    };
    EXPECT_EQ(marked(96, 98), 0) << "the label's text touches the axis line";
    EXPECT_GT(marked(80, 94), 5) << "the label above the line";

    // An eighth turn and a few moves: the axes run diagonally, the dot sits on the newest point.
    const float h = std::sqrt(0.5f);
    Set("NebuloCos", (h + 1.0f) / 2.0f);
    Set("NebuloSin", (h + 1.0f) / 2.0f);
    for (const auto& [x, y] : {std::pair{0.2f, 0.3f}, {0.35f, 0.5f}, {0.5f, 0.62f}, {0.7f, 0.7f}, {0.8f, 0.9f}})
    {
        Set("NebuloX", x);
        Set("NebuloY", y);
    }
    juce::Image turned = GuiTest::PaintToImage(*screen);
    WidgetTest::SaveReference(turned, "nebulo-screen.png");
    ExpectColourAt(turned, 160, 58, kAxis, "diagonal axis towards the top right");
    ExpectColourAt(turned, 80, 60, kAxis, "the other diagonal");
    EXPECT_EQ(GuiTest::Pixel(turned, 200, 103), kBackground) << "no horizontal axis any more";
    const juce::Point<float> dot = screen->GetTrailPoint(NebuloScreen::kTrailLength - 1);
    ExpectPoint(dot, 0.8f * 184.0f + 28.0f, 0.1f * 184.0f + 8.0f, "newest point");
    const juce::Colour onDot(GuiTest::Pixel(turned, static_cast<int>(dot.x), static_cast<int>(dot.y)));
    const juce::Colour axis(kAxis);
    EXPECT_LT(std::abs(onDot.getRed() - axis.getRed()) + std::abs(onDot.getGreen() - axis.getGreen()) +
                  std::abs(onDot.getBlue() - axis.getBlue()),
              60)
        << "the dot: " << onDot.toString();
}

// ---- step slider ----------------------------------------------------------------------------

std::string StepSliderElement(const char* param, int children, const char* border = R"(border-color="ffff0000")",
                              const char* title = "Steps")
{
    const std::string width = std::to_string(200 / children);
    std::string steps;
    for (int i = 0; i < children && i < 7; ++i)
        steps += R"(<smartcomponent title="Step)" + std::to_string(i) + R"(" x=")" + std::to_string(200 / children * i) +
                 R"(" y="0" w=")" + width + R"(" h="40" bg-color="ff3050)" + "6789abc"[i] + R"(0"/>)";
    return R"(<stepslider title=")" + std::string(title) + R"(" param=")" + std::string(param) +
           R"(" style="kVerticalFader" fader-cursor-size="1" alpha-hit-test="0" bg-color="ff202020" )" + border +
           R"( border-thickness="3" border-resize="0" x="20" y="20" w="200" h="40">)" + steps + "</stepslider>";
}

TEST_F(ProductGuiTest, StepSliderOutlineSpansFromTheFirstStepToTheCurrentOne)
{
    ASSERT_TRUE(Build(StepSliderElement("Mode", 4))) << mBuilder->GetLastError();
    auto* slider = Find<StepSlider>("Steps");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetKind(), kHorizontalBar) << "whatever the element asks";
    struct Case
    {
        float value;
        float right;
    };
    for (const Case& c : {Case{0.0f, 50.0f}, Case{2.0f / 3.0f, 150.0f}, Case{1.0f, 200.0f}})
    {
        Set("Mode", c.value);
        EXPECT_EQ(slider->GetOutline(), juce::Rectangle<float>(0.0f, 0.0f, c.right, 40.0f)) << c.value;
    }

    Set("Mode", 2.0f / 3.0f);
    const juce::Image image = GuiTest::PaintToImage(*slider);
    WidgetTest::SaveReference(image, "stepslider.png");
    EXPECT_EQ(GuiTest::Pixel(image, 148, 20), kRed) << "right edge of step 2";
    EXPECT_EQ(GuiTest::Pixel(image, 1, 20), kRed) << "left edge of step 0";
    EXPECT_EQ(GuiTest::Pixel(image, 175, 1), 0xFF305090u) << "step 3 is outside the outline";
}

TEST_F(ProductGuiTest, StepSliderWithTheBorderOffDrawsNoOutline)
{
    ASSERT_TRUE(Build(StepSliderElement("Mode", 4, R"(border="0")"))) << mBuilder->GetLastError();
    auto* slider = Find<StepSlider>("Steps");
    ASSERT_NE(slider, nullptr);
    Set("Mode", 2.0f / 3.0f);
    const juce::Image image = GuiTest::PaintToImage(*slider);
    EXPECT_EQ(GuiTest::Pixel(image, 148, 20), 0xFF305080u) << "step 2 as it is";
    EXPECT_EQ(GuiTest::Pixel(image, 1, 20), 0xFF305060u) << "step 0 as it is";
}

TEST_F(ProductGuiTest, StepSliderRefusesWrongParametersAndChildren)
{
    struct Case
    {
        const char* what;
        const char* param;
        int children;
        const char* error;
    };
    for (const Case& c :
         {Case{"five children for four values", "Mode", 5,
               "[StepSlider] The nb discrete values of the parameter and the nb of children are not equal"
               "(src/controller/gui/stepslider::Line 41)"},
          Case{"three children", "Mode", 3, "are not equal(src/controller/gui/stepslider::Line 41)"},
          Case{"a continuous parameter", "Level", 4,
               "[StepSlider] The assigned parameter is not discrete(src/controller/gui/stepslider::Line 33)"}})
    {
        EXPECT_FALSE(Build(StepSliderElement(c.param, c.children))) << c.what;
        EXPECT_NE(mBuilder->GetLastError().find(c.error), std::string::npos) << c.what << ": " << mBuilder->GetLastError();
    }
}

// A gesture given to one component: press at a point, drag by dx, release.
void Gesture(juce::Component& target, float x, float y, float dx)
{
    target.mouseDown(MouseAt(target, x, y));
    if (dx != 0.0f)
        target.mouseDrag(MouseAt(target, x + dx, y));
    target.mouseUp(MouseAt(target, x + dx, y));
}

TEST_F(ProductGuiTest, GesturesOnAStepMoveTheSliderAsOnTheSliderItself)
{
    ASSERT_TRUE(Build(StepSliderElement("Mode", 4))) << mBuilder->GetLastError();
    auto* slider = Find<StepSlider>("Steps");
    ASSERT_NE(slider, nullptr);
    const std::uint32_t mode = mParamsModel.Id("Mode");
    struct Case
    {
        const char* what;
        int step;
        float dx;
        float start;
        int index;
    };
    // Clicks jump to the step; drags move by 250 pixels per range from where they started.
    for (const Case& c : {Case{"click step 3", 3, 0.0f, 0.0f, 3}, Case{"click step 1", 1, 0.0f, 1.0f, 1},
                          Case{"click step 0", 0, 0.0f, 1.0f / 3.0f, 0}, Case{"drag from step 0", 0, 100.0f, 0.0f, 1},
                          Case{"drag back from step 3", 3, -100.0f, 0.0f, 2}})
    {
        SmartComponent* step = slider->FindSmartChild("Step" + std::to_string(c.step), false);
        ASSERT_NE(step, nullptr) << c.what;
        std::vector<std::pair<std::string, std::uint32_t>> edits[2];
        float values[2] = {};
        for (int onStep = 0; onStep < 2; ++onStep)
        {
            Set("Mode", c.start);
            mParamsModel.mEdits.clear();
            if (onStep == 1)
                Gesture(*step, 25.0f, 20.0f, c.dx);
            else
                Gesture(*slider, 50.0f * static_cast<float>(c.step) + 25.0f, 20.0f, c.dx);
            for (const auto& edit : mParamsModel.mEdits)
                edits[onStep].emplace_back(edit.what, edit.id);
            values[onStep] = mParamsModel.Value("Mode");
        }
        EXPECT_FLOAT_EQ(values[0], static_cast<float>(c.index) / 3.0f) << c.what << " on the slider";
        EXPECT_FLOAT_EQ(values[1], values[0]) << c.what << " on the step";
        EXPECT_EQ(edits[1], edits[0]) << c.what;
        EXPECT_FALSE(edits[1].empty()) << c.what;
        EXPECT_EQ(edits[1].front(), (std::pair<std::string, std::uint32_t>{"begin", mode})) << c.what;
    }
}

// Counts the repaints asked of the component it is set on (and paints nothing).
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++mCount > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++mCount > 0; }
    void releaseResources() override {}

    int mCount = 0;
};

// A press at a point of the target, a drag by dx and a release, given to the window's peer as
// the pointer gives them (JUCE finds the component under the pointer).
void PointerGesture(juce::Component& window, juce::Component& target, juce::Point<float> at, float dx,
                    juce::int64 time)
{
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::Point<float> from = window.getLocalPoint(&target, at);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    peer->handleMouseEvent(mouse, from, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent(mouse, from, left, 1.0f, 0.0f, time + 1);
    for (int i = 1; i <= 4 && dx != 0.0f; ++i)
        peer->handleMouseEvent(mouse, from + juce::Point<float>(dx * static_cast<float>(i) / 4.0f, 0.0f), left, 1.0f,
                               0.0f, time + 10 * i);
    peer->handleMouseEvent(mouse, from + juce::Point<float>(dx, 0.0f), {}, 0.0f, 0.0f, time + 60);
}

// After a pointer gesture on a step (in a window on the display) the gesture is over: the
// slider still hears its parameter and shows each later change, from another control on the
// same parameter, from the host and from a restored state.
TEST_F(ProductGuiTest, AStepSliderEditedWithThePointerShowsEveryLaterChange)
{
    std::string other = StepSliderElement("Mode", 4, R"(border-color="ffff0000")", "Other");
    other.replace(other.find(R"( y="20" w="200")"), 15, R"( y="120" w="200")");
    for (std::size_t at = other.find(R"(title="Step)"); at != std::string::npos; at = other.find(R"(title="Step)", at))
        other.insert(at += 7, "Other");
    ASSERT_TRUE(Build(StepSliderElement("Mode", 4) + other)) << mBuilder->GetLastError();
    auto* slider = Find<StepSlider>("Steps");
    auto* second = Find<StepSlider>("Other");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(second, nullptr);
    juce::Component window;
    window.setSize(400, 300);
    window.addAndMakeVisible(*mRoot);
    window.addToDesktop(0);
    window.setVisible(true);
    const double until = juce::Time::getMillisecondCounterHiRes() + 2000.0;
    while (!window.isShowing() && juce::Time::getMillisecondCounterHiRes() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    ASSERT_TRUE(window.isShowing());

    // A press on the first step and a drag by 100 pixels: the second value.
    const std::uint32_t mode = mParamsModel.Id("Mode");
    Set("Mode", 0.0f);
    mParamsModel.mEdits.clear();
    const juce::int64 start = juce::Time::currentTimeMillis();
    PointerGesture(window, *slider->FindSmartChild("Step0", false), {25.0f, 20.0f}, 100.0f, start);
    EXPECT_FLOAT_EQ(mParamsModel.Value("Mode"), 1.0f / 3.0f);
    std::vector<std::string> gesture;
    for (const auto& edit : mParamsModel.mEdits)
        if (edit.id == mode && (edit.what == "begin" || edit.what == "end"))
            gesture.push_back(edit.what);
    ASSERT_FALSE(gesture.empty());
    EXPECT_EQ(std::count(gesture.begin(), gesture.end(), "begin"), std::count(gesture.begin(), gesture.end(), "end"));
    EXPECT_EQ(gesture.back(), "end");
    EXPECT_FALSE(juce::Desktop::getInstance().getMainMouseSource().isDragging());

    auto* repaints = new RepaintCounter;
    slider->setCachedComponentImage(repaints);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        float right;
    };
    const Case cases[] = {
        {"a click on the other slider's last step",
         [&] { PointerGesture(window, *second->FindSmartChild("OtherStep3", false), {25.0f, 20.0f}, 0.0f, start + 1000); },
         200.0f},
        {"the host", [&] { mParamsModel.Set("Mode", 0.0f, 0); }, 50.0f},
        {"a restored state", [&] { mParamsModel.Set("Mode", 2.0f / 3.0f, Velmora::WrapperLib::kOriginFromEngine); }, 150.0f}};
    for (const Case& c : cases)
    {
        repaints->mCount = 0;
        c.change();
        EXPECT_GT(repaints->mCount, 0) << "no repaint after " << c.what;
        EXPECT_EQ(slider->GetOutline(), juce::Rectangle<float>(0.0f, 0.0f, c.right, 40.0f)) << c.what;
    }
    slider->setCachedComponentImage(nullptr);
    const juce::Image image = GuiTest::PaintToImage(*slider);
    WidgetTest::SaveReference(image, "stepslider_after_pointer.png");
    EXPECT_EQ(GuiTest::Pixel(image, 148, 20), kRed) << "right edge of step 2";
    EXPECT_EQ(GuiTest::Pixel(image, 175, 1), 0xFF305090u) << "step 3 is outside the outline";
    window.removeFromDesktop();
    window.removeChildComponent(mRoot.get());
}

// ---- product UI builder ---------------------------------------------------------------------

TEST_F(ProductGuiTest, ProductBuilderMakesItsTwoWidgetsAndNothingElse)
{
    ASSERT_TRUE(Build("", R"(<constants><string name="NEBULO_NAME" value="Nebulo Main"/></constants>)"));
    GuiTest::XmlFragment nebulo(R"(<nebulo-screen title="NEBULO_NAME" x="0" y="0" w="50" h="50">
  <multiple_params param="NebuloX"/><multiple_params param="NebuloY"/>
  <multiple_params param="NebuloCos"/><multiple_params param="NebuloSin"/>
</nebulo-screen>)");
    std::unique_ptr<SmartComponent> made(mBuilder->CreateCustomComponent(nebulo.Root(), "unused"));
    ASSERT_NE(dynamic_cast<NebuloScreen*>(made.get()), nullptr);
    EXPECT_EQ(made->GetName(), "Nebulo Main") << "the title read from the element, through the constants";

    GuiTest::XmlFragment other(R"(<mystery-widget title="Odd"/>)");
    EXPECT_EQ(mBuilder->CreateCustomComponent(other.Root(), "Odd"), nullptr);
    GuiTest::XmlFragment untitled(R"(<mystery-widget/>)");
    EXPECT_EQ(mBuilder->CreateCustomComponent(untitled.Root(), ""), nullptr) << "no title needed to say no";

    for (const char* tag : {"nebulo-screen", "stepslider"})
    {
        std::string text = "<";
        text.append(tag).append(R"( param="Mode"/>)");
        GuiTest::XmlFragment missing(text);
        try
        {
            delete mBuilder->CreateCustomComponent(missing.Root(), "");
            ADD_FAILURE() << tag << " without title was made";
        }
        catch (const Velmora::CException& error)
        {
            EXPECT_STREQ(error.what(), "Attribute (title) required not defined(src/controller/gui/halxuibuilder::Line 34)")
                << tag;
        }
    }
}

TEST_F(ProductGuiTest, ProductWidgetsBuildFromTheDescriptionWithConstantTitles)
{
    ASSERT_TRUE(Build(NebuloElement(100, 100) + StepSliderElement("Mode", 4, R"(border="0")", "STEPS_TITLE"),
                      R"(<constants><string name="STEPS_TITLE" value="Steps"/></constants>)"))
        << mBuilder->GetLastError();
    EXPECT_NE(Find<NebuloScreen>("Nebulo"), nullptr);
    EXPECT_NE(Find<StepSlider>("Steps"), nullptr);
    EXPECT_EQ(mBuilder->GetLastError(), "");
}

} // namespace
