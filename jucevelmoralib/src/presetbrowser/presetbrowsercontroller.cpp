/*
 * Drives the preset browser: it opens the preset database, brings it in line with the preset files
 * on disk and refills the result list when a filter, sort order or mode changes. The full update
 * runs on a second thread with a connection of its own, and a mark in the database keeps two
 * instances from updating at once. That thread reports through atomic flags, a future and a set of
 * pending playlists, which timer 0 takes in on the controller's side. Timer 1 carries out the
 * delayed load of a browsed row. Changes of state end in filterResultList, which refuses nested
 * calls. The destructor stops the timers and joins the thread before it saves the playlists.
 */
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/safefile.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "jucevelmoralib/src/presetbrowser/databaseupdaterecord.h"
#include "jucevelmoralib/src/presetbrowser/playlistfile.h"
#include "jucevelmoralib/src/presetbrowser/presetqueries.h"
#include "jucevelmoralib/src/presetbrowser/updatemarkwriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

std::wstring UserFolderName()
{
    return L"User";
}

// Opens the database and leaves it with the current version number, its tables and the given
// instruments. The version is settled first, because discarding an old file also removes the
// tables that are counted and created afterwards.
PresetBrowserModel::PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                       const std::string& libraryName)
    : mDatabase(databasePath, libraryName)
    , mDatabasePath(databasePath)
{
    std::string versionText;
    mDatabase.executeText("PRAGMA user_version", versionText);
    const int version = std::atoi(versionText.c_str());
    // A read-only file is listed as it is.
    if (version < kPresetDatabaseVersion && !mDatabase.IsReadOnly())
    {
        bool stamp = true;
        // A new file reports version 0 and is just stamped; a lower version other than 0 means an
        // older layout, and that file is created again.
        if (version != 0)
        {
            // Older files are discarded, never migrated.
            stamp = mDatabase.ReCreateDatabase();
            // The file was opened anew, so the busy timeout is set again on the new connection.
            if (mDatabase.IsBound())
                mDatabase.SetBusyTimeout(Database::kDefaultBusyTimeoutMs);
        }
        // The number is written just when the re-creation succeeded. A failed one keeps the old
        // number, so the next start tries again.
        if (stamp)
            mDatabase.execute("PRAGMA user_version = " + std::to_string(kPresetDatabaseVersion));
    }
    std::uint64_t tables = 0;
    mDatabase.execute("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", CollectUnsigned, &tables);
    // Covers both the new file and the one just re-created, since neither has tables at this
    // point.
    if (tables == 0 && !mDatabase.IsReadOnly())
        CreateTables(mDatabase);
    AddInstruments(mDatabase, instrumentNames, true, &mInstrumentKeys);
    mResultRows.reserve(10000);
}

// Records the current preset and ends any browsing by setting the browse position to -1. A preset
// without an instrument or a path is ignored and the former one stays.
void PresetBrowserModel::SetCurrentPreset(const PresetDataId& id, const std::string& path, int row)
{
    if (id.mInstrumentIndex == 0 || path.empty())
        return;
    mCurrentPreset = id;
    mCurrentPresetPath = path;
    mCurrentRow = row;
    mBrowsePosition = -1;
}

namespace {

// Entry 0 clears the category filter, entries 1 to 4 stand for the named categories. The buttons
// are null until AttachBrowser looks them up on the screen.
std::array<CategoryEntry, 5> InitialCategoryEntries()
{
    std::array<CategoryEntry, 5> entries;
    entries[0] = {nullptr, 0, "Clear", "All Sounds", true, false};
    for (std::int32_t c = 1; c < 5; ++c)
        entries[static_cast<size_t>(c)] = {nullptr, c, "Categories", BrowserCategoryNames()[static_cast<size_t>(c)],
                                           true, false};
    return entries;
}

// Kind shown by the second column for each choice of its menu.
std::int32_t SecondColumnKind(int choice)
{
    switch (choice)
    {
    case 0: return kSortType;
    case 1: return kSortDesigner;
    case 2: return kSortBank;
    case 3: return kSortInstrument;
    default: return kSortNone;
    }
}

// Separates the kinds of the name column from those of the detail column. The two sort keys can
// stand in either order, and this test tells which of them belongs to which column.
bool IsFirstColumnKind(std::int32_t kind)
{
    return kind == kSortName || kind == kSortFeatured;
}


} // namespace

// A controller without database and manager. Methods that test mModel or mManager then do nothing
// or return their failure value.
PresetBrowserController::PresetBrowserController()
    : mTimers(std::make_shared<BrowserTimers>())
    , mCategoryEntries(InitialCategoryEntries())
{
    ConfigureColumns();
}

// Opens the database and decides who updates it: nobody for a read-only file or when an earlier
// update of this process is still current, this instance if it gets the update mark, and otherwise
// the instance that holds the mark. The columns are filled at once in each case, from what the
// database holds now.
PresetBrowserController::PresetBrowserController(const std::string& databasePath, IPresetManager* manager,
                                                 const std::vector<std::string>& instrumentNames,
                                                 BrowserControllerOptions options)
    : mManager(manager)
    , mModel(std::make_unique<PresetBrowserModel>(databasePath, instrumentNames, options.libraryName))
    , mInstrumentIndex(GetProductInstrumentIndex())
    , mLibraryName(options.libraryName)
    , mTimers(options.timers != nullptr ? options.timers : std::make_shared<BrowserTimers>())
    , mPlaylistHooks(std::move(options.playlists))
    , mCategoryEntries(InitialCategoryEntries())
    , mLoadPreset(std::move(options.loadPreset))
    , mPresetParamName(std::move(options.presetParamName))
{
    mEffectProduct = mInstrumentIndex == 24 || (mInstrumentIndex >= 29 && mInstrumentIndex <= 33);
    ConfigureColumns();
    // Preferences are stored as floats. A preference that cannot be read leaves the default sort
    // key.
    float column = 0.0f;
    if (Preference("Pref_presetbrowserresultlist_column1_type", column))
        mPrimarySortKey = static_cast<std::int32_t>(column);
    if (Preference("Pref_presetbrowserresultlist_column2_type", column))
        mSecondarySortKey = static_cast<std::int32_t>(column);
    // Names this controller as the writer of the update mark. The destructor releases it after the
    // update thread has ended.
    mUpdateWriter = NewUpdateMarkWriter();
    if (mModel->mDatabase.IsReadOnly())
    {
        // Nothing can be written: the browser lists what the file holds and follows the
        // changes that an instance allowed to write makes.
        mTimers->startTimer(0, 5000);
        mPlaylistsColumn.SetShown(false);
        UpdateSmartFilledControllers(true);
        filterResultList(true, true);
        return;
    }
    // A further controller of the process finds the database as the last complete update of
    // the process left it: that update's result stands, and the first tick refreshes the
    // columns and the list as after an update of its own.
    const std::string presetsRoot = GetPresetsRoot();
    // The record is shared by the controllers of the process that have the same database,
    // instrument and library. The parts are joined by line breaks so that different combinations
    // do not run together into one key.
    mUpdateRecord = DatabaseUpdateRecord::Get(databasePath + "\n" + std::to_string(mInstrumentIndex) + "\n" +
                                                  mLibraryName,
                                              databasePath, mLibraryName);
    // Taken before the update starts and recorded after it. A file that changes during the scan
    // makes the next comparison fail, and the next controller scans again.
    const std::uint64_t files = PresetFilesFingerprint(presetsRoot, PlaylistFilePaths().file);
    if (mUpdateRecord->IsCurrent(files))
    {
        // A future that is already fulfilled sends the first tick of timer 0 down the same path as
        // a finished update, so no second refresh routine is needed.
        std::promise<void> done;
        done.set_value();
        mBackgroundUpdate = done.get_future();
        mTimers->startTimer(0, 100);
        mPlaylistsColumn.SetShown(false);
        UpdateSmartFilledControllers(true);
        return;
    }
    // Another instance's live mark is left as it is; timer 0 takes it over once it goes stale
    // or its writer is gone (or once a busy database let this exchange fail).
    bool taken = false;
    {
        // The wait for a busy database is bounded here, because the constructor would otherwise
        // hold up its caller for as long as another connection keeps the lock.
        BoundedWait wait(mModel->mDatabase, kSaveWaitBound);
        taken = MarkDatabaseUpdate(mModel->mDatabase, "1", mUpdateWriter).taken;
    }
    // Set before the thread starts: the thread clears the flag at its end, and a later store of
    // true here would leave it set for good. It is also set when another instance updates, so that
    // timer 0 watches for the end of that update.
    mUpdateInProgress.store(true);
    if (taken)
        StartBackgroundUpdate(files);
    else
        mTimers->startTimer(0, 5000);
    mPlaylistsColumn.SetShown(false);
    UpdateSmartFilledControllers(true);
}

