/*
 * Shows the controller's playlists as rows, followed by an entry for a new playlist and an
 * optional last element. SetItems takes a fresh snapshot of the playlists; clicks, renames and
 * drops look up their row in it to get the playlist's index, which can differ from the row number.
 * Changes are sent to the controller rather than made in the snapshot. Deletes and renames wait in
 * pending fields, because a popup or a timer finishes them later. During a preset drag, one flag
 * per row tells which playlists have room.
 */
#include "jucevelmoralib/src/presetbrowser/screens/playlistcomponent.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/screens/droppresetcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlist.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlistheader.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

std::string Glyph(std::uint32_t glyph)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>(glyph)).toStdString();
}

} // namespace

PlaylistComponent::PlaylistComponent(const std::string& name, const SmartFilledAttributes& attributes,
                                     PresetBrowserController* controller, std::int32_t guiSlot)
    : EditableSmartFilledComponent(name, attributes)
    , mBrowserController(controller)
    , mGuiSlot(guiSlot)
    , mDraggingLine(std::make_unique<SmartComponent>(name + "_DraggingLine"))
{
    // The other methods use the controller without a null check, so construction fails here
    // instead.
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    // Added hidden; itemDragMove shows the line. It takes no mouse clicks, so the rows beneath it
    // still get them.
    addChildComponent(*mDraggingLine);
    mDraggingLine->setInterceptsMouseClicks(false, false);
    RegisterSignal("ShowOrHideRenumberPlaylists", &mSignalShowOrHideRenumber);
    RegisterSlot("RenumberPlaylists", [this] { Guarded("RenumberPlaylists", [&] { ShowRenumberPopup(); }); });
    RegisterSlotInt("StartDraggingPresetList",
                    [this](int count) { Guarded("StartDraggingPresetList", [&] { StartDraggingPresetList(count); }); });
}

