/*
 * Draws a tanh transfer curve whose steepness follows one parameter. The constructor and
 * UpdateViewFromModel copy the controller's value into mValue and ask for a repaint; Paint then
 * fills the quadrants and lets DrawTransferCurve turn the value into a drive through DriveOf. The
 * line thickness comes from the root view's scale in resizedChildren and sets both the curve's
 * stroke and the gap between the quadrants.
 */
#include "jucevelmoralib/src/widgets/screens/distortionscreen.h"

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <array>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Drive at steps of 0.1 of the normalised value: entry k belongs to k / 10. DriveOf reads entries
// k and k + 1, so there must be eleven.
constexpr std::array<float, 11> kDrive = {1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};

} // namespace

DistortionScreen::DistortionScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , mParamId(paramId)
{
    setRepaintsOnMouseActivity(false);
    mValue = GetParamController(mParamId)->GetValue();
    repaint();
}

DistortionScreen::~DistortionScreen() = default;

std::unique_ptr<SmartComponent> DistortionScreen::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    return std::make_unique<DistortionScreen>(name, context.mParamControllerGenerator,
                                              static_cast<std::uint32_t>(parameters.id));
}

float DistortionScreen::DriveOf(float value)
{
    // Values from 1 up leave here, which keeps k at 9 or less below and k + 1 inside the table.
    if (value >= 1.0f)
        return kDrive.back();
    // Written as a negation so that NaN, for which each comparison is false, also takes the lowest
    // drive and does not reach the integer cast.
    if (!(value >= 0.0f))
        return kDrive.front();
    // For 0.45 the position is 4.5, so k = 4 and f = 0.5, giving halfway between 2.1 and 2.6:
    // 2.35.
    const int k = static_cast<int>(value * 10.0f);
    const float f = value * 10.0f - static_cast<float>(k);
    return (1.0f - f) * kDrive[static_cast<std::size_t>(k)] + f * kDrive[static_cast<std::size_t>(k) + 1];
}

void DistortionScreen::resizedChildren()
{
    // Without a root view there is no scale to ask for, and the thickness keeps its last value, 3
    // at first.
    if (GetRootView() != nullptr)
        mThickness = 3.0f * GetScale();
}

void DistortionScreen::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    mValue = GetParamController(mParamId)->GetValue();
    repaint();
}

void DistortionScreen::Paint(juce::Graphics& graphics)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float t = mThickness;
    // At width 200 and thickness 3 a quadrant is 98.5 wide and the right one starts at 101.5,
    // leaving a 3-pixel gap that is not painted.
    const float qw = (w - t) / 2.0f;
    const float qh = (h - t) / 2.0f;
    const float right = static_cast<float>(getWidth() / 2) + t / 2.0f;
    const float lower = static_cast<float>(getHeight() / 2) + t / 2.0f;
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(0.0f, 0.0f, qw, qh);
    graphics.fillRect(right, 0.0f, qw, qh);
    graphics.fillRect(right, lower, qw, qh);
    graphics.fillRect(0.0f, lower, qw, qh);
    DrawTransferCurve(graphics);
}

void DistortionScreen::DrawTransferCurve(juce::Graphics& graphics)
{
    const int width = getWidth();
    if (width <= 0)
        return;
    const float drive = DriveOf(mValue);
    const float span = static_cast<float>(getHeight() - static_cast<int>(mThickness));
    juce::Path path;
    for (int i = 0; i < width; ++i)
    {
        // x falls from 1 at the left towards -1 at the right. As y grows downwards, this puts the
        // curve's start at the bottom left and its end at the top right.
        const float x = 1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(width);
        const float y = (std::tanh(x * drive) + 1.0f) * span * 0.5f + mThickness;
        if (i == 0)
            path.startNewSubPath(static_cast<float>(i), y);
        else
            path.lineTo(static_cast<float>(i), y);
    }
    graphics.setColour(GetForegroundColour());
    graphics.strokePath(path, juce::PathStrokeType(mThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // Filling closes the open path with a straight line from its last point to its first, so the
    // areas between the curve and that line are painted too.
    graphics.fillPath(path);
}

} // namespace Velmora::JuceVelmoraLib
