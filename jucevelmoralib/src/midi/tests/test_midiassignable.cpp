// The learn record of a bound widget: its controller label, the overlay colour of each mode and
// what it paints.
#include "midilearnguisupport.h"

#include "basictools/cexception.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace MidiLearnTest;

// A minimal bound widget with a single parameter id. It passes itself as the component of its
// IViewControlled base, and its first entry holds the learn record that the tests examine.
class View : public SmartComponent, public IViewControlled
{
public:
    View(Generator& generator, std::uint32_t id)
        : SmartComponent("Knob")
        , IViewControlled(&generator, id, this)
    {
        // The label bounds expected below are worked out from this 60 by 50 size.
        setSize(60, 50);
    }
    void UpdateViewFromModel(std::uint32_t) override {}
    MidiAssignable& Learn() { return mEntries.front().mMidiAssignable; }
};

// Keeps the parameters, the generator and the manager together. Ids 7 and 8 can be assigned to a
// controller; id 9 can be mapped and automated but not assigned, so it takes the path without a
// label.
class AssignableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Assignments made by the tests go into the current configuration, so an empty one is
        // stored and selected first.
        mManager.SetMIDIConfig("Currently Used", MidiConfigRecord());
        mManager.SetCurrentMIDIConfig("Currently Used");
        mParams.assignable = {7, 8};
        mParams.mappable = {9};
        mParams.automatable = {9};
    }
    // Counts the direct children that carry the label's name. A child that is not a SmartComponent
    // fails the first cast, so its name is not asked for.
    int LabelCount(View& view)
    {
        int count = 0;
        for (juce::Component* child : view.getChildren())
            count += dynamic_cast<SmartComponent*>(child) != nullptr &&
                     dynamic_cast<SmartComponent*>(child)->GetName() == "MidiCCLabel";
        return count;
    }

    Params mParams;
    Generator mGenerator{mParams};
    Manager mManager;
};

// Follows one label from its creation through resizing, re-targeting and clearing. The same
// pointer is kept throughout, which shows that the label is updated in place.
TEST_F(AssignableTest, AnAssignableParameterGetsOneHiddenLabelThatFollowsItsParameter)
{
    // Channels are stored from 0 and shown from 1: controller 74 on channel 0 reads "74[1]", and
    // controller 1 on channel 15 reads "1[16]".
    ASSERT_TRUE(mManager.SetMIDICCAssigned(7, 74, 0));
    ASSERT_TRUE(mManager.SetMIDICCAssigned(8, 1, 15));
    View view(mGenerator, 7);
    view.InitMidiAssignables(&mManager, &view);
    MidiAssignable& learn = view.Learn();
    ASSERT_NE(learn.mCCLabel, nullptr);
    SmartComponent* label = learn.mCCLabel.get();
    EXPECT_EQ(label->GetName(), "MidiCCLabel");
    EXPECT_EQ(label->getParentComponent(), &view);
    EXPECT_EQ(view.getChildren().getLast(), label) << "topmost";
    EXPECT_FALSE(label->isVisible()) << "shown only while MIDI learn is on";
    // Light text on a dark band, its font growing with the widget between 11 and 18 pixels.
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 35, 60, 15));
    EXPECT_FLOAT_EQ(label->GetFont().getHeight(), 11.0f);
    view.setSize(80, 40);
    // The band ends at the widget's lower edge: 25 + 15 = 40 here, and 57 + 23 = 80 for the taller
    // widget below.
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 25, 80, 15)) << "it keeps to the bottom edge";
    view.setSize(80, 80);
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 57, 80, 23)) << "a widget at 200 %";
    EXPECT_FLOAT_EQ(label->GetFont().getHeight(), 17.0f);
    view.setSize(120, 200);
    // At a height of 200 the font has reached its upper limit of 18, just as 11 was the lower
    // limit at a height of 50.
    EXPECT_FLOAT_EQ(label->GetFont().getHeight(), 18.0f);
    view.setSize(60, 50);
    EXPECT_EQ(label->GetTextColour(), juce::Colours::white);
    EXPECT_GT(label->GetBackgroundColour().getAlpha(), 0x80) << "a band under the assignment";
    EXPECT_LT(label->GetBackgroundColour().getBrightness(), 0.2f);
    // Both flags start as true, so the checks below can pass only if the label really reports
    // false. Clicks then go through the label to the widget beneath it.
    bool self = true, children = true;
    label->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    EXPECT_EQ(label->GetText(), "74[1]");
    EXPECT_EQ(learn.mController, 74);
    EXPECT_EQ(learn.mChannel, 0);

    // Re-targeting the widget re-reads the assignment into the same label.
    label->setVisible(true);
    view.SetParamIdForIndex(0, 8);
    EXPECT_EQ(learn.mCCLabel.get(), label);
    EXPECT_EQ(LabelCount(view), 1);
    EXPECT_EQ(label->GetText(), "1[16]");
    EXPECT_FALSE(label->isVisible());

    // A controller and channel of -1 mean no assignment: the text and the band disappear while the
    // label object stays.
    learn.UpdateCCLabel(-1, -1);
    EXPECT_EQ(label->GetText(), "");
    EXPECT_TRUE(label->GetBackgroundColour().isTransparent()) << "no band without an assignment";
}

