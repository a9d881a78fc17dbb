#pragma once

// Moves values between preset records and the live parameters of one side of the plug-in
// (the edit controller or the audio component), parameter by parameter: which parameters take
// part (a mask over the descriptor flags), under which key a value is stored, and how a stored
// value becomes a parameter value again (defaults, reset values, size repair of data values,
// item renames across instrument versions, range clamping).

#include "jucevelmoralib/src/preset/ipresetparamwrapper.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class PresetParamWrapper : public JuceVelmoraLib::IPresetParamWrapper
{
public:
    // Flag masks of the transfers.
    static constexpr std::uint32_t kHostStateMask = 0x1;      // savedinstate
    static constexpr std::uint32_t kPresetMask = 0x2;         // savedinpreset
    static constexpr std::uint32_t kProcessorStateMask = 0x9; // savedinstate + transmittedtoprocessor

    PresetParamWrapper(JuceVelmoraLib::IPresetManager* owner, IParametersModifier* parameters,
                       std::uint32_t filterMask = 0, std::int32_t changeKind = 0);

    // Closes a transfer: nothing takes part until the next one is prepared.
    void ResetOperationContext() override { mFilterMask = 0; }
    // The host state of the edit controller.
    void BeginOperationContext() override
    {
        mChangeKind = 1;
        mFilterMask = kHostStateMask;
    }
    void BeforeLoad(const JuceVelmoraLib::PresetData&, std::uint32_t) override
    {
        mChangeKind = 4;
        mFilterMask = kPresetMask;
    }
    void BeforeSave(const JuceVelmoraLib::PresetData& preset, std::uint32_t slot) override { BeforeLoad(preset, slot); }

    void ApplyParameter(const JuceVelmoraLib::PresetData& preset, std::uint32_t parameterId) override;
    void FillParameter(JuceVelmoraLib::PresetData& preset, std::uint32_t parameterId) override;
    std::string GetParameterName(std::uint32_t parameterId) override;
    // 0 for the upper program's keys, 1 for the lower program's, -1 for the rest.
    std::int32_t GetParameterChild(std::uint32_t parameterId) override;
    std::int32_t GetParameterSingleId(std::uint32_t parameterId);
    // Slot 0 visits the slots 0, 1 and 2 that hold an instrument; internal parameters first.
    std::vector<std::uint32_t> GetParameterIds(std::uint32_t slot) override;
    std::string GetInstrumentVersion(std::int32_t instrumentIndex) override;

    std::uint32_t GetFilterMask() const { return mFilterMask; }
    void SetFilterMask(std::uint32_t mask) { mFilterMask = mask; }
    std::int32_t GetChangeKind() const { return mChangeKind; }
    void SetChangeKind(std::int32_t kind) { mChangeKind = kind; }
    // Parameters that never take part whatever their flags (the running instance's own
    // controls). Kept sorted.
    void SetExcludedIds(std::vector<std::uint32_t> ids);

    // The key of a parameter in a preset: its name for slot 0, "_Slot<n>_" + name otherwise.
    static std::string MakeKey(std::uint32_t slot, const std::string& name);
    // "a.b.c" as three numbers compared in order; missing numbers count as 0.
    static int CompareVersions(const std::string& a, const std::string& b);

private:
    bool SlotOf(std::uint32_t id, std::uint32_t& slot) const;
    float CurrentFloat(std::uint32_t id);
    void SetFloat(std::uint32_t id, float value);
    void SetDefault(std::uint32_t id, const ParamDescriptor& desc);
    // The value of a discrete parameter stored by an older instrument version, in the current
    // item list; false when its item no longer exists.
    bool TranslateItem(const JuceVelmoraLib::PresetData& preset, std::uint32_t slot, const ParamDescriptor& desc,
                       float& value);

    IParametersModifier* mParameters;
    std::uint32_t mFilterMask;
    std::int32_t mChangeKind;
    std::vector<std::uint32_t> mExcluded;
};

} // namespace Velmora::WrapperLib
