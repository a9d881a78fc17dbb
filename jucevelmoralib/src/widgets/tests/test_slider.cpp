/*
 * Sends made-up mouse and editor events to sliders and checks what arrives in a parameter store
 * that the fixture owns. A generator built on that store connects the sliders to it, so tests set
 * and read values by parameter id and count how often an edit begins and ends. Attribute tests
 * parse XML into a SliderAttributes without creating a slider; others pass such a struct to Make
 * and call the handlers in the toolkit's order of press, drag and release. The glide after a
 * release is stepped by calling the timer's callback, so no test waits for real time.
 */
#include "slidertestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/sliders/doubleslider.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderregistration.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace SliderTest;
using Velmora::CException;
using Velmora::JuceVelmoraLib::Slider;
using Velmora::JuceVelmoraLib::SliderAttributes;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
using ::testing::HasSubstr;
namespace K = Velmora::JuceVelmoraLib;

class SliderTest : public GuiTest::LoggedTest
{
protected:
    // The bounds are set before UpdateAfterChildrenLoading, and the default height of 200 is what
    // the fader tests calculate with. An exception on the way leaves nothing behind, because the
    // slider is already owned.
    std::unique_ptr<Slider> Make(SliderAttributes attributes, int width = 40, int height = 200, std::uint32_t id = 7)
    {
        auto slider = std::make_unique<Slider>("slider", attributes, &generator, std::vector<std::uint32_t>{id});
        slider->setBounds(0, 0, width, height);
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    // Press at (x, y), drag by (dx, dy) in steps of at most 10 pixels, release.
    void Drag(Slider& slider, float x, float y, float dx, float dy, juce::ModifierKeys mods = {})
    {
        // The press stays open after the last drag step, so a test that needs the edit closed
        // sends mouseUp itself.
        slider.mouseDown(Mouse(slider, x, y, mods));
        // The longer axis sets the number of steps: 250 pixels give 25, 3 pixels give 1, and no
        // movement still gives one drag event. Positions are computed from the start point, so
        // rounding does not add up over the steps.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / 10.0f)));
        for (int i = 1; i <= steps; ++i)
            slider.mouseDrag(Mouse(slider, x + dx * static_cast<float>(i) / static_cast<float>(steps),
                                   y + dy * static_cast<float>(i) / static_cast<float>(steps), mods, {x, y}));
    }
    SliderAttributes Read(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        SliderAttributes attributes;
        Slider::GetSliderAttribute(fragment.Root(), nullptr, context, attributes);
        return attributes;
    }

    // Declared before generator, which is built on it. Assigning an empty value resets the
    // contents but keeps the object, so the generator goes on using the same store.
    Parameters parameters;
    Generator generator{parameters};
    UIBuilderContext context;
};

TEST_F(SliderTest, StyleNamesGiveTheirKindAndAnUnknownOneLogsOnce)
{
    // A knob without a style is rotary and logs nothing; the message is kept for a style that is
    // given but not known.
    EXPECT_EQ(Read("<knob image-nb=\"1\"/>").mKind, K::kRotaryKnob);
    EXPECT_EQ(CountMessages("unknown style"), 0);
    // The numbers are written out instead of the enum names, so reordering the enum fails here.
    const std::vector<std::pair<std::string, int>> table = {
        {"kVerticalFader", 1}, {"kVerticalBar", 2}, {"kVerticalFaderAndBar", 3}, {"kHorizontalFader", 4},
        {"kHorizontalBar", 5}, {"kHorizontalFaderAndBar", 6}, {"kDraggableText", 7}, {"kDraggableIcon", 8}};
    for (const auto& [name, kind] : table)
        EXPECT_EQ(Read("<fader style=\"" + name + "\"/>").mKind, kind) << name;
    EXPECT_EQ(Read("<knob style=\"kRound\" image-nb=\"1\"/>").mKind, K::kRotaryKnob);
    EXPECT_EQ(CountMessages("unknown style :kRound, set it to default value kRotaryKnob"), 1);
}

TEST_F(SliderTest, FrameCountComesFromATrailingNumberOfTheImageName)
{
    const std::vector<std::pair<std::string, int>> table = {
        {"<knob image=\"knob_64.png\"/>", 64},
        {"<knob image=\"skins/a_b/knob_128.png\"/>", 128},
        {"<knob image=\"knob_64.png\" image-nb=\"12\"/>", 12},
        {"<knob image=\"knob_64.png\" image-nb=\"FRAMES\"/>", 31},
        {"<fader style=\"kVerticalFader\" image=\"cursor.png\"/>", 0},
        {"<fader style=\"kVerticalFader\" image=\"cursor_h.png\"/>", 0},
    };
    // Has to be set before the loop, because Read looks FRAMES up in the context. That row gives
    // 31 and not the 64 of its file name: an explicit image-nb wins. The underscore in the folder
    // a_b does not disturb the search, and cursor_h ends in no number, so it gives 0.
    context.mNumberConstants["FRAMES"] = 31;
    for (const auto& [xml, count] : table)
        EXPECT_EQ(Read(xml).mImageCount, count) << xml;
}

TEST_F(SliderTest, AKnobsMissingFileOrBadFrameCountIsNamed)
{
    // A single image that exists, given by its full path.
    const juce::File folder = juce::File::createTempFile("halx_knob_images");
    // createTempFile only picks an unused name, so the folder still has to be made.
    ASSERT_TRUE(folder.createDirectory());
    const juce::File existing = folder.getChildFile("knob.png");
    {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        // The stream lives in this inner block, so the file is flushed and closed before a slider
        // looks for it.
        juce::FileOutputStream out(existing);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    const std::string path = existing.getFullPathName().toStdString();
    // knob.png carries no number, so the second row has no frame count at all. The other values
    // are calculated as expressions and then fail the range check: 1/0 is infinite, 100000 cubed
    // is 1e15 and too large for an int, and 1e40 is beyond the largest float, about 3.4e38.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"<knob image=\"missing_knob.png\"/>", "Can't find image missing_knob.png for slider knob"},
        {"<knob image=\"" + path + "\"/>", "Attribute (image-nb) required not defined"},
        {"<knob image=\"" + path + "\" image-nb=\"1/0\"/>", "Value out of range for image-nb"},
        {"<knob image=\"" + path + "\" image-nb=\"100000*100000*100000\"/>", "Value out of range for image-nb"},
        {"<fader style=\"kVerticalFader\" fader-cursor-size=\"-1/0\"/>", "Value out of range for fader-cursor-size"},
        {"<fader style=\"kVerticalFader\" shift-px=\"1e40\"/>", "Value out of range for shift-px"},
    };
    for (const auto& [xml, message] : table)
    {
        try
        {
            Read(xml);
            // Does not end the test, so the remaining rows still run and the folder is deleted
            // afterwards.
            ADD_FAILURE() << "accepted: " << xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message)) << xml;
        }
    }
    folder.deleteRecursively();
}

