// Browser commands from hardware controls and MIDI, and the texts of the hardware display.

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "basictools/clog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Velmora::JuceVelmoraLib {

// Turns the normalised value of an endless encoder into a direction. The value is scaled back to a
// MIDI position from 0 to 127 and compared with the centre 64: 0.51 gives 64.77, rounded to 65, so
// 1; 0.49 gives 62, so -1; 0.5 gives 63.5, which std::lround takes to 64, so 0.
std::optional<int> BrowserEncoderStep(float value)
{
    // The rest value and 0 give no step at all, which a caller can tell apart from the 0 of a
    // centred encoder.
    if (value == kEncoderRestValue || value == 0.0f)
        return std::nullopt;
    const long position = std::lround(static_cast<double>(value) * 127.0);
    return position > 64 ? 1 : position < 64 ? -1 : 0;
}

// Common end of the load paths in these commands: the mLoadPreset hook replaces the manager's
// loader when it is set. Callers make sure that one of the two exists, because mManager is used
// here without a test. The read option reaches the loader as a bool and the hook not at all. A
// code of 0 means accepted; any other code is logged, shown by the toolbar and returned.
int PresetBrowserController::StartLoad(std::int32_t slot, const std::string& path, std::int32_t readOption)
{
    int code = 0;
    if (mLoadPreset)
        code = mLoadPreset(slot, path, mMultiMode);
    else
    {
        PresetLoader& loader = mManager->mPresetLoader;
        code = loader.InitPresetToLoad(slot, path, mMultiMode, mInstrumentIndex, readOption != 0, false);
        // A preset ready at once is handed over without waiting for the loader's timer.
        const PresetDataId& pending = loader.GetPendingPreset().mId;
        // Both the name and the pack must be filled in before the pending preset counts as ready;
        // otherwise the loader is left to its own timer.
        if (code == 0 && !pending.mName.empty() && !pending.mPack.empty())
            loader.timerCallback();
    }
    if (code != 0)
        VLOG("preset", kLogWarning, "Load of ", path, " refused with code ", code);
    if (BrowserToolbar* toolbar = Toolbar())
        toolbar->ShowLoadResult(code);
    return code;
}

// Makes a row of the result list the current preset and loads it into slot 0. A true result says
// that the load was handed on, not that it was accepted: the code of StartLoad goes to the log and
// the toolbar. Rows out of range and rows without a path change nothing.
bool PresetBrowserController::LoadResultRow(std::int32_t row)
{
    if (mModel == nullptr || row < 0 || row >= static_cast<std::int32_t>(mModel->mResultRows.size()))
        return false;
    const PresetResultRow result = mModel->mResultRows[static_cast<size_t>(row)];
    if (result.path.empty())
        return false;
    mModel->SetCurrentPreset(result.id, result.path, row);
    // In playlist mode the row number is also the playlist entry, which FillDisplayRows later uses
    // to find the selected row again.
    if (mPlaylistMode)
        mPlaylistsColumn.mSelectedEntry = row;
    if (PresetBrowserScreen* browser = Screen())
        browser->SetSelectedRow(row);
    // Without a hook or a manager the selection above still moves, but nothing is loaded and the
    // result is false.
    if (!mLoadPreset && mManager == nullptr)
        return false;
    StartLoad(0, mModel->mCurrentPresetPath, 1);
    return true;
}

bool PresetBrowserController::LoadPresetFile(std::int32_t slot, const std::string& path)
{
    return LoadPresetFile(slot, path, 1);
}

// Loads a file by path, outside the result list. An empty path is refused for slot 0 and passed on
// for the other slots. The result tells whether a load was started, as in LoadResultRow.
bool PresetBrowserController::LoadPresetFile(std::int32_t slot, const std::string& path, std::int32_t readOption)
{
    if (slot == 0 && path.empty())
        return false;
    // While preset information is being edited, a load would replace the preset under the edit, so
    // it is refused before anything else happens.
    if (mManager != nullptr && mManager->mInfoEditFlag)
    {
        VLOG("preset", kLogWarning, "Do not load the preset when we changed its info through the info panel");
        return false;
    }
    std::string file = path;
    std::error_code error;
    if (!file.empty() && !std::filesystem::exists(file, error) && mModel != nullptr)
    {
        // A path relative to the presets folder (the database's folder) begins with its
        // separator.
        const std::string& databasePath = mModel->mDatabasePath;
        // The stored path keeps its leading separator, so plain joining is enough: with the
        // database "/data/Presets/p.db" the path "/Halx/User/A" becomes
        // "/data/Presets/Halx/User/A".
        file = databasePath.substr(0, databasePath.find_last_of('/')) + file;
    }
    if (!mLoadPreset && mManager == nullptr)
        return false;
    StartLoad(slot, file, readOption);
    return true;
}

