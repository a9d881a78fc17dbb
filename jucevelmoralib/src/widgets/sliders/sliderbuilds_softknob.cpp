// The compositions of the SoftKnob view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/softknob.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<SoftKnob>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
