#include "jucevelmoralib/src/widgets/sliders/ribbon.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

Ribbon::Ribbon(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
}

std::unique_ptr<SmartComponent> Ribbon::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const XmlAttribute* image = node->first_attribute("image");
    if (image == nullptr)
        throw CException("Attribute (" + std::string("image") + ") required not defined", "ribbon", __LINE__);
    auto ribbon =
        std::make_unique<Ribbon>(name, context.mParamControllerGenerator, static_cast<std::uint32_t>(parameters.id));
    const std::string path = ResolveConstants(std::string(image->value(), image->value_size()), context.mStringConstants);
    if (!path.empty() && !ribbon->LoadNamedImage("image", path, true))
        throw CException("Can't find image " + path + " for ribbon " + name, "Velmora::JuceVelmoraLib::Ribbon::Create",
                         __LINE__);
    ApplyParametersAttributes(node, name, context, parameters, ribbon.get(), true);
    return ribbon;
}

int Ribbon::GetTravel()
{
    int width = 0;
    int height = 0;
    GetNamedImageSize("image", width, height);
    return getWidth() - width;
}

void Ribbon::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] { mTouchX = juce::roundToInt(event.position.x); });
    SmartComponent::mouseDown(event);
}

void Ribbon::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] {
        const int travel = GetTravel();
        // A strip no wider than its cursor has no travel: nothing to write (and no division by 0).
        if (travel <= 0)
            return;
        const int x = std::clamp(event.x, 0, travel);
        const double value = static_cast<double>(x + travel - TouchPoint(travel)) / (2.0 * travel);
        SetValueOnActiveParams(static_cast<float>(std::clamp(value, 0.0, 1.0)), true);
    });
    SmartComponent::mouseDrag(event);
}

void Ribbon::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] { SetValueOnActiveParams(0.5f, true); });
    SmartComponent::mouseUp(event);
}

void Ribbon::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    mActive = true;
    startTimer(kCursorMs);
    repaint();
}

void Ribbon::timerCallback()
{
    Guarded("timerCallback", [&] {
        stopTimer();
        mActive = false;
        mTouchX = -1;
        repaint();
    });
}

int Ribbon::GetCursorX()
{
    const int travel = std::max(GetTravel(), 0);
    const float v = GetParamController(kNoParam)->GetValue();
    const double x = std::trunc(static_cast<double>(v) * 2.0 * travel + TouchPoint(travel) - travel);
    return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(travel)));
}

void Ribbon::Paint(juce::Graphics& graphics)
{
    if (!mActive || !HasNamedImage("image"))
        return;
    const juce::Image image = GetNamedImage("image");
    if (!image.isValid())
        return;
    graphics.drawImage(image, GetCursorX(), 0, image.getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

} // namespace Velmora::JuceVelmoraLib