PlaylistComponent::~PlaylistComponent()
{
    // Stops both timers first, so no callback runs on a column that is being taken apart.
    stopTimer(kFlashTimer);
    stopTimer(kRenameTimer);
    for (ItemParts& parts : mParts)
        for (Button* button : {parts.deleteButton.get(), parts.editButton.get()})
            if (button != nullptr)
                button->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> PlaylistComponent::Create(const XmlNode* node, const std::string& name,
                                                          DirovirarizOV::UIBuilderContext& context)
{
    // The builder, the manager and the controller can each be absent. HasPresetBrowserController
    // is asked before the reference is taken, and a missing link ends in the same exception as a
    // null controller in the constructor.
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    if (manager == nullptr || !manager->HasPresetBrowserController())
        throw std::runtime_error(kNoController);
    auto column = std::make_unique<PlaylistComponent>(name, ReadAttributes(node, name, context),
                                                      &manager->GetPresetBrowserController(), context.mSlotIndex);
    column->setSize(column->getWidth(), column->GetAttributes().itemHeight);
    column->SetEditWidth(ReadEditWidth(node));
    return column;
}

std::string PlaylistComponent::FormatPlaylistLabel(const PlaylistSummary& playlist)
{
    // Indexes count from 0 but are shown from 1: index 2 named Live gives "3 - Live".
    std::string label = std::to_string(playlist.idx + 1);
    label.append(" - ").append(playlist.name);
    return label;
}

bool PlaylistComponent::HasRoomFor(std::int32_t position, std::int32_t count)
{
    // A position of -1 means there is no place to append. Otherwise the last added entry must
    // still fall inside the slots: starting at kSlotCount - 2, two entries fit and three do not.
    return position != -1 && count + position <= kSlotCount;
}

std::int32_t PlaylistComponent::IdxOfRow(int row) const
{
    // Rows past the playlists, such as the new-playlist entry, have no index and give -1.
    return row >= 0 && static_cast<size_t>(row) < mPlaylists.size() ? mPlaylists[static_cast<size_t>(row)].idx : -1;
}

bool PlaylistComponent::CanAddPlaylist() const
{
    // Only the last index counts, not the number of playlists: once it is taken no playlist can be
    // added, even if there are gaps before it.
    for (const PlaylistSummary& playlist : mPlaylists)
        if (playlist.idx >= kSlotCount - 1)
            return false;
    return true;
}

// ---- items ------------------------------------------------------------------------------------

void PlaylistComponent::SetItems(const std::vector<std::string>&)
{
    // The names passed in are ignored; the controller is the source of the list. The snapshot must
    // be replaced before the rows are filled, since the setup methods below read it by row.
    mPlaylists = mBrowserController->GetPlaylists();
    std::vector<std::string> names;
    for (const PlaylistSummary& playlist : mPlaylists)
        names.push_back(playlist.name);
    names.push_back(kNewPlaylistText);
    if (mAttributes.lastElement)
        names.push_back(mLastElementText);
    SetItemCount(names.size());
    // Grows with the item pool and never shrinks here, so rows that are hidden for now keep their
    // buttons for reuse.
    if (mParts.size() < GetItemPoolSize())
        mParts.resize(GetItemPoolSize());
    for (size_t i = 0; i < names.size(); ++i)
        SetItemText(i, names[i]);
    RefreshItems();
    // The base version is called on purpose: the buttons and badges of new rows do not exist yet.
    // The full resizedChildren further down places them once the setup calls have made them.
    SmartFilledComponent::resizedChildren();
    for (size_t i = 0; i < mPlaylists.size(); ++i)
        SetupPlaylistItem(i);
    SetupNewPlaylistItem();
    CheckIndexesContiguous();
    resizedChildren();
    repaint();
}

void PlaylistComponent::ResetPlaylistItems()
{
    // A delete that still waits for its answer refers to the old list, so it is dropped before the
    // rows are rebuilt.
    mPendingDelete = -1;
    SetItems({});
}

void PlaylistComponent::RefreshItemState(size_t index)
{
    FilterItem* item = GetItem(index);
    if (item == nullptr)
        throw std::out_of_range("SmartFilledComponent: index out of range");
    // Both limits matter: the row must exist in the snapshot and be in use in the pool, as the
    // pool can hold more items than are shown.
    const bool isPlaylist = index < mPlaylists.size() && index < mVisibleCount;
    const bool isNewEntry = !isPlaylist && index < mVisibleCount && item->GetText() == kNewPlaylistText;
    const bool on = isPlaylist && mPlaylists[index].idx == mBrowserController->GetSelectedPlaylist();
    // The new-playlist entry is hidden while the last index is taken; used playlist rows stay
    // visible.
    item->setVisible(index < mVisibleCount && (!isNewEntry || CanAddPlaylist()));
    item->setEnabled(true);
    item->SetState(on);
    item->SetBackgroundColour(on ? mAttributes.itemActive : mAttributes.itemBackground);
    UpdateItem(item, item->GetText(), on, true);
    item->repaint();
}

std::unique_ptr<Button> PlaylistComponent::MakeSmallButton(const std::string& name, std::uint32_t glyph)
{
    auto button = std::make_unique<Button>(name, false);
    ButtonIconAttributes icon = mAttributes.icon;
    icon.iconMode = true;
    icon.iconText = Glyph(glyph);
    button->SetIconAttributes(icon);
    button->SetTextColour(GetTextColour());
    // Transparent in both states, so the row's own background, including its highlight and flash,
    // shows behind the icon.
    button->SetStateBackgroundColours(juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    // Without the alpha test a click counts over the whole square and not just on the drawn
    // strokes of the icon.
    button->SetAlphaHitTest(false);
    return button;
}

void PlaylistComponent::SetupPlaylistItem(size_t index)
{
    FilterItem* item = GetItem(index);
    if (item == nullptr || index >= mPlaylists.size())
        return;
    // A row may come out of a rename, or may have been the new-playlist entry before the list
    // grew. Editing is switched off and an open editor closed before the label is written.
    item->SetEditable(false);
    if (item->IsEditing())
        item->EndEditing();
    item->SetText(FormatPlaylistLabel(mPlaylists[index]));
    item->SetStateTextColours(GetTextColour(), mAttributes.textActive);
    item->SetJustification(GetJustification());
    item->SetDragDescription(kDragDescription);
    item->SetDraggable(true);
    ItemParts& parts = mParts[index];
    // The buttons are made once per row and stay with it while it shows playlists, so a refresh
    // only changes texts. The edit button needs no test of its own because both are created
    // together.
    if (parts.deleteButton == nullptr)
    {
        parts.deleteButton = MakeSmallButton(item->GetName() + " delete", kIconGlyphDelete);
        parts.editButton = MakeSmallButton(item->GetName() + " edit", kIconGlyphEdit);
        item->addAndMakeVisible(*parts.deleteButton);
        item->addAndMakeVisible(*parts.editButton);
    }
    std::string badge = "(";
    badge.append(std::to_string(mPlaylists[index].presetCount)).append(")");
    if (parts.badge == nullptr)
    {
        parts.badge = std::make_unique<Button>(item->GetName() + " badge", false);
        parts.badge->SetFont(item->GetFont());
        parts.badge->SetTextColour(GetTextColour());
        // Clicks on the badge go through to the row, so pressing the number selects the playlist
        // like the rest of the label.
        parts.badge->setInterceptsMouseClicks(false, false);
        parts.badge->SetText(badge);
        item->addAndMakeVisible(*parts.badge);
    }
    else if (parts.badge->GetText() != badge)
    {
        parts.badge->SetText(badge);
        parts.badge->repaint();
    }
    parts.deleteButton->AddSmartComponentListener(this);
    parts.editButton->AddSmartComponentListener(this);
    item->SetState(mPlaylists[index].idx == mBrowserController->GetSelectedPlaylist());
    item->repaint();
}

void PlaylistComponent::SetupNewPlaylistItem()
{
    if (GetItemPoolSize() == 0 || mVisibleCount == 0)
        return;
    // The entry sits right after the playlists: with four playlists it is row 4, whether or not a
    // last element follows.
    const size_t last = mPlaylists.size();
    FilterItem* item = GetItem(last);
    if (item == nullptr)
        return;
    SetItemText(last, kNewPlaylistText);
    item->SetEditable(true);
    item->SetInputRestrictions(FilterItem::kMaxTextLength, FilterNameCharacters());
    item->SetDraggable(false);
    item->SetStateTextColours(mAttributes.textActive, mAttributes.textActive);
    item->SetJustification(juce::Justification::centredLeft);
    item->setVisible(CanAddPlaylist());
    item->SetState(false);
    // This row may have held a playlist before. When five playlists become four, row 4 turns into
    // the entry, and dropping its parts removes the delete button, the edit button and the badge.
    if (last < mParts.size())
        mParts[last] = ItemParts{};
}

void PlaylistComponent::CheckIndexesContiguous()
{
    bool gap = false;
    // Without gaps, row i holds index i. Indexes 0, 1, 3 differ at row 2 and send 1, which offers
    // the renumbering; 0, 1, 2 send 0. A hidden column sends 0 whatever its indexes are.
    if (isVisible())
        for (size_t i = 0; i + 1 < mVisibleCount && i < mPlaylists.size(); ++i)
            gap = gap || mPlaylists[i].idx != static_cast<std::int32_t>(i);
    mSignalShowOrHideRenumber(gap ? 1 : 0);
}

void PlaylistComponent::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    Guarded("PlaylistComponent::visibilityChanged", [&] {
        // Opened or folded by the GUI (its own flag, not its parent's): the controller's
        // refreshes keep it so, and the area that scrolls the column follows it.
        PlaylistsController& playlists = mBrowserController->GetPlaylistsColumn();
        // Comparing with the remembered flag passes on real changes only, and a column that is not
        // the controller's current view does not change the shared state.
        if (isVisible() != mOwnVisible && playlists.GetView() == this)
            playlists.SetShown(isVisible());
        mOwnVisible = isVisible();
        CheckIndexesContiguous();
    });
}

void PlaylistComponent::PlaceParts()
{
    for (size_t i = 0; i < mParts.size() && i < GetItemPoolSize(); ++i)
    {
        ItemParts& parts = mParts[i];
        // Rows that never showed a playlist, or that became the new-playlist entry, have no parts
        // to place.
        if (parts.deleteButton == nullptr)
            continue;
        FilterItem& item = *GetItem(i);
        const int h = item.getHeight();
        const int w = item.getWidth();
        // The parts are laid out from the right edge in units of the row height. For a row 200
        // wide and 20 high, the delete button starts at 180, the edit button at 160 and the badge
        // covers 120 to 160.
        parts.deleteButton->setBounds(w - h, 0, h, h);
        parts.editButton->setBounds(w - 2 * h, 0, h, h);
        if (parts.badge != nullptr)
        {
            parts.badge->setBounds(w - 4 * h, 0, 2 * h, h);
            // Texts are drawn at the GUI's scale: the height is given before it.
            const float scale = std::max(parts.badge->GetScale(), 0.01f);
            parts.badge->SetFont(parts.badge->GetFont().withHeight(static_cast<float>(h) * 0.55f / scale));
        }
        for (Button* button : {parts.deleteButton.get(), parts.editButton.get()})
            button->UpdateIconLayout();
    }
}

void PlaylistComponent::resizedChildren()
{
    SmartFilledComponent::resizedChildren();
    PlaceParts();
}

void PlaylistComponent::InitAfterAllGUILoaded(SmartComponent* root)
{
    // Only the column in GUI slot 0 looks up the popup and attaches the layout here.
    if (mGuiSlot != 0)
        return;
    mPlaylistPopup = FindPopup(root);
    mPopup = mPlaylistPopup;
    AttachLayout();
    PlaceParts();
}

Button* PlaylistComponent::GetDeleteButton(size_t index) const
{
    // Null for a row outside the parts as well as for one whose parts have not been made.
    return index < mParts.size() ? mParts[index].deleteButton.get() : nullptr;
}

Button* PlaylistComponent::GetEditButton(size_t index) const
{
    return index < mParts.size() ? mParts[index].editButton.get() : nullptr;
}

Button* PlaylistComponent::GetBadge(size_t index) const
{
    return index < mParts.size() ? mParts[index].badge.get() : nullptr;
}

// ---- clicks, rename, delete, renumber ---------------------------------------------------------

void PlaylistComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("PlaylistComponent::onSmartComponentClicked", [&] {
        // With three playlists and a last element there are five visible rows, so the entry is row
        // 5 - 1 - 1 = 3.
        if (mVisibleCount > 0 && component == GetItem(mVisibleCount - 1 - (mAttributes.lastElement ? 1 : 0)))
            return; // the new-playlist entry edits itself
        // The small buttons are checked before the rows. Both limits are needed, since mParts can
        // be longer than the snapshot that supplies the name and index.
        for (size_t i = 0; i < mParts.size() && i < mPlaylists.size(); ++i)
        {
            if (component == mParts[i].deleteButton.get())
            {
                // The index is stored, not the row, because the popup answers later through
                // onDeletePlaylistOk or onDeletePlaylistCancel.
                mPendingDelete = mPlaylists[i].idx;
                if (mPlaylistPopup == nullptr)
                    return;
                const std::string message =
                    "Are you sure you want to delete the playlist " + mPlaylists[i].name + " ?";
                mPlaylistPopup->Reset();
                mPlaylistPopup->SetTitle("Delete Playlist");
                mPlaylistPopup->SetMessage(message);
                mPlaylistPopup->UpdateMessageLayout(message);
                mPlaylistPopup->SetButton(0, "Ok", [this] { onDeletePlaylistOk(); }, true);
                mPlaylistPopup->SetButton(1, "Cancel", [this] { onDeletePlaylistCancel(); }, true);
                mPlaylistPopup->OpenComponent("");
                return;
            }
            if (component == mParts[i].editButton.get())
            {
                FilterItem* item = GetItem(i);
                // Playlist rows are normally not editable, so a click on the label only selects.
                // Editing is allowed just for this rename and switched off again in
                // onSmartComponentTextValidated.
                item->SetEditable(true);
                item->SetInputRestrictions(FilterItem::kMaxTextLength, FilterNameCharacters());
                item->StartEditing();
                // The name is edited, not the label with its number.
                if (TextBox* editor = item->GetEditor())
                {
                    // The editor is filled without sending a change message. For the label "3 -
                    // Live" it then holds only "Live", fully selected, so typing replaces it.
                    editor->GetTextEditor().setText(juce::String::fromUTF8(mPlaylists[i].name.c_str()), false);
                    editor->GetTextEditor().selectAll();
                }
                return;
            }
        }
        const int index = IndexOf(component);
        if (index < 0 || static_cast<size_t>(index) >= mPlaylists.size())
            return;
        auto* item = GetItem(static_cast<size_t>(index));
        // A click into a row that is being renamed must not change the selection.
        if (item->IsEditing())
            return;
        PlaylistsController& playlists = mBrowserController->GetPlaylistsColumn();
        // The row's toggle state decides: on selects its playlist, off clears the selection with
        // -1. The result list is filtered again in both cases.
        if (item->GetState())
            playlists.SelectPlaylist(mPlaylists[static_cast<size_t>(index)].idx);
        else
            playlists.SelectPlaylist(-1);
        mBrowserController->filterResultList(true, true);
    });
}