TEST_F(SliderTest, MappingAttributesNeedBothEndsOfTheRange)
{
    EXPECT_THROW(Read("<knob image-nb=\"1\" mapping-min=\"0\"/>"), CException);
    EXPECT_THROW(Read("<knob image-nb=\"1\" mapping=\"linear\" mapping-max=\"3\"/>"), CException);
    // Both ends are enough; the mapping type may be left out. The inner width of 1.5 is limited to
    // 1.
    const SliderAttributes a = Read("<knob image-nb=\"1\" mapping-min=\"-10\" mapping-max=\"10\" inner-width=\"1.5\"/>");
    EXPECT_TRUE(a.mHasMapping);
    EXPECT_FLOAT_EQ(a.mMapping.GetMin(), -10.0f);
    EXPECT_FLOAT_EQ(a.mMapping.GetMax(), 10.0f);
    EXPECT_FLOAT_EQ(a.mInnerWidth, 1.0f);
}

TEST_F(SliderTest, DiscreteValuesAreQuantisedAndReversedForTheView)
{
    // Five values split the range into five equal parts but are stored in steps of a quarter: 0.19
    // * 5 = 0.95 gives index 0, 0.2 * 5 = 1 gives index 1 and so 0.25. An input of 1.0 would give
    // index 5 and is held at 4.
    parameters.discrete[7] = 5;
    SliderAttributes attributes;
    auto slider = Make(attributes);
    struct Case
    {
        float value;
        float quantised;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.19f, 0.0f}, Case{0.2f, 0.25f}, Case{0.5f, 0.5f}, Case{0.99f, 1.0f},
                         Case{1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(slider->QuantizeValue(c.value), c.quantised) << c.value;
    attributes.mStyleReverse = true;
    auto reversed = Make(attributes);
    EXPECT_FLOAT_EQ(reversed->QuantizeValue(0.99f), 0.0f);
    // The value is quantised first and then reversed: 0.2 becomes 0.25 and then 0.75. The other
    // order would turn 0.8 into index 4 and give 1.
    EXPECT_FLOAT_EQ(reversed->QuantizeValue(0.2f), 0.75f);
}

TEST_F(SliderTest, TheOffsetOfShownIndexesNeedsADiscreteParameter)
{
    SliderAttributes attributes;
    attributes.mDiscreteValueOffset = 1;
    try
    {
        // Parameter 7 has no entry in parameters.discrete here, which makes it continuous.
        Make(attributes);
        FAIL() << "an offset on a continuous parameter was accepted";
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(),
                    HasSubstr("The slider attribute discrete-value-offset can be used only for discrete parameters."));
    }
}

