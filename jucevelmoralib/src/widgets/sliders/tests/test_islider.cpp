// The slider base driven by synthesised mouse and wheel events over the recording parameter
// store: drag sensitivities, the wheel, the spring-back ramp with its timer driven by hand,
// rounding through text, and a host gesture around every write.

#include "sliderframeworksupport.h"

#include "jucevelmoralib/src/widgets/sliders/slidercomposer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace SliderFrameworkTest;
using namespace SliderTest;
using namespace Velmora::JuceVelmoraLib;

constexpr std::uint32_t kNone = IViewControlled::kNoParam;

// What the scripted feature answers.
struct Script
{
    bool consumePress = false;
    std::uint32_t redirectDragTo = kNone;
    float dragged = -1.0f;
    float sensitivity = 1000.0f;
};
Script gScript;

template <class Composer>
class Scripted : public SliderFeature<Scripted<Composer>, Composer>
{
public:
    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent&, std::uint32_t& id)
    {
        if (kind == kSliderMouseDown && gScript.consumePress)
            return true;
        if (kind == kSliderMouseDrag && gScript.redirectDragTo != kNone)
            id = gScript.redirectDragTo;
        return false;
    }
    float GetFeatureSensitivity(const juce::MouseEvent&, std::uint32_t) { return gScript.sensitivity; }
    float ComputeDraggedValue(float, float, std::uint32_t) { return gScript.dragged; }
};

class SliderBaseTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        gScript = {};
    }
    std::unique_ptr<ISlider> MakeScripted(const std::string& xml)
    {
        Element element(xml);
        auto slider = SliderComposer<ISlider, ::Scripted>::Create(element.Node(), "s", nullptr, b.context);
        slider->setSize(40, 200);
        return slider;
    }
    // A press at (20, 150) dragged by dy pixels upward, then released.
    void Drag(ISlider& slider, float dy, juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
              bool release = true)
    {
        const juce::Point<float> down(20.0f, 150.0f);
        slider.mouseDown(Mouse(slider, down.x, down.y, mods, down));
        slider.mouseDrag(Mouse(slider, down.x, down.y - dy, mods, down));
        if (release)
            slider.mouseUp(Mouse(slider, down.x, down.y - dy, mods, down));
    }

    Build b;
};

TEST_F(SliderBaseTest, DragSensitivities)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        int discrete;
        juce::ModifierKeys mods;
        float dy;
        float expected;
    };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const Case cases[] = {
        {"100 px change a continuous value by 0.4", "", 0, left, 100.0f, 0.4f},
        {"ctrl drags 16 times finer", "", 0, ctrl, 100.0f, 0.025f},
        {"with fine-tune off ctrl changes nothing", R"(fine-tune="0")", 0, ctrl, 100.0f, 0.4f},
        {"follow-mouse: one length spans the range", R"(follow-mouse="1")", 0, left, 50.0f, 0.25f},
        {"moving down lowers the value", "", 0, left, -25.0f, 0.0f},
        {"3 discrete values: 0.01 per pixel, snapped", "", 3, left, 60.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        b.parameters = {};
        b.parameters.values[1] = 0.0f;
        if (c.discrete > 0)
            b.parameters.discrete[1] = c.discrete;
        auto slider = b.Make(std::string(R"(<slider param="1" )") + c.attributes + "/>");
        Drag(*slider, c.dy, c.mods);
        EXPECT_NEAR(b.parameters.values[1], c.expected, 1e-5f) << c.what;
        EXPECT_EQ(b.parameters.begins[1], 1) << c.what;
        EXPECT_TRUE(b.Balanced(1)) << c.what;
    }
}

TEST_F(SliderBaseTest, SensitivityRules)
{
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    b.parameters.discrete[1] = 3;
    b.parameters.discrete[2] = 101;
    auto three = b.Make(R"(<slider param="1"/>)");
    auto many = b.Make(R"(<slider param="2"/>)");
    EXPECT_FLOAT_EQ(three->GetDragSensitivity(Mouse(*three, 0, 0, left), kNone), 0.01f);
    EXPECT_FLOAT_EQ(many->GetDragSensitivity(Mouse(*many, 0, 0, left), kNone), 0.004f);

    // Follow-mouse on a slider of no length never divides by zero.
    auto flat = b.Make(R"(<slider param="3" follow-mouse="1"/>)", 40, 0);
    EXPECT_EQ(flat->GetDragSensitivity(Mouse(*flat, 0, 0, left), kNone), 0.0f);

    // A feature's -1000 keeps the default but reverses the direction.
    gScript.sensitivity = -1000.0f;
    auto reversed = MakeScripted(R"(<slider param="4"/>)");
    b.parameters.values[4] = 0.5f;
    Drag(*reversed, 25.0f);
    EXPECT_NEAR(b.parameters.values[4], 0.4f, 1e-5f);
}