void PlaylistComponent::onSmartComponentTextValidated(SmartComponent* component, bool)
{
    Guarded("PlaylistComponent::onSmartComponentTextValidated", [&] {
        const int index = IndexOf(component);
        // The new-playlist entry lies past the snapshot and leaves here; its text is handled by
        // onSmartComponentStateChanged in the base class.
        if (index < 0 || static_cast<size_t>(index) >= mPlaylists.size())
            return;
        const PlaylistSummary& playlist = mPlaylists[static_cast<size_t>(index)];
        const std::string name = GetItem(static_cast<size_t>(index))->GetText();
        GetItem(static_cast<size_t>(index))->SetEditable(false);
        // Both forms count as unchanged: the plain name that the editor was filled with and the
        // numbered label. Neither reaches the controller.
        if (name == FormatPlaylistLabel(playlist) || name == playlist.name)
            return;
        VLOG("gui", kLogError, "Update Playlist ", name, " in index ", playlist.idx);
        // This runs inside the row's own notification, so the controller is updated from the
        // timer, after the row has finished with the event. There is one pending rename: a second
        // one within the delay replaces the first.
        mPendingRenameName = name;
        mPendingRenameIdx = playlist.idx;
        startTimer(kRenameTimer, 100);
    });
}

bool PlaylistComponent::onDeletePlaylistOk()
{
    VLOG("gui", kLogNotice, "Delete Playlist ", mPendingDelete);
    // The index is copied and the field cleared before the controller is called, so nothing that
    // runs during the delete finds it still pending.
    const std::int32_t idx = mPendingDelete;
    mPendingDelete = -1;
    mBrowserController->DeletePlaylist(idx, true);
    mBrowserController->filterResultList(true, true);
    return true;
}

