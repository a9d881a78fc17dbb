/*
 * Binds five element names to the Create functions of the preset toolbars, save popup and loaders,
 * and hands that binding function to the widget family macro.
 */
#include "jucevelmoralib/src/presetbrowser/screens/toolbarregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/presetbrowser/screens/browsertoolbarpreset.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetloadercomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetmultiloadercomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetsavepopup.h"
#include "jucevelmoralib/src/presetbrowser/screens/simplebrowsertoolbarpreset.h"

namespace Velmora::JuceVelmoraLib {

void RegisterPresetToolbarWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    // The names are literal keys with mixed spelling, underscores here and hyphens in the save
    // popup, so changing one changes the element name. This widget and the save popup pass a build
    // mode of their own; the other three use Register's default.
    registry.Register("browser_toolbar_preset", DirovirarizOV::BrowserWidget(&BrowserToolbarPreset::Create),
                      DirovirarizOV::kBuildSlotNoChildren);
    registry.Register("simple_browser_toolbar_preset",
                      DirovirarizOV::BrowserWidget(&SimpleBrowserToolbarPreset::Create));
    registry.Register("preset-save-popup", DirovirarizOV::BrowserWidget(&PresetSavePopup::Create),
                      DirovirarizOV::kBuildLegacyPlaceholder);
    registry.Register("presetloader", DirovirarizOV::BrowserWidget(&PresetLoaderComponent::Create));
    registry.Register("presetmultiloader", DirovirarizOV::BrowserWidget(&PresetMultiLoaderComponent::Create));
}

} // namespace Velmora::JuceVelmoraLib

// Stands outside the namespace, hence the fully qualified function name.
VELMORA_REGISTER_WIDGET_FAMILY("preset toolbar", &Velmora::JuceVelmoraLib::RegisterPresetToolbarWidgets)
