#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::MappingTools::Mapping;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

float Db(float magnitude)
{
    return 20.0f * std::log10(magnitude);
}

TEST(MultiBandEQMaths, BandMagnitudesAtFixedFrequencies)
{
    const struct
    {
        int type;
        float f, f0, gain, q, expectedDb, tolerance;
    } cases[] = {
        {Band::kPeak, 1000, 1000, 6, 0.7f, 6, 1e-4f},        // +g at f0
        {Band::kPeak, 1000, 1000, -9, 2.0f, -9, 1e-4f},
        {Band::kPeak, 10, 1000, 6, 0.7f, 0, 0.05f},          // far below
        {Band::kPeak, 30000, 1000, 6, 0.7f, 0, 0.05f},       // far above
        {Band::kLowShelf, 500, 500, -12, 0.7f, -6, 1e-4f},   // g/2 at f0
        {Band::kLowShelf, 10, 500, -12, 0.7f, -12, 0.05f},   // g well below
        {Band::kLowShelf, 30000, 500, -12, 0.7f, 0, 0.05f},  // 0 dB well above
        {Band::kHighShelf, 2000, 2000, 8, 0.7f, 4, 1e-4f},
        {Band::kHighShelf, 30000, 2000, 8, 0.7f, 8, 0.1f},
        {Band::kHighShelf, 10, 2000, 8, 0.7f, 0, 0.05f},
        {Band::kPeak, 300, 1000, 0, 0.7f, 0, 1e-5f},         // A = 1 is flat
        {Band::kLowShelf, 300, 1000, 0, 3.0f, 0, 1e-5f},
        {7, 300, 1000, 12, 0.7f, 0, 0},                      // unknown type
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Db(Band::Magnitude(c.type, c.f, c.f0, c.gain, c.q)), c.expectedDb, c.tolerance)
            << c.type << " at " << c.f << " Hz, f0 " << c.f0;
    // f0 and Q of 0 stay finite.
    EXPECT_TRUE(std::isfinite(Band::Magnitude(Band::kPeak, 1000, 0, 6, 0)));
    EXPECT_TRUE(std::isfinite(Band::Magnitude(Band::kLowShelf, 1000, 0, 6, 0)));
}

TEST(MultiBandEQMaths, ColumnsRunFromTenHertzToThirtyKilohertzWithDecadeGrids)
{
    std::vector<float> frequencies;
    std::vector<int> minor, major;
    MultiBandEQ::ComputeColumns(1000, frequencies, minor, major);
    ASSERT_EQ(frequencies.size(), 1000u);
    EXPECT_FLOAT_EQ(frequencies.front(), 10.0f);
    EXPECT_NEAR(frequencies.back(), 30000.0f, 0.5f);
    ASSERT_EQ(major.size(), 3u) << "100 Hz, 1 kHz, 10 kHz";
    for (std::size_t k = 0; k < 3; ++k)
    {
        const float f = frequencies[static_cast<std::size_t>(major[k])];
        const float decade = std::pow(10.0f, static_cast<float>(k + 2));
        EXPECT_GE(f, decade);
        EXPECT_LT(frequencies[static_cast<std::size_t>(major[k] - 1)], decade);
    }
    EXPECT_EQ(minor.size(), 8u + 9u + 9u + 2u + 1u) << "20..90, 100..900, 1k..9k, 10k 20k, 30k";
    MultiBandEQ::ComputeColumns(1, frequencies, minor, major);
    EXPECT_EQ(frequencies.size(), 1u);
    MultiBandEQ::ComputeColumns(0, frequencies, minor, major);
    EXPECT_TRUE(frequencies.empty());
}

std::string Band3(const std::string& type, int first, bool q = true, bool active = true)
{
    std::string xml = "<band type='" + type + "'><multiple_params param='" + std::to_string(first) +
                      "' title='Freq'/><multiple_params param='" + std::to_string(first + 1) + "' title='Gain'/>";
    if (q)
        xml += "<multiple_params param='" + std::to_string(first + 2) + "' title='Q'/>";
    if (active)
        xml += "<multiple_params param='" + std::to_string(first + 3) + "' title='Active'/>";
    return xml + "</band>";
}

class MultiBandEQTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        for (std::uint32_t b = 0; b < 8; ++b)
        {
            mParams.mappings[4 * b] = Mapping(20.0f, 20000.0f, "linear");
            mParams.mappings[4 * b + 1] = Mapping(-15.0f, 15.0f, "linear");
            mParams.mappings[4 * b + 2] = Mapping(0.1f, 10.0f, "linear");
            mParams.values[4 * b + 3] = 1.0f;
        }
    }
    std::unique_ptr<MultiBandEQ> Make(const std::string& bands, int w = 400, int h = 201)
    {
        GuiTest::XmlFragment fragment("<multibandeq x='0' y='0' w='400' h='201' bg-color='FF181C22' fg-color='FFFFC020' "
                                      "grid-color='FF505A66'>" + bands + "</multibandeq>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("multibandeq", fragment.Root(), "eq", mContext);
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), component.get(), &mContext);
        std::unique_ptr<MultiBandEQ> eq(dynamic_cast<MultiBandEQ*>(component.get()));
        EXPECT_NE(eq, nullptr);
        if (eq != nullptr)
            component.release();
        eq->setSize(w, h);
        return eq;
    }
    // Sets a band's parameter from its value in the parameter's own units.
    void Set(std::uint32_t id, float value)
    {
        mParams.SetFromHost(id, mParams.mappings.count(id) ? mParams.mappings[id].ValueToNormalized(value) : value);
    }
    static int NearestColumn(const MultiBandEQ& eq, float f)
    {
        int best = 0;
        for (int i = 0; i < static_cast<int>(eq.GetColumnFrequencies().size()); ++i)
            if (std::abs(eq.GetColumnFrequencies()[static_cast<std::size_t>(i)] - f) <
                std::abs(eq.GetColumnFrequencies()[static_cast<std::size_t>(best)] - f))
                best = i;
        return best;
    }
    std::string Refusal(const std::string& bands)
    {
        GuiTest::XmlFragment fragment("<multibandeq>" + bands + "</multibandeq>");
        try
        {
            MultiBandEQ::Create(fragment.Root(), "eq", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
};

TEST_F(MultiBandEQTest, TheCurveShowsThePeakAndTheShelfInDecibels)
{
    auto eq = Make(Band3("Peak", 0) + Band3("LowShelf", 4));
    // Nothing notified yet: every gain starts at 0 dB, a flat curve on the 0 dB row.
    for (float row : eq->GetCurve())
        EXPECT_FLOAT_EQ(row, 100.0f);
    Set(0, 1000.0f);
    Set(1, 6.0f);
    Set(2, 0.7f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve()[static_cast<std::size_t>(NearestColumn(*eq, 1000.0f))]), 6.0f, 0.05f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve().front()), 0.0f, 0.05f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve().back()), 0.0f, 0.05f);
    const juce::Point<int> peak = eq->GetPoint(0)->GetCentre();
    EXPECT_NEAR(peak.x, NearestColumn(*eq, 1000.0f), 1);
    EXPECT_NEAR(peak.y, 60, 1) << "(1 - 21 / 30) x 200";

    Set(1, 0.0f);
    Set(4, 400.0f);
    Set(5, -12.0f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve().front()), -12.0f, 0.1f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve()[static_cast<std::size_t>(NearestColumn(*eq, 400.0f))]), -6.0f, 0.3f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve().back()), 0.0f, 0.05f);

    Set(7, 0.0f); // the shelf off
    EXPECT_FALSE(eq->GetPoint(1)->isVisible());
    for (float row : eq->GetCurve())
        EXPECT_NEAR(row, 100.0f, 1e-3f);
}

TEST_F(MultiBandEQTest, PointDragsWriteTheBandInsideOneEditGesture)
{
    auto eq = Make(Band3("Peak", 0));
    Set(0, 1000.0f);
    Set(2, 1.0f);
    mParams.edits.clear();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    DraggablePoint* point = eq->GetPoint(0);
    const juce::Point<int> centre = point->GetCentre();
    eq->PointPressed(point, 0, centre, WidgetTest::MouseAt(*point, 1, 1, left));
    EXPECT_THAT(mParams.edits, ElementsAre("begin 0", "begin 1"));
    const int column = NearestColumn(*eq, 5000.0f);
    eq->PointDragged(point, 0, {column, 40}, WidgetTest::MouseAt(*point, 1, 1, left));
    eq->PointReleased(point, 0, {column, 40}, WidgetTest::MouseAt(*point, 1, 1, left));
    ASSERT_EQ(mParams.edits.size(), 6u);
    EXPECT_EQ(mParams.edits.front(), "begin 0");
    EXPECT_THAT(std::vector<std::string>(mParams.edits.end() - 2, mParams.edits.end()), ElementsAre("end 0", "end 1"));
    EXPECT_EQ(mParams.edits[2].substr(0, 10), "perform 0 ");
    EXPECT_EQ(mParams.edits[3].substr(0, 10), "perform 1 ");
    const float frequency = eq->GetColumnFrequencies()[static_cast<std::size_t>(column)];
    EXPECT_NEAR(mParams.values[0], mParams.mappings[0].ValueToNormalized(frequency), 1e-5f);
    EXPECT_NEAR(mParams.values[1], mParams.mappings[1].ValueToNormalized(15.0f - 40.0f / 200.0f * 30.0f), 1e-5f);
    EXPECT_NEAR(eq->GetBand(0)->GetGain(), 9.0f, 1e-4f);

    // A right drag changes Q by 0.0004 of its range per pixel below the press, at every event.
    mParams.edits.clear();
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const float q0 = mParams.values[2];
    eq->PointPressed(point, 0, {column, 40}, WidgetTest::MouseAt(*point, 1, 1, right));
    eq->PointDragged(point, 0, {column, 90}, WidgetTest::MouseAt(*point, 1, 1, right));
    eq->PointDragged(point, 0, {column, 90}, WidgetTest::MouseAt(*point, 1, 1, right));
    eq->PointReleased(point, 0, {column, 90}, WidgetTest::MouseAt(*point, 1, 1, right));
    EXPECT_NEAR(mParams.values[2], q0 + 2 * 50 * 0.0004f, 1e-5f);
    EXPECT_EQ(mParams.edits.front(), "begin 2");
    EXPECT_EQ(mParams.edits.back(), "end 2");

    // A double click sets 0 dB.
    mParams.edits.clear();
    eq->PointDoubleClicked(point, 0, WidgetTest::MouseAt(*point, 1, 1, left));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.5f);
    EXPECT_EQ(mParams.edits.front(), "begin 0");
    EXPECT_EQ(mParams.edits.back(), "end 1");
}

