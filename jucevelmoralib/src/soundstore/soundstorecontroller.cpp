/*
 * Runs the store mode of the preset browser, from opening through choosing, downloading and
 * installing a pack to closing. Selecting a pack reads it from the catalogue and enters a state
 * machine: SetPackState records a state and tells the views, while UpdatePackState advances as far
 * as the files present allow. Refused downloads and failed synchronisations come back through
 * timerCallback until their budgets run out. Opening saves the user's sound to a file, and closing
 * loads it back before deleting that file. mStoreOpen decides how column changes and the result
 * list behave, so it must be switched before either is refreshed.
 */
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"

#include <algorithm>
#include <random>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// LIKE pattern text for a literal prefix: "\", "%" and "_" escaped with "\" (the statement
// names "\" as its escape character), quotes doubled.
std::string LikePrefix(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        // Unescaped, "_" would match any one character and "%" any run of them. For example,
        // a_b%'c leaves this loop as a\_b\%'c and the function as a\_b\%''c.
        if (c == '\\' || c == '%' || c == '_')
            escaped += '\\';
        escaped += c;
    }
    return EscapeSqlQuotes(escaped);
}


// Removes the folders below and at root that hold no file, deepest first; files stay.
void RemoveEmptyFolders(const fs::path& root)
{
    std::error_code error;
    // symlink_status does not follow links, so a root that is a symbolic link is left alone, and
    // so are links found below it.
    if (root.empty() || fs::symlink_status(root, error).type() != fs::file_type::directory)
        return;
    // The folders are collected before any is removed, so the walk does not run over a tree that
    // is changing.
    std::vector<fs::path> folders;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->symlink_status(error).type() == fs::file_type::directory)
            folders.push_back(it->path());
    // A folder's path is longer than its parent's, so length alone puts children first: root/a/b
    // goes before root/a, which may be empty by the time it is tested.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return a.native().size() > b.native().size();
    });
    folders.push_back(root);
    for (const fs::path& folder : folders)
        if (fs::is_empty(folder, error))
            fs::remove(folder, error);
}

} // namespace

SoundStoreController::SoundStoreController(const std::string& databasePath, IPresetManager* manager,
                                           const std::vector<std::string>& instrumentNames,
                                           BrowserControllerOptions options, SoundStoreServices services,
                                           SoundStoreFolders folders, std::shared_ptr<StoreTimers> timers)
    : PresetBrowserController(databasePath, manager, instrumentNames, std::move(options))
    , mServices(std::move(services))
    , mFolders(std::move(folders))
    , mStoreTimers(timers != nullptr ? std::move(timers) : std::make_shared<StoreTimers>())
{
    CreateStoreTempDirectory();
}

SoundStoreController::~SoundStoreController()
{
    // The timer object is shared and may outlive the controller, so a timer left running could
    // call back into a destroyed object.
    for (const int id : {2, 3, 4})
        mStoreTimers->stopTimer(id);
    RemoveStoreTempDirectory();
}

void SoundStoreController::timerCallback(int timerId)
{
    try
    {
        // The store's own timers end here and their exceptions are logged; other ids go to the
        // base class outside the try block, so its exceptions reach the caller.
        switch (timerId)
        {
        case 2:
            FinishClosing();
            return;
        case 3:
            // Stopped first, because StartPackDownload may start the same timer again. The retry
            // is dropped if the pack has left kPackSelected in the meantime.
            mStoreTimers->stopTimer(3);
            if (mPackState == kPackSelected)
                StartPackDownload(mDownloadBudget);
            return;
        case 4:
            mStoreTimers->stopTimer(4);
            if (mStoreOpen)
                RequestSynchronisation(mSyncBudget);
            return;
        default:
            break;
        }
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "SoundStoreController: timer ", timerId, " failed: ", error.what());
        return;
    }
    PresetBrowserController::timerCallback(timerId);
}

// Opening and closing ----------------------------------------------------------------------

