#include "../../tests/paneltestsupport.h"
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimeruler.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimerulercontrolled.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <utility>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

constexpr std::uint32_t kRate = 5;
constexpr juce::uint32 kBackground = 0xFF202428u;
constexpr juce::uint32 kForeground = 0xFFE0E0E0u;

// The levels that are on, as a bit per level (bit 0 the bars).
int Mask(const std::function<bool(int)>& on)
{
    int mask = 0;
    for (int level = 0; level < SyncedTimeRuler::kLevelCount; ++level)
        mask |= on(level) ? 1 << level : 0;
    return mask;
}

class SyncedTimeRulerTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Discrete indexes follow the values (the rate parameter has seven or eight entries).
        mContext.mParamControllerGenerator = &mRateGenerator;
    }

    SyncedTimeRuler& Make(const std::string& attributes, int width = 400, int height = 60, int rulerHeight = 40)
    {
        GuiTest::XmlFragment fragment("<syncedtimeruler ruler_height='" + std::to_string(rulerHeight)
                                      + "' bg-color='FF202428' fg-color='FFE0E0E0' x='0' y='0' w='"
                                      + std::to_string(width) + "' h='" + std::to_string(height) + "' " + attributes
                                      + "/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("syncedtimeruler", fragment.Root(),
                                                                              "ruler", mContext);
        mRuler.reset(dynamic_cast<SyncedTimeRuler*>(component.get()));
        EXPECT_NE(mRuler, nullptr);
        component.release();
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), mRuler.get(), &mContext);
        mWindow.setSize(width, height);
        mWindow.addAndMakeVisible(*mRuler);
        mRuler->setBounds(0, 0, width, height);
        mRuler->UpdateAfterChildrenLoading();
        return *mRuler;
    }
    std::string Refusal(const std::string& attributes)
    {
        try
        {
            GuiTest::XmlFragment fragment("<syncedtimeruler " + attributes + "/>");
            DirovirarizOV::ComponentRegistry::Instance().Create("syncedtimeruler", fragment.Root(), "ruler", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // A rate parameter of count entries at the index.
    void SetRate(int index, int count = 7)
    {
        mRates.items[kRate] = std::vector<std::string>(static_cast<std::size_t>(count), "rate");
        mRates.Change(kRate, static_cast<float>(index) / static_cast<float>(count - 1));
    }
    int LabelMask() const { return Mask([this](int level) { return mRuler->HasLabels(level); }); }
    int TickMask() const { return Mask([this](int level) { return mRuler->HasTicks(level); }); }
    // Pixels of the label text colour in the label box of a step, past the step's own tick column.
    int LabelInk(const juce::Image& image, int step) const
    {
        const int band = mRuler->GetStripHeight();
        const int x = static_cast<int>(static_cast<float>(mRuler->getWidth()) / mRuler->GetMaxTime()
                                       * static_cast<float>(step));
        int ink = 0;
        for (int y = band / 4; y < band; ++y)
            for (int dx = 1; dx < 7; ++dx)
                ink += juce::Colour(GuiTest::Pixel(image, x + dx, y)).getRed() > 0x80 ? 1 : 0;
        return ink;
    }

    PanelTest::Parameters mRates;
    PanelTest::Generator mRateGenerator{mRates};
    juce::Component mWindow;
    std::unique_ptr<SyncedTimeRuler> mRuler;
};

TEST(SyncedTimeRulerSteps, LabelsAndLevelsOfSteps)
{
    struct Case
    {
        int resolution;
        int step;
        std::string label;
        int level;
    };
    const std::vector<Case> cases = {
        {4, 0, "1", 0},      {4, 1, "1.2", 1},     {4, 7, "2.4", 1},     {6, 0, "1", 0},
        {6, 5, "", 1},       {6, 6, "2", 0},       {8, 3, "", 2},        {8, 6, "1.4", 1},
        {8, 8, "2", 0},      {12, 4, "1.2.2", 3},  {12, 3, "1.2", 1},    {12, 11, "1.4.3", 3},
        {16, 0, "1", 0},     {16, 4, "1.2", 1},    {16, 5, "1.2.2", 3},  {16, 19, "2.1.4", 3},
        {24, 2, "1.1.2", 3}, {24, 3, "", 4},       {24, 6, "1.2", 1},    {24, 10, "1.2.3", 3},
        {32, 2, "1.1.2", 3}, {32, 3, "", 4},       {32, 8, "1.2", 1},    {32, 38, "2.1.4", 3},
        {32, 64, "3", 0},
        // Bars of fewer steps than beats: each step of 1 is a bar, the second of 2 its third beat,
        // the steps inside a bar of 3 unlabelled marks.
        {1, 0, "1", 0},      {1, 5, "6", 0},       {2, 1, "1.3", 1},     {2, 4, "3", 0},
        {3, 1, "", 1},       {3, 2, "", 1},        {3, 3, "2", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SyncedTimeRuler::StepLabel(c.step, c.resolution), c.label) << c.resolution << " " << c.step;
        EXPECT_EQ(SyncedTimeRuler::StepLevel(c.step, c.resolution), c.level) << c.resolution << " " << c.step;
    }
    // R = 6: no step but a bar's first has a label.
    for (int step = 1; step < 6; ++step)
        EXPECT_EQ(SyncedTimeRuler::StepLabel(step, 6), "") << step;
}

TEST(SyncedTimeRulerSteps, ResolutionOfTheRateIndex)
{
    const std::vector<std::pair<int, int>> cases = {{0, 32}, {1, 24}, {2, 16}, {3, 12}, {4, 8},
                                                    {5, 6},  {6, 4},  {7, 4},  {42, 4}, {-1, 32}};
    for (const auto& [index, resolution] : cases)
        EXPECT_EQ(SyncedTimeRuler::ResolutionOfIndex(index), resolution) << index;
}

TEST_F(SyncedTimeRulerTest, TickLevelsNeedThirtyPixelsInSeventyPercentOfTheWidth)
{
    struct Case
    {
        int resolution;
        int length;
        int width;
        int ticks;
    };
    const std::vector<Case> cases = {
        // One bar and 2/16 of one: the part bar counts as half a beat (4.5 beats need 193 pixels).
        {16, 18, 180, 0b1},
        {16, 18, 193, 0b11},
        {16, 18, 771, 0b11},
        {16, 18, 772, 0b1011},
        {8, 16, 342, 0b1},
        {8, 16, 343, 0b11},
        {8, 16, 686, 0b111},
        {32, 64, 1371, 0b11},
        {32, 64, 1372, 0b1011},
        {32, 64, 2743, 0b11011},
        // Every step of 4 is a bar or a beat: the finer flags that follow have no step to mark.
        {4, 8, 400, 0b1011},
        {6, 12, 400, 0b11},
        {6, 12, 515, 0b111},
        // A bar of fewer steps than beats: a mark a step at the beats' level, thirty pixels each.
        {2, 32, 1371, 0b1},
        {2, 32, 1372, 0b1011},
        {3, 12, 514, 0b1},
        {3, 12, 515, 0b1011},
    };
    for (const Case& c : cases)
    {
        Make("resolution='" + std::to_string(c.resolution) + "' length='" + std::to_string(c.length) + "'", c.width);
        EXPECT_EQ(TickMask(), c.ticks) << c.resolution << " " << c.length << " at " << c.width;
    }
}

TEST_F(SyncedTimeRulerTest, LabelLevelsNeedRoomForTheirTexts)
{
    Make("resolution='16' length='18'");
    const double a = mRuler->BarLabelWidth();
    const double b = mRuler->StepLabelWidth();
    ASSERT_GT(a, 0.0);
    ASSERT_GT(b, 0.0);
    const auto above = [](double pixels) { return static_cast<int>(std::ceil(pixels)) + 1; };
    struct Case
    {
        int resolution;
        int length;
        int width;
        int labels;
    };
    const std::vector<Case> cases = {
        {16, 18, static_cast<int>(a / 0.85) - 1, 0b0},
        // 4.25 beats of labels: too few for the 4.5 beats of one bar and 2/16.
        {16, 18, above(a * 4.25 / 0.3), 0b1},
        {16, 18, above(a * 4.5 / 0.3), 0b11},
        {16, 18, above(b * 18 / 0.3), 0b1011},
        {8, 16, above(a * 8 / 0.3), 0b11},
        {8, 16, above(a * 16 / 0.3), 0b111},
        {32, 64, above(std::max(a * 8, b * 32) / 0.3), 0b1011},
        {32, 64, above(b * 64 / 0.3), 0b11011},
    };
    for (const Case& c : cases)
    {
        Make("resolution='" + std::to_string(c.resolution) + "' length='" + std::to_string(c.length) + "'", c.width);
        EXPECT_EQ(LabelMask(), c.labels) << c.resolution << " " << c.length << " at " << c.width;
    }
}

TEST_F(SyncedTimeRulerTest, ZoomingSwitchesFinerLevelsOnAndOff)
{
    SyncedTimeRuler& ruler = Make("resolution='8' length='16'");
    EXPECT_EQ(ruler.GetMaxZoom(), 16);
    EXPECT_EQ(TickMask(), 0b11);
    ruler.SetZoom(2.0f);
    EXPECT_EQ(ruler.getWidth(), 800);
    EXPECT_EQ(TickMask(), 0b111);
    ruler.SetZoom(0.5f);
    EXPECT_EQ(TickMask(), 0b11);
    // The time ruler's slot zooms it too.
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(ruler.GetSlot("NewZoom", entry));
    boost::any_cast<std::function<void(double, double)>>(entry.mValue)(0.25, 0.0);
    EXPECT_EQ(ruler.getWidth(), 1600);
    EXPECT_EQ(TickMask(), 0b111);
}

TEST_F(SyncedTimeRulerTest, TheControlledRulerFollowsItsRateParameter)
{
    SetRate(6);
    auto* controlled = dynamic_cast<SyncedTimeRulerControlled*>(&Make("param='5' length='64'"));
    ASSERT_NE(controlled, nullptr);
    EXPECT_EQ(controlled->GetResolution(), 4);
    EXPECT_FLOAT_EQ(controlled->GetMaxTime(), 8.0f);
    EXPECT_EQ(controlled->GetMaxZoom(), 32);
    EXPECT_EQ(controlled->GetStepLabel(5), "2.2");

    SetRate(0);
    EXPECT_EQ(controlled->GetResolution(), 32);
    EXPECT_FLOAT_EQ(controlled->GetMaxTime(), 64.0f);
    EXPECT_EQ(controlled->GetStepLabel(5), "");
    // 64 steps at 400 pixels: ticks for bars and beats only.
    EXPECT_EQ(TickMask(), 0b11);
    SetRate(4);
    EXPECT_EQ(controlled->GetResolution(), 8);
    EXPECT_FLOAT_EQ(controlled->GetMaxTime(), 16.0f);
    // A parameter with an eighth value past the table takes its last entry.
    SetRate(7, 8);
    EXPECT_EQ(controlled->GetResolution(), 4);
    EXPECT_FLOAT_EQ(controlled->GetMaxTime(), 8.0f);

    // A length below one bar of the slowest rate gives a ruler without steps, which still paints.
    SetRate(6);
    Make("param='5' length='1'");
    EXPECT_EQ(mRuler->GetMaxTime(), 0.0f);
    const juce::Image image = GuiTest::PaintToImage(*mRuler);
    EXPECT_EQ(GuiTest::Pixel(image, 0, 0), kBackground);
}

TEST_F(SyncedTimeRulerTest, BadDescriptionsAreRefusedWithTheirReason)
{
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"length='16' resolution='16'", "Time Ruler - undefined ruler height"},
        {"ruler_height='40' resolution='16'", "Synced Time Ruler - undefined length"},
        {"ruler_height='40' length='16'", "Synced Time Ruler - undefined resolution"},
        {"ruler_height='40' length='16' resolution='0'", "Synced Time Ruler - unsupported resolution 0"},
        {"ruler_height='40' length='16' resolution='5'", "Synced Time Ruler - unsupported resolution 5"},
        {"ruler_height='40' length='16' resolution='64'", "Synced Time Ruler - unsupported resolution 64"},
        {"ruler_height='40' length='16' resolution='-8'", "Synced Time Ruler - unsupported resolution -8"},
        {"ruler_height='40' length='0' resolution='16'", "Synced Time Ruler - length must be at least 1, not 0"},
        {"ruler_height='40' length='-4' resolution='16'", "Synced Time Ruler - length must be at least 1, not -4"},
        {"ruler_height='40' length='0' param='5'", "Synced Time Ruler - length must be at least 1, not 0"},
        {"ruler_height='40' length='99999999' resolution='16'", "Value out of range for length"},
        {"ruler_height='40' length='16' resolution='16' zoom_reset='yes'", "required 0 or 1"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Refusal(c.attributes), HasSubstr(c.error)) << c.attributes;
    EXPECT_EQ(Refusal("ruler_height='40' length='16' resolution='16'"), "built");
    EXPECT_EQ(Refusal("ruler_height='40' length='16' param='5'"), "built");
}

TEST_F(SyncedTimeRulerTest, NarrowRulerLabelsEveryFourthBar)
{
    // Sixteen bars of 4 where not even the bar labels fit: labels at steps 0, 16, 32, 48 only.
    Make("resolution='4' length='64'");
    const int width = static_cast<int>(mRuler->BarLabelWidth() * 16 / 0.85) - 1;
    SyncedTimeRuler& ruler = Make("resolution='4' length='64'", width);
    ASSERT_EQ(LabelMask(), 0b0);
    const juce::Image image = GuiTest::PaintToImage(ruler);
    WidgetTest::SaveReference(image, "syncedtimeruler_narrow.png");
    for (int step : {0, 16, 32, 48})
        EXPECT_GT(LabelInk(image, step), 0) << step;
    for (int step : {4, 8, 20, 52})
        EXPECT_EQ(LabelInk(image, step), 0) << step;
}

TEST_F(SyncedTimeRulerTest, PaintedAtTwoSizes)
{
    for (const auto& [width, height] : {std::pair{400, 60}, std::pair{800, 120}})
    {
        SyncedTimeRuler& ruler = Make("resolution='16' length='16'", width, height, height * 2 / 3);
        const juce::Image image = GuiTest::PaintToImage(ruler);
        WidgetTest::SaveReference(image, "syncedtimeruler_" + std::to_string(width) + ".png");
        const int band = ruler.GetStripHeight();
        const int tick = band / 4;
        const int step = width / 16;
        // The bar has its tick, its label and a half-transparent grid line below the band.
        EXPECT_EQ(GuiTest::Pixel(image, 0, tick - 1), kForeground) << width;
        EXPECT_EQ(GuiTest::Pixel(image, 1, tick - 1), kBackground) << width;
        EXPECT_GT(LabelInk(image, 0), 0) << width;
        EXPECT_NEAR(juce::Colour(GuiTest::Pixel(image, 0, height - 1)).getAlpha(), 127, 1) << width;
        EXPECT_EQ(GuiTest::Pixel(image, 1, height - 1) >> 24, 0u) << width;
        // Beats: ticks and labels at both sizes, with a fainter grid line.
        EXPECT_EQ(TickMask() & 0b11, 0b11) << width;
        EXPECT_EQ(GuiTest::Pixel(image, 4 * step, tick - 1), kForeground) << width;
        EXPECT_NEAR(juce::Colour(GuiTest::Pixel(image, 4 * step, height - 1)).getAlpha(), 102, 1) << width;
        EXPECT_EQ(LabelInk(image, 4) > 0, ruler.HasLabels(1)) << width;
        // The sixteenths between beats show only where the ruler is wide enough.
        const bool fine = ruler.HasTicks(3);
        EXPECT_EQ(fine, width == 800) << width;
        EXPECT_EQ(GuiTest::Pixel(image, 5 * step, tick - 1) == kForeground, fine) << width;
    }
}

} // namespace
