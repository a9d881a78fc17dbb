#include "src/halxcontroller.h"

#include "basictools/clog.h"
#include "src/controller/gui/halxuibuilder.h"
#include "src/controller/gui/ratereadouts.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/presets/presetmanager.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <stdexcept>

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

void HalxController::CreateUIBuilder(std::int32_t slot, const std::string& /*name*/,
                                     JuceVelmoraLib::SmartComponent* root)
{
    if (slot < 0 || slot > 2)
        throw std::out_of_range("no GUI slot " + std::to_string(slot));
    if (slot == 0 && GetPlugView() != nullptr)
        GetPlugView()->SetBuilder(nullptr);
    auto& builder = mSlots[static_cast<std::size_t>(slot)].mUIBuilder;
    builder.reset();
    builder = std::make_unique<HalxUIBuilder>(GetPresetManager(), GetMidiAssignmentManager(), root, slot, this,
                                              &GetParamDescProxy(), GetParamMappingMgr());
}

std::string HalxController::NameOf(Steinberg::Vst::ParamID id)
{
    if (HostParam(id) == nullptr)
        return {};
    try
    {
        return GetParamDescProxy().GetDescriptor(id).mName;
    }
    catch (...)
    {
        return {};
    }
}

Steinberg::tresult PLUGIN_API HalxController::getParameterInfo(Steinberg::int32 paramIndex,
                                                               Steinberg::Vst::ParameterInfo& info)
{
    const Steinberg::tresult result = BaseController::getParameterInfo(paramIndex, info);
    if (result == Steinberg::kResultTrue && RateReadOuts::HasFollowingText(NameOf(info.id)))
        info.units[0] = 0;
    return result;
}

Steinberg::tresult PLUGIN_API HalxController::getParamStringByValue(Steinberg::Vst::ParamID id,
                                                                    Steinberg::Vst::ParamValue valueNormalized,
                                                                    Steinberg::Vst::String128 string)
{
    const std::string name = NameOf(id);
    const WrapperLib::VstParam* param = HostParam(id);
    if (string == nullptr || param == nullptr || !RateReadOuts::HasFollowingText(name))
        return BaseController::getParamStringByValue(id, valueNormalized, string);
    try
    {
        const double value = std::clamp(valueNormalized, 0.0, 1.0);
        const double plain = param->toPlain(value);
        RateReadOuts::FollowingValue reading{static_cast<float>(value), static_cast<int>(plain),
                                             param->GetMapping().FormatValue(static_cast<float>(plain), false), {}};
        for (const std::string& other : RateReadOuts::FollowedNames(name))
        {
            std::uint32_t otherId = 0;
            const WrapperLib::VstParam* followed =
                GetParamDescProxy().GetParamIdFromName(0, other, otherId) ? HostParam(otherId) : nullptr;
            reading.mFollowed.push_back(followed != nullptr ? static_cast<float>(followed->GetSharedNormalized()) : 0.0f);
        }
        const std::string text = RateReadOuts::FollowingText(name, reading);
        std::fill(string, string + 128, Steinberg::Vst::TChar(0));
        // The texts are ASCII.
        for (std::size_t i = 0; i < text.size() && i < 127; ++i)
            string[i] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(text[i]));
        return Steinberg::kResultTrue;
    }
    catch (...)
    {
        VLOG("internal", kLogError, "the text of parameter ", id, " could not be made");
        return BaseController::getParamStringByValue(id, valueNormalized, string);
    }
}

} // namespace Velmora::Halx