// Switches the list to the selected playlist. A playlist has to be selected first, because
// filterResultList derives the mode again from mSelectedPlaylist and would switch it off when that
// is -1.
void PresetBrowserController::EnterPlaylistMode()
{
    mPlaylistMode = true;
    // While this flag is set, SetCategory does not switch playlist mode off and SetMultiMode does
    // not query the list, so the whole change costs one query at the end.
    mModeSwitchInProgress = true;
    if (mInstrumentCategory != 0)
        SetCategory(0);
    if (mMultiMode != 0)
        SetMultiMode(0);
    mModeSwitchInProgress = false;
    filterResultList(true, true);
}

// Selects a playlist by its idx, not by its place among the existing playlists. With the idx
// values 0, 2 and 3, position 1 gives false and leaves the selection as it was.
bool PresetBrowserController::SelectPlaylistViaCC(std::int32_t position)
{
    ReportUsage("Playlist", "SelectPlaylistViaCC");
    const std::vector<PlaylistSummary> playlists = GetPlaylists();
    if (std::none_of(playlists.begin(), playlists.end(),
                     [&](const PlaylistSummary& playlist) { return playlist.idx == position; }))
        return false;
    SelectPlaylist(position);
    EnterPlaylistMode();
    return true;
}

// Loads an entry of the shown playlist, or of playlist 0 when none is shown. The result is true as
// soon as any playlist exists, even if the entry is out of range and LoadResultRow refuses it.
bool PresetBrowserController::SelectPresetViaCC(std::int32_t entry)
{
    ReportUsage("Playlist", "SelectPresetViaCC");
    if (GetPlaylists().empty())
        return false;
    // The order matters: selecting the playlist and entering its mode fill the result rows that
    // the entry number then indexes.
    SelectPlaylist(mShownPlaylist != -1 ? mShownPlaylist : 0);
    EnterPlaylistMode();
    LoadResultRow(entry);
    return true;
}

// Moves the browse position without loading anything and returns the row's names for the display.
// It goes round at both ends and passes over rows without a name; a step of 0 reports the row it
// stands on. With no model or no rows the names stay empty.
BrowsedRow PresetBrowserController::StepBrowsePosition(std::int32_t step)
{
    BrowsedRow browsed;
    if (mModel == nullptr)
        return browsed;
    std::int32_t start = mModel->mBrowsePosition;
    // A negative position means that no browsing is under way, so the walk starts at the current
    // preset, or at the first row if that preset is not listed.
    if (start < 0)
        start = std::max(0, FindResultRow(mModel->mCurrentPreset, mModel->mCurrentRow));
    const auto count = static_cast<std::int32_t>(mModel->mResultRows.size());
    if (count == 0)
        return browsed;
    for (std::int32_t i = 1; i <= count; ++i)
    {
        // The second addition and modulo keep the index in range for negative steps and for a
        // start beyond a list that has become shorter. With 3 rows, start 0 and step -7, the inner
        // remainder is -1 and the index 2.
        const std::int32_t index = ((count + step * i + start) % count + count) % count;
        mModel->mBrowsePosition = index;
        const PresetResultRow& row = mModel->mResultRows[static_cast<size_t>(index)];
        browsed.name = row.id.mName;
        browsed.instrumentName = GetInstrumentName(static_cast<std::uint32_t>(row.id.mInstrumentIndex));
        if (!browsed.name.empty())
            break;
    }
    if (PresetBrowserScreen* browser = Screen())
        browser->FocusResultRow(mModel->mBrowsePosition);
    return browsed;
}

// Shows the new row at once and leaves the load to timer 1, whose callback reads the browse
// position set here.
void PresetBrowserController::ScheduleRefresh(std::int32_t step)
{
    StepBrowsePosition(step);
    // Steps less than a second apart postpone the load: only the last row is loaded.
    mTimers->stopTimer(1);
    mTimers->startTimer(1, 1000);
}