TEST_F(SliderTest, TwoHundredFiftyPixelsCoverTheRangeAndOvershootMustBeWalkedBack)
{
    auto slider = Make({});
    // One pixel is worth 1/250 = 0.004 of the range, whatever the slider's own height of 200.
    Drag(*slider, 20, 150, 0, -250);
    EXPECT_NEAR(parameters.values[7], 1.0f, 1e-5f);
    // 100 more pixels upward: held at 1, the accumulator keeps going.
    for (int i = 1; i <= 10; ++i)
        slider->mouseDrag(Mouse(*slider, 20, -100.0f - 10.0f * i));
    EXPECT_FLOAT_EQ(parameters.values[7], 1.0f);
    // 1 + 100 / 250: the parameter is limited to 1, but the accumulator is not.
    EXPECT_NEAR(slider->GetAccumulator(), 1.4f, 1e-4f);
    // Back down 100 pixels: still 1; 25 more: 0.9.
    for (int i = 1; i <= 10; ++i)
        slider->mouseDrag(Mouse(*slider, 20, -200.0f + 10.0f * i));
    EXPECT_NEAR(parameters.values[7], 1.0f, 1e-4f);
    // The loop above ended at y = -100, where the accumulator is back at 1; 25 pixels further down
    // take off 25 / 250 = 0.1.
    slider->mouseDrag(Mouse(*slider, 20, -75.0f));
    EXPECT_NEAR(parameters.values[7], 0.9f, 1e-4f);
    slider->mouseUp(Mouse(*slider, 20, -75.0f));
    // All these drag events belong to one edit, opened by the press and closed by the release.
    EXPECT_EQ(parameters.begins[7], 1);
    EXPECT_EQ(parameters.ends[7], 1);
}

TEST_F(SliderTest, ACircularSliderWrapsAroundInsteadOfStopping)
{
    SliderAttributes attributes;
    attributes.mCircular = true;
    auto slider = Make(attributes);
    // 300 / 250 = 1.2 wraps to 0.2. In the second drag 0.1 - 50 / 250 = -0.1 wraps to 0.9.
    Drag(*slider, 20, 150, 0, -300);
    EXPECT_NEAR(parameters.values[7], 0.2f, 1e-4f);
    // Written straight into the store; the next press takes its start value from there.
    parameters.values[7] = 0.1f;
    Drag(*slider, 20, 150, 0, 50);
    EXPECT_NEAR(parameters.values[7], 0.9f, 1e-4f);
}

