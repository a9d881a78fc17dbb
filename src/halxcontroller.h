#pragma once

#include "wrapperlib/src/vst3/basecontroller.h"

namespace Velmora::Halx {

// The product's edit controller.
class HalxController : public WrapperLib::BaseController
{
public:
    static Steinberg::FUnknown* createInstance(void* context);

    // The product's builder, with its own widgets.
    void CreateUIBuilder(std::int32_t slot, const std::string& name, JuceVelmoraLib::SmartComponent* root) override;
};

} // namespace Velmora::Halx
