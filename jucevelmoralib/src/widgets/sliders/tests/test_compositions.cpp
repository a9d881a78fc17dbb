// The compositions of the varying colour, mapped sensitivity, custom reset, switch,
// discretization and constrainer features: every type on every view through the factory, the
// composer's stop rules and tooltip join with probe features, and each feature driven by
// synthesised mouse and wheel events.

#include "sliderframeworksupport.h"

#include "../../tests/widgettestsupport.h"
#include "jucevelmoralib/src/widgets/sliders/slidercomposer.h"
#include "jucevelmoralib/src/widgets/sliders/withswitch.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <functional>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;
using SliderTest::Mouse;

// Builds the slider only for its error and drops it at once. An empty string means the build
// succeeded, which the prefix checks of the callers then report as a failure.
std::string ErrorOf(Build& b, const std::string& xml)
{
    try
    {
        b.Make(xml);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return {};
}

// Calls Paint directly on a cleared, transparent image of the slider's size, so no window is
// needed and a pixel that Paint leaves alone keeps alpha 0.
juce::Image PaintInto(ISlider& slider)
{
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics graphics(image);
    slider.Paint(graphics);
    return image;
}

// A vertical drag from (20, fromY) to each y in turn, then the release.
void DragVertically(ISlider& slider, float fromY, std::initializer_list<float> ys, juce::ModifierKeys mods = {})
{
    // The press point goes into every event of the gesture, as it would in a real drag. The
    // release repeats the last drag position, so it adds no movement of its own.
    const juce::Point<float> down(20.0f, fromY);
    slider.mouseDown(Mouse(slider, down.x, down.y, mods, down));
    float last = fromY;
    for (float y : ys)
    {
        slider.mouseDrag(Mouse(slider, 20.0f, y, mods, down));
        last = y;
    }
    slider.mouseUp(Mouse(slider, 20.0f, last, mods, down));
}

// Five views times six types give thirty combinations, each built through both factory functions:
// Make uses CreateSlider, and CreateSliderComponent follows with the same element.
TEST(SliderCompositions, EveryTypeOnEveryView)
{
    const char* views[] = {"slider", "softbar", "softknob", "slidingknob", "textslider"};
    struct Type
    {
        const char* type;
        const char* extra;
        const char* children;
    };
    // The extras are the least that a type needs to build: the switch a second parameter titled
    // "Switch", the discretized one its step count, and the constrained one at least one limiting
    // parameter.
    const Type types[] = {
        {"hiddenandvarying", "", ""},
        {"mapped_sensitivity", "", ""},
        {"customreset", "", ""},
        {"switch", "", R"(<multiple_params param="2" title="Switch"/>)"},
        {"discretized", R"(steps="4")", ""},
        {"constrained", "", R"(<multiple_params param="2" title="constrain-upper"/>)"},
    };
    for (const char* view : views)
        for (const Type& t : types)
        {
            // A fresh Build for each combination keeps parameter values and context from leaking
            // into the next one.
            Build b;
            const std::string xml = std::string("<") + view + R"( param="1" type=")" + t.type + "\" " + t.extra + ">"
                                    + t.children + "</" + view + ">";
            std::unique_ptr<ISlider> slider;
            EXPECT_NO_THROW(slider = b.Make(xml)) << xml;
            EXPECT_NE(slider, nullptr) << xml;
            // The plain-component stand-in is gone: the factory's component is the slider.
            Element element(xml);
            auto component = CreateSliderComponent(element.Node(), "s", b.context);
            EXPECT_NE(dynamic_cast<ISlider*>(component.get()), nullptr) << xml;
        }
}

// Probe features: a fixed sensitivity, dragged value and tooltip part per instance.
template <int Sensitivity, int Part>
struct Probe
{
    // The integers are bound by the outer struct, so that Feature is left with the composer as its
    // one template parameter, the shape SliderComposer takes in its feature list.
    template <class Composer>
    struct Feature : SliderFeature<Feature<Composer>, Composer>
    {
        float GetFeatureSensitivity(const juce::MouseEvent&, std::uint32_t)
        {
            // Counting the calls shows whether the composer reached this feature at all, which the
            // returned sensitivity alone can't tell.
            ++asked[Part];
            return static_cast<float>(Sensitivity);
        }
        std::string GetTooltip() { return Part == 0 ? std::string() : "p" + std::to_string(Part); }
    };
    // Each combination of Sensitivity and Part is a separate Probe with its own array, so the
    // counts of Pass, Stop and Last don't mix. Part is the index and must stay below 4.
    static inline int asked[4] = {};
};

