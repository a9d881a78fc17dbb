#pragma once

// The compositions of one view: for each slider type name, the composer that combines the view
// with that type's features in their order. Instantiated once per view, each in its own unit.

#include "jucevelmoralib/src/widgets/sliders/slidercomposer.h"
#include "jucevelmoralib/src/widgets/sliders/withcustomresetvalue.h"
#include "jucevelmoralib/src/widgets/sliders/withdiscretization.h"
#include "jucevelmoralib/src/widgets/sliders/withfader.h"
#include "jucevelmoralib/src/widgets/sliders/withfeedback.h"
#include "jucevelmoralib/src/widgets/sliders/withghost.h"
#include "jucevelmoralib/src/widgets/sliders/withhideondefaultvalue.h"
#include "jucevelmoralib/src/widgets/sliders/withmagnetism.h"
#include "jucevelmoralib/src/widgets/sliders/withmappedsensitivity.h"
#include "jucevelmoralib/src/widgets/sliders/withmodulationdisplay.h"
#include "jucevelmoralib/src/widgets/sliders/withparamconstrainer.h"
#include "jucevelmoralib/src/widgets/sliders/withsecondaryparam.h"
#include "jucevelmoralib/src/widgets/sliders/withswitch.h"
#include "jucevelmoralib/src/widgets/sliders/withvaryingcolor.h"

#include <map>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

using SliderBuild = std::unique_ptr<ISlider> (*)(const XmlNode*, const std::string&, IMidiAssignmentManager*,
                                                 DirovirarizOV::UIBuilderContext&);

// The build of the view for a type name ("" for no features), or null when the type has none.
template <class View>
SliderBuild FindSliderBuild(const std::string& type)
{
    static const std::map<std::string, SliderBuild> builds = {
        {"", &SliderComposer<View>::Create},
        {"fader", &SliderComposer<View, WithFader>::Create},
        {"ghost", &SliderComposer<View, WithGhost>::Create},
        {"ghostfader", &SliderComposer<View, WithGhost, WithFader>::Create},
        {"magnetic", &SliderComposer<View, WithMagnetism>::Create},
        {"magneticfader", &SliderComposer<View, WithMagnetism, WithFader>::Create},
        {"modulation", &SliderComposer<View, WithModulationDisplay, WithFeedback>::Create},
        {"magneticmodulation", &SliderComposer<View, WithMagnetism, WithModulationDisplay, WithFeedback>::Create},
        {"modfader", &SliderComposer<View, WithModulationDisplay, WithFeedback, WithFader>::Create},
        {"double", &SliderComposer<View, WithSecondaryParam>::Create},
        {"doubleandmod", &SliderComposer<View, WithModulationDisplay, WithFeedback, WithSecondaryParam>::Create},
        {"hiddenandvarying", &SliderComposer<View, WithHideOnDefaultValue, WithVaryingColor>::Create},
        {"doublemodfader",
         &SliderComposer<View, WithModulationDisplay, WithFeedback, WithFader, WithSecondaryParam>::Create},
        {"mapped_sensitivity", &SliderComposer<View, WithMappedSensitivity>::Create},
        {"constrained", &SliderComposer<View, WithParamConstrainer>::Create},
        {"customreset", &SliderComposer<View, WithCustomResetValue>::Create},
        {"switch", &SliderComposer<View, WithSwitch>::Create},
        {"discretized", &SliderComposer<View, WithDiscretization>::Create},
    };
    const auto it = builds.find(type);
    return it != builds.end() ? it->second : nullptr;
}

class SoftBar;
class SoftKnob;
class SlidingKnob;
class ImageSlider;
class TextSlider;
class ImageTextSlider;
extern template SliderBuild FindSliderBuild<ISlider>(const std::string&);
extern template SliderBuild FindSliderBuild<SoftBar>(const std::string&);
extern template SliderBuild FindSliderBuild<SoftKnob>(const std::string&);
extern template SliderBuild FindSliderBuild<SlidingKnob>(const std::string&);
extern template SliderBuild FindSliderBuild<ImageSlider>(const std::string&);
extern template SliderBuild FindSliderBuild<TextSlider>(const std::string&);
extern template SliderBuild FindSliderBuild<ImageTextSlider>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