// Starts the full update on a second thread. The caller must already hold the update mark. The
// fingerprint describes the files as they were before the scan.
void PresetBrowserController::StartBackgroundUpdate(std::uint64_t files)
{
    // Both values must be in place before the thread runs, since its first call of KeepUpdateMark
    // reads them.
    mHoldsUpdateMark.store(true);
    mMarkRefreshedAt.store(NowSeconds());
    // The background update works on a connection of its own: transactions of the two
    // threads never mix on one connection.
    mBackgroundUpdate = std::async(std::launch::async, [this, files] {
        // Exceptions end here, so that the get() in timerCallback and in the destructor does not
        // throw them again.
        try
        {
            Database own(mModel->mDatabasePath, mLibraryName);
            mUpdateComplete = false;
            populateDatabase(own, false);
            // An update that was stopped or did not get through is not recorded, so the next
            // controller in the process does not rely on it.
            if (mUpdateComplete && !mStopRequest.load())
                mUpdateRecord->Record(files);
        }
        catch (const std::exception& error)
        {
            VLOG("database", kLogError, "Error during populateDatabase ", error.what());
            // Needed when opening the connection fails: populateDatabase, which normally clears
            // the flag, has not run in that case.
            mUpdateInProgress.store(false);
        }
        catch (...)
        {
            VLOG("database", kLogError, "Error during populateDatabase");
            mUpdateInProgress.store(false);
        }
        mHoldsUpdateMark.store(false);
    });
    // A short interval, so the end of the update and the changes of each folder are taken in
    // quickly. timerCallback goes back to 5000 ms when the update has ended.
    mTimers->startTimer(0, 100);
}

// Called by timer 0 while it waits for another instance. It does nothing as long as that
// instance's mark is fresh and its writer is still there.
void PresetBrowserController::TakeOverStaleUpdate(Database& db)
{
    DatabaseUpdateMark mark;
    if (GetDatabaseUpdateMark(db, mark) != 0 || UpdateMarkBlocks(mark, mUpdateWriter, NowSeconds()))
        return;
    // The message thread does not wait: a busy database is tried again at the next turn.
    BoundedWait wait(db, std::chrono::milliseconds(0));
    // A third instance may take the mark between the look above and this exchange, so the result
    // of the exchange decides, not the earlier look.
    if (!MarkDatabaseUpdate(db, "1", mUpdateWriter).taken)
        return;
    VLOG("database", kLogWarning, "The update mark of ", mark.writer.empty() ? "another instance" : mark.writer,
         " (", mark.value, " at ", mark.timestamp, ") is stale or its writer is gone: this instance updates");
    // The fingerprint is computed again, because the files may have changed while this instance
    // was waiting.
    StartBackgroundUpdate(PresetFilesFingerprint(GetPresetsRoot(), PlaylistFilePaths().file));
}

// Renews the time of the update mark so that other instances do not take a long scan for an
// abandoned one. It is called for each file and each row, but writes at most once in
// kDBUpdateRefreshSeconds.
void PresetBrowserController::KeepUpdateMark(Database& db)
{
    if (!mHoldsUpdateMark.load())
        return;
    const std::uint64_t now = NowSeconds();
    const std::uint64_t last = mMarkRefreshedAt.load();
    // A clock that was set back, say now 100 after last 200, counts as due, and the interval then
    // runs from the new time.
    if (now >= last && now - last < kDBUpdateRefreshSeconds)
        return;
    // Stored before the write, so a busy database is not tried again for every following file but
    // after the next interval.
    mMarkRefreshedAt.store(now);
    if (!RefreshDatabaseUpdateMark(db, mUpdateWriter))
        VLOG("database", kLogNotice, "The update mark was not refreshed: busy, or another instance holds it");
}

// Gives each filter column its title, its database field and this controller as listener. Both
// constructors call it before anything else uses the columns.
void PresetBrowserController::ConfigureColumns()
{
    mBanksColumn.Configure({"Packs", "pack", "Banks", "", "", 0, false, false}, this);
    mTypesColumn.Configure({"Types", "type", "Types", "", "", 0, true, false}, this);
    mInstrumentsColumn.Configure({"Variations", "instrument_variation_key_id", "Instruments", "", "", 0, true, false},
                                 this);
    mPlaylistsColumn.Configure({"Playlists", "", "Playlists", "", "", 0, true, false}, this);
    mStylesColumn.Configure({"Characteristics", "", "Styles", "", "", 0, true, true}, this);
    mStoreBanksColumn.Configure(
        {"Purchasable_Packs", "", "Banks", "instrument_id", std::to_string(GetProductInstrumentIndex()), 0, true, false},
        this);
}

// Returns false and leaves value alone when there is no manager, so callers can keep their
// defaults.
bool PresetBrowserController::Preference(const std::string& name, float& value)
{
    return mManager != nullptr && mManager->GetPreference(name, value);
}

void PresetBrowserController::ReportUsage(const std::string& event, const std::string& property)
{
    if (mManager != nullptr)
        mManager->ReportUsage(event, {{property, "1"}});
}

// Returns the attached screen or null, so each caller has to test it. The miss is logged once and
// not at every step; Toolbar works the same way.
PresetBrowserScreen* PresetBrowserController::Screen()
{
    if (mBrowser == nullptr && !mScreenMissLogged)
    {
        mScreenMissLogged = true;
        VLOG("gui", kLogInfo, "No preset browser screen attached: the browser controller skips the screen's steps");
    }
    return mBrowser;
}

