/*
 * Pins the exact bytes that the velocity curve writer produces and what the reader accepts or
 * rejects. Files are written to the fixture's mDir, read back through VCF::Read and compared as
 * raw bytes or as points. The last case runs the shipped curves through Read and Format, which
 * ties the writer's layout to those files.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvefile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace VCF = Velmora::JuceVelmoraLib::VelocityCurveFile;

std::string Bytes(const fs::path& path)
{
    // Binary mode keeps line ends untranslated, so a CR LF written by mistake would show in the
    // comparison. A file that cannot be opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Adds nothing of its own; the directory mDir comes from the base fixture.
class VelocityCurveFileTest : public GuiTest::LoggedTest
{
};

TEST_F(VelocityCurveFileTest, AFreshCurveIsWrittenWithTabsLfAndSixDecimals)
{
    const fs::path path = mDir / "Fresh.vel";
    ASSERT_TRUE(VCF::Write(path.string(), {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_EQ(Bytes(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<rootnode>\n"
                           "\t<velocity-curve-point x=\"0.000000\" y=\"0.000000\"/>\n"
                           "\t<velocity-curve-point x=\"1.000000\" y=\"1.000000\"/>\n"
                           "</rootnode>\n\n");
}

TEST_F(VelocityCurveFileTest, WriteThenReadRoundTripsByteForByte)
{
    // 0.333333f has no exact binary form but prints as 0.333333 with six decimals, and reading
    // that text gives a value that prints the same again. A value with more decimals would be
    // rounded by the first write.
    const VCF::CurvePoints points = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.333333f, 0.875f}, {1.0f, 1.0f}};
    const fs::path first = mDir / "a.vel";
    const fs::path second = mDir / "b.vel";
    ASSERT_TRUE(VCF::Write(first.string(), points));
    VCF::CurvePoints read;
    ASSERT_EQ(VCF::Read(first.string(), read), VCF::ReadResult::Read);
    ASSERT_EQ(read.size(), points.size());
    ASSERT_TRUE(VCF::Write(second.string(), read));
    // Comparing bytes instead of floats also covers the order of the points and the layout around
    // them.
    EXPECT_EQ(Bytes(first), Bytes(second));
    // An existing longer file is truncated, not overlaid.
    ASSERT_TRUE(VCF::Write(first.string(), {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_EQ(Bytes(first), VCF::Format({{0.0f, 0.0f}, {1.0f, 1.0f}}));
}

TEST_F(VelocityCurveFileTest, ReaderTakesPointsInOrderAndAttributesByName)
{
    struct Case
    {
        const char* label;
        std::string text;
        VCF::ReadResult result;
        std::size_t points;
    };
    // Broken XML, an empty file and a wrong root name share one result, while a missing attribute
    // has its own. Every failing case expects zero points.
    const std::vector<Case> cases = {
        {"attributes in any order, other children ignored",
         "<rootnode><other/><velocity-curve-point y='1' x='0.5'/><velocity-curve-point x='2abc' y='0'/></rootnode>",
         VCF::ReadResult::Read, 2},
        {"no rootnode", "<root><velocity-curve-point x='0' y='0'/></root>", VCF::ReadResult::NoDocument, 0},
        {"not XML", "<rootnode><velocity-curve-point x='0'", VCF::ReadResult::NoDocument, 0},
        {"empty file", "", VCF::ReadResult::NoDocument, 0},
        {"a point without y", "<rootnode><velocity-curve-point x='0'/></rootnode>", VCF::ReadResult::MissingAttribute, 0},
    };
    for (const Case& c : cases)
    {
        const fs::path path = mDir / "case.vel";
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before Read opens it. Truncation matters because all cases reuse one
        // file name.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        VCF::CurvePoints points;
        EXPECT_EQ(VCF::Read(path.string(), points), c.result) << c.label;
        EXPECT_EQ(points.size(), c.points) << c.label;
    }
    VCF::CurvePoints points;
    std::ofstream(mDir / "order.vel", std::ios::binary | std::ios::trunc)
        << "<rootnode><velocity-curve-point y='1' x='0.5'/><velocity-curve-point x='2abc' y='0'/></rootnode>";
    // Must stop here on failure, since the lines below index the first two points.
    ASSERT_EQ(VCF::Read(mDir / "order.vel", points), VCF::ReadResult::Read);
    EXPECT_FLOAT_EQ(points[0].first, 0.5f);
    EXPECT_FLOAT_EQ(points[0].second, 1.0f);
    EXPECT_FLOAT_EQ(points[1].first, 2.0f) << "a leading number is enough";
}

TEST_F(VelocityCurveFileTest, NonNumbersFailWithTheConversionMessage)
{
    const fs::path path = mDir / "bad.vel";
    std::ofstream(path, std::ios::binary) << "<rootnode><velocity-curve-point x='soft' y='0'/></rootnode>";
    VCF::CurvePoints points;
    try
    {
        VCF::Read(path.string(), points);
        FAIL() << "read";
    }
    catch (const std::exception& error)
    {
        // The conversion error leaves Read as an exception instead of becoming a ReadResult, and
        // its exact text is part of what is checked.
        EXPECT_STREQ(error.what(), "invalid stof argument");
    }
}

TEST_F(VelocityCurveFileTest, FactoryCurvesReadAndAreWrittenAsTheWriterWouldWriteThem)
{
    int files = 0;
    for (const auto& entry : fs::directory_iterator(HALX_FACTORY_CURVES))
    {
        ++files;
        EXPECT_EQ(entry.path().extension(), ".vel");
        VCF::CurvePoints points;
        ASSERT_EQ(VCF::Read(entry.path().string(), points), VCF::ReadResult::Read) << entry.path();
        EXPECT_GE(points.size(), 2u) << entry.path();
        // A factory file with other indentation, line ends or number formatting fails here even if
        // its points are right, so such files have to match the output of Format.
        EXPECT_EQ(VCF::Format(points), Bytes(entry.path())) << entry.path();
    }
    // Without a minimum count, an empty directory would pass because the loop body never runs.
    EXPECT_GE(files, 3);
}

} // namespace
