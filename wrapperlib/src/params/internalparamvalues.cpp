#include "wrapperlib/src/params/internalparamvalues.h"

#include "basictools/clog.h"
#include "wrapperlib/src/params/paramdescriptor.h"

namespace Velmora::WrapperLib {

void InternalParamValues::Fill(const std::vector<ParamDescriptor>& internalDescriptors)
{
    mValues.resize(internalDescriptors.size());
    for (std::size_t i = 0; i < internalDescriptors.size(); ++i)
        mValues[i] = internalDescriptors[i].mData;
    mInitialized = true;
}

void InternalParamValues::Clear()
{
    mValues.clear();
    mInitialized = false;
}

bool InternalParamValues::SetValue(std::uint32_t inParamId, std::int32_t inDataByteSize, const void* inData)
{
    if (!InternalParamIds::IsInternalParam(inParamId))
    {
        // Writing a host id here would land on an unrelated internal parameter.
        VASSERT("parameters", InternalParamIds::IsInternalParam(inParamId), "not internal param id");
        return false;
    }
    // Each store holds one slot: the slot part of the id selects the store, not the entry.
    ParamValue& value = mValues.at(static_cast<std::size_t>(InternalParamIds::GetIndexInSlot(inParamId)));
    VASSERT("parameters", static_cast<int>(value.GetDataSize()) >= inDataByteSize, "nbad size");
    VASSERT("parameters", inData != nullptr, "nbad size");
    if (inDataByteSize < 0)
        return false;
    return value.Set(inData, value.GetType(), static_cast<std::uint64_t>(inDataByteSize));
}

const ParamValue& InternalParamValues::GetValue(std::uint32_t paramId) const
{
    return mValues.at(static_cast<std::size_t>(InternalParamIds::GetIndexInSlot(paramId)));
}

} // namespace Velmora::WrapperLib