BrowserToolbar* PresetBrowserController::Toolbar()
{
    if (mToolbar == nullptr && !mToolbarMissLogged)
    {
        mToolbarMissLogged = true;
        VLOG("gui", kLogInfo, "No browser toolbar registered: load results are only logged");
    }
    return mToolbar;
}

bool PresetBrowserController::OnRowClicked(std::int32_t row)
{
    ReportUsage("Preset", "Clicked");
    return LoadResultRow(row);
}

void PresetBrowserController::OnRowsChanged()
{
    if (PresetBrowserScreen* browser = Screen())
    {
        // The count goes first, so that whoever reacts to the event already finds the new number.
        browser->SetResultCount(mModel != nullptr ? mModel->mResultRows.size() : 0);
        browser->EmitRowsChanged();
    }
}

// Connects a screen to the controller: views to columns and buttons to categories, both found by
// name. A missing column is logged and left out, and the others still work. A null screen throws.
void PresetBrowserController::AttachBrowser(PresetBrowserScreen* browser)
{
    if (browser == nullptr)
        throw std::runtime_error("Failed to load preset browser");
    mBrowser = browser;
    mBrowserAttached = true;
    const std::pair<const char*, SmartFilledController*> columns[] = {{"Packs Filter", &mBanksColumn},
                                                                      {"Types Filter", &mTypesColumn},
                                                                      {"Characteristics Filter", &mStylesColumn},
                                                                      {"Variations Filter", &mInstrumentsColumn},
                                                                      {"Playlists Filter", &mPlaylistsColumn}};
    for (const auto& [name, column] : columns)
    {
        SmartFilledView* view = browser->FindFilterColumn(name);
        if (view == nullptr)
        {
            VLOG("gui", kLogWarning, "Preset browser without the filter column ", name);
            continue;
        }
        // The link goes both ways: the view reports to the column and the column draws through the
        // view. The items are handed over at once because the columns may have been filled before
        // the screen existed.
        view->SetController(column);
        column->SetView(view);
        view->SetItems(column->GetItems(), 0);
    }
    mPlaylistsColumn.mZoomArea = browser->FindZoomArea("Playlists Zoomable");
    mCategoryEntries[0].button = browser->FindCategoryButton("clear_filter_button");
    for (size_t c = 1; c < mCategoryEntries.size(); ++c)
        mCategoryEntries[c].button = browser->FindCategoryButton("Category " + BrowserCategoryNames()[c]);
    // Shows the rows already in the model; nothing is queried.
    filterResultList(false, false);
}

// Drops every pointer into the screen before the screen goes away. A screen that is not the
// attached one is ignored, so the late end of an old screen does not cut off its successor.
void PresetBrowserController::DetachBrowser(PresetBrowserScreen* browser)
{
    if (browser == nullptr || browser != mBrowser)
        return;
    for (SmartFilledController* column :
         {&mBanksColumn, &mTypesColumn, static_cast<SmartFilledController*>(&mStylesColumn), &mInstrumentsColumn,
          static_cast<SmartFilledController*>(&mPlaylistsColumn)})
        column->SetView(nullptr);
    mPlaylistsColumn.mZoomArea = nullptr;
    for (CategoryEntry& entry : mCategoryEntries)
        entry.button = nullptr;
    mBrowser = nullptr;
    mBrowserAttached = false;
}

// The order is what makes this work: no more timers, then the end of the thread, then the pending
// playlists, then the playlist file, and the mark's writer last, since the thread uses it.
PresetBrowserController::~PresetBrowserController()
{
    mTimers->stopTimer(0);
    mTimers->stopTimer(1);
    if (mBackgroundUpdate.valid())
    {
        // The flag has to be set before the wait. The thread may stand in WaitForTakeIn until
        // timer 0 clears mPresetsChanged, and timer 0 is already stopped, so without the flag
        // get() would never return.
        mStopRequest.exchange(true);
        mBackgroundUpdate.get();
    }
    // Before the file is written from the database: playlists read but not yet reconciled.
    try
    {
        ApplyPendingPlaylists();
    }
    catch (const std::exception& error)
    {
        VLOG("database", kLogError, "Error when reconciling the playlists ", error.what());
    }
    if (mPlaylistHooks.saveToFile)
    {
        try
        {
            // The file is written from the database, so playlists from the last update must be in
            // there by now, or the file would lose them.
            mPlaylistHooks.saveToFile(*this);
        }
        catch (const std::exception& error)
        {
            VLOG("gui", kLogError, "Saving the playlists failed : ", error.what());
        }
    }
    if (!mUpdateWriter.empty())
        ReleaseUpdateMarkWriter(mUpdateWriter);
}

// Changes what one of the two list columns shows and stores the choice as a preference. The sort
// order stays on the column that had it.
void PresetBrowserController::OnColumnTypeChosen(bool secondColumn, int choice)
{
    // Which column's preference the choice writes: the first column only for its own kinds.
    std::int32_t kind = kSortNone;
    bool firstColumnWritten = false;
    if (secondColumn)
        kind = SecondColumnKind(choice);
    else if (choice == 0 || choice == 1)
    {
        kind = choice == 0 ? kSortFeatured : kSortName;
        firstColumnWritten = true;
    }
    if (mManager != nullptr)
        mManager->SetPreference(firstColumnWritten ? "Pref_presetbrowserresultlist_column1_type"
                                                   : "Pref_presetbrowserresultlist_column2_type",
                                static_cast<float>(kind));
    // The chosen kind replaces the key of the same column, wherever that key stands. With featured
    // as primary and type as secondary key, choosing the designer for the second column gives
    // false against true, so the secondary key is replaced.
    if (firstColumnWritten == IsFirstColumnKind(mPrimarySortKey))
        mPrimarySortKey = kind;
    else
        mSecondarySortKey = kind;
    filterResultList(true, true);
}

// Makes the clicked column the primary sort key and moves the former primary key to second place
// if it belonged to the other column. With the name first and the type second, a click on the type
// column gives type, then name.
void PresetBrowserController::OnSortColumnClicked(bool secondColumn, int choice, bool ascending)
{
    if (secondColumn || (choice != 0 && choice != 1))
    {
        const std::int32_t kind = secondColumn ? SecondColumnKind(choice) : kSortNone;
        if (IsFirstColumnKind(mPrimarySortKey))
            mSecondarySortKey = mPrimarySortKey;
        mPrimarySortKey = kind;
    }
    else
    {
        const std::int32_t kind = choice == 0 ? kSortFeatured : kSortName;
        // A second click on the same column skips this step, as its own key must not become the
        // secondary one. When the columns change places, the old key takes its direction along.
        if (!IsFirstColumnKind(mPrimarySortKey))
        {
            mSecondarySortKey = mPrimarySortKey;
            mSecondaryDescending = mPrimaryDescending;
        }
        mPrimarySortKey = kind;
    }
    mPrimaryDescending = !ascending;
    filterResultList(true, true);
}

void PresetBrowserController::OnFavouritesButton(int value)
{
    mFavouritesFirst = value;
    filterResultList(true, true);
}

bool PresetBrowserController::SelectPartFromHardware(int part, std::string& text)
{
    return SelectPartOrLive(part, text);
}