bool PlaylistComponent::onDeletePlaylistCancel()
{
    mPendingDelete = -1;
    return true;
}

void PlaylistComponent::ShowRenumberPopup()
{
    if (mPlaylistPopup == nullptr)
        return;
    // Opening the popup changes nothing yet; the indexes are reset only from the Ok button, while
    // Cancel has an empty action.
    const std::string message = "This action will order playlist indexes contiguously.\nThis will affect related "
                                "MSB / Program Change events.\n\nWARNING : This action cannot be undone.";
    mPlaylistPopup->Reset();
    mPlaylistPopup->SetTitle("Reset playlists indexes");
    mPlaylistPopup->SetMessage(message);
    mPlaylistPopup->UpdateMessageLayout(message);
    mPlaylistPopup->SetButton(0, "Ok", [this] { mBrowserController->ResetPlaylistIndexes(); }, true);
    mPlaylistPopup->SetButton(1, "Cancel", [] {}, true);
    mPlaylistPopup->OpenComponent("");
}

// ---- timers -----------------------------------------------------------------------------------

void PlaylistComponent::RestoreBackgrounds()
{
    // Gives each visible row the colour that matches its toggle state, undoing both drag
    // highlights and flash colours.
    for (size_t i = 0; i < mVisibleCount; ++i)
    {
        FilterItem* item = GetItem(i);
        item->SetBackgroundColour(item->GetState() ? mAttributes.itemActive : mAttributes.itemBackground);
        item->repaint();
    }
}

