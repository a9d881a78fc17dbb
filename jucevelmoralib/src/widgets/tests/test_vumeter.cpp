// The level meter: its dB display scale, the falling maximum and the peak marker, painting of
// the level area and the images it looks for.

#include "paneltestsupport.h"

#include "jucevelmoralib/src/widgets/labels/paramtextdisplay.h"
#include "jucevelmoralib/src/widgets/indicators/vumeter.h"

#include "basictools/cexception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PanelTest;
using Velmora::JuceVelmoraLib::ParamTextDisplay;
using Velmora::JuceVelmoraLib::VuMeter;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

// Amplitude 1 is 0 dB and each 20 dB is a factor of ten. An amplitude of 0.1 is therefore -20 dB,
// which the meter shows at 0.5; this is why the tests below use 0.1 for half a meter.
float FromDb(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

class VuMeterTest : public GuiTest::LoggedTest
{
protected:
    // Create hands back a pointer to a base type, and the static_cast is not checked at run time,
    // so this relies on VuMeter::Create making a VuMeter. The generator is put into the context
    // first because the param attribute is bound during creation.
    std::unique_ptr<VuMeter> Meter(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        mContext.mParamControllerGenerator = &mGenerator;
        auto component = VuMeter::Create(fragment.Root(), "meter", mContext);
        return std::unique_ptr<VuMeter>(static_cast<VuMeter*>(component.release()));
    }

    // The order matters: the generator is built from the parameters and the context points to the
    // generator. Members are destroyed in reverse, so nothing outlives what it refers to.
    Parameters mParameters;
    Generator mGenerator{mParameters};
    UIBuilderContext mContext;
};

TEST_F(VuMeterTest, DisplayScaleMeetsItsAnchors)
{
    // The scale is made of straight segments in dB, flat at zero up to -70. The last one rises
    // 0.25 over 10 dB and goes on above full level: amplitude 2 is 6.0206 dB, and 1 + 6.0206 x
    // 0.025 = 1.150515. The result is not limited to 1, so whoever draws it must do that.
    const std::vector<std::pair<double, float>> anchors = {{-80.0, 0.0f}, {-70.0, 0.0f}, {-60.0, 0.05f},
                                                           {-50.0, 0.075f}, {-40.0, 0.15f}, {-30.0, 0.3f},
                                                           {-20.0, 0.5f}, {-10.0, 0.75f}, {0.0, 1.0f},
                                                           {6.0206, 1.150515f}};
    for (const auto& [db, y] : anchors)
        EXPECT_NEAR(VuMeter::MapAmplitude(FromDb(db)), y, 2e-5f) << db << " dB";
    // Zero and negative amplitudes have no logarithm and must give an empty meter instead of an
    // infinity or NaN.
    EXPECT_EQ(VuMeter::MapAmplitude(0.0f), 0.0f);
    EXPECT_EQ(VuMeter::MapAmplitude(-1.0f), 0.0f);
    // Continuous across every segment bound and rising.
    float previous = 0.0f;
    // The steepest segments rise 0.025 per dB, so a step of 0.1 dB moves the result by at most
    // about 0.0025. The limit of 0.01 therefore leaves room for rounding but catches a jump where
    // two segments meet.
    for (double db = -69.9; db <= 0.0; db += 0.1)
    {
        const float y = VuMeter::MapAmplitude(FromDb(db));
        EXPECT_GE(y, previous) << db;
        EXPECT_LT(y - previous, 0.01f) << db;
        previous = y;
    }
    // The index is the level times the frame count, rounded down and kept within the frames: 0.55
    // x 10 gives 5, and 1.5 stops at 9. Without frames it is 0, so a caller must check the count
    // before using it.
    EXPECT_EQ(VuMeter::FrameIndex(0, 0.5f), 0);
    EXPECT_EQ(VuMeter::FrameIndex(10, 0.55f), 5);
    EXPECT_EQ(VuMeter::FrameIndex(10, 1.5f), 9);
    EXPECT_EQ(VuMeter::FrameIndex(10, -0.5f), 0);
}

TEST_F(VuMeterTest, FallingMaximumEmptiesInTenSteps)
{
    auto meter = Meter(R"(<vumeter param="7" time-to-zero="400"/>)");
    EXPECT_TRUE(meter->isTimerRunning());
    // The change shows the maximum and already takes the first tenth off, so the level reads 0.9
    // before any tick.
    mParameters.Change(7, 1.0f);
    // Written without a notification, so the later ticks find a silent parameter and the fall is
    // not started again by the old value 1.0.
    mParameters.values[7] = 0.0f;
    std::vector<float> levels{meter->GetLevel()};
    for (int tick = 0; tick < 10; ++tick)
    {
        meter->timerCallback();
        levels.push_back(meter->GetLevel());
    }
    // The readings run from 0.9 down to 0 in tenths and the tenth tick adds one more zero, which
    // is compared exactly below: the end of the fall must not leave a rounding rest. A negative
    // counter then marks the meter as idle.
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
        EXPECT_NEAR(levels[i], 0.9f - 0.1f * static_cast<float>(i), 1e-5f) << i;
    EXPECT_EQ(levels.back(), 0.0f);
    EXPECT_LT(meter->GetCounter(), 0);
    const int repaints = meter->GetRepaintRequests();
    meter->timerCallback();
    EXPECT_EQ(meter->GetRepaintRequests(), repaints) << "nothing moves, nothing repaints";

    // A higher value during a fall is shown at once and falls from there.
    mParameters.Change(7, 0.1f); // half the meter
    EXPECT_NEAR(meter->GetLevel(), 0.45f, 1e-5f);
    // Amplitude 0.01 is -40 dB and would show as 0.15. It is below the falling level, so the fall
    // goes on undisturbed.
    mParameters.values[7] = 0.01f; // lower: ignored while falling
    meter->timerCallback();
    EXPECT_NEAR(meter->GetLevel(), 0.40f, 1e-5f);
}

TEST_F(VuMeterTest, PeakHoldsThenFallsTowardTheLevel)
{
    auto meter = Meter(R"(<vumeter param="7" show-peak="1" time-show-peak="400" time-to-zero="400"/>)");
    mParameters.Change(7, 1.0f);
    EXPECT_FLOAT_EQ(meter->GetPeak(), 1.0f);
    // In peak mode the bar follows the value down at once, with no fall of its own; only the
    // marker stays behind at 1.0.
    mParameters.Change(7, 0.1f);
    EXPECT_NEAR(meter->GetLevel(), 0.5f, 1e-5f) << "the bar shows the current value";
    for (int tick = 0; tick < 7; ++tick)
    {
        meter->timerCallback();
        EXPECT_FLOAT_EQ(meter->GetPeak(), 1.0f) << "held at tick " << tick;
    }
    float previous = meter->GetPeak();
    // Two hundred ticks are far more than the hold and the fall need. On the way the marker may
    // neither rise nor drop below the bar, and it must end within 0.01 of the bar without pulling
    // it along.
    for (int tick = 0; tick < 200; ++tick)
    {
        meter->timerCallback();
        EXPECT_LE(meter->GetPeak(), previous);
        EXPECT_GE(meter->GetPeak(), meter->GetLevel() - 1e-5f);
        previous = meter->GetPeak();
    }
    EXPECT_LT(previous, 0.51f);
    EXPECT_NEAR(meter->GetLevel(), 0.5f, 1e-5f);
}

TEST_F(VuMeterTest, BallisticsAttributes)
{
    // Each attribute asks for its own way of coming down, so the settings reader refuses the pair
    // instead of choosing one.
    GuiTest::XmlFragment both(R"(<vumeter param="1" show-peak="1" go-back-to-zero="1"/>)");
    try
    {
        VuMeter::ReadSettings(both.Root(), mContext);
        FAIL() << "exclusive ballistics accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("vumeter: go-back-to-zero and show-peak are exclusive."),
                  std::string::npos);
    }
    // The falling maximum is on when neither attribute is given, as the time-to-zero test relies
    // on; asking for the peak alone has to switch it off, or this element would meet the same
    // error as the pair above.
    GuiTest::XmlFragment peakOnly(R"(<vumeter param="1" show-peak="1" peak-cursor-size="5"/>)");
    const VuMeter::Settings settings = VuMeter::ReadSettings(peakOnly.Root(), mContext);
    EXPECT_FALSE(settings.goBackToZero);
    EXPECT_TRUE(settings.showPeak);
    EXPECT_EQ(settings.peakCursorSize, 5);
    GuiTest::XmlFragment plain(R"(<vumeter param="1" go-back-to-zero="0" horizontal="1"/>)");
    const VuMeter::Settings still = VuMeter::ReadSettings(plain.Root(), mContext);
    EXPECT_FALSE(still.goBackToZero);
    EXPECT_FALSE(still.vertical);
    // With neither a fall nor a peak nothing moves between value changes, so no timer may run.
    EXPECT_FALSE(Meter(R"(<vumeter param="1" go-back-to-zero="0"/>)")->isTimerRunning());
}