TEST_F(SliderTest, DragSensitivityByModifierFineTuneAndKind)
{
    struct Case
    {
        const char* what;
        bool fineTune;
        juce::ModifierKeys mods;
        int discrete;
        int kind;
        float expected; // after 100 pixels upward from 0
    };
    // 100 pixels give 100 / 250 = 0.4. Ctrl or the right button makes the drag 16 times slower,
    // 0.4 / 16 = 0.025, but only while fine tuning is allowed.
    const std::vector<Case> table = {
        {"plain", true, {}, 0, K::kRotaryKnob, 0.4f},
        {"ctrl, fine tune on", true, Ctrl(), 0, K::kRotaryKnob, 0.025f},
        {"right button, fine tune on", true, RightButton(), 0, K::kRotaryKnob, 0.025f},
        {"ctrl, fine tune off", false, Ctrl(), 0, K::kRotaryKnob, 0.4f},
        // A discrete vertical fader 200 high moves its range over 400 pixels: index 1 of 5.
        {"discrete vertical fader", true, {}, 5, K::kVerticalFader, 0.25f},
    };
    for (const Case& c : table)
    {
        // Every case starts again from value 0 and without a discrete count left from another row.
        parameters = {};
        if (c.discrete > 0)
            parameters.discrete[7] = c.discrete;
        SliderAttributes attributes;
        attributes.mFineTune = c.fineTune;
        attributes.mKind = c.kind;
        auto slider = Make(attributes);
        Drag(*slider, 20, 150, 0, -100, c.mods);
        EXPECT_NEAR(parameters.values[7], c.expected, 1e-4f) << c.what;
    }
}

TEST_F(SliderTest, HorizontalKindsDragAlongXAndFollowMouseUsesTheLength)
{
    SliderAttributes attributes;
    attributes.mKind = K::kHorizontalBar;
    attributes.mFollowMouse = true;
    auto slider = Make(attributes, 200, 20);
    // 50 pixels of a length of 200 give 0.25; the fixed 250 pixels would give 0.2.
    Drag(*slider, 0, 10, 50, 0);
    EXPECT_NEAR(parameters.values[7], 0.25f, 1e-4f);
}

TEST_F(SliderTest, MappingPrecisionRoundsAndFineModeKeepsMoreDecimals)
{
    SliderAttributes attributes;
    attributes.mHasMapping = true;
    attributes.mMapping = Velmora::MappingTools::Mapping(0.0f, 100.0f, "linear");
    attributes.mMappingPrecision = 0;
    attributes.mMappingFineTunePrecision = 1;
    auto slider = Make(attributes);
    Drag(*slider, 20, 150, 0, -3); // 0.012 of the range: 1.2 shown as 1
    EXPECT_NEAR(parameters.values[7], 0.01f, 1e-5f);
    slider->mouseUp(Mouse(*slider, 20, 147));
    // Starts the second drag from 0 again: 60 / 250 / 16 = 0.015.
    parameters.values[7] = 0.0f;
    Drag(*slider, 20, 150, 0, -60, Ctrl()); // 0.015 of the range: 1.5 kept by the fine precision (else 2)
    EXPECT_NEAR(parameters.values[7], 0.015f, 1e-5f);
}