// The chain is asked in order: 1000 from Pass lets the next feature answer, -1000 from Stop ends
// the search and is the result, and Last is never asked.
TEST(SliderCompositions, StopRulesAndTooltipJoin)
{
    using Pass = Probe<1000, 1>;
    using Stop = Probe<-1000, 0>;
    using Last = Probe<7, 2>;
    Build b;
    Element element(R"(<slider param="1"/>)");
    using Composed = SliderComposer<ISlider, Pass::Feature, Stop::Feature, Last::Feature>;
    auto made = Composed::Create(element.Node(), "s", nullptr, b.context);
    // The cast is valid because Create was called on exactly this composed type; made keeps the
    // ownership.
    auto* slider = static_cast<Composed*>(made.get());
    const juce::MouseEvent e = Mouse(*slider, 0, 0);
    EXPECT_EQ(slider->GetFeatureSensitivity(e, 1), -1000.0f);
    // The counts are checked here, before GetDragSensitivity, which may ask the chain again.
    EXPECT_EQ(Pass::asked[1], 1);
    EXPECT_EQ(Last::asked[2], 0) << "-1000 stops the chain";
    // With the direction reversed the slider's own 0.004 per pixel applies.
    EXPECT_FLOAT_EQ(slider->GetDragSensitivity(e, 1), -0.004f);

    // Flag off, parts "p1", "", "p2": one separator, none in front.
    slider->mShowStandardTooltip = false;
    EXPECT_EQ(slider->GetTooltip(), "p1, p2");
    slider->mShowStandardTooltip = true;
    // The qualified name calls the base version directly, giving the standard text without the
    // features' parts, so the test needn't spell it out.
    EXPECT_EQ(slider->GetTooltip(), slider->IViewControlled::GetTooltip() + ", p1, p2");

    // "show-standard-tooltip" counts on the element only, never from a predefined style.
    Element styled(R"(<root><predefined_style name="st" show-standard-tooltip="0"/>
                          <slider param="1" predefined-style="st"/><slider param="1" show-standard-tooltip="0"/></root>)");
    // The nodes below point into the document held by styled, which has to outlive both Create
    // calls and the style entry in the context.
    const Velmora::XmlNode* root = styled.Node();
    const Velmora::XmlNode* first = root->first_node("slider");
    const Velmora::XmlNode* second = first->next_sibling("slider");
    b.context.mPredefinedStyles["st"] = root->first_node("predefined_style");
    using Plain = SliderComposer<ISlider>;
    // The slider is a temporary that lives until the end of the full expression, long enough for
    // its flag to be read. The first element only refers to the style that switches the tooltip
    // off, so its flag stays true.
    EXPECT_TRUE(static_cast<Plain&>(*Plain::Create(first, "a", nullptr, b.context)).mShowStandardTooltip);
    EXPECT_FALSE(static_cast<Plain&>(*Plain::Create(second, "b", nullptr, b.context)).mShowStandardTooltip);
}

TEST(SliderCompositions, VaryingAlphaFromEvents)
{
    // Defaults: origin 0.5, alpha 0.5..1; a drag to 0.5, 1 and 0.75.
    Build b;
    b.parameters.values[1] = 0.25f;
    b.parameters.defaults[1] = 0.9f;
    auto slider = b.Make(R"(<softbar param="1" type="hiddenandvarying"/>)");
    slider->SetBackgroundColour(juce::Colour(0xFF204060u));
    const struct
    {
        float start;
        float y; // drag target from 100; 0.004 per pixel
        int alpha;
    } cases[] = {{0.3f, 50.0f, 127}, {0.3f, -75.0f, 255}, {0.25f, -25.0f, 191}};
    // With 0.004 per pixel, 50 pixels take 0.3 to 0.5 and alpha 0.5, cut to 127; 175 pixels take
    // it to 1 and 255; 125 pixels take 0.25 to 0.75 and 191. The drag targets below 0 lie above
    // the slider, which a drag may reach.
    for (const auto& c : cases)
    {
        // Set straight in the store so that each case starts from its own value and not from where
        // the last drag ended.
        b.parameters.values[1] = c.start;
        DragVertically(*slider, 100.0f, {c.y});
        EXPECT_EQ(slider->GetBackgroundColour().getAlpha(), c.alpha) << b.parameters.values[1];
        // With the alpha put back to 255 the colour must equal the one set above: the feature may
        // change only the transparency.
        EXPECT_EQ(slider->GetBackgroundColour().withAlpha(static_cast<juce::uint8>(255)), juce::Colour(0xFF204060u));
    }
    EXPECT_TRUE(b.Balanced(1));

    const struct
    {
        const char* attributes;
        const char* message;
    } errors[] = {
        {R"(min-alpha="1.2")", "(s) WithVaryingColor: Invalid min alpha"},
        {R"(min-alpha="0.6" max-alpha="0.4")", "(s) WithVaryingColor: Invalid max alpha"},
        {R"(alpha-origin="-0.1")", "(s) WithVaryingColor: Invalid alpha origin"},
    };
    for (const auto& e : errors)
    {
        // Each case gets its own Build, so the empty write list proves that this failed
        // construction touched no parameter.
        Build bad;
        const std::string error =
            ErrorOf(bad, std::string(R"(<slider param="1" type="hiddenandvarying" )") + e.attributes + "/>");
        EXPECT_EQ(error.rfind(e.message, 0), 0u) << error;
        EXPECT_TRUE(bad.parameters.writes.empty());
    }
}

