/*
 * Checks the step sequencer together with real step sliders, because much of its work is done on
 * its children: it colours, widens and covers them and passes mouse drags on to their parameters.
 * Make creates the sequencer from XML, adds the sliders and only then calls
 * UpdateAfterChildrenLoading, the same order in which the sequencer's own parameters and its
 * sliders become known to it. Tests act through host parameter changes, mouse events or named
 * slots, and read the result from the sliders, the parameter values and the edit log. Mouse points
 * are given relative to the pressed slider, so a drag to another step uses an x beyond that
 * slider's width.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/widgets/steps/stepsequencer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

// The sequencer takes its parameters by position: length, play step, one link for each step, then
// one accent for each step. With 16 steps the links are ids 3 to 18 and the accents 19 to 34. The
// sliders' ids start at 100, so they can't be confused with these in the log.
constexpr std::uint32_t kLength = 1, kPlay = 2, kFirstLink = 3, kFirstAccent = 19, kFirstStep = 100;
constexpr int kSteps = 16;

// Ids count from 1 here, so that the first element is kLength and the second kPlay.
std::string Params(int count)
{
    std::string xml;
    for (int k = 1; k <= count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

class StepSequencerTest : public WidgetTest::WidgetFixture
{
protected:
    // 16 step sliders of 18 x 100 pixels, 20 pixels apart.
    std::unique_ptr<StepSequencer> Make(const std::string& attributes = "max-step='16' min-step='4'", int params = 34,
                                        int sliders = kSteps)
    {
        GuiTest::XmlFragment fragment("<step-sequencer accent-color='FFFF8000' current-color='FF00FF00' " + attributes +
                                      ">" + Params(params) + "</step-sequencer>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("step-sequencer", fragment.Root(), "seq",
                                                                              mContext);
        std::unique_ptr<StepSequencer> sequencer(dynamic_cast<StepSequencer*>(component.get()));
        EXPECT_NE(sequencer, nullptr);
        component.release();
        sequencer->setSize(320, 100);
        for (int i = 0; i < sliders; ++i)
        {
            // Added twice: as a JUCE child, to be shown, and as a smart child, which is how Step
            // finds it again. Slider i writes parameter 100 + i.
            auto* slider = new Slider("step" + std::to_string(i + 1), SliderAttributes{}, &mGenerator,
                                      std::vector<std::uint32_t>{kFirstStep + static_cast<std::uint32_t>(i)});
            slider->setBounds(i * 20, 0, 18, 100);
            slider->SetBackgroundColour(juce::Colour(0xFF303030));
            slider->SetForegroundColour(juce::Colour(0xFF8080FF));
            sequencer->addAndMakeVisible(slider);
            sequencer->AddSmartChild(slider);
        }
        // Has to follow the loop, because the sliders don't exist yet while the registry creates
        // the sequencer.
        sequencer->UpdateAfterChildrenLoading();
        mParams.edits.clear();
        return sequencer;
    }
    // Covers errors from creation as well as those found once the sliders are added; "built" means
    // that neither stage threw.
    std::string Refusal(const std::string& attributes, int params, int sliders = kSteps)
    {
        try
        {
            Make(attributes, params, sliders);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // The index counts from 0 and relies on the sliders being the first smart children, in the
    // order in which Make adds them.
    SmartComponent* Step(StepSequencer& sequencer, int i)
    {
        return sequencer.GetSmartChildren()[static_cast<std::size_t>(i)].mChild.get();
    }
};

TEST_F(StepSequencerTest, LengthAndPlayStepFromTheirParameters)
{
    auto sequencer = Make();
    // The length runs from min-step to max-step: 4 + 0.5 * (16 - 4) = 10.
    mParams.SetFromHost(kLength, 0.5f);
    EXPECT_EQ(sequencer->GetLength(), 10);
    // The play step spans all 16 steps, not just the current length of 10, and 1.0 must stay on
    // the last index, 15. The entry for step 3 comes last on purpose of the colour checks below,
    // which need the play step there.
    const std::pair<float, int> plays[] = {{1.0f, 15}, {0.999f, 15}, {0.0f, 0}, {0.2f, 3}};
    for (const auto& [value, step] : plays)
    {
        mParams.SetFromHost(kPlay, value);
        EXPECT_EQ(sequencer->GetPlayStep(), step) << value;
    }
    // The play step shows in the current colour, an accented step in the accent colour.
    mParams.SetFromHost(kFirstAccent + 5, 1.0f);
    EXPECT_EQ(Step(*sequencer, 3)->GetForegroundColour(), juce::Colour(0xFF00FF00));
    EXPECT_EQ(Step(*sequencer, 5)->GetForegroundColour(), juce::Colour(0xFFFF8000));
    // Step 6 is neither played nor accented and so keeps the slider's own foreground.
    EXPECT_EQ(Step(*sequencer, 6)->GetForegroundColour(), juce::Colour(0xFF8080FF));
    // A linked step reaches the next one; a link on the last step changes nothing.
    mParams.SetFromHost(kFirstLink + 7, 1.0f);
    mParams.SetFromHost(kFirstLink + 15, 1.0f);
    // Widened from 18 to 20 pixels, the link closes the gap up to step 8. The last step has no
    // next one to reach, and removing the link must bring back the old width.
    EXPECT_EQ(Step(*sequencer, 7)->getWidth(), 20);
    EXPECT_EQ(Step(*sequencer, 15)->getWidth(), 18);
    mParams.SetFromHost(kFirstLink + 7, 0.0f);
    EXPECT_EQ(Step(*sequencer, 7)->getWidth(), 18);

    for (const auto& [w, h] : {std::pair{320, 100}, std::pair{640, 200}})
    {
        sequencer->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*sequencer);
        WidgetTest::SaveReference(image, "stepsequencer_" + std::to_string(w) + ".png");
        // Step 11 lies beyond the length of 10: covered by the first slider's disabled colour.
        const juce::Colour inactive = Step(*sequencer, 0)->GetDisabledColour();
        // At a width of 320 the points are x = 225, inside step 11, and x = 185, inside step 9,
        // the last one within the length. Both scale with the width.
        const juce::Colour covered(GuiTest::Pixel(image, w * 225 / 320, h / 4));
        const juce::Colour open(GuiTest::Pixel(image, w * 185 / 320, h / 4));
        EXPECT_NE(covered, open);
        // A fully transparent disabled colour would hide nothing, so the cover would not be
        // visible.
        EXPECT_GT(inactive.getAlpha(), 0);
    }
}

// Where the size rounds the steps' starts 20 or 21 pixels apart (steps of 20.4 pixels), linked
// steps are equally wide, reaching the next step without covering it.
TEST_F(StepSequencerTest, LinkedStepsAreEquallyWideWhereTheStepsLieUnevenly)
{
    auto sequencer = Make();
    // The starts become 0, 20, 41, 61, 82 and so on. The bounds are set before the links, so that
    // the linked widths are worked out from these uneven positions.
    for (int i = 0; i < kSteps; ++i)
        Step(*sequencer, i)->setBounds(juce::roundToInt(20.4 * i), 0, 18, 100);
    const std::vector<int> linked = {1, 2, 3, 9};
    for (const int i : linked)
        mParams.SetFromHost(kFirstLink + static_cast<std::uint32_t>(i), 1.0f);
    std::set<int> widths;
    for (const int i : linked)
    {
        const int width = Step(*sequencer, i)->getWidth();
        widths.insert(width);
        // Steps 1 and 3 have 21 pixels to the next start, steps 2 and 9 have 20. A width may equal
        // the distance or be one pixel less, so the one width that fits all four is 20.
        const int spacing = Step(*sequencer, i + 1)->getX() - Step(*sequencer, i)->getX();
        EXPECT_LE(width, spacing) << "step " << i << " covers the next one";
        EXPECT_GE(width, spacing - 1) << "step " << i << " stops short of the next one";
    }
    EXPECT_EQ(widths.size(), 1u) << ::testing::PrintToString(widths);
}

TEST_F(StepSequencerTest, ToolsDrawOverTheSteps)
{
    auto sequencer = Make();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Calls the sequencer's handlers directly, without the slider's own mouse handling, so the
    // writes seen here come from the sequencer alone. The event for the drag and release keeps the
    // press position next to the new one.
    auto drag = [&](int fromStep, float fromY, float toX, float toY, juce::ModifierKeys mods) {
        SmartComponent* step = Step(*sequencer, fromStep);
        const juce::MouseEvent down = WidgetTest::MouseAt(*step, 5, fromY, mods);
        sequencer->onSmartComponentMouseDown(step, down);
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent moved(source, {toX, toY}, mods, 0, 0, 0, 0, 0, step, step, juce::Time::getCurrentTime(),
                                     {5, fromY}, juce::Time::getCurrentTime(), 1, false);
        sequencer->onSmartComponentMouseDrag(step, moved);
        sequencer->onSmartComponentMouseUp(step, moved);
    };
    // A line from step 2 at 0.2 to step 6 at 1.0.
    sequencer->SelectTool(1);
    // Step 2 starts at x = 40, so 85 in its coordinates is 125 in the sequencer, which is step 6.
    // The line climbs from 0.2 to 1.0 over four steps, 0.2 for each.
    drag(2, 80, 85, 0, left);
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(mParams.values[kFirstStep + 2 + static_cast<std::uint32_t>(i)], expected[i], 1e-5) << i;
    // Draw: a drag above the top writes 1.0; left of the left edge writes nothing.
    sequencer->SelectTool(0);
    // y = -40 would give 1.4 and has to be limited to 1.0.
    drag(9, 50, 5, -40, left);
    EXPECT_FLOAT_EQ(mParams.values[kFirstStep + 9], 1.0f);
    mParams.edits.clear();
    drag(0, 50, -30, 50, left);
    // The press on step 0 only.
    EXPECT_EQ(std::count_if(mParams.edits.begin(), mParams.edits.end(),
                            [](const std::string& edit) { return edit.rfind("perform", 0) == 0; }),
              1);
    // The right button resets with the draw tool and gives the tool back at the release.
    drag(12, 10, 5, 10, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    // 0.5 is what a reset writes to a step, whatever the height of the pointer; drawing at y = 10
    // would have written 0.9.
    EXPECT_FLOAT_EQ(mParams.values[kFirstStep + 12], 0.5f);
    EXPECT_EQ(sequencer->GetTool(), 0);
    // Numbers that name no tool are ignored and leave the draw tool selected.
    for (int bad : {3, -1})
    {
        sequencer->SelectTool(bad);
        EXPECT_EQ(sequencer->GetTool(), 0);
    }
}

TEST_F(StepSequencerTest, MouseGesturesEditEachStepOnce)
{
    // The mouse goes to the pressed step slider, which passes it on to the sequencer; points are
    // in that slider's coordinates (steps 20 pixels apart, values (100 - y) / 100).
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    struct Case
    {
        const char* name;
        int tool, step;
        juce::ModifierKeys mods;
        juce::Point<float> down;
        std::vector<juce::Point<float>> drags;
        std::vector<std::string> writes;
    };
    // In the first case the drag to x = 65 on step 2 is x = 105 in the sequencer, step 5. Draw
    // writes only the step under the pointer and does not fill steps 3 and 4, which the jump
    // passed. The line tool writes step 2 at the press and once more as the start of its line.
    const Case cases[] = {
        {"draw across steps and back",
         0,
         2,
         left,
         {5, 80},
         {{65, 30}, {25, 60}},
         {"perform 102 0.2000", "perform 105 0.7000", "perform 103 0.4000"}},
        {"line over five steps",
         1,
         2,
         left,
         {5, 80},
         {{85, 0}},
         {"perform 102 0.2000", "perform 102 0.2000", "perform 103 0.4000", "perform 104 0.6000", "perform 105 0.8000",
          "perform 106 1.0000"}},
        {"right button resets",
         0,
         4,
         right,
         {5, 10},
         {{25, 10}, {45, 10}},
         {"perform 104 0.5000", "perform 105 0.5000", "perform 106 0.5000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto sequencer = Make();
        sequencer->SelectTool(c.tool);
        SmartComponent* step = Step(*sequencer, c.step);
        // Goes through the slider, unlike the direct calls above, so this also covers how the
        // slider and the sequencer share one gesture.
        step->mouseDown(WidgetTest::MouseAt(*step, c.down.x, c.down.y, c.mods));
        for (const juce::Point<float> at : c.drags)
            step->mouseDrag(WidgetTest::MouseFrom(*step, c.down, at, c.mods));
        step->mouseUp(WidgetTest::MouseFrom(*step, c.down, c.drags.back(), c.mods));
        EXPECT_TRUE(WidgetTest::WritesInsideGestures(mParams.edits));
        EXPECT_EQ(WidgetTest::Performs(mParams.edits), c.writes);
        // The right button switches to reset only while it is held, so the selected tool must be
        // back after the release.
        EXPECT_EQ(sequencer->GetTool(), c.tool);
    }
    // The pressed step's edit is its slider's; the sequencer opens the others and ends them
    // at the release, also when it is disabled or destroyed in the middle of the drag (the
    // pressed slider's own edit ends after them then).
    for (const char* loss : {"release", "disabled", "destroyed"})
    {
        SCOPED_TRACE(loss);
        auto sequencer = Make();
        SmartComponent* step = Step(*sequencer, 2);
        step->mouseDown(WidgetTest::MouseAt(*step, 5, 80, left));
        step->mouseDrag(WidgetTest::MouseFrom(*step, {5, 80}, {65, 30}, left));
        step->mouseDrag(WidgetTest::MouseFrom(*step, {5, 80}, {25, 60}, left));
        // Each step is begun when the pointer first reaches it, and nothing is ended while the
        // button is down.
        EXPECT_THAT(mParams.edits, ::testing::ElementsAre("begin 102", "perform 102 0.2000", "begin 105",
                                                          "perform 105 0.7000", "begin 103", "perform 103 0.4000"));
        // Leaves only the end entries for the checks below, where their order matters.
        mParams.edits.clear();
        // Converted to std::string so that the texts are compared and not the pointers.
        if (loss == std::string("release"))
        {
            step->mouseUp(WidgetTest::MouseFrom(*step, {5, 80}, {25, 60}, left));
            EXPECT_THAT(mParams.edits, ::testing::ElementsAre("end 102", "end 105", "end 103"));
            // A plain release ends the slider's edit first, the other way round from the two cases
            // checked after the branches.
            continue;
        }
        if (loss == std::string("disabled"))
        {
            // Disabling ends the sequencer's edits for 105 and 103 at once; the slider's edit for
            // 102 ends with the mouseUp that follows. In the destroyed case no mouseUp can be
            // sent, since step then points to a deleted slider.
            sequencer->setEnabled(false);
            step->mouseUp(WidgetTest::MouseFrom(*step, {5, 80}, {25, 60}, left));
        }
        else
            sequencer.reset();
        EXPECT_THAT(mParams.edits, ::testing::ElementsAre("end 105", "end 103", "end 102"));
    }
}

TEST_F(StepSequencerTest, EraseAndRandomizeWriteEachStepInItsOwnEdit)
{
    auto sequencer = Make();
    const auto call = [&](const std::string& name) {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(sequencer->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    };
    // EraseAll comes second, so that the check after the loop finds the erased value.
    for (const char* slot : {"Randomize", "EraseAll"})
    {
        SCOPED_TRACE(slot);
        mParams.edits.clear();
        call(slot);
        // Must stop the test if it fails, because the loop below indexes three entries for each
        // step: step 2 owns entries 6, 7 and 8.
        ASSERT_EQ(mParams.edits.size(), 3u * kSteps);
        for (int i = 0; i < kSteps; ++i)
        {
            const std::string id = std::to_string(kFirstStep + static_cast<std::uint32_t>(i));
            EXPECT_EQ(mParams.edits[3 * static_cast<std::size_t>(i)], "begin " + id);
            EXPECT_THAT(mParams.edits[3 * static_cast<std::size_t>(i) + 1], HasSubstr("perform " + id + " "));
            EXPECT_EQ(mParams.edits[3 * static_cast<std::size_t>(i) + 2], "end " + id);
            const float value = mParams.values[kFirstStep + static_cast<std::uint32_t>(i)];
            EXPECT_TRUE(value >= 0.0f && value < 1.0f) << i << " " << value;
        }
    }
    // Erasing gives the default 0.5, the same value as a reset with the mouse, and not 0.
    EXPECT_FLOAT_EQ(mParams.values[kFirstStep + 7], 0.5f);
}

TEST_F(StepSequencerTest, MalformedDescriptionsFailTheElement)
{
    struct Case
    {
        std::string attributes;
        int params, sliders;
        const char* text;
    };
    // The parameter count is 2 plus one for each step for links and again for accents: 2 + 16 + 16
    // = 34, or 18 with accents off. The first case passes 34 parameters for a single step and
    // still gets the message about the steps, so that check comes before the count of parameters.
    const Case cases[] = {
        {"max-step='1' min-step='1'", 34, 1, "Invalid number of steps, must be at least 2"},
        {"max-step='16' min-step='0'", 34, kSteps, "seq: min-step 0 outside 1..16"},
        {"max-step='16' min-step='17'", 34, kSteps, "seq: min-step 17 outside 1..16"},
        {"max-step='16' min-step='4'", 33, kSteps, "seq: 33 parameters for 34 (length, play step, links, accents)"},
        {"max-step='16' min-step='4' accent='0'", 17, kSteps, "seq: 17 parameters for 18 (length, play step, links)"},
        {"max-step='16' min-step='4'", 34, 15, "Incompatible number of steps and sliders in sequencer"},
        {"max-step='16' min-step='4' link='2'", 34, kSteps, "required 0 or 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(Refusal(c.attributes, c.params, c.sliders), HasSubstr(c.text));
    }
    // With links and accents off just length and play step remain, and min-step may equal
    // max-step.
    EXPECT_EQ(Refusal("max-step='16' min-step='16' link='0' accent='0'", 2), "built");
}

} // namespace
