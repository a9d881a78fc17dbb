/*
 * Checks the evaluator with two tables, one of texts with their values and one of texts with the
 * start of their error message. Single tests then cover the method named in an error, division by
 * zero, the nesting bound and reuse of one evaluator. The tables and most single tests share
 * kConstants, whose names are chosen to collide.
 */
#include "basictools/expr/arithmeticexpression.h"

#include "basictools/cexception.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

using Velmora::ArithmeticExpression;
using Velmora::CException;

namespace {

// W begins WIDTH and H begins Half, which tests how names are matched. The empty name sorts first
// in the map, so if it were not skipped it would match before W and give 99.
const ArithmeticExpression::Constants kConstants = {
    {"W", 100.0}, {"WIDTH", 640.0}, {"H", 48.0}, {"PW", 800.0}, {"Half", 0.5}, {"Q", 0.5}, {"", 99.0}};

struct Case
{
    const char* text;
    double expected;
};

class ValueTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(ValueTest, Evaluates)
{
    const Case& c = GetParam();
    // The tolerance is needed because decimals are summed from inexact powers of 0.1.
    EXPECT_NEAR(ArithmeticExpression::evaluate(c.text, kConstants), c.expected, 1e-12) << c.text;
}

// Several cases pin the order of evaluation. "10\4\2" is floor(2.5) = 2, then 2\2 = 1, where
// working from the right would give 5. "H\5*Q" is floor(48/5) = 9, then 9*0.5 = 4.5.
INSTANTIATE_TEST_SUITE_P(Expressions, ValueTest,
                         ::testing::Values(Case{"42", 42.0}, Case{"1+2*3", 7.0}, Case{"(1+2)*3", 9.0},
                                           Case{" 2 * ( 3 + 4 ) ", 14.0}, Case{"7\\2", 3.0}, Case{"-7\\2", -4.0},
                                           Case{"7%3", 1.0}, Case{"-7%3", -1.0}, Case{"8/2/2", 2.0},
                                           Case{"8-2-2", 4.0}, Case{".5", 0.5}, Case{"1.25", 1.25},
                                           Case{"5.", 5.0}, Case{"--2", 2.0}, Case{"-2*3", -6.0},
                                           Case{"2*-3", -6.0}, Case{"W/2", 50.0}, Case{"PW-W*2", 600.0},
                                           Case{"H\\5*Q", 4.5}, Case{"8*3%5", 4.0}, Case{"1-(2-3)", 2.0},
                                           Case{"10\\4\\2", 1.0}, Case{"(((3)))", 3.0}));

struct ErrorCase
{
    const char* text;
    const char* message; // the whole what() starts with this
};

class ErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorTest, RaisesWithWholeText)
{
    const ErrorCase& c = GetParam();
    try
    {
        ArithmeticExpression::evaluate(c.text, kConstants);
        FAIL() << "no exception for " << c.text;
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at 0, which makes this a test for a
        // prefix.
        EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
    }
}

// Each expected text ends with a '(' that the expression lacks, which shows that the expression
// was quoted up to its end. "WIDTH" and "Half" fail although both are defined, because W and H
// match first and leave "IDTH" and "alf". "1e3", "+1" and the tab fix that exponents, unary plus
// and blanks other than a space are not accepted, and "2$" that a literal end mark does not pass
// for the end.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTest,
    ::testing::Values(ErrorCase{"", "Unexpected end of expression ("}, ErrorCase{"1+", "Unexpected end of expression 1+("},
                      ErrorCase{"(1+2", "Mismatching parenthesis in expression(1+2("},
                      ErrorCase{"1 2", "Unknown character in expression 1 2("},
                      ErrorCase{"+1", "Unknown character in expression +1("},
                      ErrorCase{"3)", "Unknown character in expression 3)("},
                      ErrorCase{"1e3", "Unknown character in expression 1e3("},
                      ErrorCase{"WIDTH", "Unknown character in expression WIDTH("},
                      ErrorCase{"Half", "Unknown character in expression Half("},
                      ErrorCase{"w", "Unknown character in expression w("},
                      ErrorCase{"2$", "Unknown character in expression 2$("},
                      ErrorCase{"1\t+1", "Unknown character in expression 1\t+1("}));

TEST(ArithmeticExpressionTest, ErrorsNameTheMethod)
{
    auto whatOf = [](const char* text) {
        try
        {
            ArithmeticExpression::evaluate(text, kConstants);
        }
        catch (const CException& e)
        {
            return std::string(e.what());
        }
        // Returned when nothing was raised; find then gives npos and the expectation fails.
        return std::string();
    };
    // Each text fails in another method: "3)" has a character left over after a complete
    // expression, "(3" lacks its closing parenthesis, and "x" matches no constant.
    EXPECT_NE(whatOf("3)").find("Velmora::ArithmeticExpression::evaluate::Line "), std::string::npos);
    EXPECT_NE(whatOf("(3").find("Velmora::ArithmeticExpression::factor::Line "), std::string::npos);
    EXPECT_NE(whatOf("x").find("Velmora::ArithmeticExpression::constant::Line "), std::string::npos);
}

TEST(ArithmeticExpressionTest, DivisionByZeroIsNoError)
{
    EXPECT_TRUE(std::isinf(ArithmeticExpression::evaluate("1/0", {})));
    EXPECT_TRUE(std::isnan(ArithmeticExpression::evaluate("5%0", {})));
    // The infinite quotient bypasses the floor and is returned as it is.
    EXPECT_TRUE(std::isinf(ArithmeticExpression::evaluate("1\\0", {})));
}

TEST(ArithmeticExpressionTest, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    // Hides the outer Case and owns its text, since these texts are built at run time.
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Both ways of recursing are tried: a parenthesis passes through expression, term and factor,
    // a minus goes from factor straight to factor.
    const std::string deepParentheses = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string deepMinus = std::string(100000, '-') + "1";
    for (const Case& c : {Case{"parentheses", deepParentheses}, Case{"unary minus", deepMinus}})
    {
        try
        {
            ArithmeticExpression::evaluate(c.text, kConstants);
            ADD_FAILURE() << c.what;
        }
        catch (const CException& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("Expression nested too deeply (more than 256 levels)", 0), 0u)
                << c.what;
        }
    }
    // Up to the bound, the value is computed as usual.
    EXPECT_EQ(ArithmeticExpression::evaluate(std::string(200, '(') + "W" + std::string(200, ')'), kConstants), 100.0);
    // An even number of signs cancels out, so the value stays 3.
    EXPECT_EQ(ArithmeticExpression::evaluate(std::string(200, '-') + "3", kConstants), 3.0);
}

TEST(ArithmeticExpressionTest, EvaluatorCanBeReused)
{
    const std::string text = "W+1";
    // The evaluator keeps a reference to the text, which is therefore a named variable and not a
    // temporary.
    ArithmeticExpression evaluator(text);
    EXPECT_EQ(evaluator.evaluate(kConstants), 101.0);
    // Gives 1+1 = 2 only if the cursor was reset and no constant was kept from the first run.
    EXPECT_EQ(evaluator.evaluate({{"W", 1.0}}), 2.0);
}

} // namespace
