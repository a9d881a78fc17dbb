/*
 * Checks the five-band parametric editor: its static maths, the setups it refuses, its curve and
 * its painted image. The fixture fills the parameter store, builds the widget and then changes
 * parameters through SetFromHost, reading the effect from the curve path or from pixels.
 * Parameters are found by their place in the XML list, so the ids in Make and in the tests must
 * agree.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/eq/parameqeditor.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

// Writes count parameter entries with ids 0 to count - 1, so an entry's place in the list is also
// its id.
std::string Params(int count)
{
    std::string xml;
    for (int k = 0; k < count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

class ParamEQTest : public WidgetTest::WidgetFixture
{
protected:
    // Stores a flat starting state before the widget exists: gains at 0.5, which is 0 dB, bands
    // on, and frequencies spread from 0.1 to 0.9. The caller owns the result.
    std::unique_ptr<ParamEQ> Make(int width = 400, int height = 201, const std::string& attributes = "")
    {
        for (std::uint32_t gain : {1u, 4u, 8u, 12u, 16u})
            mParams.values[gain] = 0.5f;
        for (std::uint32_t on : {2u, 6u, 10u, 14u, 17u})
            mParams.values[on] = 1.0f;
        const float freqs[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
        const std::uint32_t freqEntries[] = {0, 3, 7, 11, 15};
        for (int b = 0; b < 5; ++b)
            mParams.values[freqEntries[b]] = freqs[b];
        GuiTest::XmlFragment fragment("<param-eq color='FFFFC020' freq-lines='4' " + attributes + ">" + Params(19) +
                                      "</param-eq>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("param-eq", fragment.Root(), "eq", mContext);
        std::unique_ptr<ParamEQ> eq(dynamic_cast<ParamEQ*>(component.get()));
        EXPECT_NE(eq, nullptr);
        // Gives up the first pointer's claim, as eq now owns the same object and two owners would
        // delete it twice.
        component.release();
        eq->setSize(width, height);
        eq->UpdateAfterChildrenLoading();
        return eq;
    }
    std::string Refusal(const std::string& attributes, int params)
    {
        GuiTest::XmlFragment fragment("<param-eq " + attributes + ">" + Params(params) + "</param-eq>");
        try
        {
            ParamEQ::Create(fragment.Root(), "eq", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
};

TEST(ParamEQMaths, FrequencyMappingFormattingAndSmoothing)
{
    EXPECT_FLOAT_EQ(ParamEQ::FreqValueToHz(0.5f), 2018.0f);
    EXPECT_NEAR(ParamEQ::FreqValueToHz(0.05f), 75.05f, 0.01f);
    EXPECT_FLOAT_EQ(ParamEQ::FreqValueToHz(1.0f), 20000.0f);
    // A value below 0 is held at the 20 Hz end.
    EXPECT_FLOAT_EQ(ParamEQ::FreqValueToHz(-0.1f), 20.0f);
    // Decimals are cut, not rounded: 999.99 shows as 999.9 and so never reads as 1000. A zero
    // decimal is dropped, so 2018 becomes 2K.
    const std::pair<double, const char*> texts[] = {{12, "12"},     {130.105, "130.1"}, {1204.197, "1.2K"}, {2018, "2K"},
                                                    {20000, "20K"}, {-7.5, "-7.5"},     {999.99, "999.9"},  {1000, "1K"}};
    for (const auto& [x, text] : texts)
        EXPECT_EQ(FormatFrequency(x), juce::String(text)) << x;
    // The averaging window shrinks towards the ends to stay centred: five points in the middle
    // give 10 / 5 = 2, three beside it give 10 / 3, and an end point keeps its own value.
    EXPECT_THAT(ParamEQ::SmoothCurve({0, 0, 10, 0, 0}), Pointwise(FloatNear(1e-6f), {0.0f, 10.0f / 3, 2.0f, 10.0f / 3, 0.0f}));
    EXPECT_TRUE(ParamEQ::SmoothCurve({}).empty());
}

// The grid cases pass 18 entries, the smallest accepted count, so that the list length cannot be
// the reason for the refusal.
TEST_F(ParamEQTest, RefusesShortListsAndGridsItCannotDraw)
{
    EXPECT_THAT(Refusal("", 17), HasSubstr("18 parameters required, 17 given"));
    EXPECT_THAT(Refusal("dB-lines='0'", 18), HasSubstr("dB-lines must be at least 1"));
    EXPECT_THAT(Refusal("freq-lines='0'", 18), HasSubstr("mNumGridLines must be greater than 0"));
    EXPECT_EQ(Refusal("", 18), "accepted");
}

TEST_F(ParamEQTest, FlatGainsDrawAFlatLineAndAShelfLiftsItsEnd)
{
    auto eq = Make();
    const juce::Rectangle<float> bounds = eq->GetCurvePath().getBounds();
    EXPECT_FLOAT_EQ(bounds.getY(), 101.0f) << "(H + 1) / 2";
    EXPECT_FLOAT_EQ(bounds.getHeight(), 0.0f);
    // FreqToX gives a whole pixel, so the way back may fall slightly under 0.5, the value for 2018
    // Hz.
    EXPECT_EQ(eq->XToFreqValue(eq->FreqToX(2018.0f), 2) > 0.49f, true);

    mParams.SetFromHost(1, 1.0f); // low shelf +20 dB
    const juce::Rectangle<float> lifted = eq->GetCurvePath().getBounds();
    // 60 dB spans 200 rows, so +20 dB lifts the curve 66.7 rows, from 101 to about 34.
    EXPECT_NEAR(lifted.getY(), 101.0f - 20.0f * 200.0f / 60.0f, 1.5f);
    mParams.SetFromHost(2, 0.0f); // low shelf off
    EXPECT_FALSE(eq->GetBandPoint(0)->isVisible());
    EXPECT_FLOAT_EQ(eq->GetCurvePath().getBounds().getHeight(), 0.0f) << "an off band leaves the curve";
}

TEST_F(ParamEQTest, PaintsGridAndCurveAtTwoSizes)
{
    for (int scale : {1, 2})
    {
        auto eq = Make(400 * scale, 200 * scale + 1);
        mParams.SetFromHost(8, 0.8f); // peak 2 up
        // The image starts transparent, so the alpha values read below come from what Paint drew.
        juce::Image image(juce::Image::ARGB, eq->getWidth(), eq->getHeight(), true);
        {
            juce::Graphics g(image);
            eq->Paint(g);
        }
        WidgetTest::SaveReference(image, "parameq_" + std::to_string(400 * scale) + ".png");
        const int mid = (eq->getHeight() + 1) / 2;
        EXPECT_GT(image.getPixelAt(20 * scale, mid).getAlpha(), 200) << "flat part of the curve at 0 dB";
        // Gain entry 8 belongs to the band whose frequency entry 7 is at 0.5, so its peak stands
        // at 2018 Hz.
        const int peakX = eq->FreqToX(2018.0f);
        EXPECT_LT(eq->GetCurvePath().getBounds().getY(), static_cast<float>(mid) - 10.0f) << "the peak rises";
        // An alpha of 51 is a fifth of 255. The sample sits 8 rows per scale step above the 0 dB
        // line, inside the fill and clear of the curve's own stroke.
        EXPECT_NEAR(image.getPixelAt(peakX, mid - 8 * scale).getAlpha(), 51, 3) << "fill between the 0 dB line and the peak";
        EXPECT_EQ(image.getPixelAt(peakX, eq->getHeight() - 3).getAlpha(), 0) << "no fill below 0 dB here";
    }
}

} // namespace