// Parameter 9 gets no label, so code that works on the learn record has to accept a null mCCLabel.
TEST_F(AssignableTest, ANotAssignableParameterHasNoLabelAndOnlyItsMappingTint)
{
    View view(mGenerator, 9);
    view.InitMidiAssignables(&mManager, &view);
    MidiAssignable& learn = view.Learn();
    EXPECT_FALSE(learn.mMidiAssignable);
    EXPECT_EQ(learn.mCCLabel, nullptr);
    EXPECT_EQ(LabelCount(view), 0);
    learn.mMidiLearnOn = true;
    EXPECT_EQ(learn.GetOverlayColour().getAlpha(), 0) << "no MIDI learn tint";
    // An update for a parameter that cannot be assigned leaves the record untouched, so the
    // controller keeps its -1.
    learn.UpdateCCLabel(3, 0);
    EXPECT_EQ(learn.mController, -1) << "ignored";
    learn.mMidiLearnOn = false;
    learn.mMapAssignOn = true;
    EXPECT_EQ(learn.GetOverlayColour(), juce::Colours::darkcyan.withAlpha(static_cast<juce::uint8>(0xD9)));
    // Selection replaces the mapping tint altogether: the colour turns from cyan to red and the
    // alpha falls from 0xD9 to 0x7F.
    learn.SetSelected(true);
    EXPECT_EQ(learn.GetOverlayColour(), juce::Colours::red.withAlpha(static_cast<juce::uint8>(0x7F)));
}