// Steps on the press; the release does no more than clear the held state. HardwareNextPreset
// mirrors it.
void PresetBrowserController::HardwarePreviousPreset(bool pressed)
{
    mPreviousHeld = pressed;
    if (pressed)
        ScheduleRefresh(-1);
}

void PresetBrowserController::HardwareNextPreset(bool pressed)
{
    mNextHeld = pressed;
    if (pressed)
        ScheduleRefresh(1);
}

void PresetBrowserController::SetControllerTabState(std::int32_t tab, bool pressed)
{
    if (tab == 0)
        mTab0Held = pressed;
    else if (tab == 1)
        mTab1Held = pressed;
    else if (tab == 2)
        mTab2Held = pressed;
}

// The pointers lead into mCategoryEntries itself, so a highlight set through them is kept in the
// controller.
std::vector<CategoryEntry*> PresetBrowserController::GetAvailableCategories()
{
    std::vector<CategoryEntry*> entries;
    for (CategoryEntry& entry : mCategoryEntries)
        if (entry.available)
            entries.push_back(&entry);
    return entries;
}

// Builds the flat list that the encoder walks: the available category buttons first, then the
// available rows of each navigable column. The cursor is found again from the highlights at every
// call, so no index has to survive a change of the columns. It is 0 when nothing is highlighted.
void PresetBrowserController::CollectHardwareBrowseItems(std::vector<HardwareBrowseItem>& items, std::int32_t& cursor)
{
    items.clear();
    cursor = 0;
    for (CategoryEntry* entry : GetAvailableCategories())
    {
        if (entry->highlighted)
            cursor = static_cast<std::int32_t>(items.size());
        items.push_back({entry, nullptr, -1});
    }
    for (SmartFilledController* column : GetNavigableColumns())
    {
        const std::int32_t highlighted = column->GetHighlightedIndex();
        for (std::int32_t index : column->GetAvailableIndices())
        {
            // A highlighted row that is no longer available hands the cursor to the next available
            // one: with the rows 2, 5 and 9 and the highlight on 4, it goes to 5. The test for 0
            // keeps a position that was already found.
            if (highlighted != -1 && cursor == 0 && index >= highlighted)
                cursor = static_cast<std::int32_t>(items.size());
            items.push_back({nullptr, column, index});
        }
    }
}

// For a column the name comes from its highlighted row, not from the index in the item, so
// Highlight has to run before this gives the text of a newly chosen row. Without a valid highlight
// the name stays empty and the item counts as not selected.
FilterItemDescription PresetBrowserController::Describe(const HardwareBrowseItem& item) const
{
    FilterItemDescription description;
    if (item.column != nullptr)
    {
        const std::vector<std::string> names = item.column->GetItems();
        const std::int32_t highlighted = item.column->GetHighlightedIndex();
        if (highlighted >= 0 && highlighted < static_cast<std::int32_t>(names.size()))
            description.itemName = names[static_cast<size_t>(highlighted)];
        description.columnTitle = item.column->GetTitle();
        const std::vector<std::string> selected = item.column->GetSelectedItems();
        description.selected = !description.itemName.empty()
            && std::find(selected.begin(), selected.end(), description.itemName) != selected.end();
    }
    else if (item.entry != nullptr)
    {
        description.itemName = item.entry->name;
        description.columnTitle = item.entry->group;
        description.selected = item.entry->button != nullptr && item.entry->button->GetToggleState();
    }
    return description;
}

// Moves the cursor mark of one item. Switching off any row of a column clears the highlight of the
// whole column, whichever row carried it.
void PresetBrowserController::Highlight(const HardwareBrowseItem& item, bool on)
{
    if (item.column != nullptr)
        item.column->SetHighlightedIndex(on ? item.index : -1);
    else if (item.entry != nullptr && (on || item.entry->highlighted))
    {
        // Only a button that shows the cursor is told that it leaves.
        item.entry->highlighted = on;
        ShowCategoryButtonHighlight(*item.entry, on);
    }
}

