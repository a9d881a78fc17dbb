/*
 * Plays mouse gestures on a slider that carries two parameters and checks which one moves, how
 * far, and which is current afterwards. The fixture owns the parameter store and the generator; a
 * test prepares the store, builds a slider, drags or clicks it, and reads the result back from the
 * store. The last test builds its slider from XML instead. Store entries are keyed by parameter id
 * (1 and 2), while the slider's selection index starts at 0.
 */
#include "slidertestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/sliders/doubleslider.h"

namespace {

using namespace SliderTest;
using Velmora::CException;
using Velmora::JuceVelmoraLib::DoubleSlider;
using Velmora::JuceVelmoraLib::SliderAttributes;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
using ::testing::HasSubstr;
namespace K = Velmora::JuceVelmoraLib;

class DoubleSliderTest : public GuiTest::LoggedTest
{
protected:
    std::unique_ptr<DoubleSlider> Make(SliderAttributes attributes = {})
    {
        auto slider = std::make_unique<DoubleSlider>("double", attributes, &generator, std::vector<std::uint32_t>{1, 2});
        slider->setBounds(0, 0, 40, 200);
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    // Works for upward drags: dy must be negative, and a multiple of 10 makes the last move land
    // on the release point. At normal speed the tests expect 0.004 per pixel, so -50 gives 0.2 and
    // -250 covers the whole range.
    void Drag(DoubleSlider& slider, float dy, juce::ModifierKeys mods = {})
    {
        slider.mouseDown(Mouse(slider, 20, 150, mods));
        for (float y = -10; y >= dy; y -= 10)
            slider.mouseDrag(Mouse(slider, 20, 150 + y, mods, {20, 150}));
        slider.mouseUp(Mouse(slider, 20, 150 + dy, mods));
    }

    Parameters parameters;
    Generator generator{parameters};
};

TEST_F(DoubleSliderTest, PlainDragMovesTheFirstParameterRightButtonTheSecond)
{
    auto slider = Make();
    Drag(*slider, -50);
    EXPECT_NEAR(parameters.values[1], 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(parameters.values[2], 0.0f);

    // A right-button drag runs at the normal speed on the second parameter.
    Drag(*slider, -100, RightButton());
    EXPECT_NEAR(parameters.values[2], 0.4f, 1e-4f);
    EXPECT_NEAR(parameters.values[1], 0.2f, 1e-4f);
    // Ten moves between one press and one release still make a single begin/end pair.
    EXPECT_EQ(parameters.begins[2], 1);
    EXPECT_EQ(parameters.ends[2], 1);
    // Released: the first parameter is the shown one again.
    EXPECT_EQ(slider->GetCurrentParamIdx(), 0);
    EXPECT_FLOAT_EQ(slider->GetQuantizedValue(), parameters.values[1]);

    Drag(*slider, -50, Shift());
    EXPECT_NEAR(parameters.values[2], 0.6f, 1e-4f);
}

TEST_F(DoubleSliderTest, CtrlGivesTheFineSpeedOnEitherParameter)
{
    auto slider = Make();
    Drag(*slider, -100, Ctrl());
    // 100 pixels give 0.4 at normal speed and 0.025 here, one sixteenth of it.
    EXPECT_NEAR(parameters.values[1], 0.025f, 1e-4f);
    Drag(*slider, -100, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier));
    EXPECT_NEAR(parameters.values[2], 0.025f, 1e-4f);

    SliderAttributes coarse;
    coarse.mFineTune = false;
    auto plain = Make(coarse);
    // The first slider left 0.025 here. This one was built before the reset, so 0.4 also shows
    // that a drag starts from the stored value, not from one kept since construction.
    parameters.values[1] = 0.0f;
    Drag(*plain, -100, Ctrl());
    EXPECT_NEAR(parameters.values[1], 0.4f, 1e-4f);
}

TEST_F(DoubleSliderTest, AShiftClickOnAFaderJumpsTheSecondParameter)
{
    SliderAttributes attributes;
    attributes.mKind = K::kVerticalFader;
    attributes.mFaderCursorSize = 20;
    auto slider = Make(attributes);
    // 160 of the 200 pixels lie below y = 40, and 160/200 is the expected value; the cursor size
    // is not taken off the height.
    slider->mouseDown(Mouse(*slider, 20, 40, Shift())); // 0.8
    EXPECT_NEAR(parameters.values[2], 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(parameters.values[1], 0.0f);
    slider->mouseUp(Mouse(*slider, 20, 40, Shift()));
}

TEST_F(DoubleSliderTest, DoubleClickResetsBothParameters)
{
    parameters.defaults[1] = 0.5f;
    parameters.defaults[2] = 0.25f;
    auto slider = Make();
    // Set after construction and unlike either default, so both values have to change; the
    // differing defaults show that each parameter gets its own.
    parameters.values[1] = 0.9f;
    parameters.values[2] = 0.9f;
    slider->mouseDoubleClick(Mouse(*slider, 20, 20));
    EXPECT_FLOAT_EQ(parameters.values[1], 0.5f);
    EXPECT_FLOAT_EQ(parameters.values[2], 0.25f);
}

TEST_F(DoubleSliderTest, AnOffsetWithAContinuousSecondParameterNeverThrowsFromTheMouse)
{
    parameters.discrete[1] = 4;
    SliderAttributes attributes;
    attributes.mDiscreteValueOffset = 1;
    auto slider = Make(attributes);
    // Index 1 is parameter id 2, left continuous here. Called directly, the refusal reaches the
    // caller as an exception; from a mouse press it must not.
    EXPECT_THROW(slider->SelectParam(1), CException);
    slider->SelectParam(0);

    // The press is refused with a log line; nothing moves, no gesture stays open.
    parameters.values[1] = 0.0f;
    EXPECT_NO_THROW(Drag(*slider, -100, RightButton()));
    EXPECT_FLOAT_EQ(parameters.values[1], 0.0f);
    EXPECT_FLOAT_EQ(parameters.values[2], 0.0f);
    EXPECT_EQ(parameters.begins[2], parameters.ends[2]);
    EXPECT_EQ(slider->GetCurrentParamIdx(), 0);
    EXPECT_EQ(CountMessages("cannot select parameter 1"), 1);
    // The first parameter still plays.
    Drag(*slider, -250);
    EXPECT_FLOAT_EQ(parameters.values[1], 1.0f);
}

TEST_F(DoubleSliderTest, TheDescriptionIsRefusedWhenTheOffsetMeetsAContinuousParameter)
{
    UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    parameters.discrete[1] = 4;
    GuiTest::XmlFragment both("<double_knob title=\"d\" image-nb=\"0\" discrete-value-offset=\"1\">"
                              "<multiple_params param=\"1\"/><multiple_params param=\"2\"/></double_knob>");
    // A try block rather than EXPECT_THROW, because the message text is checked too.
    try
    {
        DoubleSlider::Create(both.Root(), "d", context);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("discrete-value-offset can be used only for discrete parameters"));
    }
    parameters.discrete[2] = 4;
    auto built = DoubleSlider::Create(both.Root(), "d", context);
    auto* slider = dynamic_cast<DoubleSlider*>(built.get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetEntries().size(), 2u);
}

} // namespace
