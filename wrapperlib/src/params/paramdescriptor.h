#pragma once

#include "basictools/math/mapping/mappingtools.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// Storage and transport flags of a parameter (bit numbers of ParamDescriptor::mFlags).
enum ParamFlag : std::size_t
{
    kSavedInState = 0,
    kSavedInPreset = 1,
    kSavedInPrefFile = 2,
    kTransmittedToProcessor = 3,
    kNotSetModified = 4,
    kIgnoreOnLoad = 5,
    kIsFileIndexer = 6,
    kIsAudioSampleObject = 7,
    kIsAudioSamplePath = 8,
    kResetOnLoad = 9,
    kVariableSize = 10,
    kOptimizeSave = 11,
    kOptimizeLoad = 12,
    kHideOnMono = 13,
    kParamFlagCount = 14
};

using ParamFlags = std::bitset<kParamFlagCount>;

// kSavedInState | kSavedInPreset | kTransmittedToProcessor.
constexpr unsigned long kDefaultParamFlags = 11;

enum ParamUnit : std::int32_t
{
    kUnitHz = 0,
    kUnitPercent = 1,
    kUnitMs = 2,
    kUnitDb = 3,
    kUnitSemitones = 4,
    kUnitCents = 5,
    kUnitOctaves = 6,
    kUnitS = 7,
    kUnitSMs = 8,
    kUnitNoUnit = 9
};

// Unit name ("Hz", "%", ..., "noUnit") to its number; exact, case-sensitive names.
const std::map<std::string, std::int32_t>& GetParamUnitTable();

// A named item list as a parameter referenced it for one version.
struct VersionedItemList
{
    std::string mVersion;
    std::vector<std::string> mDiscreteValues;
    std::vector<std::int32_t> mDiscreteProcessorValues;
};

// Static description of one parameter of an instrument.
class ParamDescriptor
{
public:
    ParamDescriptor();
    ParamDescriptor(const ParamDescriptor& other) = default;
    ParamDescriptor(ParamDescriptor&& other) noexcept;
    ParamDescriptor& operator=(const ParamDescriptor& other) = default;
    ParamDescriptor& operator=(ParamDescriptor&& other) noexcept;
    ~ParamDescriptor() = default;

    bool HasFlag(ParamFlag flag) const { return mFlags.test(flag); }
    // A value kept to the parameter's range: 0 to 1 for a host parameter; an internal one also
    // takes its default when that lies outside. Not a number comes back as it is.
    float ClampToRange(float value, bool internal) const;

    bool mMidiAssignable = true;
    bool mMappable = false;
    std::string mMappingParamName;
    std::string mAmountParamName;
    std::int32_t mNbMapping = 1;
    std::int32_t mMappedSlot = 0; // meaningful only for mappable parameters
    bool mMapAssignable = false;
    bool mIsMappingParam = false;
    bool mIsMappingAmountParam = false;
    bool mIsMacroNameParam = false;
    bool mIsDiscrete = false;
    std::vector<std::string> mDiscreteValues;
    std::vector<std::int32_t> mDiscreteProcessorValues;
    std::vector<VersionedItemList> mVersionedItemLists;
    ParamValue mData{0.5f};
    bool mResetable = false;
    float mResetValueNorm = 0.5f;
    std::int32_t mVstFlags = 1;
    std::string mName;
    std::string mDisplayName;
    std::int32_t mUnit = kUnitNoUnit;
    std::string mUnitName;
    MappingTools::Mapping mMapping;
    std::int32_t mSingleId = -1;
    std::int32_t mVstUnitId = 0;
    ParamFlags mFlags{kDefaultParamFlags};
    bool mEngineListener = false;
    bool mIsStream = false;
    std::int32_t mStreamIndex = 0; // meaningful only when mIsStream
    std::int32_t mProcessorId = -1;
    std::string mProcessorParamName;
    std::int32_t mProcessorParamId = -1;
    bool mTransmitToEngine = true;

private:
    void MoveFrom(ParamDescriptor& other);
};

} // namespace Velmora::WrapperLib