// The sensitivity runs linearly from minimum to maximum with the shown value: at 0.5 it is 0.001 +
// 0.5 * 0.009 = 0.0055. The bipolar form uses the distance from the reset value instead, and Ctrl
// multiplies the result by 0.0625.
TEST(SliderCompositions, MappedSensitivity)
{
    const struct
    {
        const char* attributes;
        float value;
        float defaultValue;
        bool ctrl;
        float expected;
    } cases[] = {
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 0.0f, 0.5f, false, 0.001f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 0.5f, 0.5f, false, 0.0055f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 1.0f, 0.5f, false, 0.01f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01" reverse="1")", 1.0f, 0.5f, false, 0.001f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 1.0f, 0.5f, true, 0.01f * 0.0625f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1")", 0.5f, 0.5f, false, 0.001f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1")", 0.0f, 0.5f, false, 0.01f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1")", 0.75f, 0.5f, false, 0.0055f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1")", 1.0f, 1.0f, false, 0.001f},
    };
    // Value and default go into the store before the slider is built, so the slider finds both in
    // place from the start.
    for (const auto& c : cases)
    {
        Build b;
        b.parameters.values[1] = c.value;
        b.parameters.defaults[1] = c.defaultValue;
        auto slider = b.Make(std::string(R"(<slider param="1" type="mapped_sensitivity" )") + c.attributes + "/>");
        const juce::MouseEvent e = Mouse(*slider, 20, 100, c.ctrl ? SliderTest::Ctrl() : juce::ModifierKeys());
        EXPECT_NEAR(slider->GetDragSensitivity(e, 1), c.expected, 1e-6f) << c.attributes << " at " << c.value;
    }
    // The bipolar distance on either side of the reset value; reversed, from the reversed reset value.
    const struct
    {
        float value, defaultValue;
        bool reverse;
        float expected;
    } distances[] = {{0.6f, 0.2f, false, 0.5f}, {0.1f, 0.2f, false, 0.5f}, {0.8f, 0.8f, true, 0.0f}, {0.4f, 0.8f, true, 0.5f}};
    // A minimum near 0 and a maximum of 1 make the returned sensitivity the distance itself;
    // exactly 0 would be refused. Each side is scaled by its own length: with reset 0.2, the value
    // 0.6 gives 0.4 / 0.8 and 0.1 gives 0.1 / 0.2, both 0.5. Reversed, 0.4 and 0.8 are taken as
    // 0.6 and 0.2, again 0.4 / 0.8.
    for (const auto& d : distances)
    {
        Build b;
        b.parameters.values[1] = d.value;
        b.parameters.defaults[1] = d.defaultValue;
        auto slider = b.Make(std::string(R"(<slider param="1" type="mapped_sensitivity" min-sensitivity="0.000000001" max-sensitivity="1" bipolar-sensitivity="1")")
                             + (d.reverse ? R"( reverse="1")" : "") + "/>");
        EXPECT_NEAR(slider->GetDragSensitivity(Mouse(*slider, 20, 100), 1), d.expected, 1e-5f) << d.value;
    }
    // A drag at 0.5 with the bipolar curve moves 0.001 per pixel.
    Build b;
    b.parameters.values[1] = 0.5f;
    b.parameters.defaults[1] = 0.5f;
    auto slider = b.Make(R"(<slider param="1" type="mapped_sensitivity" min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1"/>)");
    // One drag event of 10 pixels: the value sits on the reset point, so the minimum of 0.001
    // applies and 0.5 becomes 0.51.
    DragVertically(*slider, 100.0f, {90.0f});
    EXPECT_NEAR(b.parameters.values[1], 0.51f, 1e-5f);
    EXPECT_TRUE(b.Balanced(1));
    Build bad;
    EXPECT_EQ(ErrorOf(bad, R"(<slider param="1" type="mapped_sensitivity" max-sensitivity="-1"/>)")
                  .rfind("(s) WithMappedSensitivity: Invalid max sensitivity", 0),
              0u);
}

