#pragma once

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/paramdescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class SmartComponent;
}

namespace Velmora::WrapperLib {

class IParamManager;
class ParamMappingMgr;

// A widget's listener on one parameter: changes made elsewhere reach the widget, its own
// changes (tagged with its origin code) do not come back.
class GuiParamController : public IParamListener
{
public:
    GuiParamController(IParamManager* manager, std::uint32_t paramId, JuceVelmoraLib::SmartComponent* owner);
    ~GuiParamController() override = default;

    void OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode) override;
    virtual void OnValueChanged(const ParamValue* value) = 0;
    virtual void OnValueNotified(const ParamValue* /*value*/) {}

    std::int32_t GetOriginCode() const { return mOriginCode; }
    std::uint32_t GetBoundParamId() const { return mParamId; }

protected:
    IParamManager* mManager;
    std::uint32_t mParamId;
    std::int32_t mOriginCode = 0;
    JuceVelmoraLib::SmartComponent* mOwnerComponent;
};

// The wrapper's controller of one widget parameter: answers the widget from the descriptor
// and the parameter, turns gestures into parameter changes and keeps the widget's MIDI-learn
// and mapping overlay in step with the internal parameters that drive those modes.
class JucedGuiParamController : public GuiParamController, public JuceVelmoraLib::IParameterController
{
public:
    JucedGuiParamController(IParamManager* manager, std::uint32_t paramId, JuceVelmoraLib::SmartComponent* owner,
                            JuceVelmoraLib::IViewControlled* view, const ParamDescriptor& descriptor,
                            ParamMappingMgr* mappingMgr);
    ~JucedGuiParamController() override;

    void OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode) override;
    void OnValueChanged(const ParamValue* value) override;
    void OnValueNotified(const ParamValue* value) override;

    // Re-targeting by the UI builder: new id and descriptor, listener moved.
    void ChangeParameterId(std::uint32_t newParamId, const ParamDescriptor& descriptor);

    float GetValue() override;
    void GetData(const void*& data, std::uint32_t& size) override;
    std::string GetDataAsString() override;
    bool HasName() const override { return !mDescriptor->mName.empty(); }
    bool IsDiscrete() const override { return mDescriptor->mIsDiscrete; }
    int GetNbDiscreteValues() const override { return static_cast<int>(mDescriptor->mDiscreteValues.size()); }
    int GetDiscreteIndex() override;
    bool IsResetable() const override { return mDescriptor->mResetable; }
    float GetDefaultValue() override;
    int GetProcessorParamId() const override { return mDescriptor->mProcessorParamId; }
    std::string GetName() const override { return mDescriptor->mName; }
    std::string GetDisplayName() override;
    std::string GetValueText() override;
    std::string GetUnitName() const override { return mDescriptor->mUnitName; }
    std::vector<std::string> GetDiscreteValues() const override { return mDescriptor->mDiscreteValues; }
    const MappingTools::Mapping& GetMapping() const override { return mDescriptor->mMapping; }
    bool IsMidiAssignable() const override { return mDescriptor->mMidiAssignable; }
    bool IsMappable() const override { return mDescriptor->mMappable; }
    bool IsAutomatable() const override { return (mDescriptor->mVstFlags & 1) != 0; }
    bool MarksPresetModified() const override;
    bool IsDataParam() const override { return !mDescriptor->mData.IsFloat(); }
    bool BeginEdit() override;
    bool EndEdit() override;
    bool Select(bool pressed) override;
    void SetValue(float value, bool perform) override;
    void SetData(const void* bytes, std::uint32_t size, bool perform) override;

private:
    void RegisterOn(ParamInterface* param);
    void UnregisterAll();
    JuceVelmoraLib::MidiAssignable* OverlayRecord();
    void UpdateOverlay(std::uint32_t id, const ParamValue* value);
    bool ReservedPositive(int index);
    std::int64_t ReservedId(int index);
    // First target of this parameter as a mappable (0 when none is found); true when found.
    bool FirstTarget(std::int32_t& target);
    bool MappedToMacro();
    bool MappedToPlain();

    const ParamDescriptor* mDescriptor;
    ParamMappingMgr* mMappingMgr;
    // Registrations made besides the own parameter, removed as they were made.
    std::vector<ParamInterface*> mExtraRegistrations;
    // Begin edits not yet ended: a rebind moves them to the new parameter.
    int mOpenEdits = 0;
};

} // namespace Velmora::WrapperLib
