/*
 * Draws a small closed fist in code and wraps the picture in a mouse cursor whose hot spot is the
 * middle of the image.
 */
#include "jucevelmoralib/src/widgets/cursors/draghandcursor.h"

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr int kSize = 16;
constexpr int kHotSpotX = 8;
constexpr int kHotSpotY = 8;

} // namespace

juce::Image DraggingHandImage()
{
    // The last argument clears the pixels, so what the fist does not cover stays transparent.
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics graphics(image);
    // Four bent fingers over the palm, the thumb folded along its left side.
    juce::Path fist;
    fist.addRoundedRectangle(3.5f, 6.5f, 10.0f, 7.0f, 2.5f);
    // Each finger starts 2.5 further right: 4, 6.5, 9 and 11.5.
    for (int finger = 0; finger < 4; ++finger)
        fist.addRoundedRectangle(4.0f + 2.5f * static_cast<float>(finger), 4.0f, 2.5f, 4.5f, 1.2f);
    fist.addRoundedRectangle(1.5f, 7.5f, 3.5f, 3.0f, 1.4f);
    graphics.setColour(juce::Colours::white);
    graphics.fillPath(fist);
    graphics.setColour(juce::Colours::black);
    graphics.strokePath(fist, juce::PathStrokeType(1.0f));
    return image;
}

juce::MouseCursor MakeDraggingHandCursor()
{
    return juce::MouseCursor(DraggingHandImage(), kHotSpotX, kHotSpotY);
}

} // namespace Velmora::JuceVelmoraLib
