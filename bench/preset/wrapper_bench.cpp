// The preset parameter wrapper with about 3,500 parameters (1,500 host, 2,000 internal of
// which 100 hold data): applying a preset, filling one from the parameters, and the round
// trip of the controller's state chunk (fill, text archive out, text archive in, apply).

#include "jucevelmoralib/src/preset/presetdata.h"
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/presets/presetparamwrapper.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Velmora;
using namespace Velmora::WrapperLib;
using JuceVelmoraLib::PresetData;

constexpr std::uint32_t kHost = 1500;
constexpr std::uint32_t kInternal = 2000;
constexpr std::uint32_t kData = 100; // the last internal ones
constexpr std::uint32_t kDataSize = 16;

// Values in flat arrays: the cost measured is the wrapper's.
class FlatParameters final : public IParametersModifier
{
public:
    FlatParameters()
    {
        mProxy.SetInstrumentIndexForSlot(0, 0);
        auto* all = InstrumentParamDescArray::GetInstance();
        all->Resize(1);
        InstrumentParamDesc& desc = all->At(0);
        desc = InstrumentParamDesc();
        for (std::uint32_t i = 0; i < kHost; ++i)
        {
            ParamDescriptor d;
            d.mName = "Host" + std::to_string(i);
            d.mData = ParamValue(0.5f);
            desc.mVstParamDescriptors.push_back(d);
        }
        for (std::uint32_t i = 0; i < kInternal; ++i)
        {
            ParamDescriptor d;
            d.mName = "Internal" + std::to_string(i);
            if (i >= kInternal - kData)
            {
                std::vector<char> zeros(kDataSize, 0);
                d.mData.SetData(zeros.data(), kDataSize);
            }
            else
                d.mData = ParamValue(0.25f);
            desc.mInternalParamDescriptors.push_back(d);
        }
        mHostValues.assign(kHost, 0.5f);
        mInternalValues.resize(kInternal);
        for (std::uint32_t i = 0; i < kInternal; ++i)
            mInternalValues[i] = desc.mInternalParamDescriptors[i].mData;
    }
    InstrumentParamDescProxy* GetParamDescriptorsProxy() override { return &mProxy; }
    std::uint32_t GetSlotControlId(std::uint32_t, std::uint32_t) const override { return kNoParamId; }
    float GetVstParameterValue(std::uint32_t id) override { return mHostValues[id]; }
    bool SetVstValue(std::uint32_t id, float value, std::int32_t) override
    {
        mHostValues[id] = value;
        return true;
    }
    bool GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size) override
    {
        std::uint32_t s = 0;
        mInternalValues[InternalParamIds::GetParamIndex(id)].GetRawData(data, s);
        size = s;
        return true;
    }
    bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t) override
    {
        ParamValue& value = mInternalValues[InternalParamIds::GetParamIndex(id)];
        if (value.IsFloat())
        {
            float f = 0;
            std::memcpy(&f, data, 4);
            value.SetFloat(f);
        }
        else
            value.SetData(data, size);
        return true;
    }
    float GetParamValueAsFloat(std::uint32_t id) override
    {
        if (!InternalParamIds::IsInternalParam(id))
            return mHostValues[id];
        const ParamValue& value = mInternalValues[InternalParamIds::GetParamIndex(id)];
        return value.IsFloat() ? value.GetFloat() : -1.0f;
    }
    void CollectSlotParamsForControl(std::uint32_t, std::vector<std::uint32_t>&) override {}

private:
    InstrumentParamDescProxy mProxy;
    std::vector<float> mHostValues;
    std::vector<ParamValue> mInternalValues;
};

PresetData FullPreset()
{
    PresetData preset;
    preset.mId.mName = "Bench";
    preset.mId.mPack = "Bench";
    for (std::uint32_t i = 0; i < kHost; ++i)
        preset.mValues["Host" + std::to_string(i)] = static_cast<float>(i % 100) / 100.0f;
    for (std::uint32_t i = 0; i < kInternal; ++i)
    {
        const std::string name = "Internal" + std::to_string(i);
        if (i >= kInternal - kData)
            preset.mStrings[name] = std::string(kDataSize, static_cast<char>('a' + i % 26));
        else
            preset.mValues[name] = static_cast<float>(i % 50) / 50.0f;
    }
    return preset;
}

void BM_PresetApply(benchmark::State& state)
{
    FlatParameters parameters;
    PresetParamWrapper wrapper(nullptr, &parameters, PresetParamWrapper::kPresetMask, 4);
    const PresetData preset = FullPreset();
    for (auto _ : state)
        benchmark::DoNotOptimize(wrapper.ApplyPresetData(preset, 0));
    state.SetItemsProcessed(state.iterations() * (kHost + kInternal));
}
BENCHMARK(BM_PresetApply)->Unit(benchmark::kMicrosecond);

void BM_PresetFill(benchmark::State& state)
{
    FlatParameters parameters;
    PresetParamWrapper wrapper(nullptr, &parameters, PresetParamWrapper::kPresetMask, 4);
    wrapper.ApplyPresetData(FullPreset(), 0);
    for (auto _ : state)
    {
        PresetData filled = wrapper.FillPresetData(0);
        benchmark::DoNotOptimize(filled.mValues.size());
    }
    state.SetItemsProcessed(state.iterations() * (kHost + kInternal));
}
BENCHMARK(BM_PresetFill)->Unit(benchmark::kMicrosecond);

// What getState and setState do besides the host's stream.
void BM_StateChunkRoundTrip(benchmark::State& state)
{
    FlatParameters source;
    FlatParameters target;
    PresetParamWrapper fill(nullptr, &source, PresetParamWrapper::kHostStateMask, 1);
    PresetParamWrapper apply(nullptr, &target, PresetParamWrapper::kHostStateMask, 3);
    fill.ApplyPresetData(FullPreset(), 0);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        PresetData record = fill.FillPresetData(0);
        record.SetStringValue("__STATE__RESERVED__MODIFIED", std::string(1, '1'));
        std::ostringstream out;
        PresetData::SaveToStream(out, record);
        const std::string chunk = out.str();
        bytes = chunk.size();
        PresetData restored;
        std::istringstream in(chunk);
        PresetData::LoadFromStream(restored, in);
        PresetData::RefreshAllSlots(restored);
        apply.ApplyPresetData(restored, 0);
    }
    state.counters["chunk_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StateChunkRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

