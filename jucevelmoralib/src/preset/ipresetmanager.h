#pragma once

// The one object through which the GUI, the edit controller and the audio component work
// with presets: the edited preset and its modified flag, loads, saves, single and multi
// conversions, children, bundle import and export, and the listeners told when the current
// preset changes or a load is requested. Parameters are reached only through the owned
// parameter wrapper.

#include "jucevelmoralib/src/preset/ipresetparamwrapper.h"
#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/preset/presetbrowseraccess.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/presetloader.h"

#include "basictools/csingleton.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;
class PresetBrowserController;
struct FileToImport;

// Where notifications raised off the message thread go. The plug-in installs one that posts
// to its message thread; without one, notifications are delivered at once.
class PresetMessageThread
{
public:
    virtual ~PresetMessageThread() = default;
    virtual bool IsMessageThread() = 0;
    // Runs task later on the message thread.
    virtual void Post(std::function<void()> task) = 0;
};

// Delivers the manager's notification codes to its listeners.
class IPresetManagerMessageListener
{
public:
    explicit IPresetManagerMessageListener(IPresetManager* manager) : mManager(manager) {}
    // 0: load requested (with the pending request current now); 1: current preset changed;
    // any other code is ignored.
    void HandleMessage(std::int32_t code);

private:
    IPresetManager* mManager;
};

class IPresetManager
{
public:
    // Notified on the message thread.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The current preset data changed (loaded, converted, renamed).
        virtual void OnCurrentPresetChanged() = 0;
        // A preset load was requested.
        virtual void OnPresetLoadRequested(const PresetDataId& /*id*/, int /*slot*/, int /*index*/) {}
    };

    struct SPresetState
    {
        PresetData mPreset;
        bool mModified = false;
    };

    static constexpr std::int32_t kLoadRequested = 0;
    static constexpr std::int32_t kCurrentPresetChanged = 1;

    IPresetManager();
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // --- Hooks --------------------------------------------------------------------------
    virtual bool StartContentDownload(std::int32_t /*packId*/, const std::string& /*packName*/) { return false; }
    virtual bool StartContentSynchronisation() { return false; }
    virtual void ReportUsage(const std::string& /*event*/, const std::map<std::string, std::string>& /*properties*/) {}
    virtual bool IsSoundDesignMode() { return false; }
    virtual bool IsPresetLoading() { return false; }
    virtual void SetPresetLoading(bool /*loading*/, std::int32_t /*slot*/) {}
    virtual void UpdateSlotModeParameter(std::int32_t /*slot*/) {}
    // Makes a loaded preset current.
    virtual void OnPresetLoaded(const PresetData& preset, std::uint32_t slot);
    // True once the preset's data is preloaded for the slot.
    virtual bool PreparePresetLoad(const PresetData& /*preset*/, std::uint32_t /*slot*/) { return true; }
    // Applies the preset through the parameter wrapper and makes it current; false (nothing
    // applied) for a preset without name or pack.
    virtual bool Load(PresetData& preset, std::uint32_t slot);
    // Saves the live values of the slot under the preset's identity and makes it current.
    virtual bool Save(const PresetData& preset, std::uint32_t slot);
    virtual bool ConvertSingleToMulti();
    virtual bool ConvertMultiToSingle(std::int32_t slot);
    virtual void SetCurrentSlot(std::int32_t slot) { mCurrentSlot = slot; }
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstChild);
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual bool WriteSlotPresetToTemporaryFile(std::string& path, std::int32_t slot);
    virtual bool LoadPresetIntoChild(const PresetDataId& id, std::int32_t sourceChild, std::int32_t targetChild);
    virtual void ImportSysExFile(const std::filesystem::path& /*file*/, std::vector<PresetData>& /*presets*/,
                                 const std::string& /*text*/)
    {
    }
    virtual bool SupportsSysExImport() { return false; }
    virtual bool GetPreference(const std::string& /*name*/, float& /*value*/) { return false; }
    virtual void SetPreference(const std::string& /*name*/, float /*value*/) {}
    virtual std::string GetPresetParamName(const std::string& name) { return name; }
    virtual void CollectFilesToExport(const PresetData& /*preset*/,
                                      std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& /*files*/)
    {
    }
    virtual void ProcessImportedFiles(PresetData& /*preset*/, std::vector<FileToImport>& /*files*/) {}

    // --- Browser controller and database ------------------------------------------------
    // The browser controller and its database access can be made when first asked for (an
    // editor, the hardware display, a MIDI browse command, a preset operation): the maker installs
    // both. It runs once; an instance that nobody browses never opens the database.
    void SetPresetBrowserMaker(std::function<void()> maker) { mPresetBrowserMaker = std::move(maker); }
    // Throws std::runtime_error when there is no controller and none could be made.
    PresetBrowserController& GetPresetBrowserController()
    {
        MakePresetBrowser();
        if (mPresetBrowserController == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        return *mPresetBrowserController;
    }
    // Takes ownership; the previous controller is deleted.
    void SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller);
    // Makes the controller when it is still to be made.
    bool HasPresetBrowserController() const
    {
        MakePresetBrowser();
        return mPresetBrowserController != nullptr;
    }
    // Never makes it.
    bool IsPresetBrowserControllerMade() const { return mPresetBrowserController != nullptr; }
    bool IsPresetBrowserToBeMade() const { return mPresetBrowserController == nullptr && mPresetBrowserMaker; }
    // The current preset selected in the browser's list; a browser still to be made selects it
    // when made. Throws std::runtime_error when there is no browser and none can be made.
    void SelectCurrentPresetInBrowser();
    // The preset database the operations use (not owned; null: none).
    void SetPresetBrowserAccess(PresetBrowserAccess* access) { mPresetBrowserAccess = access; }
    PresetBrowserAccess* GetPresetBrowserAccess() const
    {
        MakePresetBrowser();
        return mPresetBrowserAccess;
    }

    // --- Parameter wrapper ----------------------------------------------------------------
    // Takes ownership and gives the wrapper its back pointer.
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    // Throws CException while no wrapper is set.
    void RequireParamWrapper() const;

    // --- Current preset -------------------------------------------------------------------
    PresetDataId& GetCurrentSlotId();
    std::vector<PresetDataId>& GetCurrentSlotChildren();
    std::string GetEditStateLabel() const { return mState.mModified ? "*" : ""; }
    void SetCurrentPresetId(const PresetDataId& id, std::int32_t productIndex);

    // --- Notifications --------------------------------------------------------------------
    void RequestPresetLoad(const PresetDataId& id, std::int32_t slot, std::int32_t index);
    void ReloadCurrentPreset(std::int32_t slot);
    void PostNotification(std::int32_t code);
    void SetMessageThread(std::shared_ptr<PresetMessageThread> thread) { mMessageThread = std::move(thread); }

    // A listener is held at most once.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    const std::set<IListener*>& GetListeners() const { return mListeners; }
    // Calls OnCurrentPresetChanged on every listener (in pointer order).
    void NotifyListeners();
    // Calls OnPresetLoadRequested with the pending request on every listener.
    void NotifyLoadRequested();

    // --- Files, import and export ---------------------------------------------------------
    // Writes the preset file under the presets root and enters it into the database.
    bool SavePresetFileAndUpdatePresetList(PresetData& preset, std::int32_t slot, bool keepInstrumentVersions);
    // Stores imported presets as user presets, never over an existing preset (names and the
    // pack are made unique), and enters them and the playlists into the database. Returns the
    // names (as imported) of the presets that could not be stored.
    std::vector<std::string> AddPresetsToDataBase(std::vector<PresetData>& presets, SPlaylists& playlists,
                                                  bool keepInstrumentVersions);
    bool CopyChild(std::int32_t sourceChild, std::int32_t targetChild);
    bool ResetChild(std::int32_t child);
    bool ExportPresets(const std::string& path, std::vector<PresetData>& presets, SPlaylists& playlists);
    bool ReadPresetOfId(const PresetDataId& id, PresetData& out);
    std::string MakeUniquePresetName(const std::string& name);
    std::string MakeUniquePackName(const std::string& name);

    // Archive of the manager: its state record only.
    void SaveState(std::ostream& stream) const;
    void LoadState(std::istream& stream);

    // --- Data read and written by the edit controller, the loader and the widgets ---------
    SPresetState mState;
    std::int32_t mCurrentSlot = 0;
    bool mApplying = false;
    bool mInfoEditFlag = false;
    std::string mPresetsRoot = "./";
    PresetLoader mPresetLoader;
    PresetDataId mPendingLoadId;
    std::int32_t mPendingSlot = 0;
    std::int32_t mPendingIndex = -1;