TEST_F(MultiBandEQTest, ZeroFrequencyOrQAndTinySizesStayFinite)
{
    mParams.mappings[0] = Mapping(0.0f, 20000.0f, "linear");
    mParams.mappings[2] = Mapping(0.0f, 10.0f, "linear");
    auto eq = Make(Band3("LowShelf", 0));
    Set(1, 6.0f);
    Set(0, 0.0f);
    Set(2, 0.0f);
    EXPECT_GT(eq->GetBand(0)->GetFrequency(), 0.0f);
    EXPECT_GT(eq->GetBand(0)->GetQ(), 0.0f);
    for (float row : eq->GetCurve())
        EXPECT_TRUE(std::isfinite(row));
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {1, 100}, {100, 1}, {1, 1}, {2, 2}})
    {
        eq->setSize(w, h);
        juce::Image image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true);
        {
            juce::Graphics g(image);
            eq->Paint(g);
        }
        if (w < 2 || h < 2)
        {
            EXPECT_EQ(GuiTest::Pixel(image, 0, 0), w > 0 && h > 0 ? 0xFF181C22u : 0u) << w << "x" << h;
        }
        eq->PointDragged(eq->GetPoint(0), 0, {0, 0}, WidgetTest::MouseAt(*eq, 0, 0));
        for (float row : eq->GetCurve())
            EXPECT_TRUE(std::isfinite(row)) << w << "x" << h;
    }
}

TEST_F(MultiBandEQTest, PaintsGridAndCurveAtTwoSizes)
{
    for (int scale : {1, 2})
    {
        auto eq = Make(Band3("LowShelf", 0) + Band3("Peak", 4) + Band3("HiShelf", 8), 400 * scale, 200 * scale + 1);
        Set(0, 100.0f);
        Set(1, 9.0f);
        Set(4, 1000.0f);
        Set(5, -8.0f);
        Set(6, 2.0f);
        Set(8, 8000.0f);
        Set(9, 6.0f);
        juce::Image image(juce::Image::ARGB, eq->getWidth(), eq->getHeight(), true);
        {
            juce::Graphics g(image);
            eq->Paint(g);
        }
        WidgetTest::SaveReference(image, "multibandeq_" + std::to_string(400 * scale) + ".png");
        const int major = eq->GetMajorGrid().front();
        EXPECT_EQ(GuiTest::Pixel(image, major, 5), 0xFF505A66u) << "major grid line";
        EXPECT_EQ(GuiTest::Pixel(image, 3, 5), 0xFF181C22u) << "background";
        const int row = juce::roundToInt(eq->GetCurve()[5]);
        EXPECT_NEAR(row, juce::roundToInt((1.0f - 24.0f / 30.0f) * static_cast<float>(200 * scale)), 1) << "+9 dB";
        EXPECT_GT(juce::Colour(GuiTest::Pixel(image, 5, row)).getRed(), 0xC0) << "the curve";
    }
}

TEST_F(MultiBandEQTest, BadBandsAreRefusedWithTheirText)
{
    EXPECT_THAT(Refusal(Band3("Notch", 0)), HasSubstr("[MultiBandEQ] Unknown band type : Notch."));
    EXPECT_THAT(Refusal("<band type='Peak'><multiple_params param='1' title='Gain'/></band>"),
                HasSubstr("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq."));
    EXPECT_THAT(Refusal("<band type='Peak'><multiple_params param='0' title='Freq'/></band>"),
                HasSubstr("[MultiBandEQ] Unable to find mandatory parameter(s) : Gain."));
    EXPECT_THAT(Refusal(std::string("<band type='Peak'>") +
                        "<multiple_params param='0' title='Freq'/><multiple_params param='1' title='Gain'/>"
                        "<multiple_params param='2' title='Q'/><multiple_params param='3' title='Active'/>"
                        "<multiple_params param='4' title='Other'/></band>"),
                HasSubstr("[MultiBandEQ] Too many parameters for a band."));
    EXPECT_THAT(Refusal("<band><multiple_params param='0' title='Freq'/><multiple_params param='1' title='Gain'/></band>"),
                HasSubstr("Attribute (type) required not defined"));
    EXPECT_EQ(Refusal(Band3("HiShelf", 0, false, false)), "accepted");
}

} // namespace
