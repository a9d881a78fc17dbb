// The waveform display: parameter dispatch, the five shapes, axes, sizes and bad input.

#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/waveforms/waveformdisplay.h"

#include "basictools/cexception.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;

// These ids must match the param attributes in Build's XML, because the fixture's model is
// addressed by them.
constexpr std::uint32_t kWave = 11;
constexpr std::uint32_t kPhase = 12;
constexpr std::uint32_t kOther = 13;

class WaveformDisplayTest : public WidgetTest::WidgetFixture
{
protected:
    // Goes through Create, so attributes and titles are parsed from XML rather than passed in. The
    // titles WaveForm and Phase are the keys the display dispatches on; Depth is an attached
    // parameter that it ignores.
    std::unique_ptr<WaveformDisplay> Build(const std::string& attributes = "")
    {
        GuiTest::XmlFragment fragment("<waveformdisplay " + attributes + ">"
                                      "<multiple_params param='11' title='WaveForm'/>"
                                      "<multiple_params param='12' title='Phase'/>"
                                      "<multiple_params param='13' title='Depth'/></waveformdisplay>");
        auto created = WaveformDisplay::Create(fragment.Root(), "wave", mContext);
        std::unique_ptr<WaveformDisplay> display(dynamic_cast<WaveformDisplay*>(created.release()));
        // The size has to be set before UpdateAfterChildrenLoading, which stores the current
        // height as reference. With 100 there, the line thickness scale is 1 at height 100 and 2
        // at height 200.
        display->setSize(200, 100);
        display->UpdateAfterChildrenLoading();
        return display;
    }
    // The first row from the top holding a pixel of the wave's red in the column.
    static int TopOfWave(const juce::Image& image, int x)
    {
        // The thresholds single out the stroke: the pure green axis fails the green limit, and the
        // faint fill under the wave, alpha 38 over a dark background, stays well below 100 in red.
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getRed() > 100 && image.getPixelAt(x, y).getGreen() < 60)
                return y;
        return -1;
    }
};

TEST_F(WaveformDisplayTest, ParametersChooseWaveAndPhaseByName)
{
    auto display = Build();
    struct Row
    {
        float value;
        int waveform;
    };
    // The value times 4 is truncated, not rounded: 0.24 gives 0.96 and so shape 0, while 0.25
    // gives exactly 1. Only 1.0 reaches shape 4.
    for (const Row row : {Row{0.24f, 0}, Row{0.25f, 1}, Row{0.5f, 2}, Row{0.75f, 3}, Row{1.0f, 4}})
    {
        mParams.values[kWave] = row.value;
        display->UpdateViewFromModel(kWave);
        EXPECT_EQ(display->GetWaveform(), row.waveform) << row.value;
    }
    mParams.values[kPhase] = 0.5f;
    display->UpdateViewFromModel(kPhase);
    EXPECT_FLOAT_EQ(display->GetPhase(), 0.5f);
    // Depth is attached, so it is found by id, but its name matches neither key and both fields
    // must keep their earlier values.
    mParams.values[kOther] = 0.9f;
    display->UpdateViewFromModel(kOther);
    EXPECT_EQ(display->GetWaveform(), 4);
    EXPECT_FLOAT_EQ(display->GetPhase(), 0.5f);
}

TEST_F(WaveformDisplayTest, RefreshOfAllAndUnknownIdsDoNotThrow)
{
    auto display = Build();
    mParams.values[kWave] = 0.25f;
    mParams.values[kPhase] = 0.3f;
    EXPECT_NO_THROW(display->UpdateViewFromModel(IViewControlled::kNoParam));
    EXPECT_EQ(display->GetWaveform(), 1) << "-1 refreshes every parameter";
    EXPECT_FLOAT_EQ(display->GetPhase(), 0.3f);
    // An id outside the map must only log a warning and leave the shape as it was.
    EXPECT_NO_THROW(display->UpdateViewFromModel(4242));
    EXPECT_EQ(CountMessages("parameter 4242 is not attached"), 1);
    EXPECT_EQ(display->GetWaveform(), 1);
}

