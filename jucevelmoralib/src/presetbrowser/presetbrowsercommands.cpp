// Browser commands from hardware controls and MIDI, and the texts of the hardware display.

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "basictools/clog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Velmora::JuceVelmoraLib {

std::optional<int> BrowserEncoderStep(float value)
{
    if (value == kEncoderRestValue || value == 0.0f)
        return std::nullopt;
    const long position = std::lround(static_cast<double>(value) * 127.0);
    return position > 64 ? 1 : position < 64 ? -1 : 0;
}

bool PresetBrowserController::LoadResultRow(std::int32_t row)
{
    if (mModel == nullptr || row < 0 || row >= static_cast<std::int32_t>(mModel->mResultRows.size()))
        return false;
    const PresetResultRow result = mModel->mResultRows[static_cast<size_t>(row)];
    if (result.path.empty())
        return false;
    mModel->SetCurrentPreset(result.id, result.path, row);
    if (mPlaylistMode)
        mPlaylistsColumn.mSelectedEntry = row;
    if (!mLoadPreset)
        return false;
    const int code = mLoadPreset(0, mModel->mCurrentPresetPath, mMultiMode);
    if (code != 0)
        VLOG("preset", kLogWarning, "Load of ", mModel->mCurrentPresetPath, " refused with code ", code);
    return true;
}

bool PresetBrowserController::LoadPresetFile(std::int32_t slot, const std::string& path)
{
    if (slot == 0 && path.empty())
        return false;
    std::string file = path;
    std::error_code error;
    if (!file.empty() && !std::filesystem::exists(file, error) && mModel != nullptr)
    {
        // A path relative to the presets folder begins with its separator.
        const std::string& databasePath = mModel->mDatabasePath;
        file = databasePath.substr(0, databasePath.find_last_of('/')) + file;
    }
    if (!mLoadPreset)
        return false;
    mLoadPreset(slot, file, mMultiMode);
    return true;
}

void PresetBrowserController::EnterPlaylistMode()
{
    mPlaylistMode = true;
    mModeSwitchInProgress = true;
    if (mInstrumentCategory != 0)
        SetCategory(0);
    if (mMultiMode != 0)
        SetMultiMode(0);
    mModeSwitchInProgress = false;
    filterResultList(true, true);
}

bool PresetBrowserController::SelectPlaylistViaCC(std::int32_t position)
{
    const std::vector<PlaylistSummary> playlists = GetPlaylists();
    if (std::none_of(playlists.begin(), playlists.end(),
                     [&](const PlaylistSummary& playlist) { return playlist.idx == position; }))
        return false;
    SelectPlaylist(position);
    EnterPlaylistMode();
    return true;
}

bool PresetBrowserController::SelectPresetViaCC(std::int32_t entry)
{
    if (GetPlaylists().empty())
        return false;
    SelectPlaylist(mShownPlaylist != -1 ? mShownPlaylist : 0);
    EnterPlaylistMode();
    LoadResultRow(entry);
    return true;
}

BrowsedRow PresetBrowserController::StepBrowsePosition(std::int32_t step)
{
    BrowsedRow browsed;
    if (mModel == nullptr)
        return browsed;
    std::int32_t start = mModel->mBrowsePosition;
    if (start < 0)
        start = std::max(0, FindResultRow(mModel->mCurrentPreset, mModel->mCurrentRow));
    const auto count = static_cast<std::int32_t>(mModel->mResultRows.size());
    if (count == 0)
        return browsed;
    for (std::int32_t i = 1; i <= count; ++i)
    {
        const std::int32_t index = ((count + step * i + start) % count + count) % count;
        mModel->mBrowsePosition = index;
        const PresetResultRow& row = mModel->mResultRows[static_cast<size_t>(index)];
        browsed.name = row.id.mName;
        browsed.instrumentName = GetInstrumentName(static_cast<std::uint32_t>(row.id.mInstrumentIndex));
        if (!browsed.name.empty())
            break;
    }
    return browsed;
}

void PresetBrowserController::ScheduleRefresh(std::int32_t step)
{
    StepBrowsePosition(step);
    // Steps less than a second apart postpone the load: only the last row is loaded.
    mTimers->stopTimer(1);
    mTimers->startTimer(1, 1000);
}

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

std::vector<CategoryEntry*> PresetBrowserController::GetAvailableCategories()
{
    std::vector<CategoryEntry*> entries;
    for (CategoryEntry& entry : mCategoryEntries)
        if (entry.available)
            entries.push_back(&entry);
    return entries;
}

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
            if (highlighted != -1 && cursor == 0 && index >= highlighted)
                cursor = static_cast<std::int32_t>(items.size());
            items.push_back({nullptr, column, index});
        }
    }
}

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
        description.selected = item.entry->category == mInstrumentCategory && item.entry->category != 0;
    }
    return description;
}

void PresetBrowserController::Highlight(const HardwareBrowseItem& item, bool on)
{
    if (item.column != nullptr)
        item.column->SetHighlightedIndex(on ? item.index : -1);
    else if (item.entry != nullptr)
        item.entry->highlighted = on;
}

