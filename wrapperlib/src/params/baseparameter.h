#pragma once

#include "basictools/math/mapping/mappingtools.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class ParamDescriptor;

// Observer of parameter changes. The value pointer is valid only during the call.
class IParamListener
{
public:
    virtual ~IParamListener() = default;
    virtual void OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode) = 0;
};

class ParamInterface
{
public:
    virtual ~ParamInterface() = default;
    virtual void AddListener(IParamListener* listener) = 0;
    virtual bool RemoveListener(IParamListener* listener) = 0;
    virtual const ParamValue* GetValue() = 0;
    virtual const std::string& GetName() const = 0;
    virtual std::uint32_t GetId() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual bool IsDiscrete() const = 0;
    virtual std::size_t GetNbValueNames() const = 0;
};

// Common part of host-visible and internal parameters: id, name, current value, default,
// value names and the listeners told about every change.
//
// Listeners may add or remove listeners of the same parameter (themselves included) from
// inside their callback: a removed listener is not called any more in the running loop, and
// listeners added during a loop are first called by the next one.
class BaseParameter : public ParamInterface
{
public:
    BaseParameter(std::uint32_t id, const std::string& name, bool isDiscrete,
                  const std::vector<std::string>& valueNames, const std::string& unitName, const ParamValue& value,
                  float defaultValue);
    ~BaseParameter() override = default;

    void AddListener(IParamListener* listener) override;
    bool RemoveListener(IParamListener* listener) override;
    const std::string& GetName() const override { return *mName; }
    std::uint32_t GetId() const override { return mId; }
    float GetDefaultValue() const override { return mDefaultValue; }
    bool IsDiscrete() const override { return mIsDiscrete; }
    std::size_t GetNbValueNames() const override { return mValueNames->size(); }

    virtual void NotifyListeners(std::int32_t originCode);
    virtual void AddParamListener(IParamListener* listener) { AddListener(listener); }
    virtual bool RemoveParamListener(IParamListener* listener) { return RemoveListener(listener); }
    virtual void SetValue(const ParamValue& value, std::int32_t originCode) = 0;
    virtual void SetName(const std::string& name);
    virtual void SetDefaultValue(float value) { mDefaultValue = value; }
    // Tells the listeners about a value without storing it.
    virtual void NotifyChange(const ParamValue* value, std::int32_t originCode);

    // Stores the value, applies it to the concrete parameter and notifies.
    void SetValueAndNotify(const ParamValue& value, std::int32_t originCode);

    const std::vector<std::string>& GetValueNames() const { return *mValueNames; }
    const std::string& GetUnitName() const { return *mUnitName; }
    // Registrations, in order (a listener registered twice appears twice).
    std::vector<IParamListener*> GetListeners() const;

protected:
    // Ordered to pack: an instance holds thousands of parameters.
    std::uint32_t mId;
    float mDefaultValue;

private:
    int mNotifyDepth = 0;

protected:
    bool mIsDiscrete;
    // The name and unit as given: texts of the process, shared by every parameter that has them
    // and never destroyed. A parameter given another name keeps it in mRename.
    const std::string* mName;
    std::unique_ptr<std::string> mRename;
    // Shared by every parameter of the process with the same names (never changed or destroyed).
    const std::vector<std::string>* mValueNames;
    const std::string* mUnitName;
    ParamValue mValue;

private:
    template <class ValueSource>
    void RunListenerLoop(std::int32_t originCode, ValueSource valueSource);
    void CompactListeners();

    // Removed registrations are set to null while a loop runs and dropped after it.
    std::vector<IParamListener*> mListeners;
};

class InternalParam : public BaseParameter
{
public:
    // Built from an internal descriptor: display name, items, unit and default value.
    InternalParam(std::uint32_t id, const ParamDescriptor& descriptor);
    InternalParam(std::uint32_t id, const std::string& name, bool isDiscrete,
                  const std::vector<std::string>& valueNames, const std::string& unitName, const ParamValue& value,
                  float defaultValue);

    const ParamValue* GetValue() override { return &mValue; }
    void SetValue(const ParamValue&, std::int32_t) override {}
};

// Index of a discrete value for a normalized value: trunc(count * x) within 0..count-1.
std::int32_t NormalizedToDiscreteIndex(float value, std::int32_t count);

// A host-visible parameter: its host description and value for the edit controller, and a
// BaseParameter for the wrapper. The host's description is made from the name and fields when
// asked for, so that an instance's thousands of parameters keep no text buffers of their own.
class VstParam : public BaseParameter
{
public:
    VstParam(std::uint32_t id, bool isDiscrete, const std::string& name, const std::string& unitName,
             float defaultValue, std::int32_t flags, const std::vector<std::string>& valueNames,
             std::int32_t unitId, const MappingTools::Mapping& mapping);

    // The host's current normalized value.
    const ParamValue* GetValue() override;
    // Origin codes above 1 go through setNormalized (clamped); 0 and 1 (host side) store the
    // value clamped to 0..1 the same way.
    void SetValue(const ParamValue& value, std::int32_t originCode) override;
    void SetName(const std::string& name) override;

    // The host's description: title and short title from the name, units from the unit name
    // (each at most 127 UTF-16 units). Callers on host threads hold InfoMutex.
    Steinberg::Vst::ParameterInfo getInfo() const;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const;
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const;

    const MappingTools::Mapping& GetMapping() const { return *mMapping; }

    // Clamps and stores the value for every thread; false when unchanged or not a number.
    bool setNormalized(Steinberg::Vst::ParamValue value);
    Steinberg::Vst::ParamValue getNormalized() const { return mNormalized; }
    // The value as last stored, readable from any thread without a lock.
    Steinberg::Vst::ParamValue GetSharedNormalized() const { return mShared.load(std::memory_order_acquire); }
    // Written under InfoMutex.
    void SetDefaultNormalized(Steinberg::Vst::ParamValue value) { mDefaultNormalized = value; }
    std::int32_t GetFlags() const { return mFlags; }
    void SetFlags(std::int32_t flags) { mFlags = flags; }
    // Held while a parameter's host-visible description (title, flags, default) is written or
    // copied for a host thread.
    static std::mutex& InfoMutex();

private:
    void Store(Steinberg::Vst::ParamValue value);
    // One less than the number of value names; 0 for a continuous parameter.
    std::int32_t StepCount() const;

    // Shared by every host parameter of the process with the same mapping (never destroyed).
    const MappingTools::Mapping* mMapping;
    Steinberg::Vst::ParamValue mNormalized = 0.0;
    Steinberg::Vst::ParamValue mDefaultNormalized = 0.0;
    std::atomic<Steinberg::Vst::ParamValue> mShared{0.0};
    std::int32_t mFlags = 0;
    std::int32_t mUnitId = 0;
};

// UTF-8 to UTF-16 (invalid sequences become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& text);

} // namespace Velmora::WrapperLib