// Refills and redraws the result list. With requery false the existing rows are just shown again.
// restoreSelection asks the screen to select the current preset, or the playlist entry, once more.
void PresetBrowserController::filterResultList(bool requery, bool restoreSelection)
{
    // SetPlaylistMode and the setters it calls come back here. The flag turns those nested calls
    // into no-ops, so one change gives one query.
    if (mFiltering || mModel == nullptr)
        return;
    mFiltering = true;
    ++mRefreshCount;
    try
    {
        CTiming timing("filterResultList", kLogNotice, true);
        // Rows move as the list is queried again: the selection is kept by the presets' files,
        // so that it never comes to stand on another preset.
        std::vector<std::string> selectedPaths;
        if (PresetBrowserScreen* browser = Screen())
            for (std::int32_t row : browser->GetSelectedRows())
                if (row >= 0 && static_cast<std::size_t>(row) < mModel->mResultRows.size())
                    selectedPaths.push_back(mModel->mResultRows[static_cast<std::size_t>(row)].path);
        const std::int32_t playlist = mPlaylistsColumn.mSelectedPlaylist;
        // The mode follows from whether a playlist is selected, so code that wants to leave
        // playlist mode must clear mSelectedPlaylist first.
        SetPlaylistMode(playlist != -1);
        if (mPlaylistMode)
        {
            if (requery)
            {
                // The other filters go; the shown playlist and its selected entry stay.
                ClearFilters(false, true);
                ShowPlaylistContent(playlist);
            }
        }
        else
        {
            mPlaylistsColumn.ClearSelection(false);
            if (requery)
                RunFilterQuery();
        }
        if (PresetBrowserScreen* browser = Screen())
        {
            browser->RebuildDisplayRows(mPlaylistMode, restoreSelection);
            // A current preset that cannot be selected (none loaded, or gone) leaves the rows
            // selected before, where they still show the same presets.
            if (!mPlaylistMode && (!restoreSelection || browser->GetSelectedRows().empty()))
            {
                std::vector<std::int32_t> rows;
                for (std::size_t i = 0; i < mModel->mResultRows.size(); ++i)
                    if (std::find(selectedPaths.begin(), selectedPaths.end(), mModel->mResultRows[i].path)
                        != selectedPaths.end())
                        rows.push_back(static_cast<std::int32_t>(i));
                // The selection is set just when it differs from what the screen already has,
                // which spares a needless change of selection.
                if (rows != browser->GetSelectedRows())
                    browser->SetSelectedRows(rows);
            }
        }
        UpdateFilterColumns();
        // The toolbar's Type button names what the list is filtered by.
        if (BrowserToolbar* toolbar = Toolbar())
            toolbar->RefreshPresetDisplay();
    }
    catch (const std::exception& error)
    {
        // Errors stop here, so the flag below is always cleared; if it stayed set, every later
        // refresh would be refused.
        VLOG("database", kLogError, "filterResultList : ", error.what());
    }
    mFiltering = false;
}

// Timer 1 performs the delayed load of ScheduleRefresh. Timer 0 watches the update and the
// database: first the end of our own update, then changes of a folder just scanned, and then, when
// no update of ours is running, the changes and marks of other instances and some repairs.
void PresetBrowserController::timerCallback(int timerId)
{
    try
    {
        if (mModel == nullptr)
            return;
        if (timerId == 1)
        {
            ReportUsage("HW", "Select Preset");
            // The deferred load: the browse position, else the current row.
            std::int32_t row = mModel->mBrowsePosition != -1 ? mModel->mBrowsePosition : mModel->mCurrentRow;
            const auto count = static_cast<std::int32_t>(mModel->mResultRows.size());
            if (mModel->mBrowsePosition != -1)
            {
                // The list may have become shorter since the last step, and a position beyond its
                // end then loads nothing.
                if (mModel->mBrowsePosition < count)
                {
                    const PresetResultRow& result = mModel->mResultRows[static_cast<size_t>(mModel->mBrowsePosition)];
                    mModel->SetCurrentPreset(result.id, result.path, mModel->mBrowsePosition);
                }
                else
                    row = -1;
            }
            mModel->mBrowsePosition = -1;
            if (row != -1)
                LoadResultRow(row);
            // Timer 1 repeats until it is stopped, and the load must happen once.
            mTimers->stopTimer(1);
            return;
        }
        if (timerId != 0)
            return;
        // Waits one millisecond at most, so a running update does not hold up the timer's thread.
        if (mBackgroundUpdate.valid()
            && mBackgroundUpdate.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready)
        {
            // Taking the result makes the future invalid, so this branch runs once per update and
            // the checks further down become reachable.
            mBackgroundUpdate.get();
            // Comes before the columns are filled, so that the playlists of the file already
            // appear in them.
            ApplyPendingPlaylists();
            mPresetsChanged.store(false);
            UpdateSmartFilledControllers(false);
            filterResultList(true, true);
            mTimers->startTimer(0, 5000);
            return;
        }
        if (mPresetsChanged.load())
        {
            UpdateSmartFilledControllers(false);
            // Clearing the flag releases the scan waiting in WaitForTakeIn. The columns are read
            // before that, while the scan is held between two folders.
            mPresetsChanged.store(false);
            filterResultList(true, true);
            return;
        }
        // During our own update the checks below are left out, since they would write to the same
        // tables from a second connection.
        if (mBackgroundUpdate.valid())
            return;

        Database& db = mModel->mDatabase;
        std::string counter;
        std::uint64_t timestamp = 0;
        const bool counterRead = GetStatus(db, kStatusUpdateCounter, counter, timestamp) == 0;
        // The counter rises with every change an instance reports, so a value other than the last
        // one seen means new content.
        const bool contentChanged = counterRead && counter != mLastUpdateCounter;
        bool updateEnded = false;
        if (mUpdateInProgress.load())
        {
            std::string mark;
            // The instance that held the mark sets it to "0" when its update ends.
            updateEnded = GetStatus(db, kStatusDBUpdate, mark, timestamp) == 0 && mark == "0";
        }
        if (mUpdateInProgress.load() && !updateEnded && !db.IsReadOnly())
        {
            // Waiting for another instance's update: its mark may have been left by a writer
            // that is gone.
            TakeOverStaleUpdate(db);
            // An update of our own has just been started; its result arrives through the future at
            // a later tick.
            if (mBackgroundUpdate.valid())
                return;
        }
        bool changed = contentChanged;
        if (ListUnlistedSaves(db))
            changed = true;
        // The repairs below write: a read-only file is taken as it is.
        std::vector<std::string> names;
        if (!db.IsReadOnly())
            db.execute("SELECT DISTINCT name FROM Instruments WHERE category_id IS NULL", CollectTexts, &names);
        if (!names.empty())
        {
            VLOG("database", kLogWarning, "Categories invalid, refresh instrument id on database.");
            AddInstruments(db, names, false, nullptr);
            changed = true;
        }
        std::vector<std::string> paths;
        // These four names mark presets whose variation is still a general one; each file is
        // looked at again so that its row gets a proper variation.
        if (!db.IsReadOnly())
            db.execute("SELECT DISTINCT pi.file_path FROM Preset_Id pi INNER JOIN Instruments i ON i.key_id = "
                       "pi.instrument_key INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id WHERE "
                       "v.name == 'Undefined' OR v.name == 'Dual' OR v.name == 'Split' OR v.name == 'Multi'",
                       CollectTexts, &paths);
        PresetRows rows(db);
        for (const std::string& path : paths)
        {
            VLOG("database", kLogWarning, path, " with variations invalid : update on database.");
            rows.updatePresetVariation(path);
        }
        // The columns and the list are refreshed just when something changed. The counter is
        // remembered in the same step, so a change counts as seen when it is about to be shown.
        if (!paths.empty() || changed || updateEnded)
        {
            if (counterRead)
                mLastUpdateCounter = counter;
            if (!db.IsReadOnly())
                rows.populateVariationsTable();
            UpdateSmartFilledControllers(false);
            filterResultList(true, true);
            // Cleared after the refresh: if filling the columns throws, the next tick still finds
            // the update as ended and tries again.
            if (updateEnded)
                mUpdateInProgress.store(false);
        }
    }
    catch (const std::exception& error)
    {
        VLOG("database", kLogError, "timerCallback : ", error.what());
    }
}

