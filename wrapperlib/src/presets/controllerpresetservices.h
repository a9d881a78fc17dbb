#pragma once

// The edit controller's preset services: the init preset from the featured presets file, the
// catalogue checks of the description files, the wrapper preset manager with its browser
// controller, preferences, and the program-change and bank-select answers.

#include "jucevelmoralib/src/preset/presetbrowseraccess.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/params/preferences.h"
#include "wrapperlib/src/presets/factoryinstall.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/presets/presetserviceshost.h"

#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {
class PresetBrowserController;
}

namespace Velmora::WrapperLib {

class JuceBrowserTimers;

// True when a relative path read from a file or typed by the user stays inside folder: no
// empty, "." or ".." component, no absolute path, no backslash, and no symbolic link that
// leads out of the folder.
bool IsContainedRelativePath(const std::string& folder, const std::string& relative);

// The init preset's path relative to the presets folder (empty when there is none). Brings
// the shared featured file up to the product's version first.
std::string FindInitPresetPath(const std::string& productName, const std::string& presetsFolder,
                               const std::string& featuredFileName);
// Reads the preset at presetsFolder/relativePath; false (logged) when it cannot be read.
bool ReadInitPresetFile(const std::string& relativePath, const std::string& presetsFolder,
                        JuceVelmoraLib::PresetData& preset);

// The preset database of the operations, through the browser controller.
class BrowserControllerAccess final : public JuceVelmoraLib::PresetBrowserAccess
{
public:
    explicit BrowserControllerAccess(JuceVelmoraLib::PresetBrowserController& browser) : mBrowser(browser) {}
    std::string GetPresetFilePath(const JuceVelmoraLib::PresetDataId& id) override;
    bool PresetNameExists(const std::string& name) override;
    bool PackExists(const std::string& name) override;
    int AddOrUpdatePreset(const JuceVelmoraLib::PresetDataId& id, const std::string& path, std::uint64_t time,
                          bool useTransaction) override;
    void UpdatePlaylist(const std::string& name, std::int32_t idx, bool notify) override;
    void SetPlaylistEntry(const std::string& path, std::int32_t playlistIdx, std::int32_t entryIdx,
                          bool notify) override;
    void UpdateSmartFilledControllers(bool first) override;

private:
    JuceVelmoraLib::PresetBrowserController& mBrowser;
};

// The controller's values as the parameter wrapper reads and sets them.
class ControllerParameters final : public IParametersModifier
{
public:
    explicit ControllerParameters(IPresetServicesHost& controller) : mController(controller) {}
    InstrumentParamDescProxy* GetParamDescriptorsProxy() override { return &mController.GetParamDescProxy(); }
    std::uint32_t GetSlotControlId(std::uint32_t, std::uint32_t) const override { return kNoParamId; }
    // The host's view (set at once by the host, before the change reaches the message thread).
    float GetVstParameterValue(std::uint32_t id) override;
    bool SetVstValue(std::uint32_t id, float value, std::int32_t kind) override;
    bool GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size) override;
    bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t kind) override;
    float GetParamValueAsFloat(std::uint32_t id) override;
    void CollectSlotParamsForControl(std::uint32_t, std::vector<std::uint32_t>&) override {}

private:
    IPresetServicesHost& mController;
};

class ControllerPresetServices final : public IControllerServices, public IPresetManagerHost
{
public:
    static constexpr const char* kProductName = "Halx V3";
    static constexpr const char* kFeaturedFileName = "presets.featured.xml";

    explicit ControllerPresetServices(IPresetServicesHost& controller);
    ~ControllerPresetServices() override;

    void LoadInitPreset() override;
    void CheckParamXmlInstrumentIds() override;
    void CreatePresetManager(const std::string& presetsFolder) override;
    void CheckInstrumentsDatabase() override;
    void ApplyPreferences() override;
    void FinishPresetManagerSetUp() override;
    void ResetHardwareFilterDisplay() override;
    void SendUsageReport() override;
    void SavePreferences() override;
    void DeletePresetManager() override;
    bool SelectPreset(std::int32_t presetNumber) override;
    bool SelectBank(std::int32_t bank) override;
    bool IsPreloading() const override;
    bool IsLoadingPreset() const override;
    PresetManager* GetPresetManager() override { return mPresetManager.get(); }

    // Saves one parameter's value (all of slot 0's for kNoId).
    bool SavePreferences(std::uint32_t id);
    Preferences& GetPreferences() { return *mPreferences; }
    void SetPreferences(std::unique_ptr<Preferences> preferences) { mPreferences = std::move(preferences); }
    // The instrument names the browser controller is made with (tests).
    const std::vector<std::string>& GetDatabaseInstruments() const { return mDatabaseInstruments; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }
    // Makes the browser controller's timers (default: JUCE timers on the message thread; tests
    // give recording ones and run the callbacks by hand). Call before initialize.
    using BrowserTimersMaker = std::function<std::shared_ptr<JuceVelmoraLib::BrowserTimers>()>;
    void SetBrowserTimersMaker(BrowserTimersMaker maker) { mBrowserTimersMaker = std::move(maker); }
    void SetEditorShown(bool shown) override;

    // IPresetManagerHost
    void PostParam(int kind, int changeKind, std::uint32_t id, const ParamValue& value) override;
    std::int32_t GetCommonControlId(std::size_t index, std::uint32_t slot) override;
    std::int32_t GetReservedVstId(std::size_t index, std::uint32_t slot) override;
    bool FindParamIdByName(std::uint32_t slot, const std::string& name, std::uint32_t& id) override;
    bool ReadInternalValue(std::uint32_t id, ParamValue& value) override;
    void SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data, std::int32_t kind) override;
    std::uint32_t GetHostParamCount() override;
    void GetHostParamNames(std::uint32_t index, std::string& name, std::string& displayName) override;
    std::map<std::string, float>& GetPreferenceValues() override { return mPreferences->GetGuiPrefs(); }
    void LoadSlotInstrument(std::uint32_t slot, std::int32_t instrument) override
    {
        mController.LoadSlotInstrument(slot, instrument);
    }
    void BuildSlotGui(std::int32_t slot) override { mController.BuildSlotGui(slot); }
    ISysExPresetImporter* GetSysExPresetImporter() override { return mController.GetSysExPresetImporter(); }

private:
    // Makes the browser controller now, or gives the manager a maker that makes it when first needed.
    void PrepareBrowser(const std::string& databasePath, const std::vector<std::string>& instruments, bool store);
    void CreatePresetBrowserController(const std::string& databasePath, const std::vector<std::string>& instruments,
                                       bool store);
    void ApplyInitPreset();

    IPresetServicesHost& mController;
    BrowserTimersMaker mBrowserTimersMaker;
    // The browser's own timers (when not made by mBrowserTimersMaker) and the editor's state.
    std::weak_ptr<JuceBrowserTimers> mJuceBrowserTimers;
    bool mEditorShown = false;
    ControllerParameters mParameters;
    std::unique_ptr<Preferences> mPreferences;
    std::unique_ptr<IContentService> mLocalContent; // the local pack source, when set
    std::unique_ptr<PresetManager> mPresetManager;
    std::unique_ptr<BrowserControllerAccess> mBrowserAccess;
    JuceVelmoraLib::PresetData mInitPreset;
    std::vector<std::string> mDatabaseInstruments;
    std::string mDatabasePath;
};

} // namespace Velmora::WrapperLib
