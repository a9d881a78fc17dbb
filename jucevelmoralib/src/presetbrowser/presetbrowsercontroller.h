#pragma once

// The preset browser controller: owns the preset database part, keeps it in step with the
// presets folder (a background update at creation), watches other instances through the
// status rows and holds the browser modes.

#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/presetdataid.h"
#include "jucevelmoralib/src/presetbrowser/browserrows.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserscreen.h"
#include "jucevelmoralib/src/presetbrowser/presetdatabase.h"
#include "jucevelmoralib/src/presetbrowser/smartfilledcontroller.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;
class DatabaseUpdateRecord;

// "User": the user folder of the presets folder and the user pack.
std::wstring UserFolderName();

// One row of the result list.
struct PresetResultRow
{
    std::int64_t key = 0;
    PresetDataId id;
    std::string path;
    bool featured = false;
};

// Playlists: one summary per playlist, the playlists holding a preset, the positions of one.
struct PlaylistSummary
{
    std::string name;
    std::int32_t idx = 0;
    std::int32_t presetCount = 0;
};
struct PlaylistOfPreset
{
    std::int32_t idx = 0;
    std::string name;
};
struct PlaylistEntry
{
    std::int32_t idx = 0;
    std::string filePath;
};

// The edits of the preset info panel; an empty field leaves its value unchanged.
struct PresetInfoEditData
{
    std::string name;
    std::vector<std::string> keys;
    std::string comment;
    std::string packName;
    std::string packKey;
    std::string variationKey;
    std::string instrumentName;
    std::string soundDesigner;
    std::string typeKey;
    std::string typeName;
    std::string favorite;
    std::string filePath;
    std::int32_t factoryContent = 0;
    std::uint32_t mixedMask = 0;
    std::string trailingText;

    // Field indexes for merging: 0 name, 1 type key, 2 type name, 3 pack key, 4 pack name,
    // 5 sound designer, 6 instrument name, 7 favourite, 8 file path, 9 comment.
    // A field that two presets disagree on is emptied and marked mixed.
    void MergeField(int index, const std::string& value);
    void Clear();
    std::string* Field(int index);
};

// The controller's database part.
class PresetBrowserModel
{
public:
    // Opens the database (re-created when damaged or older than this version), creates the
    // tables of a fresh file and writes the product's instruments.
    PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                       const std::string& libraryName = Database::kDefaultLibrary);

    void SetCurrentPreset(const PresetDataId& id, const std::string& path, int row);

    PresetDataId mCurrentPreset;
    int mCurrentRow = -1;
    int mBrowsePosition = -1;
    std::vector<PresetResultRow> mResultRows;
    std::vector<std::string> mInstrumentKeys;
    std::string mCurrentPresetPath;
    Database mDatabase;
    std::string mDatabasePath;
};

// Timers of the controller (0: update and change watch, 1: deferred load). The plug-in runs
// them on the message thread; the default only records what was asked.
class BrowserTimers
{
public:
    virtual ~BrowserTimers() = default;
    virtual void startTimer(int id, int milliseconds) { mIntervals[id & 1] = milliseconds; }
    virtual void stopTimer(int id) { mIntervals[id & 1] = 0; }
    // 0 when stopped.
    int GetInterval(int id) const { return mIntervals[id & 1]; }

private:
    std::array<int, 2> mIntervals{0, 0};
};

class PresetBrowserController;

// The playlist file of the user folder and its reconciliation with the database. The first
// three run on the thread of the full update, the last on the controller's thread (after each
// playlist change and when it is destroyed).
struct PlaylistFileHooks
{
    std::function<bool(SPlaylists&)> parseFromFile;
    std::function<void(PresetBrowserController&, const SPlaylists&)> cleanDatabase;
    std::function<void(PresetBrowserController&, const SPlaylists&)> loadIntoDatabase;
    std::function<void(PresetBrowserController&)> saveToFile;
};

// Browser categories: 0 "All", 1 "Synths", 2 "Pianos", 3 "Organs", 4 "Multi".
struct CategoryEntry
{
    BrowserCategoryButton* button = nullptr; // the browser's category button, once a browser is attached
    std::int32_t category = 0;
    std::string group;
    std::string name;
    bool available = true;
    bool highlighted = false;
};

