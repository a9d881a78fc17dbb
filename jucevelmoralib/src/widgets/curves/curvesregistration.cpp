/*
 * Ties the element names of the curve widgets to the static Create functions that build them. The
 * macro at the end hands the function over as the "curves" family, so a new widget needs an
 * include and a Register line here.
 */
#include "jucevelmoralib/src/widgets/curves/curvesregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/curves/basiccurveeditor.h"
#include "jucevelmoralib/src/widgets/curves/basicmultipointenvelopeditor.h"
#include "jucevelmoralib/src/widgets/curves/curveeditor.h"
#include "jucevelmoralib/src/widgets/curves/curvesmallview.h"
#include "jucevelmoralib/src/widgets/curves/notecurveeditor.h"

namespace Velmora::JuceVelmoraLib {

void RegisterCurveWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("multisegment", &BasicMultiPointEnvelopEditor::Create);
    registry.Register("notecurveeditor", &NoteCurveEditor::Create);
    registry.Register("basiccurveeditor", &BasicCurveEditor::Create);
    // Registered with an extra build flag that the other entries do not pass.
    registry.Register("velocitycurveeditor", &VelocityCurveEditor::Create, DirovirarizOV::kBuildLegacyVariant);
    registry.Register("curve-small-view", &CurveSmallView::Create);
    registry.Register("curve-editor", &CurveEditor::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("curves", &Velmora::JuceVelmoraLib::RegisterCurveWidgets)
