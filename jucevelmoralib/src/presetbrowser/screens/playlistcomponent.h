#pragma once

// The playlist column: one item per playlist of the instrument ("1 - Drums"), each with a
// delete and a rename button and the count of its presets, then the "+ New playlist" entry.
// Presets dragged from the result list drop onto a playlist; playlists are dragged into gaps
// of the numbering.

#include "jucevelmoralib/src/presetbrowser/screens/editablesmartfilledcomponent.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;

class PlaylistComponent : public EditableSmartFilledComponent,
                          public juce::DragAndDropTarget,
                          public juce::MultiTimer
{
public:
    static constexpr const char* kNewPlaylistText = "+ New playlist";
    static constexpr const char* kDragDescription = "DRAG_PLAYLIST";
    static constexpr std::uint32_t kIconGlyphDelete = 0xE905;
    static constexpr std::uint32_t kIconGlyphEdit = 0xE907;
    static constexpr int kFlashTimer = 0;
    static constexpr int kRenameTimer = 1;
    static constexpr int kFlashSteps = 10;
    static constexpr std::int32_t kSlotCount = 128;

    // Throws std::runtime_error without a controller.
    PlaylistComponent(const std::string& name, const SmartFilledAttributes& attributes,
                      PresetBrowserController* controller, std::int32_t guiSlot);
    ~PlaylistComponent() override;

    // Factory of "playlistcomponent".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    static std::string FormatPlaylistLabel(const PlaylistSummary& playlist);
    // True when a playlist whose next free slot is position takes count more presets.
    static bool HasRoomFor(std::int32_t position, std::int32_t count);

    // Re-reads the playlists from the controller; the names are not used.
    void SetItems(const std::vector<std::string>& names) override;
    void RefreshItemState(size_t index) override;
    std::string GetNewItemText() const override { return kNewPlaylistText; }
    void ResetPlaylistItems() override;

    void ShowRenumberPopup();
    bool onDeletePlaylistOk();
    bool onDeletePlaylistCancel();
    void StartDraggingPresetList(int count);
    // The first visible item whose rows hold the point's y, or -1.
    int GetItemIndexAt(juce::Point<int> point) const;
    // The free idx a playlist dropped at the point takes, or -1.
    std::int32_t GetPlaylistDropIndex(juce::Point<int> point) const;

    const std::vector<PlaylistSummary>& GetPlaylists() const { return mPlaylists; }
    std::int32_t GetPendingDelete() const { return mPendingDelete; }
    const std::string& GetPendingRenameName() const { return mPendingRenameName; }
    SmartComponent* GetDraggingLine() const { return mDraggingLine.get(); }
    // The small buttons and the badge of an item (null when it has none).
    Button* GetDeleteButton(size_t index) const;
    Button* GetEditButton(size_t index) const;
    Button* GetBadge(size_t index) const;
    bool IsFlashTarget(size_t index) const { return index < mFlashTargets.size() && mFlashTargets[index]; }

    // ---- SmartComponent and listeners ----
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void resizedChildren() override;
    void visibilityChanged() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(SmartComponent* component, bool validated) override;

    // ---- juce::DragAndDropTarget and juce::MultiTimer (no exception leaves them) ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback(int timerId) override;

private:
    struct ItemParts
    {
        std::unique_ptr<Button> deleteButton;
        std::unique_ptr<Button> editButton;
        std::unique_ptr<Button> badge;
    };

    void SetupPlaylistItem(size_t index);
    void SetupNewPlaylistItem();
    void CheckIndexesContiguous();
    void PlaceParts();
    void RestoreBackgrounds();
    void HighlightPresetDropTargets(const SourceDetails& details);
    void AddDraggedPresets(const SourceDetails& details);
    void MoveDraggedPlaylist(const SourceDetails& details);
    bool CanAddPlaylist() const;
    std::int32_t IdxOfRow(int row) const;
    std::unique_ptr<Button> MakeSmallButton(const std::string& name, std::uint32_t glyph);

    PresetBrowserController* mBrowserController;
    std::int32_t mGuiSlot;
    std::vector<PlaylistSummary> mPlaylists;
    std::int32_t mPendingDelete = -1;
    std::string mPendingRenameName;
    std::int32_t mPendingRenameIdx = -1;
    std::int32_t mFlashStepsLeft = kFlashSteps;
    std::vector<bool> mFlashTargets;
    std::unique_ptr<SmartComponent> mDraggingLine;
    MessagePopup* mPlaylistPopup = nullptr;
    bool mOwnVisible = true; // the column's own visibility at its last change
    std::vector<ItemParts> mParts; // one per item of the pool; destroyed before the items
    DirovirarizOV::SignalInt mSignalShowOrHideRenumber;
};

} // namespace Velmora::JuceVelmoraLib
