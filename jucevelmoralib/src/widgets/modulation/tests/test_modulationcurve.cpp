/*
 * Drives the curve widget with synthetic mouse events and checks the parameter edits, then samples
 * its painting at two sizes. A press selects a point, drags move it and the release closes the
 * edit, so the recorded begin, perform and end entries show the gesture order. The expected
 * numbers follow from a 220 by 120 px widget in which 100 px of height span the range 0 to 1.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/modulation/modulationcurve.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;

class ModulationCurveTest : public WidgetTest::WidgetFixture
{
protected:
    std::unique_ptr<ModulationCurve> Make()
    {
        // Set before the curve is created, so the points have known places: start (0, 0), control
        // (0.5, 0.8), end (1, 1).
        mParams.values[1] = 0.0f;  // start level
        mParams.values[2] = 0.5f;  // control x
        mParams.values[3] = 0.8f;  // control y
        mParams.values[4] = 1.0f;  // end level
        // The order of the parameters gives their roles: start level, control x, control y, end
        // level.
        GuiTest::XmlFragment fragment(
            "<modulation-curve line-color='ff40e0a0' arrow-color='ff808080' background-color='ff101010'>"
            "<multiple_params param='1'/><multiple_params param='2'/><multiple_params param='3'/>"
            "<multiple_params param='4'/></modulation-curve>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("modulation-curve", fragment.Root(), "mc",
                                                                            mContext);
        std::unique_ptr<ModulationCurve> curve(dynamic_cast<ModulationCurve*>(created.release()));
        curve->setBounds(0, 0, 220, 120);
        return curve;
    }
};

TEST_F(ModulationCurveTest, AClickWritesThePointWithinRange)
{
    auto curve = Make();
    // Just below and left of the start point (0, 0): the raw pointer is outside 0..1.
    curve->mouseDown(MouseAt(*curve, 5, 117));
    // Points are numbered 1 for the start, 2 for the control and 3 for the end; -1 means none is
    // selected.
    ASSERT_EQ(curve->GetSelectedPoint(), 1);
    // The press itself already writes a value, inside a gesture that the release must end.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 1", "perform 1 0.0000"));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f) << "not below 0";
    // 60 px up is 0.6, and -0.07 + 0.6 = 0.53; counting from the clamped 0 would give 0.6.
    curve->mouseDrag(MouseAt(*curve, 5, 57));
    // From the raw press level (-0.07) up by half the height (0.6).
    EXPECT_NEAR(mParams.values[1], 0.53f, 0.005f);
    curve->mouseUp(MouseAt(*curve, 5, 57));
    EXPECT_EQ(mParams.edits.back(), "end 1");

    // Above the end point at level 1: clamped to 1.
    mParams.edits.clear();
    curve->mouseDown(MouseAt(*curve, 218, 5));
    ASSERT_EQ(curve->GetSelectedPoint(), 3);
    EXPECT_FLOAT_EQ(mParams.values[4], 1.0f);
    curve->mouseUp(MouseAt(*curve, 218, 5));

    // The control point follows both axes.
    mParams.edits.clear();
    const juce::Point<int> c = curve->ToPixels(0.5f, 0.8f);
    curve->mouseDown(MouseAt(*curve, static_cast<float>(c.x), static_cast<float>(c.y)));
    ASSERT_EQ(curve->GetSelectedPoint(), 2);
    // 400 px to the right leaves the widget, so x stops at 1, while 20 px down lowers y by about
    // 0.2.
    curve->mouseDrag(MouseAt(*curve, static_cast<float>(c.x + 400), static_cast<float>(c.y + 20)));
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f);
    EXPECT_LT(mParams.values[3], 0.8f);
    curve->mouseUp(MouseAt(*curve, 0, 0));

    mParams.edits.clear();
    // A press that hits no point must not open a gesture either.
    curve->mouseDown(MouseAt(*curve, 60, 20)); // far from every point
    EXPECT_EQ(curve->GetSelectedPoint(), -1);
    EXPECT_TRUE(mParams.edits.empty());
}

TEST_F(ModulationCurveTest, PaintedAtTwoSizes)
{
    auto curve = Make();
    for (const int scale : {1, 2})
    {
        curve->setBounds(0, 0, 220 * scale, 120 * scale);
        const juce::Image image = GuiTest::PaintToImage(*curve);
        WidgetTest::SaveReference(image, "modulationcurve_x" + std::to_string(scale) + ".png");
        EXPECT_EQ(image.getPixelAt(image.getWidth() - 4, 3), juce::Colour(0xff101010)) << "background";
        const juce::Point<int> end = curve->ToPixels(1.0f, 1.0f);
        const juce::Colour disc = image.getPixelAt(end.x, end.y);
        // A small tolerance around the line colour ff40e0a0, as blending may shift a channel
        // slightly.
        EXPECT_NEAR(disc.getGreen(), 0xe0, 3) << scale;
        EXPECT_NEAR(disc.getRed(), 0x40, 3) << scale;
        const juce::Point<int> axis = curve->ToPixels(0.3f, 0.5f);
        const juce::Colour arrow = image.getPixelAt(axis.x, axis.y);
        // Red above 0x40 excludes the background, which is also grey, and red equal to blue
        // excludes the curve's own green.
        EXPECT_GT(arrow.getRed(), 0x40) << scale;
        EXPECT_EQ(arrow.getRed(), arrow.getBlue()) << "grey";
    }
}

} // namespace