// Without a screen the entry has no button; its highlighted flag is then the whole state, and
// hardware browsing still works with it.
void PresetBrowserController::ShowCategoryButtonHighlight(CategoryEntry& entry, bool on)
{
    if (entry.button == nullptr)
        return;
    entry.button->SetHighlighted(on);
    if (on)
        entry.button->NotifyMouseEnter();
    else
        entry.button->NotifyMouseExit();
    entry.button->RepaintButton();
}

// Moves the filter cursor and stops at the ends instead of going round: with 10 items, cursor 8
// and step 5, it stands on 9. A step of 0 shows the cursor where it is.
FilterItemDescription PresetBrowserController::BrowseFilterItems(std::int32_t step)
{
    std::vector<HardwareBrowseItem> items;
    std::int32_t cursor = 0;
    CollectHardwareBrowseItems(items, cursor);
    if (items.empty())
        return {};
    // Every highlight is cleared first, so that the next call of CollectHardwareBrowseItems finds
    // one cursor and not two.
    for (const HardwareBrowseItem& item : items)
        Highlight(item, false);
    const auto count = static_cast<std::int32_t>(items.size());
    const std::int32_t index = std::clamp(cursor + step, 0, count - 1);
    const HardwareBrowseItem& item = items[static_cast<size_t>(index)];
    Highlight(item, true);
    if (PresetBrowserScreen* browser = Screen(); browser != nullptr && item.column != nullptr)
    {
        int itemY = 0;
        int itemHeight = 0;
        int visibleX = 0;
        int visibleY = 0;
        SmartFilledView* view = item.column->GetView();
        // Scrolling needs both the row's bounds and the position of the visible area; if either is
        // unavailable the cursor still moves and the view stays where it is.
        if (view != nullptr && view->GetItemBounds(item.index, itemY, itemHeight)
            && browser->GetFilterViewPosition(visibleX, visibleY))
            browser->AutoScrollFilterArea(-visibleX, itemY - visibleY, 2 * itemHeight, 10000);
    }
    // The playlists column is shown just while the cursor is inside it.
    mPlaylistsColumn.SetShown(item.column == &mPlaylistsColumn);
    return Describe(item);
}

// Selects or deselects the item under the cursor. A release changes nothing and returns the
// description alone.
FilterItemDescription PresetBrowserController::ToggleFilterItem(bool pressed)
{
    std::vector<HardwareBrowseItem> items;
    std::int32_t cursor = 0;
    CollectHardwareBrowseItems(items, cursor);
    if (cursor < 0 || cursor >= static_cast<std::int32_t>(items.size()))
        return {};
    // A copy, not a reference: the items are collected anew further down, and the old item is
    // still needed then to take its highlight away.
    const HardwareBrowseItem item = items[static_cast<size_t>(cursor)];
    FilterItemDescription description = Describe(item);
    if (!pressed)
        return description;
    const bool on = !description.selected;
    description.selected = on;
    // Types, instruments and packs hold one choice when set from the hardware, so the old
    // selection goes before the new row is toggled on. Other columns can gather several.
    if (on && (item.column == &mTypesColumn || item.column == &mInstrumentsColumn || item.column == &mBanksColumn))
        item.column->ClearSelection(false);
    if (item.column != nullptr)
        item.column->ToggleHighlightedItem();
    else if (item.entry->button != nullptr)
    {
        item.entry->button->SetHighlighted(false);
        item.entry->button->RepaintButton();
    }
    Highlight(item, true);
    OnColumnSelectionChanged(item.column);
    if (item.entry != nullptr)
    {
        // Category 0 stands for all sounds, so the search text and the pack selection go with it.
        if (item.entry->category == 0)
        {
            mSearchText.clear();
            if (PresetBrowserScreen* browser = Screen())
                browser->ClearSearchBar();
            mBanksColumn.ClearSelection(false);
        }
        // Deselecting a category returns to category 0 instead of leaving the browser without one.
        SetCategory(on ? item.entry->category : 0);
        // A new category changes which rows are available. The items are collected again and the
        // cursor jumps to the first column row, so that the next turn of the encoder refines the
        // category. The first item of the list keeps the cursor.
        if (on && cursor != 0)
        {
            CollectHardwareBrowseItems(items, cursor);
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].column != nullptr)
                {
                    Highlight(item, false);
                    Highlight(items[i], true);
                    return Describe(items[i]);
                }
        }
    }
    return description;
}

