/*
 * Draws the ring shared by stackable jacks, scaled to the smaller side of the jack, with the hue
 * as the part a jack chooses.
 */
#include "jucevelmoralib/src/widgets/cables/istackablecableio.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

void IStackableCableIO::PaintRing(juce::Graphics& graphics, int width, int height, float hue) const
{
    if (!mShown)
        return;
    // For a 60 x 40 jack, s is 40: the radius is 13.3 and the thickness 3.2, or 4.8 when
    // highlighted. Even the thicker line stays inside the jack.
    const float s = static_cast<float>(std::min(width, height));
    const float r = s / 3.0f;
    float thickness = 0.08f * s;
    juce::Colour colour = juce::Colour::fromHSV(hue, 1.0f, 1.0f, 1.0f).withAlpha(static_cast<juce::uint8>(153));
    if (mHighlighted)
    {
        colour = colour.interpolatedWith(juce::Colours::white, 0.4f);
        thickness *= 1.5f;
    }
    graphics.setColour(colour);
    graphics.drawEllipse(static_cast<float>(width / 2) - r, static_cast<float>(height / 2) - r, 2.0f * r, 2.0f * r,
                         thickness);
}

} // namespace Velmora::JuceVelmoraLib