TEST_F(SliderBaseTest, AFeaturesOutOfRangeOrNaNValueNeverReachesTheParameter)
{
    b.parameters.values[1] = 0.5f;
    auto slider = MakeScripted(R"(<slider param="1"/>)");
    gScript.dragged = 1.5f;
    Drag(*slider, 10.0f);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 1.0f);
    const std::size_t writes = b.parameters.writes[1].size();
    gScript.dragged = std::numeric_limits<float>::quiet_NaN();
    Drag(*slider, 10.0f);
    EXPECT_EQ(b.parameters.writes[1].size(), writes);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 1.0f);
    // A NaN sensitivity counts as no answer.
    gScript.dragged = -1.0f;
    gScript.sensitivity = std::numeric_limits<float>::quiet_NaN();
    b.parameters.values[1] = 0.0f;
    Drag(*slider, 100.0f);
    EXPECT_NEAR(b.parameters.values[1], 0.4f, 1e-5f);
    // SetValue keeps to the range.
    EXPECT_FLOAT_EQ(slider->SetNormalizedValueFromGui(7.0f, kNone, true, false), 1.0f);
    EXPECT_FLOAT_EQ(slider->SetNormalizedValueFromGui(-3.0f, kNone, true, false), 0.0f);
    EXPECT_TRUE(b.Balanced(1));
}

TEST_F(SliderBaseTest, ValueWrapAndSnapping)
{
    b.parameters.values[1] = 0.9f;
    auto wrap = b.Make(R"(<slider param="1" value-wrap="1"/>)");
    Drag(*wrap, 50.0f); // +0.2
    EXPECT_NEAR(b.parameters.values[1], 0.1f, 1e-5f);
    b.parameters.values[2] = 0.9f;
    auto stop = b.Make(R"(<slider param="2"/>)");
    Drag(*stop, 50.0f);
    EXPECT_FLOAT_EQ(b.parameters.values[2], 1.0f);

    b.parameters.discrete[3] = 5;
    auto five = b.Make(R"(<slider param="3"/>)");
    five->SetMainNormalizedValue(0.6f);
    EXPECT_FLOAT_EQ(b.parameters.values[3], 0.75f);
    b.parameters.discrete[4] = 1;
    auto one = b.Make(R"(<slider param="4"/>)");
    one->SetMainNormalizedValue(0.6f);
    EXPECT_FLOAT_EQ(b.parameters.values[4], 0.0f);
    for (std::uint32_t id : {1u, 2u, 3u, 4u})
        EXPECT_TRUE(b.Balanced(id)) << id;
}

TEST_F(SliderBaseTest, RoundingThroughTheDisplayedText)
{
    b.parameters.values[1] = 0.37466f;
    auto slider = b.Make(R"(<slider param="1" mapping-min="0" mapping-max="100" mapping-precision="1" mapping-precision-finetune="2"/>)");
    Drag(*slider, 0.0f);
    EXPECT_NEAR(b.parameters.values[1] * 100.0f, 37.47f, 1e-3f);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    slider->mouseDoubleClick(Mouse(*slider, 20, 100, ctrl));
    EXPECT_NEAR(b.parameters.values[1] * 100.0f, 37.5f, 1e-3f);
    EXPECT_EQ(slider->GetValueAsText(kNone), "37.5");
    EXPECT_TRUE(b.Balanced(1));
}

TEST_F(SliderBaseTest, DoubleClickReset)
{
    b.parameters.values[1] = 0.9f;
    b.parameters.defaults[1] = 0.2f;
    auto reversed = b.Make(R"(<slider param="1" reverse="1"/>)");
    reversed->mouseDoubleClick(Mouse(*reversed, 20, 100));
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.2f); // the parameter's own default
    EXPECT_FLOAT_EQ(reversed->GetGuiOldValue(), 0.8f); // kept in the slider's domain
    // The toolkit tells of the double click after the second release: the reset is an edit
    // of its own.
    EXPECT_EQ(b.parameters.begins[1], 1);
    EXPECT_EQ(b.parameters.outsideEdits[1], 0);

    b.parameters.values[2] = 0.9f;
    b.parameters.notResettable[2] = true;
    auto fixed = b.Make(R"(<slider param="2"/>)");
    fixed->mouseDoubleClick(Mouse(*fixed, 20, 100));
    EXPECT_FLOAT_EQ(b.parameters.values[2], 0.9f);

    b.parameters.values[3] = 0.9f;
    auto disabled = b.Make(R"(<slider param="3"/>)");
    disabled->setEnabled(false);
    disabled->mouseDoubleClick(Mouse(*disabled, 20, 100));
    EXPECT_TRUE(b.parameters.writes[3].empty());
    EXPECT_TRUE(b.Balanced(1));
}

