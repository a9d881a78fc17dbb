// The compositions of the SlidingKnob view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/slidingknob.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<SlidingKnob>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
