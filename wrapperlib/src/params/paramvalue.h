#pragma once

#include "engine/include/halcyonx/processorinterface.h"

#include <cstdint>

namespace Velmora::WrapperLib {

// A parameter value: a 32-bit float, or a block of raw bytes. Floats and up to 8 data bytes are
// stored inline; longer data lives in an owned heap buffer that is reused while the new size
// stays within a factor of two of its capacity.
class ParamValue
{
public:
    // Type codes; the float code is the engine interface's float parameter type.
    static constexpr std::int32_t kType_Data = static_cast<std::int32_t>(Processor::ParamInfo::kType_Data);
    static constexpr std::int32_t kType_Float = static_cast<std::int32_t>(Processor::ParamInfo::kType_Float);
    static constexpr std::uint64_t kInlineSize = 8;

    ParamValue() = default;
    ParamValue(float value); // NOLINT: implicit on purpose, values are built from floats everywhere
    ParamValue(const ParamValue& other);
    ParamValue& operator=(const ParamValue& other);
    ~ParamValue();

    void SetFloat(float value);
    // size bytes copied from bytes, or size zero bytes when bytes is null.
    void SetData(const void* bytes, std::uint64_t size);
    // Typed copy into the existing value (a data value keeps its size as capacity).
    bool Set(const void* bytes, std::int32_t type, std::uint64_t size);

    bool operator==(const ParamValue& other) const;
    bool operator!=(const ParamValue& other) const { return !(*this == other); }
    bool EqualsFloat(float value) const;

    float GetFloat() const;
    void GetRawData(const void*& data, std::uint32_t& size) const;
    std::uint64_t GetDataSize() const { return mDataByteSize; }
    std::int32_t GetType() const { return mType; }
    bool IsFloat() const { return mType == kType_Float; }
    // The stored bytes (the float's bytes for a float value).
    const std::uint8_t* GetBytes() const;
    std::uint64_t GetHeapCapacity() const { return mHeapCapacity; }

protected:
    // Only for tests of the type checks: stores a raw type code.
    void SetTypeCodeForTest(std::int32_t type) { mType = type; }

private:
    std::uint8_t* MutableBytes();
    void ReleaseHeap();
    bool HoldsHeap() const { return mType == kType_Data && mDataByteSize > kInlineSize; }

    union Storage
    {
        float mFloat;
        std::uint8_t mBytes[kInlineSize];
        std::uint8_t* mHeap;
    } mStorage{};
    std::uint64_t mHeapCapacity = 0;
    std::uint64_t mDataByteSize = 4;
    std::int32_t mType = kType_Float;
};

} // namespace Velmora::WrapperLib
