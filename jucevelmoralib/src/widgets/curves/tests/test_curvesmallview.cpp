#include "curveviewtestsupport.h"

#include "jucevelmoralib/src/widgets/curves/curvesmallview.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace CurveViewTest;
using ::testing::HasSubstr;

constexpr int kPoints = 32; // half span 15.5

// The tracking value of a point index with a direction (+1, 0, -1).
float Tracking(int index, int direction)
{
    return static_cast<float>(index) / 15.5f - 1.0f + 100.0f * static_cast<float>(direction);
}

std::vector<float> Ramp(int n)
{
    std::vector<float> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<std::size_t>(i)] = -0.9f + 1.8f * static_cast<float>(i) / static_cast<float>(n - 1);
    return values;
}

class CurveSmallViewTest : public CurveFixture
{
protected:
    // Remanence rows of M floats for 32 voices, -1 where a row is not given.
    void SetRemanence(int steps, const std::map<int, std::vector<float>>& rows, std::size_t floats = 0)
    {
        std::vector<float> block(floats != 0 ? floats : static_cast<std::size_t>(32 * steps), -1.0f);
        for (const auto& [voice, row] : rows)
            for (std::size_t k = 0; k < row.size(); ++k)
                block[static_cast<std::size_t>(voice * steps) + k] = row[k];
        mParams.data[kRemanence] = Bytes(block);
    }
};

TEST_F(CurveSmallViewTest, QuantizationDrawsStairsOfFortyEightOverTheSteps)
{
    SetCurve(Ramp(48));
    mParams.discrete[kQuantization] = 9;
    struct Case
    {
        int index;
        int steps;
        int width; // points that show one value
    };
    for (const Case& c : {Case{1, 16, 3}, Case{4, 6, 8}, Case{7, 2, 24}, Case{0, 0, 1}, Case{8, 0, 1}})
    {
        mParams.values[kQuantization] = (static_cast<float>(c.index) + 0.5f) / 9.0f;
        auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Quantization"}, 480);
        view->UpdateViewFromModel(IViewControlled::kNoParam);
        EXPECT_EQ(view->GetQuantizationSteps(), c.steps) << c.index;
        const auto points = Vertices(view->GetCurvePath());
        ASSERT_EQ(points.size(), 49u) << "start and one point per curve point";
        for (int i = 0; i < 48; ++i)
        {
            const float expected = view->ValueY(Ramp(48)[static_cast<std::size_t>(i / c.width * c.width)]);
            EXPECT_FLOAT_EQ(points[static_cast<std::size_t>(i) + 1].y, expected) << "index " << c.index << " point " << i;
            EXPECT_FLOAT_EQ(points[static_cast<std::size_t>(i) + 1].x, static_cast<float>(i) * 10.0f);
        }
    }
}

TEST_F(CurveSmallViewTest, TrackingAgesFollowThePlayPositionAndItsWraps)
{
    SetCurve(std::vector<float>(kPoints, 0.0f));
    mParams.values[kTracking] = Tracking(10, 1);
    auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Tracking"});
    auto move = [&](float value) {
        mParams.values[kTracking] = value;
        view->UpdateViewFromModel(kTracking);
    };
    move(Tracking(10, 1)); // 0 -> 10 forwards: 0..10 fresh
    move(Tracking(20, 1));
    const std::vector<int>& ages = view->GetTrackingAges();
    ASSERT_EQ(ages.size(), static_cast<std::size_t>(kPoints));
    EXPECT_EQ(view->GetTrackingDirection(), 1);
    for (int i = 0; i < kPoints; ++i)
        EXPECT_EQ(ages[static_cast<std::size_t>(i)], i >= 10 && i <= 20 ? 0 : (i < 10 ? 1 : 2)) << i;

    // Forwards from 20 to 5 is a wrap: 20..31 and 0..4 become fresh.
    move(Tracking(5, 1));
    for (int i = 0; i < kPoints; ++i)
        EXPECT_EQ(ages[static_cast<std::size_t>(i)] == 0, i >= 20 || i < 5) << i;
    // Backwards from 5 to 2: 2..5.
    move(Tracking(2, -1));
    EXPECT_EQ(view->GetTrackingDirection(), -1);
    EXPECT_EQ(ages[2], 0);
    EXPECT_EQ(ages[5], 0);
    EXPECT_EQ(ages[6], 3);
    // Backwards from 2 to 28 is a wrap: 0..1 and 28..31.
    move(Tracking(28, -1));
    for (int i = 0; i < kPoints; ++i)
        EXPECT_EQ(ages[static_cast<std::size_t>(i)] == 0, i < 2 || i >= 28) << i;
    // Ages stop at 100.
    for (int k = 0; k < 150; ++k)
        move(Tracking(28, -1));
    EXPECT_EQ(ages[10], 100);
    EXPECT_EQ(ages[28], 0);

    // Without direction every point is fresh and the gradient is one opaque colour.
    move(0.5f);
    EXPECT_EQ(view->GetTrackingDirection(), 0);
    EXPECT_EQ(std::count(ages.begin(), ages.end(), 0), kPoints);
    EXPECT_EQ(view->GetTrackingGradient().getNumColours(), 2);
    EXPECT_EQ(view->GetTrackingGradient().getColour(1), juce::Colours::white);
}

