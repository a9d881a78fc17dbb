/*
 * Checks the mapping between band values, frequencies and pixels, the drawn curve, and the axis
 * limits of LegacyEqResponse. Response() gives each case a fresh object with axis, margins, size,
 * bands and coefficients set, so a case changes just what it is about. Cases that draw call
 * ComputeCurvePaths() themselves and then look at the bounds or emptiness of the paths. A case
 * that alters bands computes the coefficients again before the paths.
 */
#include <gtest/gtest.h>

#include "jucevelmoralib/src/widgets/tolvane1/legacyeqresponse.h"

#include <cmath>

namespace {

using Velmora::JuceVelmoraLib::LegacyEqResponse;

// A grid-drawn response: margins 35, 10, 5, 14 around an 800 x 200 plot.
LegacyEqResponse Response(int minFrequency = 12, int maxFrequency = 20000)
{
    LegacyEqResponse response;
    response.SetAxis(minFrequency, maxFrequency);
    response.SetMargins({35, 10, 5, 14});
    // 845 - 35 - 10 leaves 800 pixels of plot width, and 219 - 5 - 14 leaves 200 of height.
    response.SetComponentSize(845, 219);
    for (int band = 0; band < 4; ++band)
        response.SetBand(band, 0.2f * static_cast<float>(band + 1), 0.5f, 0.3f, 1);
    response.ComputeCoefficients();
    return response;
}

TEST(LegacyEqResponse, FrequencyValuesFollowTheTable)
{
    struct Case
    {
        int minFrequency;
        float value;
        float hz;
    };
    // The same value 0 gives 20 Hz with a minimum of 12 but 130.105 Hz with a minimum of 20, so
    // the axis minimum takes part in the lookup. The value -0.5 must give the same 20 Hz as 0,
    // which pins the clamp at the low end.
    for (const Case& c : {Case{12, 0.5f, 2018.0f}, Case{12, 0.0f, 20.0f}, Case{12, 1.0f, 20000.0f},
                          Case{12, -0.5f, 20.0f}, Case{12, 0.1f, 130.105f}, Case{20, 0.0f, 130.105f},
                          Case{20, 1.0f, 20000.0f}})
        EXPECT_NEAR(Response(c.minFrequency).NormalizedToFrequency(c.value), c.hz, 1e-3)
            << c.minFrequency << " " << c.value;
}

TEST(LegacyEqResponse, PixelsAndFrequencyValuesInvertEachOther)
{
    LegacyEqResponse r = Response();
    EXPECT_EQ(r.FrequencyToX(12.0), 35.0);
    // Pixel 20 lies inside the left margin of 35, so the result is held at 0 instead of going
    // negative.
    EXPECT_EQ(r.XToNormalized(20.0, 0), 0.0) << "left of the plot";
    // With an exact quotient the pixel of the maximum is 1; 20000 / 12 is truncated to 1666.
    const LegacyEqResponse exact = Response(20);
    EXPECT_EQ(exact.XToNormalized(exact.FrequencyToX(20000.0), 0), 1.0);
    EXPECT_NEAR(r.XToNormalized(r.FrequencyToX(20000.0), 0), 1.0, 1e-3);
    // The bound 0.96 rather than 0.95 keeps the last step, 0.95, in the loop although the float
    // sum is not exact.
    for (float v = 0.05f; v < 0.96f; v += 0.05f)
    {
        const double x = r.BandToX(v, 1);
        const double back = r.XToNormalized(x, 1);
        // One pixel of the axis is worth at most this much value.
        const double perPixel = std::abs(r.XToNormalized(x + 1.0, 1) - back) + 1e-9;
        EXPECT_LE(std::abs(back - v), perPixel) << v;
    }
    // A band with its own range maps values 0 and 1 to its own ends, here the pixels of 100 Hz and
    // 1000 Hz on the shared axis.
    r.SetBandRange(2, 100, 1000);
    EXPECT_EQ(r.BandToX(1.0f, 2), r.FrequencyToX(1000.0));
    EXPECT_EQ(r.BandToX(0.0f, 2), r.FrequencyToX(100.0));
    EXPECT_EQ(r.BandToX(1.0f, 1), r.FrequencyToX(20000.0)) << "the other bands keep the plain axis";
}

TEST(LegacyEqResponse, CurveIsFlatAtGainHalfAndShowsAShelfBoost)
{
    LegacyEqResponse flat = Response();
    flat.ComputeCurvePaths();
    const float middle = 5.0f + 200.0f / 2.0f;
    const juce::Rectangle<float> bounds = flat.GetLinePath().getBounds();
    EXPECT_FLOAT_EQ(bounds.getY(), middle);
    EXPECT_FLOAT_EQ(bounds.getHeight(), 0.0f);
    EXPECT_GT(bounds.getWidth(), 780.0f);

    // Band 1 at +20 dB, the others off (band 2 boosted but off changes nothing).
    LegacyEqResponse shelf = Response();
    shelf.SetBand(0, 0.1f, 1.0f, 0.0f, 1);
    shelf.SetBand(1, 0.5f, 1.0f, 0.5f, 0);
    shelf.SetBand(2, 0.5f, 0.5f, 0.5f, 0);
    shelf.SetBand(3, 0.5f, 0.5f, 0.5f, 0);
    shelf.ComputeCoefficients();
    shelf.ComputeCurvePaths();
    const float quarter = 200.0f / 4.0f;
    // Screen y grows downwards, so the level is passed with its sign turned. A boost of 20 dB has
    // to rise a quarter of the plot, 50 pixels, from the middle at 105 to 55.
    EXPECT_NEAR(shelf.LevelToY(-20.0 * std::log10(shelf.TotalMagnitude(20.0))), middle - quarter, 0.5);
    EXPECT_NEAR(shelf.LevelToY(-20.0 * std::log10(shelf.TotalMagnitude(15000.0))), middle, 0.5);
    const juce::Rectangle<float> shelfBounds = shelf.GetLinePath().getBounds();
    EXPECT_NEAR(shelfBounds.getY(), middle - quarter, 0.5);
    EXPECT_NEAR(shelfBounds.getBottom(), middle, 0.5);
}

TEST(LegacyEqResponse, AxesThatWouldDivideByZeroAreRefused)
{
    struct Case
    {
        int minFrequency, maxFrequency;
        const char* message;
    };
    // Each case names a part of the expected message, so an axis refused for another reason fails
    // too. For 1000 to 1500 the ratio is 1.5, below the required factor of two.
    for (const Case& c : {Case{0, 20000, "min-freq must be above 0"}, Case{-5, 20000, "min-freq must be above 0"},
                          Case{1000, 1500, "at least twice"}, Case{15000, 40000, "no frequency table segment"},
                          Case{5, 15, "no frequency table segment"}})
    {
        try
        {
            LegacyEqResponse::CheckAxis(c.minFrequency, c.maxFrequency);
            // This failure is not fatal, so the remaining cases still run when one axis is wrongly
            // accepted.
            ADD_FAILURE() << c.minFrequency << " " << c.maxFrequency << " accepted";
        }
        catch (const std::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_NO_THROW(LegacyEqResponse::CheckAxis(20, 20000));
    EXPECT_NO_THROW(LegacyEqResponse::CheckAxis(12, 200));
}

TEST(LegacyEqResponse, APlotWithoutAreaHasNoPaths)
{
    LegacyEqResponse r = Response();
    // The margins take 45 pixels of width, so a width of 40 leaves -5; the height of 19 used below
    // leaves exactly 0. Both must give empty paths.
    r.SetComponentSize(40, 219);
    r.ComputeCurvePaths();
    EXPECT_TRUE(r.GetLinePath().isEmpty());
    EXPECT_TRUE(r.GetFillPath().isEmpty());
    r.SetComponentSize(845, 19);
    r.ComputeCurvePaths();
    EXPECT_TRUE(r.GetLinePath().isEmpty());
}

} // namespace