FilterItemDescription PresetBrowserController::BrowseFilterItems(std::int32_t step)
{
    std::vector<HardwareBrowseItem> items;
    std::int32_t cursor = 0;
    CollectHardwareBrowseItems(items, cursor);
    if (items.empty())
        return {};
    for (const HardwareBrowseItem& item : items)
        Highlight(item, false);
    const auto count = static_cast<std::int32_t>(items.size());
    const std::int32_t index = std::clamp(cursor + step, 0, count - 1);
    const HardwareBrowseItem& item = items[static_cast<size_t>(index)];
    Highlight(item, true);
    mPlaylistsColumn.SetShown(item.column == &mPlaylistsColumn);
    return Describe(item);
}

FilterItemDescription PresetBrowserController::ToggleFilterItem(bool pressed)
{
    std::vector<HardwareBrowseItem> items;
    std::int32_t cursor = 0;
    CollectHardwareBrowseItems(items, cursor);
    if (cursor < 0 || cursor >= static_cast<std::int32_t>(items.size()))
        return {};
    const HardwareBrowseItem item = items[static_cast<size_t>(cursor)];
    FilterItemDescription description = Describe(item);
    if (!pressed)
        return description;
    const bool on = !description.selected;
    description.selected = on;
    if (on && (item.column == &mTypesColumn || item.column == &mInstrumentsColumn || item.column == &mBanksColumn))
        item.column->ClearSelection(false);
    if (item.column != nullptr)
        item.column->ToggleHighlightedItem();
    Highlight(item, true);
    OnColumnSelectionChanged(item.column);
    if (item.entry != nullptr)
    {
        if (item.entry->category == 0)
        {
            mSearchText.clear();
            mBanksColumn.ClearSelection(false);
        }
        SetCategory(on ? item.entry->category : 0);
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
    const auto owner = [](const HardwareBrowseItem& item) -> const void* {
        return item.column != nullptr ? static_cast<const void*>(item.column) : item.entry != nullptr ? item.entry->button : nullptr;
    };
    for (size_t i = static_cast<size_t>(cursor) + 1; i < items.size(); ++i)
        if (owner(items[i]) != owner(current) || (items[i].entry != nullptr) != (current.entry != nullptr))
            return BrowseFilterItems(static_cast<std::int32_t>(i) - cursor);
    return BrowseFilterItems(-cursor);
}

BrowsedRow PresetBrowserController::FocusPresetList()
{
    mFilterFocus = false;
    return StepBrowsePosition(0);
}

bool PresetBrowserController::SelectHardwareCategory(unsigned choice)
{
    mBanksColumn.ClearSelection(false);
    mSearchText.clear();
    mPrimarySortKey = kSortFeatured;
    mPrimaryDescending = false;
    mSecondarySortKey = kSortType;
    mSecondaryDescending = false;
    // The instruments offered for the keyboard categories: the catalogue's piano instruments.
    std::vector<std::string> pianos;
    for (std::uint32_t i = 1; i < kInstrumentCatalogueSize; ++i)
        if (GetInstrumentCategory(i) == 2 && GetInstrumentVersionNumber(i) != 0)
            pianos.push_back(GetInstrumentName(i));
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
    SetPlaylistMode(false);
    if (mInstrumentCategory != 0)
        LoadResultRow(0);
    return true;
}

std::string PresetBrowserController::GetDisplayTitle(const std::string& text) const
{
    std::string title = text.empty() ? "Preset" : text;
    if (mMultiMode != 0)
        title = "Part" + std::to_string(mMultiMode) + " " + title;
    if (title.size() > 15)
        title.resize(15);
    return title;
}

std::string PresetBrowserController::GetPresetDisplayName(unsigned part) const
{
    std::string title;
    std::string name;
    bool named = true;
    if (mManager != nullptr)
    {
        const PresetData& edited = mManager->mState.mPreset;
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
            const PresetDataId& shown = mInstrumentIndex == kSonariumInstrumentIndex && edited.mId.mMode == 0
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
    return GetDisplayTitle(title) + ":\n" + line;
}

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

void PresetBrowserController::SelectCurrentPresetInList(bool skipLookup)
{
    if (skipLookup || mManager == nullptr || mModel == nullptr)
        return;
    const PresetDataId& id = mManager->mState.mPreset.mId;
    const std::string path = GetPresetFilePath(id);
    std::int32_t row = -1;
    for (size_t i = 0; i < mModel->mResultRows.size(); ++i)
        if (mModel->mResultRows[i].path == path)
        {
            row = static_cast<std::int32_t>(i);
            break;
        }
    if (id.mInstrumentIndex != 0 && !path.empty())
    {
        mModel->mCurrentPreset = id;
        mModel->mCurrentPresetPath = path;
        mModel->mCurrentRow = row;
        mModel->mBrowsePosition = -1;
    }
}

} // namespace Velmora::JuceVelmoraLib