TEST_F(VuMeterTest, MeterWithoutImagesFillsItsLevelArea)
{
    for (const bool horizontal : {false, true})
    {
        auto meter = Meter(std::string(R"(<vumeter param="7" go-back-to-zero="0" horizontal=")") +
                           (horizontal ? "1" : "0") + "\"/>");
        meter->setSize(horizontal ? 100 : 10, horizontal ? 10 : 100);
        meter->SetBackgroundColour(juce::Colours::red);
        mParameters.Change(7, 0.1f); // half
        const juce::Image image = GuiTest::PaintToImage(*meter);
        // Turns a distance from the empty end into a pixel: from the left for a horizontal meter
        // and from the bottom for a vertical one, where y runs downward. Half a meter is 50
        // pixels, so 45 must be filled and 60 still transparent.
        const auto at = [&](int along) {
            return horizontal ? GuiTest::Pixel(image, along, 5) : GuiTest::Pixel(image, 5, 99 - along);
        };
        EXPECT_EQ(at(10), juce::Colours::red.getARGB()) << horizontal;
        EXPECT_EQ(at(45), juce::Colours::red.getARGB()) << horizontal;
        EXPECT_EQ(juce::Colour(at(60)).getAlpha(), 0) << horizontal;
        // Amplitude 2 maps to about 1.15, so the painting has to limit it; the pixel checked is
        // the very last one at the full end.
        mParameters.Change(7, 2.0f); // louder than full: drawn full
        const juce::Image full = GuiTest::PaintToImage(*meter);
        EXPECT_EQ(horizontal ? GuiTest::Pixel(full, 99, 5) : GuiTest::Pixel(full, 5, 0), juce::Colours::red.getARGB());
        // This pass's meter is destroyed at the end of the loop body, and the next pass binds a
        // new one to the same parameter 7, so the old view is dropped first.
        mParameters.views.clear();
    }
}

