#include "jucevelmoralib/src/widgets/opengl/openglregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/opengl/blurablecomponent.h"
#include "jucevelmoralib/src/widgets/opengl/openglslider.h"

namespace Velmora::JuceVelmoraLib {

void RegisterOpenGLWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("opengl_knob", &Velmora::OpenGLSlider::Create);
    registry.Register("blurable-component", &BlurableComponent::Create);
}

} // namespace Velmora::JuceVelmoraLib
