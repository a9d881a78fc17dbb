/*
 * Ties the names envelopeeditor and envelopemixer to the factories of their widgets, in a function
 * that the macro at the end passes on under the family name envelopes.
 */
#include "jucevelmoralib/src/widgets/envelopes/envelopesregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/envelopes/envelopeeditor.h"
#include "jucevelmoralib/src/widgets/envelopes/envelopemixer.h"

namespace Velmora::JuceVelmoraLib {

void RegisterEnvelopeWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("envelopeeditor", &EnvelopeEditor::Create,
                      DirovirarizOV::kBuildNoChildren | DirovirarizOV::kBuildParamTooltip);
    // No flags are given, so the default of Register applies.
    registry.Register("envelopemixer", &EnvelopeMixer::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("envelopes", &Velmora::JuceVelmoraLib::RegisterEnvelopeWidgets)