TEST_F(VuMeterTest, PeakMarkerIsDrawnAboveTheBar)
{
    auto meter = Meter(R"(<vumeter param="7" show-peak="1" peak-cursor-size="10"/>)");
    meter->setSize(10, 100);
    // Called after setSize, since the cursor size in pixels is turned into a share of the meter's
    // length.
    meter->UpdateAfterChildrenLoading(); // cursor: 10 of 100 pixels
    meter->SetBackgroundColour(juce::Colours::red);
    mParameters.Change(7, 1.0f);
    mParameters.Change(7, 0.1f); // bar at half, marker held at the top
    const juce::Image image = GuiTest::PaintToImage(*meter);
    EXPECT_EQ(GuiTest::Pixel(image, 5, 5), juce::Colours::red.getARGB()) << "marker";
    EXPECT_EQ(juce::Colour(GuiTest::Pixel(image, 5, 30)).getAlpha(), 0) << "between marker and bar";
    EXPECT_EQ(GuiTest::Pixel(image, 5, 80), juce::Colours::red.getARGB()) << "bar";
}

TEST_F(VuMeterTest, StripLooksForItsPeakImagesAfterTheForeground)
{
    const std::string folder = mDir.Path();
    for (int n = 1; n <= 4; ++n)
        GuiTest::WritePng(folder + "/bar" + std::to_string(n) + ".png", 10, 40, juce::Colours::green);
    auto meter = Meter("<vumeter param=\"7\" go-back-to-zero=\"0\" fg-image=\"" + folder +
                       "/bar.png\" image-nb=\"4\"/>");
    // No peak-image is given, so the last foreground frame serves as the peak image and no
    // segments are made.
    EXPECT_EQ(meter->GetPeakImagePath(), folder + "/bar4.png");
    EXPECT_TRUE(meter->GetPeakSegments().empty());
    mParameters.Change(7, 0.11f); // 0.52 of 4 frames: index 2
    // Frames are numbered from 1 like the files, so index 2 is frame 3. At full level 1.0 x 4
    // would be index 4; it stops at 3, which is frame 4.
    EXPECT_EQ(meter->GetLevelFrame(), 3) << "the frame of the new value, without waiting for a tick";
    mParameters.Change(7, 1.0f);
    EXPECT_EQ(meter->GetLevelFrame(), 4);
    mParameters.views.clear();

    // A peak strip: segments stacked from the top frame down, overlapping by two pixels.
    for (int n = 1; n <= 3; ++n)
        GuiTest::WritePng(folder + "/peak" + std::to_string(n) + ".png", 10, 10, juce::Colours::blue);
    // The XML gives no number of peak images; the three segments come from the numbered files,
    // which therefore have to exist before the meter is created.
    auto stacked = Meter("<vumeter param=\"7\" show-peak=\"1\" fg-image=\"" + folder +
                         "/bar.png\" image-nb=\"4\" peak-image=\"" + folder + "/peak.png\" peak-image-overlap=\"2\"/>");
    const auto& segments = stacked->GetPeakSegments();
    ASSERT_EQ(segments.size(), 3u);
    // Lengths 10 each; positions 0 (segment 2), 8 (segment 1), 16 (segment 0); total 26.
    EXPECT_NEAR(segments[2].position, 0.0f, 1e-6f);
    // Positions and sizes are shares of the total length, so they do not depend on the meter's
    // size. Segment 0 starts at 16/26 and is 10/26 long, which ends exactly at 1.
    EXPECT_NEAR(segments[1].position, 8.0f / 26.0f, 1e-6f);
    EXPECT_NEAR(segments[0].position, 16.0f / 26.0f, 1e-6f);
    EXPECT_NEAR(segments[0].size, 10.0f / 26.0f, 1e-6f);
    mParameters.views.clear();

    try
    {
        Meter("<vumeter param=\"7\" fg-image=\"" + folder + "/missing.png\"/>");
        FAIL() << "missing image accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Can't find image " + folder + "/missing.png for vumeter meter"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(VuMeterTest, ParameterTextShowsTheValueTextFromTheStart)
{
    mParameters.values[3] = 0.25f;
    mParameters.items[4] = {"Saw", "Square", "Noise"};
    mParameters.values[4] = 0.5f;
    // This test does not go through Meter, so it has to set the generator itself before creating
    // the displays.
    mContext.mParamControllerGenerator = &mGenerator;
    GuiTest::XmlFragment continuous(R"(<paramtext param="3"/>)");
    GuiTest::XmlFragment discrete(R"(<paramtext param="4"/>)");
    auto level = ParamTextDisplay::Create(continuous.Root(), "level", mContext);
    auto wave = ParamTextDisplay::Create(discrete.Root(), "wave", mContext);
    // The values were set before creation and no change was sent, so the text must have been read
    // while the display was being built. With three entries, 0.5 is the middle one and 1.0 the
    // last.
    EXPECT_EQ(level->GetText(), "0.25");
    EXPECT_EQ(wave->GetText(), "Square");
    mParameters.Change(3, 0.5f);
    mParameters.Change(4, 1.0f);
    EXPECT_EQ(level->GetText(), "0.50");
    EXPECT_EQ(wave->GetText(), "Noise");
}

} // namespace
