// The compositions of the TextSlider view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/textslider.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<TextSlider>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
