// Registers the dialogs and popups under their element names.

#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dialogs/okcanceldialog.h"
#include "jucevelmoralib/src/widgets/dialogs/samplemissingpopup.h"
#include "jucevelmoralib/src/dialogs/velmoradialog.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace {

// Maps element names to factory functions. The two popups have a Create that fits the registry and
// are passed directly; the dialogs need a lambda, because their Create takes no name and the
// result must become a SmartComponent pointer.
void RegisterDialogs(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("message-popup", &MessagePopup::Create);
    registry.Register("sample-missing-popup", &SampleMissingPopup::Create, DirovirarizOV::kBuildSampleMissingPopup);
    registry.Register("dialog", [](const XmlNode* node, const std::string&, DirovirarizOV::UIBuilderContext& context) {
        return std::unique_ptr<SmartComponent>(VelmoraDialog::Create(node, context));
    });
    registry.Register("okcanceldialog",
                      [](const XmlNode* node, const std::string&, DirovirarizOV::UIBuilderContext& context) {
                          return std::unique_ptr<SmartComponent>(OkCancelDialog::Create(node, context));
                      });
}

} // namespace

} // namespace Velmora::JuceVelmoraLib

// Placed at global scope, hence the full name. The unnamed namespace does not get in the way,
// since its members are visible through the enclosing one within the same source file.
VELMORA_REGISTER_WIDGET_FAMILY("dialogs", &Velmora::JuceVelmoraLib::RegisterDialogs)
