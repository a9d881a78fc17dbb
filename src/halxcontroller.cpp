#include "src/halxcontroller.h"

#include "basictools/clog.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace Velmora::Halx {

Steinberg::FUnknown* HalxController::createInstance(void* /*context*/)
{
    try
    {
        return static_cast<Steinberg::Vst::IEditController*>(new HalxController());
    }
    catch (...)
    {
        VLOG("internal", kLogError, "could not create instance of controller\n");
        return nullptr;
    }
}

} // namespace Velmora::Halx
