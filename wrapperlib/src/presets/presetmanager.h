#pragma once

// The wrapper's preset manager: binds the preset machinery to the plug-in's parameters and to
// the edit controller. It raises and lowers the loading-status parameters around every load,
// preloads slot instruments before a multi-instrument preset is applied, stamps the build
// number and preset mode, cleans a preset's identity before saving, and guards the single and
// multi conversions against a pending load. With a reader the controller supplies, it imports
// system-exclusive preset banks as user presets.
//
// Two kinds exist: the edit controller's (with a host) and the audio component's, built for
// one state call without a host; every operation that needs the host does nothing without one.

#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "wrapperlib/src/params/paramvalue.h"
#include "wrapperlib/src/presets/presetparamwrapper.h"
#include "wrapperlib/src/presets/sysexpresetimporter.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Velmora::WrapperLib {

// What the preset manager needs of the edit controller.
class IPresetManagerHost
{
public:
    virtual ~IPresetManagerHost() = default;
    // PostParamToMessageThread(kind, changeKind, id, value).
    virtual void PostParam(int kind, int changeKind, std::uint32_t id, const ParamValue& value) = 0;
    // Resolved ids of the slot's control tables (-1 when the instrument lacks the name).
    virtual std::int32_t GetCommonControlId(std::size_t index, std::uint32_t slot) = 0;
    virtual std::int32_t GetReservedVstId(std::size_t index, std::uint32_t slot) = 0;
    // The full id of a slot's parameter by name.
    virtual bool FindParamIdByName(std::uint32_t slot, const std::string& name, std::uint32_t& id) = 0;
    // The stored value of an internal parameter; false when unknown.
    virtual bool ReadInternalValue(std::uint32_t id, ParamValue& value) = 0;
    virtual void SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data, std::int32_t kind) = 0;
    // Slot 0's host parameters: count, and name and display name by index.
    virtual std::uint32_t GetHostParamCount() = 0;
    virtual void GetHostParamNames(std::uint32_t index, std::string& name, std::string& displayName) = 0;
    // The controller's preference values (name -> float).
    virtual std::map<std::string, float>& GetPreferenceValues() = 0;
    virtual void LoadSlotInstrument(std::uint32_t /*slot*/, std::int32_t /*instrument*/) {}
    virtual void BuildSlotGui(std::int32_t /*slot*/) {}
    // Back to its initial state: not pending, key 255, value 0.
    virtual void ResetSplitLearn() {}
    // The controller's reader of system-exclusive preset banks; null when it has none.
    virtual ISysExPresetImporter* GetSysExPresetImporter() { return nullptr; }
};

// The maker's outside agent (content downloads, synchronisation, usage events). None runs in
// this product: without one, requests are refused and events dropped.
class IContentService
{
public:
    struct ContentRequest
    {
        std::int32_t mProductId = 0;
        std::string mKey = "inapp";
        bool mFlag1 = true;
        std::string mDestination;
        bool mFlag2 = true;
        bool mFlag3 = false;
    };
    virtual ~IContentService() = default;
    virtual bool RequestDownload(const ContentRequest& request) = 0;
    virtual bool RequestSynchronisation() = 0;
    virtual void SendUsageEvent(const std::string& event, const std::map<std::string, std::string>& properties) = 0;
    virtual void SendUsageReport(const std::string& host, const std::string& version, const std::string& extra) = 0;
};

class PresetManager : public JuceVelmoraLib::IPresetManager
{
public:
    // Indexes in the slot control tables.
    static constexpr std::size_t kPresetLoadingIndex = 4;
    static constexpr std::size_t kBuildNumberIndex = 5;
    static constexpr std::size_t kPresetModeIndex = 6;
    static constexpr std::size_t kEngineLoadingIndex = 7;
    static constexpr std::size_t kVstPresetLoadingIndex = 1;
    // 1782 / 100000: the build of version "3.3.1.1782".
    static constexpr float kBuildNumberValue = 0.01782f;

    PresetManager(IParametersModifier* parameters, IPresetManagerHost* host);
    ~PresetManager() override;

    PresetParamWrapper& GetParamWrapper() { return *mWrapper; }
    IPresetManagerHost* GetHost() const { return mHost; }
    void SetContentService(IContentService* service) { mContentService = service; }
    IContentService* GetContentService() const { return mContentService; }

    bool StartContentDownload(std::int32_t productId, const std::string& destination) override;
    bool StartContentSynchronisation() override;
    void ReportUsage(const std::string& event, const std::map<std::string, std::string>& properties) override;
    bool IsSoundDesignMode() override { return mSoundDesignMode; }
    bool IsPresetLoading() override { return mLoading; }
    void SetPresetLoading(bool loading, std::int32_t slot) override;
    void UpdateSlotModeParameter(std::int32_t slot) override;
    void OnPresetLoaded(const JuceVelmoraLib::PresetData& preset, std::uint32_t slot) override;
    bool PreparePresetLoad(const JuceVelmoraLib::PresetData& preset, std::uint32_t slot) override;
    // Every exit, an exception too, lowers the loading-status parameters again.
    bool Load(JuceVelmoraLib::PresetData& preset, std::uint32_t slot) override;
    bool Save(const JuceVelmoraLib::PresetData& preset, std::uint32_t slot) override;
    bool ConvertSingleToMulti() override;
    bool ConvertMultiToSingle(std::int32_t slot) override;
    void SetCurrentSlot(std::int32_t slot) override;
    // True when the controller supplies a bank reader.
    bool SupportsSysExImport() override;
    // Reads the bank through the controller's reader into presets numbered "01 " on, of the
    // pack bankName + "_Sysex", and stores them as user presets. Nothing is imported from a
    // reader that fails; presets that cannot be stored are left out of the list.
    void ImportSysExFile(const std::filesystem::path& file, std::vector<JuceVelmoraLib::PresetData>& presets,
                         const std::string& bankName) override;
    bool GetPreference(const std::string& name, float& value) override;
    void SetPreference(const std::string& name, float value) override;
    // The name of slot 0's first host parameter with that display name; empty when none.
    std::string GetPresetParamName(const std::string& displayName) override;

    void ResetEngineLoading();
    void RemoveSlotFromCurrent(std::uint32_t slot);
    bool IsPreloadPending() const { return mPreloadPending; }
    // The pending preset: the one being preloaded, or a host state the controller applies.
    JuceVelmoraLib::PresetData& GetPendingPreset() { return mPreloadPreset; }
    // Applies the pending preset to slot 0 as a host state; with asPreset, it becomes the
    // current preset too. The loading state is lowered on every exit.
    void ApplyPendingPreset(bool asPreset, std::int32_t changeKind);

    // The path of the sound-design mark ("sounddesignmode.txt" in the maker's folder).
    static std::string SoundDesignMarkPath();

private:
    void Post(std::int32_t id, float value, int changeKind = 2);
    std::int32_t CommonId(std::size_t index, std::uint32_t slot) const;

    IPresetManagerHost* mHost;
    PresetParamWrapper* mWrapper;
    IContentService* mContentService = nullptr;
    std::mutex mServiceMutex;
    bool mSoundDesignMode = false;
    bool mLoading = false;
    bool mPreloadPending = false;
    JuceVelmoraLib::PresetData mPreloadPreset;
};

} // namespace Velmora::WrapperLib
