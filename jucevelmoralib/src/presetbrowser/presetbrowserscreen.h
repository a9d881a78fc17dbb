#pragma once

// What the browser controller asks of the browser screen, its toolbar and its category
// buttons. The screens implement these faces; the controller works without them (no screen
// open) and then skips every step that talks to a screen.

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;
class SmartFilledView;
class PresetBrowserController;

// One category button of the browser ("clear_filter_button", "Category Synths" ...).
class BrowserCategoryButton
{
public:
    virtual ~BrowserCategoryButton() = default;
    // The button's own highlight flag (drawn while the hardware cursor stands on it).
    virtual void SetHighlighted(bool highlighted) = 0;
    // Mouse-enter and mouse-exit handlers, called with a mouse event made up from the
    // desktop's main mouse source without modifier keys (SendMadeUpMouseEvent in
    // browsercategorybuttonjuce.h does that for a JUCE component).
    virtual void NotifyMouseEnter() = 0;
    virtual void NotifyMouseExit() = 0;
    virtual void RepaintButton() = 0;
    virtual bool GetToggleState() const = 0;
    // Changes the enablement only when it differs.
    virtual void SetButtonEnabled(bool enabled) = 0;
};

// The browser toolbar.
class BrowserToolbar
{
public:
    virtual ~BrowserToolbar() = default;
    // 0 loading (refresh the state), 1 "The preset can't be found.", 2 made by a newer version.
    virtual void ShowLoadResult(int code) = 0;
    virtual void RefreshPresetDisplay() = 0;
};

// The browser screen.
class PresetBrowserScreen
{
public:
    virtual ~PresetBrowserScreen() = default;

    // The preset manager the screen was built with (may be null).
    virtual IPresetManager* GetPresetManager() = 0;
    // Child widgets by name: filter columns ("Packs Filter", "Types Filter", "Characteristics
    // Filter", "Variations Filter", "Playlists Filter"), the playlists zoom area ("Playlists
    // Zoomable") and the category buttons; null when absent.
    virtual SmartFilledView* FindFilterColumn(const std::string& name) = 0;
    virtual SmartFilledView* FindZoomArea(const std::string& name) = 0;
    virtual BrowserCategoryButton* FindCategoryButton(const std::string& name) = 0;

    // Search bar, sound-design search box, the header's favourite button and column options.
    virtual void ClearSearchBar() = 0;
    virtual void ClearSoundDesignSearch() = 0;
    virtual void SetFavouriteButton(bool on) = 0;
    virtual void ResetColumnOptions() = 0;

    // Signals of the screen.
    virtual void EmitCategory(int category) = 0;
    virtual void EmitMultiMode(int mode) = 0;
    virtual void EmitSearchText(const std::string& text) = 0;
    // The text signal emitted with an empty text and 0 when the rows change.
    virtual void EmitRowsChanged() = 0;

    // Result list and header.
    virtual void RebuildDisplayRows(bool playlistMode, bool restoreSelection) = 0;
    virtual void SetSelectedRow(std::int32_t row) = 0;
    // The selection becomes the rows (none for an empty list).
    virtual void SetSelectedRows(const std::vector<std::int32_t>& rows) = 0;
    virtual void ShowCurrentPreset() = 0;
    virtual void SetResultCount(std::size_t count) = 0;
    // The result list's focused row, scrolled into view.
    virtual void FocusResultRow(std::int32_t row) = 0;
    virtual std::vector<std::int32_t> GetSelectedRows() const = 0;
    virtual void SetRowFavourite(std::int32_t row, bool favourite) = 0;
    virtual void RepaintResultList() = 0;

    // The filter area's viewport: its visible position and its auto-scroll (x and y of a
    // point relative to the visible area, active border, maximum speed); false without one.
    virtual bool GetFilterViewPosition(int& x, int& y) const = 0;
    virtual void AutoScrollFilterArea(int x, int y, int activeBorder, int maximumSpeed) = 0;
};

} // namespace Velmora::JuceVelmoraLib