TEST_F(SliderTest, ClickOnTheTrackJumpsOnlyOutsideTheCursor)
{
    SliderAttributes attributes;
    attributes.mKind = K::kVerticalFader;
    attributes.mFaderCursorSize = 20; // 0.05 of a 200-pixel fader either side of the value
    auto slider = Make(attributes, 40, 200);
    parameters.values[7] = 0.5f;
    // The position stands for 1 - y / 200. 0.53 is only 0.03 away from the value 0.5, so the press
    // lands on the cursor and moves nothing; 0.56 is 0.06 away and jumps.
    slider->mouseDown(Mouse(*slider, 20, 200.0f * (1.0f - 0.53f)));
    EXPECT_FLOAT_EQ(parameters.values[7], 0.5f);
    slider->mouseUp(Mouse(*slider, 20, 94));
    slider->mouseDown(Mouse(*slider, 20, 200.0f * (1.0f - 0.56f)));
    EXPECT_NEAR(parameters.values[7], 0.56f, 1e-4f);
    slider->mouseUp(Mouse(*slider, 20, 88));

    // Without a cursor size a fader drags relatively; with the jump flag cleared it always jumps.
    attributes.mFaderCursorSize = 0;
    auto relative = Make(attributes, 40, 200);
    parameters.values[7] = 0.5f;
    // y = 10 stands for 1 - 10 / 200 = 0.95, far from 0.5, yet the press alone leaves the value.
    // The same press jumps to 0.95 once the flag is cleared.
    relative->mouseDown(Mouse(*relative, 20, 10));
    EXPECT_FLOAT_EQ(parameters.values[7], 0.5f);
    relative->mouseUp(Mouse(*relative, 20, 10));
    relative->SetJumpOnlyOutsideCursor(false);
    relative->mouseDown(Mouse(*relative, 20, 10));
    EXPECT_NEAR(parameters.values[7], 0.95f, 1e-4f);
}

TEST_F(SliderTest, ReleaseGlidesBackToTheResetValueInTenMillisecondSteps)
{
    struct Case
    {
        int resetMs;
        int steps;
    };
    // A glide takes its time divided by 10 ms, rounded up: 25 ms need 3 steps. A time below 10 ms
    // becomes the timer's interval itself and gives a single step.
    for (const Case c : {Case{100, 10}, Case{25, 3}, Case{5, 1}})
    {
        parameters = {};
        parameters.defaults[7] = 0.2f;
        SliderAttributes attributes;
        attributes.mResetTime = c.resetMs;
        auto slider = Make(attributes);
        parameters.values[7] = 0.8f;
        slider->mouseDown(Mouse(*slider, 20, 100));
        // A press and release without movement is enough to start the glide.
        slider->mouseUp(Mouse(*slider, 20, 100));
        Velmora::JuceVelmoraLib::TimerReset& timer = slider->GetResetTimer();
        ASSERT_TRUE(timer.isTimerRunning()) << c.resetMs;
        EXPECT_EQ(timer.getTimerInterval(), std::min(c.resetMs, 10));
        std::vector<float> glide;
        // The guard ends the loop if the timer never stops, and the step count below then fails.
        for (int guard = 0; timer.isTimerRunning() && guard < 100; ++guard)
        {
            timer.timerCallback();
            glide.push_back(parameters.values[7]);
        }
        ASSERT_EQ(static_cast<int>(glide.size()), c.steps) << c.resetMs;
        // The way from 0.8 to 0.2 is split evenly: with 10 steps each takes 0.06, so the first
        // gives 0.74 and the last is exactly the default.
        for (int i = 0; i < c.steps; ++i)
            EXPECT_NEAR(glide[static_cast<std::size_t>(i)],
                        0.2f + static_cast<float>(c.steps - 1 - i) * 0.6f / static_cast<float>(c.steps), 1e-5f)
                << c.resetMs << " step " << i;
        EXPECT_FLOAT_EQ(glide.back(), 0.2f);
    }
    // Zero and negative times switch the glide off, so the value stays where it was released.
    for (int resetMs : {0, -1, -50})
    {
        SliderAttributes attributes;
        attributes.mResetTime = resetMs;
        auto slider = Make(attributes);
        slider->mouseDown(Mouse(*slider, 20, 100));
        slider->mouseUp(Mouse(*slider, 20, 100));
        EXPECT_FALSE(slider->GetResetTimer().isTimerRunning()) << resetMs;
    }
}

