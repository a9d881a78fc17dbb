/*
 * Builds the SQL that lists a filter column's names, runs it through the owner's database and
 * keeps the names, the available subset and the selection. LoadItems fills the list and pushes it
 * to the view; selection changes update the set, refresh the view and, if asked, notify the owner.
 * BuildFilterClause goes the other way and turns the selected names into a condition on presets.
 * Configure has to come first, because the queries use its table, column and owner. The derived
 * controllers replace the queries and clauses for characteristics, playlists and purchasable
 * packs, and playlists also track a selected position.
 */
#include "jucevelmoralib/src/presetbrowser/smartfilledcontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <algorithm>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

// Gives one SQL parameter mark per value: a count of 3 gives "?,?,?". Zero gives an empty list, so
// the callers return early when nothing is selected.
std::string Placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

const char* OperatorText(std::int32_t op)
{
    // For other values nothing is put between column and value, so the condition value must then
    // carry its own operator.
    return op == 0 ? " = " : op == 1 ? " != " : "";
}

} // namespace

void SmartFilledController::Configure(const SmartFilledConfig& config, PresetBrowserController* owner)
{
    mTableName = config.tableName;
    mColumnName = config.columnName;
    mTitle = config.title;
    mConditionColumn = config.conditionColumn;
    mConditionValue = config.conditionValue;
    mConditionOperator = config.conditionOperator;
    mSortByName = config.sortByName;
    mMultiSelection = config.multiSelection;
    mOwner = owner;
}

std::string SmartFilledController::BuildItemsQuery(const std::string& joins, const std::string& where,
                                                   const std::string& alias)
{
    // The where text is appended as it stands and must bring its own WHERE; the condition then
    // continues it with AND. With an empty where, alias b, column kind, operator 1 and value 3,
    // the query gains " WHERE b.kind != 3". The value is not quoted or escaped here, so it must
    // already be valid SQL.
    std::string query = "SELECT DISTINCT " + alias + ".name FROM Preset_Id pi " + joins + where;
    if (!mConditionColumn.empty())
        query += (where.empty() ? " WHERE " : " AND ") + alias + "." + mConditionColumn
            + OperatorText(mConditionOperator) + mConditionValue;
    if (mSortByName)
        query += " ORDER BY LOWER(" + alias + ".name) ASC";
    return query;
}

// Adds its own ORDER BY, so the inner query must end without one: mSortByName has to be false
// here.
std::string SmartFilledController::BuildItemsQueryFactoryFirst(const std::string& joins, const std::string& where,
                                                               const std::string& alias)
{
    // Then the other factory banks by name, then the user banks by name.
    return BuildItemsQuery(joins, where, alias) + " ORDER BY " + alias + ".name == 'Factory' DESC, LOWER(" + alias
        + ".factory) DESC, LOWER(" + alias + ".name) ASC";
}

void SmartFilledController::LoadItems(const std::string& query)
{
    mItems.clear();
    if (mOwner != nullptr)
        mOwner->GetDatabase().execute(query, CollectTexts, &mItems);
    SetAvailableItems(mItems);
    if (mView != nullptr)
        mView->SetItems(mItems, 0);
    // Drops selected names that the new list lacks: items A and C with selection A and B leave
    // only A. The owner is not notified. erase returns the next iterator, which keeps the loop
    // valid.
    for (auto it = mSelectedItems.begin(); it != mSelectedItems.end();)
        it = std::find(mItems.begin(), mItems.end(), *it) == mItems.end() ? mSelectedItems.erase(it) : std::next(it);
}

void SmartFilledController::SetShown(bool shown)
{
    // The wish is stored even when there is no enabled view to apply it to.
    mShown = shown;
    if (mView != nullptr && mView->IsViewEnabled())
        mView->ShowColumn(shown);
}

void SmartFilledController::DeleteItem(const std::string& name)
{
    if (name == "Factory" || mOwner == nullptr)
        return;
    const std::vector<std::string> banks = mOwner->GetPackNames(2);
    // Only names in this pack list can be deleted; other names, like "Factory", end here or above
    // without any change.
    if (std::find(banks.begin(), banks.end(), name) == banks.end())
        return;
    if (!mOwner->DeleteUserPack(name, GetProductInstrumentIndex()))
        return;
    // Runs only after a successful delete: the owner's cleanup first, then the columns, and the
    // result list last.
    mOwner->RemoveUnusedPacksAndTypes(true);
    mOwner->UpdateSmartFilledControllers(true);
    mOwner->filterResultList(true, true);
}

std::vector<std::string> SmartFilledController::GetSelectedItems() const
{
    // The order is that of the set, not the order of clicking.
    return {mSelectedItems.begin(), mSelectedItems.end()};
}

