/*
 * Fills a ComponentRegistry with the factories that turn element names into components.
 * RegisterLibraryWidgets first calls one function per widget family, each of which receives the
 * same registry, and then adds the elements that are registered singly. Those entries are either
 * static Create functions or small lambdas that adapt a constructor or a Create with other
 * arguments to the signature of node, name and builder context. The lambdas capture nothing, so
 * they stay valid after the function returns. The two drawables at the end register through
 * functions of their own and do not receive the registry.
 */
#include "jucevelmoralib/src/widgets/widgetregistration.h"

#include "jucevelmoralib/src/adrawableimage.h"
#include "jucevelmoralib/src/dialogs/drawableline.h"
#include "jucevelmoralib/src/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dialogs/okcanceldialog.h"
#include "jucevelmoralib/src/dialogs/samplemissingpopup.h"
#include "jucevelmoralib/src/dialogs/velmoradialog.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"
#include "jucevelmoralib/src/presetbrowser/screens/columnsregistration.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarregistration.h"
#include "jucevelmoralib/src/widgets/containers/aboutpanel.h"
#include "jucevelmoralib/src/widgets/adsr/adsrregistration.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/buttons/buttonsregistration.h"
#include "jucevelmoralib/src/widgets/cables/cableregistration.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/buttons/circularbutton.h"
#include "jucevelmoralib/src/widgets/clocks/clocksregistration.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"
#include "jucevelmoralib/src/widgets/selectors/comboboxcustom.h"
#include "jucevelmoralib/src/widgets/curves/curvesregistration.h"
#include "jucevelmoralib/src/widgets/eq/eqregistration.h"
#include "jucevelmoralib/src/widgets/graduation/graduationregistration.h"
#include "jucevelmoralib/src/widgets/joystick/joystickregistration.h"
#include "jucevelmoralib/src/widgets/scopes/scopesregistration.h"
#include "jucevelmoralib/src/widgets/envelopes/envelopesregistration.h"
#include "jucevelmoralib/src/widgets/filedrop/filedropregistration.h"
#include "jucevelmoralib/src/widgets/lfo/lforegistration.h"
#include "jucevelmoralib/src/widgets/icons/iconsregistration.h"
#include "jucevelmoralib/src/widgets/labels/labelsregistration.h"
#include "jucevelmoralib/src/widgets/indicators/led.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/midi/midiassigndialog.h"
#include "jucevelmoralib/src/widgets/modulation/modulationregistration.h"
#include "jucevelmoralib/src/widgets/mseg/msegregistration.h"
#include "jucevelmoralib/src/widgets/opengl/openglregistration.h"
#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"
#include "jucevelmoralib/src/widgets/containers/panelregistration.h"
#include "jucevelmoralib/src/widgets/partials/partialsregistration.h"
#include "jucevelmoralib/src/widgets/presets/presetsregistration.h"
#include "jucevelmoralib/src/presetbrowser/screens/browserpanelregistration.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboardsregistration.h"
#include "jucevelmoralib/src/widgets/rulers/rulersregistration.h"
#include "jucevelmoralib/src/widgets/pedals/pedalregistration.h"
#include "jucevelmoralib/src/widgets/pianoroll/pianorollregistration.h"
#include "jucevelmoralib/src/widgets/selectors/selectorsregistration.h"
#include "jucevelmoralib/src/widgets/steps/stepsregistration.h"
#include "jucevelmoralib/src/widgets/sliders/ribbon.h"
#include "jucevelmoralib/src/widgets/samples/samplesregistration.h"
#include "jucevelmoralib/src/widgets/screens/screensregistration.h"
#include "jucevelmoralib/src/widgets/sliders/sliderregistration.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "jucevelmoralib/src/widgets/tolvane1/tolvane1registration.h"
#include "jucevelmoralib/src/widgets/midi/toolbarmidiconfig.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/widgets/waveforms/waveformsregistration.h"
#include "jucevelmoralib/src/widgets/xy/xyregistration.h"
#include "jucevelmoralib/src/soundstore/screens/storescreensregistration.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