TEST_F(SliderTest, DoubleClickResetsOnlyAResettableParameter)
{
    parameters.defaults[7] = 0.3f;
    auto slider = Make({});
    parameters.values[7] = 0.9f;
    slider->mouseDoubleClick(Mouse(*slider, 10, 10));
    EXPECT_FLOAT_EQ(parameters.values[7], 0.3f);
    // The toolkit tells of the double click after the second release: the reset is an edit
    // of its own.
    EXPECT_EQ(parameters.begins[7], 1);
    EXPECT_EQ(parameters.ends[7], 1);
    EXPECT_EQ(parameters.outsideEdits[7], 0);

    parameters.notResettable[8] = true;
    parameters.defaults[8] = 0.3f;
    // Uses parameter 8, so the counts and values of parameter 7 play no part. A double click on it
    // changes nothing, and a slider of this kind has no text editor to open instead.
    auto fixed = Make({}, 40, 200, 8);
    parameters.values[8] = 0.9f;
    fixed->mouseDoubleClick(Mouse(*fixed, 10, 10));
    EXPECT_FLOAT_EQ(parameters.values[8], 0.9f);
    EXPECT_EQ(fixed->GetTextEditor(), nullptr);
}

TEST_F(SliderTest, ADragCutShortLeavesNoEditOpen)
{
    struct Case
    {
        const char* what;
        std::uint32_t id;
        // Takes the owner by reference, so that a case can destroy the slider as well as send it
        // events.
        std::function<void(std::unique_ptr<Slider>&)> cut;
    };
    // Each case has its own parameter id, because the counts add up over the whole test.
    const std::vector<Case> cases = {
        {"released", 7, [](std::unique_ptr<Slider>& s) { s->mouseUp(Mouse(*s, 10, 60)); }},
        {"disabled, then released", 8,
         [](std::unique_ptr<Slider>& s) {
             s->setEnabled(false);
             s->mouseUp(Mouse(*s, 10, 60));
         }},
        {"destroyed", 9, [](std::unique_ptr<Slider>& s) { s.reset(); }},
        {"pressed again without a release", 10,
         [](std::unique_ptr<Slider>& s) {
             // The first press never got its release, so its edit must not stay open beside a new
             // one; otherwise begins would end up ahead of ends.
             s->mouseDown(Mouse(*s, 10, 60));
             s->mouseUp(Mouse(*s, 10, 60));
         }},
    };
    for (const Case& c : cases)
    {
        auto slider = Make({}, 40, 200, c.id);
        slider->mouseDown(Mouse(*slider, 10, 100));
        slider->mouseDrag(Mouse(*slider, 10, 60));
        EXPECT_EQ(parameters.begins[c.id] - parameters.ends[c.id], 1) << c.what;
        c.cut(slider);
        EXPECT_EQ(parameters.begins[c.id], parameters.ends[c.id]) << c.what;
        EXPECT_EQ(parameters.outsideEdits[c.id], 0) << c.what;
        // The destroyed case leaves a null pointer. For the others, ending the gesture once more
        // must not count a second end.
        if (slider)
            slider->EndParameterGesture(); // nothing more to end
        EXPECT_EQ(parameters.begins[c.id], parameters.ends[c.id]) << c.what;
    }
}

