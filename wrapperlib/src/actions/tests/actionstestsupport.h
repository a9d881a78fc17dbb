#pragma once

// Parameters of one slot, a preset manager and the action host for the actions' tests.

#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "wrapperlib/src/actions/iparamaction.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <cstring>
#include <string>

namespace ActionsTest {

using namespace Velmora::WrapperLib;

class FakePresetManager : public Velmora::JuceVelmoraLib::IPresetManager
{
public:
    bool IsPresetLoading() override { return loading; }
    bool loading = false;
};

inline std::string Bytes(const ParamValue* value)
{
    return std::string(reinterpret_cast<const char*>(value->GetBytes()), value->GetDataSize());
}

struct ActionRig
{
    ActionRig() : host(pm, pm.mProxy, &presets) {}

    ParamDescriptor& AddData(const std::string& name, const std::string& bytes)
    {
        ParamDescriptor& descriptor = pm.AddInternal(name);
        descriptor.mData.SetData(bytes.data(), bytes.size());
        return descriptor;
    }
    ParamDescriptor& AddDiscrete(const std::string& name, std::vector<std::string> values, bool internal = false)
    {
        ParamDescriptor& descriptor = internal ? pm.AddInternal(name) : pm.AddVst(name);
        descriptor.mIsDiscrete = true;
        descriptor.mDiscreteValues = std::move(values);
        return descriptor;
    }
    std::string Data(const std::string& name) { return Bytes(pm.mParams.at(pm.Id(name))->GetValue()); }
    void SetData(const std::string& name, const std::string& bytes)
    {
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        pm.SetParamFromX(2, pm.Id(name), value);
    }

    WrapperTest::FakeParamManager pm;
    FakePresetManager presets;
    ParamActionHost host;
};

} // namespace ActionsTest
