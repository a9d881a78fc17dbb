#pragma once

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/parameterdescriptors.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::WrapperLib {

class IParamManager;

enum MappingKind : std::int32_t
{
    kMappingDest = 0,
    kMappingInstrument = 1,
    kMappingSlot = 2
};

constexpr std::int32_t kDestSlotCurrent = -1;
constexpr std::int32_t kDestSlotAny = -2;

// One "dest" entry of the mapping file.
struct MappingDest
{
    std::string mTargetName;
    bool mSelectable = true;
    std::string mLinkedParam;
    float mLinkedValue = 1.0f;
    float mLinkedIfValue = -1.0f;
    std::string mLinkedParam2;
    float mLinkedValue2 = 1.0f;
    float mLinkedIfValue2 = -1.0f;

    bool operator==(const MappingDest&) const = default;
};

// One "param" element of the mapping file: a family of mapping parameters and its pages.
struct MappingFamily
{
    std::string mFamilyName;
    MappingKind mKind = kMappingDest;
    std::vector<std::vector<MappingDest>> mPages;
    bool mDefaultMapping = true;
    std::vector<std::string> mSlotPrefixes = std::vector<std::string>(3);
    bool mAllowEmpty = true;
    std::int32_t mDestSlot = kDestSlotCurrent;

    bool operator==(const MappingFamily&) const = default;
};

struct MappableInfo
{
    std::size_t mFamilyIndex = 0; // in ParamMappingMgr::GetFamilies()
    std::string mMappingParamPattern;
    std::string mAmountParamPattern;
    std::int32_t mMappingCount = 1;
    std::int32_t mTargetSlot = -1; // negative: the working slot
};

struct FamilyState
{
    std::vector<std::int32_t> mMappingParamIds;
    std::vector<std::int32_t> mSourceIds;
    std::vector<std::int32_t> mAmountParamIds;
    std::set<std::string> mExtraTargetNames;
};

struct LinkedParamRule
{
    std::int32_t mTargetId = -1;
    std::int32_t mLinkedId = -1;
    float mIfValue = -1.0f;
    float mValue = 1.0f;
    std::int32_t mLinkedId2 = -1;
    float mIfValue2 = -1.0f;
    float mValue2 = 1.0f;
};

struct SlotMappingState
{
    std::int32_t mSlotIndex = 0;
    std::int32_t mInstrumentIndex = 0;
    std::atomic<bool> mSelectButtonHeld{false}; // read by the audio side
    std::map<std::string, FamilyState> mFamilyStates;
    std::vector<LinkedParamRule> mLinkedRules;
    std::set<std::int32_t> mListenedIds;
};

// What the audio side computes mappings from: an immutable picture of the sources, their
// targets, the (source, amount) pairs of each target, the values they read and the base
// values, built by the message thread and published whole.
struct MappingSnapshot
{
    struct Source
    {
        std::int32_t mId = -1;
        std::uint32_t mFirstTarget = 0;
        std::uint32_t mTargetCount = 0;
    };
    struct Target
    {
        std::int32_t mId = -1;
        bool mMappable = false;
        std::uint32_t mFirstPair = 0;
        std::uint32_t mPairCount = 0;
    };
    std::vector<Source> mSources; // sorted by id
    std::vector<Target> mTargets;
    std::vector<std::pair<std::int32_t, std::int32_t>> mPairs;
    std::vector<std::pair<std::int32_t, float>> mValues; // sorted by id
    std::vector<std::pair<std::int32_t, float>> mBaseValues;

    const Source* FindSource(std::int32_t id) const;
    bool FindValue(std::int32_t id, float& value) const;
};

// The display of one mapping of a mappable (the parameter selector widget).
class SelectorDisplay
{
public:
    virtual ~SelectorDisplay() = default;
    virtual std::int32_t GetMappingIndex() const = 0; // -1 = any
    virtual bool GetShowPrefix() const = 0;
    virtual void SetDisplayText(const std::string& text) = 0;
    virtual void RepaintDisplay() = 0;
};

// An entry of the parameter selector's list.
struct SelectorEntry
{
    std::string mEntryName;
    std::string mLabel;
};

// Lets mappable source parameters (macro knobs, hardware knobs) drive target parameters
// through internal mapping parameters, with optional amounts, default targets from the
// mapping file and linked parameters. Lives on the message thread except for
// ComputeMappedValues, which the audio side calls (see there).
class ParamMappingMgr : public IParamListener, public JuceVelmoraLib::IPresetManager::IListener
{
public:
    using IdPair = std::pair<std::int32_t, std::int32_t>;
    using IdValue = std::pair<std::int32_t, float>;

    ParamMappingMgr(IParamManager* paramManager, InstrumentParamDescProxy* descriptors);
    ~ParamMappingMgr() override;
    ParamMappingMgr(const ParamMappingMgr&) = delete;
    ParamMappingMgr& operator=(const ParamMappingMgr&) = delete;

    // --- set-up --------------------------------------------------------------------------
    void Init(JuceVelmoraLib::IPresetManager* presetManager);
    bool LoadSlot(std::int32_t slot, std::int32_t instrumentIndex);
    bool ClearSlot(std::int32_t slot);
    void LoadCurrentSlot();

    // Mapping file ("mapping.pref.xml" in the resources folder).
    bool LoadConfig();
    bool LoadConfigFile(const std::string& path);

    // Where the text of a hardware slot selection is shown (the controller's hardware display).
    void SetHardwareDisplay(std::function<void(const std::string&)> display) { mHardwareDisplay = std::move(display); }

    // --- queries -------------------------------------------------------------------------
    std::int32_t GetMappingTarget(std::int32_t mappingParamId, std::int32_t destSlot);
    bool FindMappedParam(std::int32_t sourceId, const MappableInfo& info, std::int32_t& outTarget, std::int32_t n);
    bool GetMappedParam(std::int32_t sourceId, std::int32_t& outTarget, std::int32_t n);
    bool GetMappedParamsOf(std::int32_t sourceId, std::vector<std::int32_t>& outTargets);
    bool GetMappingParams(std::int32_t sourceId, std::int32_t n, std::int32_t& outMappingParam,
                          std::int32_t& outAmountParam);
    void GetAllMappablesAndAmountsForMapped(std::int32_t targetId, std::vector<IdPair>& outPairs);
    std::string GetMappedParamDisplayName(std::int32_t paramId, bool withPrefix);
    std::int32_t GetCurrentMappingPage(std::int32_t kind);

    // --- changes -------------------------------------------------------------------------
    void SetMapping(std::int32_t mappingParamId, std::int32_t destSlot, std::int32_t targetId);
    void AssignMapping(std::int32_t sourceId, std::int32_t targetId, std::int32_t n);
    void OnSourceValueChanged(std::int32_t sourceId, float value, std::int32_t originCode);
    void UpdateBaseValue(std::int32_t targetId, float value);

    // Audio side (one thread at a time): the values that a change of a source gives its
    // targets (and direct sources), computed from the last published snapshot. baseValues is
    // scratch for the base values this computation sets or adds; no list grows past its reserved
    // capacity, nothing is logged, thrown, locked or written outside the given lists. Answers
    // false, with no output, when no snapshot is published yet or the lists are too small.
    bool ComputeMappedValues(std::int32_t sourceId, float value, std::vector<IdValue>& outValues,
                             std::vector<IdValue>& baseValues);

    // Message thread: builds and publishes the audio side's snapshot now (changes through this
    // class publish by themselves; call after changing mapped values from outside).
    void PublishSnapshot();
    // Published snapshots so far (for tests).
    std::uint64_t GetSnapshotCount() const { return mSnapshotCount; }

    // --- reactions, assignment and selection ---------------------------------------------
    void OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode) override;
    void OnCurrentPresetChanged() override;

    std::int32_t SelectMappable(std::int32_t paramId, bool publish);
    std::int32_t SelectMappableForAssign(std::int32_t paramId, std::int32_t fallback);
    void AssignSelectedMappableTo(std::int32_t targetId);
    bool AssignTargetByName(const std::string& mappableName, const std::string& targetName, std::int32_t n,
                            std::int32_t hops);
    std::vector<SelectorEntry> GetSelectableParams(std::int32_t sourceId, bool withPrefix);
    bool GetMacroIndex(std::int32_t paramId, std::int32_t& outIndex);
    void SetEditedMacro(std::int32_t index);
    bool IsFirstTargetMacro(std::int32_t paramId);
    bool IsFirstTargetPlain(std::int32_t paramId);
    void DumpMapping(std::int32_t paramId);

    // Selector displays register themselves for a mappable (a key of GetMappables()).
    bool AddSelectorDisplay(std::int32_t mappableId, SelectorDisplay* display);
    void RemoveSelectorDisplay(SelectorDisplay* display);
    // 0 while the parameter selectors may start an assignment; any other value (set by the
    // product layer) hides their "Assign" item. The selectors pass it on to the root view.
    std::int32_t GetSelectorState() const { return mSelectorState; }
    void SetSelectorState(std::int32_t state) { mSelectorState = state; }
    // The id of a parameter name in a slot (internal ids with the top bit), -1 when unknown.
    std::int32_t GetParamIdInSlot(std::int32_t slot, const std::string& name) const { return IdInSlot(slot, name); }

    // --- state for the edit controller, the GUI controllers and the audio side -----------
    std::int32_t GetSelectedMappable() const { return mSelectedMappable; }
    bool IsMapAssignMode() const { return mMapAssignMode; }
    bool IsMacroAssignMode() const { return mMacroAssignMode; }
    std::int32_t GetWorkingSlot() const { return mWorkingSlot; }
    std::int32_t GetCurrentSlot() const { return mCurrentSlot; }
    const std::map<std::int32_t, MappableInfo>& GetMappables() const { return mMappables; }
    bool IsSelectButtonHeld(std::size_t slot) const { return slot < 3 && mSlots[slot].mSelectButtonHeld.load(); }
    // A part action taken while a select button is held: the release then selects no part.
    void MarkPartAction() { mBothButtonsLatch = true; }
    bool HasPartActionMarker() const { return mBothButtonsLatch; }
    const std::vector<MappingFamily>& GetFamilies() const { return *mFamilies; }
    const std::vector<std::int32_t>& GetMacroIds() const { return mMacroIds; }
    const std::vector<std::int32_t>& GetMacroNameParamIds() const { return mMacroNameParamIds; }
    const std::vector<std::string>& GetMacroNames() const { return mMacroNames; }
    const std::vector<IdValue>& GetBaseValues() const { return mBaseValues; }
    const SlotMappingState& GetSlotState(std::size_t slot) const { return mSlots[slot]; }
    const ParamDescriptor& GetDescriptorOf(std::int32_t paramId) const { return DescriptorOf(paramId); }

    // Name matching: text up to and including the first digit; the number after it.
    static std::string NamePrefix(const std::string& name);
    static std::int32_t NameNumber(const std::string& name);

private:
    friend class StructureChange;

    bool LoadMappedParams(XmlNode* parent, const std::string& prefix);
    bool ReadFamily(XmlNode* node, const std::string& name);
    bool ReadDestEntries(XmlNode* node, MappingFamily& family, std::size_t pageIndex);
    bool ReadInstrumentPages(XmlNode* node, MappingFamily& family);
    bool ReadSlotPages(XmlNode* node, MappingFamily& family);

    const MappingFamily& FamilyOf(const MappableInfo& info) const { return (*mFamilies)[info.mFamilyIndex]; }
    // The process's copy equal to families, made from them when there is none.
    static std::shared_ptr<const std::vector<MappingFamily>> ShareFamilies(std::vector<MappingFamily>&& families);
    const MappingFamily* FindFamily(const std::string& name) const;
    const MappableInfo* FindMappable(std::int32_t id) const;
    bool MatchesMappingParamName(const MappableInfo& info, const std::string& name, std::int32_t slot,
                                 const std::string& pattern) const;
    std::int32_t FindMappableByAmountParam(const std::string& name, std::int32_t slot) const;
    std::int32_t TargetSlotOf(const MappableInfo& info) const;
    std::int32_t DestSlotOf(const MappableInfo& info, std::int32_t slot) const;

    float ValueOf(std::int32_t paramId);
    void SetFloat(std::int32_t paramId, float value, std::int32_t originCode);
    BaseParameter* Reserved(int index);
    float ReservedValue(int index, bool& exists);
    ParamInterface* TryGetParam(std::uint32_t paramId);
    std::int32_t IdInSlot(std::int32_t slot, const std::string& name) const;
    const ParamDescriptor& DescriptorOf(std::int32_t paramId) const;

    void ListenToParam(std::int32_t paramId);
    void AddListened(std::int32_t slot, std::int32_t paramId);
    void StopListening(std::int32_t paramId);

    float SumModulation(const std::vector<IdPair>& pairs, std::int32_t excludedSource, bool audioSide);
    float GetOrAddBaseValue(std::int32_t targetId, float value, std::vector<IdValue>& bases);
    void SetBaseValue(std::int32_t targetId, float value, std::vector<IdValue>& bases);
    float ResolveBaseValue(std::int32_t sourceId, float sourceValue, std::int32_t targetId,
                           const std::vector<IdPair>& pairs, std::vector<IdValue>& bases, bool audioSide);
    void ApplyMapping(std::int32_t sourceId, float sourceValue, std::int32_t targetId, std::int32_t originCode,
                      bool excludeSource, bool secondForm);
    void ApplyLinkedParams(std::int32_t originCode, std::int32_t targetId);
    void SyncDirectSources(const std::vector<IdPair>& pairs, float base, std::int32_t targetId);
    std::unique_ptr<MappingSnapshot> BuildSnapshot();
    void FreeRetiredSnapshots();

    void GetDisplayNameAndPrefix(std::int32_t paramId, std::string& name, std::string& prefix);
    void UpdateMappableTitle(std::int32_t sourceId);
    void UpdateSelectorDisplays(std::int32_t sourceId, std::int32_t targetId, std::int32_t rank);
    void ClearAllDisplays();

    void SelectMacroFromEdited();
    void HardwareSelect(std::int32_t button, const ParamValue* value);
    void ResendControllerTab();
    std::int32_t MacroAssignMappingIndex(bool& exists);
    bool IsCurrentPresetSingle() const;

    IParamManager* mParamManager;
    JuceVelmoraLib::IPresetManager* mPresetManager = nullptr;
    InstrumentParamDescProxy* mDescriptors;
    // Read from the mapping file and never changed after: instances that read the same file
    // share one copy.
    std::shared_ptr<const std::vector<MappingFamily>> mFamilies =
        std::make_shared<const std::vector<MappingFamily>>();
    // The families a mapping file's reading appends to (only while it reads).
    std::vector<MappingFamily>* mParsing = nullptr;
    bool mMapAssignMode = false;
    bool mMacroAssignMode = false;
    std::int32_t mSelectedMappable = -1;
    std::vector<std::int32_t> mMacroIds;
    std::vector<std::int32_t> mMacroNameParamIds;
    std::vector<std::string> mMacroNames;
    std::int32_t mCurrentSlot = 0;
    std::int32_t mWorkingSlot = 0;
    bool mHwSelectInProgress = false;
    std::map<std::int32_t, MappableInfo> mMappables;
    std::map<std::int32_t, std::list<SelectorDisplay*>> mSelectorDisplays;
    std::vector<IdValue> mBaseValues;
    SlotMappingState mSlots[3];
    bool mBothButtonsLatch = false;
    std::int32_t mSelectorState = 0;
    std::function<void(const std::string&)> mHardwareDisplay;

    // Nesting depth of structure changes: the outermost one publishes a snapshot at its end.
    int mStructureChanges = 0;
    // The published snapshot, and the one the audio side reads (a hazard pointer: the message
    // thread frees a retired snapshot only when the audio side does not hold it).
    std::atomic<MappingSnapshot*> mSnapshot{nullptr};
    std::atomic<MappingSnapshot*> mSnapshotInUse{nullptr};
    std::vector<MappingSnapshot*> mRetiredSnapshots;
    std::uint64_t mSnapshotCount = 0;
};

} // namespace Velmora::WrapperLib