void PlaylistComponent::timerCallback(int timerId)
{
    try
    {
        if (timerId == kRenameTimer)
        {
            // JUCE timers repeat until stopped, so stopping it here makes the rename happen once.
            stopTimer(kRenameTimer);
            // Copies are taken and the fields cleared before the update, so a rename stored while
            // the controller works is not wiped afterwards.
            const std::string name = mPendingRenameName;
            const std::int32_t idx = mPendingRenameIdx;
            mPendingRenameName.clear();
            mPendingRenameIdx = -1;
            mBrowserController->UpdatePlaylist(name, idx, true);
            // An open playlist view shows the name in its header, which would otherwise keep the
            // old one.
            if (auto* panel = dynamic_cast<PresetBrowser*>(mBrowserController->GetBrowser()))
                if (PresetBrowserResultListHeader* header = panel->GetHeader();
                    header != nullptr && header->IsPlaylistView())
                {
                    header->SetPlaylistView(true, name);
                    header->repaint();
                }
            return;
        }
        if (timerId != kFlashTimer)
            return;
        stopTimer(kFlashTimer);
        // Ends the flashing: the timer was stopped just above and is not started again.
        if (mFlashStepsLeft <= 0)
            return;
        // One flash step: flagged rows get the active colour with an alpha that depends on the
        // steps left. Then the count drops and the timer is started again for the next step.
        for (size_t i = 0; i < mVisibleCount && i < mFlashTargets.size(); ++i)
            if (mFlashTargets[i])
                GetItem(i)->SetBackgroundColour(
                    mAttributes.itemActive.withAlpha(DropPresetComponent::FlashAlpha(mAttributes.itemActive, mFlashStepsLeft)));
        repaint();
        --mFlashStepsLeft;
        startTimer(kFlashTimer, 100);
        if (mFlashStepsLeft == 0)
            RestoreBackgrounds();
    }
    catch (const std::exception& error)
    {
        LogException("PlaylistComponent::timerCallback", error.what());
    }
}