TEST_F(CurveSmallViewTest, TrackingPositionsOutsideTheCurveAreClamped)
{
    SetCurve(std::vector<float>(kPoints, 0.0f));
    mParams.values[kTracking] = Tracking(10, 1);
    auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Tracking"});
    view->UpdateViewFromModel(kTracking);
    for (float far : {5.0f, 40.0f, -7.0f, std::nanf("")})
    {
        mParams.SetFromHost(kTracking, 100.0f + far);
        mParams.SetFromHost(kTracking, -100.0f + far);
    }
    mParams.SetFromHost(kTracking, 100.0f + 3.0f);
    const std::vector<int>& ages = view->GetTrackingAges();
    ASSERT_EQ(ages.size(), static_cast<std::size_t>(kPoints));
    EXPECT_EQ(ages.back(), 0) << "the far end is the last point";
    EXPECT_EQ(view->PositionToIndex(3.0f), kPoints - 1);
    EXPECT_EQ(view->PositionToIndex(-3.0f), 0);
}

TEST_F(CurveSmallViewTest, TrailsFadeByFourFifthsPerStepAtTwoSizes)
{
    SetCurve(std::vector<float>(kPoints, 0.0f)); // flat: every trail runs along the middle line
    mParams.values[kActive] = 0.0f;               // tracking bound but off: the curve itself is not drawn
    SetRemanence(3, {{0, {20.0f, 15.0f, 10.0f}}, {1, {0.0f, 3.0f, 2.0f}}, {2, {-1.0f, 9.0f, 8.0f}}});
    for (int scale : {1, 2})
    {
        auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Tracking", "Remanence", "Active"}, 320 * scale,
                                         100 * scale);
        view->UpdateViewFromModel(IViewControlled::kNoParam);
        ASSERT_EQ(view->GetTrailStepCount(), 3);
        ASSERT_EQ(view->GetTrailPaths().size(), 3u);
        EXPECT_TRUE(view->GetTrailPaths()[0].isEmpty()) << "the newest position has no trail";
        EXPECT_EQ(Vertices(view->GetDotPath()).size(), 1u) << "voices whose row starts with 0 or -1 have no dot";
        const juce::Rectangle<float> trail1 = view->GetTrailPaths()[1].getBounds();
        EXPECT_FLOAT_EQ(trail1.getX(), 150.0f * static_cast<float>(scale));
        EXPECT_FLOAT_EQ(trail1.getRight(), 200.0f * static_cast<float>(scale));

        // Painted at twice the size, the 1.5-pixel strokes cover whole pixels.
        juce::Image image(juce::Image::ARGB, view->getWidth() * 2, view->getHeight() * 2, true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(2.0f));
            view->Paint(g);
        }
        juce::Image shown(juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g(shown);
            g.fillAll(juce::Colours::black);
            g.drawImageAt(image, 0, 0);
        }
        WidgetTest::SaveReference(shown, "curvesmallview_trails_" + std::to_string(320 * scale) + ".png");
        const int y = view->getHeight(); // the middle line, doubled
        EXPECT_EQ(image.getPixelAt(175 * scale * 2, y).getAlpha(), 204) << "trail 1";
        EXPECT_EQ(image.getPixelAt(125 * scale * 2, y).getAlpha(), 163) << "trail 2";
        EXPECT_EQ(image.getPixelAt(250 * scale * 2, y).getAlpha(), 0) << "no curve while inactive";
    }
}