// Switches the instrument category, 0 meaning all. Instrument, type and style selections are
// dropped because the new category offers other values; the packs stay selected. Other numbers are
// ignored.
void PresetBrowserController::SetCategory(int category)
{
    if (category > 4 || category < 0)
        return;
    mInstrumentsColumn.ClearSelection(false);
    mTypesColumn.ClearSelection(false);
    mStylesColumn.ClearSelection(false);
    mInstrumentCategory = category;
    if (mBrowser != nullptr)
        mBrowser->EmitCategory(category);
    UpdateSmartFilledControllers(false);
    // Leaving playlist mode also queries the list again. During a mode switch both are left to the
    // code that started it.
    if (!mModeSwitchInProgress)
        SetPlaylistMode(false);
}

// Sets the part that presets are loaded into, 0 meaning the whole preset. Category 4 cannot be
// combined with a part: it is set aside and comes back with mode 0, so category 4, part 2 and part
// 0 in turn give the categories 4, 0 and 4.
void PresetBrowserController::SetMultiMode(int mode)
{
    if (mode == mMultiMode)
        return;
    mMultiMode = mode;
    bool restored = false;
    if (mode != 0 && mInstrumentCategory == 4)
    {
        mMultiCategoryParked = true;
        SetCategory(0);
    }
    else if (mode == 0 && mMultiCategoryParked)
    {
        SetCategory(4);
        mMultiCategoryParked = false;
        restored = true;
    }
    if (mBrowser != nullptr)
        mBrowser->EmitMultiMode(mode);
    if (!mModeSwitchInProgress)
        filterResultList(true, restored);
}

void PresetBrowserController::SetShowLegacyProducts(bool show)
{
    if (show == mShowLegacyProducts)
        return;
    mShowLegacyProducts = show;
    UpdateSmartFilledControllers(false);
    filterResultList(true, true);
}

// Turning the mode on resets category and part; turning it off drops the selected playlist. Both
// end in a query, which does nothing when the call comes from filterResultList itself.
void PresetBrowserController::SetPlaylistMode(bool on)
{
    mPlaylistMode = on;
    if (on)
    {
        // Without the flag, SetCategory would call this method with false and undo the mode that
        // is being switched on.
        mModeSwitchInProgress = true;
        if (mInstrumentCategory != 0)
            SetCategory(0);
        if (mMultiMode != 0)
            SetMultiMode(0);
        mModeSwitchInProgress = false;
    }
    else
    {
        if (mPlaylistsColumn.mSelectedPlaylist != -1)
        {
            // Cleared before the query at the end, because filterResultList would read a remaining
            // playlist as a wish for playlist mode and switch back.
            mPlaylistsColumn.mSelectedPlaylist = -1;
            mPlaylistsColumn.mSelectedEntry = -1;
            mPlaylistsColumn.ClearSelection(false);
            ReloadPlaylistColumn();
        }
        mPlaylistsColumn.mSelectedEntry = -1;
    }
    filterResultList(true, true);
}

// Lists a preset that was just saved and returns a positive result, or -1 if it got no row. A
// failure does not lose the preset: the save is queued for ListUnlistedSaves and kept for the
// message of TakeSaveListingFailure.
int PresetBrowserController::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                               bool useTransaction)
{
    if (mModel == nullptr)
        return -1;
    Database& db = mModel->mDatabase;
    // The caller is the message thread: another connection's lock must not freeze it.
    BoundedWait wait(db, kSaveWaitBound);
    PresetRows rows(db);
    const int result = rows.AddOrUpdatePreset(id, path, time, useTransaction);
    // An older queued save of the same file goes in either case, so the queue holds at most one
    // entry for a path.
    std::erase_if(mUnlistedSaves, [&](const UnlistedSave& save) { return save.path == path; });
    if (result <= 0)
    {
        // The file stays: timer 0 lists it once the database can be written, and so does
        // the next full update.
        VLOG("database", kLogError, "The preset file ", path, " got no row (error code ", db.GetLastFailureCode(),
             ")");
        mUnlistedSaves.push_back({id, path, db.GetLastFailureCode()});
        mLastUnlistedSave = mUnlistedSaves.back();
        return -1;
    }
    mLastUnlistedSave.reset();
    NoteDatabaseChange();
    return result;
}

// Tries the queued saves again at each turn of timer 0. Those that fail stay queued, and those
// whose file has gone are dropped. True means that at least one was listed and the browser has to
// be refreshed.
bool PresetBrowserController::ListUnlistedSaves(Database& db)
{
    if (mUnlistedSaves.empty())
        return false;
    // Tried without waiting: a busy database is tried again at the next turn.
    BoundedWait wait(db, std::chrono::milliseconds(0));
    PresetRows rows(db);
    bool listed = false;
    std::vector<UnlistedSave> left;
    for (UnlistedSave& save : mUnlistedSaves)
    {
        std::error_code error;
        if (!fs::is_regular_file(save.path, error))
            continue; // gone since: nothing to list
        if (rows.AddOrUpdatePreset(save.id, save.path, 0, true) > 0)
            listed = true;
        else
            left.push_back(std::move(save));
    }
    mUnlistedSaves = std::move(left);
    if (listed)
        NoteDatabaseChange();
    return listed;
}

// Returns the message for the last save that got no row and forgets it, so the user is told once.
// The text is empty when there is nothing to report.
std::string PresetBrowserController::TakeSaveListingFailure()
{
    if (!mLastUnlistedSave)
        return {};
    const UnlistedSave save = std::move(*mLastUnlistedSave);
    mLastUnlistedSave.reset();
    std::string reason;
    // The cases are SQLite result codes: 5 is busy and 6 locked, which share one text, 8 is
    // read-only and 13 a full disk.
    switch (save.code)
    {
    case 5:
    case 6: reason = "the preset database is busy (another instance of the plug-in is using it)"; break;
    case 13: reason = "the disk that holds the preset database is full"; break;
    case 8: reason = "the preset database cannot be written"; break;
    default: reason = "the preset database could not be written (error " + std::to_string(save.code) + ")"; break;
    }
    return "The preset " + save.id.mName + " was saved, but " + reason
        + ", so the browser does not list it yet. It will appear in the browser as soon as the database can be "
          "written.";
}

