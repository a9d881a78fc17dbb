#include "jucevelmoralib/src/widgets/labels/labelsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/hoverableslider.h"
#include "jucevelmoralib/src/widgets/labels/paramlabel.h"
#include "jucevelmoralib/src/widgets/labels/spinner.h"

namespace Velmora::JuceVelmoraLib {

void RegisterLabelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("param-label", &ParamLabel::Create);
    registry.Register("hoverable_knob", &HoverableSlider::Create);
    registry.Register("spinner", &Spinner::Create);
}

} // namespace Velmora::JuceVelmoraLib
