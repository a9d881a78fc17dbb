#include "wrapperlib/src/gui/juceduibuilder.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/pathtools.h"
#include "wrapperlib/src/gui/juceguiparamcontroller.h"
#include "wrapperlib/src/gui/paramselector.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parameterdescriptors.h"

#include <fstream>
#include <iomanip>

namespace Velmora::WrapperLib {

JucedUIBuilder::JucedUIBuilder(IParamManager* paramManager, InstrumentParamDescProxy* descriptors,
                               ParamMappingMgr* mappingMgr, std::int32_t slotIndex)
    : mParamManager(paramManager)
    , mDescriptors(descriptors)
    , mMappingMgr(mappingMgr)
    , mSlotIndex(slotIndex)
{
}

JucedUIBuilder::JucedUIBuilder(JuceVelmoraLib::IPresetManager* presetManager,
                               JuceVelmoraLib::IMidiAssignmentManager* midiAssignmentManager,
                               JuceVelmoraLib::SmartComponent* root, std::int32_t slotIndex,
                               IParamManager* paramManager, InstrumentParamDescProxy* descriptors,
                               ParamMappingMgr* mappingMgr)
    : UIBuilder(presetManager, midiAssignmentManager, root, slotIndex)
    , mParamManager(paramManager)
    , mDescriptors(descriptors)
    , mMappingMgr(mappingMgr)
    , mSlotIndex(slotIndex)
{
}

JuceVelmoraLib::IParameterController* JucedUIBuilder::CreateParameterController(std::uint32_t paramId,
                                                                                JuceVelmoraLib::SmartComponent* owner,
                                                                                JuceVelmoraLib::IViewControlled* view)
{
    return new JucedGuiParamController(mParamManager, paramId, owner, view, mDescriptors->GetDescriptor(paramId),
                                       mMappingMgr);
}

void JucedUIBuilder::Rebind(JuceVelmoraLib::IParameterController* controller, std::uint32_t newParamId)
{
    if (auto* juced = dynamic_cast<JucedGuiParamController*>(controller))
        juced->ChangeParameterId(newParamId, mDescriptors->GetDescriptor(newParamId));
    else if (controller != nullptr)
        controller->SetParamId(newParamId);
}

std::uint32_t JucedUIBuilder::GetParamIdFromName(const std::string& ownerName, const std::string& parameterText,
                                                 bool& internal)
{
    std::uint32_t index = 0;
    std::uint32_t id = 0xFFFFFFFFu;
    const bool found = mDescriptors->GetParamIdFromName(static_cast<std::uint32_t>(mSlotIndex), parameterText, index);
    if (found)
        id = static_cast<std::uint32_t>(mSlotIndex) * kParamIdSlotStride + index;
    if (!HasStrictParamIds())
        return id;
    if (found)
    {
        internal = InternalParamIds::IsInternalParam(id);
        return id;
    }
    throw CException(std::string(internal ? "Internal" : "Vst") + " Parameter (name:" + parameterText +
                         ",idx:" + std::to_string(id) + ") not defined for component " + ownerName,
                     "Velmora::WrapperLib::JucedUIBuilder::GetParamIdFromName", __LINE__);
}

void JucedUIBuilder::DumpParameters(bool includeMidiCCHelpers)
{
    std::string desktop;
    GetKnownFolderPath(KnownFolder::Desktop, desktop);
    std::ofstream file(desktop + "/param.txt", std::ios::out | std::ios::trunc);
    VLOG("gui", kLogNotice, "Parameters Infos");
    file << std::left;
    const auto slot = static_cast<std::uint32_t>(mSlotIndex);
    auto writeParam = [&](std::uint32_t index, bool isInternal) {
        const std::uint32_t descriptorIndex = isInternal ? (index | kInternalParamFlag) : index;
        const ParamDescriptor& descriptor = mDescriptors->GetDescriptorInSlot(slot, descriptorIndex);
        if (!isInternal && !includeMidiCCHelpers && descriptor.mName.find("MIDI CC helper ") != std::string::npos)
            return;
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, index, isInternal);
        float value = 0.0f;
        try
        {
            value = mParamManager->GetParamInterface(id)->GetValue()->GetFloat();
        }
        catch (const std::out_of_range&)
        {
        }
        file << "Param: " << std::setw(20) << descriptor.mName << " - Id:" << std::setw(6) << id
             << " - Val: " << std::setw(6) << value << '\n';
        for (const std::string& text : descriptor.mDiscreteValues)
            file << " ---- " << text << '\n';
    };
    for (std::uint32_t index = 0; index < mDescriptors->GetNbVstParams(slot); ++index)
        writeParam(index, false);
    for (std::uint32_t index = 0; index < mDescriptors->GetNbInternalParams(slot); ++index)
        writeParam(index, true);
    VLOG("gui", kLogNotice, "Parameters Infos Done");
}

JuceVelmoraLib::SmartComponent* JucedUIBuilder::CreateCustomComponent(XmlNode* element, const std::string& name)
{
    // The wrapper's own element; every other element is the product's business.
    if (element == nullptr || std::string(element->name(), element->name_size()) != "param-selector")
        return nullptr;
    if (mMappingMgr == nullptr || mParamManager == nullptr)
    {
        VLOG("gui", kLogError, "param-selector ", name, " cannot be created without the mapping manager");
        return nullptr;
    }
    return ParamSelector::Create(element, name, *mMappingMgr, *mParamManager, mContext).release();
}

} // namespace Velmora::WrapperLib
