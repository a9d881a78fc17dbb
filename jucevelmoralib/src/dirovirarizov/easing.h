#pragma once

// The easing curves of the animated elements: 31 named curves over p in [0, 1].

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

enum EasingType : std::int32_t
{
    kEasingLinear = 0,
    kEasingBounceEaseInOut = 30
};

constexpr int kEasingCount = 31;

// The curve names in the order of their values.
extern const char* const EasingNames[kEasingCount];

// Exact, case-sensitive match; any other text gives 0 ("Linear").
EasingType EasingFromName(const std::string& name);

// The curve at p (single precision); a type outside 0..30 returns p.
float ApplyEasing(float p, int type);

} // namespace Velmora::JuceVelmoraLib
