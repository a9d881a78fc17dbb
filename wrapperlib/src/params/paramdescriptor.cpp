/*
 * Supplies the unit-name table and the operations of a parameter description that need more than
 * defaults: construction on a 0..1 mapping, range clamping and moving. Both move operations go
 * through one hand-written member list, while copying is defaulted, so a member added to the class
 * is copied on its own but is lost on a move until MoveFrom lists it.
 */
#include "wrapperlib/src/params/paramdescriptor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora::WrapperLib {

const std::map<std::string, std::int32_t>& GetParamUnitTable()
{
    // Built on the first call; the language makes this initialisation happen once even when
    // threads race for it.
    static const std::map<std::string, std::int32_t> table = {
        {"Hz", kUnitHz},           {"%", kUnitPercent}, {"ms", kUnitMs},          {"dB", kUnitDb},
        {"semitones", kUnitSemitones}, {"cents", kUnitCents}, {"octaves", kUnitOctaves}, {"s", kUnitS},
        {"s-ms", kUnitSMs},        {"noUnit", kUnitNoUnit}};
    return table;
}

ParamDescriptor::ParamDescriptor()
    : mMapping()
{
    // 0..1 on the shared linear curve, automatic precisions.
    mMapping.SetPrecision(-1, -1);
}

// Being noexcept lets std::vector move descriptors instead of copying them when it reallocates.
ParamDescriptor::ParamDescriptor(ParamDescriptor&& other) noexcept
{
    MoveFrom(other);
}

ParamDescriptor& ParamDescriptor::operator=(ParamDescriptor&& other) noexcept
{
    // MoveFrom ends by clearing the source's strings and vectors, so a self-move would empty the
    // descriptor.
    if (this != &other)
        MoveFrom(other);
    return *this;
}

float ParamDescriptor::ClampToRange(float value, bool internal) const
{
    // Returned before std::clamp, whose ordering has no meaning for NaN.
    if (std::isnan(value))
        return value;
    const float fallback = internal && mData.IsFloat() ? mData.GetFloat() : 0.0f;
    // The default can only widen 0..1: an internal default of 3 gives 0..3, and -2 gives -2..1. A
    // NaN default loses both comparisons and leaves 0..1.
    const float low = std::min(0.0f, fallback);
    const float high = std::max(1.0f, fallback);
    return std::clamp(value, low, high);
}

void ParamDescriptor::MoveFrom(ParamDescriptor& other)
{
    mMidiAssignable = other.mMidiAssignable;
    mMappable = other.mMappable;
    mMappingParamName = std::move(other.mMappingParamName);
    mAmountParamName = std::move(other.mAmountParamName);
    mNbMapping = other.mNbMapping;
    mMappedSlot = other.mMappedSlot;
    mMapAssignable = other.mMapAssignable;
    mIsMappingParam = other.mIsMappingParam;
    mIsMappingAmountParam = other.mIsMappingAmountParam;
    mIsMacroNameParam = other.mIsMacroNameParam;
    mIsDiscrete = other.mIsDiscrete;
    mDiscreteValues = std::move(other.mDiscreteValues);
    mDiscreteProcessorValues = std::move(other.mDiscreteProcessorValues);
    mVersionedItemLists = std::move(other.mVersionedItemLists);
    mData = other.mData; // bytes are copied
    mResetable = other.mResetable;
    mResetValueNorm = other.mResetValueNorm;
    mVstFlags = other.mVstFlags;
    mName = std::move(other.mName);
    mDisplayName = std::move(other.mDisplayName);
    mUnit = other.mUnit;
    mUnitName = std::move(other.mUnitName);
    mMapping = other.mMapping;
    mSingleId = other.mSingleId;
    mVstUnitId = other.mVstUnitId;
    mFlags = other.mFlags;
    mEngineListener = other.mEngineListener;
    mIsStream = other.mIsStream;
    mStreamIndex = other.mStreamIndex;
    mProcessorId = other.mProcessorId;
    mProcessorParamName = std::move(other.mProcessorParamName);
    mProcessorParamId = other.mProcessorParamId;
    mTransmitToEngine = other.mTransmitToEngine;
    // Moved-from strings and vectors are left empty.
    other.mMappingParamName.clear();
    other.mAmountParamName.clear();
    other.mDiscreteValues.clear();
    other.mDiscreteProcessorValues.clear();
    other.mVersionedItemLists.clear();
    other.mName.clear();
    other.mDisplayName.clear();
    other.mUnitName.clear();
    other.mProcessorParamName.clear();
}

} // namespace Velmora::WrapperLib