// Raises the shared change counter after a write of our own. With the last seen value "41", a
// result of "42" is ours alone and is remembered, so timer 0 does not refresh for it. A result of
// "43" shows a change by another instance; "41" is kept and timer 0 takes that change in.
void PresetBrowserController::NoteDatabaseChange()
{
    if (mModel == nullptr || mModel->mDatabase.IsReadOnly())
        return;
    // Every instance on the file follows the counter. Ours is told of its own change only when
    // no other came in between, else its next look takes theirs too.
    const std::string next = IncrementUpdateCounter(mModel->mDatabase, false);
    if (next.empty())
        return;
    // std::stoull throws on text that is no number or is too large. Up to ten digits always fit,
    // and anything else gives no expectation, so the next tick refreshes.
    const std::string expected =
        !mLastUpdateCounter.empty() && mLastUpdateCounter.size() <= 10
                && mLastUpdateCounter.find_first_not_of("0123456789") == std::string::npos
            ? std::to_string(std::stoull(mLastUpdateCounter) + 1)
            : std::string();
    if (next == expected)
        mLastUpdateCounter = next;
}

// Adds a row for one file without queuing a failure or raising the change counter here;
// AddOrUpdatePreset is the way for a user's save.
int PresetBrowserController::addPresetFromFile(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                               bool useTransaction, bool hideInBrowser)
{
    if (mModel == nullptr)
        return -1;
    PresetRows rows(mModel->mDatabase);
    return rows.addPresetFromFile(id, path, time, useTransaction, hideInBrowser);
}

std::string PresetBrowserController::InstrumentClause() const
{
    return BuildInstrumentClause(mModel != nullptr ? mModel->mInstrumentKeys : std::vector<std::string>{}, true, false);
}

// Holds the scan until timer 0 has shown the changes of the folder before. It belongs on the
// update thread: on the timer's own thread nobody would clear the flag. A stop request also ends
// the wait.
void PresetBrowserController::WaitForTakeIn(Database& db)
{
    while (mPresetsChanged.load() && !mStopRequest.load())
    {
        // The mark is renewed while waiting too, or another instance could take a long wait for an
        // abandoned update.
        KeepUpdateMark(db);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {

// One preset file found by the scan, kept until the rows are written. The files are all read
// before the first transaction begins, so the database is not locked during the slow reading.
struct ScannedPresetFile
{
    std::uint64_t time = 0;
    std::string text; // key of a changed file, path of a new one
    PresetDataId id;
    bool read = false;
};

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool SkippedFileName(const std::string& name)
{
    return name.size() > 1 && name[0] == '.';
}

// Removes the temporary file of a save whose process no longer runs (killed while saving), or
// one an hour old; a save of a running process is left alone.
void SweepLeftOverSave(const fs::path& path, const std::string& name)
{
    // A name that is not the temporary file of a save gives no writer, and the file is left alone.
    const std::optional<pid_t> writer = SafeFile::TemporaryFileWriter(name);
    if (!writer)
        return;
    struct stat status{};
    // lstat looks at the entry itself, so a link with such a name is not followed and not removed.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const bool old = std::time(nullptr) - status.st_mtime > 3600;
    // The age comes first because process numbers are used again: after an hour a running process
    // with that number is probably another one. A file 10 seconds old goes only if its writer has
    // ended.
    if (!old && (*writer == ::getpid() || ProcessRuns(*writer)))
        return;
    std::error_code error;
    // fs::remove gives false without an error if the file is already gone, for instance because
    // another instance removed it; that case is not logged.
    if (fs::remove(path, error))
        VLOG("preset", kLogInfo, "Removed the left-over save file ", path.string());
    else if (error)
        VLOG("preset", kLogWarning, "Cannot remove the left-over save file ", path.string(), " : ", error.message());
}

void LogSkippedEntry(const fs::path& path, const std::error_code& error)
{
    VLOG("preset", kLogWarning, "Presets scan skips ", path.string(), " : ", error.message());
}

// Calls visit (entry, type with links followed) for each entry of folder. An entry whose type
// cannot be read (a link loop, no permission) and a folder that cannot be listed are logged
// and skipped; a link to nothing is passed on as not found.
template <class Visit>
void ForEachEntry(const fs::path& folder, Visit&& visit)
{
    // A folder that cannot be opened sets the error, so the loop is not entered and the folder is
    // logged after it. A failing increment ends the loop in the same way.
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error))
    {
        std::error_code statusError;
        const fs::file_type type = entries->status(statusError).type();
        if (type == fs::file_type::none)
            LogSkippedEntry(entries->path(), statusError);
        else
            visit(*entries, type);
    }
    if (error)
        LogSkippedEntry(folder, error);
}

} // namespace