// Runs a table of flag combinations through GetOverlayColour. The rows also fix the priorities:
// MIDI learn is decided before mapping, and a selected mapping or the assignment target turns red.
TEST_F(AssignableTest, OverlayColourOfEachMode)
{
    // No tint is white with alpha 0, not black with alpha 0. The comparison covers all four
    // channels, so both would be invisible but not equal.
    const juce::Colour none = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0));
    const juce::Colour violet = juce::Colour(0x7F8A2BE2u);
    const juce::Colour red = juce::Colour(0x7FFF0000u);
    const juce::Colour cyanHalf = juce::Colour(0x7F008B8Bu);
    const juce::Colour cyanMapped = juce::Colour(0xD9008B8Bu);
    struct Case
    {
        const char* what;
        // The first three flags say what the parameter permits, the next three which mode is on,
        // and the last three describe the selection. The rows are filled by position, so a new
        // flag has to be added to all of them.
        bool assignable, mappable, automatable, learn, map, macro, selected, selection, target;
        // -1 stands for no controller. In learn mode this alone separates violet from red.
        std::int32_t controller;
        juce::Colour expected;
    };
    const Case cases[] = {
        {"no mode", true, true, true, false, false, false, false, false, false, -1, none},
        {"learn, unassigned", true, false, false, true, false, false, false, false, false, -1, violet},
        {"learn, assigned", true, false, false, true, false, false, false, false, false, 74, red},
        {"mapping, mappable", false, true, false, false, true, false, false, false, false, -1, cyanMapped},
        {"mapping, mappable, selected", false, true, false, false, true, false, true, false, false, -1, red},
        {"learn wins over mapping", true, true, false, true, true, false, true, false, false, -1, violet},
        {"macro, automatable, selecting", false, false, true, false, false, true, false, true, false, -1, cyanHalf},
        {"macro, automatable, the target", false, false, true, false, false, true, false, true, true, -1, red},
        {"macro, automatable, not selecting", false, false, true, false, false, true, false, false, false, -1, none},
        {"map, automatable, selecting", false, false, true, false, true, false, false, true, false, -1, cyanHalf},
    };
    SmartComponent owner("w");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new record for each row, so no flag carries over from the row before. It is filled by
        // hand, without a view or a label.
        MidiAssignable learn;
        learn.mOwner = &owner;
        learn.mManager = &mManager;
        learn.mMidiAssignable = c.assignable;
        learn.mMappable = c.mappable;
        learn.mAutomatable = c.automatable;
        learn.mMidiLearnOn = c.learn;
        learn.mMapAssignOn = c.map;
        learn.mMacroAssignOn = c.macro;
        learn.mSelected = c.selected;
        learn.mAssignSelectionActive = c.selection;
        learn.mIsMapAssignTarget = c.target;
        learn.mController = c.controller;
        EXPECT_EQ(learn.GetOverlayColour(), c.expected);
        // A disabled owner removes the tint whatever the row's flags are, and PaintOverlay then
        // reports that there is nothing to paint.
        owner.setEnabled(false);
        EXPECT_EQ(learn.GetOverlayColour(), none) << "disabled";
        juce::Image image(juce::Image::ARGB, 10, 10, true);
        juce::Graphics graphics(image);
        EXPECT_FALSE(learn.PaintOverlay(graphics)) << "disabled";
        // The owner is shared by all rows, so it has to be enabled again before the next one.
        owner.setEnabled(true);
    }
}

// PaintOverlay draws the selection frame itself but leaves the tint as the current colour of the
// graphics context. The widget then fills its own shape with it, and a true result tells it to do
// so.
TEST_F(AssignableTest, PaintOverlayFramesTheSelectionAndLeavesTheColourForTheWidget)
{
    // The parameter has a controller, so the tint expected at the end is the red of an assigned
    // one and not violet.
    ASSERT_TRUE(mManager.SetMIDICCAssigned(7, 1, 15));
    View view(mGenerator, 7);
    view.InitMidiAssignables(&mManager, &view);
    MidiAssignable& learn = view.Learn();
    juce::Image image(juce::Image::ARGB, 60, 50, true);
    {
        juce::Graphics graphics(image);
        EXPECT_FALSE(learn.PaintOverlay(graphics)) << "no mode on";
    }
    learn.mMidiLearnOn = true;
    learn.SetSelected(true);
    {
        juce::Graphics graphics(image);
        ASSERT_TRUE(learn.PaintOverlay(graphics));
        graphics.fillRect(10, 10, 10, 10); // what the widget does with the colour
    }
    // A light frame of two pixels on the widget's edge, readable on a dark panel.
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(1, 25), juce::Colours::white);
    // The pixel just inside the frame is still empty, which shows that PaintOverlay did not fill
    // the area.
    EXPECT_EQ(image.getPixelAt(2, 25).getAlpha(), 0) << "a frame of two pixels";
    const juce::Colour tint = image.getPixelAt(15, 15);
    // The image stores its colours multiplied by alpha, so reading them back can differ by a step
    // or two.
    EXPECT_NEAR(tint.getAlpha(), 0x7F, 1);
    EXPECT_NEAR(tint.getRed(), 255, 2) << "assigned: red";

    // A default record has neither pointer set, and PaintOverlay has to return before it uses one.
    MidiAssignable none;
    juce::Graphics graphics(image);
    EXPECT_FALSE(none.PaintOverlay(graphics)) << "no manager, no owner";
    EXPECT_THROW(view.InitMidiAssignables(&mManager, nullptr), Velmora::CException);
}

} // namespace
