/*
 * Lets tests run the browser controller without a real GUI and check afterwards what reached it.
 * The screen turns most requests into short text lines in one shared list, so their order can be
 * checked too, while the views and the toolbar keep plain fields. The screen owns the column views
 * and hands out pointers to them, but category buttons come from the test. Rows set through
 * SetSelectedRows are given back by GetSelectedRows.
 */
#pragma once

// A browser screen, its filter column views and a toolbar that record what the controller
// asks of them.

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace BrowserTest {

using namespace Velmora::JuceVelmoraLib;

// The category button names the controller looks up.
inline const std::vector<std::string>& CategoryButtonNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {"clear_filter_button", "Category Synths", "Category Pianos",
                                                   "Category Organs", "Category Multi"};
    return names;
}

// Keeps just the latest value of each setting, not a history; a test reads the fields directly.
class FakeView : public SmartFilledView
{
public:
    void SetItems(const std::vector<std::string>& list, int) override { items = list; }
    void RefreshItems() override {}
    void UpdateItem(int) override {}
    void ShowColumn(bool shown) override { this->shown = shown; }
    void SetController(SmartFilledController* c) override { controller = c; }
    bool GetItemBounds(int index, int& y, int& height) const override
    {
        // Items are laid out as rows of 20 starting at 100, so index 2 gives y 140. A negative
        // index or one past the end returns false and leaves y and height as they were.
        if (index < 0 || static_cast<size_t>(index) >= items.size())
            return false;
        y = 100 + 20 * index;
        height = 20;
        return true;
    }
    bool IsContainerEnabled() const override { return true; }
    void SetContainerVisible(bool visible) override { containerVisible = visible; }
    // False says that no scrolling container surrounds the column, which is why the auto-scroll
    // below does nothing.
    bool GetZoomViewPosition(int&, int&) const override { return false; }
    void AutoScrollZoomArea(int, int, int, int) override {}

    std::vector<std::string> items;
    SmartFilledController* controller = nullptr;
    bool shown = true;
    // Empty until the first call, so a test can tell a container that was never touched from one
    // that was hidden.
    std::optional<bool> containerVisible;
};

class FakeScreen : public PresetBrowserScreen
{
public:
    explicit FakeScreen(IPresetManager* manager) : manager(manager)
    {
        // Indexing the map creates each view in place. Map entries do not move, so pointers from
        // FindFilterColumn stay good while the screen lives.
        for (const char* name :
             {"Packs Filter", "Types Filter", "Characteristics Filter", "Variations Filter", "Playlists Filter"})
            views[name];
    }
    IPresetManager* GetPresetManager() override { return manager; }
    SmartFilledView* FindFilterColumn(const std::string& name) override
    {
        const auto found = views.find(name);
        return found != views.end() ? &found->second : nullptr;
    }
    SmartFilledView* FindZoomArea(const std::string& name) override
    {
        return name == "Playlists Zoomable" ? &zoom : nullptr;
    }
    BrowserCategoryButton* FindCategoryButton(const std::string& name) override
    {
        // The map starts empty, so every name gives null until the test adds a button.
        const auto found = buttons.find(name);
        return found != buttons.end() ? found->second : nullptr;
    }
    void ClearSearchBar() override { calls.push_back("clear search"); }
    void ClearSoundDesignSearch() override { calls.push_back("clear sound design"); }
    void SetFavouriteButton(bool on) override { calls.push_back(std::string("favourite ") + (on ? "on" : "off")); }
    void ResetColumnOptions() override { calls.push_back("reset columns"); }
    void EmitCategory(int c) override { calls.push_back("category " + std::to_string(c)); }
    void EmitMultiMode(int m) override { calls.push_back("multi " + std::to_string(m)); }
    void EmitSearchText(const std::string& t) override { calls.push_back("search text '" + t + "'"); }
    void EmitRowsChanged() override { calls.push_back("rows changed"); }
    void RebuildDisplayRows(bool playlist, bool restore) override
    {
        // A playlist rebuild with restore is recorded as "rebuild playlist restore", a plain one
        // of the results as "rebuild result".
        calls.push_back(std::string("rebuild ") + (playlist ? "playlist" : "result") + (restore ? " restore" : ""));
    }
    // Recorded only: selectedRows is left alone, so GetSelectedRows does not reflect this call.
    void SetSelectedRow(std::int32_t row) override { calls.push_back("select " + std::to_string(row)); }
    void SetSelectedRows(const std::vector<std::int32_t>& rows) override
    {
        // Rows 2 and 5 give "select rows 2 5"; an empty list gives just "select rows" and also
        // empties the stored selection.
        std::string call = "select rows";
        for (std::int32_t row : rows)
            call += " " + std::to_string(row);
        calls.push_back(call);
        selectedRows = rows;
    }
    void ShowCurrentPreset() override { calls.push_back("show current"); }
    void SetResultCount(std::size_t count) override { calls.push_back("count " + std::to_string(count)); }
    void FocusResultRow(std::int32_t row) override { calls.push_back("focus " + std::to_string(row)); }
    std::vector<std::int32_t> GetSelectedRows() const override { return selectedRows; }
    void SetRowFavourite(std::int32_t row, bool on) override
    {
        calls.push_back("row " + std::to_string(row) + (on ? " favourite" : " plain"));
    }
    void RepaintResultList() override { calls.push_back("repaint list"); }
    bool GetFilterViewPosition(int& x, int& y) const override
    {
        // Two different fixed values, so swapped coordinates can be noticed.
        x = 7;
        y = 30;
        return true;
    }
    void AutoScrollFilterArea(int x, int y, int border, int speed) override
    {
        calls.push_back("scroll " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(border) + " "
                        + std::to_string(speed));
    }
    // Compares whole entries, so "select 1" does not match "select 12". It tells neither order nor
    // number of calls; for those, look at calls itself.
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    // Not owned; it has to outlive the use of this screen.
    IPresetManager* manager;
    std::map<std::string, FakeView> views;
    FakeView zoom;
    // Category buttons by name, owned by the test.
    std::map<std::string, BrowserCategoryButton*> buttons;
    std::vector<std::int32_t> selectedRows;
    std::vector<std::string> calls;
};

// Codes are kept one per call in order, but refreshes are only counted, so the order between the
// two kinds of call is not known.
class FakeToolbar : public BrowserToolbar
{
public:
    void ShowLoadResult(int code) override { codes.push_back(code); }
    void RefreshPresetDisplay() override { ++refreshes; }
    std::vector<int> codes;
    int refreshes = 0;
};

} // namespace BrowserTest