TEST_F(SliderTest, TheTextKindTakesTypedNumbersThroughItsFilteredEditor)
{
    SliderAttributes attributes;
    attributes.mKind = K::kDraggableText;
    attributes.mHasMapping = true;
    attributes.mMapping = Velmora::MappingTools::Mapping(0.0f, 100.0f, "linear");
    // With no reset to carry out, the double click below opens the editor.
    parameters.notResettable[7] = true;
    auto slider = Make(attributes, 60, 20);
    juce::TextEditor* editor = slider->GetTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isVisible());

    slider->mouseDoubleClick(Mouse(*slider, 10, 10));
    EXPECT_TRUE(editor->isVisible());
    editor->setText("", false);
    // Inserted text goes through the input filter, which drops the letters and keeps 25; on the
    // mapping from 0 to 100 that is the value 0.25.
    editor->insertTextAtCaret("ab25x");
    EXPECT_EQ(editor->getText(), "25");
    slider->textEditorReturnKeyPressed(*editor);
    EXPECT_NEAR(parameters.values[7], 0.25f, 1e-5f);
    EXPECT_FALSE(editor->isVisible());

    // Text that passes the filter but is no number changes nothing and closes the editor.
    slider->ShowTextEditor(true);
    editor->setText("-.", false);
    {
        // Holds back what the failed conversion prints, so the test output stays readable.
        BtTest::CoutCapture quiet;
        slider->textEditorReturnKeyPressed(*editor);
    }
    EXPECT_NEAR(parameters.values[7], 0.25f, 1e-5f);
    EXPECT_FALSE(editor->isVisible());
    // The slider must leave its modal state together with the editor, or other components would
    // stay blocked from input.
    EXPECT_FALSE(slider->isCurrentlyModal());

    // Escape closes without a change.
    slider->ShowTextEditor(true);
    editor->setText("90", false);
    slider->textEditorEscapeKeyPressed(*editor);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_NEAR(parameters.values[7], 0.25f, 1e-5f);
}

TEST_F(SliderTest, TypingIntoADiscreteTextSliderSubtractsTheShownOffset)
{
    parameters.discrete[7] = 5;
    SliderAttributes attributes;
    attributes.mKind = K::kDraggableText;
    attributes.mDiscreteValueOffset = 1;
    auto slider = Make(attributes, 60, 20);
    // Parameter 7 can be reset here, unlike in the test before; with typing switched on the double
    // click opens the editor all the same.
    slider->SetTypeValue(true);
    parameters.values[7] = 0.0f;
    EXPECT_EQ(slider->GetValueAsText(Slider::kNoParam), "1");
    slider->mouseDoubleClick(Mouse(*slider, 10, 10));
    juce::TextEditor* editor = slider->GetTextEditor();
    ASSERT_TRUE(editor->isVisible());
    // The shown 3 minus the offset 1 is index 2, and 2 / 4 = 0.5 is the stored value.
    editor->setText("3", false);
    slider->textEditorReturnKeyPressed(*editor);
    EXPECT_FLOAT_EQ(parameters.values[7], 0.5f); // index 2 of 5
    EXPECT_EQ(slider->GetValueAsText(Slider::kNoParam), "3");
}

TEST_F(SliderTest, ADiscreteTextSliderShowsTheValueName)
{
    parameters.discrete[7] = 5;
    SliderAttributes attributes;
    attributes.mKind = K::kDraggableText;
    auto slider = Make(attributes, 60, 20);
    EXPECT_EQ(slider->GetText(), "v0");
    // The text follows a value that is set from outside, without a mouse event. 0.5 is index 2 of
    // 5, and 1.0 is the last index, 4.
    slider->SetValueOfParam(7, 0.5f, true);
    EXPECT_EQ(slider->GetText(), "v2");
    slider->SetValueOfParam(7, 1.0f, true);
    EXPECT_EQ(slider->GetText(), "v4");
}

TEST_F(SliderTest, TheGhostFollowsTheSecondaryValueOnlyWhenShown)
{
    SliderAttributes attributes;
    attributes.mImageCount = 16;
    auto hidden = Make(attributes);
    // Without mShowGhost the secondary value is ignored and the frame stays at its start, 1.
    // Frames count from 1, so with 16 images the value 1.0 gives 16.
    hidden->UpdateSecondaryValue(7, 0.5f);
    EXPECT_EQ(hidden->GetGhostFrame(), 1);
    attributes.mShowGhost = true;
    auto shown = Make(attributes);
    shown->UpdateSecondaryValue(7, 0.5f);
    EXPECT_EQ(shown->GetGhostFrame(), 9);
    shown->UpdateSecondaryValue(7, 1.0f);
    EXPECT_EQ(shown->GetGhostFrame(), 16);
    shown->UpdateSecondaryValue(7, -1.0f); // no ghost: the frame stays
    EXPECT_EQ(shown->GetGhostFrame(), 16);
}