void SmartFilledController::AddItem(const std::string& name)
{
    mAvailableItems.insert(name);
    mSelectedItems.insert(name);
    // The name must be in mItems before SetAvailableItems, which rebuilds the available set from
    // that list and so makes every item available again. There is no check for duplicates in
    // mItems, so the name should be new. The owner is not notified.
    mItems.push_back(name);
    SetAvailableItems(mItems);
    if (mView != nullptr)
        mView->SetItems(mItems, 0);
}

void SmartFilledController::RefreshView()
{
    if (mView != nullptr)
    {
        mView->SetItems(mItems, 0);
        mView->RefreshItems();
    }
}

void SmartFilledController::ClearSelection(bool notify)
{
    mSelectedItems.clear();
    RefreshView();
    if (notify)
        OnSelectionChanged();
}

void SmartFilledController::OnSelectionChanged()
{
    if (mOwner != nullptr)
        mOwner->OnColumnSelectionChanged(this);
}

void SmartFilledController::SetHighlightedIndex(std::int32_t index)
{
    const std::int32_t old = mHighlightedIndex;
    // Set before the updates, so a view that asks for the highlight while redrawing gets the new
    // one. Going from 2 to 5 updates items 2 and 5; going from 2 to -1 updates only item 2.
    mHighlightedIndex = index;
    if (old >= 0 && mView != nullptr)
        mView->UpdateItem(old);
    if (mHighlightedIndex >= 0 && mView != nullptr)
        mView->UpdateItem(mHighlightedIndex);
}

void SmartFilledController::ToggleHighlightedItem()
{
    // LoadItems can shorten the list without touching the highlight, so the index is checked at
    // each use.
    if (mHighlightedIndex < 0 || mHighlightedIndex >= static_cast<std::int32_t>(mItems.size()))
        return;
    ToggleItem(mItems[static_cast<size_t>(mHighlightedIndex)], false, false);
    if (mView != nullptr)
        mView->UpdateItem(mHighlightedIndex);
}

// Gives positions in mItems, in list order: items A, B, C with A and C available give 0 and 2.
std::vector<std::int32_t> SmartFilledController::GetAvailableIndices() const
{
    std::vector<std::int32_t> indices;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mAvailableItems.count(mItems[i]) != 0)
            indices.push_back(static_cast<std::int32_t>(i));
    return indices;
}

std::vector<std::string> SmartFilledController::SelectedKeys()
{
    std::vector<std::string> keys;
    if (mOwner == nullptr || mSelectedItems.empty())
        return keys;
    // The names are bound as parameters, so quotes in them are harmless; table, column and
    // condition are pasted in and must be valid SQL. One name can yield several keys if several
    // rows share it.
    std::string sql = "SELECT key_id FROM " + mTableName + " WHERE name IN (" + Placeholders(mSelectedItems.size()) + ")";
    if (!mConditionColumn.empty())
        sql += " AND " + mConditionColumn + " = " + mConditionValue;
    mOwner->GetDatabase().execute(sql, SqlParams(mSelectedItems.begin(), mSelectedItems.end()), CollectTexts, &keys);
    return keys;
}

void SmartFilledController::BuildFilterClause(const std::string& separator, std::string& where, std::string& /*joins*/)
{
    where.clear();
    if (mSelectedItems.empty() && mConditionColumn.empty())
        return;
    // With column type_key, separator " OR " and keys 3 and 7 the clause becomes "(type_key=3 OR
    // type_key=7)". The opening bracket is added with the first key, so without keys the clause
    // stays empty and sets no condition. atoll lets only a number through.
    for (const std::string& key : SelectedKeys())
        where += (where.empty() ? "(" : separator) + mColumnName + "=" + std::to_string(std::atoll(key.c_str()));
    if (!where.empty())
        where += ")";
}

void SmartFilledController::ToggleItem(const std::string& name, bool additive, bool notify)
{
    if (mSelectedItems.count(name) == 0)
    {
        // Only a plain click in a single-selection column replaces the selection: with A selected,
        // clicking B leaves B. With additive or multi-selection both stay. Clicking a selected
        // name removes just that name.
        if (!additive && !mMultiSelection)
            mSelectedItems.clear();
        mSelectedItems.insert(name);
    }
    else
        mSelectedItems.erase(name);
    RefreshView();
    if (notify)
        OnSelectionChanged();
}

void SmartFilledController::SetSelectedItems(const std::vector<std::string>& names, bool notify)
{
    // Names are not checked against mItems; the next LoadItems removes those not in its list.
    mSelectedItems = {names.begin(), names.end()};
    RefreshView();
    if (notify)
        OnSelectionChanged();
}