TEST(SliderCompositions, CustomReset)
{
    const struct
    {
        const char* attributes;
        int slot; // -1: not called
        bool ctrl;
        bool enabled;
        float expected;
    } cases[] = {
        {"", -1, false, true, 0.5f},
        {R"(custom-reset-value="0.2")", -1, false, true, 0.2f},
        {R"(custom-reset-value="0.2" reverse="1")", -1, false, true, 0.8f},
        {R"(custom-reset-value="0.2")", 0, false, true, 0.9f},
        {R"(custom-reset-value="0.2")", 3, false, true, 0.2f},
        {R"(custom-reset-value="0.2")", -1, true, true, 0.3f},
        {R"(custom-reset-value="0.2")", -1, false, false, 0.3f},
        {R"(custom-reset-value="1.5")", -1, false, true, 1.0f},
        {R"(custom-reset-value="1.5" reverse="1")", -1, false, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        Build b;
        b.parameters.values[1] = 0.3f;
        b.parameters.defaults[1] = 0.9f;
        auto slider = b.Make(std::string(R"(<textslider param="1" type="customreset" )") + c.attributes + "/>");
        if (c.slot >= 0)
        {
            DirovirarizOV::SignalSlotEntry entry;
            // ASSERT stops the test if the slot is missing; the any_cast below would otherwise
            // throw on an entry without a value.
            ASSERT_TRUE(slider->GetSlot("UseCustomReset", entry));
            // any_cast needs the exact stored type, so the slot has to be held as
            // std::function<void(int)>. Any other callable type would throw here.
            boost::any_cast<std::function<void(int)>>(entry.mValue)(c.slot);
        }
        slider->setEnabled(c.enabled);
        const juce::ModifierKeys mods = c.ctrl ? SliderTest::Ctrl() : juce::ModifierKeys();
        // The full event order of a double click: press, release, second press, the double click,
        // release. The second press may open a gesture before the reset comes, so the balance
        // check below covers both together.
        slider->mouseDown(Mouse(*slider, 20, 100, mods));
        slider->mouseUp(Mouse(*slider, 20, 100, mods));
        slider->mouseDown(Mouse(*slider, 20, 100, mods));
        slider->mouseDoubleClick(Mouse(*slider, 20, 100, mods));
        slider->mouseUp(Mouse(*slider, 20, 100, mods));
        EXPECT_NEAR(b.parameters.values[1], c.expected, 1e-6f) << c.attributes << " slot " << c.slot;
        EXPECT_TRUE(b.Balanced(1));
    }
}

// Adds the switch helpers to the widget fixture, whose context and Png function the picture test
// uses. The Build is a member, so it outlives the sliders that the tests keep as locals.
class SwitchTest : public WidgetTest::WidgetFixture
{
protected:
    // Parameter 1 is the slider's value and parameter 2 the switch; the tests read both from the
    // store by these numbers.
    std::unique_ptr<ISlider> MakeSwitch(const std::string& attributes, int width = 40, int height = 200)
    {
        return b.Make(std::string(R"(<slider param="1" type="switch" )") + attributes
                          + R"(><multiple_params param="2" title="Switch"/></slider>)",
                      width, height);
    }
    // An unchecked cast to the composed type, then up to its feature. It fits what MakeSwitch
    // builds, a plain slider element with the switch type, and isn't meant for sliders of another
    // view or type.
    static WithSwitch<SliderComposer<ISlider, WithSwitch>>& Feature(ISlider& slider)
    {
        return static_cast<SliderComposer<ISlider, WithSwitch>&>(slider);
    }
    Build b;
};

// Follows one unbroken drag: down to the end of the range, past it until the switch turns on, back
// until it turns off, and on into the normal range. Turning on and off each take a push of more
// than 0.15, or 37.5 pixels at 0.004.
TEST_F(SwitchTest, PushPastTheEndTurnsOnAndBack)
{
    b.parameters.values[1] = 0.3f;
    auto slider = MakeSwitch("");
    const juce::Point<float> down(20.0f, 100.0f);
    // The press point stays the same for the entire gesture, while the switch measures its pushes
    // from references taken on the way.
    slider->mouseDown(Mouse(*slider, 20, 100, {}, down));
    // 0.3 / 0.004 = 75 px down reaches 0; the reference is taken there.
    slider->mouseDrag(Mouse(*slider, 20, 175, {}, down));
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.0f);
    slider->mouseDrag(Mouse(*slider, 20, 175 + 37, {}, down));
    EXPECT_FALSE(Feature(*slider).mSwitchOn) << "37 px * 0.004 is below 0.15";
    // One pixel more makes 38 * 0.004 = 0.152, past the 0.15 threshold.
    slider->mouseDrag(Mouse(*slider, 20, 175 + 38, {}, down));
    EXPECT_TRUE(Feature(*slider).mSwitchOn);
    EXPECT_FLOAT_EQ(b.parameters.values[2], 1.0f);
    // Back up by more than 37.5 px from where it turned on.
    slider->mouseDrag(Mouse(*slider, 20, 213 - 37, {}, down));
    EXPECT_TRUE(Feature(*slider).mSwitchOn);
    // Position 175 is 38 pixels above 213, where the switch turned on; the 37 pixels tried before
    // weren't enough.
    slider->mouseDrag(Mouse(*slider, 20, 213 - 38, {}, down));
    EXPECT_FALSE(Feature(*slider).mSwitchOn);
    EXPECT_FLOAT_EQ(b.parameters.values[2], 0.0f);
    // The value moves again from where the switch turned off, at 175: 25 pixels up make 0.1.
    slider->mouseDrag(Mouse(*slider, 20, 175 - 25, {}, down));
    EXPECT_NEAR(b.parameters.values[1], 0.1f, 1e-5f);
    slider->mouseUp(Mouse(*slider, 20, 150, {}, down));
    EXPECT_TRUE(b.Balanced(1));
    EXPECT_TRUE(b.Balanced(2));
    // Both parameters were edited during the drag, so the pairs of each are checked as well as the
    // gesture itself.
    EXPECT_FALSE(slider->IsGestureOpen());
}