// ---- drag and drop ----------------------------------------------------------------------------

void PlaylistComponent::StartDraggingPresetList(int count)
{
    // One flag per visible row. The row test comes first, so the new-playlist entry and the last
    // element stay false without reading past the snapshot.
    mFlashTargets.assign(mVisibleCount, false);
    for (size_t i = 0; i < mVisibleCount; ++i)
        mFlashTargets[i] = i < mPlaylists.size()
            && HasRoomFor(mBrowserController->GetPlaylistAppendIndex(mPlaylists[i].idx), count);
    mFlashStepsLeft = kFlashSteps;
    // A short first delay starts the flash almost at once; later steps follow every 100 ms.
    startTimer(kFlashTimer, 10);
}

int PlaylistComponent::GetItemIndexAt(juce::Point<int> point) const
{
    for (size_t i = 0; i < mVisibleCount; ++i)
    {
        const FilterItem* item = GetItem(i);
        // Only the height matters, not x. A row at y 40 with height 20 covers 40 to 59, and hidden
        // rows are skipped, so a point on them gives -1.
        const int y = point.y - item->getY();
        if (item->isVisible() && y >= 0 && y < item->getHeight())
            return static_cast<int>(i);
    }
    return -1;
}

std::int32_t PlaylistComponent::GetPlaylistDropIndex(juce::Point<int> point) const
{
    const int a = GetItemIndexAt(point);
    // Nothing can be dropped before the first row, and -1 means no row is under the pointer.
    if (a <= 0)
        return -1;
    const std::int32_t previous = IdxOfRow(a - 1);
    const std::int32_t current = IdxOfRow(a);
    const FilterItem* item = GetItem(static_cast<size_t>(a));
    // A playlist can only move into a gap, shown by the top third of the row after it. With
    // indexes 1 and 4 on neighbouring rows 30 high, the upper 10 pixels of the second row give 2;
    // with 1 and 2 there is no free index. On the new-playlist entry current is -1, so the test
    // fails.
    if (point.y - item->getY() < item->getHeight() / 3 && previous + 1 < current)
        return previous + 1;
    return -1;
}

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    const juce::String description = details.description.toString();
    // Accepts presets dragged from the result list and playlist rows dragged within a column; the
    // handlers below use the description to tell them apart.
    return description == PresetBrowserResultList::kDragDescription || description == kDragDescription;
}

void PlaylistComponent::HighlightPresetDropTargets(const SourceDetails& details)
{
    // Cleared before the source is checked, so with an unknown source a flash that is still
    // running colours no row.
    mFlashTargets.assign(GetItemPoolSize(), false);
    const int a = GetItemIndexAt(details.localPosition);
    auto* list = dynamic_cast<PresetBrowserResultList*>(details.sourceComponent.get());
    if (list == nullptr)
        return;
    const auto n = static_cast<std::int32_t>(list->GetDraggedRows().size());
    for (size_t i = 0; i < mVisibleCount; ++i)
    {
        mFlashTargets[i] =
            i < mPlaylists.size() && HasRoomFor(mBrowserController->GetPlaylistAppendIndex(mPlaylists[i].idx), n);
        FilterItem* item = GetItem(i);
        // The row under the pointer gets the hover colour only if all the dragged presets fit into
        // its playlist. Other rows keep the colour of their toggle state, so the highlight goes
        // away when the pointer moves on.
        item->SetBackgroundColour(static_cast<int>(i) == a && mFlashTargets[i] ? mAttributes.itemHover
                                  : item->GetState()                         ? mAttributes.itemActive
                                                                              : mAttributes.itemBackground);
    }
    repaint();
}