void SoundStoreController::SetStoreOpened(bool open)
{
    if (!open)
    {
        // The store stays open until FinishClosing runs 20 ms later. An opening within that time
        // stops the timer and carries on with the same saved sound.
        mStoreTimers->startTimer(2, 20);
        return;
    }
    mStoreTimers->stopTimer(2);
    mStoreOpen = true;
    // The user's sound is kept once per opening: a reopening before the close finished, or an
    // opening while open, must not save a previewed pack sound over it.
    if (mSavedSoundFile.empty())
    {
        // Read before the sound is written, so that FinishClosing can hand back the mark the sound
        // had when the store opened.
        mSavedSoundModified = mServices.isModified ? mServices.isModified() : false;
        if (mServices.saveCurrentSound)
        {
            std::error_code error;
            fs::create_directories(SavedSoundFolder(), error);
            mSavedSoundFile = mServices.saveCurrentSound(SavedSoundFolder().string());
        }
    }
    if (GetBrowser() != nullptr)
        SetStorePreference("Pref_SoundStore_PacksViewedCount", static_cast<float>(CountCatalogue()));
    PurchasablePacksController& packs = GetStoreBanksColumn();
    const std::vector<std::string> selected = packs.GetSelectedItems();
    const std::vector<std::string> items = packs.GetItems();
    // An existing selection is kept, otherwise the first pack of the column is taken; an empty
    // column leaves the selection empty.
    const std::string name = !selected.empty() ? selected.front() : (!items.empty() ? items.front() : std::string());
    packs.SetSelectedItems(name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name}, true);
    RequestSynchronisation(1);
}

// Counts over all instruments; a product listed under several of them counts once.
int SoundStoreController::CountCatalogue()
{
    std::string count;
    GetDatabase().executeText("SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp", count);
    return LeadingInteger(count);
}

// Returns false when no preference service is set, and value then keeps what the caller put in it.
bool SoundStoreController::GetStorePreference(const std::string& name, float& value)
{
    return mServices.getPreference && mServices.getPreference(name, value);
}

void SoundStoreController::SetStorePreference(const std::string& name, float value)
{
    if (mServices.setPreference)
        mServices.setPreference(name, value);
}

void SoundStoreController::FinishClosing()
{
    mStoreTimers->stopTimer(2);
    // Must be cleared before OnColumnSelectionChanged below, which would otherwise take its open
    // branch and leave the pack state and details view as they are.
    mStoreOpen = false;
    if (!mSavedSoundFile.empty() && mServices.loadSound)
        mServices.loadSound(mSavedSoundFile, mSavedSoundModified);
    if (!mSavedSoundFile.empty())
    {
        // The sound is read as the load starts: its file and folders go, and the temporary
        // directory too when no download or pack is left in it.
        std::error_code error;
        fs::remove_all(mSavedSoundFile, error);
        RemoveEmptyFolders(SavedSoundFolder());
        RemoveEmptyFolders(mTemporaryDirectory);
    }
    // An empty path is what lets the next opening save the user's sound afresh.
    mSavedSoundFile.clear();
    OnColumnSelectionChanged(nullptr);
}

fs::path SoundStoreController::SavedSoundFolder() const
{
    // Beside the temporary directory, never inside the presets folder's "tmp" (which other
    // commands empty) nor inside a pack's download folder.
    return mTemporaryDirectory.empty() ? fs::path() : fs::path(mTemporaryDirectory.string() + ".sound");
}

void SoundStoreController::OnColumnSelectionChanged(SmartFilledController* column)
{
    // While the store is open the column that changed does not matter: only the selection of the
    // store's pack column is looked at, and the base class is not called.
    if (mStoreOpen)
    {
        PurchasablePackSelected(!GetStoreBanksColumn().GetSelectedItems().empty());
        if (mDetails != nullptr)
            mDetails->OpenView();
        return;
    }
    // Outside store mode no pack may remain current. Clearing the name also lets the same pack be
    // chosen again after a reopening, since PurchasablePackSelected ignores a name it already
    // holds.
    SetPackState(kPackNone);
    mSelectedPackName.clear();
    mInstallRequested = false;
    mSelectedPack = StorePackInfo();
    if (mDetails != nullptr)
        mDetails->CloseView();
    PresetBrowserController::OnColumnSelectionChanged(column);
    if (column == nullptr)
        filterResultList(true, true);
}