TEST_F(SwitchTest, HostPressWheelDoubleClickAndReverse)
{
    // The switch parameter on at creation (a preset) holds the value at the end.
    b.parameters.values[1] = 0.6f;
    // Set before the build, because the slider has to pick up the state during construction. The
    // value then jumps from 0.6 to 1, the end chosen by switch-on-max.
    b.parameters.values[2] = 1.0f;
    auto top = MakeSwitch(R"(switch-on-max="1")");
    EXPECT_FLOAT_EQ(b.parameters.values[1], 1.0f);
    using SwitchSlider = SliderComposer<ISlider, WithSwitch>;
    // While the switch is on, the normal view isn't painted.
    EXPECT_FALSE(static_cast<SwitchSlider&>(*top).mPaintView);
    // A press while on is consumed: no gesture, no lone EndEdit at release.
    const int begins = b.parameters.begins[1];
    // The number of begins is compared as well as the balance, since a gesture that was opened and
    // properly closed would pass the balance check alone.
    top->mouseDown(Mouse(*top, 20, 100));
    top->mouseUp(Mouse(*top, 20, 100));
    EXPECT_EQ(b.parameters.begins[1], begins);
    EXPECT_TRUE(b.Balanced(1));
    EXPECT_TRUE(b.Balanced(2));

    // The host turning it on with a bottom end.
    b.parameters.values[3] = 0.6f;
    b.parameters.values[4] = 0.0f;
    auto bottom = b.Make(R"(<softbar param="3" type="switch"><multiple_params param="4" title="Switch"/></softbar>)");
    // With the switch off at creation the value stays at 0.6; only turning it on below moves it to
    // the bottom end.
    EXPECT_FLOAT_EQ(b.parameters.values[3], 0.6f);
    bottom->GetParamController(4)->SetValue(1.0f, true);
    EXPECT_FLOAT_EQ(b.parameters.values[3], 0.0f);
    // Double click while on: switch off and the slider's own reset.
    b.parameters.defaults[3] = 0.25f;
    bottom->mouseDown(Mouse(*bottom, 20, 100));
    bottom->mouseDoubleClick(Mouse(*bottom, 20, 100));
    bottom->mouseUp(Mouse(*bottom, 20, 100));
    EXPECT_FLOAT_EQ(b.parameters.values[4], 0.0f);
    // The parameter's default, which shows that the reset ran after the switch let go of the
    // value; otherwise it would still be 0.
    EXPECT_FLOAT_EQ(b.parameters.values[3], 0.25f);
    EXPECT_TRUE(b.Balanced(3));
    EXPECT_TRUE(b.Balanced(4));

    // "reverse": on is written as 0.
    b.parameters.values[5] = 1.0f;
    // Under "reverse" a stored 1 means off for the switch and the bottom end for the value, so the
    // drag starts at the end already.
    b.parameters.values[6] = 1.0f;
    auto reversed = b.Make(R"(<slider param="5" type="switch" reverse="1"><multiple_params param="6" title="Switch"/></slider>)");
    const juce::Point<float> down(20.0f, 100.0f);
    reversed->mouseDown(Mouse(*reversed, 20, 100, {}, down));
    // The first move stays below the threshold at 10 * 0.004 = 0.04. The next goes 40 pixels
    // further, worth 0.16, and turns the switch on.
    reversed->mouseDrag(Mouse(*reversed, 20, 110, {}, down));
    reversed->mouseDrag(Mouse(*reversed, 20, 150, {}, down));
    reversed->mouseUp(Mouse(*reversed, 20, 150, {}, down));
    EXPECT_FLOAT_EQ(b.parameters.values[6], 0.0f);
    // The value never left its bottom end, which is stored as 1 here.
    EXPECT_FLOAT_EQ(b.parameters.values[5], 1.0f);
    EXPECT_TRUE(b.Balanced(5));
    EXPECT_TRUE(b.Balanced(6));
}

