#include "src/halxcontroller.h"

#include "basictools/clog.h"
#include "src/controller/gui/halxuibuilder.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/presets/presetmanager.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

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

} // namespace Velmora::Halx
