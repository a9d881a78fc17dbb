/*
 * Ties three element names to the factories that build their components, through one function
 * handed to the widget family macro at the end.
 */
#include "jucevelmoralib/src/widgets/opengl/openglregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/opengl/blurablecomponent.h"
#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"
#include "jucevelmoralib/src/widgets/opengl/openglslider.h"

namespace Velmora::JuceVelmoraLib {

void RegisterOpenGLWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("opengl_knob", &Velmora::OpenGLSlider::Create,
                      DirovirarizOV::kBuildNoChildren | DirovirarizOV::kBuildParamTooltip |
                          DirovirarizOV::kBuildMidiLearn);
    registry.Register("blurable-component", &BlurableComponent::Create);
    // This component has no Create function of its own, so a lambda builds it from the name alone.
    // The explicit pointer type makes it return the base class pointer, as
    // BlurableComponent::Create does.
    registry.Register("opengl-smartcomponent", [](const XmlNode*, const std::string& name, DirovirarizOV::UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<OpenGLRenderedSmartComponent>(name));
    });
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("opengl", &Velmora::JuceVelmoraLib::RegisterOpenGLWidgets)
