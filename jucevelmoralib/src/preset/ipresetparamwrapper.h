#pragma once

// The adapter between preset records and the instrument's parameters: per-parameter
// primitives that each implementation provides, and the whole-preset operations built on them,
// always for one slot (0 the instrument, 1 and 2 the slots of a host-player multi).

#include "jucevelmoralib/src/preset/presetdata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;

// Version text of this product, stored in the presets it saves.
extern const char* const kProductVersionText;

class IPresetParamWrapper
{
public:
    explicit IPresetParamWrapper(IPresetManager* manager = nullptr) : mPresetManager(manager) {}
    virtual ~IPresetParamWrapper() = default;

    virtual void ResetOperationContext() {}
    virtual void BeginOperationContext() {}
    virtual void BeforeLoad(const PresetData& /*preset*/, std::uint32_t /*slot*/) {}
    virtual void BeforeSave(const PresetData& /*preset*/, std::uint32_t /*slot*/) {}
    // Sets one parameter from the preset (by the parameter's preset name).
    virtual void ApplyParameter(const PresetData& preset, std::uint32_t parameterId) = 0;
    // Writes the parameter's live value into the preset under its preset name.
    virtual void FillParameter(PresetData& preset, std::uint32_t parameterId) = 0;
    virtual std::string GetParameterName(std::uint32_t parameterId) = 0;
    // The child (part) of the instrument the parameter belongs to.
    virtual std::int32_t GetParameterChild(std::uint32_t parameterId) = 0;
    // The parameters a preset of the slot stores, in the order to fill and apply them.
    virtual std::vector<std::uint32_t> GetParameterIds(std::uint32_t slot) = 0;
    // This product: its version text; another instrument: its catalogue version ("0" past the end).
    virtual std::string GetInstrumentVersion(std::int32_t instrumentIndex);

    // A copy of the manager's current preset with the live values of the slot's parameters.
    PresetData FillPresetData(std::uint32_t slot);
    // Applies every parameter of the slot (slot 0 for a host-player single). Always true.
    bool ApplyPresetData(const PresetData& preset, std::uint32_t slot);
    std::vector<std::uint32_t> GetParameterIdsOfChild(std::int32_t child, std::uint32_t slot);
    // An empty preset with the live values of one child's parameters.
    PresetData FillChildPresetData(std::int32_t child, std::uint32_t slot);
    // Applies child `sourceChild` (-1 counts as 0) of the stored preset `id` to child
    // `targetChild`; a preset that cannot be found or read is applied as an empty one.
    bool LoadChildFromPresetFile(const PresetDataId& id, std::int32_t sourceChild, std::int32_t targetChild,
                                 std::uint32_t slot);

    void SetPresetManager(IPresetManager* manager) { mPresetManager = manager; }
    IPresetManager* GetPresetManager() const { return mPresetManager; }

protected:
    IPresetManager* mPresetManager = nullptr;
};

} // namespace Velmora::JuceVelmoraLib