TEST_F(CurveSmallViewTest, RemanenceIndicesOutsideTheCurveAndShortBlocksDrawNothingWrong)
{
    SetCurve(std::vector<float>(kPoints, 0.0f));
    SetRemanence(3, {{0, {20.0f, 500.0f, 10.0f}},        // a step past the curve is skipped
                     {1, {1.0e9f, 4.0f, 3.0f}},           // so is a voice
                     {2, {12.0f, -5.0f, std::nanf("")}}, // and positions below 0 or not numbers
                     {3, {-3.0f, 2.0f, 1.0f}}});
    auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Remanence"});
    view->UpdateViewFromModel(IViewControlled::kNoParam);
    EXPECT_EQ(Vertices(view->GetDotPath()).size(), 2u) << "voices 0 and 2";
    const juce::Rectangle<float> trail2 = view->GetTrailPaths()[2].getBounds();
    EXPECT_FLOAT_EQ(trail2.getX(), 100.0f);
    EXPECT_FLOAT_EQ(trail2.getRight(), 200.0f) << "voice 0 walks back from 20 to 10";
    EXPECT_TRUE(view->GetTrailPaths()[1].isEmpty());
    for (const juce::Path& trail : view->GetTrailPaths())
        EXPECT_TRUE(trail.isEmpty() || juce::Rectangle<float>(0, 0, 320, 100).contains(trail.getBounds()));

    // The block shrinks below 32 rows of the steps taken at load: nothing is read from it.
    SetRemanence(3, {{0, {20.0f, 15.0f, 10.0f}}}, 32 * 3 - 1);
    view->UpdateViewFromModel(kRemanence);
    EXPECT_TRUE(view->GetTrailPaths().empty());
    EXPECT_TRUE(view->GetDotPath().isEmpty());
    EXPECT_GE(CountMessages("Data number incorrect"), 1);
}

TEST_F(CurveSmallViewTest, ColoursRolesAndRefusals)
{
    EXPECT_EQ(CurveSmallView::LightColour(juce::Colours::black).getARGB(), 0xFF484848u);
    EXPECT_EQ(CurveSmallView::LightColour(juce::Colours::white).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(CurveSmallView::LightColour(juce::Colour(0x80000000u)).getAlpha(), 0x80);

    SetCurve(Ramp(kPoints));
    auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Other"}, 320, 100, "color='ff204080'");
    EXPECT_EQ(view->GetMainColour().getARGB(), 0xFF204080u);
    EXPECT_EQ(CountMessages("Invalid param name for curve view"), 1);

    // Curve data of another size than at load: logged, nothing drawn.
    view->UpdateViewFromModel(kCurve);
    EXPECT_FALSE(view->GetCurvePath().isEmpty());
    SetCurve(Ramp(kPoints + 1));
    view->UpdateViewFromModel(kCurve);
    EXPECT_TRUE(view->GetCurvePath().isEmpty());
    EXPECT_EQ(CountMessages("Data number incorrect"), 1);

    try
    {
        Make<CurveSmallView>("curve-small-view", {"Tracking"});
        ADD_FAILURE() << "a view without curve was built";
    }
    catch (const std::exception& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Not curve param id for curve-small-view curve"));
    }
}

TEST_F(CurveSmallViewTest, TrackingGradientPicturesAtTwoSizes)
{
    std::vector<float> sine(kPoints);
    for (int i = 0; i < kPoints; ++i)
        sine[static_cast<std::size_t>(i)] = 0.8f * std::sin(static_cast<float>(i) * 0.4f);
    SetCurve(sine);
    mParams.values[kActive] = 1.0f;
    for (int scale : {1, 2})
    {
        mParams.values[kTracking] = Tracking(0, 1);
        auto view = Make<CurveSmallView>("curve-small-view", {"Curve", "Tracking", "Active"}, 320 * scale,
                                         80 * scale, "color='ff40c0ff'");
        for (int step = 0; step <= 24; ++step)
            mParams.SetFromHost(kTracking, Tracking(step, 1));
        juce::Image image(juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::black);
            view->Paint(g);
        }
        WidgetTest::SaveReference(image, "curvesmallview_tracking_" + std::to_string(320 * scale) + ".png");
        EXPECT_GT(view->GetTrackingGradient().getNumColours(), 2);
        // Behind the play position the curve is bright, ahead of it (old ages) it has faded.
        const float behind = view->GetTrackingGradient().getColourAtPosition(23.0 / kPoints).getFloatAlpha();
        const float ahead = view->GetTrackingGradient().getColourAtPosition(28.0 / kPoints).getFloatAlpha();
        EXPECT_GT(behind, ahead);
    }
}

} // namespace