protected:
    // True when a user preset of that pack and name exists (database or file).
    bool UserPresetExists(const PresetData& preset);

    std::set<IListener*> mListeners;
    // Shared with the notifications posted to the message thread, which skip a manager that
    // is gone by the time they run.
    std::shared_ptr<IPresetManagerMessageListener> mMessageListener;
    std::unique_ptr<PresetBrowserController> mPresetBrowserController;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    PresetBrowserAccess* mPresetBrowserAccess = nullptr;
    std::shared_ptr<PresetMessageThread> mMessageThread;

private:
    void MakePresetBrowser() const;

    mutable std::function<void()> mPresetBrowserMaker;
};

// The preset manager of the default UI builder: the base behaviour, never in sound design mode.
class BasicPresetManager : public IPresetManager, public CSingleton<BasicPresetManager>
{
    friend class CSingleton<BasicPresetManager>;

public:
    ~BasicPresetManager() override = default;
    bool IsSoundDesignMode() override { return mSoundDesignMode; }

private:
    BasicPresetManager() = default;
    bool mSoundDesignMode = false;
};

// The shared presets folder: the ProgramData folder's "Velmora/Presets", created when missing.
std::string GetPresetsFolder();

// SPresetState archive (class version 0): the preset, then the modified flag.
void WritePresetStateToArchive(TextOArchive& archive, const IPresetManager::SPresetState& state);
void LoadPresetStateFromArchive(TextIArchive& archive, IPresetManager::SPresetState& state);

} // namespace Velmora::JuceVelmoraLib
