#pragma once

// The browser controller of a product with the sound store: everything the plain browser
// controller does, plus the store mode, the selected pack and its state machine (selected,
// downloading, on disk, installable, installed), the store's temporary directory, the download
// requests to the content service and the installation of a pack into the presets, shared and
// samples folders.

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/soundstore/storepackinfo.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Pack states.
enum PackState : int
{
    kPackNone = 0,
    kPackSelected = 1,
    kPackDownloading = 2,
    kPackOnDisk = 3,
    kPackInstallable = 7,
    kPackInstalled = 8
};

// Action button states of the details view.
enum PackActionButtonState : int
{
    kActionNone = 0,
    kActionInstall = 2,
    kActionHidden = 3
};

// The store's one-shot timers (2 close, 3 download retry, 4 synchronisation retry). The
// plug-in runs them on the message thread and calls timerCallback; the default records them.
class StoreTimers
{
public:
    virtual ~StoreTimers() = default;
    virtual void startTimer(int id, int milliseconds) { mIntervals[id] = milliseconds; }
    virtual void stopTimer(int id) { mIntervals.erase(id); }
    // 0 when stopped.
    int GetInterval(int id) const
    {
        const auto found = mIntervals.find(id);
        return found == mIntervals.end() ? 0 : found->second;
    }

private:
    std::map<int, int> mIntervals;
};

// What the store needs of the preset manager and the content service.
struct SoundStoreServices
{
    // The content service: false when it cannot be reached or refuses.
    std::function<bool(std::int32_t productId, const std::string& destination)> requestPackDownload;
    std::function<bool()> requestSynchronisation;
    // Writes slot 0's current sound as a preset file into the folder given; its path, empty
    // on failure.
    std::function<std::string(const std::string& folder)> saveCurrentSound;
    std::function<bool()> isModified;
    // Loads a preset file into slot 0 with the modified mark it had.
    std::function<void(const std::string& path, bool modified)> loadSound;
    std::function<bool(const std::string& name, float& value)> getPreference;
    std::function<void(const std::string& name, float value)> setPreference;
};

struct SoundStoreFolders
{
    // Parent of the temporary directories (the user data folder's "tmp").
    std::string temporaryBase;
    // Root of the installed samples.
    std::string samplesRoot;
};

class PackInfoView;
class SoundStoreView;

// The content service's last download state: the store's state code, a flag and two texts.
struct StoreDownloadState
{
    int state = 0;
    bool flag = false;
    std::string first;
    std::string second;
};

// The store's embedded web page, when a screen gives it one.
class IStoreWebBrowser
{
public:
    virtual ~IStoreWebBrowser() = default;
    virtual void LoadUrl(const std::string& url, const std::vector<std::string>& urls) = 0;
};

// The component that holds the web page (a smart component of the screen).
class IStoreWebContainer
{
public:
    virtual ~IStoreWebContainer() = default;
    virtual void OpenComponent(const std::string& text) = 0;
};

struct StoreWebView
{
    IStoreWebBrowser* browser = nullptr;
    IStoreWebContainer* container = nullptr; // opened when a page is shown
};

class SoundStoreController : public PresetBrowserController
{
public:
    static constexpr std::int32_t kTestPackId = 100000;
    static constexpr const char* kTestPackName = "Test Pack";

    SoundStoreController(const std::string& databasePath, IPresetManager* manager,
                         const std::vector<std::string>& instrumentNames, BrowserControllerOptions options,
                         SoundStoreServices services, SoundStoreFolders folders,
                         std::shared_ptr<StoreTimers> timers = nullptr);
    ~SoundStoreController() override;

    bool IsSoundStoreController() const override { return true; }
    bool IsStoreBrowsing() const override { return mStoreOpen; }
    void timerCallback(int timerId) override;
    void OnColumnSelectionChanged(SmartFilledController* column) override;
    std::string GetBaseCondition(bool columnItems) override;

    // Store screens.
    void SetStoreOpened(bool open);
    void PurchasablePackSelected(bool any);
    void InstallCurrentPack();
    void SetViews(SoundStoreView* panel, PackInfoView* details)
    {
        mPanel = panel;
        mDetails = details;
    }
    void SetPanelView(SoundStoreView* panel) { mPanel = panel; }
    void SetDetailsView(PackInfoView* details) { mDetails = details; }
    SoundStoreView* GetPanelView() const { return mPanel; }
    PackInfoView* GetDetailsView() const { return mDetails; }
    bool mPanelAttached = false;

