// The compositions of the ImageTextSlider view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/imagetextslider.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<ImageTextSlider>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
