#pragma once

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"

#include <cstdint>
#include <string>

namespace Velmora::WrapperLib {

class IParamManager;
class InstrumentParamDescProxy;
class ParamMappingMgr;

// The wrapper's UI builder of one GUI slot: hands out the GUI parameter controllers and turns
// the parameter names of the GUI description into parameter ids.
class JucedUIBuilder : public JuceVelmoraLib::DirovirarizOV::UIBuilder
{
public:
    JucedUIBuilder(IParamManager* paramManager, InstrumentParamDescProxy* descriptors, ParamMappingMgr* mappingMgr,
                   std::int32_t slotIndex);
    // The edit controller's builder of a slot: its preset manager (may be null), its MIDI
    // learn, the root to build into, then the parameter services.
    JucedUIBuilder(JuceVelmoraLib::IPresetManager* presetManager,
                   JuceVelmoraLib::IMidiAssignmentManager* midiAssignmentManager, JuceVelmoraLib::SmartComponent* root,
                   std::int32_t slotIndex, IParamManager* paramManager, InstrumentParamDescProxy* descriptors,
                   ParamMappingMgr* mappingMgr);
    ~JucedUIBuilder() override = default;

    JuceVelmoraLib::IParameterController* CreateParameterController(std::uint32_t paramId,
                                                                    JuceVelmoraLib::SmartComponent* owner,
                                                                    JuceVelmoraLib::IViewControlled* view) override;
    void Rebind(JuceVelmoraLib::IParameterController* controller, std::uint32_t newParamId) override;

    // slot * 60000 + index of the name in the builder's slot, 0xFFFFFFFF when unknown; with
    // strict names an unknown name raises CException and a known one sets the internal flag.
    std::uint32_t GetParamIdFromName(const std::string& ownerName, const std::string& parameterText,
                                     bool& internal) override;

    // Writes every parameter of the slot to "param.txt" on the desktop.
    void DumpParameters() override { DumpParameters(false); }
    void DumpParameters(bool includeMidiCCHelpers);

    JuceVelmoraLib::SmartComponent* CreateCustomComponent(XmlNode* element, const std::string& name) override;

    std::int32_t GetSlotIndex() const { return mSlotIndex; }

private:
    IParamManager* mParamManager;
    InstrumentParamDescProxy* mDescriptors;
    ParamMappingMgr* mMappingMgr;
    std::int32_t mSlotIndex;
};

} // namespace Velmora::WrapperLib