void SoundStoreController::PurchasablePackSelected(bool any)
{
    {
        CTiming timing("[SoundStore] PurchasablePackSelected", kLogNotice, true);
    }
    if (any && mStoreOpen)
    {
        const std::vector<std::string> selected = GetStoreBanksColumn().GetSelectedItems();
        // Choosing the current pack again changes nothing, so a running download and a pending
        // install request survive a second click.
        if (selected.empty() || selected.front() == mSelectedPackName)
            return;
        mSelectedPackName = selected.front();
        // Runs before the pack is read, because it may insert or update the very row that
        // InitCurrentPresetPackInfo is about to load.
        LoadTestPack();
        InitCurrentPresetPackInfo();
        // The pack highlighted by the opening shows its information as a clicked one does.
        if (mDetails != nullptr)
            mDetails->ShowPack(mSelectedPack);
        SetPackState(kPackSelected);
        // An install request made for the previous pack must not carry over to this one.
        mInstallRequested = false;
        // The pack is selected again after the filters are cleared and before the list is
        // filtered, so the list is built with the pack selected.
        ClearAllFilters(false);
        GetStoreBanksColumn().SetSelectedItems({mSelectedPackName}, false);
        filterResultList(true, true);
        UpdatePackState();
        return;
    }
    if (!any && mPackState != kPackNone)
        filterResultList(true, true);
}

// State machine -----------------------------------------------------------------------------

void SoundStoreController::SetPackState(int state)
{
    if (state == mPackState)
        return;
    const int old = mPackState;
    // Stored before the views are told, so a view that asks for the state during its call gets the
    // new one.
    mPackState = state;
    if (mPanel != nullptr)
    {
        // The panel's download display lasts through kPackOnDisk: going 1, 2, 3, 7 sends 1 on
        // entering 2, nothing on entering 3, and 0 on leaving 3.
        if ((old == kPackDownloading && state != kPackOnDisk) || old == kPackOnDisk)
            mPanel->PackDownloading(0);
        else if (state == kPackDownloading)
            mPanel->PackDownloading(1);
    }
    if (mDetails != nullptr)
        mDetails->ShowStatus(state);
    // States 1, 2, 3 and 7 all map to kActionInstall, so the button is set once for that whole
    // stretch and changes again only for kPackInstalled or kPackNone.
    const int button = state == kPackNone ? kActionNone : (state == kPackInstalled ? kActionHidden : kActionInstall);
    if (button != mActionButtonState)
    {
        mActionButtonState = button;
        if (mDetails != nullptr)
            mDetails->SetActionButtonState(button);
    }
}

void SoundStoreController::UpdatePackState()
{
    // One call passes through several states: a selected pack whose content is present goes 1, 3,
    // 7, and on to 8 if it is installed. The loop stops where something outside must happen first,
    // such as a download or an install request.
    for (;;)
    {
        switch (mPackState)
        {
        case kPackSelected:
            if (!IsPackContentAvailable())
            {
                StartPackDownload(1);
                return;
            }
            SetPackState(kPackOnDisk);
            break;
        case kPackOnDisk:
            SetPackState(kPackInstallable);
            break;
        case kPackInstallable:
            if (!IsPackInstalled())
            {
                if (mInstallRequested)
                    InstallCurrentPack();
                return;
            }
            // The test pack counts as installed while its content stays in the temporary directory.
            if (mSelectedPack.name != kTestPackName && HasDownloadedContent())
            {
                const fs::path download = DownloadFolder();
                std::error_code error;
                for (const fs::path& leftover :
                     {download / "Presets", download / "Samples", download / "Shared" / mSelectedPack.name})
                    if (fs::exists(leftover, error))
                        fs::remove_all(leftover, error);
                // Called after the downloaded copies are deleted, so that it works on the files
                // that remain.
                removeMissingPresets();
            }
            SetPackState(kPackInstalled);
            mInstallRequested = false;
            return;
        default:
            return;
        }
    }
}

void SoundStoreController::StartPackDownload(int budget)
{
    VLOG("timing", kLogNotice, "[SoundStore] Download starting...");
    mDownloadBudget = budget;
    // These cases cannot succeed by trying again, so the install request is dropped and no retry
    // is set. The name is checked because packs use it as a folder name.
    if (mSelectedPack.productId == 0 || !mServices.requestPackDownload || !IsPlainPackName(mSelectedPack.name))
    {
        mInstallRequested = false;
        return;
    }
    EnsureStoreTempDirectory();
    const std::string destination = DownloadFolder().generic_string();
    if (mServices.requestPackDownload(mSelectedPack.productId, destination))
    {
        SetPackState(kPackDownloading);
        return;
    }
    // The state is still kPackSelected here, which timer 3 requires. A budget of 1 gives two
    // attempts: the first refusal leaves 0 and starts the timer, the second finds 0 and stops.
    const int left = mDownloadBudget;
    mDownloadBudget = left - 1;
    if (left > 0)
        mStoreTimers->startTimer(3, 500);
}

