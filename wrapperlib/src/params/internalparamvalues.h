#pragma once

#include "wrapperlib/src/params/paramvalue.h"

#include <cstdint>
#include <vector>

namespace Velmora::WrapperLib {

// Parameter ids: bit 31 marks an internal parameter; the low 31 bits are slot * 60000 + index.
constexpr std::uint32_t kParamIdSlotStride = 60000;
constexpr std::uint32_t kInternalParamFlag = 0x80000000u;

namespace InternalParamIds {

inline bool IsInternalParam(std::uint32_t id)
{
    return (id & kInternalParamFlag) != 0;
}

// The id without bit 31.
inline std::uint32_t GetParamIndex(std::uint32_t id)
{
    return id & ~kInternalParamFlag;
}

// Slot and index within the slot (signed division of the id without bit 31).
inline std::int32_t GetSlot(std::uint32_t id)
{
    return static_cast<std::int32_t>(GetParamIndex(id)) / static_cast<std::int32_t>(kParamIdSlotStride);
}

inline std::int32_t GetIndexInSlot(std::uint32_t id)
{
    return static_cast<std::int32_t>(GetParamIndex(id)) % static_cast<std::int32_t>(kParamIdSlotStride);
}

inline std::uint32_t MakeParamId(std::uint32_t slot, std::uint32_t index, bool internal)
{
    const std::uint32_t id = slot * kParamIdSlotStride + index;
    return internal ? (id | kInternalParamFlag) : id;
}

} // namespace InternalParamIds

class ParamDescriptor;

// The audio component's store of one slot's internal parameter values, indexed by the
// internal index within the slot.
class InternalParamValues
{
public:
    // One value per internal descriptor, each a copy of the descriptor's default.
    void Fill(const std::vector<ParamDescriptor>& internalDescriptors);
    void Clear();
    bool IsInitialized() const { return mInitialized; }

    // Copies size bytes into the value of internal parameter id (typed by the stored value).
    // A host id is refused (false). An index past the end raises std::out_of_range.
    bool SetValue(std::uint32_t inParamId, std::int32_t inDataByteSize, const void* inData);

    const ParamValue& GetValue(std::uint32_t paramId) const;
    std::vector<ParamValue>& GetValues() { return mValues; }
    const std::vector<ParamValue>& GetValues() const { return mValues; }

private:
    std::vector<ParamValue> mValues;
    bool mInitialized = false;
};

} // namespace Velmora::WrapperLib
