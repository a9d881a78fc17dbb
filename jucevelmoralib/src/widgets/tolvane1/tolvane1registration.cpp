/*
 * Puts the creator functions of three widgets into the component registry, two under names made by
 * UIBuilder::LegacyCreatorName and the browser under its plain name.
 */
#include "jucevelmoralib/src/widgets/tolvane1/tolvane1registration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/widgets/tolvane1/browsablevelocityeditor.h"
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedparameq.h"
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedvelocitycurveeditor.h"

namespace Velmora::JuceVelmoraLib {

using DirovirarizOV::UIBuilder;

void RegisterTolvane1Widgets(DirovirarizOV::ComponentRegistry& registry)
{
    // A lookup has to form the name with the same LegacyCreatorName call, as the plain
    // "velocitycurveeditor" is not registered here.
    registry.Register(UIBuilder::LegacyCreatorName("velocitycurveeditor"), &DeprecatedVelocityCurveEditor::Create);
    registry.Register(UIBuilder::LegacyCreatorName("param-eq"), &DeprecatedParamEQ::Create);
    registry.Register("browsablevelocityeditor", &BrowsableVelocityEditor::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("tolvane1", &Velmora::JuceVelmoraLib::RegisterTolvane1Widgets)