// Sort keys of the result list.
enum PresetSortMode : std::int32_t
{
    kSortNone = 0,
    kSortName = 1,
    kSortType = 2,
    kSortDesigner = 3,
    kSortInstrument = 4,
    kSortBank = 5,
    kSortFeatured = 6
};

// The road of a load: hands slot, path and multi mode to the preset loader and answers its
// code (0 loading, 1 file missing, 2 made by a newer version). Without one the controller
// uses the preset loader of its preset manager.
using PresetLoadFunction = std::function<int(int slot, const std::string& path, int multiMode)>;

// Position of the hardware cursor: a category entry or an item of a filter column.
struct HardwareBrowseItem
{
    CategoryEntry* entry = nullptr;
    SmartFilledController* column = nullptr;
    std::int32_t index = -1;
};

struct FilterItemDescription
{
    std::string itemName;
    std::string columnTitle;
    bool selected = false;
};

struct BrowsedRow
{
    std::string name;
    std::string instrumentName;
};

// Step of a browser parameter used as a relative encoder (resting at 64/127); nothing for
// the rest value and for 0.
std::optional<int> BrowserEncoderStep(float value);
constexpr float kEncoderRestValue = 0.503937f;

struct BrowserControllerOptions
{
    std::string libraryName = Database::kDefaultLibrary;
    PresetLoadFunction loadPreset;
    // Key under which preset files store the parameter shown under a name ("" for none);
    // without one the preset manager answers.
    std::function<std::string(const std::string&)> presetParamName;
    std::shared_ptr<BrowserTimers> timers;
    PlaylistFileHooks playlists;
};

class PresetBrowserController
{
public:
    PresetBrowserController(const std::string& databasePath, IPresetManager* manager,
                            const std::vector<std::string>& instrumentNames, BrowserControllerOptions options = {});
    virtual ~PresetBrowserController();
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    // Timer 0: takes in the background update and, after it, watches other instances.
    virtual void timerCallback(int timerId);

    // 0 off; 1 or 2 name the part of a multi being filled.
    virtual void SetMultiMode(int mode);
    int GetMultiMode() const { return mMultiMode; }
    // Selects part 0..2 from a hardware button; the display text of the part goes to text.
    virtual bool SelectPartFromHardware(int part, std::string& text);
    // The same: a multi switches its part, a single becomes a multi for part 2.
    bool SelectPartOrLive(std::int32_t part, std::string& text);

    void SetCategory(int category);
    int GetCategory() const { return mInstrumentCategory; }
    void SetShowLegacyProducts(bool show);
    virtual void SetPlaylistMode(bool on);
    bool IsPlaylistMode() const { return mPlaylistMode; }
    const std::array<CategoryEntry, 5>& GetCategoryEntries() const { return mCategoryEntries; }

    // Result list: a row clicked (loads it), rows cleared or moved in the shown playlist, a
    // favourite toggled on a row.
    bool OnRowClicked(std::int32_t row);
    void OnRowsCleared(const std::vector<std::int32_t>& rows) { ClearPlaylistEntries(rows); }
    void OnRowMoved(std::int32_t target, std::int32_t source, bool swap) { MovePlaylistEntry(target, source, swap); }
    void OnFavouriteClicked(std::int32_t row, bool favourite);
    void OnRowsChanged();
    // Result list header: a column's type chosen, a sort click, the favourites button.
    void OnColumnTypeChosen(bool secondColumn, int choice);
    void OnSortColumnClicked(bool secondColumn, int choice, bool ascending);
    void OnFavouritesButton(int value);
    void OnConcatenateCommand() { ConcatenatePlaylistItems(); }
    std::int32_t GetPrimarySortKey() const { return mPrimarySortKey; }
    std::int32_t GetSecondarySortKey() const { return mSecondarySortKey; }
    bool IsPrimaryDescending() const { return mPrimaryDescending; }
    bool IsSecondaryDescending() const { return mSecondaryDescending; }
    std::int32_t GetFavouritesFirst() const { return mFavouritesFirst; }

