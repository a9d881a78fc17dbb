/*
 * Holds one parameter value, a float or a sized block of bytes, and hides from callers where the
 * bytes live. Type and byte size together decide which union member is live, so the setters free
 * or reuse the heap buffer while the old type and size still stand, and record the new ones last.
 * Copying runs through assignment, which picks SetFloat or SetData by the source's type. Set is
 * the checked way in: it takes a float, or refills an existing block without resizing it.
 */
#include "wrapperlib/src/params/paramvalue.h"

#include "basictools/clog.h"

#include <cstring>

namespace Velmora::WrapperLib {

ParamValue::ParamValue(float value)
{
    mStorage.mFloat = value;
}

ParamValue::ParamValue(const ParamValue& other)
{
    // The new object starts as a float with no heap buffer, so the assignment has nothing to free.
    // A copy's buffer gets exactly the data size, not the source's capacity.
    mStorage.mFloat = 0.0f;
    *this = other;
}

ParamValue::~ParamValue()
{
    ReleaseHeap();
}

void ParamValue::ReleaseHeap()
{
    // Type and size are left alone, so after a release HoldsHeap stays true over a null pointer
    // until the caller records new ones.
    if (HoldsHeap())
    {
        delete[] mStorage.mHeap;
        mStorage.mHeap = nullptr;
        mHeapCapacity = 0;
    }
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.mType == kType_Float)
        SetFloat(other.mStorage.mFloat);
    else if (other.mType == kType_Data)
        SetData(other.GetBytes(), other.mDataByteSize);
    else
        VASSERT_THROW("internal", false);
    return *this;
}

void ParamValue::SetFloat(float value)
{
    ReleaseHeap();
    mStorage.mFloat = value;
    mType = kType_Float;
    mDataByteSize = 4;
}

void ParamValue::SetData(const void* bytes, std::uint64_t size)
{
    if (size > kInlineSize)
    {
        // A buffer of 100 bytes is kept for sizes 50 to 100. Size 49 reallocates because 100 > 98,
        // and 101 because it does not fit.
        if (!HoldsHeap())
        {
            mStorage.mHeap = new std::uint8_t[size];
            mHeapCapacity = size;
        }
        else if (!(size <= mHeapCapacity && mHeapCapacity <= 2 * size))
        {
            delete[] mStorage.mHeap;
            mStorage.mHeap = new std::uint8_t[size];
            mHeapCapacity = size;
        }
        if (bytes != nullptr)
            std::memmove(mStorage.mHeap, bytes, size);
        else
            std::memset(mStorage.mHeap, 0, size);
    }
    else
    {
        // The source may be this value's own heap buffer: copy it out before releasing.
        std::uint8_t inlineCopy[kInlineSize] = {};
        if (bytes != nullptr && size > 0)
            std::memcpy(inlineCopy, bytes, size);
        ReleaseHeap();
        // The union may still hold a float or an old pointer; clearing it leaves five zero bytes
        // after a 3-byte value.
        std::memset(mStorage.mBytes, 0, kInlineSize);
        std::memcpy(mStorage.mBytes, inlineCopy, size);
    }
    mType = kType_Data;
    mDataByteSize = size;
}

bool ParamValue::Set(const void* bytes, std::int32_t type, std::uint64_t size)
{
    if (bytes == nullptr)
        return false;
    if (type == kType_Float)
    {
        if (size < 4)
        {
            VLOG("internal", kLogError, "datasize should be 4");
            return false;
        }
        float value = 0.0f;
        std::memcpy(&value, bytes, sizeof(value));
        SetFloat(value);
        // A size such as 8 has already stored its first four bytes at this point, yet the call
        // returns false.
        if (size != 4)
        {
            VLOG("internal", kLogError, "datasize should be 4");
            return false;
        }
        return true;
    }
    if (type == kType_Data)
    {
        // Set does not turn a float into data: SetData must have fixed the block's size before.
        if (mType != kType_Data)
        {
            VLOG("internal", kLogError, "param value : data copied but buffer not initialized ");
            return false;
        }
        const std::uint64_t inDataSize = size;
        if (inDataSize > mDataByteSize)
        {
            VLOG("internal", kLogError, "param value : data copied is bigger than the buffer size ",
                 VLOG_VAR(mDataByteSize), VLOG_VAR(inDataSize));
            return false;
        }
        std::uint8_t* target = MutableBytes();
        // Two bytes written to a four-byte value leave its last two bytes zero and its size at
        // four.
        std::memset(target, 0, mDataByteSize);
        std::memmove(target, bytes, inDataSize);
        return true;
    }
    VLOG("internal", kLogError, VLOG_VAR(mType));
    return false;
}

bool ParamValue::operator==(const ParamValue& other) const
{
    if (mType != other.mType)
        return false;
    if (mType == kType_Float)
        return mStorage.mFloat == other.mStorage.mFloat;
    // Heap capacity takes no part, so equal bytes match whatever buffer size holds them.
    if (mType == kType_Data)
        return mDataByteSize == other.mDataByteSize &&
               (mDataByteSize == 0 || std::memcmp(GetBytes(), other.GetBytes(), mDataByteSize) == 0);
    VASSERT_THROW("internal", false);
    return false;
}

bool ParamValue::EqualsFloat(float value) const
{
    if (mType != kType_Float)
    {
        CLog* log = CLog::GetInstance();
        if (log->IsEnabled("internal", kLogError))
            log->LogAssertion("internal", "mType == ::Velmora::Processor::ParamInfo::kType_Float",
                              LogDetail::FileBaseName(__FILE__), __LINE__);
        return false;
    }
    return mStorage.mFloat == value;
}

float ParamValue::GetFloat() const
{
    if (mType != kType_Float)
    {
        VASSERT("internal", false, "type is wrong");
        return 0.0f;
    }
    return mStorage.mFloat;
}

void ParamValue::GetRawData(const void*& data, std::uint32_t& size) const
{
    // The pointer handed out refers into this value and is good only until it is changed or
    // destroyed. With an unknown type neither output is written.
    if (mType == kType_Float)
    {
        data = &mStorage.mFloat;
        size = 4;
    }
    else if (mType == kType_Data)
    {
        data = GetBytes();
        size = static_cast<std::uint32_t>(mDataByteSize);
    }
    else
    {
        VLOG("internal", kLogError, "type is wrong");
    }
}

const std::uint8_t* ParamValue::GetBytes() const
{
    return HoldsHeap() ? mStorage.mHeap : mStorage.mBytes;
}

std::uint8_t* ParamValue::MutableBytes()
{
    return HoldsHeap() ? mStorage.mHeap : mStorage.mBytes;
}

} // namespace Velmora::WrapperLib
