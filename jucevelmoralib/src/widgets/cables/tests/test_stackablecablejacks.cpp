/*
 * Tests jacks that count their own connections and draw a ring while shown. An output accepts
 * cables up to a maximum and an input accepts one. Connect returns the place the new cable takes,
 * CanConnect tells whether there is room, and Disconnect frees a place. The painting tests read
 * single pixels on and beside the ring.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/cables/stackablecableinput.h"
#include "jucevelmoralib/src/widgets/cables/stackablecableoutput.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;

// Adds nothing of its own; it gives the tests the builder context of the shared fixture under a
// separate suite name.
class StackableJackTest : public WidgetTest::WidgetFixture
{
};

TEST_F(StackableJackTest, AnOutputStacksUpToItsMaximumAndNeverBelowEmpty)
{
    // The maximum may be given as a named constant, which is looked up in the context when the
    // jack is created.
    mContext.mNumberConstants["MAX"] = 3;
    GuiTest::XmlFragment fragment("<stackable_cableoutput out-target='A' stack-max='MAX'/>");
    std::unique_ptr<StackableCableOutput> output(
        dynamic_cast<StackableCableOutput*>(StackableCableOutput::Create(fragment.Root(), "o", mContext).release()));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetStackMax(), 3);
    EXPECT_EQ(output->Connect(), 0);
    EXPECT_EQ(output->Connect(), 1);
    EXPECT_EQ(output->Connect(), 2);
    EXPECT_FALSE(output->CanConnect());
    output->Disconnect();
    EXPECT_TRUE(output->CanConnect());
    EXPECT_EQ(output->GetNbConnections(), 2);
    // Two cables are connected, so three of the five calls find nothing to remove. If the count
    // went below zero, the next Connect would not return 0.
    for (int i = 0; i < 5; ++i)
        output->Disconnect();
    EXPECT_EQ(output->GetNbConnections(), 0) << "a disconnect with nothing connected stops at empty";
    EXPECT_EQ(output->Connect(), 0);
}

TEST_F(StackableJackTest, AnInputHoldsOneCable)
{
    StackableCableInput input("i", 1, 2, -1, -1);
    EXPECT_TRUE(input.CanConnect());
    EXPECT_EQ(input.Connect(), 0);
    EXPECT_FALSE(input.CanConnect());
    EXPECT_EQ(input.GetNbConnections(), 1);
    input.Disconnect();
    EXPECT_TRUE(input.CanConnect());
    EXPECT_EQ(input.GetNbConnections(), 0);
}

TEST_F(StackableJackTest, RefusedDescriptions)
{
    GuiTest::XmlFragment oneParam("<stackable_cableinput param='1'/>");
    EXPECT_THROW(StackableCableInput::Create(oneParam.Root(), "i", mContext), CException);
    GuiTest::XmlFragment noTarget("<stackable_cableoutput stack-max='2'/>");
    EXPECT_THROW(StackableCableOutput::Create(noTarget.Root(), "o", mContext), CException);
    // An unfinished expression is refused instead of being read as 2.
    GuiTest::XmlFragment badMax("<stackable_cableoutput out-target='A' stack-max='2+'/>");
    EXPECT_THROW(StackableCableOutput::Create(badMax.Root(), "o", mContext), CException);
}

TEST_F(StackableJackTest, RingsArePaintedOnlyWhenShown)
{
    StackableCableInput input("i", 1, 2, -1, -1);
    StackableCableOutput output("o", "A", juce::Colour(0u), 1);
    for (const int size : {30, 60})
    {
        for (SmartComponent* jack : {static_cast<SmartComponent*>(&input), static_cast<SmartComponent*>(&output)})
        {
            jack->setSize(size, size);
            // The strong colour would be visible at the centre if a background were painted, in
            // the hidden as well as in the shown state.
            jack->SetBackgroundColour(juce::Colours::yellow);
        }
        input.SetShown(false);
        juce::Image hidden = GuiTest::PaintToImage(input);
        EXPECT_EQ(hidden.getPixelAt(size / 2, size / 2).getAlpha(), 0) << "no background either";
        // At both sizes this is the pixel the ring crosses once shown: 30 / 6 is 5, the same as 15
        // - 10.
        EXPECT_EQ(hidden.getPixelAt(size / 6, size / 2).getAlpha(), 0);

        input.SetShown(true);
        output.SetShown(true);
        output.SetHighlighted(true);
        const juce::Image in = GuiTest::PaintToImage(input);
        const juce::Image out = GuiTest::PaintToImage(output);
        WidgetTest::SaveReference(in, "stackable_in_" + std::to_string(size) + ".png");
        WidgetTest::SaveReference(out, "stackable_out_highlighted_" + std::to_string(size) + ".png");
        // The ring passes through (w / 2 - r, h / 2) with r = s / 3; its centre stays empty.
        const int left = size / 2 - size / 3;
        const juce::Colour ringIn = in.getPixelAt(left, size / 2);
        EXPECT_GT(ringIn.getRed(), 200) << size;
        EXPECT_LT(ringIn.getGreen(), 60) << size;
        // The tolerance accepts an alpha from 113 to 193, since the pixel may be partly covered by
        // the smooth edge of the ring.
        EXPECT_NEAR(ringIn.getAlpha(), 153, 40) << size;
        const juce::Colour ringOut = out.getPixelAt(left, size / 2);
        EXPECT_GT(ringOut.getGreen(), 200) << size;
        EXPECT_GT(ringOut.getRed(), 80) << "lightened towards white";
        EXPECT_EQ(in.getPixelAt(size / 2, size / 2).getAlpha(), 0) << size;
        EXPECT_EQ(in.getPixelAt(1, 1).getAlpha(), 0) << size;
    }
}

TEST_F(StackableJackTest, AWideJackCentresItsRingOnTheShortSide)
{
    StackableCableInput input("i", 1, 2, -1, -1);
    input.setSize(40, 20);
    input.SetShown(true);
    const juce::Image image = GuiTest::PaintToImage(input);
    // r = 6.67 around (20, 10), thickness 1.6.
    EXPECT_GT(image.getPixelAt(20, 3).getAlpha(), 60);
    // The short side of 20 sets the radius, so the ring crosses the middle row at 20 - 6.67 =
    // 13.33. Its outer edge is at about 12.5, which leaves pixel 8 empty; a radius taken from the
    // width would reach much further out.
    EXPECT_GT(image.getPixelAt(13, 10).getAlpha(), 60);
    EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(8, 10).getAlpha(), 0);
}

} // namespace