void SoundStoreController::OnDownloadDone(std::int32_t productId, bool ok)
{
    if (productId == 0)
        return;
    // The user may have moved to another pack during the download. The presets are then still
    // added as hidden, but the state machine is left alone.
    const bool current = productId == mSelectedPack.productId;
    if (ok)
    {
        if (current)
            SetPackState(kPackOnDisk);
        AddPackPresetsToDB(productId, true);
        if (current)
            UpdatePackState();
        return;
    }
    // Back to kPackSelected without calling UpdatePackState, so a failed download is not started
    // again from here.
    if (current)
        SetPackState(kPackSelected);
    mInstallRequested = false;
}

void SoundStoreController::OnDownloadState(int state, bool flag, const std::string& first, const std::string& second)
{
    // Only kept for GetDownloadState; the pack state does not follow it.
    mDownloadState = {state, flag, first, second};
    VLOG("internal", kLogNotice, "[SoundStore] download state ", state);
}

bool SoundStoreController::ShowStoreMessage(int flag, std::int32_t instrumentIndex, const std::string& url,
                                            const std::vector<std::string>& urls)
{
    // A web container is optional, but without a browser nothing can be shown and the caller gets
    // false.
    if (flag != 0 || instrumentIndex != GetProductInstrumentIndex() || mWebView.browser == nullptr)
        return false;
    mWebView.browser->LoadUrl(url, urls);
    if (mWebView.container != nullptr)
        mWebView.container->OpenComponent(std::string());
    return true;
}

void SoundStoreController::RefreshStore(bool ok)
{
    if (!mStoreOpen)
        return;
    if (mPackState != kPackNone)
    {
        // The rows may have changed since the pack was selected, so the details are read again
        // before the state machine moves on.
        InitCurrentPresetPackInfo();
        if (mDetails != nullptr)
            mDetails->ShowPack(mSelectedPack);
    }
    PurchasablePacksController& packs = GetStoreBanksColumn();
    if (ok && packs.GetSelectedItems().empty())
    {
        const std::vector<std::string> items = packs.GetItems();
        packs.SetSelectedItems(items.empty() ? std::vector<std::string>{} : std::vector<std::string>{items.front()},
                               false);
    }
    else if (ok && mPackState != kPackNone)
        UpdatePackState();
    else if (!ok)
    {
        // With a budget of 1, a failure starts one retry after 2000 ms; that one runs with 0, and
        // a further failure sets no timer.
        const int left = mSyncBudget;
        mSyncBudget = left - 1;
        if (left > 0)
            mStoreTimers->startTimer(4, 2000);
    }
}

void SoundStoreController::RequestSynchronisation(int budget)
{
    mSyncBudget = budget;
    // A service that is not set counts as a failed synchronisation and uses up the same budget.
    if (!mServices.requestSynchronisation || !mServices.requestSynchronisation())
        RefreshStore(false);
}

// Result list while the store is open --------------------------------------------------------

std::string SoundStoreController::GetBaseCondition(bool columnItems)
{
    const std::string plain = PresetBrowserController::GetBaseCondition(columnItems);
    if (!mStoreOpen || columnItems)
        return plain;
    std::error_code error;
    if (mTemporaryDirectory.empty() || !fs::exists(mTemporaryDirectory, error))
        return plain;
    // canonical fails on a path that does not exist, hence the check above. It resolves links, so
    // the prefix is the directory's real path.
    const fs::path canonical = fs::canonical(mTemporaryDirectory, error);
    if (error)
    {
        VLOG("init", kLogError, "SoundStoreController: temporary directory error: ", error.message());
        return plain;
    }
    // Presets under the temporary directory are listed although they are hidden. The closing "/"
    // keeps out siblings such as the ".sound" folder: /t/a_b gives LIKE '/t/a\_b/%'.
    return "(pi.hide_in_browser = 0 OR pi.file_path LIKE '" + LikePrefix(canonical.generic_string() + "/")
        + "%' ESCAPE '\\')";
}

} // namespace Velmora::JuceVelmoraLib
