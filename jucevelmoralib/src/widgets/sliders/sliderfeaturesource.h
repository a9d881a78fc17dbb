#pragma once

// The location the slider features' build errors carry.

namespace Velmora::JuceVelmoraLib {

inline constexpr const char* kSliderFeaturesSource = "jucevelmoralib/src/widgets/sliders/sliderfeatures";

} // namespace Velmora::JuceVelmoraLib
