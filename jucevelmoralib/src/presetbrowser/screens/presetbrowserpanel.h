#pragma once

// The browser panel of the editor: holds the result list, its header, the search bars and the
// filter area, and is the screen through which the browser controller shows its results.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlist.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlistheader.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserscreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;
class PresetBrowserController;
class SmartSearchBar;
class TextBox;
class ZoomableComponent;

namespace DirovirarizOV {
struct UIBuilderContext;
}

// A descendant by name; a zoomable view holds its attached component outside its named
// children, so the component tree is walked as well. Null when there is none.
SmartComponent* FindDescendant(SmartComponent& root, const std::string& name);

class PresetBrowser : public SmartComponent,
                      public DirovirarizOV::ISmartComponentListener,
                      public PresetBrowserScreen
{
public:
    // Throws std::runtime_error when the manager has no browser controller.
    PresetBrowser(const std::string& name, IPresetManager* manager, std::int32_t guiSlot);
    ~PresetBrowser() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Column type of the controller -> option index of the header.
    static std::int64_t OptionOfColumnType(std::int32_t type);

    void UpdateAfterChildrenLoading() override;
    // The selection made while the children loaded, told again once the connections exist.
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void ResolveChildren();
    void UpdateResultList(bool playlistView, bool select);
    void SelectCurrentPreset(bool firstSlot);
    void SetSelectedRow(std::int32_t row) override;
    void SetSelectedRows(const std::vector<std::int32_t>& rows) override;
    void UpdateSearchBar();
    void OnComponentClicked(SmartComponent* component);
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    PresetBrowserResultList* GetResultList() const { return mResultList; }
    PresetBrowserResultListHeader* GetHeader() const { return mHeader; }
    SmartSearchBar* GetSearchBar() const { return mSearchBar; }
    juce::Colour GetHighlightColour() const { return mHighlightColour; }
    float GetDarkerColourCoefficient() const { return mDarkerCoefficient; }
    void SetHighlightColour(juce::Colour colour) { mHighlightColour = colour; }
    void SetDarkerColourCoefficient(float coefficient) { mDarkerCoefficient = coefficient; }

    // ---- PresetBrowserScreen ----
    IPresetManager* GetPresetManager() override { return mManager; }
    SmartFilledView* FindFilterColumn(const std::string& name) override;
    SmartFilledView* FindZoomArea(const std::string& name) override;
    BrowserCategoryButton* FindCategoryButton(const std::string& name) override;
    void ClearSearchBar() override;
    void ClearSoundDesignSearch() override;
    void SetFavouriteButton(bool on) override;
    void ResetColumnOptions() override;
    void EmitCategory(int category) override;
    void EmitMultiMode(int mode) override;
    void EmitSearchText(const std::string& text) override;
    void EmitRowsChanged() override;
    void RebuildDisplayRows(bool playlistMode, bool restoreSelection) override;
    void ShowCurrentPreset() override;
    void SetResultCount(std::size_t count) override;
    void FocusResultRow(std::int32_t row) override;
    std::vector<std::int32_t> GetSelectedRows() const override;
    void SetRowFavourite(std::int32_t row, bool favourite) override;
    void RepaintResultList() override;
    bool GetFilterViewPosition(int& x, int& y) const override;
    void AutoScrollFilterArea(int x, int y, int activeBorder, int maximumSpeed) override;

private:
    // The rows built and, with select, the current preset selected.
    void FillResultList(bool playlistView, bool select);
    // What the list and the header tell, passed on to the controller.
    struct ListRelay : ResultList::IListener, PresetBrowserResultList::IListener
    {
        explicit ListRelay(PresetBrowser& owner) : mOwner(owner) {}
        void OnRowActivated(int row, bool singleClick) override;
        void OnDeleteRequested(const std::vector<int>& rows) override;
        void OnRowMoved(int targetRow, int sourceRow, bool occupied) override;
        void OnFavouriteToggled(int row, const SBrowserRow& rowAfter) override;
        PresetBrowser& mOwner;
    };
    struct HeaderRelay : ResultListHeader::IListener, PresetBrowserResultListHeader::IListener
    {
        explicit HeaderRelay(PresetBrowser& owner) : mOwner(owner) {}
        void OnColumnOptionChosen(int column, int option) override;
        void OnSortRequested(int column, std::int64_t option, bool descending) override;
        void OnFavouritesOnlyChanged(bool on) override;
        void OnConcatenatePlaylist() override;
        PresetBrowser& mOwner;
    };

    // The scrolling area that holds a column (the playlists'), as the controller sees it.
    class ZoomAreaView;

    PresetBrowserController& Controller();
    void ExpandFilter(const std::string& preference, const std::string& column, int value);
    void SetTextQuietly(TextBox* box, const std::string& text);

    IPresetManager* mManager;
    PresetBrowserController* mController;
    PresetBrowserResultList* mResultList = nullptr;
    PresetBrowserResultListHeader* mHeader = nullptr;
    std::int32_t mGuiSlot;
    Button* mClearButton = nullptr;
    SmartSearchBar* mSearchBar = nullptr;
    TextBox* mSoundDesignSearch = nullptr;
    ZoomableComponent* mFilterViewport = nullptr;
    std::map<std::string, std::unique_ptr<ZoomAreaView>> mZoomAreas; // by component name
    juce::Colour mHighlightColour{0xFF808080};
    float mDarkerCoefficient = 0.5f;
    ListRelay mListRelay{*this};
    HeaderRelay mHeaderRelay{*this};
    // Set while the panel writes the search fields itself: their change is not a search.
    bool mWritingSearch = false;
    // The rows are being rebuilt: what shows the selection hears of it once, at the end.
    bool mRebuildingRows = false;
    bool mResolved = false;
    DirovirarizOV::SignalStringInt mSignalNewPresetToDisplay;
    DirovirarizOV::SignalInt mSignalSetInstrumentCategories;
    DirovirarizOV::SignalInt mSignalHotswap;
};

} // namespace Velmora::JuceVelmoraLib
