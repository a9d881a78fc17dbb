#pragma once

// Slider feature: the range from the value to the external value (the position of a MIDI
// control that is taking the parameter over), in a colour of its own.

#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithGhost : public SliderFeature<WithGhost<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string&, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        if (const XmlAttribute* a = GetNodeAttribute("ghost-color", node, GetPredefinedStyleNode(node, context)))
            mGhostColour = AColour::GetColourFromAttribute(a, context);
    }

    void UpdateViewFromValue(std::uint32_t, float) { this->Slider().repaint(); }

    void Paint(juce::Graphics& graphics)
    {
        Composer& slider = this->Slider();
        const float e = slider.GetExternalValue();
        if (!(e >= 0.0f))
            return;
        const float v = slider.GetNormalizedValue(IViewControlled::kNoParam);
        const juce::Colour overlay = slider.GetEntries().front().mMidiAssignable.GetOverlayColour();
        slider.DrawRange(graphics, v, e - v, mGhostColour, overlay);
    }

    juce::Colour mGhostColour{0x3FFFFFFFu};
};

} // namespace Velmora::JuceVelmoraLib
