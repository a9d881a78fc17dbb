#include "wrapperlib/src/presets/presetparamwrapper.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "wrapperlib/src/params/internalparamvalues.h"

#include "basictools/clog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Velmora::WrapperLib {

using JuceVelmoraLib::PresetData;

namespace {

std::string PresetVersionForSlot(const PresetData& preset, std::uint32_t slot)
{
    std::string version = preset.mId.mInstrumentVersion;
    if (slot > 0 && slot <= preset.mSlots.size())
        version = preset.mSlots[slot - 1].mInstrumentVersion;
    return version.empty() ? std::string("0.0.0") : version;
}

// The first three numbers of a version text, each separated from the next by one character.
std::array<long, 3> ParseVersion(const std::string& text)
{
    std::array<long, 3> numbers{0, 0, 0};
    const char* p = text.c_str();
    for (std::size_t i = 0; i < 3 && *p != '\0'; ++i)
    {
        char* end = nullptr;
        numbers[i] = std::strtol(p, &end, 10);
        if (end == p)
            break;
        p = *end != '\0' ? end + 1 : end;
    }
    return numbers;
}

} // namespace

PresetParamWrapper::PresetParamWrapper(JuceVelmoraLib::IPresetManager* owner, IParametersModifier* parameters,
                                       std::uint32_t filterMask, std::int32_t changeKind)
    : IPresetParamWrapper(owner), mParameters(parameters), mFilterMask(filterMask), mChangeKind(changeKind)
{
}

void PresetParamWrapper::SetExcludedIds(std::vector<std::uint32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    mExcluded = std::move(ids);
}

std::string PresetParamWrapper::MakeKey(std::uint32_t slot, const std::string& name)
{
    return MakeSlotPrefixedName(slot, name);
}