TEST_F(WaveformDisplayTest, ShapesFollowTheLaws)
{
    float v = 0.0f;
    struct Row
    {
        int waveform;
        bool centred;
        float x;
        float expected;
    };
    // Some rows by hand: the centred triangle at 0 gives 4 x 0 - 1 = -1, and uncentred it starts
    // half a period later, at 3 - 4 x 0.5 = 1. The centred falling saw at 0.25 has e = 0.75, hence
    // 1 - 1.5 = -0.5.
    const Row rows[] = {
        {0, true, 0.25f, 1.0f},  {0, false, 0.25f, -1.0f}, {1, true, 0.0f, -1.0f}, {1, true, 0.5f, 1.0f},
        {1, false, 0.0f, 1.0f},  {2, true, 0.0f, 0.0f},    {2, false, 0.25f, -0.5f}, {3, true, 0.25f, -0.5f},
        {4, true, 0.25f, 1.0f},  {4, true, 0.75f, -1.0f},  {4, false, 0.25f, -1.0f},
    };
    for (const Row& row : rows)
    {
        ASSERT_TRUE(WaveformDisplay::SampleWave(row.waveform, row.centred, row.x, v));
        EXPECT_NEAR(v, row.expected, 1e-5) << row.waveform << " " << row.centred << " " << row.x;
    }
    // Shapes run from 0 to 4, so 5 is the first index refused.
    EXPECT_FALSE(WaveformDisplay::SampleWave(5, true, 0.0f, v));
    // Phase 0.5 of the centred sine starts at 0, falling: the line first rises on screen.
    ASSERT_TRUE(WaveformDisplay::SampleWave(0, true, 0.5f + 0.01f, v));
    // sin(2 pi x 0.51) is about -0.06, and a negative sample is drawn above the middle because y
    // grows downwards.
    EXPECT_LT(v, 0.0f);
}

TEST_F(WaveformDisplayTest, PaintsAxesAndWaveAtTwoSizes)
{
    // The two colours differ in red and green, so that a pixel can be told to belong to the wave
    // or to an axis.
    auto display = Build("wave-color='ffc00000' axis-color='ff00ff00'");
    display->SetBackgroundColour(juce::Colour(0xff1c2026));
    mParams.values[kWave] = 0.0f;
    display->UpdateViewFromModel(IViewControlled::kNoParam);
    for (const auto& [w, h] : {std::pair{200, 100}, std::pair{400, 200}})
    {
        // Only the size changes here; the reference height stays 100, so the second pass draws
        // with doubled thickness.
        display->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*display);
        // At a quarter period the wave lies at the bottom, leaving the axis bare.
        EXPECT_EQ(GuiTest::Pixel(image, w / 4, h / 2) & 0x00ffffffu, 0x0000ff00u) << "horizontal axis";
        // At half a period the sine crosses the middle, so row 3 of that column shows the bare
        // axis.
        EXPECT_EQ(GuiTest::Pixel(image, w / 2, 3) & 0x00ffffffu, 0x0000ff00u) << "vertical axis";
        // v = 1 maps 5 pixels above the bottom, v = -1 (three quarters) 5 pixels below the top;
        // the line is 6 x (height / reference height) thick.
        const int thickness = 6 * h / 100;
        // At height 100 the stroke is 6 thick and centred on row 5, so its top edge should be near
        // row 2; the accepted range is 1 to 5.
        const int top = TopOfWave(image, 3 * w / 4);
        EXPECT_GE(top, 5 - thickness / 2 - 1) << w;
        EXPECT_LE(top, 5) << w;
        EXPECT_GE(TopOfWave(image, w / 4), h - 5 - thickness / 2 - 1) << w;
        WidgetTest::SaveReference(image, "waveformdisplay_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
}

TEST_F(WaveformDisplayTest, UncentredHasNoVerticalAxisAndSmallOrZeroSizesAreSafe)
{
    auto display = Build("centered='0' axis-color='ff00ff00'");
    EXPECT_FALSE(display->IsCentred());
    juce::Image image = GuiTest::PaintToImage(*display);
    // Column 100 is width / 2, where a centred display would draw its vertical axis.
    EXPECT_NE(GuiTest::Pixel(image, 100, 3) & 0x00ffffffu, 0x0000ff00u);

    // Built at height 0 (reference height 0), then shown: no division by zero.
    display->setSize(0, 0);
    display->UpdateAfterChildrenLoading();
    // At height 10 the usable height (height - 10) is 0, so every sample lands on row 5 and the
    // wave becomes a flat line.
    display->setSize(50, 10);
    image = GuiTest::PaintToImage(*display);
    EXPECT_EQ(image.getWidth(), 50);
    // With no width there are no samples, and Paint has to return before it reads the first one.
    display->setSize(0, 0);
    EXPECT_NO_THROW(GuiTest::PaintToImage(*display));
}

TEST_F(WaveformDisplayTest, BadDescriptionsFailClearly)
{
    GuiTest::XmlFragment bad("<waveformdisplay param='11' centered='yes'/>");
    EXPECT_THROW(WaveformDisplay::Create(bad.Root(), "wave", mContext), Velmora::CException);
    try
    {
        // Two ids against one name: the constructor itself refuses this with std::runtime_error,
        // whereas the bad attribute above surfaces as CException.
        WaveformDisplay display("w", &mGenerator, {1, 2}, {"WaveForm"});
        FAIL();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The lists of param id and param name must have the same size");
    }
}

} // namespace
