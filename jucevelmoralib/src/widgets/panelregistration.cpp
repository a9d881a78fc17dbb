/*
 * Ties nine element names to the static Create functions of the panel widgets, so that a builder
 * holding the registry can make each of them by name. Nothing is built here.
 */
#include "jucevelmoralib/src/widgets/panelregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/filenavigator.h"
#include "jucevelmoralib/src/widgets/loggeroutputview.h"
#include "jucevelmoralib/src/widgets/paramtextdisplay.h"
#include "jucevelmoralib/src/widgets/resizablecorner.h"
#include "jucevelmoralib/src/widgets/sclist.h"
#include "jucevelmoralib/src/widgets/vellonwavedrawer.h"
#include "jucevelmoralib/src/widgets/vumeter.h"
#include "jucevelmoralib/src/widgets/webbrowser.h"
#include "jucevelmoralib/src/widgets/zoomablecomponent.h"

namespace Velmora::JuceVelmoraLib {

void RegisterPanelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    // The names are spelt with underscores, hyphens or neither, and are what descriptions refer
    // to. Renaming one leaves a description that uses the old name without the factory registered
    // here, so treat them as a fixed interface.
    registry.Register("logger_output", &LoggerOutputView::Create);
    registry.Register("vumeter", &VuMeter::Create);
    registry.Register("paramtext", &ParamTextDisplay::Create);
    registry.Register("resizablecornercomponent", &ResizableCornerComponent::Create);
    registry.Register("sclist", &SCList::Create);
    registry.Register("file_navigator", &FileNavigator::Create);
    registry.Register("zoomablecomponent", &ZoomableComponent::Create);
    registry.Register("vellon-wavedrawer", &VellonWaveDrawer::Create);
    registry.Register("webbrowser", &WebBrowser::Create);
}

} // namespace Velmora::JuceVelmoraLib