int PresetParamWrapper::CompareVersions(const std::string& a, const std::string& b)
{
    const auto x = ParseVersion(a);
    const auto y = ParseVersion(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool PresetParamWrapper::SlotOf(std::uint32_t id, std::uint32_t& slot) const
{
    return mParameters->GetParamDescriptorsProxy()->GetSlotIdFromParamId(id, slot);
}

std::string PresetParamWrapper::GetParameterName(std::uint32_t parameterId)
{
    return mParameters->GetParamDescriptorsProxy()->GetDescriptor(parameterId).mName;
}

std::int32_t PresetParamWrapper::GetParameterSingleId(std::uint32_t parameterId)
{
    return mParameters->GetParamDescriptorsProxy()->GetDescriptor(parameterId).mSingleId;
}

std::int32_t PresetParamWrapper::GetParameterChild(std::uint32_t parameterId)
{
    const std::string& name = GetParameterName(parameterId);
    const int product = JuceVelmoraLib::GetProductInstrumentIndex();
    for (int child = 0; child < 2; ++child)
    {
        const std::string key = JuceVelmoraLib::GetChildKey(child, product);
        if (!key.empty() && name.compare(0, key.size(), key) == 0)
            return child;
    }
    return -1;
}

std::string PresetParamWrapper::GetInstrumentVersion(std::int32_t instrumentIndex)
{
    if (instrumentIndex == JuceVelmoraLib::GetProductInstrumentIndex())
        return JuceVelmoraLib::kProductVersionText;
    if (instrumentIndex <= 0)
        return std::string();
    const InstrumentParamDesc* desc =
        InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(static_cast<std::size_t>(instrumentIndex));
    return desc != nullptr ? desc->mVersion : std::string();
}

std::vector<std::uint32_t> PresetParamWrapper::GetParameterIds(std::uint32_t slot)
{
    std::vector<std::uint32_t> ids;
    InstrumentParamDescProxy& proxy = *mParameters->GetParamDescriptorsProxy();
    std::vector<std::uint32_t> slots;
    if (slot != 0)
        slots.push_back(slot);
    else
        for (std::uint32_t s = 0; s < InstrumentParamDescProxy::kSlotCount && s < proxy.mSlotToDescriptorsIndex.size(); ++s)
            if (proxy.GetInstrumentIndexForSlot(s) >= 0)
                slots.push_back(s);
    if (mFilterMask == 0)
        return ids;
    std::size_t total = 0;
    for (std::uint32_t s : slots)
        total += proxy.GetNbInternalParams(s) + proxy.GetNbVstParams(s);
    ids.reserve(total);
    const unsigned long mask = mFilterMask;
    const auto take = [&](std::uint32_t id) {
        const unsigned long flags = proxy.GetDescriptor(id).mFlags.to_ulong();
        if ((flags & mask) == mask && !std::binary_search(mExcluded.begin(), mExcluded.end(), id))
            ids.push_back(id);
    };
    for (std::uint32_t s : slots)
    {
        for (std::uint32_t i = 0; i < proxy.GetNbInternalParams(s); ++i)
            take(InternalParamIds::MakeParamId(s, i, true));
        for (std::uint32_t i = 0; i < proxy.GetNbVstParams(s); ++i)
            take(InternalParamIds::MakeParamId(s, i, false));
    }
    return ids;
}

float PresetParamWrapper::CurrentFloat(std::uint32_t id)
{
    return mParameters->GetParamValueAsFloat(id);
}

void PresetParamWrapper::SetFloat(std::uint32_t id, float value)
{
    if (InternalParamIds::IsInternalParam(id))
        mParameters->SetInternalValue(id, &value, 4, mChangeKind);
    else
        mParameters->SetVstValue(id, value, mChangeKind);
}

void PresetParamWrapper::SetDefault(std::uint32_t id, const ParamDescriptor& desc)
{
    if (desc.mData.IsFloat())
    {
        const float value = desc.mData.GetFloat();
        if (desc.HasFlag(kOptimizeLoad) && CurrentFloat(id) == value)
            return;
        SetFloat(id, value);
        return;
    }
    const void* bytes = nullptr;
    std::uint32_t size = 0;
    desc.mData.GetRawData(bytes, size);
    mParameters->SetInternalValue(id, bytes, size, mChangeKind);
}

bool PresetParamWrapper::TranslateItem(const PresetData& preset, std::uint32_t slot, const ParamDescriptor& desc,
                                       float& value)
{
    const std::string version = PresetVersionForSlot(preset, slot);
    const std::string* chosen = nullptr;
    for (const VersionedItemList& entry : desc.mVersionedItemLists)
    {
        if (CompareVersions(entry.mVersion, version) > 0)
            continue;
        const auto n = static_cast<std::int64_t>(entry.mDiscreteValues.size());
        if (n == 0)
            continue;
        auto index = static_cast<std::int64_t>(static_cast<double>(n) * static_cast<double>(value));
        index = std::clamp<std::int64_t>(index, 0, n - 1);
        chosen = &entry.mDiscreteValues[static_cast<std::size_t>(index)];
    }
    std::int64_t found = -1;
    if (chosen != nullptr)
    {
        const std::vector<std::string>& current = desc.mVersionedItemLists.back().mDiscreteValues;
        for (std::size_t p = 0; p < current.size(); ++p)
            if (current[p] == *chosen)
                found = static_cast<std::int64_t>(p);
    }
    if (found < 0)
    {
        VLOG("preset", kLogError, "This preset [", preset.mId.mName, "] Had value [", chosen != nullptr ? *chosen : "",
             "] for parameter [", desc.mName, "] which does not exist anymore.");
        return false;
    }
    const std::size_t m = desc.mDiscreteValues.size();
    value = m > 1 ? static_cast<float>(found) / static_cast<float>(m - 1) : 0.0f;
    return true;
}

void PresetParamWrapper::ApplyParameter(const PresetData& preset, std::uint32_t parameterId)
{
    std::uint32_t slot = 0;
    if (!SlotOf(parameterId, slot))
        return;
    const ParamDescriptor& desc = mParameters->GetParamDescriptorsProxy()->GetDescriptor(parameterId);
    // The value belongs to the running instance, not to a preset.
    if (desc.HasFlag(kIgnoreOnLoad))
        return;
    const std::string key = MakeKey(slot, desc.mName);
    if (desc.mData.IsFloat())
    {
        const auto found = preset.mValues.find(key);
        if (found == preset.mValues.end())
        {
            if (preset.mStrings.count(key) != 0)
            {
                VLOG("preset", kLogNotice, "This preset [", preset.mId.ToDebugString(),
                     "] is deprecated. [Vst/Internal map has been changed to Float/Data]");
                return;
            }
            SetDefault(parameterId, desc);
            return;
        }
        float value = found->second;
        if (std::isnan(value))
        {
            VLOG("preset", kLogWarning, "Value of parameter ", key, " is not a number in preset: ",
                 preset.mId.mName, ", the default is set");
            SetDefault(parameterId, desc);
            return;
        }
        if (desc.HasFlag(kResetOnLoad))
            value = desc.mResetValueNorm;
        if (desc.mIsDiscrete && !desc.mVersionedItemLists.empty() && !TranslateItem(preset, slot, desc, value))
            return;
        // Host values are normalised; internal values may also take their default.
        float low = 0.0f;
        float high = 1.0f;
        if (InternalParamIds::IsInternalParam(parameterId))
        {
            low = std::min(low, desc.mData.GetFloat());
            high = std::max(high, desc.mData.GetFloat());
        }
        value = std::clamp(value, low, high);
        if (desc.HasFlag(kOptimizeLoad) && CurrentFloat(parameterId) == value)
            return;
        SetFloat(parameterId, value);
        return;
    }

    const auto found = preset.mStrings.find(key);
    if (found == preset.mStrings.end())
    {
        SetDefault(parameterId, desc);
        return;
    }
    const std::string& stored = found->second;
    std::uint64_t expected = desc.mData.GetDataSize();
    if (stored.empty())
    {
        const std::vector<char> zeros(static_cast<std::size_t>(expected), 0);
        mParameters->SetInternalValue(parameterId, zeros.data(), expected, mChangeKind);
        return;
    }
    const std::uint64_t received = stored.size();
    std::string bytes = stored;
    if (received != expected)
    {
        if (desc.HasFlag(kVariableSize))
            expected = received;
        else if (received > expected)
        {
            VLOG("preset", kLogError, "Data size too big for parameter ", key, " in preset: ", preset.mId.mName,
                 ", in bank: ", preset.mId.mPack, ", expected:", expected, ", received: ", received);
            bytes.resize(static_cast<std::size_t>(expected));
        }
        else
        {
            VLOG("preset", kLogWarning, "Unexpected data size for parameter ", key, " in preset: ", preset.mId.mName,
                 ", in bank: ", preset.mId.mPack, ", expected:", expected, ", received: ", received);
            bytes.resize(static_cast<std::size_t>(expected), '\0');
        }
    }
    mParameters->SetInternalValue(parameterId, bytes.data(), expected, mChangeKind);
}

void PresetParamWrapper::FillParameter(PresetData& preset, std::uint32_t parameterId)
{
    std::uint32_t slot = 0;
    if (!SlotOf(parameterId, slot))
        return;
    const ParamDescriptor& desc = mParameters->GetParamDescriptorsProxy()->GetDescriptor(parameterId);
    const std::string key = MakeKey(slot, desc.mName);
    const bool optimise = desc.HasFlag(kOptimizeSave);
    if (!InternalParamIds::IsInternalParam(parameterId) || desc.mData.IsFloat())
    {
        const float value = InternalParamIds::IsInternalParam(parameterId)
                                ? CurrentFloat(parameterId)
                                : mParameters->GetVstParameterValue(parameterId);
        if (optimise && desc.mData.IsFloat() && value == desc.mData.GetFloat())
            preset.mValues.erase(key);
        else
            preset.mValues[key] = value;
        return;
    }
    const void* data = nullptr;
    std::uint64_t size = 0;
    std::string bytes;
    if (mParameters->GetInternalValue(parameterId, data, size) && data != nullptr)
        bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    const void* defaultBytes = nullptr;
    std::uint32_t defaultSize = 0;
    desc.mData.GetRawData(defaultBytes, defaultSize);
    if (optimise && bytes.size() == defaultSize &&
        (defaultSize == 0 || std::memcmp(bytes.data(), defaultBytes, defaultSize) == 0))
        preset.mStrings.erase(key);
    else
        preset.mStrings[key] = std::move(bytes);
}

} // namespace Velmora::WrapperLib
