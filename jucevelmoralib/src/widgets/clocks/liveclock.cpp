/*
 * Shows a parameter as a clock hand with a fading trail of its recent positions. Each model update
 * turns the value into an angle, puts it at the front of a bounded history and asks for a repaint.
 * Paint only reads that history, drawing the oldest wedge first and the hand last.
 */
#include "jucevelmoralib/src/widgets/clocks/liveclock.h"

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

LiveClock::LiveClock(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

std::unique_ptr<SmartComponent> LiveClock::Create(const XmlNode* node, const std::string& name,
                                                  UIBuilderContext& context)
{
    // The attributes are read first because the constructor needs the parameter id; the rest is
    // applied to the finished clock.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto clock = std::make_unique<LiveClock>(name, context.mParamControllerGenerator,
                                             static_cast<std::uint32_t>(parameters.id));
    ApplyParametersAttributes(node, name, context, parameters, clock.get(), true);
    return clock;
}

void LiveClock::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    const float v = GetParamController(kNoParam)->GetValue();
    mHistory.push_front(v * kTwoPi);
    if (mHistory.size() > kHistorySize)
        mHistory.pop_back();
    // A smaller new value counts as passing zero clockwise. Going from 0.9 to 0.1 gives 5.65 and
    // 0.63, and the shift turns 5.65 into -0.63, so the wedge covers 1.26 forwards instead of 5.03
    // backwards. All older angles move together, which keeps their distances and lets the angles
    // never rise from front to back.
    if (mHistory.size() >= 2 && mHistory[1] > mHistory[0])
        for (std::size_t i = 1; i < mHistory.size(); ++i)
            mHistory[i] -= kTwoPi;
    repaint();
}

void LiveClock::Paint(juce::Graphics& graphics)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float m = 0.1f * w;
    const juce::PathStrokeType stroke(0.11f * w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const juce::Colour background = GetBackgroundColour();
    graphics.setColour(background);
    graphics.fillRect(getLocalBounds());

    constexpr float kDarker = 0.71428573f;
    // The casts cut off the fraction, so 255 becomes 182. Alpha is kept as it is.
    const juce::Colour dark(static_cast<juce::uint8>(static_cast<float>(background.getRed()) * kDarker),
                            static_cast<juce::uint8>(static_cast<float>(background.getGreen()) * kDarker),
                            static_cast<juce::uint8>(static_cast<float>(background.getBlue()) * kDarker),
                            background.getAlpha());
    juce::Path zero;
    zero.startNewSubPath(w * 0.5f, 1.0f);
    zero.lineTo(w * 0.5f, h * 0.5f);
    graphics.setColour(dark);
    graphics.strokePath(zero, stroke);

    // Before the first value there is no hand to draw.
    const std::size_t n = mHistory.size();
    if (n == 0)
        return;
    const juce::Colour foreground = GetForegroundColour();
    // Runs from the oldest pair of angles to the newest. With four entries the wedges get 1/4, 2/4
    // and 3/4 of the foreground's alpha; only the hand has all of it.
    for (std::size_t i = 1; i < n; ++i)
    {
        juce::Path wedge;
        wedge.addPieSegment(m, m, w - 2.0f * m, h - 2.0f * m, mHistory[n - i], mHistory[n - i - 1], 0.0f);
        const int alpha = std::min(
            255, static_cast<int>(std::lround(foreground.getAlpha() * static_cast<double>(i) / static_cast<double>(n))));
        // The cast picks the overload that takes 0 to 255, not the one that takes a float from 0
        // to 1.
        graphics.setColour(foreground.withAlpha(static_cast<juce::uint8>(alpha)));
        graphics.fillPath(wedge);
    }
    const float theta = mHistory[0];
    juce::Path hand;
    hand.startNewSubPath(w * 0.5f, h * 0.5f);
    // Angle 0 points up and grows clockwise, as in addPieSegment; y grows downwards, hence the
    // minus. A value of 0.25 points right.
    hand.lineTo(w * 0.5f + std::sin(theta) * (w * 0.5f - m), h * 0.5f - std::cos(theta) * (h * 0.5f - m));
    graphics.setColour(foreground);
    graphics.strokePath(hand, stroke);
}

} // namespace Velmora::JuceVelmoraLib
