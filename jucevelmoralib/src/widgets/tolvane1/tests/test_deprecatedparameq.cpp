/*
 * Builds param-eq editors from attribute strings, drives them with synthetic mouse events and
 * checks what they report, write and paint. The band values live in the fixture's mParams: a test
 * fills them through Band(), creates an editor with Make(), finds a handle's pixel with Handle()
 * and presses or drags there. What the editor sends back is logged as text in mParams.edits, which
 * the tests clear before the step they examine. mParams outlives the editor, so the entries made
 * while an editor is destroyed can still be read.
 */
#include "tolvane1testsupport.h"

#include "jucevelmoralib/src/widgets/tolvane1/deprecatedparameq.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Tolvane1Test::Count;
using Tolvane1Test::WritesInsideGestures;
using WidgetTest::MouseAt;
using WidgetTest::MouseFrom;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

class ParamEqTest : public WidgetTest::WidgetFixture
{
protected:
    // The default of 14 parameters covers the four bands: 3 + 4 + 4 + 3, as the middle two have a
    // Q as well.
    std::unique_ptr<DeprecatedParamEQ> Make(const std::string& attributes = "", int width = 400, int height = 200,
                                            int params = 14)
    {
        auto eq = Tolvane1Test::Make<DeprecatedParamEQ>(DirovirarizOV::UIBuilder::LegacyCreatorName("param-eq"),
                                                        "param-eq", "EQ", "color='FFFFC040' " + attributes,
                                                        Tolvane1Test::Params(params), mContext, width, height);
        // Chosen to differ from the colour attribute, so the pixel checks on the handles can tell
        // which of the two was used: they expect the attribute's FFFFC040.
        if (eq != nullptr)
            eq->SetForegroundColour(juce::Colour(0xFF4080FF));
        return eq;
    }
    // Returns the exception text of a failed build. An editor that does build is an unused
    // temporary and is gone before "accepted" is returned.
    std::string Refusal(const std::string& attributes, int params = 14)
    {
        try
        {
            Make(attributes, 400, 200, params);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    // Bands: frequency, gain, on (and Q for bands 2 and 3).
    void Band(int band, float frequency, float gain, float on, float q = 0.5f)
    {
        // First parameter id of each band, with bands counted from 1. Band 3 starts at 7, so its
        // frequency is 7, gain 8, Q 9 and on 10. Band 4 has no Q, ignores the q argument and puts
        // its on value at 11 + 2 = 13, the last id.
        static const int first[] = {0, 3, 7, 11};
        const std::uint32_t f = static_cast<std::uint32_t>(first[band - 1]);
        const bool peak = band == 2 || band == 3;
        mParams.values[f] = frequency;
        mParams.values[f + 1] = gain;
        if (peak)
            mParams.values[f + 2] = q;
        mParams.values[f + (peak ? 3 : 2)] = on;
    }
    // Pixel where the band's handle is expected. Gain 1 lies at the top margin and gain 0 a full
    // plot height lower, so gain 0.75 sits a quarter of the way down. The casts drop the fraction,
    // which can put the result almost a pixel off; checks on dragged values need a tolerance for
    // that. The editor's getters used here count bands from 0, unlike GetSelectedBand().
    juce::Point<int> Handle(DeprecatedParamEQ& eq, int band)
    {
        const int b = band - 1;
        return {static_cast<int>(eq.BandToX(eq.GetFrequencyValue(b), b)),
                static_cast<int>((1.0 - eq.GetGainValue(b)) * eq.PlotHeight() + eq.GetMargins().top)};
    }
    // Reads the selection while the button is still down. The result counts bands from 1 and is -1
    // when no handle was hit.
    int Press(DeprecatedParamEQ& eq, juce::Point<int> at, juce::ModifierKeys mods = kLeft)
    {
        eq.mouseDown(MouseAt(eq, static_cast<float>(at.x), static_cast<float>(at.y), mods));
        const int band = eq.GetSelectedBand();
        eq.mouseUp(MouseAt(eq, static_cast<float>(at.x), static_cast<float>(at.y), mods));
        return band;
    }
};

TEST_F(ParamEqTest, DescriptionsThatCannotBeDrawnAreBuildErrors)
{
    Png("pin.png", 20, 20, juce::Colours::orange);
    struct Case
    {
        std::string attributes;
        int params;
        const char* message;
    };
    // Two rows look alike but stop at different checks: 1500 / 1000 = 1.5 fails the factor of two,
    // while 40000 / 15000 is about 2.7, passes it and gets as far as the frequency table. No
    // attributes at all is a valid description, so the last row fails on its parameter count
    // alone.
    const std::vector<Case> cases = {
        {"min-freq='20'", 14, "One of the attributes (freq-min or freq-max) is not defined"},
        {"max-freq='20000'", 14, "One of the attributes (freq-min or freq-max) is not defined"},
        {"min-freq='0' max-freq='20000'", 14, "min-freq must be above 0"},
        {"min-freq='-20' max-freq='20000'", 14, "min-freq must be above 0"},
        {"min-freq='1000' max-freq='1500'", 14, "at least twice"},
        {"min-freq='15000' max-freq='40000'", 14, "no frequency table segment"},
        {"dB-lines='0'", 14, "dB-lines must be at least 1"},
        {"freq-lines='0'", 14, "freq-lines must be at least 1"},
        {"freq-lines='-3'", 14, "freq-lines must be at least 1"},
        {"pin-image='nothere.png'", 14, "Can't find image nothere.png for param-eq "},
        {"", 13, "14 parameters required, 13 given"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Refusal(c.attributes, c.params), HasSubstr(c.message)) << c.attributes;
    // The same attributes with usable values build, so the refusals above come from the values and
    // not from the attributes being present.
    EXPECT_EQ(Refusal("min-freq='20' max-freq='20000' pin-image='pin.png'"), "accepted");
}

TEST_F(ParamEqTest, HandlesArePickedWithinTheThresholdAndTiesKeepTheLowerBand)
{
    // Bands 1 and 2 share one spot to create the tie, band 3 stands apart and band 4 is off. It is
    // a lambda because the layout has to be restored after presses that hit.
    const auto bands = [this] {
        Band(1, 0.5f, 0.5f, 1.0f);
        Band(2, 0.5f, 0.5f, 0.3f); // any positive on value counts
        Band(3, 0.2f, 0.8f, 1.0f);
        Band(4, 0.8f, 0.3f, 0.0f);
    };
    bands();
    auto eq = Make();
    ASSERT_NE(eq, nullptr);
    // The threshold is a squared distance: 5 pixels give 25 and an offset of (3, 4) gives 9 + 16 =
    // 25, both within 30, while 6 pixels give 36 and miss.
    EXPECT_EQ(eq->PickThreshold(), 30);
    const juce::Point<int> shared = Handle(*eq, 1);
    struct Case
    {
        const char* label;
        juce::Point<int> at;
        int band;
    };
    const std::vector<Case> cases = {
        {"two handles on one spot: the lower band", shared, 1},
        {"5 pixels away", shared + juce::Point<int>(5, 0), 1},
        {"3, 4 pixels away", shared + juce::Point<int>(3, 4), 1},
        {"6 pixels away", shared + juce::Point<int>(6, 0), -1},
        {"band 3", Handle(*eq, 3), 3},
        {"an off band has no handle", Handle(*eq, 4), -1},
    };
    for (const Case& c : cases)
    {
        // A press moves the band to the press: every case starts from the same handles.
        bands();
        // bands() changes mParams behind the editor's back, so the editor has to take the values
        // over before the press.
        eq->UpdateViewFromModel(0);
        EXPECT_EQ(Press(*eq, c.at), c.band) << c.label;
    }

    Png("pin.png", 20, 20, juce::Colours::orange);
    auto pinned = Make("pin-image='pin.png'");
    ASSERT_NE(pinned, nullptr);
    // Squared again: 9 pixels give 81 and hit, 11 pixels give 121 and miss.
    EXPECT_EQ(pinned->PickThreshold(), 100);
    EXPECT_EQ(Press(*pinned, Handle(*pinned, 3) + juce::Point<int>(9, 0)), 3);
    bands();
    pinned->UpdateViewFromModel(0);
    EXPECT_EQ(Press(*pinned, Handle(*pinned, 3) + juce::Point<int>(11, 0)), -1);
}

TEST_F(ParamEqTest, DragsWriteTheBandInsideGesturesThatAlwaysClose)
{
    Band(1, 0.3f, 0.5f, 1.0f);
    Band(2, 0.6f, 0.5f, 1.0f, 0.4f);
    auto eq = Make();
    ASSERT_NE(eq, nullptr);
    const float top = static_cast<float>(eq->GetMargins().top);
    const float plot = static_cast<float>(eq->PlotHeight());

    // Left drag on the peak: frequency and gain, clamped above and below the plot.
    juce::Point<float> at = Handle(*eq, 2).toFloat();
    mParams.edits.clear();
    eq->mouseDown(MouseFrom(*eq, at, at));
    // 400 pixels is twice the editor's height, so the pointer leaves the plot whichever way it
    // goes. Id 4 is the gain of band 2 and id 3 its frequency.
    eq->mouseDrag(MouseFrom(*eq, at, at + juce::Point<float>(0, -400)));
    EXPECT_FLOAT_EQ(mParams.values[4], 1.0f);
    eq->mouseDrag(MouseFrom(*eq, at, at + juce::Point<float>(0, 400)));
    EXPECT_FLOAT_EQ(mParams.values[4], 0.0f);
    // A quarter of the plot below its top means a gain of 1 - 0.25 = 0.75. The x stays on the
    // handle's truncated pixel, so the frequency comes back only approximately.
    eq->mouseDrag(MouseFrom(*eq, at, {at.x, top + plot / 4.0f}));
    EXPECT_NEAR(mParams.values[4], 0.75f, 0.01f);
    EXPECT_NEAR(mParams.values[3], 0.6f, 0.02f) << "frequency follows x";
    eq->mouseUp(MouseFrom(*eq, at, {at.x, top + plot / 4.0f}));
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    // Three moves add no further begin: the press opens the gestures and they stay open until the
    // release. A peak has three of them, a shelf two, as the end counts below show.
    EXPECT_EQ(Count(mParams.edits, "begin"), 3);

    // Right drag on the peak: only Q, lowered by the dragged share of the plot height.
    at = Handle(*eq, 2).toFloat();
    mParams.edits.clear();
    eq->mouseDown(MouseFrom(*eq, at, at, kRight));
    EXPECT_FLOAT_EQ(mParams.values[5], 0.4f) << "a right press writes the unchanged Q";
    // 0.4 - 0.25 = 0.15. The next move spans the whole plot height, and as 0.4 - 1 would fall
    // below the range, Q stops at 0.
    eq->mouseDrag(MouseFrom(*eq, at, at + juce::Point<float>(0, plot * 0.25f), kRight));
    EXPECT_NEAR(mParams.values[5], 0.15f, 0.01f);
    eq->mouseDrag(MouseFrom(*eq, at, at + juce::Point<float>(0, plot), kRight));
    EXPECT_FLOAT_EQ(mParams.values[5], 0.0f);
    eq->mouseUp(MouseFrom(*eq, at, at, kRight));
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    for (const std::string& edit : mParams.edits)
    {
        // Tests whether the entry starts with "perform". The space after the 5 in the expected
        // text ends the id, so a longer number beginning with 5 would not match.
        if (edit.rfind("perform", 0) == 0)
        {
            EXPECT_THAT(edit, HasSubstr("perform 5 ")) << "nothing but Q";
        }
    }

    // A right drag on a shelf writes nothing.
    at = Handle(*eq, 1).toFloat();
    mParams.edits.clear();
    eq->mouseDown(MouseFrom(*eq, at, at, kRight));
    eq->mouseDrag(MouseFrom(*eq, at, at + juce::Point<float>(0, 50), kRight));
    eq->mouseUp(MouseFrom(*eq, at, at, kRight));
    // Counts writes instead of asking for an empty log, so gestures that open and close without a
    // write are accepted here.
    EXPECT_EQ(Count(mParams.edits, "perform"), 0);
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));

    // Disabled between press and release: the release still closes the gestures.
    at = Handle(*eq, 1).toFloat();
    mParams.edits.clear();
    eq->mouseDown(MouseFrom(*eq, at, at));
    eq->setEnabled(false);
    eq->mouseDrag(MouseFrom(*eq, at, at + juce::Point<float>(10, 10)));
    eq->mouseUp(MouseFrom(*eq, at, at + juce::Point<float>(10, 10)));
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    EXPECT_EQ(Count(mParams.edits, "end"), 2);
    // A disabled editor opens nothing.
    mParams.edits.clear();
    eq->mouseDown(MouseFrom(*eq, at, at));
    EXPECT_TRUE(mParams.edits.empty());
    eq->setEnabled(true);

    // Destroyed in the middle of a drag: the gestures close.
    mParams.edits.clear();
    eq->mouseDown(MouseFrom(*eq, at, at));
    eq.reset();
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    EXPECT_EQ(Count(mParams.edits, "end"), 2);
}

TEST_F(ParamEqTest, APlotWithoutAreaDrawsNothingAndIgnoresTheMouse)
{
    Band(1, 0.5f, 0.5f, 1.0f);
    // The side margins take 35 + 10 = 45 pixels, which leaves a 40 pixel wide editor a plot width
    // of -5. The second size runs out of height instead.
    for (const auto& [w, h] : {std::pair{40, 200}, std::pair{400, 15}})
    {
        auto eq = Make("", w, h);
        ASSERT_NE(eq, nullptr);
        EXPECT_TRUE(eq->GetLinePath().isEmpty());
        // A press where band 1's handle would sit.
        const juce::Point<float> at = Handle(*eq, 1).toFloat();
        mParams.edits.clear();
        eq->mouseDown(MouseAt(*eq, at.x, at.y));
        eq->mouseUp(MouseAt(*eq, at.x, at.y));
        EXPECT_TRUE(mParams.edits.empty()) << w << "x" << h;
        const juce::Image image = GuiTest::PaintToImage(*eq);
        // A pixel counts as soon as its ARGB value differs from 0, so even a faint background or
        // frame would fail the check.
        int inked = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                inked += GuiTest::Pixel(image, x, y) != 0 ? 1 : 0;
        EXPECT_EQ(inked, 0) << w << "x" << h;
    }
}

TEST_F(ParamEqTest, BoostsDrawAboveTheMiddleAndPaintAtTwoSizes)
{
    // Gain 0.5 is the flat middle: bands 1 and 3 boost, band 2 cuts and band 4 changes nothing.
    Band(1, 0.1f, 1.0f, 1.0f);
    Band(2, 0.45f, 0.3f, 1.0f, 0.2f);
    Band(3, 0.7f, 0.75f, 1.0f, 0.6f);
    Band(4, 0.9f, 0.5f, 1.0f);
    auto eq = Make("draw-glow='1' dB-lines='2' freq-lines='10'");
    ASSERT_NE(eq, nullptr);
    const float middle = static_cast<float>(eq->GetMargins().top) + static_cast<float>(eq->PlotHeight()) / 2.0f;
    // y grows downwards, so getY() is the highest point of the curve and getBottom() its lowest.
    const juce::Rectangle<float> curve = eq->GetLinePath().getBounds();
    EXPECT_LT(curve.getY(), middle - 30.0f) << "the shelf boost lies above the middle";
    EXPECT_GT(curve.getBottom(), middle + 5.0f) << "the cut of band 2 lies below it";
    const juce::Image small = GuiTest::PaintToImage(*eq);
    WidgetTest::SaveReference(small, "legacy_param_eq_400x200.png");
    // The band handles: filled circles in the colour.
    const juce::Point<int> handle = Handle(*eq, 3);
    EXPECT_EQ(GuiTest::Pixel(small, handle.x, handle.y), 0xFFFFC040u);
    eq->setSize(800, 300);
    EXPECT_EQ(eq->PlotWidth(), 800 - 35 - 10);
    const juce::Image large = GuiTest::PaintToImage(*eq);
    WidgetTest::SaveReference(large, "legacy_param_eq_800x300.png");
    // The handle's pixel depends on the plot size and has to be looked up again after the resize.
    const juce::Point<int> moved = Handle(*eq, 3);
    EXPECT_EQ(GuiTest::Pixel(large, moved.x, moved.y), 0xFFFFC040u);

    // Without the grid the margins shrink and no frame or labels are drawn.
    auto bare = Make("draw-grid='0'");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetMargins().left, 0);
    EXPECT_EQ(bare->GetMargins().top, 1);
    // 400 - 0 - 1: without the grid one pixel of margin is left at the right.
    EXPECT_EQ(bare->PlotWidth(), 399);
}

} // namespace