void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    Guarded("PlaylistComponent::itemDragMove", [&] {
        const juce::String description = details.description.toString();
        if (description == PresetBrowserResultList::kDragDescription)
            HighlightPresetDropTargets(details);
        else if (description == kDragDescription)
        {
            if (GetPlaylistDropIndex(details.localPosition) == -1)
                mDraggingLine->setVisible(false);
            else
            {
                // A valid drop index implies a row under the pointer, so the cast cannot receive
                // -1 here.
                const FilterItem* item = GetItem(static_cast<size_t>(GetItemIndexAt(details.localPosition)));
                // Five pixels high and centred near the row's top edge: for a row at y 60 the line
                // covers 58 to 62.
                mDraggingLine->setBounds(0, item->getY() - 2, getWidth(), 5);
                mDraggingLine->SetBackgroundColour(mAttributes.itemActive);
                mDraggingLine->setVisible(true);
                mDraggingLine->toFront(false);
            }
            repaint();
        }
    });
}

void PlaylistComponent::itemDragExit(const SourceDetails&)
{
    Guarded("PlaylistComponent::itemDragExit", [&] {
        RestoreBackgrounds();
        mDraggingLine->setVisible(false);
        repaint();
    });
}

void PlaylistComponent::AddDraggedPresets(const SourceDetails& details)
{
    const int a = GetItemIndexAt(details.localPosition);
    if (a < 0)
        return;
    const std::int32_t target = IdxOfRow(a);
    auto* list = dynamic_cast<PresetBrowserResultList*>(details.sourceComponent.get());
    if (list == nullptr)
        return;
    const std::vector<PresetResultRow> rows = mBrowserController->GetResultRows();
    std::vector<PresetDataId> presets;
    // Dragged rows are positions in the controller's result rows. Those beyond the end, or without
    // a name or pack, are left out.
    for (unsigned r : list->GetDraggedRows())
        if (r < rows.size() && !rows[r].id.mName.empty() && !rows[r].id.mPack.empty())
            presets.push_back(rows[r].id);
    // The same room test as the highlight: a playlist takes all the dragged presets or none.
    const bool room = HasRoomFor(mBrowserController->GetPlaylistAppendIndex(target),
                                 static_cast<std::int32_t>(list->GetDraggedRows().size()));
    for (const PresetDataId& id : presets)
    {
        // Read again for each preset, since the add before it may have moved the end of the
        // playlist.
        const std::int32_t p = mBrowserController->GetPlaylistAppendIndex(target);
        if (!room || p < 0 || p >= kSlotCount)
        {
            VLOG("preset", kLogWarning, "Cannot add preset idx ", p, " on playlist ", target);
            continue;
        }
        VLOG("preset", kLogNotice, "Add preset ", id.ToDebugString(), " on playlist ", target,
             " at the end - idx:", p);
        mBrowserController->SetPlaylistEntry(mBrowserController->GetPresetFilePath(id), target, p, true);
    }
    RestoreBackgrounds();
    repaint();
}

void PlaylistComponent::MoveDraggedPlaylist(const SourceDetails& details)
{
    mDraggingLine->setVisible(false);
    std::string name;
    std::int32_t idx = -1;
    // The dragged row is found by comparing component pointers. If the source is none of the
    // playlist rows, idx stays -1 and nothing moves.
    for (size_t i = 0; i < mVisibleCount && i < mPlaylists.size(); ++i)
        if (GetItem(i) == details.sourceComponent.get())
        {
            name = mPlaylists[i].name;
            idx = mPlaylists[i].idx;
        }
    const std::int32_t d = GetPlaylistDropIndex(details.localPosition);
    // Both ends must be valid: a known playlist and a free index to move it to.
    if (d != -1 && idx != -1)
        mBrowserController->MovePlaylist(name, idx, d, true);
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    Guarded("PlaylistComponent::itemDropped", [&] {
        const juce::String description = details.description.toString();
        if (description == PresetBrowserResultList::kDragDescription)
            AddDraggedPresets(details);
        else if (description == kDragDescription)
            MoveDraggedPlaylist(details);
    });
}

} // namespace Velmora::JuceVelmoraLib
