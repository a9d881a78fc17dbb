// Registers the MIDI learn widgets: the shared assignment dialog and the configuration menu.

#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h" // the configuration menu's inline popup getter
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/midi/midiassigndialog.h"
#include "jucevelmoralib/src/widgets/midi/toolbarmidiconfig.h"

namespace Velmora::JuceVelmoraLib {

namespace {

void RegisterMidiWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register(DirovirarizOV::ComponentRegistry::kMidiAssignDialog, &ParamMidiAssignDialog::Create);
    registry.Register("toolbar_midiconfig", &VelmoraToolbarMidiConfig::Create, DirovirarizOV::kBuildSlotPlaceholder);
}

} // namespace

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("midi", &Velmora::JuceVelmoraLib::RegisterMidiWidgets)
