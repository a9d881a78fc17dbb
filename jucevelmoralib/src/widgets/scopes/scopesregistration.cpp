/*
 * Maps two element names to the functions that build their scopes and hands the mapping to the
 * registration macro.
 */
#include "jucevelmoralib/src/widgets/scopes/scopesregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/scopes/openglscope.h"
#include "jucevelmoralib/src/widgets/scopes/oscilloscope.h"

namespace Velmora::JuceVelmoraLib {

void RegisterScopeWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("oscilloscope", &Oscilloscope::Create);
    registry.Register("opengl_oscilloscope", &OpenGLOscilloscope::Create);
}

} // namespace Velmora::JuceVelmoraLib

// Outside the namespace, so the names are written in full.
VELMORA_REGISTER_WIDGET_FAMILY("scopes", &Velmora::JuceVelmoraLib::RegisterScopeWidgets)