// Brings the rows of one folder in line with its files, which lie two levels down as
// root/folder/pack/file. It works in three steps: scan and read the files, insert the names they
// use, then write the preset rows. The map stored gives the known time and key for each path. The
// root must be spelled as in the stored paths, since they are compared as text.
void PresetBrowserController::processPresetsFiles(Database& db, const std::string& root, bool noWait,
                                                  StoredPresetFiles& stored, const std::string& packFilter,
                                                  bool useTransactions, bool hideInBrowser)
{
    std::error_code error;
    if (!fs::is_directory(root, error))
    {
        VLOG_LOC("preset", kLogError, "[DIR NOT FOUND] Cannot process presets ", root);
        return;
    }
    if (!noWait)
        WaitForTakeIn(db);
    if (mStopRequest.load())
        return;
    const auto start = std::chrono::steady_clock::now();

    std::set<std::uint32_t> instruments;
    std::set<std::pair<std::string, bool>> packs;
    std::set<std::string> types;
    std::set<std::string> designers;
    std::set<std::string> characteristics;
    std::deque<ScannedPresetFile> changed;
    std::deque<ScannedPresetFile> added;
    std::vector<std::int64_t> unreadable;
    // Gathers the names that the read presets use. The sets drop duplicates, so each name is
    // inserted once however many presets share it.
    const auto collect = [&](const PresetDataId& id) {
        instruments.insert(static_cast<std::uint32_t>(id.mInstrumentIndex));
        packs.emplace(id.mPack, id.mIsFactory);
        types.insert(id.mType);
        designers.insert(id.mSoundDesigner);
        characteristics.insert(id.mCharacteristics.begin(), id.mCharacteristics.end());
    };

    ForEachEntry(root, [&](const fs::directory_entry& level1, fs::file_type level1Type) {
        if (level1Type != fs::file_type::directory)
            return;
        ForEachEntry(level1.path(), [&](const fs::directory_entry& level2, fs::file_type level2Type) {
            if (level2Type != fs::file_type::directory)
                return;
            if (!packFilter.empty() && !EqualIgnoringCase(level2.path().filename().string(), packFilter))
                return;
            ForEachEntry(level2.path(), [&](const fs::directory_entry& file, fs::file_type fileType) {
                const std::string name = file.path().filename().string();
                // Reading many files takes time, so the mark is kept fresh from inside the scan;
                // most of these calls return after comparing two times.
                KeepUpdateMark(db);
                if (fileType == fs::file_type::regular && name[0] == '.')
                    SweepLeftOverSave(file.path(), name);
                if (fileType != fs::file_type::regular || SkippedFileName(name))
                    return;
                const std::string path = root + "/" + level1.path().filename().string() + "/"
                    + level2.path().filename().string() + "/" + name;
                struct stat status{};
                if (::stat(path.c_str(), &status) != 0)
                    return;
                const auto time = static_cast<std::uint64_t>(status.st_mtime);
                const auto row = stored.find(path);
                if (row != stored.end())
                {
                    std::uint64_t storedTime = 0;
                    try
                    {
                        storedTime = std::stoull(row->second.first);
                    }
                    catch (const std::exception&)
                    {
                        // A stored time that is no number cannot be compared, so the file is
                        // passed over and its row stays as it is.
                        return;
                    }
                    // Any difference counts, not just a newer time: a file restored from a backup
                    // with time 100 over a stored 200 is read again.
                    if (storedTime != time)
                    {
                        ScannedPresetFile item{time, row->second.second, {}, false};
                        item.read = PresetData::ReadPresetIdFromFile(path, item.id);
                        if (item.read)
                        {
                            collect(item.id);
                            changed.push_back(std::move(item));
                        }
                        else
                        {
                            // Overwritten with something that is no preset: it goes as a
                            // missing file does.
                            VLOG("database", kLogWarning, path, " no longer reads as a preset : its row goes.");
                            unreadable.push_back(std::atoll(row->second.second.c_str()));
                        }
                    }
                    // Entries that were matched leave the map, so the folders that follow search a
                    // smaller one.
                    stored.erase(row);
                }
                else
                {
                    ScannedPresetFile item{time, path, {}, false};
                    item.read = PresetData::ReadPresetIdFromFile(path, item.id);
                    // A file that cannot be read gets no row of default values.
                    if (item.read)
                    {
                        if (item.id.mSoundDesigner.empty())
                            item.id.mSoundDesigner = name;
                        collect(item.id);
                        added.push_back(std::move(item));
                    }
                }
            });
        });
    });

    {
        // The names go in before the preset rows that use them, in a transaction of their own. OR
        // IGNORE leaves existing rows, and with them their keys, untouched.
        std::optional<Transaction> transaction;
        if (useTransactions)
            transaction.emplace(db);
        if (!instruments.empty())
        {
            std::string sql = "INSERT OR IGNORE INTO Instruments (key_id, name, version, category_id) VALUES ";
            SqlParams params;
            for (std::uint32_t index : instruments)
            {
                // All rows go into one statement with bound values. Two instruments give "(?, ?,
                // ?, ?), (?, ?, ?, ?)" and eight parameters; the empty parameter list marks the
                // first group, which takes no comma.
                sql += params.empty() ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
                params.emplace_back(std::int64_t{index});
                params.emplace_back(GetInstrumentName(index));
                params.emplace_back(std::to_string(GetInstrumentVersionNumber(index)));
                params.emplace_back(std::int64_t{GetInstrumentCategory(index)});
            }
            db.execute(sql, params);
        }
        const auto insertNames = [&db](const char* table, const std::set<std::string>& names) {
            // The statement starts with one placeholder, so an empty set has to leave here; it
            // would have no value to bind.
            if (names.empty())
                return;
            std::string sql = std::string("INSERT OR IGNORE INTO ") + table + " (name) VALUES (?)";
            for (size_t i = 1; i < names.size(); ++i)
                sql += ", (?)";
            db.execute(sql, SqlParams(names.begin(), names.end()));
        };
        insertNames("Types", types);
        insertNames("Sound_Designers", designers);
        if (!packs.empty())
        {
            std::string sql = "INSERT OR IGNORE INTO Packs (name,factory) VALUES ";
            SqlParams params;
            for (const auto& [name, factory] : packs)
            {
                sql += params.empty() ? "(?, ?)" : ", (?, ?)";
                params.emplace_back(name);
                params.emplace_back(std::int64_t{factory ? 1 : 0});
            }
            db.execute(sql, params);
        }
        insertNames("Characteristics", characteristics);
        if (transaction)
            transaction->Commit();
    }

    {
        PresetRows rows(db);
        std::optional<Transaction> transaction;
        if (useTransactions)
            transaction.emplace(db);
        int counter = 0;
        // Runs after each row and commits now and then, so that other connections get a turn at
        // the database. The counter goes from 0 to 30 in thirty calls and the next one commits, so
        // a batch holds 31 rows.
        const auto step = [&] {
            KeepUpdateMark(db);
            if (counter == 30)
            {
                if (transaction)
                {
                    transaction->Commit();
                    // The committed transaction has to be gone before the next one begins on the
                    // same connection.
                    transaction.reset();
                    transaction.emplace(db);
                }
                counter = 0;
            }
            else
                ++counter;
        };
        for (const ScannedPresetFile& item : changed)
        {
            rows.updatePresetFromFile(item.id, std::atoll(item.text.c_str()), item.time, hideInBrowser);
            step();
        }
        for (const ScannedPresetFile& item : added)
        {
            rows.addPresetFromFile(item.id, item.text, item.time, false, hideInBrowser);
            step();
        }
        // Rows of files that no longer read as presets are removed in the last batch, together
        // with the new rows.
        for (const std::int64_t key : unreadable)
            RemovePresetRows(db, key);
        if (transaction)
            transaction->Commit();
    }
    // The removed rows may have been the last ones of a pack or type, which would otherwise stay
    // on offer as an empty filter.
    if (!unreadable.empty())
        PresetRows(db).RemoveUnusedPacksAndTypes(true);

    if (!changed.empty() || !added.empty() || !unreadable.empty())
    {
        // The counter tells the other instances and the flag tells our own timer 0. A folder
        // without changes touches neither, so the next folder is scanned without a wait.
        IncrementUpdateCounter(db);
        mPresetsChanged.exchange(true);
    }
    const double elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() * 0.001;
    char text[64];
    std::snprintf(text, sizeof text, "%f", elapsed);
    VLOG("timing", kLogDebug, "processPresetsFiles ", root, " : ", text, " ms");
}

void PresetBrowserController::processPresetsFiles(const std::string& root, bool noWait, StoredPresetFiles& stored,
                                                  const std::string& packFilter, bool useTransactions,
                                                  bool hideInBrowser)
{
    processPresetsFiles(mModel->mDatabase, root, noWait, stored, packFilter, useTransactions, hideInBrowser);
}