// Jumps from group to group. The first call after the preset list had the focus just shows the
// cursor; later calls go to the first item of the next group, and from the last group back to the
// start.
FilterItemDescription PresetBrowserController::FocusFilterColumns()
{
    std::vector<HardwareBrowseItem> items;
    std::int32_t cursor = 0;
    CollectHardwareBrowseItems(items, cursor);
    if (!mFilterFocus)
    {
        mFilterFocus = true;
        return BrowseFilterItems(0);
    }
    if (items.empty())
        return {};
    const HardwareBrowseItem& current = items[static_cast<size_t>(std::clamp<std::int32_t>(cursor, 0,
                                                                             static_cast<std::int32_t>(items.size()) - 1))];
    // Rows belong together through their column, while each category counts by its own button.
    // Without a screen the buttons are null and the categories form a single group.
    const auto owner = [](const HardwareBrowseItem& item) -> const void* {
        return item.column != nullptr ? static_cast<const void*>(item.column) : item.entry != nullptr ? item.entry->button : nullptr;
    };
    for (size_t i = static_cast<size_t>(cursor) + 1; i < items.size(); ++i)
        if (owner(items[i]) != owner(current) || (items[i].entry != nullptr) != (current.entry != nullptr))
            return BrowseFilterItems(static_cast<std::int32_t>(i) - cursor);
    return BrowseFilterItems(-cursor);
}

// Hands the encoder back to the preset list. The next FocusFilterColumns therefore starts by
// showing its cursor again instead of jumping on.
BrowsedRow PresetBrowserController::FocusPresetList()
{
    mFilterFocus = false;
    return StepBrowsePosition(0);
}

// Applies one of the fixed filter sets of the hardware's category keys. Search, packs, sound
// design expression and sort order are reset first, so the outcome does not depend on earlier
// filters. An unknown choice keeps the category but still gets this reset; the result is true in
// every case.
bool PresetBrowserController::SelectHardwareCategory(unsigned choice)
{
    mBanksColumn.ClearSelection(false);
    mSearchText.clear();
    mSoundDesignExpression.clear();
    mPrimarySortKey = kSortFeatured;
    mPrimaryDescending = false;
    mSecondarySortKey = kSortType;
    mSecondaryDescending = false;
    if (PresetBrowserScreen* browser = Screen())
    {
        browser->ClearSearchBar();
        browser->ResetColumnOptions();
    }
    // The instruments offered for the keyboard categories: the catalogue's piano instruments.
    std::vector<std::string> pianos;
    for (std::uint32_t i = 1; i < kInstrumentCatalogueSize; ++i)
        if (GetInstrumentCategory(i) == 2 && GetInstrumentVersionNumber(i) != 0)
            pianos.push_back(GetInstrumentName(i));
    // Takes at most as many instruments as the catalogue gave, so a shorter list is no error.
    // Choice 1 selects two of them and choice 2 four.
    const auto firstPianos = [&](size_t count) {
        return std::vector<std::string>(pianos.begin(), pianos.begin() + static_cast<long>(std::min(count, pianos.size())));
    };
    switch (choice)
    {
    case 0: SetCategory(0); break;
    case 1:
    case 2:
        SetCategory(2);
        mInstrumentsColumn.SetShown(true);
        mInstrumentsColumn.SetSelectedItems(firstPianos(choice == 1 ? 2 : 4), false);
        break;
    case 3:
        SetCategory(3);
        mInstrumentsColumn.SetShown(true);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    {
        // Indexed by choice minus 4: choice 4 selects Pad and Strings, choice 8 selects Keys. A
        // new entry here needs its own case label above.
        static const std::vector<std::vector<std::string>> types = {
            {"Pad", "Strings"}, {"Bass"}, {"Lead"}, {"Sequence"}, {"Keys"}};
        SetCategory(1);
        mTypesColumn.SetShown(true);
        mTypesColumn.SetSelectedItems(types[choice - 4], false);
        break;
    }
    case 9: SetCategory(4); break;
    default: break;
    }
    // This call also queries the list with the filters set above, so it has to come before row 0
    // is loaded; otherwise the first row of the old list would be loaded.
    SetPlaylistMode(false);
    if (mInstrumentCategory != 0)
        LoadResultRow(0);
    return true;
}