TEST_F(SliderBaseTest, Wheel)
{
    juce::MouseWheelDetails up{};
    up.deltaY = 0.25f;
    juce::MouseWheelDetails down{};
    down.deltaY = -0.25f;

    b.parameters.discrete[1] = 5;
    b.parameters.values[1] = 0.5f;
    auto steps = b.Make(R"(<slider param="1" use-wheel="1" discrete-wheel="1"/>)");
    steps->mouseWheelMove(Mouse(*steps, 20, 100), up);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.75f);
    b.parameters.values[1] = 0.0f;
    steps->mouseWheelMove(Mouse(*steps, 20, 100), down);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.0f);
    EXPECT_EQ(b.parameters.begins[1], 2);
    EXPECT_TRUE(b.Balanced(1));

    // A single value: nothing to step between, nothing written.
    b.parameters.discrete[2] = 1;
    auto single = b.Make(R"(<slider param="2" use-wheel="1" discrete-wheel="1"/>)");
    single->mouseWheelMove(Mouse(*single, 20, 100), up);
    EXPECT_TRUE(b.parameters.writes[2].empty());

    // The continuous wheel: 20 px per unit of delta, as a drag; the first move after the pointer
    // entered moves as far as the next (it once only took the origin), and back again.
    b.parameters.values[3] = 0.5f;
    auto smooth = b.Make(R"(<slider param="3" use-wheel="1"/>)");
    smooth->mouseEnter(Mouse(*smooth, 20, 100));
    smooth->mouseWheelMove(Mouse(*smooth, 20, 100), up);
    EXPECT_NEAR(b.parameters.values[3], 0.52f, 1e-5f);
    smooth->mouseWheelMove(Mouse(*smooth, 20, 100), up);
    EXPECT_NEAR(b.parameters.values[3], 0.54f, 1e-5f);
    smooth->mouseWheelMove(Mouse(*smooth, 20, 100), down);
    EXPECT_NEAR(b.parameters.values[3], 0.52f, 1e-5f);
    smooth->mouseEnter(Mouse(*smooth, 20, 100));
    smooth->mouseWheelMove(Mouse(*smooth, 20, 100), up);
    EXPECT_NEAR(b.parameters.values[3], 0.54f, 1e-5f);
    EXPECT_TRUE(b.Balanced(3));

    // Inertial moves do nothing; without use-wheel the parent gets the move.
    juce::MouseWheelDetails inertial = up;
    inertial.isInertial = true;
    smooth->mouseWheelMove(Mouse(*smooth, 20, 100), inertial);
    EXPECT_NEAR(b.parameters.values[3], 0.54f, 1e-5f);
    struct Parent : juce::Component
    {
        int moves = 0;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++moves; }
    } parent;
    auto passive = b.Make(R"(<slider param="4"/>)");
    parent.addAndMakeVisible(passive.get());
    passive->mouseWheelMove(Mouse(*passive, 20, 100), up);
    EXPECT_EQ(parent.moves, 1);
    EXPECT_TRUE(b.parameters.writes[4].empty());
    parent.removeChildComponent(passive.get());
}

TEST_F(SliderBaseTest, SpringBackRampDrivenByHand)
{
    b.parameters.values[1] = 0.5f;
    b.parameters.defaults[1] = 0.5f;
    auto slider = b.Make(R"(<slider param="1" automatic-reset-ms="100"/>)");
    Drag(*slider, 100.0f); // to 0.9
    ASSERT_NEAR(b.parameters.values[1], 0.9f, 1e-5f);
    EXPECT_TRUE(slider->GetResetTimer().isTimerRunning());
    std::vector<float> ramp;
    for (int step = 0; step < 20 && slider->GetResetTimer().isTimerRunning(); ++step)
    {
        slider->GetResetTimer().timerCallback();
        ramp.push_back(b.parameters.values[1]);
    }
    ASSERT_EQ(ramp.size(), 10u);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        EXPECT_NEAR(ramp[i], 0.5f + 0.4f * static_cast<float>(9 - i) / 10.0f, 1e-5f) << i;
    // Each step of the ramp is a gesture of its own.
    EXPECT_EQ(b.parameters.begins[1], 11);
    EXPECT_TRUE(b.Balanced(1));

    // A press stops a running ramp.
    Drag(*slider, 100.0f);
    slider->GetResetTimer().timerCallback();
    slider->mouseDown(Mouse(*slider, 20, 150));
    EXPECT_FALSE(slider->GetResetTimer().isTimerRunning());
    const std::size_t writes = b.parameters.writes[1].size();
    slider->GetResetTimer().timerCallback();
    EXPECT_EQ(b.parameters.writes[1].size(), writes);
    slider->mouseUp(Mouse(*slider, 20, 150));

    // 5 ms: one step, straight to the default; a reversed slider ends on the default too.
    b.parameters.values[2] = 0.0f;
    b.parameters.defaults[2] = 0.3f;
    auto shortRamp = b.Make(R"(<slider param="2" automatic-reset-ms="5" reverse="1"/>)");
    Drag(*shortRamp, 50.0f);
    shortRamp->GetResetTimer().timerCallback();
    EXPECT_FLOAT_EQ(b.parameters.values[2], 0.3f);
    EXPECT_FALSE(shortRamp->GetResetTimer().isTimerRunning());
    EXPECT_TRUE(b.Balanced(2));
}