    // Packs in the catalogue; the float preferences of the preset manager.
    int CountCatalogue();
    bool GetStorePreference(const std::string& name, float& value);
    void SetStorePreference(const std::string& name, float value);

    // Content service notifications (message thread).
    void OnDownloadDone(std::int32_t productId, bool ok);
    void OnDownloadState(int state, bool flag, const std::string& first, const std::string& second);
    const StoreDownloadState& GetDownloadState() const { return mDownloadState; }
    // A page of the content service for this instrument, shown in the web view when there is one
    // (flag 0 only); true when it was shown.
    bool ShowStoreMessage(int flag, std::int32_t instrumentIndex, const std::string& url,
                          const std::vector<std::string>& urls);
    void SetWebView(StoreWebView view) { mWebView = view; }
    const StoreWebView& GetWebView() const { return mWebView; }
    void SetPackState(int state);
    void UpdatePackState();
    void StartPackDownload(int budget);
    void RequestSynchronisation(int budget);
    void RefreshStore(bool ok);

    // Catalogue.
    void InitCurrentPresetPackInfo();
    StorePackInfo GetPackInfo(const std::string& name);
    std::string GetPackNameById(std::int32_t productId);
    // False (nothing written) for a pack whose name cannot name a folder.
    bool UpdatePackRow(const StorePackInfo& pack);
    bool InsertPackRow(const StorePackInfo& pack);
    void LoadTestPack();

    // Folders and installation.
    bool IsPackInstalled();
    bool IsPackInstalledById(std::int32_t productId);
    bool HasDownloadedContent();
    bool IsPackContentAvailable();
    std::filesystem::path GetPackSharedFolder();
    std::filesystem::path GetCurrentPackPath();
    std::filesystem::path GetPresetsFolder() const;
    std::filesystem::path GetSharedFolder() const;
    std::filesystem::path DownloadFolder() const;
    void AddPackPresetsToDB(std::int32_t productId, bool hidden);
    // Copies source into targetFolder (a folder merges, a file replaces a file); false, with
    // nothing removed, when an entry could not be placed.
    bool CopyStoreEntry(const std::filesystem::path& source, const std::filesystem::path& targetFolder);
    bool CopyStoreFolderContents(const std::filesystem::path& source, const std::filesystem::path& targetFolder);

    bool IsStoreOpen() const { return mStoreOpen; }
    const StorePackInfo& GetSelectedPack() const { return mSelectedPack; }
    int GetPackState() const { return mPackState; }
    int GetActionButtonState() const { return mActionButtonState; }
    bool IsInstallRequested() const { return mInstallRequested; }
    const std::filesystem::path& GetTemporaryDirectory() const { return mTemporaryDirectory; }
    const std::string& GetSavedSoundFile() const { return mSavedSoundFile; }
    StoreTimers& GetStoreTimers() { return *mStoreTimers; }

private:
    std::string MakeStoreTempDirectoryPath();
    void CreateStoreTempDirectory();
    void EnsureStoreTempDirectory();
    void RemoveStoreTempDirectory();
    void FinishClosing();
    void WritePreviews(const StorePackInfo& pack);
    std::filesystem::path SavedSoundFolder() const;

    SoundStoreServices mServices;
    SoundStoreFolders mFolders;
    std::shared_ptr<StoreTimers> mStoreTimers;
    SoundStoreView* mPanel = nullptr;
    PackInfoView* mDetails = nullptr;
    bool mStoreOpen = false;
    std::string mSavedSoundFile;
    bool mSavedSoundModified = false;
    std::string mSelectedPackName;
    StorePackInfo mSelectedPack;
    int mPackState = kPackNone;
    bool mInstallRequested = false;
    int mSyncBudget = 1;
    int mDownloadBudget = 1;
    int mActionButtonState = kActionNone;
    std::filesystem::path mTemporaryDirectory;
    StoreDownloadState mDownloadState;
    StoreWebView mWebView;
};

// What the controller tells the store panel and the details view (the screens implement it).
class SoundStoreView
{
public:
    virtual ~SoundStoreView() = default;
    virtual void PackDownloading(int value) = 0;
};

class PackInfoView
{
public:
    virtual ~PackInfoView() = default;
    virtual void ShowPack(const StorePackInfo& pack) = 0;
    virtual void ShowStatus(int state) = 0;
    virtual void SetActionButtonState(int state) = 0;
    virtual void UpdateDescription(const StorePackInfo& pack) = 0;
    virtual void OpenView() = 0;
    virtual void CloseView() = 0;
};

} // namespace Velmora::JuceVelmoraLib
