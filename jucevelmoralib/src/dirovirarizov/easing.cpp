/*
 * Maps a progress value to an eased one through a curve chosen by number. EasingFromName turns a
 * name into that number by its position in EasingNames, and ApplyEasing switches on it. The
 * two-part curves change formula at p = 0.5, where both parts meet at 0.5.
 */
#include "jucevelmoralib/src/dirovirarizov/easing.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

// The index of a name is its case number in ApplyEasing. A name inserted in the middle would shift
// the ones after it onto other curves.
const char* const EasingNames[kEasingCount] = {
    "Linear",           "InQuad",           "OutQuad",           "InOutQuad",         "InCubic",
    "OutCubic",         "InOutCubic",       "InQuart",           "OutQuart",          "InOutQuart",
    "InQuint",          "OutQuint",         "InOutQuint",        "SineEaseIn",        "SineEaseOut",
    "SineEaseInOut",    "CircularEaseIn",   "CircularEaseOut",   "CircularEaseInOut", "ExponentialEaseIn",
    "ExponentialEaseOut", "ExponentialEaseInOut", "ElasticEaseIn", "ElasticEaseOut",  "ElasticEaseInOut",
    "BackEaseIn",       "BackEaseOut",      "BackEaseInOut",     "BounceEaseIn",      "BounceEaseOut",
    "BounceEaseInOut"};

EasingType EasingFromName(const std::string& name)
{
    for (int i = 0; i < kEasingCount; ++i)
        if (name == EasingNames[i])
            return static_cast<EasingType>(i);
    return kEasingLinear;
}

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2.0f;

// Four parabolas joined end to end. Each join (4/11, 8/11, 9/10) and the end p = 1 give 1, and the
// curve dips in between, for example to 0.7 at p = 6/11. Changing one coefficient breaks the
// joins.
float Bounce(float p)
{
    if (p < 4.0f / 11.0f)
        return (121.0f * p * p) / 16.0f;
    if (p < 8.0f / 11.0f)
        return (363.0f / 40.0f * p * p) - (99.0f / 10.0f * p) + 17.0f / 5.0f;
    if (p < 9.0f / 10.0f)
        return (4356.0f / 361.0f * p * p) - (35442.0f / 1805.0f * p) + 16061.0f / 1805.0f;
    return (54.0f / 5.0f * p * p) - (513.0f / 25.0f * p) + 268.0f / 25.0f;
}

} // namespace

float ApplyEasing(float p, int type)
{
    switch (type)
    {
    case 0: return p;
    case 1: return p * p;
    case 2: return -(p * (p - 2.0f));
    // For example, p = 0.25 gives 0.125 and p = 0.75 gives -1.125 + 3 - 1 = 0.875, its mirror
    // image.
    case 3: return p < 0.5f ? 2.0f * p * p : (-2.0f * p * p) + (4.0f * p) - 1.0f;
    case 4: return p * p * p;
    case 5: { const float f = p - 1.0f; return f * f * f + 1.0f; }
    case 6:
        if (p < 0.5f)
            return 4.0f * p * p * p;
        else
        {
            // f runs from -1 at the middle to 0 at the end, so this half goes from 0.5 to 1.
            const float f = (2.0f * p) - 2.0f;
            return 0.5f * f * f * f + 1.0f;
        }
    case 7: return p * p * p * p;
    // The factor (1 - p) is -f, which makes this 1 - (1 - p)^4: p = 0.5 gives 0.9375.
    case 8: { const float f = p - 1.0f; return f * f * f * (1.0f - p) + 1.0f; }
    case 9:
        if (p < 0.5f)
            return 8.0f * p * p * p * p;
        else
        {
            const float f = p - 1.0f;
            return -8.0f * f * f * f * f + 1.0f;
        }
    case 10: return p * p * p * p * p;
    case 11: { const float f = p - 1.0f; return f * f * f * f * f + 1.0f; }
    case 12:
        if (p < 0.5f)
            return 16.0f * p * p * p * p * p;
        else
        {
            const float f = (2.0f * p) - 2.0f;
            return 0.5f * f * f * f * f * f + 1.0f;
        }
    case 13: return std::sin((p - 1.0f) * kHalfPi) + 1.0f;
    case 14: return std::sin(p * kHalfPi);
    case 15: return 0.5f * (1.0f - std::cos(p * kPi));
    // The circular curves need p within 0 to 1: past 1 the root's argument turns negative and the
    // result is NaN.
    case 16: return 1.0f - std::sqrt(1.0f - (p * p));
    case 17: return std::sqrt((2.0f - p) * p);
    case 18:
        if (p < 0.5f)
            return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * (p * p)));
        return 0.5f * (std::sqrt(-((2.0f * p) - 3.0f) * ((2.0f * p) - 1.0f)) + 1.0f);
    // The power alone would give 2^-10, about 0.001, at p = 0; returning p makes the start exactly
    // 0. Case 20 does the same for the end.
    case 19: return p == 0.0f ? p : std::pow(2.0f, 10.0f * (p - 1.0f));
    case 20: return p == 1.0f ? p : 1.0f - std::pow(2.0f, -10.0f * p);
    case 21:
        if (p == 0.0f || p == 1.0f)
            return p;
        if (p < 0.5f)
            return 0.5f * std::pow(2.0f, (20.0f * p) - 10.0f);
        return -0.5f * std::pow(2.0f, (-20.0f * p) + 10.0f) + 1.0f;
    // The sine swings below zero while the power grows, so results leave 0 to 1: p = 11/13 gives
    // about -0.34. Callers must accept such values.
    case 22: return std::sin(13.0f * kHalfPi * p) * std::pow(2.0f, 10.0f * (p - 1.0f));
    case 23: return std::sin(-13.0f * kHalfPi * (p + 1.0f)) * std::pow(2.0f, -10.0f * p) + 1.0f;
    case 24:
        if (p < 0.5f)
            return 0.5f * std::sin(13.0f * kHalfPi * (2.0f * p)) * std::pow(2.0f, 10.0f * ((2.0f * p) - 1.0f));
        return 0.5f * (std::sin(-13.0f * kHalfPi * ((2.0f * p - 1.0f) + 1.0f)) * std::pow(2.0f, -10.0f * (2.0f * p - 1.0f)) + 2.0f);
    case 25: return p * p * p - p * std::sin(p * kPi) / 6.0f;
    case 26: { const float f = 1.0f - p; return 1.0f - (f * f * f - f * std::sin(f * kPi) / 6.0f); }
    case 27:
        if (p < 0.5f)
        {
            // f covers 0 to 1 within the half. At p = 0.25, f = 0.5 and the result is 0.5 * (0.125
            // - 0.5) = -0.1875; the other half mirrors it, with 1.1875 at p = 0.75.
            const float f = 2.0f * p;
            return 0.5f * (f * f * f - f * std::sin(f * kPi));
        }
        else
        {
            const float f = 1.0f - (2.0f * p - 1.0f);
            return 0.5f * (1.0f - (f * f * f - f * std::sin(f * kPi))) + 0.5f;
        }
    // The ease-in is the ease-out turned around in both axes; case 30 fits one of each into half
    // the range.
    case 28: return 1.0f - Bounce(1.0f - p);
    case 29: return Bounce(p);
    case 30: return p < 0.5f ? 0.5f * (1.0f - Bounce(1.0f - p * 2.0f)) : 0.5f * Bounce(p * 2.0f - 1.0f) + 0.5f;
    default: return p;
    }
}

} // namespace Velmora::JuceVelmoraLib