// Element names are matched as text, so a spelling here has to agree with the GUI description,
// including its mix of hyphens ("icon-button") and underscores ("data_message_textbox"). No result
// of a Register call is looked at, so a name entered twice goes unnoticed at this point. To add an
// element, extend its family's function if it has one, or add a line to the single entries below.
void RegisterLibraryWidgets(ComponentRegistry& registry)
{
    RegisterSliderAndKeyboardWidgets(registry);
    RegisterPanelWidgets(registry);
    RegisterCurveWidgets(registry);
    RegisterAdsrWidgets(registry);
    RegisterEqWidgets(registry);
    RegisterCableWidgets(registry);
    RegisterPedalWidgets(registry);
    RegisterPianoRollWidgets(registry);
    RegisterSelectorWidgets(registry);
    RegisterStepWidgets(registry);
    RegisterEnvelopeWidgets(registry);
    RegisterModulationWidgets(registry);
    RegisterFileDropWidgets(registry);
    RegisterClockWidgets(registry);
    RegisterButtonWidgets(registry);
    RegisterMsegWidgets(registry);
    RegisterLfoWidgets(registry);
    RegisterSampleWidgets(registry);
    // Adds "waveformdisplay" and "waveform_viewer". The same function is also handed to the widget
    // family macro in its own source file, so a new waveform element needs to be entered there
    // only, and both routes get it.
    RegisterWaveformWidgets(registry);
    RegisterOpenGLWidgets(registry);
    RegisterTolvane1Widgets(registry);
    RegisterScreenWidgets(registry);
    RegisterXYWidgets(registry);
    RegisterLabelWidgets(registry);
    RegisterIconWidgets(registry);
    RegisterRulerWidgets(registry);
    RegisterPartialWidgets(registry);
    RegisterPresetWidgets(registry);
    RegisterKeyboardWidgets(registry);
    RegisterGraduationWidgets(registry);
    RegisterJoystickWidgets(registry);
    RegisterScopeWidgets(registry);
    // This call and the next three bring in the screens of the preset browser and the sound store,
    // which live outside the widgets folder but share this registry.
    RegisterPresetToolbarWidgets(registry);
    RegisterBrowserPanelWidgets(registry);
    RegisterColumnsWidgets(registry);
    RegisterStoreScreens(registry);
    // Two element names lead to one factory. The factory also receives the XML node, so a change
    // to Button::Create affects both "button" and "icon-button"; the pair below works the same way
    // with ButtonControlled.
    registry.Register("button", &Button::Create);
    registry.Register("icon-button", &Button::Create);
    registry.Register("buttoncontrolled", &ButtonControlled::Create);
    registry.Register("icon-buttoncontrolled", &ButtonControlled::Create);
    registry.Register("circularbutton", &CircularButton::Create);
    registry.Register("toplevel", &ATopLevelComponent::Create);
    registry.Register("window", &AWindow::Create);
    registry.Register("ribbon", &Ribbon::Create);
    registry.Register("led", &Led::Create);
    registry.Register("aboutpanel", &AboutPanel::Create);
    registry.Register("message-popup", &MessagePopup::Create);
    registry.Register("sample-missing-popup", &SampleMissingPopup::Create);
    // This name and the next come from constants of ComponentRegistry instead of literals, so code
    // that looks the component up by the same constant cannot drift apart from the name used here.
    registry.Register(ComponentRegistry::kMessageManager, &MessageManager::Create);
    registry.Register(ComponentRegistry::kTooltipBubble, &TooltipDisplay::Create);
    // VelmoraDialog::Create takes no separate name, so the lambda drops that argument. Naming the
    // pointer type makes the lambda return the base class pointer, and the caller of the factory
    // becomes the owner. "okcanceldialog" is adapted in the same way.
    registry.Register("dialog", [](const XmlNode* node, const std::string&, UIBuilderContext& context) {
        return std::unique_ptr<SmartComponent>(VelmoraDialog::Create(node, context));
    });
    registry.Register("okcanceldialog", [](const XmlNode* node, const std::string&, UIBuilderContext& context) {
        return std::unique_ptr<SmartComponent>(OkCancelDialog::Create(node, context));
    });
    // Builds a bare SmartComponent for elements that need no class of their own, and ignores node
    // and context. It already returns the base class pointer, so it needs no conversion, unlike
    // the lambdas below. "label" and "smartcomponent" share it and therefore give the same kind of
    // component.
    auto plain = [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::make_unique<SmartComponent>(name);
    };
    registry.Register("label", plain);
    registry.Register("smartcomponent", plain);
    // Without the explicit conversion the lambda's return type would be a pointer to
    // SmartComponentOver. The conversion gives this lambda, and the two after it, the same return
    // type as the other factories.
    registry.Register("smartcomponentover", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<SmartComponentOver>(name));
    });
    registry.Register("opengl-smartcomponent", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<OpenGLRenderedSmartComponent>(name));
    });
    registry.Register("smartcomponentmousegroup", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<SmartComponentMouseGroup>(name));
    });
    // The attributes are read before the meter exists, because its constructor needs the parameter
    // id. The same result is then passed on to ApplyParametersAttributes together with the
    // finished meter, so the id used to build it and the attributes applied to it come from one
    // reading of the node.
    registry.Register("cpumeter", [](const XmlNode* node, const std::string& name, UIBuilderContext& context) {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
        // Held by a smart pointer from the start, so the meter is freed if applying the attributes
        // throws.
        auto meter = std::make_unique<CpuMeter>(name, context.mParamControllerGenerator,
                                                static_cast<std::uint32_t>(parameters.id));
        ApplyParametersAttributes(node, name, context, parameters, meter.get(), true);
        // The move is required: a unique pointer cannot be copied, and here ownership passes from
        // the derived to the base class pointer.
        return std::unique_ptr<SmartComponent>(std::move(meter));
    });
    // Text boxes and combo boxes.
    registry.Register("textbox", &TextBox::Create);
    // A second name for the same factory, so both elements are ordinary TextBox components as far
    // as creation goes.
    registry.Register("data_message_textbox", &TextBox::Create);
    registry.Register("combobox", &Combobox::Create);
    registry.Register("combobox-custom", &ComboboxCustom::Create);
    // MIDI learn: the shared dialog and the configuration menu.
    registry.Register(ComponentRegistry::kMidiAssignDialog, &ParamMidiAssignDialog::Create);
    registry.Register("toolbar_midiconfig", &VelmoraToolbarMidiConfig::Create);
    // These two calls take no argument, so their effect does not depend on which registry the
    // caller passed in.
    DrawableLine::RegisterFactory();
    DrawableImage::RegisterFactory();
}

} // namespace Velmora::JuceVelmoraLib