std::string PresetBrowserController::GetDisplayTitle(const std::string& text) const
{
    return DisplayTitle(text, mMultiMode);
}

// Builds the first display line, at most 15 characters including the part prefix: "Grand Piano X"
// with multi mode 2 gives "Part2 Grand Pia". An empty text becomes "Preset".
std::string PresetBrowserController::DisplayTitle(const std::string& text, std::int32_t multiMode)
{
    std::string title = text.empty() ? "Preset" : text;
    if (multiMode != 0)
        title = "Part" + std::to_string(multiMode) + " " + title;
    if (title.size() > 15)
        title.resize(15);
    return title;
}

std::string PresetBrowserController::GetPresetDisplayName(unsigned part) const
{
    return PresetDisplayName(mManager, mInstrumentIndex, mMultiMode, part);
}

// Builds the two display lines of a loaded preset. Part 0 describes the whole preset, part n the
// slot n - 1. A part without a slot, an empty name and a missing manager all end in "Browse to
// load". The prefix in the title follows multiMode, not part.
std::string PresetBrowserController::PresetDisplayName(const IPresetManager* manager, std::int32_t instrumentIndex,
                                                       std::int32_t multiMode, unsigned part)
{
    std::string title;
    std::string name;
    bool named = true;
    if (manager != nullptr)
    {
        const PresetData& edited = manager->mState.mPreset;
        const std::vector<PresetDataId>& slots = edited.mSlots;
        if (part != 0)
        {
            if (part - 1 < slots.size())
            {
                title = GetInstrumentName(static_cast<std::uint32_t>(slots[part - 1].mInstrumentIndex));
                name = slots[part - 1].mName;
            }
            else
                named = false;
        }
        else
        {
            // For a single preset of this instrument the title names the instrument in its first
            // slot, while the name below stays that of the whole preset.
            const PresetDataId& shown = instrumentIndex == kSonariumInstrumentIndex && edited.mId.mMode == 0
                    && !slots.empty()
                ? slots[0]
                : edited.mId;
            title = GetInstrumentName(static_cast<std::uint32_t>(shown.mInstrumentIndex));
            name = edited.mId.mName;
        }
    }
    std::string line;
    if (!named || name.empty())
        line = "Browse to load";
    else if (name == "New Multi")
        line = "Multi in progress";
    else
        line = "*" + name;
    return DisplayTitle(title, multiMode) + ":\n" + line;
}

// Text for a row that is being browsed; the star marks the name that is already loaded. In multi
// mode the comparison is with the slot of the part, so mode 2 looks at slot 1, and with the whole
// preset if that slot does not exist.
std::string PresetBrowserController::FormatBrowseDisplay(const BrowsedRow& row) const
{
    std::string loaded;
    if (mManager != nullptr)
    {
        const PresetData& edited = mManager->mState.mPreset;
        loaded = mMultiMode != 0 && static_cast<size_t>(mMultiMode - 1) < edited.mSlots.size()
            ? edited.mSlots[static_cast<size_t>(mMultiMode - 1)].mName
            : edited.mId.mName;
    }
    return GetDisplayTitle(row.instrumentName) + ":\n" + (row.name == loaded ? "*" : "") + row.name;
}

// Chooses a part, or the whole preset with 0, and returns the display text. For a single preset,
// part 1 is the preset itself, part 2 first converts it to a multi, and other parts are refused.
// Without a manager the result is true and the text is left as it was.
bool PresetBrowserController::SelectPartOrLive(std::int32_t part, std::string& text)
{
    if (mManager == nullptr)
        return true;
    ReportUsage("HW", "Select Part/Live");
    if (mManager->mState.mPreset.mId.mMode != 0)
        SetMultiMode(part);
    else if (part == 1)
        part = 0;
    else if (part == 2)
    {
        mManager->ConvertSingleToMulti();
        SetMultiMode(2);
    }
    else if (part != 0)
        return false;
    text = GetPresetDisplayName(static_cast<unsigned>(std::max(part, 0)));
    return true;
}