    // Rows of saved presets (message thread, own connection). Waits at most
    // kSaveWaitBound for another connection's lock; a row that cannot be written (-1) leaves
    // the file unlisted: timer 0 tries it again, and TakeSaveListingFailure says why.
    virtual int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                  bool useTransaction);
    static constexpr std::chrono::milliseconds kSaveWaitBound{2000};
    // The text for the user about the last saved file that got no row (empty when the last
    // one did); taken once.
    std::string TakeSaveListingFailure();
    // Saved files still without a row.
    size_t CountUnlistedSaves() const { return mUnlistedSaves.size(); }
    virtual int addPresetFromFile(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                  bool useTransaction, bool hideInBrowser);
    // Tells the other instances on the database that its presets changed (they look at their
    // timer's next turn).
    void NoteDatabaseChange();

    // Folder scan and synchronisation. The overloads without a connection use the
    // controller's own; the background update passes a connection of its own thread.
    void processPresetsFiles(Database& db, const std::string& root, bool noWait, StoredPresetFiles& stored,
                             const std::string& packFilter, bool useTransactions, bool hideInBrowser);
    void processPresetsFiles(const std::string& root, bool noWait, StoredPresetFiles& stored,
                             const std::string& packFilter, bool useTransactions, bool hideInBrowser);
    void removeMissingPresets(Database& db);
    void removeMissingPresets();
    void populateDatabase(Database& db, bool noWait);
    // Reconciles the playlists the background update read with the database (the controller's
    // thread, the update over).
    void ApplyPendingPlaylists();
    void populateDatabase(bool noWait);

    // Result list (without filter columns: search, category, multi mode, legacy, sort keys).
    void SetSearchText(const std::string& text) { mSearchText = text; }
    // Sound design mode narrows the rows by "name=value", "name<value" or "name>value".
    void SetSoundDesignExpression(const std::string& text) { mSoundDesignExpression = text; }
    void FilterBySoundDesignExpression();
    void RunFilterQuery();
    void ShowPlaylistContent(std::int32_t position);
    const std::vector<PresetResultRow>& GetResultRows() const { return mModel->mResultRows; }
    virtual std::string GetBaseCondition(bool columnItems);

    // Look-ups.
    virtual std::string GetPresetFilePath(const PresetDataId& id);
    virtual bool PresetNameExists(const std::string& name);
    virtual bool PackExists(const std::string& name);
    virtual PresetDataId GetPresetIdByKey(std::int32_t key);
    virtual std::uint64_t CountAllPresets();
    virtual std::uint64_t CountInstrumentPresets();
    // condition holds "?" for each of params.
    PresetDataId GetPresetIdWhere(const std::string& condition, const SqlParams& params = {});

    // Playlists of this instrument.
    virtual void UpdatePlaylist(const std::string& name, std::int32_t position, bool reloadColumn);
    virtual void SetPlaylistEntry(const std::string& path, std::int32_t position, std::int32_t entry,
                                  bool reloadColumn);
    virtual void DeletePlaylist(std::int32_t position, bool reloadColumn);
    virtual void DeleteAllPlaylists();
    virtual void RemovePresetFromPlaylist(const std::string& path, std::int32_t position);
    virtual std::vector<PlaylistSummary> GetPlaylists();
    virtual std::vector<PlaylistOfPreset> GetPlaylistsOfPreset(const std::string& path);
    virtual std::vector<PlaylistEntry> GetPlaylistEntries(std::int32_t position);
    virtual void MovePlaylist(const std::string& name, std::int32_t from, std::int32_t to, bool reloadColumn);
    std::int32_t GetPlaylistAppendIndex(std::int32_t position);
    // Every playlist with its presets (pack "Playlist", user) for a bundle.
    void ExportPlaylists(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists);
    // Free positions for imported playlists and new names for presets already known; false
    // (both lists emptied) when there are not enough free positions.
    bool PrepareImportedPlaylists(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists);
    void ConcatenatePlaylistItems();
    void ResetPlaylistIndexes();
    void MovePlaylistEntry(std::int32_t target, std::int32_t source, bool swap);
    // Writes the playlist file from the database (not while the full update runs): the common
    // ending of the playlist changes and of the edits that move or remove a preset.
    void SavePlaylists();
    void ClearPlaylistEntries(const std::vector<std::int32_t>& rows);
    // Selected playlist position and entry position (-1 for none).
    void SelectPlaylist(std::int32_t position) { mPlaylistsColumn.SelectPlaylist(position); }
    std::int32_t GetSelectedPlaylist() const { return mPlaylistsColumn.mSelectedPlaylist; }
    void SetSelectedEntry(std::int32_t entry) { mPlaylistsColumn.mSelectedEntry = entry; }
    std::int32_t GetSelectedEntry() const { return mPlaylistsColumn.mSelectedEntry; }

    // Filter columns.
    SmartFilledController& GetBanksColumn() { return mBanksColumn; }
    SmartFilledController& GetTypesColumn() { return mTypesColumn; }
    FilterCharacteristicsController& GetStylesColumn() { return mStylesColumn; }
    PlaylistsController& GetPlaylistsColumn() { return mPlaylistsColumn; }
    SmartFilledController& GetInstrumentsColumn() { return mInstrumentsColumn; }
    PurchasablePacksController& GetStoreBanksColumn() { return mStoreBanksColumn; }
    // The sound store's controller answers true, and true while it shows the store's packs.
    virtual bool IsSoundStoreController() const { return false; }
    virtual bool IsStoreBrowsing() const { return false; }
    virtual void OnColumnSelectionChanged(SmartFilledController* column);
    virtual std::vector<SmartFilledController*> GetNavigableColumns();
    void UpdateFilterColumns();
    void ClearAllFilters(bool refilter);
    // Refills the item lists of the columns.
    virtual void UpdateSmartFilledControllers(bool refilter);
    // The one entry point after any change of the filter state.
    virtual void filterResultList(bool requery, bool restoreSelection);

    // Vocabularies (pack kind 0 factory, 1 user, 2 any; mode 2 and instrument 37 any;
    // category 0 and 5 any, 5 without default names).
    std::vector<std::string> GetPackNames(std::int32_t packKind);
    virtual std::vector<std::string> GetPackNamesFor(std::int32_t packKind, std::int32_t mode, std::int32_t instrument);
    std::vector<std::string> GetTypeNames(std::int32_t mode, const std::string& pack, std::int32_t packKind,
                                          std::int32_t instrument);
    void GetCategoryTypeNames(std::vector<std::string>& names, std::int32_t category);
    void GetCharacteristicNames(std::vector<std::string>& names, std::int32_t category);
    std::vector<PresetDataId> GetPresetsOfInstrument(std::int32_t mode, std::int32_t instrument);
    std::vector<PresetDataId> GetPresetNames(std::int32_t mode, const std::string& pack, std::int32_t packKind,
                                             const std::string& type, std::int32_t instrument);

    // Commands from hardware controls and MIDI, and the display texts.
    bool LoadResultRow(std::int32_t row);
    bool LoadPresetFile(std::int32_t slot, const std::string& path);
    bool LoadPresetFile(std::int32_t slot, const std::string& path, std::int32_t readOption);
    bool SelectPlaylistViaCC(std::int32_t position);
    bool SelectPresetViaCC(std::int32_t entry);
    void ScheduleRefresh(std::int32_t step);
    BrowsedRow StepBrowsePosition(std::int32_t step);
    void HardwarePreviousPreset(bool pressed);
    void HardwareNextPreset(bool pressed);
    void SetControllerTabState(std::int32_t tab, bool pressed);
    // The toolbar's own previous/next do nothing while these say a hardware button is down.
    bool IsPreviousBlocked() const { return mPreviousHeld || mTab1Held || mTab2Held; }
    bool IsNextBlocked() const { return mNextHeld || mTab1Held || mTab2Held; }
    void CollectHardwareBrowseItems(std::vector<HardwareBrowseItem>& items, std::int32_t& cursor);
    FilterItemDescription BrowseFilterItems(std::int32_t step);
    FilterItemDescription ToggleFilterItem(bool pressed);
    FilterItemDescription FocusFilterColumns();
    BrowsedRow FocusPresetList();
    bool HasFilterFocus() const { return mFilterFocus; }
    bool SelectHardwareCategory(unsigned choice);
    std::string GetDisplayTitle(const std::string& text) const;
    std::string GetPresetDisplayName(unsigned part) const;
    // The same texts for a browser in a multi mode, made or not.
    static std::string DisplayTitle(const std::string& text, std::int32_t multiMode);
    static std::string PresetDisplayName(const IPresetManager* manager, std::int32_t instrumentIndex,
                                         std::int32_t multiMode, unsigned part);
    std::string FormatBrowseDisplay(const BrowsedRow& row) const;
    void SelectCurrentPresetInList(bool skipLookup);
    virtual std::vector<CategoryEntry*> GetAvailableCategories();

    // The browser screen: links its filter columns, zoom area and category buttons (a null
    // screen throws std::runtime_error). The toolbar registers itself when it is built.
    void AttachBrowser(PresetBrowserScreen* browser);
    // Forgets that screen (and its columns and buttons) when it is the attached one.
    void DetachBrowser(PresetBrowserScreen* browser);
    PresetBrowserScreen* GetBrowser() const { return mBrowser; }
    bool IsBrowserAttached() const { return mBrowserAttached; }
    void SetToolbar(BrowserToolbar* toolbar) { mToolbar = toolbar; }
    BrowserToolbar* GetToolbar() const { return mToolbar; }
    // The display rows of the result rows (detail after the column types); answers the row to
    // select again with restoreSelection: the current preset's or the playlist entry's, -1.
    std::int32_t FillDisplayRows(SRows<SBrowserRow>& rows, bool playlistMode, bool restoreSelection);
    // Room in the result rows for every preset of the instrument and five more (the screen
    // asks once its children are loaded).
    void ReserveResultRows();

    // Edits, deletion, favourites.
    // Refuses (false, message set) a name that cannot be a file name or a target that exists;
    // the old file is removed only once the new one is written.
    bool updatePreset(const PresetInfoEditData& info, std::int64_t key, bool applyComment, bool applyCharacteristics,
                      std::string* message = nullptr);
    std::string GetFilePathOfKey(std::int64_t key);
    // The folder of the database file: the presets root. Edits, deletions and favourites act
    // only on files inside it (links resolved); a row that names a file elsewhere (the data of a
    // home folder that moved) is refused.
    std::string GetPresetsRoot() const;
    bool IsInsidePresetsRoot(const std::string& path) const;
    bool DeletePreset(std::int64_t key, const std::string& path);
    bool DeletePresetByPath(const std::string& path);
    // Only a user pack: its user presets are deleted, factory packs are refused.
    bool DeleteUserPack(const std::string& pack, std::int32_t productIndex);
    void RemoveUnusedPacksAndTypes(bool useTransaction);
    void SetFavorite(std::int64_t key, bool favorite);
    void SetFavorites(const std::vector<std::int64_t>& keys, bool favorite);
    std::int32_t FindResultRow(const PresetDataId& id, std::int32_t hint) const;
    void SetSoundDesignMode(bool on) { mSoundDesignMode = on; }
    bool IsSoundDesignMode() const { return mSoundDesignMode; }
    void SelectNextPresetFrom(std::int32_t row);
    // Two types or more, or any bank, style, instrument or search text.
    bool IsFilteredBeyondOneType() const;
    void SelectPreviousPresetFrom(std::int32_t row);

    bool IsBackgroundUpdatePending() const { return mBackgroundUpdate.valid(); }
    // The next tick of timer 0 rebuilds the filter columns and the result list from the database.
    void ScheduleDatabaseRefresh() { mPresetsChanged.store(true); }
    bool IsDatabaseRefreshScheduled() const { return mPresetsChanged.load(); }
    bool PresetsChanged() const { return mPresetsChanged.load(); }
    bool UpdateInProgress() const { return mUpdateInProgress.load(); }
    // The id this controller writes the "update under way" mark with.
    const std::string& GetUpdateMarkWriter() const { return mUpdateWriter; }
    PresetBrowserModel& GetModel() { return *mModel; }
    Database& GetDatabase() { return mModel->mDatabase; }
    BrowserTimers& GetTimers() { return *mTimers; }
    // Times the lists were refreshed (filter columns and result list).
    int GetRefreshCount() const { return mRefreshCount; }