TEST_F(SliderBaseTest, GesturesStayBalanced)
{
    // A release ends the edit its press began, also when a feature redirected the drag.
    b.parameters.values[1] = 0.5f;
    b.parameters.values[2] = 0.5f;
    auto slider = MakeScripted(R"(<slider param="1"><multiple_params param="2" title="other"/></slider>)");
    gScript.redirectDragTo = 2;
    Drag(*slider, 10.0f);
    EXPECT_EQ(b.parameters.begins[1], 1);
    EXPECT_EQ(b.parameters.ends[1], 1);
    EXPECT_EQ(b.parameters.begins[2], 1);
    EXPECT_EQ(b.parameters.ends[2], 1);
    EXPECT_FALSE(b.parameters.writes[2].empty());
    EXPECT_TRUE(b.parameters.writes[1].empty());

    // A press a feature consumed opened nothing, so its release closes nothing.
    gScript = {};
    gScript.consumePress = true;
    slider->mouseDown(Mouse(*slider, 20, 150));
    slider->mouseUp(Mouse(*slider, 20, 150));
    EXPECT_EQ(b.parameters.begins[1], 1);
    EXPECT_EQ(b.parameters.ends[1], 1);

    // Disabled mid-gesture: the edit ends there; the late release adds nothing.
    gScript = {};
    Drag(*slider, 10.0f, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), false);
    EXPECT_TRUE(slider->IsGestureOpen());
    slider->setEnabled(false);
    EXPECT_FALSE(slider->IsGestureOpen());
    EXPECT_TRUE(b.Balanced(1));
    slider->mouseUp(Mouse(*slider, 20, 150));
    EXPECT_TRUE(b.Balanced(1));
    slider->setEnabled(true);

    // Destroyed mid-gesture: the edit ends with it.
    Drag(*slider, 10.0f, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), false);
    EXPECT_FALSE(b.Balanced(1));
    slider.reset();
    EXPECT_TRUE(b.Balanced(1));
    EXPECT_TRUE(b.Balanced(2));
}

TEST_F(SliderBaseTest, ValueTextAndAttributes)
{
    b.parameters.discrete[1] = 5;
    b.parameters.values[1] = 0.5f;
    auto offset = b.Make(R"(<slider param="1" discrete-value-offset="-3"/>)");
    EXPECT_EQ(offset->GetValueAsText(kNone), "-1");
    auto vertical = b.Make(R"(<slider param="2"/>)");
    EXPECT_EQ(vertical->mOrientation, 1);

    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<slider param="3" mapping-min="0"/>)", "Attribute (mapping-max) required not defined"},
        {R"(<slider param="3" mapping="linear" mapping-max="1"/>)", "Attribute (mapping-min) required not defined"},
        {R"(<slider param="3" automatic-reset-ms="3000000000"/>)",
         "attribute automatic-reset-ms too big: 3000000000 (max 2147483647)"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        try
        {
            b.Make(c.xml);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.xml << " -> " << error;
    }
}

TEST(MouseModifiers, Words)
{
    struct Case
    {
        const char* text;
        int flags;
    };
    const Case cases[] = {
        {"left+ctrl", 0x12}, {"ctrl+any+shift", 1}, {"ctrl++shift", 3}, {"right", 0x20}, {"middle+alt", 0x44},
        {"cmd", 2},          {"any", 0},            {"+", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ISlider::ParseMouseModifiers(c.text), c.flags) << c.text;
    try
    {
        ISlider::ParseMouseModifiers("ctrl+Shift");
        ADD_FAILURE() << "no error";
    }
    catch (const std::exception& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("unknown mouse modifier 'Shift'", 0), 0u) << error.what();
    }
}

} // namespace
