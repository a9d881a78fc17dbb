#pragma once

// The parameter actions of an instrument's actions file and what they need of the edit
// controller. The controller owns the actions of each GUI slot; every action registers itself
// as a listener of the parameters it watches and leaves them in its destructor.

#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parameterdescriptors.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Velmora::JuceVelmoraLib {
class IPresetManager;
}

namespace Velmora::WrapperLib {

// Change kind of every value an action sets.
constexpr std::int32_t kActionChangeKind = 2;
constexpr std::uint32_t kUnknownParamId = 0xFFFFFFFFu;

class IParamAction : public IParamListener
{
};

// The controller as the actions see it. ParamActionHost below implements it over a parameter
// manager; the edit controller may own one or implement the interface itself.
class IParamActionHost
{
public:
    virtual ~IParamActionHost() = default;

    virtual IParamManager& GetParamManager() = 0;
    virtual const InstrumentParamDescProxy& GetDescriptors() = 0;
    // Null when the controller has none.
    virtual JuceVelmoraLib::IPresetManager* GetPresetManager() = 0;

    // Host parameter (top bit clear): a normalized value; false when refused.
    virtual bool SetVstValue(std::uint32_t id, float value, std::int32_t kind) = 0;
    // Internal parameter: the value's bytes (4 bytes of a float for a float parameter).
    virtual bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t kind) = 0;
    // A host parameter's value, an internal one's when it holds 4 bytes, else -1.
    virtual float GetParamValueAsFloat(std::uint32_t id) = 0;
    virtual void SetParamName(std::uint32_t id, const std::string& name) = 0;
    virtual void SetParamDefaultValue(std::uint32_t id, float normalized) = 0;
};

class ParamActionHost : public IParamActionHost
{
public:
    ParamActionHost(IParamManager& params, const InstrumentParamDescProxy& descriptors,
                    JuceVelmoraLib::IPresetManager* presets = nullptr);

    IParamManager& GetParamManager() override { return mParams; }
    const InstrumentParamDescProxy& GetDescriptors() override { return mDescriptors; }
    JuceVelmoraLib::IPresetManager* GetPresetManager() override { return mPresets; }
    void SetPresetManager(JuceVelmoraLib::IPresetManager* presets) { mPresets = presets; }

    bool SetVstValue(std::uint32_t id, float value, std::int32_t kind) override;
    bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t kind) override;
    float GetParamValueAsFloat(std::uint32_t id) override;
    void SetParamName(std::uint32_t id, const std::string& name) override;
    void SetParamDefaultValue(std::uint32_t id, float normalized) override;

private:
    // Null, with an error log, for an id without a parameter.
    BaseParameter* FindParameter(std::uint32_t id, const char* what);

    IParamManager& mParams;
    const InstrumentParamDescProxy& mDescriptors;
    JuceVelmoraLib::IPresetManager* mPresets;
};

// Parameter name -> full id in one slot (slot * 60000 + index, top bit for internal), or
// kUnknownParamId.
class ParamIdLookup
{
public:
    ParamIdLookup(const InstrumentParamDescProxy& descriptors, std::uint32_t slot);
    std::uint32_t operator()(const std::string& name) const;

private:
    const InstrumentParamDescProxy& mDescriptors;
    std::uint32_t mSlot;
};

// Index in a list of n entries for a normalized value when the values sit at k / (n - 1):
// round((n - 1) * v), clamped to 0..n-1 (0 when n is 0).
std::size_t NormalizedToListIndex(float value, std::size_t n);
// Index for values that split 0..1 into n equal ranges: trunc(n * v) clamped to 0..n-1.
std::size_t NormalizedToRangeIndex(float value, std::size_t n);
// The longest leading decimal number after leading blanks; 0 when there is none.
float ReadLeadingFloat(const std::string& text);

} // namespace Velmora::WrapperLib