protected:
    // An inert controller without database (test doubles of the parameter model).
    PresetBrowserController();

    void ReloadPlaylistColumn() { mPlaylistsColumn.ReloadPlaylistColumn(); }

    int mMultiMode = 0;

private:
    // Removes the rows of a preset (its file gone or no longer a preset): playlist positions of it
    // become empty, since a later row may receive the same key.
    static void RemovePresetRows(Database& db, std::int64_t key);
    std::string InstrumentClause() const;
    void WaitForTakeIn(Database& db);
    // Starts the full update on a connection of its own (the mark is this controller's).
    void StartBackgroundUpdate(std::uint64_t files);
    // Takes over a mark whose writer is gone or that went stale, and starts the update.
    void TakeOverStaleUpdate(Database& db);
    // While this controller's full update runs: refreshes its mark when it is due.
    void KeepUpdateMark(Database& db);
    // Writes the rows of saved files that got none; true when one was written.
    bool ListUnlistedSaves(Database& db);
    std::string PlaylistKey(std::int32_t position);
    void SelectRow(std::int32_t row);
    void ConfigureColumns();
    FilterItemDescription Describe(const HardwareBrowseItem& item) const;
    void Highlight(const HardwareBrowseItem& item, bool on);
    void EnterPlaylistMode();
    std::vector<PresetDataId> PresetList(const std::string& conditions, const SqlParams& params);
    void ClearFilters(bool refilter, bool keepPlaylist);
    // The browser screen and toolbar when there is one; the first miss is logged once.
    PresetBrowserScreen* Screen();
    BrowserToolbar* Toolbar();
    int StartLoad(std::int32_t slot, const std::string& path, std::int32_t readOption);
    void ReportUsage(const std::string& event, const std::string& property);
    bool Preference(const std::string& name, float& value);
    void ShowCategoryButtonHighlight(CategoryEntry& entry, bool on);

    IPresetManager* mManager = nullptr;
    PurchasablePacksController mStoreBanksColumn;
    std::unique_ptr<PresetBrowserModel> mModel;
    bool mBrowserAttached = false;
    PresetBrowserScreen* mBrowser = nullptr;
    BrowserToolbar* mToolbar = nullptr;
    bool mScreenMissLogged = false;
    bool mToolbarMissLogged = false;
    bool mPlaylistFileMissLogged = false;
    int mInstrumentCategory = 0;
    bool mPlaylistMode = false;
    bool mModeSwitchInProgress = false;
    bool mShowLegacyProducts = false;
    bool mMultiCategoryParked = false;
    std::future<void> mBackgroundUpdate;
    std::atomic<bool> mPresetsChanged{false};
    std::atomic<bool> mStopRequest{false};
    std::atomic<bool> mUpdateInProgress{false};
    bool mUpdateComplete = false; // the background update went through to its end
    std::string mUpdateWriter;
    std::atomic<bool> mHoldsUpdateMark{false}; // this controller's full update runs
    std::atomic<std::uint64_t> mMarkRefreshedAt{0}; // seconds
    struct UnlistedSave
    {
        PresetDataId id;
        std::string path;
        int code = 0; // of the failed write
    };
    std::vector<UnlistedSave> mUnlistedSaves;
    std::optional<UnlistedSave> mLastUnlistedSave;
    std::shared_ptr<DatabaseUpdateRecord> mUpdateRecord;
    std::string mLastUpdateCounter = "0";
    std::int32_t mInstrumentIndex = 0;
    std::string mLibraryName;
    std::shared_ptr<BrowserTimers> mTimers;
    PlaylistFileHooks mPlaylistHooks;
    // Playlists read by the background update, reconciled with the database on the controller's
    // own thread once the update is over (the hooks use the controller's connection).
    std::optional<SPlaylists> mPendingPlaylists;
    int mRefreshCount = 0;
    std::array<CategoryEntry, 5> mCategoryEntries;
    std::int32_t mFavouritesFirst = 0;
    std::int32_t mPrimarySortKey = kSortFeatured;
    bool mPrimaryDescending = false;
    std::int32_t mSecondarySortKey = kSortType;
    bool mSecondaryDescending = false;
    bool mFiltering = false;
    bool mFilterFocus = false;
    bool mPreviousHeld = false;
    bool mNextHeld = false;
    bool mTab1Held = false;
    bool mTab2Held = false;
    bool mTab0Held = false;
    PresetLoadFunction mLoadPreset;
    std::function<std::string(const std::string&)> mPresetParamName;
    std::string mSoundDesignExpression;
    bool mSoundDesignMode = false;
    std::string mSearchText;
    std::int32_t mShownPlaylist = -1;
    bool mEffectProduct = false;
    SmartFilledController mBanksColumn;
    SmartFilledController mTypesColumn;
    FilterCharacteristicsController mStylesColumn;
    PlaylistsController mPlaylistsColumn;
    SmartFilledController mInstrumentsColumn;
};

} // namespace Velmora::JuceVelmoraLib
