#include "src/halxcontroller.h"

#include "basictools/clog.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace Velmora::Halx {

Steinberg::FUnknown* HalxController::createInstance(void* /*context*/)
{
    try
    {
        auto* controller = new HalxController();
        controller->SetServices(std::make_unique<WrapperLib::ControllerPresetServices>(*controller));
        return static_cast<Steinberg::Vst::IEditController*>(controller);
    }
    catch (...)
    {
        VLOG("internal", kLogError, "could not create instance of controller\n");
        return nullptr;
    }
}

} // namespace Velmora::Halx
