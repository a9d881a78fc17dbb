/*
 * Turns a mouse position into two normalised parameter values and paints a marker with a circle
 * through it. A drag computes mX and mScreenY, writes them to the two controllers, then reads them
 * back through UpdateViewFromModel, so the painted state follows what the controllers hold. Screen
 * y grows downwards while the Y parameter grows upwards, hence mScreenY is one minus the
 * parameter. Pixel sizes scale with the height recorded once loading has finished, so
 * UpdateAfterChildrenLoading has to run before that scaling takes effect.
 */
#include "jucevelmoralib/src/widgets/screens/vocalfiltercomponentxy.h"

#include "basictools/cexception.h"
#include "basictools/math/clamp01.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

VocalFilterComponentXY::VocalFilterComponentXY(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mIds(paramIds)
{
    // Dragging and refreshing index mIds[0] and mIds[1] without a check, so this test is what
    // keeps those accesses in range.
    if (mIds.size() < 2)
        throw CException("vocalfilter " + name + " needs an X and a Y parameter",
                         "Velmora::JuceVelmoraLib::VocalFilterComponentXY::VocalFilterComponentXY", __LINE__);
}

VocalFilterComponentXY::~VocalFilterComponentXY() = default;

std::unique_ptr<SmartComponent> VocalFilterComponentXY::Create(const XmlNode* node, const std::string& name,
                                                               UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // An empty list falls back to the single id; that is still one id short, so the constructor
    // then throws.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    return std::make_unique<VocalFilterComponentXY>(name, context.mParamControllerGenerator, ids);
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& event)
{
    mDragging = true;
    SmartComponent::mouseDown(event);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& event)
{
    mDragging = false;
    SmartComponent::mouseUp(event);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging)
        return;
    Guarded("mouseDrag", [&] {
        const float width = static_cast<float>(getWidth());
        const float height = static_cast<float>(getHeight());
        // Avoids dividing by zero below. The return leaves just the lambda, so the base class
        // still receives the drag.
        if (width <= 0.0f || height <= 0.0f)
            return;
        const float hw = width * 0.5f;
        const float hh = height * 0.5f;
        float x = event.position.x;
        float y = event.position.y;
        // Squared distance from the centre, compared with hw * hh, which is the squared radius of
        // the circle on a square pad. This saves a square root while the pointer is inside.
        const float q = (x - hw) * (x - hw) + (y - hh) * (y - hh);
        if (q > hw * hh)
        {
            // Pulls an outside point back along its line to the centre. On a 100 by 100 pad, x =
            // 130 and y = 50 give q = 6400 against 2500, so pull is 1.6 and x becomes 50 + 80 /
            // 1.6 = 100, which makes mX 1.0.
            const float pull = std::sqrt(q / (hw * hh));
            x = hw + (x - hw) / pull;
            y = hh + (y - hh) / pull;
        }
        // The circle reaches past the narrow side of a pad that is not square.
        mX = Clamp01(x / width);
        mScreenY = Clamp01(y / height);
        SetValueOfParam(mIds[0], mX, false);
        SetValueOfParam(mIds[1], 1.0f - mScreenY, false);
        UpdateViewFromModel(kNoParam);
    });
    SmartComponent::mouseDrag(event);
}

void VocalFilterComponentXY::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    // A hidden pad skips the refresh and keeps old values; visibilityChanged catches up once it is
    // showing.
    if (!isShowing())
        return;
    mX = GetParamController(mIds[0])->GetValue();
    mScreenY = 1.0f - GetParamController(mIds[1])->GetValue();
    repaint();
}

void VocalFilterComponentXY::visibilityChanged()
{
    Guarded("visibilityChanged", [&] {
        if (isShowing())
            UpdateViewFromModel(kNoParam);
    });
}

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    // The height at this moment counts as scale 1 for the marker and line widths.
    mReferenceHeight = getHeight();
}

void VocalFilterComponentXY::resizedChildren()
{
    const int width = getWidth();
    const int height = getHeight();
    // Children get their stored share of the new size, with 0.5 added so that the cast rounds:
    // half of 101 pixels becomes 51. Their positions are not touched here.
    for (const ChildEntry& entry : GetSmartChildren())
        if (entry.mChild != nullptr)
            entry.mChild->setSize(static_cast<int>(width * entry.mRatioW + 0.5),
                                  static_cast<int>(height * entry.mRatioH + 0.5));
    UpdateViewFromModel(kNoParam);
}

void VocalFilterComponentXY::ResetAllParamsToDefault(bool notify)
{
    // The qualified call resets the pad's own parameters; the loop then passes the reset to those
    // children that control parameters themselves. The cast yields null for the others.
    IViewControlled::ResetAllParamsToDefault(notify);
    for (const ChildEntry& entry : GetSmartChildren())
        if (auto* controlled = dynamic_cast<IViewControlled*>(entry.mChild.get()))
            controlled->ResetAllParamsToDefault(notify);
}

float VocalFilterComponentXY::Scale() const
{
    // A pad that had no height when loaded keeps its design size.
    return mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
}

juce::Point<float> VocalFilterComponentXY::GetMarkerCentre() const
{
    // The marker is 24 pixels wide at scale 1. Its centre travels over the size less one diameter,
    // so it stays whole at the edges: with a width of 100 and mX = 1, the centre is at 76 + 12 =
    // 88 and the right edge at 100.
    const float d = 24.0f * Scale();
    const float e = d / 2.0f;
    return {(static_cast<float>(getWidth()) - d) * mX + e, (static_cast<float>(getHeight()) - d) * mScreenY + e};
}

void VocalFilterComponentXY::Paint(juce::Graphics& graphics)
{
    const float r = Scale();
    const float d = 24.0f * r;
    const float e = d / 2.0f;
    const juce::Point<float> centre(static_cast<float>(getWidth() / 2), static_cast<float>(getHeight() / 2));
    const juce::Point<float> marker = GetMarkerCentre();
    // The radius is the distance from the pad's centre to the marker, so the circle shrinks to
    // nothing when the marker is in the middle.
    const float rho = centre.getDistanceFrom(marker);
    const juce::Colour colour = GetForegroundColour();
    graphics.setColour(colour);
    graphics.drawEllipse(centre.x - rho, centre.y - rho, 2.0f * rho, 2.0f * rho, 2.0f * r);
    // Alpha is out of 255: the disc is filled at 20 percent, and the marker below at 80 percent so
    // that it stands out.
    graphics.setColour(colour.withAlpha(static_cast<juce::uint8>(51)));
    graphics.fillEllipse(centre.x - rho, centre.y - rho, 2.0f * rho, 2.0f * rho);
    graphics.setColour(colour.withAlpha(static_cast<juce::uint8>(204)));
    graphics.fillEllipse(marker.x - e, marker.y - e, d, d);
}

} // namespace Velmora::JuceVelmoraLib
