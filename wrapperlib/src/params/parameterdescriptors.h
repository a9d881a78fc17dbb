#pragma once

#include "basictools/csingleton.h"
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/paramdescriptor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// Number of MIDI CC helper parameters: 16 channels of 130 controller numbers.
constexpr std::uint32_t kMidiCCHelperCount = 16 * 130;

// The descriptors of one instrument and the lookups over them. Indexes carry bit 31 for the
// internal list (kInternalParamFlag), none for the host-visible ("VST") list.
class InstrumentParamDesc
{
public:
    InstrumentParamDesc() = default;

    // Out-of-range indexes are logged and give the default descriptor.
    ParamDescriptor& GetDescriptor(std::uint32_t inId);
    const ParamDescriptor& GetDescriptor(std::uint32_t inId) const;
    bool GetParamIdFromName(const std::string& name, std::uint32_t& outIndex) const;
    // 0 with the VST index when the controller number is linked; 1 (logged) otherwise.
    int GetParamIdForMidiCC(std::int32_t controllerNumber, std::uint32_t& outIndex) const;
    int GetMidiControllerAssignment(std::uint32_t vstIndex, std::int32_t& outControllerNumber) const;
    // Links a parameter to a host controller number; in strict mode (main description of the
    // preset-player product with a version) missing names raise CException.
    void LinkParamToSteinbergId(const std::string& name, std::int32_t controllerNumber, bool isMainDescription);
    bool SetDescriptorPlugInsBinding(std::uint32_t inParamId, std::int32_t engineParamId);
    std::uint32_t GetFirstMIDICCHelperVstIndex() const;

    std::vector<ParamDescriptor> mVstParamDescriptors;
    std::map<std::int32_t, std::int32_t> mMidiControllerMap;
    std::vector<ParamDescriptor> mInternalParamDescriptors;
    std::set<std::int32_t> mEngineListenerParams;
    std::set<std::int32_t> mStreamParams;
    std::string mVersion;
    ParamDescriptor mDefaultDescriptor;
    std::uint32_t mFirstMIDIHelper = ~0u;
    std::uint8_t mVersionMajor = 0;
    std::uint8_t mVersionMinor = 0;
    std::uint8_t mVersionBugfix = 0;
    std::map<std::string, std::int32_t> mNameToParamIndex;
    std::map<std::int32_t, std::int32_t> mPlugInsBinding;

private:
    ParamDescriptor* FindDescriptor(std::uint32_t inId) const;
};

// The descriptions of every instrument, by catalogue index (0 = the product itself).
class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
    friend class CSingleton<InstrumentParamDescArray>;

public:
    // Room for every instrument of the catalogue.
    static constexpr std::size_t kCapacity = 64;

    ~InstrumentParamDescArray() override;

    // Appends empty descriptions up to count; never shrinks. Instances are made on any thread:
    // growing is serialised, and readers on other threads (the audio thread among them) take no
    // lock. False, with nothing added, past kCapacity.
    bool Resize(std::size_t count);
    // Null for index 0 and past the end.
    InstrumentParamDesc* GetInstrumentParamDesc(std::size_t index);
    std::size_t Size() const { return mSize.load(std::memory_order_acquire); }
    // Checked access (std::out_of_range past the end).
    InstrumentParamDesc& At(std::size_t index);

private:
    InstrumentParamDescArray() = default;

    std::mutex mGrowMutex;
    // Entries below mSize are set before mSize is raised and never change after.
    std::array<InstrumentParamDesc*, kCapacity> mDescriptions{};
    std::atomic<std::size_t> mSize{0};
};

// An owner's view of the descriptions: which instrument sits in each of the three GUI slots,
// and the lookups by full parameter id.
class InstrumentParamDescProxy
{
public:
    static constexpr std::size_t kSlotCount = 3;

    // Three empty slots.
    InstrumentParamDescProxy();
    // Binds slot 0 to instrument 0 and makes room for it in the array.
    void InitMainSlot();

    bool SetInstrumentIndexForSlot(std::uint32_t inSlotId, std::int32_t instrumentIndex);
    std::int32_t GetInstrumentIndexForSlot(std::uint32_t slot) const;
    // std::out_of_range "out of range slot id" / "empty slot".
    InstrumentParamDesc& GetInstrumentParamDesc(std::uint32_t inSlotId);
    const InstrumentParamDesc& GetInstrumentParamDesc(std::uint32_t inSlotId) const;

    bool GetSlotIdFromParamId(std::uint32_t paramId, std::uint32_t& outSlotId) const;
    // True when the index is NOT usable.
    bool CheckParamIndex(std::uint32_t inSlotId, std::uint32_t inSlotParamIdx, bool isVst) const;
    const ParamDescriptor& GetDescriptorInSlot(std::uint32_t slot, std::uint32_t index) const;
    const ParamDescriptor& GetDescriptor(std::uint32_t paramId) const;
    std::uint32_t GetNbVstParams(std::uint32_t slot) const;
    std::uint32_t GetNbInternalParams(std::uint32_t slot) const;
    // outIndex is an index within the slot (bit 31 for internal), not a full id.
    bool GetParamIdFromName(std::uint32_t slot, const std::string& name, std::uint32_t& outIndex) const;
    bool GetParamIdFromPlugInsBinding(std::uint32_t slot, std::int32_t engineParamId, std::uint32_t& outId) const;
    int GetParamIdForMidiCC(std::int32_t controllerNumber, std::uint32_t& outIndex) const;
    // -1 (all bits set) when slot 0 is empty.
    std::uint32_t GetFirstMIDICCHelperVstIndex() const;

    std::vector<std::int32_t> mSlotToDescriptorsIndex;
    ParamDescriptor mDefaultDescriptor;

private:
    const InstrumentParamDesc* TryGetDesc(std::uint32_t slot) const;
};

// first <= id < first + 2080, as unsigned numbers.
bool IsParamIdInBlock(std::uint32_t firstId, std::uint32_t id);

// The name of a slot's parameter in presets: slot 0 unchanged, slots 1 and 2 "_Slot<n>_" + name.
std::string MakeSlotPrefixedName(std::uint32_t slot, const std::string& name);

} // namespace Velmora::WrapperLib
