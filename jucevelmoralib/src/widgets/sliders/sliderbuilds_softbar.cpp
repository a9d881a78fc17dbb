// The compositions of the SoftBar view.

#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/softbar.h"

namespace Velmora::JuceVelmoraLib {

template SliderBuild FindSliderBuild<SoftBar>(const std::string&);

} // namespace Velmora::JuceVelmoraLib
