#pragma once

// Data sources of the browser's filter columns: items, selection, availability, the query
// that lists the items and the clause that limits the result list to the selection.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class PresetBrowserController;
class SmartFilledController;

// The column's widget, once a browser screen is open.
class SmartFilledView
{
public:
    virtual ~SmartFilledView() = default;
    virtual void SetItems(const std::vector<std::string>& items, int mode) = 0;
    virtual void RefreshItems() = 0;
    virtual void UpdateItem(int index) = 0;
    virtual void ShowColumn(bool shown) = 0;
    virtual bool IsViewEnabled() const { return true; }
    // Playlist column: forget a pending deletion and rebuild from the controller.
    virtual void ResetPlaylistItems() {}
    // The other half of the link made when the browser screen attaches.
    virtual void SetController(SmartFilledController* controller) = 0;
    // Vertical position (in the filter area) and height of an item; false outside the items.
    virtual bool GetItemBounds(int index, int& y, int& height) const = 0;
    // The container that holds the column in the filter area.
    virtual bool IsContainerEnabled() const = 0;
    virtual void SetContainerVisible(bool visible) = 0;
    // The scrolling container around the column (the store's banks): its visible position and
    // auto-scroll; false without one.
    virtual bool GetZoomViewPosition(int& x, int& y) const = 0;
    virtual void AutoScrollZoomArea(int x, int y, int activeBorder, int maximumSpeed) = 0;
};

struct SmartFilledConfig
{
    std::string tableName;
    std::string columnName;
    std::string title;
    std::string conditionColumn;
    std::string conditionValue;
    std::int32_t conditionOperator = 0;
    bool sortByName = true;
    bool multiSelection = false;
};

class SmartFilledController
{
public:
    virtual ~SmartFilledController() = default;

    void Configure(const SmartFilledConfig& config, PresetBrowserController* owner);

    virtual std::string BuildItemsQuery(const std::string& joins, const std::string& where, const std::string& alias);
    virtual std::string BuildItemsQueryFactoryFirst(const std::string& joins, const std::string& where,
                                                    const std::string& alias);
    virtual void LoadItems(const std::string& query);
    virtual bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    virtual bool IsShown() const { return mShown; }
    virtual void SetShown(bool shown);
    // The column was shown or hidden by the GUI itself (an open button): the flag follows it.
    void NoteShown(bool shown) { mShown = shown; }
    // Deletes the user bank of that name (never "Factory" nor a factory bank).
    virtual void DeleteItem(const std::string& name);
    virtual std::vector<std::string> GetSelectedItems() const;
    virtual std::vector<std::string> GetItems() const { return mItems; }
    virtual void AddItem(const std::string& name);
    virtual void ClearSelection(bool notify);
    virtual void OnSelectionChanged();
    virtual void SetHighlightedIndex(std::int32_t index);
    virtual void ToggleHighlightedItem();
    virtual std::vector<std::int32_t> GetAvailableIndices() const;
    // Fills where with the condition on the selection (numeric keys only) and may add joins.
    virtual void BuildFilterClause(const std::string& separator, std::string& where, std::string& joins);

    void ToggleItem(const std::string& name, bool additive, bool notify);
    void SetSelectedItems(const std::vector<std::string>& names, bool notify);
    void SetAvailableItems(const std::vector<std::string>& names);
    const std::set<std::string>& GetAvailableItems() const { return mAvailableItems; }
    std::int32_t GetHighlightedIndex() const { return mHighlightedIndex; }
    void SetView(SmartFilledView* view) { mView = view; }
    SmartFilledView* GetView() const { return mView; }
    const std::string& GetTitle() const { return mTitle; }

protected:
    void RefreshView();
    // Keys of the selected names in the lookup table.
    std::vector<std::string> SelectedKeys();

    PresetBrowserController* mOwner = nullptr;
    SmartFilledView* mView = nullptr;
    std::string mTableName;
    std::string mColumnName;
    std::string mTitle;
    std::string mConditionColumn;
    std::string mConditionValue;
    std::int32_t mConditionOperator = 0;
    bool mSortByName = true;
    bool mMultiSelection = false;
    bool mEnabled = true;
    bool mShown = true;
    std::int32_t mHighlightedIndex = -1;
    std::vector<std::string> mItems;
    std::set<std::string> mSelectedItems;
    std::set<std::string> mAvailableItems;
};

// Styles: a preset must carry every selected style.
class FilterCharacteristicsController : public SmartFilledController
{
public:
    std::string BuildItemsQuery(const std::string& joins, const std::string& where, const std::string& alias) override;
    void BuildFilterClause(const std::string& separator, std::string& where, std::string& joins) override;
};

// Playlists: one shown at a time. Items are in playlist position order; positions may have
// gaps, so the position of each item is kept beside it.
class PlaylistsController : public SmartFilledController
{
public:
    std::string BuildItemsQuery(const std::string& joins, const std::string& where, const std::string& alias) override;
    void LoadItems(const std::string& query) override;
    void SetShown(bool shown) override;
    void AddItem(const std::string& name) override;
    void ClearSelection(bool notify) override;
    void ToggleHighlightedItem() override;

    void SelectPlaylist(std::int32_t position);
    void ReloadPlaylistColumn();
    const std::vector<std::int32_t>& GetPositions() const { return mPositions; }

    std::int32_t mSelectedPlaylist = -1;
    std::int32_t mSelectedEntry = -1;
    SmartFilledView* mZoomArea = nullptr;

private:
    std::vector<std::int32_t> mPositions;
};

// The sound store's banks, selected by product id. Takes part only in the sound store's
// controller while it shows the store's packs.
class PurchasablePacksController : public SmartFilledController
{
public:
    std::string BuildItemsQuery(const std::string& joins, const std::string& where, const std::string& alias) override;
    bool IsEnabled() const override;
    void SetHighlightedIndex(std::int32_t index) override;
    void BuildFilterClause(const std::string& separator, std::string& where, std::string& joins) override;
};

} // namespace Velmora::JuceVelmoraLib
