#pragma once

// The binding of a GUI element to one or more parameters: one entry per bound parameter
// (active flag, controller, MIDI-learn record, id), an optional macro controller, the reads and
// writes forwarded to the right controller, and the named slots and signals that the binding
// adds to its owner component.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/midi/midiassignable.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IMidiAssignmentManager;

struct ParamEntry
{
    bool mActive = false;
    std::unique_ptr<IParameterController> mController;
    MidiAssignable mMidiAssignable;
    std::uint32_t mParamId = 0;
};

class IViewControlled : public DirovirarizOV::IRegisterSignalSlotListener
{
public:
    // Ids are parameter ids; kNoParam (-1) or an id that is not bound means the first entry.
    static constexpr std::uint32_t kNoParam = ~0u;

    // Builds one entry per id with controllers from the generator and, with an owner, becomes
    // the owner's signal and slot listener. Throws without generator or ids.
    IViewControlled(IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds,
                    SmartComponent* owner);
    IViewControlled(IParameterControllerGenerator* generator, std::uint32_t paramId, SmartComponent* owner);
    ~IViewControlled() override;

    // ---- signal and slot vocabulary of the binding ----
    bool GetSignalLazily(SmartComponent* component, const std::string& name) override;
    bool GetSlotLazily(SmartComponent* component, const std::string& name) override;

    // The parameter with this id changed: re-read it through its controller and repaint.
    virtual void UpdateViewFromModel(std::uint32_t paramId) = 0;
    // A bare value of the parameter arrived without being stored.
    virtual void UpdateViewFromValue(std::uint32_t /*paramId*/, float /*value*/) {}
    virtual int GetProcessorParamId(std::uint32_t paramId);
    virtual std::string GetName(std::uint32_t paramId);
    virtual std::string GetDisplayName(std::uint32_t paramId);
    virtual std::string GetValueText(std::uint32_t paramId);
    // The controller's value printed with "%f".
    virtual std::string GetValueAsText(std::uint32_t paramId);
    virtual float GetDefaultValue(std::uint32_t paramId);
    virtual bool IsDiscrete(std::uint32_t paramId);
    virtual int GetNbDiscreteValues(std::uint32_t paramId);
    virtual std::vector<std::string> GetActiveNames();
    virtual std::vector<std::string> GetActiveValueTexts();
    virtual std::vector<float> GetActiveValues();
    virtual std::string GetParamName(std::uint32_t paramId);
    virtual std::uint32_t GetTooltipParamId() { return kNoParam; }
    virtual std::string GetTooltip();
    virtual void OnParamIdChanged(int /*index*/, std::uint32_t /*newParamId*/) {}
    // With a current index, the current entry's controller whatever the id; else the entry of
    // that id, else the first. Throws when that entry has no controller.
    virtual IParameterController* GetParamController(std::uint32_t paramId);
    virtual void SetDataOnActiveParams(const void* data, std::uint32_t size, bool notify);
    virtual void SetValueOnActiveParams(float value, bool notify);
    virtual void SetParamData(std::uint32_t paramId, const void* data, std::uint32_t size, bool notify);
    virtual void SetValueOfParam(std::uint32_t paramId, float value, bool notify);
    virtual void ResetAllParamsToDefault(bool notify);

    // Replaces the entries: one per id, the first active.
    void Init(const std::vector<std::uint32_t>& paramIds);

    // kNoParam (logged) for an index out of range.
    std::uint32_t GetParamIdFromIdx(int index) const;
    std::uint32_t GetParamIdFromIdx(std::size_t index) const;
    // -1 (logged) for an id that is not bound.
    int GetParamIdxFromId(std::uint32_t paramId) const;

    void SetActiveParamIdx(int index);
    void SetParamActive(int index, int flag);
    bool IsParamActive(int index) const;
    int GetCurrentParamIdx() const { return mCurrentParamIdx; }
    void SetParamIdForIndex(int index, std::uint32_t paramId);
    void ShiftParamIds(const std::function<std::int32_t(int)>& offset);
    void ReapplyParamIds();
    int CheckParamIsDiscrete(std::uint32_t paramId);
    void CheckDiscreteValueCount(std::uint32_t paramId, int expected);
    // Attaches every entry's MIDI-learn record to the manager and the owner; throws without owner.
    void InitMidiAssignables(IMidiAssignmentManager* manager, SmartComponent* component);

    std::vector<ParamEntry>& GetEntries() { return mEntries; }
    IParameterController* GetMacroController() const { return mMacroController.get(); }
    void SetMacroController(std::unique_ptr<IParameterController> controller) { mMacroController = std::move(controller); }
    const std::string& GetCustomParamName() const { return mCustomParamName; }
    void SetCustomParamName(const std::string& name) { mCustomParamName = name; }
    bool HasParamTooltip() const { return mParamTooltip; }
    void SetParamTooltip(bool shown) { mParamTooltip = shown; }
    SmartComponent* GetOwnerComponent() const { return mOwner; }
    IParameterControllerGenerator* GetGenerator() const { return mGenerator; }

protected:
    // A binding whose entries the derived class fills itself.
    IViewControlled() = default;

    void EmitValueChanged(double value);
    void EmitValueChangedWithParamId(int paramId, float value);
    void EmitDiscreteValueChanged(int index);
    void UpdateLearnState(ParamEntry& entry);

    std::unique_ptr<DirovirarizOV::SignalDouble> mSignalParameterValueChanged;
    std::unique_ptr<DirovirarizOV::SignalIntFloat> mSignalParameterValueChangedWithParamId;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalDiscreteParameterValueChanged;
    int mCurrentParamIdx = -1;
    std::vector<ParamEntry> mEntries;
    std::unique_ptr<IParameterController> mMacroController;
    std::string mCustomParamName;
    bool mParamTooltip = true;
    IParameterControllerGenerator* mGenerator = nullptr;
    SmartComponent* mOwner = nullptr;

private:
    // Wraps a slot body so that it does nothing once this binding is gone (the owner may live on).
    template <class... Args, class Body>
    std::function<void(Args...)> WhileAlive(Body body)
    {
        return [alive = std::weak_ptr<char>(mAlive), body](Args... args) {
            if (!alive.expired())
                body(args...);
        };
    }
    std::shared_ptr<char> mAlive = std::make_shared<char>(0);
};

} // namespace Velmora::JuceVelmoraLib

namespace Velmora::JuceVelmoraLib::DirovirarizOV {
using JuceVelmoraLib::IViewControlled;
using JuceVelmoraLib::ParamEntry;
}
