// The save flow of the preset toolbar: saves at once under the preset's identity or opens the
// save dialog, then builds the preset, has the manager write it and refreshes the browser.
#include "jucevelmoralib/src/presetbrowser/screens/browsertoolbarpreset.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetsavepopup.h"

#include <ctime>

namespace Velmora::JuceVelmoraLib {

namespace {
constexpr const char* kNewMulti = "New Multi";
constexpr std::int32_t kPlayerHostInstrument = 1;
} // namespace

int BrowserToolbarPreset::SavedSlotFor(int slot)
{
    const PresetDataId& current = mManager->mState.mPreset.mId;
    if (current.mInstrumentIndex != kPlayerHostInstrument)
        return 0;
    return current.mMode == 1 ? slot : 1;
}

void BrowserToolbarPreset::SavePreset(bool saveAs, int slot)
{
    mSavedSlot = SavedSlotFor(slot);
    const PresetData& current = mManager->mState.mPreset;
    PresetDataId id = current.mId;
    if (mSavedSlot > 0 && current.mSlots.size() >= static_cast<std::size_t>(mSavedSlot))
        id = current.mSlots[static_cast<std::size_t>(mSavedSlot - 1)];
    bool dialog = saveAs || id.mName == kNewMulti;
    if (id.mIsFactory && !mManager->IsSoundDesignMode())
    {
        VLOG("preset", kLogNotice, "can t save factory preset, use save as instead");
        dialog = true;
    }
    if (id.mName.empty() || id.mPack.empty())
    {
        VLOG("preset", kLogNotice, "can t save preset with no name or bank or type, use save as instead p b t ",
             id.ToDebugString());
        dialog = true;
    }
    if (dialog && mSavePopup != nullptr)
    {
        mSavePopup->Open(id, this, slot);
        mSavePopup->OpenComponent(std::string());
        return;
    }
    id.mTimeLastSave = static_cast<std::uint64_t>(mNow ? mNow() : std::time(nullptr));
    PopupSaveOk(id);
}

bool BrowserToolbarPreset::PopupSaveOk(const PresetDataId& id)
{
    PresetData preset = mManager->mState.mPreset;
    if (mSavedSlot == 0)
    {
        preset.mId = id;
        preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
        if (id.mMode == 1)
        {
            preset.mSlots.resize(2);
            for (PresetDataId& slot : preset.mSlots)
            {
                slot.mMode = 0;
                slot.mInstrumentIndex = kHalxInstrumentIndex;
            }
        }
    }
    else
    {
        if (preset.mId.mMode != 1)
        {
            preset.mId = id;
            preset.mId.mInstrumentIndex = kPlayerHostInstrument;
            preset.mId.mMode = 0;
        }
        if (preset.mSlots.size() >= static_cast<std::size_t>(mSavedSlot))
            preset.mSlots[static_cast<std::size_t>(mSavedSlot - 1)] = id;
    }
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
        return false;
    bool saved = false;
    std::string failure;
    try
    {
        saved = mManager->Save(preset, static_cast<std::uint32_t>(mSavedSlot));
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    if (!saved)
    {
        VLOG_LOC("preset", kLogError, "BrowserToolbarPreset::PopupSaveOk", " could not save preset ... ",
                 id.ToDebugString(), failure.empty() ? "" : " : ", failure);
        ShowMessage("Error", "The preset " + id.mName + " could not be saved.");
        return false;
    }
    PresetBrowserController& controller = Controller();
    controller.SetMultiMode(0);
    controller.SetPlaylistMode(false);
    if (controller.GetSelectedPlaylist() >= 0)
    {
        controller.SelectPlaylist(-1);
        controller.GetPlaylistsColumn().SetSelectedItems({}, false);
    }
    controller.SetSelectedEntry(-1);
    controller.filterResultList(true, false);
    // The saved preset is the current one now (the preset menu ticks it).
    if (mSavedSlot == 0)
    {
        const std::int32_t row = controller.FindResultRow(mManager->mState.mPreset.mId, -1);
        if (row >= 0)
        {
            const PresetResultRow result = controller.GetResultRows()[static_cast<std::size_t>(row)];
            controller.GetModel().SetCurrentPreset(result.id, result.path, row);
        }
        // The list, and the information panel with it, show the saved preset rather than the
        // one it was saved from.
        if (PresetBrowserScreen* browser = controller.GetBrowser())
            browser->ShowCurrentPreset();
    }
    controller.UpdateSmartFilledControllers(true);
    mSaveDone();
    // The file is written; its row may not be (the database busy, its disk full).
    const std::string unlisted = controller.TakeSaveListingFailure();
    if (!unlisted.empty())
        ShowMessage("Error", unlisted);
    return true;
}

} // namespace Velmora::JuceVelmoraLib
