#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace Velmora {

// Evaluates small arithmetic expressions of the XML descriptions: decimal numbers, named
// constants, + - * / \ (floor division) % (remainder with the dividend's sign), unary minus and
// parentheses, while parsing (recursive descent). Blanks (0x20 only) may separate tokens.
// Errors raise CException with the whole text; so does nesting of parentheses and unary minus
// deeper than kMaxDepth, before the recursion could exhaust the stack.
class ArithmeticExpression
{
public:
    using Constants = std::map<std::string, double>;
    static constexpr int kMaxDepth = 256;

    // The text must outlive the evaluator.
    explicit ArithmeticExpression(const std::string& text);

    static double evaluate(const std::string& text, const Constants& constants);
    double evaluate(const Constants& constants);

private:
    static constexpr char kEndMark = '$';

    char peek() const;
    double expression(const Constants& constants);
    double term(const Constants& constants);
    double factor(const Constants& constants);
    double constant(const Constants& constants);
    double number(const Constants& constants);

    const std::string& mText;
    std::size_t mPosition = 0;
    int mDepth = 0;
};

} // namespace Velmora
