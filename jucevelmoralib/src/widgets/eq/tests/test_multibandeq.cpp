/*
 * Checks the multi-band equaliser widget from its arithmetic up to its painted pixels. The plain
 * tests call the static maths and the value tables directly. The fixture tests build a widget from
 * XML, move parameters through mParams as a host would, and read back bands, points and curve
 * rows; drags run the other way and are checked in mParams.values and the mParams.edits log. Both
 * directions share one layout: band b owns ids 4b to 4b + 3, for frequency, gain, Q and active.
 * Stored values are normalized, so expected figures pass through a mapping or a band's table
 * first.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/tests/testutil.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::MappingTools::Mapping;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Converts a linear magnitude to decibels, so 1 gives 0 dB and 10 gives 20 dB. A magnitude of 0
// gives minus infinity, which no tolerance below would accept.
float Db(float magnitude)
{
    return 20.0f * std::log10(magnitude);
}

// Pins each response where its value is known without a reference curve: at f0, far to either side
// of it, and at 0 dB gain. The far rows get a looser tolerance because the response only
// approaches its limit there.
TEST(MultiBandEQMaths, BandMagnitudesAtFixedFrequencies)
{
    // The gain column is in dB while Band::Magnitude returns a linear factor, hence the conversion
    // in the loop. The last row has a tolerance of 0: an unknown type must yield a magnitude of
    // exactly 1, even with a gain of 12.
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
    // Only finiteness is checked here, since a response with f0 = 0 and Q = 0 has no meaningful
    // expected value. A NaN would otherwise spread into every curve that includes the band.
    EXPECT_TRUE(std::isfinite(Band::Magnitude(Band::kLowShelf, 1000, 0, 6, 0)));
}

TEST(MultiBandEQMaths, ColumnsRunFromTenHertzToThirtyKilohertzWithDecadeGrids)
{
    // The same three vectors go through all the calls below, so ComputeColumns has to replace what
    // they hold and not append to it.
    std::vector<float> frequencies;
    std::vector<int> minor, major;
    MultiBandEQ::ComputeColumns(1000, frequencies, minor, major);
    ASSERT_EQ(frequencies.size(), 1000u);
    EXPECT_FLOAT_EQ(frequencies.front(), 10.0f);
    EXPECT_NEAR(frequencies.back(), 30000.0f, 0.5f);
    ASSERT_EQ(major.size(), 3u) << "100 Hz, 1 kHz, 10 kHz";
    for (std::size_t k = 0; k < 3; ++k)
    {
        // A grid entry is a column index, not a frequency. The line belongs to the first column at
        // or past the decade, so the column before it must still lie under it. k + 2 turns k = 0,
        // 1, 2 into 100, 1000 and 10000 Hz.
        const float f = frequencies[static_cast<std::size_t>(major[k])];
        const float decade = std::pow(10.0f, static_cast<float>(k + 2));
        EXPECT_GE(f, decade);
        EXPECT_LT(frequencies[static_cast<std::size_t>(major[k] - 1)], decade);
    }
    // The minor list includes the decade columns as well, 29 entries in all. 10 Hz, the left edge
    // itself, is not among them.
    EXPECT_EQ(minor.size(), 8u + 9u + 9u + 2u + 1u) << "20..90, 100..900, 1k..9k, 10k 20k, 30k";
    // One column leaves no interval to spread frequencies over, and zero columns must leave an
    // empty vector, even though the earlier calls filled it.
    MultiBandEQ::ComputeColumns(1, frequencies, minor, major);
    EXPECT_EQ(frequencies.size(), 1u);
    MultiBandEQ::ComputeColumns(0, frequencies, minor, major);
    EXPECT_TRUE(frequencies.empty());
}

// The tables of an effect line's Param EQ: frequency points (Hz), gain points (linear factors)
// and Q points, each at evenly spaced parameter positions.
const char* const kEqFrequencies = "20 50 100 500 1000 3500 7000 12000 15000 18000 20000";
const char* const kEqGainFactors = "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1,2,3,4,5,6,7,8,9,10";
const char* const kEqQs = "1 2 4 8 16 20";

// Reads a table at normalized positions and inverts it again. With 11 frequencies there are 10
// segments, so 0.25 is position 2.5, halfway from 100 to 500, giving 300 Hz. With 19 factors there
// are 18 segments, so 0.25 is position 4.5, a factor of 0.55 or -5.193 dB: the interpolation runs
// on the factors and the dB conversion comes after it.
TEST(MultiBandEQMaths, ValueTablesReadBetweenTheirPointsAndInvert)
{
    const BandCurve hz = BandCurve::Parse(kEqFrequencies, false);
    const BandCurve db = BandCurve::Parse(kEqGainFactors, true);
    const struct
    {
        // Held by reference, so hz and db must outlive the array, as they do here.
        const BandCurve& curve;
        float normalized, value, tolerance;
    } cases[] = {
        {hz, 0.0f, 20.0f, 1e-3f},     {hz, 0.25f, 300.0f, 1e-2f},  {hz, 0.45f, 2250.0f, 0.1f},
        {hz, 0.5f, 3500.0f, 0.1f},    {hz, 1.0f, 20000.0f, 1e-2f}, {db, 0.0f, -20.0f, 1e-3f},
        {db, 0.25f, -5.193f, 1e-3f},  {db, 0.5f, 0.0f, 1e-4f},     {db, 0.75f, 14.807f, 1e-3f},
        {db, 1.0f, 20.0f, 1e-3f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.curve.NormalizedToValue(c.normalized), c.value, c.tolerance) << c.normalized;
        // Feeding the rounded expected value back must return the starting position, which holds
        // because neither table has a flat stretch.
        EXPECT_NEAR(c.curve.ValueToNormalized(c.value), c.normalized, 1e-5f) << c.value;
    }
    // Outside the table: its ends.
    EXPECT_FLOAT_EQ(hz.NormalizedToValue(1.5f), 20000.0f);
    EXPECT_FLOAT_EQ(hz.NormalizedToValue(-0.5f), 20.0f);
    // The inverse clamps as well: 5 Hz is under the first point and 30000 Hz over the last, so the
    // results stay within 0 to 1.
    EXPECT_FLOAT_EQ(hz.ValueToNormalized(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(hz.ValueToNormalized(30000.0f), 1.0f);
    EXPECT_FLOAT_EQ(db.GetMin(), -20.0f);
    EXPECT_FLOAT_EQ(db.GetMax(), 20.0f);
    // A flat stretch inverts to its start.
    EXPECT_FLOAT_EQ(BandCurve::Parse("1 2 2 3", false).ValueToNormalized(2.0f), 1.0f / 3.0f);
    // In order: no points, a single point with no segment to read, a word that is not a number,
    // falling points, and a NaN, which an ordering test alone could let through because its
    // comparisons are false.
    for (const char* bad : {"", "5", "1 x 3", "3 2 1", "nan 1"})
        EXPECT_THROW(BandCurve::Parse(bad, false), std::exception) << bad;
    EXPECT_THROW(BandCurve::Parse("0 1 2", true), std::exception) << "a factor of 0 has no dB";
}

// Writes one band element with consecutive parameter ids starting at first. The ids are fixed by
// position: leaving out Q does not pull Active down, so Band3("LowShelf", 4, false) still uses id
// 7 for it. That keeps the layout in step with the one SetUp prepares.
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

// Prepares parameters for eight bands and supplies the helpers that build a widget, set a value in
// real units, find a column and catch a refusal.
class MultiBandEQTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Gives each band's frequency, gain and Q a linear mapping. The active switch gets none,
        // so its stored value is used as it is.
        for (std::uint32_t b = 0; b < 8; ++b)
        {
            mParams.mappings[4 * b] = Mapping(20.0f, 20000.0f, "linear");
            mParams.mappings[4 * b + 1] = Mapping(-15.0f, 15.0f, "linear");
            mParams.mappings[4 * b + 2] = Mapping(0.1f, 10.0f, "linear");
            mParams.values[4 * b + 3] = 1.0f;
            // 0 dB and a Q of 0.7 until a test moves them.
            mParams.values[4 * b + 1] = 0.5f;
            // The Q range starts at 0.1, so 0.7 has to go through the mapping: (0.7 - 0.1) / 9.9,
            // about 0.061.
            mParams.values[4 * b + 2] = mParams.mappings[4 * b + 2].ValueToNormalized(0.7f);
        }
    }
    // Builds the widget through the registry, as a screen would, and hands ownership to the
    // caller. The final size comes from w and h, not from the XML. The default height of 201 gives
    // 200 row steps, so over the default 30 dB span one row is 0.15 dB.
    std::unique_ptr<MultiBandEQ> Make(const std::string& bands, int w = 400, int h = 201)
    {
        GuiTest::XmlFragment fragment("<multibandeq x='0' y='0' w='400' h='201' bg-color='FF181C22' fg-color='FFFFC020' "
                                      "grid-color='FF505A66'>" + bands + "</multibandeq>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("multibandeq", fragment.Root(), "eq", mContext);
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), component.get(), &mContext);
        std::unique_ptr<MultiBandEQ> eq(dynamic_cast<MultiBandEQ*>(component.get()));
        EXPECT_NE(eq, nullptr);
        // Both smart pointers hold the same object after the cast. The release leaves eq as sole
        // owner; without it the object would be deleted twice. If the cast gave null, component
        // keeps the object and deletes it.
        if (eq != nullptr)
            component.release();
        eq->setSize(w, h);
        return eq;
    }
    // Sets a band's parameter from its value in the parameter's own units.
    void Set(std::uint32_t id, float value)
    {
        // Looks the id up with count first because operator[] on the map would insert a default
        // mapping for an unmapped id such as the active switch. Those ids pass their value through
        // unchanged.
        mParams.SetFromHost(id, mParams.mappings.count(id) ? mParams.mappings[id].ValueToNormalized(value) : value);
    }
    // Returns the column whose frequency is closest in Hz. The comparison is strict, so a tie
    // keeps the lower column, and a target beyond either end yields the end column.
    static int NearestColumn(const MultiBandEQ& eq, float f)
    {
        int best = 0;
        for (int i = 0; i < static_cast<int>(eq.GetColumnFrequencies().size()); ++i)
            if (std::abs(eq.GetColumnFrequencies()[static_cast<std::size_t>(i)] - f) <
                std::abs(eq.GetColumnFrequencies()[static_cast<std::size_t>(best)] - f))
                best = i;
        return best;
    }
    // Returns the message of the exception thrown for these bands, or "accepted" if none is
    // thrown. It calls Create directly, so the text comes without the registry in between.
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

// Follows the curve from flat, to one peak, to one shelf, to a shelf switched off. RowToGain turns
// rows back into dB so the expectations can be read as gains.
TEST_F(MultiBandEQTest, TheCurveShowsThePeakAndTheShelfInDecibels)
{
    auto eq = Make(Band3("Peak", 0) + Band3("LowShelf", 4));
    // Both gains at 0 dB: a flat curve on the 0 dB row.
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

    // The peak returns to 0 dB first, so the shelf alone shapes the curve from here on.
    Set(1, 0.0f);
    Set(4, 400.0f);
    Set(5, -12.0f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve().front()), -12.0f, 0.1f);
    // The cookbook shelf passes half its gain at its corner, -6 of -12 dB. The tolerance is wider
    // because the curve is steep there and the nearest column is not exactly at 400 Hz.
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve()[static_cast<std::size_t>(NearestColumn(*eq, 400.0f))]), -6.0f, 0.3f);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve().back()), 0.0f, 0.05f);

    Set(7, 0.0f); // the shelf off
    EXPECT_FALSE(eq->GetPoint(1)->isVisible());
    // With the shelf off and the peak at 0 dB the whole curve falls back to the middle row, so an
    // inactive band adds nothing although its gain is still -12 dB.
    for (float row : eq->GetCurve())
        EXPECT_NEAR(row, 100.0f, 1e-3f);
}

// Calls the point callbacks in the order of a real drag (press, drag, release) and checks both the
// values written and the begin, perform and end entries around them. The later steps start from
// where the earlier ones left the point.
TEST_F(MultiBandEQTest, PointDragsWriteTheBandInsideOneEditGesture)
{
    auto eq = Make(Band3("Peak", 0));
    Set(0, 1000.0f);
    Set(2, 1.0f);
    // Drops whatever the setup logged, so the exact matches below see this gesture alone.
    mParams.edits.clear();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    DraggablePoint* point = eq->GetPoint(0);
    const juce::Point<int> centre = point->GetCentre();
    eq->PointPressed(point, 0, centre, WidgetTest::MouseAt(*point, 1, 1, left));
    // A left press opens both frequency and gain before any value is written, since a single
    // movement can change the two together.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 0", "begin 1"));
    const int column = NearestColumn(*eq, 5000.0f);
    eq->PointDragged(point, 0, {column, 40}, WidgetTest::MouseAt(*point, 1, 1, left));
    eq->PointReleased(point, 0, {column, 40}, WidgetTest::MouseAt(*point, 1, 1, left));
    // Two begins, two performs and two ends: one drag event writes each parameter once, and the
    // release adds no further write.
    ASSERT_EQ(mParams.edits.size(), 6u);
    EXPECT_EQ(mParams.edits.front(), "begin 0");
    EXPECT_THAT(std::vector<std::string>(mParams.edits.end() - 2, mParams.edits.end()), ElementsAre("end 0", "end 1"));
    EXPECT_EQ(mParams.edits[2].substr(0, 10), "perform 0 ");
    EXPECT_EQ(mParams.edits[3].substr(0, 10), "perform 1 ");
    const float frequency = eq->GetColumnFrequencies()[static_cast<std::size_t>(column)];
    EXPECT_NEAR(mParams.values[0], mParams.mappings[0].ValueToNormalized(frequency), 1e-5f);
    // Row 40 of 200 is 15 - 0.2 x 30 = 9 dB, which normalizes to (9 + 15) / 30 = 0.8.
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
    // Each event adds 50 x 0.0004 = 0.02, so two events add 0.04, although the second one did not
    // move the pointer.
    EXPECT_NEAR(mParams.values[2], q0 + 2 * 50 * 0.0004f, 1e-5f);
    EXPECT_EQ(mParams.edits.front(), "begin 2");
    EXPECT_EQ(mParams.edits.back(), "end 2");

    // A double click sets 0 dB.
    mParams.edits.clear();
    eq->PointDoubleClicked(point, 0, WidgetTest::MouseAt(*point, 1, 1, left));
    // 0 dB is the middle of -15 to 15, hence 0.5. The double click arrives without a press and
    // still opens and closes its own gesture.
    EXPECT_FLOAT_EQ(mParams.values[1], 0.5f);
    EXPECT_EQ(mParams.edits.front(), "begin 0");
    EXPECT_EQ(mParams.edits.back(), "end 1");
}

// Covers the inputs that would divide by zero or take the logarithm of zero: a frequency or Q of
// 0, and a widget with no room for an interval between columns or rows.
TEST_F(MultiBandEQTest, ZeroFrequencyOrQAndTinySizesStayFinite)
{
    // These ranges replace those from SetUp, whose lower ends of 20 Hz and 0.1 would keep the
    // parameters from ever reaching 0.
    mParams.mappings[0] = Mapping(0.0f, 20000.0f, "linear");
    mParams.mappings[2] = Mapping(0.0f, 10.0f, "linear");
    auto eq = Make(Band3("LowShelf", 0));
    Set(1, 6.0f);
    Set(0, 0.0f);
    Set(2, 0.0f);
    // The parameters are at 0, yet the band must report values above it, so the limit sits in the
    // band and not in the mapping.
    EXPECT_GT(eq->GetBand(0)->GetFrequency(), 0.0f);
    EXPECT_GT(eq->GetBand(0)->GetQ(), 0.0f);
    for (float row : eq->GetCurve())
        EXPECT_TRUE(std::isfinite(row));
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {1, 100}, {100, 1}, {1, 1}, {2, 2}})
    {
        eq->setSize(w, h);
        // The image is kept at one pixel or more even for an empty widget, so there is a pixel to
        // read. It starts cleared, which makes untouched pixels read as 0.
        juce::Image image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true);
        {
            juce::Graphics g(image);
            eq->Paint(g);
        }
        if (w < 2 || h < 2)
        {
            // Below two pixels either way, a widget that has an area shows only its background,
            // and one without an area paints nothing.
            EXPECT_EQ(GuiTest::Pixel(image, 0, 0), w > 0 && h > 0 ? 0xFF181C22u : 0u) << w << "x" << h;
        }
        // A drag turns a column and a row back into values, so it too must cope with a width or
        // height that has no steps. The curve is read again because the drag may have changed the
        // band.
        eq->PointDragged(eq->GetPoint(0), 0, {0, 0}, WidgetTest::MouseAt(*eq, 0, 0));
        for (float row : eq->GetCurve())
            EXPECT_TRUE(std::isfinite(row)) << w << "x" << h;
    }
}

TEST_F(MultiBandEQTest, PaintsGridAndCurveAtTwoSizes)
{
    for (int scale : {1, 2})
    {
        // The height is 200 x scale + 1, so a gain lands on a row exactly scale times as far down
        // in the larger image.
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
        // Row 5 is well above the curve on the left, so the grid colour is seen without the curve
        // over it.
        EXPECT_EQ(GuiTest::Pixel(image, major, 5), 0xFF505A66u) << "major grid line";
        EXPECT_EQ(GuiTest::Pixel(image, 3, 5), 0xFF181C22u) << "background";
        // Column 5 is near the left edge, where the low shelf at 100 Hz holds its full 9 dB. That
        // is (1 - 24 / 30) x 200 = row 40 at scale 1 and row 80 at scale 2.
        const int row = juce::roundToInt(eq->GetCurve()[5]);
        EXPECT_NEAR(row, juce::roundToInt((1.0f - 24.0f / 30.0f) * static_cast<float>(200 * scale)), 1) << "+9 dB";
        // Red tells the curve apart: the background has 0x18 and the grid 0x50, while the
        // foreground has 0xFF. The threshold leaves room for antialiasing.
        EXPECT_GT(juce::Colour(GuiTest::Pixel(image, 5, row)).getRed(), 0xC0) << "the curve";
    }
}

// Generic 0-100 parameters read through the bands' tables: the points sit at the Hz and dB the
// tables give, the curve reaches the gain, and a drag writes the position whose table value is
// the dragged one.
TEST_F(MultiBandEQTest, BandTablesPlaceThePointsAndDragsWriteTheirInverse)
{
    for (std::uint32_t id = 0; id < 8; ++id)
        mParams.mappings[id] = Mapping(0.0f, 100.0f, "linear");
    const std::string tables = std::string(" freq-curve='") + kEqFrequencies + "' gain-curve='" + kEqGainFactors +
                               "' gain-curve-unit='factor' q-curve='" + kEqQs + "'";
    std::string bands = Band3("Peak", 0) + Band3("LowShelf", 4, false);
    bands.insert(std::string("<band type='Peak'").size(), tables);
    // Searched for only after the first insertion, which has shifted the second band along the
    // string.
    const std::size_t second = bands.find("<band type='LowShelf'") + std::string("<band type='LowShelf'").size();
    bands.insert(second, tables);
    GuiTest::XmlFragment fragment("<multibandeq w='400' h='201' gain-range='20'>" + bands + "</multibandeq>");
    auto component = DirovirarizOV::ComponentRegistry::Instance().Create("multibandeq", fragment.Root(), "eq", mContext);
    auto* eq = dynamic_cast<MultiBandEQ*>(component.get());
    ASSERT_NE(eq, nullptr);
    eq->setSize(400, 201);
    EXPECT_FLOAT_EQ(eq->GetMaxGain(), 20.0f);
    Band& peak = *eq->GetBand(0);

    // Positions on the left, table readings on the right. The Q table has 5 segments, so 0.3 is
    // position 1.5, halfway between 2 and 4, giving 3, and 0.9 is 4.5, halfway between 16 and 20,
    // giving 18.
    const struct
    {
        float freq, gain, q;
        float hz, db, width;
    } cases[] = {
        {0.25f, 0.75f, 0.3f, 300.0f, 14.807f, 3.0f},
        {0.45f, 0.5f, 0.0f, 2250.0f, 0.0f, 1.0f},
        {0.5f, 0.25f, 0.9f, 3500.0f, -5.193f, 18.0f},
        {1.0f, 0.0f, 1.0f, 20000.0f, -20.0f, 20.0f},
        {0.0f, 1.0f, 0.5f, 20.0f, 20.0f, 6.0f},
    };
    for (const auto& c : cases)
    {
        mParams.SetFromHost(0, c.freq);
        mParams.SetFromHost(1, c.gain);
        mParams.SetFromHost(2, c.q);
        EXPECT_NEAR(peak.GetFrequency(), c.hz, c.hz * 1e-5f) << c.freq;
        EXPECT_NEAR(peak.GetGain(), c.db, 1e-3f) << c.gain;
        EXPECT_NEAR(peak.GetQ(), c.width, 1e-4f) << c.q;
        const juce::Point<int> centre = eq->GetPoint(0)->GetCentre();
        // 400 columns have 399 steps, and the position is truncated, not rounded. The row is
        // worked out the same way over 200 steps and the 40 dB span of gain-range 20.
        EXPECT_EQ(centre.x, static_cast<int>(399.0f * eq->GetFrequencyAxis().ValueToNormalized(c.hz))) << c.hz;
        EXPECT_EQ(centre.y, static_cast<int>((1.0f - (c.db + 20.0f) / 40.0f) * 200.0f)) << c.db;
        // (A narrow peak falls between two columns.)
        if (c.width <= 3.0f)
        {
            EXPECT_NEAR(eq->RowToGain(eq->GetCurve()[static_cast<std::size_t>(NearestColumn(*eq, c.hz))]), c.db, 0.3f)
                << c.hz;
        }
    }
    // These are the readings of the last case in the loop above: positions 0, 1 and 0.5.
    EXPECT_EQ(peak.GetTooltip(), "Peak: 20.00 Hz, 20.0 dB, Q 6.00");
    mParams.SetFromHost(4, 0.5f);
    mParams.SetFromHost(5, 0.5f);
    // This band was built without a Q parameter, so its read-out leaves Q out. Position 0.5 is the
    // table's middle point for both frequency and gain.
    EXPECT_EQ(eq->GetBand(1)->GetTooltip(), "Low shelf: 3500.00 Hz, 0.0 dB");
    {
        // The read-out keeps the decimal point of the editor's other values in a decimal-comma
        // locale a host may set.
        BtTest::DecimalCommaLocale locale;
        // The comparison runs only if the comma locale took effect, as a system need not have one
        // installed.
        if (locale.Active())
        {
            EXPECT_EQ(peak.GetTooltip(), "Peak: 20.00 Hz, 20.0 dB, Q 6.00");
            EXPECT_EQ(eq->GetBand(1)->GetTooltip(), "Low shelf: 3500.00 Hz, 0.0 dB");
        }
    }

    // Drags: the column's frequency and the row's gain back to positions, read in the table
    // segments that hold them (k + the share of the segment, over the segment count).
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    DraggablePoint* point = eq->GetPoint(0);
    // Names, for each drag, the table segment that should hold the result. Row 50 is 20 - 0.25 x
    // 40 = 10 dB, a factor of 3.162; that lies in segment 11, from 3 to 4, so the gain position is
    // (11 + 0.162) / 18, about 0.620.
    const struct
    {
        float near;
        int row;
        int hzSegment;
        float hz0, hz1;
        int gainSegment;
        float factor0, factor1;
    } drags[] = {
        {300.0f, 50, 2, 100, 500, 11, 3, 4},          // +10 dB, a factor of 3.16
        {2250.0f, 100, 4, 1000, 3500, 9, 1, 2},       // 0 dB
        {14000.0f, 150, 7, 12000, 15000, 2, 0.3f, 0.4f}, // -10 dB, a factor of 0.316
    };
    for (const auto& d : drags)
    {
        const int column = NearestColumn(*eq, d.near);
        const float hz = eq->GetColumnFrequencies()[static_cast<std::size_t>(column)];
        const float db = 20.0f - static_cast<float>(d.row) / 200.0f * 40.0f;
        const float factor = std::pow(10.0f, db / 20.0f);
        // Confirms that the column and row really fall in the named segment; otherwise the
        // expected positions below would be computed from the wrong pair of points.
        ASSERT_TRUE(hz >= d.hz0 && hz <= d.hz1) << hz;
        ASSERT_TRUE(factor >= d.factor0 && factor <= d.factor1) << factor;
        eq->PointPressed(point, 0, point->GetCentre(), WidgetTest::MouseAt(*point, 1, 1, left));
        eq->PointDragged(point, 0, {column, d.row}, WidgetTest::MouseAt(*point, 1, 1, left));
        eq->PointReleased(point, 0, {column, d.row}, WidgetTest::MouseAt(*point, 1, 1, left));
        EXPECT_NEAR(mParams.values[0], (static_cast<float>(d.hzSegment) + (hz - d.hz0) / (d.hz1 - d.hz0)) / 10.0f, 1e-5f)
            << hz << " Hz";
        EXPECT_NEAR(mParams.values[1],
                    (static_cast<float>(d.gainSegment) + (factor - d.factor0) / (d.factor1 - d.factor0)) / 18.0f, 1e-5f)
            << db << " dB";
        // The band holds the dragged value itself, so it is compared before the echo below sends
        // the stored position back through the table.
        EXPECT_NEAR(peak.GetFrequency(), hz, 1e-2f);
        EXPECT_NEAR(peak.GetGain(), db, 1e-4f);
        // The host's echo of the written values leaves the band where the drag put it.
        mParams.SetFromHost(0, mParams.values[0]);
        mParams.SetFromHost(1, mParams.values[1]);
        EXPECT_NEAR(peak.GetFrequency(), hz, hz * 1e-4f);
        EXPECT_NEAR(peak.GetGain(), db, 1e-3f);
    }
    // Past the tables' ends a drag writes their ends.
    eq->PointDragged(point, 0, {0, 0}, WidgetTest::MouseAt(*point, 1, 1, left));
    // Column 0 is 10 Hz, under the table's first point of 20 Hz, so the position is 0. Row 0 is 20
    // dB, the table's last factor of 10, so the gain position is 1.
    EXPECT_FLOAT_EQ(mParams.values[0], 0.0f);
    EXPECT_FLOAT_EQ(mParams.values[1], 1.0f);
    EXPECT_FLOAT_EQ(peak.GetFrequency(), 20.0f);
    // A right drag moves Q along its table position: 0.3 + 50 x 0.0004 reads 3.2, between 2 and 4.
    mParams.SetFromHost(2, 0.3f);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    eq->PointPressed(point, 0, {10, 100}, WidgetTest::MouseAt(*point, 1, 1, right));
    eq->PointDragged(point, 0, {10, 150}, WidgetTest::MouseAt(*point, 1, 1, right));
    eq->PointReleased(point, 0, {10, 150}, WidgetTest::MouseAt(*point, 1, 1, right));
    EXPECT_NEAR(mParams.values[2], 0.32f, 1e-5f);
    EXPECT_NEAR(peak.GetQ(), 3.2f, 1e-3f);
}

// A screen built over parameters that already hold values (an editor opened on a preset) shows
// them before anything moves.
TEST_F(MultiBandEQTest, BandsStartFromTheirParametersValues)
{
    // Written straight into the stored values before Make, with no host change sent, so the bands
    // can only get them by reading their parameters while being built.
    mParams.values[0] = mParams.mappings[0].ValueToNormalized(1000.0f);
    mParams.values[1] = mParams.mappings[1].ValueToNormalized(6.0f);
    mParams.values[2] = mParams.mappings[2].ValueToNormalized(2.0f);
    // Id 7 is the active switch of the second band, 4 + 3.
    mParams.values[7] = 0.0f;
    auto eq = Make(Band3("Peak", 0) + Band3("LowShelf", 4));
    EXPECT_NEAR(eq->GetBand(0)->GetFrequency(), 1000.0f, 0.01f);
    EXPECT_NEAR(eq->GetBand(0)->GetGain(), 6.0f, 1e-4f);
    EXPECT_NEAR(eq->GetBand(0)->GetQ(), 2.0f, 1e-4f);
    EXPECT_FALSE(eq->GetBand(1)->IsActive());
    EXPECT_FALSE(eq->GetPoint(1)->isVisible());
    const juce::Point<int> peak = eq->GetPoint(0)->GetCentre();
    EXPECT_NEAR(peak.x, NearestColumn(*eq, 1000.0f), 1);
    EXPECT_NEAR(peak.y, 60, 1);
    EXPECT_NEAR(eq->RowToGain(eq->GetCurve()[static_cast<std::size_t>(NearestColumn(*eq, 1000.0f))]), 6.0f, 0.05f);
}

// "response" "zolzer": the bands draw the analog responses of the bilinear shelves and peaks of
// Zolzer's design (the engine's Param EQ), written here as their design equations.
TEST_F(MultiBandEQTest, TheZolzerResponseIsThatOfItsShelvesAndPeaks)
{
    // Gives the expected response in dB. The boost is computed from the size of the gain, so v is
    // at least 1, and a cut negates the result. For a peak at f0, x is 1 and the power reduces to
    // v squared, the full gain. The shelves ignore q.
    const auto zolzer = [](int type, float f, float f0, float gain, float q) {
        const double v = std::pow(10.0, std::fabs(gain) / 20.0);
        const double x = (f / f0) * (f / f0);
        double power = 1.0; // the boost's |H|^2
        if (type == Band::kPeak)
            power = ((1 - x) * (1 - x) + v * v * x / (q * q)) / ((1 - x) * (1 - x) + x / (q * q));
        else if (type == Band::kLowShelf)
            power = ((v - x) * (v - x) + 2 * v * x) / ((1 - x) * (1 - x) + 2 * x);
        else
            power = ((1 - v * x) * (1 - v * x) + 2 * v * x) / ((1 - x) * (1 - x) + 2 * x);
        const double db = 10.0 * std::log10(power);
        return static_cast<float>(gain < 0 ? -db : db); // a cut is the boost's inverse
    };
    GuiTest::XmlFragment fragment("<multibandeq response='zolzer'>" + Band3("Peak", 0) + Band3("LowShelf", 4) +
                                  Band3("HiShelf", 8) + "</multibandeq>");
    auto component = DirovirarizOV::ComponentRegistry::Instance().Create("multibandeq", fragment.Root(), "eq", mContext);
    auto* eq = dynamic_cast<MultiBandEQ*>(component.get());
    ASSERT_NE(eq, nullptr);
    eq->setSize(400, 201);
    const struct
    {
        int band;
        float f0, gain, q;
    } cases[] = {
        {0, 1000, 12, 2}, {0, 1000, -12, 2}, {0, 300, 15, 8}, {1, 500, 12, 0.7f},
        {1, 500, -9, 0.7f}, {2, 4000, 12, 0.7f}, {2, 4000, -15, 0.7f},
    };
    for (const auto& c : cases)
    {
        const std::uint32_t first = static_cast<std::uint32_t>(4 * c.band);
        // Flattens the three bands left over from the previous case, then moves only the band
        // under test. Ids 1, 5 and 9 are the gains.
        for (std::uint32_t b = 0; b < 3; ++b)
            Set(4 * b + 1, 0.0f);
        Set(first, c.f0);
        Set(first + 1, c.gain);
        if (c.band == 0)
            Set(first + 2, c.q);
        const Band& band = *eq->GetBand(c.band);
        const int type = band.GetType();
        // A ratio of 10 on 4000 Hz is past the 30 kHz end and falls on the last column. The check
        // still holds because the formula is given that column's own frequency, not f0 x ratio.
        for (float ratio : {0.1f, 0.5f, 0.8f, 1.0f, 1.25f, 2.0f, 10.0f})
        {
            const std::size_t column = static_cast<std::size_t>(NearestColumn(*eq, c.f0 * ratio));
            const float f = eq->GetColumnFrequencies()[column];
            EXPECT_NEAR(Db(band.GetMagnitudes()[column]), zolzer(type, f, c.f0, c.gain, c.q), 0.01f)
                << type << " " << c.gain << " dB at " << f << " Hz, f0 " << c.f0;
        }
    }
    // A shelf's corner holds 10 log10((V^2 + 1) / 2): 9.3 dB for +12 dB, where the cookbook's has 6.
    Set(4, 500.0f);
    Set(5, 12.0f);
    const std::size_t corner = static_cast<std::size_t>(NearestColumn(*eq, 500.0f));
    EXPECT_NEAR(Db(eq->GetBand(1)->GetMagnitudes()[corner]), 9.26f, 0.1f);
}

// Each refusal has to name what was wrong, so the message is matched and not just the throw. The
// accepted case shows that Q and Active are optional, while Freq and Gain are not.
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
    EXPECT_THAT(Refusal("<band type='Peak' freq-curve='3 2 1'><multiple_params param='0' title='Freq'/>"
                        "<multiple_params param='1' title='Gain'/></band>"),
                HasSubstr("[MultiBandEQ] A value table must not fall."));
    EXPECT_THAT(Refusal("<band type='Peak' gain-curve='1 2' gain-curve-unit='dBu'><multiple_params param='0' "
                        "title='Freq'/><multiple_params param='1' title='Gain'/></band>"),
                HasSubstr("[MultiBandEQ] Unknown gain curve unit : dBu."));
    {
        // The response name is an attribute of the widget and not of a band, so Refusal, which
        // writes a bare widget element, cannot express this case.
        GuiTest::XmlFragment fragment("<multibandeq response='biquad'>" + Band3("Peak", 0) + "</multibandeq>");
        EXPECT_THROW(MultiBandEQ::Create(fragment.Root(), "eq", mContext), std::exception);
    }
}

} // namespace
