// The compositions of the ImageSlider view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/imageslider.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<ImageSlider>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
