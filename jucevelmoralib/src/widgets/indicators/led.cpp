/*
 * Builds the LED from its XML element and paints it from its parameter's current value. Create
 * resolves and loads the optional image, after which a notification marks the value as known and
 * asks for a repaint. Paint then reads the value afresh from the controller, so no copy of it is
 * kept here.
 */
#include "jucevelmoralib/src/widgets/indicators/led.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

Led::Led(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

std::unique_ptr<SmartComponent> Led::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto led = std::make_unique<Led>(name, context.mParamControllerGenerator, static_cast<std::uint32_t>(parameters.id));
    if (const XmlAttribute* image = node->first_attribute("image"))
    {
        // The text is built from pointer and length, so it does not depend on a terminating zero.
        const std::string path = ResolveConstants(std::string(image->value(), image->value_size()), context.mStringConstants);
        if (!led->LoadNamedImage("image", path, true))
            throw CException("Can't find image " + path + " for Led " + name, "Velmora::JuceVelmoraLib::Led::Create",
                             __LINE__);
    }
    ApplyParametersAttributes(node, name, context, parameters, led.get(), true);
    return led;
}

void Led::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    mHasValue = true;
    repaint();
}

// Values outside 0 to 1 saturate. Inside the range the product is truncated and stays below 256,
// so it fits a byte: 0.5 gives 127.998, hence 127.
juce::uint8 Led::AlphaForValue(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(static_cast<int>(value * 255.996f));
}

void Led::Paint(juce::Graphics& graphics)
{
    if (!mHasValue)
        return;
    const float v = GetParamController(kNoParam)->GetValue();
    if (HasNamedImage("image"))
    {
        SmartComponent::Paint(graphics);
        const juce::Image image = GetNamedImage("image");
        graphics.setOpacity(std::clamp(v, 0.0f, 1.0f));
        graphics.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(getLocalBounds());
    // The margin comes from the width on both axes: a 20 by 10 LED loses 3 pixels per side,
    // leaving 14 by 4.
    const float inset = 0.15f * static_cast<float>(getWidth());
    graphics.setColour(mForegroundColour.withAlpha(AlphaForValue(v)));
    graphics.fillRect(getLocalBounds().toFloat().reduced(inset, inset));
}

} // namespace Velmora::JuceVelmoraLib
