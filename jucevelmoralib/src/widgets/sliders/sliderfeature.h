#pragma once

// The base of every slider feature: gives the feature its composed slider and the default of
// every hook the composer calls (a hook the feature does not declare costs nothing).

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

template <class Feature, class Composer>
class SliderFeature
{
public:
    Composer& Slider() { return static_cast<Composer&>(static_cast<Feature&>(*this)); }

    void ReadFeatureAttributes(const XmlNode*, const std::string&, DirovirarizOV::UIBuilderContext&,
                               const DirovirarizOV::ParametersAttributes&)
    {
    }
    void Paint(juce::Graphics&) {}
    bool InterceptMouseEvent(std::int32_t, const juce::MouseEvent&, std::uint32_t&) { return false; }
    // 1000: no answer.
    float GetFeatureSensitivity(const juce::MouseEvent&, std::uint32_t) { return 1000.0f; }
    // -1: no answer.
    float ComputeDraggedValue(float, float, std::uint32_t) { return -1.0f; }
    void UpdateViewFromModel(std::uint32_t) {}
    void UpdateViewFromValue(std::uint32_t, float) {}
    std::string GetTooltip() { return {}; }
};

} // namespace Velmora::JuceVelmoraLib
