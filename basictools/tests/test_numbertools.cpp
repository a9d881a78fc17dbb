/*
 * Checks that the number functions read and write text as the C locale does while a decimal-comma
 * locale is active. The reading test records the results of strtod and strtof before the switch,
 * then compares values, consumed lengths and range errors with that record. The writing test
 * compares with fixed strings. Both first show that the standard functions do use the comma, since
 * the comparisons would prove nothing otherwise.
 */
#include "basictools/numbertools.h"
#include "basictools/tests/testutil.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

using namespace Velmora;

struct ParseCase
{
    const char* name;
    const char* text;
};

// Texts that show every form strtod accepts, and where it stops.
const ParseCase kParseCases[] = {
    {"fraction", "0.5"},
    {"leading blanks and sign", " \t-12.75"},
    {"plus sign", "+3.25"},
    {"exponent", "1.5e-3"},
    {"trailing text", "0.25px"},
    {"comma ends the number", "0,5"},
    {"point only", "."},
    {"no number", "abc"},
    {"empty", ""},
    {"hexadecimal", "0x1.8p1"},
    {"infinity", "-inf"},
    {"not a number", "nan"},
    {"overflow", "1e999"},
    {"underflow", "1e-999"},
};

struct Reading
{
    double asDouble;
    float asFloat;
    long doubleUsed;
    long floatUsed;
    bool doubleRange;
    bool floatRange;
};

// How strtod / strtof read a text in the current C locale, or the locale-independent twins.
template <bool kOurs>
Reading Read(const char* text)
{
    Reading r{};
    char* end = nullptr;
    // The C functions set errno on a range error but never clear it, so an old ERANGE would be
    // taken for a new one.
    errno = 0;
    r.asDouble = kOurs ? StrToD(text, &end) : std::strtod(text, &end);
    r.doubleRange = errno == ERANGE;
    // Characters consumed: 4 for "0.25px", 0 for "abc", where end stays at the start.
    r.doubleUsed = end - text;
    errno = 0;
    r.asFloat = kOurs ? StrToF(text, &end) : std::strtof(text, &end);
    r.floatRange = errno == ERANGE;
    r.floatUsed = end - text;
    return r;
}

void ExpectSame(double a, double b, const char* name)
{
    // NaN is unequal even to itself, so it needs its own branch.
    if (std::isnan(a) || std::isnan(b))
        EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << name;
    else
        EXPECT_EQ(a, b) << name;
}

TEST(NumberTexts, ReadUnderADecimalCommaLocaleAsInTheCLocale)
{
    // Must be filled before the locale object below is created, or the reference would itself be
    // read with a decimal comma.
    std::vector<Reading> inC;
    for (const auto& row : kParseCases)
        inC.push_back(Read<false>(row.text));

    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.0) << "the locale should read a decimal comma";
    for (std::size_t i = 0; i < std::size(kParseCases); ++i)
    {
        const auto& row = kParseCases[i];
        const Reading ours = Read<true>(row.text);
        ExpectSame(ours.asDouble, inC[i].asDouble, row.name);
        ExpectSame(ours.asFloat, inC[i].asFloat, row.name);
        EXPECT_EQ(ours.doubleUsed, inC[i].doubleUsed) << row.name;
        EXPECT_EQ(ours.floatUsed, inC[i].floatUsed) << row.name;
        EXPECT_EQ(ours.doubleRange, inC[i].doubleRange) << row.name;
        EXPECT_EQ(ours.floatRange, inC[i].floatRange) << row.name;
        ExpectSame(AtoF(row.text), inC[i].asDouble, row.name);
    }

    // Stof / Stod keep their index and errors.
    size_t used = 0;
    EXPECT_EQ(Stof("0.75 dB", &used), 0.75f);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(Stod("-2.5e2"), -250.0);
    EXPECT_THROW(Stof("x"), std::invalid_argument);
    EXPECT_THROW(Stod("1e999"), std::out_of_range);
}

TEST(NumberTexts, WrittenUnderADecimalCommaLocaleAsInTheCLocale)
{
    // 2.5 is an exact tie, which %.0f rounds to the even 2; %g keeps six significant digits, so
    // 1234567 becomes 1.23457e+06.
    const struct
    {
        const char* format;
        double value;
        const char* expected;
    } rows[] = {
        {"%f", 0.5, "0.500000"},
        {"%g", 0.125, "0.125"},
        {"%g", 1234567.0, "1.23457e+06"},
        {"%.2f Hz", 1000.0 / 3.0, "333.33 Hz"},
        {"%e", -0.0025, "-2.500000e-03"},
        {"%.0f", 2.5, "2"},
    };
    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    char text[64];
    std::snprintf(text, sizeof text, "%f", 0.5);
    EXPECT_STREQ(text, "0,500000") << "the locale should write a decimal comma";
    for (const auto& row : rows)
    {
        EXPECT_EQ(SnprintfC(text, sizeof text, row.format, row.value), static_cast<int>(std::strlen(row.expected)));
        EXPECT_STREQ(text, row.expected) << row.format;
    }
    // The caller's locale is untouched afterwards.
    std::snprintf(text, sizeof text, "%g", 0.5);
    EXPECT_STREQ(text, "0,5");
    // A short buffer: the full length comes back, the text is cut as snprintf cuts it.
    char small[4];
    // "0.500000" needs 8 characters, but four bytes hold only three and the terminator.
    EXPECT_EQ(SnprintfC(small, sizeof small, "%f", 0.5), 8);
    EXPECT_STREQ(small, "0.5");
}

} // namespace
