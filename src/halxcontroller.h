#pragma once

#include "wrapperlib/src/vst3/basecontroller.h"

namespace Velmora::Halx {

// The product's edit controller.
class HalxController : public WrapperLib::BaseController
{
public:
    static Steinberg::FUnknown* createInstance(void* context);
};

} // namespace Velmora::Halx
