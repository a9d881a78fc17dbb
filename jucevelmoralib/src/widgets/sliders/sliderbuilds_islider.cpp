// The compositions of the ISlider view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<ISlider>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