TEST_F(SwitchTest, WheelTurnsOnAndThenLeavesTheValue)
{
    juce::MouseWheelDetails up{};
    up.deltaY = 0.25f;
    juce::MouseWheelDetails down{};
    down.deltaY = -0.25f;
    // Starting at the bottom end, the downward moves have no value left to change and count
    // towards the switch instead.
    b.parameters.values[1] = 0.0f;
    auto slider = MakeSwitch(R"(use-wheel="1")");
    // The pointer enters first, as it would before any real wheel move over the slider.
    slider->mouseEnter(Mouse(*slider, 20, 100));
    slider->mouseWheelMove(Mouse(*slider, 20, 100), down);
    slider->mouseWheelMove(Mouse(*slider, 20, 100), down);
    EXPECT_TRUE(Feature(*slider).mSwitchOn);
    // While on, no wheel move changes the value.
    slider->mouseWheelMove(Mouse(*slider, 20, 100), down);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.0f);
    // Only the value is checked after the upward move: it may not leave the end, whatever the
    // switch does with the move.
    slider->mouseWheelMove(Mouse(*slider, 20, 100), up);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.0f);
    EXPECT_TRUE(b.Balanced(1));
    EXPECT_TRUE(b.Balanced(2));
}

// Pushes 95 pixels past the end, 0.38 against a threshold of 0.15, first in learn mode and then
// out of it. The second push proves that learn mode was what held the switch back.
TEST_F(SwitchTest, InLearnModeTheSwitchTakesNothing)
{
    // The slider's own learn record, or every record as the learn overlay sets them.
    for (std::size_t learning : {1u, 2u})
    {
        SCOPED_TRACE(learning);
        // Both passes share one store, and the first leaves the switch on, so value and switch
        // start again from 0.
        b.parameters.values[1] = 0.0f;
        b.parameters.values[2] = 0.0f;
        auto slider = MakeSwitch("");
        // One pass marks only the first record, the slider's own; two passes mark the switch's
        // record too.
        for (std::size_t e = 0; e < learning; ++e)
            slider->GetEntries()[e].mMidiAssignable.mMidiLearnOn = true;
        const juce::Point<float> down(20.0f, 100.0f);
        slider->mouseDown(Mouse(*slider, 20, 100, {}, down));
        slider->mouseDrag(Mouse(*slider, 20, 195, {}, down));
        slider->mouseUp(Mouse(*slider, 20, 195, {}, down));
        EXPECT_FALSE(Feature(*slider).mSwitchOn);
        EXPECT_FLOAT_EQ(b.parameters.values[2], 0.0f);
        // Off again, the same push turns it on.
        for (ParamEntry& e : slider->GetEntries())
            e.mMidiAssignable.mMidiLearnOn = false;
        slider->mouseDown(Mouse(*slider, 20, 100, {}, down));
        slider->mouseDrag(Mouse(*slider, 20, 195, {}, down));
        slider->mouseUp(Mouse(*slider, 20, 195, {}, down));
        EXPECT_EQ(Feature(*slider).mSwitchOn, true);
        EXPECT_TRUE(b.Balanced(2));
    }
}

// Ten values lie 1/9, about 0.111, apart, so rounding each single pixel on its own would always
// fall back to 0. Sixty pixels at no less than 0.02 / 9 add up to at least 0.133, more than one
// step, provided the unsnapped remainder is carried along.
TEST_F(SwitchTest, SlowDragsOnASnappedParameterAccumulate)
{
    // 10 values: at least 0.02 / 9 per pixel; single pixels move less than a step.
    b.parameters.discrete[1] = 10;
    b.parameters.values[1] = 0.0f;
    auto slider = MakeSwitch("");
    const juce::Point<float> down(20.0f, 100.0f);
    slider->mouseDown(Mouse(*slider, 20, 100, {}, down));
    // One event per pixel, 99 down to 40, is the slow drag: no event alone moves a full step.
    for (int y = 99; y >= 40; --y)
        slider->mouseDrag(Mouse(*slider, 20, static_cast<float>(y), {}, down));
    slider->mouseUp(Mouse(*slider, 20, 40, {}, down));
    EXPECT_GT(b.parameters.values[1], 0.0f);
    EXPECT_TRUE(b.Balanced(1));
}