// Removes the rows whose preset file is gone, has been replaced by something else, or lies outside
// the current presets folder. The rows are collected before the first one is deleted, so the query
// is not running over a table that is being changed.
void PresetBrowserController::removeMissingPresets(Database& db)
{
    CTiming timing("removeMissingPresets", kLogNotice, true);
    std::vector<std::pair<std::string, std::string>> rows;
    db.execute("SELECT pi.key_id, pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
                   + InstrumentClause(),
               CollectKeyPathPairs, &rows);
    // Rows are stored with the canonical paths of the presets root: a row of another folder is
    // left from a data folder that moved (a home restored elsewhere). Its file is not one of
    // ours any more and the scan gives the preset a row of its own.
    const std::string root = GetPresetsRoot();
    // The closing separator keeps a neighbouring folder out: "/data/Presets2/A" does not begin
    // with "/data/Presets/".
    const std::string prefix = root.empty() ? std::string() : NormalisedPresetPath(root) + "/";
    const auto elsewhere = [&](const std::string& path) {
        // The comparison of text settles the usual case cheaply; a path with another spelling is
        // then checked as a real path. With an unknown root no row counts as belonging elsewhere.
        if (prefix.empty() || path.compare(0, prefix.size(), prefix) == 0)
            return false;
        return !SafeFile::IsInsideFolder(fs::path(path), fs::path(root));
    };
    {
        Transaction transaction(db);
        for (const auto& [keyText, path] : rows)
        {
            // Only a file that is really absent, or something other than a file in its place (a
            // folder), is missing: a folder without permission or a link loop on the way keeps
            // its rows.
            std::error_code error;
            // A row from another folder goes straight to removal. For the others symlink_status
            // tells a missing entry from one that cannot be reached, which has another type and an
            // error.
            if (!elsewhere(path) && fs::symlink_status(path, error).type() != fs::file_type::not_found)
            {
                std::error_code typeError;
                const fs::file_type type = fs::status(path, typeError).type();
                const bool replaced = !typeError && type != fs::file_type::regular;
                // The row stays when the type could not be read or is a regular file. A folder
                // with the preset's name counts as replaced, and its row goes.
                if (!replaced)
                {
                    if (error)
                        VLOG("database", kLogWarning, "removeMissingPresets keeps ", path, " : ", error.message());
                    continue;
                }
            }
            RemovePresetRows(db, std::atoll(keyText.c_str()));
        }
        transaction.Commit();
    }
    PresetRows(db).RemoveUnusedPacksAndTypes(true);
    IncrementUpdateCounter(db);
}

void PresetBrowserController::removeMissingPresets()
{
    removeMissingPresets(mModel->mDatabase);
}

// The complete update: remove the rows of missing files, scan the folder of our own instrument,
// read the playlist file, scan the other folders, and then clear the mark. It runs on the update
// thread with its own connection or, through the overload below, on the controller's connection.
void PresetBrowserController::populateDatabase(Database& db, bool noWait)
{
    if (!mStopRequest.load())
    {
        try
        {
            CTiming timing("complete Database update", kLogNotice, true);
            removeMissingPresets(db);
            KeepUpdateMark(db);
            const std::string& databasePath = mModel->mDatabasePath;
            const size_t slash = databasePath.find_last_of("/\\");
            if (slash == std::string::npos || slash == 0)
                return;
            const std::string presetsRoot = databasePath.substr(0, slash);
            PresetRows rows(db);
            rows.populateVariationsTable();
            StoredPresetFiles stored;
            // Read after the removal, so the map holds no rows of missing files, and shared by all
            // scans below, each of which takes its own entries out.
            db.execute("SELECT file_path, time_last_save, key_id FROM Preset_Id", CollectStoredPresetFiles, &stored);
            const std::string ownFolder = presetsRoot + "/" + GetInstrumentDisplayName(static_cast<std::uint32_t>(
                                                                  mInstrumentIndex > 0 ? mInstrumentIndex : kHalxInstrumentIndex));
            std::error_code ownError;
            // Our own instrument comes first, so its presets can be shown while the other folders
            // are still being scanned.
            if (fs::is_directory(ownFolder, ownError))
            {
                processPresetsFiles(db, NormalisedPresetPath(ownFolder), noWait, stored, "", true, false);
                rows.populateFeatured(presetsRoot);
                rows.populateVariations();
            }
            SPlaylists playlists;
            const bool playlistsRead = mPlaylistHooks.parseFromFile && mPlaylistHooks.parseFromFile(playlists);
            // The hooks work on the controller's own connection: from the background update's
            // connection they wait for the controller's thread.
            const bool deferred = &db != &mModel->mDatabase;
            // The timer's side reads this after it has taken the future's result, so the two
            // threads do not touch it at the same time.
            if (playlistsRead && deferred)
                mPendingPlaylists = playlists;
            // Without a readable playlist file there is nothing to reconcile with: the
            // playlists of the database are kept.
            if (playlistsRead && !deferred)
            {
                if (mPlaylistHooks.cleanDatabase)
                    mPlaylistHooks.cleanDatabase(*this, playlists);
                if (mPlaylistHooks.loadIntoDatabase)
                    mPlaylistHooks.loadIntoDatabase(*this, playlists);
            }
            ForEachEntry(presetsRoot, [&](const fs::directory_entry& entry, fs::file_type type) {
                // Our own folder has been scanned above. A stop request lets the remaining folders
                // pass without work.
                if (mStopRequest.load() || entry.path() == fs::path(ownFolder) || type != fs::file_type::directory)
                    return;
                processPresetsFiles(db, NormalisedPresetPath(entry.path().string()), noWait, stored, "", true, false);
            });
            // Playlists of this instrument can name presets of other instruments, whose rows may
            // not have existed at the first pass, so they are loaded once more after all folders.
            if (playlistsRead && !deferred && mInstrumentIndex == kSonariumInstrumentIndex &&
                mPlaylistHooks.loadIntoDatabase)
                mPlaylistHooks.loadIntoDatabase(*this, playlists);
            rows.populateFeatured(presetsRoot);
            rows.populateVariations();
            mUpdateComplete = !mStopRequest.load();
        }
        catch (const std::exception&)
        {
            VLOG("database", kLogError, "Error during populateDatabase");
        }
    }
    const bool statusWritten = ClearDatabaseUpdateMark(db, mUpdateWriter) == 0;
    // The counter starts again at 0 after a full update. If this or the clearing of the mark
    // fails, the update does not count as complete and is not recorded.
    if (SetStatus(db, kStatusUpdateCounter, "0") != 0 || !statusWritten)
        mUpdateComplete = false;
    if (db.IsBound())
        db.Checkpoint(0);
    // Both flags are cleared at the very end, after the last write to the database.
    mHoldsUpdateMark.store(false);
    mUpdateInProgress.store(false);
}

// Reconciles the database with the playlists that the update thread read. Timer 0 calls it when
// the update has ended, and the destructor calls it before the playlist file is written. Cleaning
// comes before loading, in the same order as in populateDatabase.
void PresetBrowserController::ApplyPendingPlaylists()
{
    if (!mPendingPlaylists)
        return;
    // Taken out and reset before the hooks run, so the same playlists are not applied twice, even
    // if a hook throws.
    const SPlaylists playlists = std::move(*mPendingPlaylists);
    mPendingPlaylists.reset();
    if (mPlaylistHooks.cleanDatabase)
        mPlaylistHooks.cleanDatabase(*this, playlists);
    if (mPlaylistHooks.loadIntoDatabase)
        mPlaylistHooks.loadIntoDatabase(*this, playlists);
}

// Runs the update on the controller's own connection, where the playlists are reconciled directly
// instead of being left pending.
void PresetBrowserController::populateDatabase(bool noWait)
{
    populateDatabase(mModel->mDatabase, noWait);
}

} // namespace Velmora::JuceVelmoraLib