void SmartFilledController::SetAvailableItems(const std::vector<std::string>& names)
{
    // Changes only which items count as matching; mItems keeps its names and order.
    mAvailableItems = {names.begin(), names.end()};
    RefreshView();
}

std::string FilterCharacteristicsController::BuildItemsQuery(const std::string& joins, const std::string& where,
                                                             const std::string& alias)
{
    // The inner query finds the presets that pass the given joins and where; the outer one lists
    // the characteristics those presets carry, so one without such a preset is missing. The
    // configured condition and sort flag are not used.
    return "SELECT DISTINCT " + alias + ".name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey FROM Preset_Id pi "
        + joins + where + ") AS res JOIN Preset_Characteristics pc ON res.pKey = pc.preset_key JOIN Characteristics "
        + alias + " ON pc.characteristic_key = " + alias + ".key_id ORDER BY LOWER(" + alias + ".name) ASC";
}

void FilterCharacteristicsController::BuildFilterClause(const std::string& /*separator*/, std::string& where,
                                                        std::string& joins)
{
    where.clear();
    if (mSelectedItems.empty())
        return;
    // Appended to the joins already collected, while where is replaced. A preset carrying two
    // selected characteristics comes out of these joins twice.
    joins += " JOIN Preset_Characteristics pc0 ON pi.key_id = pc0.preset_key JOIN Characteristics c0 ON "
             "pc0.characteristic_key = c0.key_id ";
    // The names are resolved to their keys, so no outside text enters the clause; a name
    // without a row matches no preset.
    std::string keys;
    // Keys 4 and 9 give "c0.key_id IN ( 4 , 9 )", which accepts a preset with either one.
    for (const std::string& key : SelectedKeys())
        keys += (keys.empty() ? "" : " , ") + std::to_string(std::atoll(key.c_str()));
    where = "c0.key_id IN ( " + (keys.empty() ? std::string("-1") : keys) + " )";
}

std::string PlaylistsController::BuildItemsQuery(const std::string&, const std::string&, const std::string&)
{
    // Ignores the filters, so all playlists of the instrument are listed. The two columns, name
    // then idx, are what CollectNamedPositions expects.
    return "SELECT Playlists.name, Playlists.idx FROM Playlists WHERE instrument_id = "
        + std::to_string(GetProductInstrumentIndex()) + " ORDER BY idx ASC";
}

namespace {

struct NamedPositions
{
    std::vector<std::string>* names;
    std::vector<std::int32_t>* positions;
};

int CollectNamedPositions(void* destination, int count, char** values, char**)
{
    // Both vectors grow together or not at all, so index i means the same playlist in each. A row
    // without a name is skipped; a missing position counts as 0.
    if (count == 2 && values[0] != nullptr)
    {
        auto* out = static_cast<NamedPositions*>(destination);
        out->names->emplace_back(values[0]);
        out->positions->push_back(std::atoi(values[1] != nullptr ? values[1] : ""));
    }
    return 0;
}

} // namespace

// Works like the base version but also fills mPositions, which must stay parallel to mItems for
// the playlist lookups.
void PlaylistsController::LoadItems(const std::string& query)
{
    mItems.clear();
    mPositions.clear();
    NamedPositions out{&mItems, &mPositions};
    if (mOwner != nullptr)
        mOwner->GetDatabase().execute(query, CollectNamedPositions, &out);
    SetAvailableItems(mItems);
    if (mView != nullptr)
        mView->SetItems(mItems, 0);
    for (auto it = mSelectedItems.begin(); it != mSelectedItems.end();)
        it = std::find(mItems.begin(), mItems.end(), *it) == mItems.end() ? mSelectedItems.erase(it) : std::next(it);
}

void PlaylistsController::SetShown(bool shown)
{
    SmartFilledController::SetShown(shown);
    if (mZoomArea != nullptr)
        mZoomArea->ShowColumn(shown);
}

void PlaylistsController::AddItem(const std::string& name)
{
    mSelectedItems.clear();
    if (mOwner == nullptr)
        return;
    const std::vector<PlaylistSummary> playlists = mOwner->GetPlaylists();
    // The new playlist goes one past the last entry's idx: 0, 1, 4 gives 5, and an empty list
    // gives 0. This relies on GetPlaylists ending with the highest idx. The name is not added to
    // mItems here; the owner is asked to create it.
    mOwner->UpdatePlaylist(name, playlists.empty() ? 0 : playlists.back().idx + 1, true);
}

void PlaylistsController::ClearSelection(bool notify)
{
    SmartFilledController::ClearSelection(notify);
    // -1 means no playlist is selected, in which case the playlist view needs no reset.
    if (mSelectedPlaylist != -1)
    {
        mSelectedPlaylist = -1;
        mSelectedEntry = -1;
        mSelectedItems.clear();
        ReloadPlaylistColumn();
    }
}

