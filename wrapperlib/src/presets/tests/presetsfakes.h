/*
 * Builds parameter descriptions by hand and keeps parameter values in memory, so preset code can
 * run with no engine behind it. The descriptor makers feed SetInstrument, which writes the
 * process-wide description array, and FakeParameters looks ids up there through a proxy that has
 * slot 0 bound to instrument 0. A test therefore describes its instrument before it reads a value,
 * since a value not yet set comes from the descriptor's default. Setting a value stores it and
 * also appends its id and kind to a log, in call order, which a test can compare with what it
 * expects.
 */
#pragma once

// Small descriptor sets and a parameter store for the preset wrapper and manager tests.

#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace PresetsTest {

using namespace Velmora::WrapperLib;

inline ParamDescriptor FloatDesc(const std::string& name, float def, std::initializer_list<ParamFlag> flags = {})
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name + " (shown)";
    d.mData = ParamValue(def);
    // Clearing first leaves the descriptor with exactly the flags the caller lists, whatever a
    // fresh one starts with.
    d.mFlags.reset();
    for (ParamFlag f : flags)
        d.mFlags.set(f);
    return d;
}

// The default value is a block of size zero bytes, which also makes the descriptor a data
// parameter rather than a float one.
inline ParamDescriptor DataDesc(const std::string& name, std::uint32_t size, std::initializer_list<ParamFlag> flags = {})
{
    ParamDescriptor d;
    d.mName = name;
    std::vector<char> zeros(size, 0);
    d.mData.SetData(zeros.data(), size);
    d.mFlags.reset();
    for (ParamFlag f : flags)
        d.mFlags.set(f);
    return d;
}

// Instrument `index` of the process-wide descriptions, replaced.
inline void SetInstrument(std::size_t index, std::vector<ParamDescriptor> vst, std::vector<ParamDescriptor> internal)
{
    auto* all = InstrumentParamDescArray::GetInstance();
    // The array has to reach the index before At is called: index 2 asks for three entries.
    all->Resize(index + 1);
    InstrumentParamDesc& desc = all->At(index);
    // Starting from an empty description drops the name map of an earlier test, whose names would
    // otherwise still resolve.
    desc = InstrumentParamDesc();
    desc.mVstParamDescriptors = std::move(vst);
    desc.mInternalParamDescriptors = std::move(internal);
    for (std::size_t i = 0; i < desc.mVstParamDescriptors.size(); ++i)
        desc.mNameToParamIndex[desc.mVstParamDescriptors[i].mName] = static_cast<std::int32_t>(i);
    // An internal parameter's index carries the flag bit, so the third one maps to 2 |
    // kInternalParamFlag. A name present in both lists ends up internal, because this loop writes
    // last.
    for (std::size_t i = 0; i < desc.mInternalParamDescriptors.size(); ++i)
        desc.mNameToParamIndex[desc.mInternalParamDescriptors[i].mName] =
            static_cast<std::int32_t>(i | kInternalParamFlag);
}

// Values by id; every set is recorded.
class FakeParameters final : public IParametersModifier
{
public:
    FakeParameters() { mProxy.SetInstrumentIndexForSlot(0, 0); }
    InstrumentParamDescProxy* GetParamDescriptorsProxy() override { return &mProxy; }
    std::uint32_t GetSlotControlId(std::uint32_t, std::uint32_t) const override { return kNoParamId; }
    float GetVstParameterValue(std::uint32_t id) override
    {
        const auto it = mValues.find(id);
        return it != mValues.end() ? it->second.GetFloat() : mProxy.GetDescriptor(id).mData.GetFloat();
    }
    bool SetVstValue(std::uint32_t id, float value, std::int32_t kind) override
    {
        mValues[id] = ParamValue(value);
        mSets.push_back({id, kind});
        return true;
    }
    bool GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size) override
    {
        auto it = mValues.find(id);
        // The first read copies the default into the map, so the returned pointer comes from the
        // stored entry and not from a temporary. This adds nothing to mSets.
        if (it == mValues.end())
            it = mValues.emplace(id, mProxy.GetDescriptor(id).mData).first;
        std::uint32_t s = 0;
        it->second.GetRawData(data, s);
        size = s;
        return true;
    }
    bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t kind) override
    {
        ParamValue value;
        // The descriptor decides the type, not the size passed in. A float parameter reads four
        // bytes from data, so the caller must supply at least that many.
        if (mProxy.GetDescriptor(id).mData.IsFloat())
        {
            float f = 0;
            std::memcpy(&f, data, 4);
            value.SetFloat(f);
        }
        else
            value.SetData(data, size);
        mValues[id] = value;
        mSets.push_back({id, kind});
        return true;
    }
    float GetParamValueAsFloat(std::uint32_t id) override
    {
        if (!InternalParamIds::IsInternalParam(id))
            return GetVstParameterValue(id);
        const void* data = nullptr;
        std::uint64_t size = 0;
        GetInternalValue(id, data, size);
        // An internal value that is not four bytes long gives -1.
        float f = -1.0f;
        if (size == 4)
            std::memcpy(&f, data, 4);
        return f;
    }
    void CollectSlotParamsForControl(std::uint32_t, std::vector<std::uint32_t>&) override {}

    std::string Bytes(std::uint32_t id)
    {
        const void* data = nullptr;
        std::uint64_t size = 0;
        GetInternalValue(id, data, size);
        return std::string(static_cast<const char*>(data), size);
    }

    struct Set
    {
        std::uint32_t id;
        std::int32_t kind;
    };
    InstrumentParamDescProxy mProxy;
    std::map<std::uint32_t, ParamValue> mValues;
    std::vector<Set> mSets;
};

inline std::uint32_t Vst(std::uint32_t index, std::uint32_t slot = 0)
{
    return InternalParamIds::MakeParamId(slot, index, false);
}
inline std::uint32_t Internal(std::uint32_t index, std::uint32_t slot = 0)
{
    return InternalParamIds::MakeParamId(slot, index, true);
}

} // namespace PresetsTest
