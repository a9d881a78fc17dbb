/*
 * Hands the component registry the factories of the envelope drawing widget and its shape palette,
 * so that a UI description can create either by element name; the closing macro ties this function
 * to the "mseg" family.
 */
#include "jucevelmoralib/src/widgets/mseg/msegregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/mseg/msegshapedrawer.h"
#include "jucevelmoralib/src/widgets/mseg/msegshapetool.h"

namespace Velmora::JuceVelmoraLib {

void RegisterMsegWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("msegshapedrawer", &MsegShapeDrawer::Create);
    registry.Register("msegshapetool", &MsegShapeTool::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("mseg", &Velmora::JuceVelmoraLib::RegisterMsegWidgets)