void PlaylistsController::ToggleHighlightedItem()
{
    if (mHighlightedIndex < 0 || mHighlightedIndex >= static_cast<std::int32_t>(mItems.size()))
        return;
    SmartFilledController::ToggleHighlightedItem();
    // The highlighted item's playlist position, which differs from its index after a gap.
    const std::int32_t position = static_cast<size_t>(mHighlightedIndex) < mPositions.size()
        ? mPositions[static_cast<size_t>(mHighlightedIndex)]
        : -1;
    // With positions 0, 1, 4 the highlighted index 2 selects position 4; if the toggle emptied the
    // selection, -1 is passed instead.
    SelectPlaylist(mSelectedItems.empty() ? -1 : position);
}

// Takes a playlist position, not a list index, and finds the name through the parallel mPositions.
// An unknown position is still stored but leaves no name selected. Changing the playlist also
// drops the selected entry.
void PlaylistsController::SelectPlaylist(std::int32_t position)
{
    if (position == mSelectedPlaylist)
        return;
    mSelectedEntry = -1;
    mSelectedPlaylist = position;
    const auto found = std::find(mPositions.begin(), mPositions.end(), position);
    if (position == -1 || found == mPositions.end())
        mSelectedItems.clear();
    else
        mSelectedItems.insert(mItems[static_cast<size_t>(found - mPositions.begin())]);
    ReloadPlaylistColumn();
}

std::string PurchasablePacksController::BuildItemsQuery(const std::string&, const std::string&, const std::string& alias)
{
    // Reads the pack table directly and ignores the preset filters; the highest product_id comes
    // first.
    std::string query = "SELECT DISTINCT " + alias + ".name FROM " + mTableName + " " + alias;
    if (!mConditionColumn.empty())
        query += " WHERE " + alias + "." + mConditionColumn + " = " + mConditionValue;
    return query + " ORDER BY " + alias + ".product_id DESC";
}

bool PurchasablePacksController::IsEnabled() const
{
    return mOwner != nullptr && mOwner->IsSoundStoreController() && mOwner->IsStoreBrowsing();
}

void PurchasablePacksController::SetHighlightedIndex(std::int32_t index)
{
    SmartFilledController::SetHighlightedIndex(index);
    if (mView == nullptr)
        return;
    int itemY = 0;
    int itemHeight = 0;
    int visibleX = 0;
    int visibleY = 0;
    // Scrolls by the distance from the visible top: an item at 120 with the view at 100 gives 20.
    // SmartFilledComponent answers false for the zoom position, so nothing scrolls there.
    if (mView->GetItemBounds(index, itemY, itemHeight) && mView->GetZoomViewPosition(visibleX, visibleY))
        mView->AutoScrollZoomArea(-visibleX, itemY - visibleY, itemHeight, 10000);
}

void PurchasablePacksController::BuildFilterClause(const std::string& separator, std::string& where,
                                                   std::string& joins)
{
    // Outside the sound store the caller's where is left as it was, not even cleared.
    if (mOwner == nullptr || !mOwner->IsSoundStoreController())
        return;
    where.clear();
    if (mSelectedItems.empty())
    {
        // With no pack selected, store browsing must show no presets, and "1=0" is never true.
        // Otherwise the empty clause sets no limit.
        if (mOwner->IsStoreBrowsing())
            where = "1=0";
        return;
    }
    std::string sql = "SELECT product_id FROM " + mTableName + " WHERE name IN (" + Placeholders(mSelectedItems.size())
        + ")";
    if (!mConditionColumn.empty())
        sql += " AND " + mConditionColumn + " = " + mConditionValue;
    std::vector<std::string> ids;
    mOwner->GetDatabase().execute(sql, SqlParams(mSelectedItems.begin(), mSelectedItems.end()), CollectTexts, &ids);
    if (ids.empty())
        return;
    joins += " LEFT OUTER JOIN Preset_ProductIds prod_ids ON pi.key_id = prod_ids.preset_key ";
    where = "(";
    // Ids 12 and 30 with separator " OR " give "(prod_ids.product_id=12 OR
    // prod_ids.product_id=30)".
    for (size_t i = 0; i < ids.size(); ++i)
        where += (i == 0 ? "" : separator) + "prod_ids.product_id=" + std::to_string(std::atoll(ids[i].c_str()));
    where += ")";
}

void PlaylistsController::ReloadPlaylistColumn()
{
    if (mView != nullptr)
        mView->ResetPlaylistItems();
}

} // namespace Velmora::JuceVelmoraLib
