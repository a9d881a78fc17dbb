#include "jucevelmoralib/src/widgets/sliders/sliderregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/sliders/doubleslider.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"
#include "jucevelmoralib/src/widgets/sliders/ribbon.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/widgets/sliders/sliders.h"
#include "jucevelmoralib/src/widgets/keyboards/softkeyboard.h"

namespace Velmora::JuceVelmoraLib {

void RegisterSliderAndKeyboardWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    // The element name does not choose the look of a slider: its "style" attribute does.
    // The sliders read their own children (their "multiple_params").
    for (const char* name : {"knob", "fader"})
        registry.Register(name, &Slider::Create, DirovirarizOV::kBuildNoChildren);
    for (const char* name : {"double_knob", "double_fader"})
        registry.Register(name, &DoubleSlider::Create, DirovirarizOV::kBuildNoChildren);
    // Every slider view element ("slider", "softknob", ...) goes through the slider factory.
    registry.Register(DirovirarizOV::ComponentRegistry::kSliderFactory, &CreateSliderComponent);
    registry.Register("keyboard", &Keyboard::Create);
    registry.Register("soft-keyboard", &SoftKeyboard::Create);
    registry.Register("ribbon", &Ribbon::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("sliders", &Velmora::JuceVelmoraLib::RegisterSliderAndKeyboardWidgets)
