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

    // A parameter whose text follows others (a rate and its sync, an FX unit's parameter and its
    // type) or names its steps reads as the editor's read-out does, its unit in the text (the
    // parameter then tells the host of no unit of its own).
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;

private:
    // The contents name of a host parameter (empty for an id that is none).
    std::string NameOf(Steinberg::Vst::ParamID id);
};

} // namespace Velmora::Halx