TEST_F(SwitchTest, Pictures)
{
    // A solid colour makes the picture recognisable from a single pixel, at either scale.
    Png("switch.png", 8, 8, juce::Colours::orange);
    for (int scale : {1, 2})
    {
        Build pictures;
        // The fixture's context replaces the one that Build set up, and with it the generator
        // pointer, so the pointer has to be set again before anything is built.
        pictures.context = mContext;
        pictures.context.mParamControllerGenerator = &pictures.generator;
        pictures.parameters.values[1] = 0.7f;
        pictures.parameters.values[2] = 0.0f;
        auto slider = pictures.Make(R"(<softbar param="1" type="switch" switch-img="switch.png" bg-color="FF203040" fg-color="FFE0E0E0"><multiple_params param="2" title="Switch"/></softbar>)",
                                    30 * scale, 120 * scale);
        slider->SetBackgroundColour(juce::Colour(0xFF203040u));
        slider->SetForegroundColour(juce::Colour(0xFFE0E0E0u));
        // The off picture must be painted before the switch parameter changes, since both come
        // from the same slider.
        const juce::Image off = PaintInto(*slider);
        slider->GetParamController(2)->SetValue(1.0f, true);
        const juce::Image on = PaintInto(*slider);
        // The centre of the component, 15 of 30 by 60 of 120, scaled along. It has to show the
        // switch picture only in the on state.
        EXPECT_EQ(on.getPixelAt(15 * scale, 60 * scale), juce::Colours::orange);
        EXPECT_NE(off.getPixelAt(15 * scale, 60 * scale), juce::Colours::orange);
        WidgetTest::SaveReference(off, "switch-off-x" + std::to_string(scale) + ".png");
        WidgetTest::SaveReference(on, "switch-on-x" + std::to_string(scale) + ".png");

        pictures.parameters.values[3] = 0.75f;
        auto varying = pictures.Make(R"(<softbar param="3" type="hiddenandvarying" bg-color="FF3060C0" fg-color="FFFFFFFF"/>)",
                                     30 * scale, 120 * scale);
        varying->SetBackgroundColour(juce::Colour(0xFF3060C0u));
        varying->SetForegroundColour(juce::Colours::white);
        // No mouse event has happened yet, so the view is refreshed by hand for parameter 3 to let
        // the colour follow the value 0.75.
        varying->UpdateViewFromModel(3);
        const juce::Image shaded = PaintInto(*varying);
        EXPECT_GT(shaded.getPixelAt(15 * scale, 10 * scale).getAlpha(), 0);
        WidgetTest::SaveReference(shaded, "varying-x" + std::to_string(scale) + ".png");
    }
}