TEST_F(SliderTest, APressDuringMidiLearnOpensAGestureButMovesNothing)
{
    auto slider = Make({});
    auto& learn = slider->GetEntries().front().mMidiAssignable;
    learn.mMidiAssignable = true;
    learn.mMidiLearnOn = true;
    int mouseDowns = 0;
    // The slider is sender and receiver at once. The slot has to be registered under its name
    // before Connect can find it.
    slider->RegisterSlot("count", std::function<void()>([&] { ++mouseDowns; }));
    ASSERT_TRUE(Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector(slider.get(), slider.get())
                    .Connect("MouseDownVoid", "count"));
    parameters.values[7] = 0.5f;
    // Outside learn mode these 100 pixels would add 0.4. Here the press still begins an edit,
    // which the later mouseUp has to end, but neither the value nor the press signal goes out.
    Drag(*slider, 20, 150, 0, -100);
    EXPECT_FLOAT_EQ(parameters.values[7], 0.5f);
    EXPECT_EQ(mouseDowns, 0);
    EXPECT_EQ(parameters.begins[7], 1);
    slider->mouseUp(Mouse(*slider, 20, 50));
    EXPECT_EQ(parameters.ends[7], 1);

    learn.mMidiLearnOn = false;
    // The same slider works again as soon as learning is off: 0.5 + 25 / 250 = 0.6.
    Drag(*slider, 20, 150, 0, -25);
    EXPECT_NEAR(parameters.values[7], 0.6f, 1e-4f);
    EXPECT_EQ(mouseDowns, 1);
}

TEST_F(SliderTest, ValueSignalsCarryTheParameterIdAndTheDisplayValue)
{
    SliderAttributes attributes;
    attributes.mHasMapping = true;
    attributes.mMapping = Velmora::MappingTools::Mapping(-12.0f, 12.0f, "linear");
    auto slider = Make(attributes);
    std::vector<std::pair<double, double>> scaled;
    slider->RegisterSlot<void(double, double)>("scaled", [&](double id, double value) { scaled.emplace_back(id, value); });
    ASSERT_TRUE(Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector(slider.get(), slider.get())
                    .Connect("ValueScaledChanged", "scaled"));
    // -12 + 0.75 * 24 = 6: the signal carries the mapped value and not the position. The id
    // travels as a double, so it is compared with 7.0.
    slider->SetValueFromView(0.75f);
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(scaled[0].first, 7.0);
    EXPECT_NEAR(scaled[0].second, 6.0, 1e-5);
}

TEST_F(SliderTest, TheRegistryCreatesSlidersByElementName)
{
    auto& registry = Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry::Instance();
    Velmora::JuceVelmoraLib::RegisterSliderAndKeyboardWidgets(registry);
    for (const char* name : {"knob", "fader", "double_knob", "double_fader", "keyboard", "soft-keyboard"})
        EXPECT_TRUE(registry.Has(name)) << name;
    // The element names its parameter by id, and the created slider gets its access to it through
    // this generator.
    context.mParamControllerGenerator = &generator;
    GuiTest::XmlFragment fader("<fader title=\"f\" param=\"7\" style=\"kVerticalBar\"/>");
    auto built = registry.Create("fader", fader.Root(), "f", context);
    auto* slider = dynamic_cast<Slider*>(built.get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetKind(), K::kVerticalBar);
    GuiTest::XmlFragment twice("<double_fader title=\"d\" style=\"kVerticalBar\"><multiple_params param=\"7\"/>"
                               "<multiple_params param=\"8\"/></double_fader>");
    // Replaces the first component, so the slider pointer from above is no longer valid after this
    // line.
    built = registry.Create("double_fader", twice.Root(), "d", context);
    EXPECT_NE(dynamic_cast<Velmora::JuceVelmoraLib::DoubleSlider*>(built.get()), nullptr);
    // The registry is one shared instance, so the registration is undone here for the tests that
    // run later in the same process.
    registry.ResetToStandIns();
}

} // namespace
