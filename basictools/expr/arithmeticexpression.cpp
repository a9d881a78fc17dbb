/*
 * Computes an expression's value in one pass over the text, without building a tree. The methods
 * share mPosition as cursor and mDepth as nesting count: expression adds up what term returns,
 * term combines what factor returns, and factor calls back into expression for a parenthesis. On
 * success each of them leaves the cursor on the first character it did not use, and evaluate
 * finally checks that this is the end of the text.
 */
#include "basictools/expr/arithmeticexpression.h"

#include "basictools/cexception.h"

#include <cmath>
#include <string>

namespace Velmora {

namespace {

constexpr const char* kUnknownCharacter = "Unknown character in expression ";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One more level of parentheses or unary minus for the scope's lifetime.
class DepthScope
{
public:
    DepthScope(int& depth, const std::string& text)
        : mDepth(depth)
    {
        // Checked before the increment: when a constructor throws, its destructor does not run, so
        // the count must still be unchanged. Level 256 is accepted and level 257 refused. The
        // message quotes only 64 characters, since a text nested this deeply can be very long.
        if (mDepth >= ArithmeticExpression::kMaxDepth)
            throw CException("Expression nested too deeply (more than " + std::to_string(ArithmeticExpression::kMaxDepth) +
                                 " levels) " + text.substr(0, 64),
                             "Velmora::ArithmeticExpression::factor", __LINE__);
        ++mDepth;
    }
    ~DepthScope() { --mDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& mDepth;
};

} // namespace

ArithmeticExpression::ArithmeticExpression(const std::string& text)
    : mText(text)
{
}

double ArithmeticExpression::evaluate(const std::string& text, const Constants& constants)
{
    ArithmeticExpression evaluator(text);
    return evaluator.evaluate(constants);
}

double ArithmeticExpression::evaluate(const Constants& constants)
{
    // Reset here so that an evaluator can run again, even after an exception left the cursor
    // midway.
    mPosition = 0;
    mDepth = 0;
    const double result = expression(constants);
    // The parse stops quietly at a character it cannot use: "3)" leaves the cursor at 1 of 2,
    // which is reported here.
    if (mPosition != mText.size())
        throw CException(kUnknownCharacter + mText, "Velmora::ArithmeticExpression::evaluate", __LINE__);
    return result;
}

char ArithmeticExpression::peek() const
{
    return mPosition < mText.size() ? mText[mPosition] : kEndMark;
}

double ArithmeticExpression::expression(const Constants& constants)
{
    double result = term(constants);
    for (;;)
    {
        // peek gives the end mark at the end; a literal '$' stops the sum in the same way and
        // the final check of evaluate then reports it.
        const char c = peek();
        if (c == '+')
        {
            ++mPosition;
            result += term(constants);
        }
        else if (c == '-')
        {
            ++mPosition;
            // Each term is applied to the running result at once, so 8-2-2 is (8-2)-2 = 4.
            result -= term(constants);
        }
        else if (c == ' ')
            ++mPosition;
        else
            return result;
    }
}

double ArithmeticExpression::term(const Constants& constants)
{
    // All four operators rank equally and work from left to right: 8*3%5 is 24%5 = 4.
    double result = factor(constants);
    while (mPosition < mText.size())
    {
        const char c = mText[mPosition];
        if (c == '*')
        {
            ++mPosition;
            result *= factor(constants);
        }
        else if (c == '/')
        {
            ++mPosition;
            result /= factor(constants);
        }
        else if (c == '\\')
        {
            ++mPosition;
            // floor rounds towards minus infinity, so -7\2 is floor(-3.5) = -4, whereas fmod below
            // truncates: -7%3 is -1.
            const double quotient = result / factor(constants);
            // Values at or beyond 2^63 (and non-finite ones) have no integer part to take.
            result = (std::isfinite(quotient) && std::fabs(quotient) < 9223372036854775808.0) ? std::floor(quotient)
                                                                                             : quotient;
        }
        else if (c == '%')
        {
            ++mPosition;
            result = std::fmod(result, factor(constants));
        }
        else if (c == ' ')
            ++mPosition;
        else
            break;
    }
    return result;
}

double ArithmeticExpression::factor(const Constants& constants)
{
    while (mPosition < mText.size() && mText[mPosition] == ' ')
        ++mPosition;
    if (mPosition >= mText.size())
        throw CException("Unexpected end of expression " + mText, "Velmora::ArithmeticExpression::factor", __LINE__);
    const char c = mText[mPosition];
    if (c == '-')
    {
        ++mPosition;
        // Must live until the recursive call returns, so that the level counts for everything
        // inside it.
        const DepthScope depth(mDepth, mText);
        // The sign takes one factor only and so binds tighter than the operators of term: -7\2 is
        // (-7)\2 = -4, not -(7\2) = -3. Recursing into factor also admits "--2" and "2*-3".
        return -factor(constants);
    }
    if (IsDigit(c) || c == '.')
        return number(constants);
    if (c == '(')
    {
        ++mPosition;
        const DepthScope depth(mDepth, mText);
        const double result = expression(constants);
        if (mPosition >= mText.size() || mText[mPosition] != ')')
            throw CException("Mismatching parenthesis in expression" + mText, "Velmora::ArithmeticExpression::factor",
                             __LINE__);
        ++mPosition;
        return result;
    }
    // Whatever is left is tried as a name, so a leading '+' ends in constant's error.
    return constant(constants);
}

double ArithmeticExpression::constant(const Constants& constants)
{
    for (const auto& [name, value] : constants)
    {
        // The first match in map order wins, and a name sorts before longer names that begin with
        // it: with W and WIDTH defined, "WIDTH" takes W and stops at 'I'. An empty name would
        // match everywhere without moving the cursor, so it is skipped.
        if (!name.empty() && mText.compare(mPosition, name.size(), name) == 0)
        {
            mPosition += name.size();
            return value;
        }
    }
    throw CException(kUnknownCharacter + mText, "Velmora::ArithmeticExpression::constant", __LINE__);
}

double ArithmeticExpression::number(const Constants&)
{
    double value = 0.0;
    while (mPosition < mText.size() && IsDigit(mText[mPosition]))
        value = value * 10.0 + (mText[mPosition++] - '0');
    if (mPosition < mText.size() && mText[mPosition] == '.')
    {
        ++mPosition;
        // Weight of the next decimal: 1.25 is 1 + 2*0.1 + 5*0.01. Digits may be missing on one
        // side of the point, as in "5." and ".5".
        double f = 0.1;
        while (mPosition < mText.size() && IsDigit(mText[mPosition]))
        {
            value += (mText[mPosition++] - '0') * f;
            f *= 0.1;
        }
    }
    return value;
}

} // namespace Velmora
