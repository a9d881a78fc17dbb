/*
 * Gives parameter actions guarded access to the parameter manager and holds the small conversions
 * they need. ParamActionHost finds a parameter through FindParameter before it touches it, so an
 * unknown id ends in a log line and a neutral result, not an exception. The flag bit in an id
 * decides which of the two setters accepts it. ParamIdLookup turns a name within a slot into a
 * global id, and the free functions map normalised values to indexes and read numbers from text.
 */
#include "wrapperlib/src/actions/iparamaction.h"

#include "basictools/clog.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {
// Each slot has its own block of ids: index 15 in slot 2 becomes 2 * 60000 + 15 = 120015. Blocks
// stay apart as long as indexes are below this number.
constexpr std::uint32_t kIdsPerSlot = 60000;
}

ParamActionHost::ParamActionHost(IParamManager& params, const InstrumentParamDescProxy& descriptors,
                                 JuceVelmoraLib::IPresetManager* presets)
    : mParams(params), mDescriptors(descriptors), mPresets(presets)
{
}

BaseParameter* ParamActionHost::FindParameter(std::uint32_t id, const char* what)
{
    try
    {
        // An object of another type gives null from the cast and is then handled like a missing
        // id.
        if (auto* parameter = dynamic_cast<BaseParameter*>(mParams.GetParamInterface(id)))
            return parameter;
    }
    catch (const std::out_of_range&)
    {
    }
    VLOG_LOC("parameters", kLogError, what, ": no parameter with id ", id);
    return nullptr;
}

bool ParamActionHost::SetVstValue(std::uint32_t id, float value, std::int32_t kind)
{
    // The flag is tested first, so an internal id is turned away without a log line.
    if ((id & kInternalParamFlag) != 0 || FindParameter(id, "SetVstValue") == nullptr)
        return false;
    return mParams.SetParamFromX(kind, id, ParamValue(value));
}

bool ParamActionHost::SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t kind)
{
    BaseParameter* parameter = (id & kInternalParamFlag) != 0 ? FindParameter(id, "SetInternalValue") : nullptr;
    if (parameter == nullptr)
        return false;
    ParamValue value;
    const ParamValue* current = parameter->GetValue();
    // A parameter that now holds a float keeps that kind when exactly four bytes arrive; other
    // input is stored as raw data. The memcpy avoids reading a float from a pointer that may not
    // be aligned.
    if (current != nullptr && current->IsFloat() && size == sizeof(float) && data != nullptr)
    {
        float f = 0.0f;
        std::memcpy(&f, data, sizeof f);
        value.SetFloat(f);
    }
    else
    {
        value.SetData(data, size);
    }
    return mParams.SetParamFromX(kind, id, value);
}

float ParamActionHost::GetParamValueAsFloat(std::uint32_t id)
{
    BaseParameter* parameter = FindParameter(id, "GetParamValueAsFloat");
    const ParamValue* value = parameter != nullptr ? parameter->GetValue() : nullptr;
    // The result -1 stands for no usable value, so a caller cannot tell it from a stored -1.
    if (value == nullptr)
        return -1.0f;
    if (value->IsFloat())
        return value->GetFloat();
    if (value->GetDataSize() == sizeof(float))
    {
        float f = 0.0f;
        std::memcpy(&f, value->GetBytes(), sizeof f);
        return f;
    }
    return -1.0f;
}

void ParamActionHost::SetParamName(std::uint32_t id, const std::string& name)
{
    if (FindParameter(id, "SetParamName") != nullptr)
        mParams.SetParamTitle(id, name);
}

void ParamActionHost::SetParamDefaultValue(std::uint32_t id, float normalized)
{
    if (BaseParameter* parameter = FindParameter(id, "SetParamDefaultValue"))
        parameter->SetDefaultValue(normalized);
}

ParamIdLookup::ParamIdLookup(const InstrumentParamDescProxy& descriptors, std::uint32_t slot)
    : mDescriptors(descriptors), mSlot(slot)
{
}

std::uint32_t ParamIdLookup::operator()(const std::string& name) const
{
    std::uint32_t index = 0;
    if (mSlot >= InstrumentParamDescProxy::kSlotCount || !mDescriptors.GetParamIdFromName(mSlot, name, index))
        return kUnknownParamId;
    return mSlot * kIdsPerSlot + index;
}

std::size_t NormalizedToListIndex(float value, std::size_t n)
{
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 as well.
    if (n == 0 || !(value > 0.0f))
        return 0;
    // Rounds to the nearest of n evenly spaced points with the ends on 0 and 1: for n = 5, 0.3
    // gives 1.2 and index 1, 0.9 gives 3.6 and index 4.
    const float scaled = static_cast<float>(n - 1) * value;
    const float rounded = std::round(scaled);
    // Values above 1 are caught before the cast, which is undefined for a float that does not fit
    // the integer type.
    if (!(rounded < static_cast<float>(n - 1)))
        return n - 1;
    return static_cast<std::size_t>(rounded);
}

std::size_t NormalizedToRangeIndex(float value, std::size_t n)
{
    if (n == 0 || !(value > 0.0f))
        return 0;
    // Splits 0 to 1 into n equal parts and cuts off instead of rounding: for n = 5, 0.15 gives
    // 0.75 and index 0, where NormalizedToListIndex gives 1. The limit below puts 1.0 in the last
    // part.
    const float scaled = static_cast<float>(n) * value;
    if (!(scaled < static_cast<float>(n - 1)))
        return n - 1;
    return static_cast<std::size_t>(scaled);
}

float ReadLeadingFloat(const std::string& text)
{
    const char* begin = text.c_str();
    // The function from_chars accepts neither leading blanks nor a plus sign, so both are skipped
    // by hand.
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '+')
        ++begin;
    float value = 0.0f;
    const char* end = text.c_str() + text.size();
    // Parsing ignores the locale and stops at the first character that does not fit: "0.5 dB"
    // gives 0.5 and "0,5" gives 0. Text without a number, or one outside the float range, gives 0.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0f;
}

} // namespace Velmora::WrapperLib
