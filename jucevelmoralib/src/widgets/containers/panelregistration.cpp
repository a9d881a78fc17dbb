#include "jucevelmoralib/src/widgets/containers/panelregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/browsers/filenavigator.h"
#include "jucevelmoralib/src/widgets/containers/aboutpanel.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/developer/loggeroutputview.h"
#include "jucevelmoralib/src/widgets/labels/paramtextdisplay.h"
#include "jucevelmoralib/src/widgets/containers/resizablecorner.h"
#include "jucevelmoralib/src/widgets/containers/sclist.h"
#include "jucevelmoralib/src/widgets/waveforms/vellonwavedrawer.h"
#include "jucevelmoralib/src/widgets/indicators/vumeter.h"
#include "jucevelmoralib/src/widgets/browsers/webbrowser.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

namespace Velmora::JuceVelmoraLib {

void RegisterPanelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("logger_output", &LoggerOutputView::Create);
    registry.Register("vumeter", &VuMeter::Create);
    registry.Register("paramtext", &ParamTextDisplay::Create);
    registry.Register("resizablecornercomponent", &ResizableCornerComponent::Create);
    registry.Register("sclist", &SCList::Create);
    registry.Register("file_navigator", &FileNavigator::Create);
    registry.Register("zoomablecomponent", &ZoomableComponent::Create);
    registry.Register("vellon-wavedrawer", &VellonWaveDrawer::Create);
    registry.Register("webbrowser", &WebBrowser::Create);
    registry.Register("toplevel", &ATopLevelComponent::Create);
    registry.Register("window", &AWindow::Create);
    registry.Register("aboutpanel", &AboutPanel::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("containers", &Velmora::JuceVelmoraLib::RegisterPanelWidgets)