// Brings the browser in line with the preset the manager holds, for instance after a load from
// elsewhere. With skipLookup the model stays as it is and just the screen and the toolbar are
// refreshed.
void PresetBrowserController::SelectCurrentPresetInList(bool skipLookup)
{
    if (!skipLookup && mManager != nullptr && mModel != nullptr)
    {
        const PresetDataId& id = mManager->mState.mPreset.mId;
        const std::string path = GetPresetFilePath(id);
        std::int32_t row = -1;
        for (size_t i = 0; i < mModel->mResultRows.size(); ++i)
            if (mModel->mResultRows[i].path == path)
            {
                row = static_cast<std::int32_t>(i);
                break;
            }
        // A preset without an instrument or a file leaves the former current preset in place. One
        // that the filters hide is still taken over, with row -1.
        if (id.mInstrumentIndex != 0 && !path.empty())
        {
            mModel->mCurrentPreset = id;
            mModel->mCurrentPresetPath = path;
            mModel->mCurrentRow = row;
            // Ends any browsing, so the next step starts from this preset.
            mModel->mBrowsePosition = -1;
        }
    }
    if (PresetBrowserScreen* browser = Screen())
    {
        browser->ShowCurrentPreset();
        browser->EmitSearchText("");
    }
    if (BrowserToolbar* toolbar = Toolbar())
        toolbar->RefreshPresetDisplay();
}

// Makes room for all presets of the instrument before the rows are filled, with five to spare. The
// capacity is never reduced here.
void PresetBrowserController::ReserveResultRows()
{
    if (mModel == nullptr)
        return;
    const std::uint64_t wanted = CountInstrumentPresets() + 5;
    if (mModel->mResultRows.capacity() < wanted)
        mModel->mResultRows.reserve(static_cast<size_t>(wanted));
}

// Builds one display row for each result row in the same order, so an index is valid in both
// lists. The return value is the row to select, or -1 for none.
std::int32_t PresetBrowserController::FillDisplayRows(SRows<SBrowserRow>& rows, bool playlistMode,
                                                      bool restoreSelection)
{
    rows.mRows.clear();
    if (mModel == nullptr)
        return -1;
    // The detail column is the one of the two column types that is not the name column.
    const std::int32_t kind = mPrimarySortKey == kSortName || mPrimarySortKey == kSortFeatured ? mSecondarySortKey
                                                                                                : mPrimarySortKey;
    const auto& variations = InstrumentVariationTable();
    rows.mRows.reserve(mModel->mResultRows.size());
    for (const PresetResultRow& result : mModel->mResultRows)
    {
        const PresetDataId& id = result.id;
        SBrowserRow& row = rows.mRows.emplace_back();
        row.name = id.mName;
        switch (kind)
        {
        case kSortDesigner: row.detail = id.mSoundDesigner; break;
        case kSortType: row.detail = id.mType; break;
        case kSortBank: row.detail = id.mPack; break;
        case kSortInstrument:
        {
            // An instrument that expands shows the name of its variation if the index lies within
            // the table, and otherwise the instrument's name. An instrument index of 0 or less
            // leaves the detail empty.
            const auto entry = variations.find(id.mInstrumentIndex);
            if (entry != variations.end() && entry->second.expands && id.mVariationIndex >= 0
                && static_cast<size_t>(id.mVariationIndex) < entry->second.variationNames.size())
                row.detail = entry->second.variationNames[static_cast<size_t>(id.mVariationIndex)];
            else if (id.mInstrumentIndex > 0)
                row.detail = GetInstrumentName(static_cast<std::uint32_t>(id.mInstrumentIndex));
            break;
        }
        default: break;
        }
        row.multi = id.mMode == 1 && id.mInstrumentIndex == kSonariumInstrumentIndex;
        row.favourite = id.mIsFavorite;
        row.featured = result.featured;
    }
    if (!restoreSelection)
        return -1;
    // In a playlist the entry number identifies the row; a search by path would stop at the first
    // of several slots that hold the same preset.
    if (playlistMode)
    {
        const std::int32_t entry = mPlaylistsColumn.mSelectedEntry;
        return entry >= 0 && static_cast<size_t>(entry) < rows.mRows.size() ? entry : -1;
    }
    const std::string path = GetPresetFilePath(mModel->mCurrentPreset);
    if (path.empty())
        return -1;
    for (size_t i = 0; i < mModel->mResultRows.size(); ++i)
        if (mModel->mResultRows[i].path == path)
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace Velmora::JuceVelmoraLib
