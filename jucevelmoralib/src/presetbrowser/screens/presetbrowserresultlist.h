#pragma once

// The browser's list of presets: the generic result list over the browser's display rows, with
// the favourite, featured and multi marks, slot numbers and a remove cross in the playlist
// view, dragging presets out and reordering a playlist by drag and drop.

#include "jucevelmoralib/src/presetbrowser/screens/browserliststyle.h"
#include "jucevelmoralib/src/presetbrowser/browserrows.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class PresetBrowserResultList : public ResultList, public juce::DragAndDropTarget
{
public:
    // Listeners of the base list that also derive from this one hear of favourite toggles.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnFavouriteToggled(int row, const SBrowserRow& rowAfter) = 0;
    };

    static constexpr const char* kDragDescription = "ROW_PRESET_DRAG";
    // At most this many rows are drawn into the drag image.
    static constexpr int kMaxDragImageRows = 8;
    // Pointer travel (pixels) a press must exceed before it drags.
    static constexpr int kDragThreshold = 6;

    PresetBrowserResultList(const std::string& name, const BrowserListStyle& style);
    ~PresetBrowserResultList() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void SetRows(const std::vector<SBrowserRow>& rows);
    // Re-lays the list out after new rows, without scrolling.
    void RowsChanged();
    const std::vector<SBrowserRow>& GetRows() const { return mRowStore.mRows; }
    SRows<SBrowserRow>& GetRowStore() { return mRowStore; }
    void SetPlaylistView(bool on) { mPlaylistView = on; }
    bool IsPlaylistView() const { return mPlaylistView; }
    void SetStoreView(bool on) { mStoreView = on; }
    bool IsStoreView() const { return mStoreView; }
    const std::vector<unsigned>& GetDraggedRows() const { return mDraggedRows; }
    bool IsDragging() const { return mDragging; }
    void ClearHoveredRow()
    {
        mHoveredRow = -1;
        repaint();
    }

    // The drag image of the dragged rows (its height is capped) and the offset of the press.
    juce::Image CreateDragImage(juce::Point<int> pressPosition, juce::Point<int>& offset);
    // The favourite column's left edge (exclusive) at the current width.
    int GetFavouriteColumnX() const;

    // ---- component overrides (no exception leaves them) ----
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void OnRowClicked(int kind) override;
    void Paint(juce::Graphics& graphics) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

private:
    int RowAt(int y, int lastRow) const;
    void NotifyFavourite(int row);

    SRows<SBrowserRow> mRowStore;
    std::vector<unsigned> mDraggedRows;
    SBrowserRow mSavedRow;
    bool mDragging = false;
    bool mPlaylistView = false;
    bool mStoreView = false;
    juce::Colour mInfoBackground;
    juce::Colour mTextColourOfStyle;
    DirovirarizOV::SignalInt mSignalStartDraggingPreset;
    DirovirarizOV::SignalInt mSignalStartDraggingPresetList;
};

} // namespace Velmora::JuceVelmoraLib