// The drag result is rounded to the nearest of steps + 1 evenly spaced values: 0.368 of four steps
// is 1.47 and goes to 0.25, 0.38 is 1.52 and goes to 0.5. In the -12 to 12 case 0.544 * 24 is
// 13.06, hence 13/24. The case of 0 pixels shows that a drag without movement snaps too, and "2.9"
// counts as two steps.
TEST(SliderCompositions, DiscretizedDrags)
{
    const struct
    {
        float min, max;
        const char* steps;
        float start;
        float pixels; // upwards, 0.004 per pixel
        float expected;
    } cases[] = {
        {0.0f, 1.0f, "4", 0.0f, 92.0f, 0.25f},   // 0.368
        {0.0f, 1.0f, "4", 0.0f, 95.0f, 0.5f},    // 0.38
        {-12.0f, 12.0f, "24", 0.5f, 11.0f, 13.0f / 24.0f},
        {20.0f, 20000.0f, "10", 0.5f, 200.0f, 1.0f},
        {20.0f, 20000.0f, "10", 0.5f, -200.0f, 0.0f},
        {20.0f, 20000.0f, "10", 0.0f, 30.0f, 0.1f},
        {-1.0f, 1.0f, "1", 0.3f, 0.0f, 0.0f},
        {0.0f, 1.0f, "2.9", 0.0f, 70.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        Build b;
        // A linear mapping keeps equal steps in the parameter's units equal in the normalized
        // value, so the expected results are plain fractions for any range.
        b.parameters.mappings[1] = Velmora::MappingTools::Mapping(c.min, c.max, "linear");
        b.parameters.values[1] = c.start;
        auto slider = b.Make(std::string(R"(<slider param="1" type="discretized" steps=")") + c.steps + "\"/>");
        // Moving up lowers y, so upward pixels are subtracted from the press position and negative
        // ones drag down.
        DragVertically(*slider, 100.0f, {100.0f - c.pixels});
        EXPECT_NEAR(b.parameters.values[1], c.expected, 1e-5f) << c.min << ".." << c.max << " / " << c.steps;
        EXPECT_TRUE(b.Balanced(1));
    }
}

TEST(SliderCompositions, ConstrainedDrags)
{
    const struct
    {
        const char* children;
        const char* attributes;
        float start, pixels, expected;
    } cases[] = {
        {R"(<multiple_params param="2" title="constrain-upper"/>)", R"(constrain-upper-margin="0.05")", 0.5f, 100.0f, 0.65f},
        {R"(<multiple_params param="2" title="constrain-upper"/>)", R"(constrain-upper-margin="0.05")", 0.9f, 1.0f, 0.65f},
        {R"(<multiple_params param="3" title="constrain-lower"/>)", R"(constrain-lower-margin="0.1")", 0.5f, -100.0f, 0.3f},
        {R"(<multiple_params param="2" title="constrain-upper"/><multiple_params param="2" title="constrain-lower"/>)", "",
         0.5f, -100.0f, 0.7f},
        {R"(<multiple_params param="2" title="constrain-upper"/><multiple_params param="3" title="constrain-lower"/>)",
         R"(constrain-lower-margin="0.6")", 0.5f, 10.0f, 0.8f},
    };
    for (const auto& c : cases)
    {
        Build b;
        // The limiting parameters are only read; the drag is expected to change parameter 1 alone,
        // which is the one checked.
        b.parameters.values[1] = c.start;
        b.parameters.values[2] = 0.7f;
        b.parameters.values[3] = 0.2f;
        auto slider = b.Make(std::string(R"(<slider param="1" type="constrained" )") + c.attributes + ">" + c.children
                             + "</slider>");
        DragVertically(*slider, 100.0f, {100.0f - c.pixels});
        EXPECT_NEAR(b.parameters.values[1], c.expected, 1e-5f) << c.children << " " << c.attributes;
        EXPECT_TRUE(b.Balanced(1));
    }
}

// Each build must fail with its own message and leave no trace. A missing step count is worded
// differently from an invalid one, and the title "switch" doesn't match "Switch", so titles are
// case-sensitive.
TEST(SliderCompositions, BuildErrorsLeaveNothing)
{
    const struct
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<slider param="1" type="mapped_sensitivity" min-sensitivity="0"/>)", "(s) WithMappedSensitivity: Invalid min sensitivity"},
        {R"(<slider param="1" type="switch" switch-on-min="1" switch-on-max="1"><multiple_params param="2" title="Switch"/></slider>)",
         "Can't have both switch-on-min & switch-on-max in Switch Slider s(jucevelmoralib/src/widgets/sliders/sliderfeatures::Line 1080)"},
        {R"(<slider param="1" type="switch" switch-img="none.png"><multiple_params param="2" title="Switch"/></slider>)",
         "Can't find switch image none.png for component s(jucevelmoralib/src/widgets/sliders/sliderfeatures::Line 1072)"},
        {R"(<slider param="1" type="switch"><multiple_params param="2" title="switch"/></slider>)",
         "Can't find switch parameter for component s(jucevelmoralib/src/widgets/sliders/sliderfeatures::Line 1093)"},
        {R"(<slider param="1" type="switch" switch-sensitivity="-0.1"><multiple_params param="2" title="Switch"/></slider>)",
         "(s) WithSwitch: Invalid switch sensitivity"},
        {R"(<slider param="1" type="discretized"/>)",
         "Number of steps is undefined s(jucevelmoralib/src/widgets/sliders/sliderfeatures::Line 1244)"},
        {R"(<slider param="1" type="discretized" steps="0"/>)", "(s) WithDiscretization: Invalid number of steps"},
        {R"(<slider param="1" type="discretized" steps="-3"/>)", "(s) WithDiscretization: Invalid number of steps"},
        {R"(<slider param="1" type="discretized" steps="1000000000000"/>)", "(s) WithDiscretization: Invalid number of steps"},
        {R"(<slider param="1" type="constrained"/>)",
         "(s) WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or \"constrain-lower\"(jucevelmoralib/src/widgets/sliders/sliderfeatures::Line 975)"},
    };
    for (const auto& c : cases)
    {
        Build b;
        // The tooltip manager is installed before the build, so an entry recorded by a slider that
        // then failed would show up in its count.
        Velmora::JuceVelmoraLib::ParamTooltipManager tooltips(nullptr);
        b.context.mParamTooltipManager = &tooltips;
        const std::string error = ErrorOf(b, c.xml);
        // Only the start is compared, so text after the expected message doesn't matter.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(tooltips.GetRecordedCount(), 0u) << c.xml;
        EXPECT_TRUE(b.parameters.writes.empty()) << c.xml;
    }
}

} // namespace
