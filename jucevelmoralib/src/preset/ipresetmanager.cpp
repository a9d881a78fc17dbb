/*
 * Keeps one current preset and moves it between the parameter wrapper, the preset files, the
 * browser database and the listeners. Load applies a preset through the wrapper, Save collects the
 * live values and writes the file, and both finish in OnPresetLoaded, which updates mState and
 * announces the change. Announcements go through PostNotification, which delivers them at once or
 * as a task on the message thread. A wrapper must be set before Load or Save, while the browser
 * can be left to a maker that runs when first needed.
 */
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/textarchive.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "basictools/pathtools.h"
#include "basictools/resources.h"

#include <filesystem>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

void IPresetManagerMessageListener::HandleMessage(std::int32_t code)
{
    if (code == IPresetManager::kLoadRequested)
        mManager->NotifyLoadRequested();
    else if (code == IPresetManager::kCurrentPresetChanged)
        mManager->NotifyListeners();
}

IPresetManager::IPresetManager() : mPresetLoader(this) {}

// Dropping the message listener makes the weak pointers in tasks already posted expire, so those
// tasks do nothing when they run.
IPresetManager::~IPresetManager()
{
    mPresetParamWrapper.reset();
    mMessageListener.reset();
    mPresetBrowserController.reset();
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller)
{
    mPresetBrowserController = std::move(controller);
}

// Const, with a mutable maker, so that the const getters can create the browser on demand. The
// maker is used up even if it throws and is not tried again.
void IPresetManager::MakePresetBrowser() const
{
    if (mPresetBrowserController != nullptr || !mPresetBrowserMaker)
        return;
    // Taken first: whatever the maker asks of the manager finds it made or absent.
    std::function<void()> maker = std::move(mPresetBrowserMaker);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    mPresetBrowserMaker = nullptr;
    maker();
}

// With a maker still pending this returns quietly and does not create the browser; it throws only
// when there is neither controller nor maker.
void IPresetManager::SelectCurrentPresetInBrowser()
{
    if (mPresetBrowserController != nullptr)
        mPresetBrowserController->SelectCurrentPresetInList(false);
    else if (!mPresetBrowserMaker)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
}

void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    mPresetParamWrapper = std::move(wrapper);
    if (mPresetParamWrapper != nullptr)
        mPresetParamWrapper->SetPresetManager(this);
}

void IPresetManager::RequireParamWrapper() const
{
    if (mPresetParamWrapper == nullptr)
        VTHROW("You need to define a mPresetParamWrapper to use this function ");
}

// Slot 0, or a preset whose mode is 0, replaces the current preset whole. Otherwise only one slot
// is exchanged: slot 2 writes mSlots[1] and mSlotLists[1], and the preset's values and strings are
// merged in by name. That path leaves the modified flag as it was.
void IPresetManager::OnPresetLoaded(const PresetData& preset, std::uint32_t slot)
{
    PresetData& current = mState.mPreset;
    if (slot == 0)
    {
        current = preset;
        current.mSlotLists.resize(current.mSlots.size());
        mState.mModified = false;
    }
    else if (preset.mId.mMode == 0)
    {
        current = preset;
        mState.mModified = false;
    }
    else
    {
        if (current.mSlots.empty())
            PresetData::ConvertPresetToSonariumSlot(current, slot, preset.mId.mMode);
        current.mSlotLists.resize(current.mSlots.size());
        // The old slot is removed before the new entries go in; the other way round, the removal
        // would act on the data just merged.
        PresetData::RemoveSlot(current, slot);
        if (slot <= preset.mSlots.size() && slot <= current.mSlots.size())
            current.mSlots[slot - 1] = preset.mSlots[slot - 1];
        if (slot <= preset.mSlotLists.size() && slot <= current.mSlotLists.size())
            current.mSlotLists[slot - 1] = preset.mSlotLists[slot - 1];
        for (const auto& [name, value] : preset.mValues)
            current.mValues[name] = value;
        for (const auto& [name, value] : preset.mStrings)
            current.mStrings[name] = value;
    }
    if (mPresetParamWrapper != nullptr)
    {
        current.mId.mInstrumentVersion = mPresetParamWrapper->GetInstrumentVersion(current.mId.mInstrumentIndex);
        for (PresetDataId& id : current.mSlots)
            id.mInstrumentVersion = mPresetParamWrapper->GetInstrumentVersion(id.mInstrumentIndex);
    }
    // Comes last because delivery may be immediate, and listeners must find the finished state.
    PostNotification(kCurrentPresetChanged);
}

bool IPresetManager::Load(PresetData& preset, std::uint32_t slot)
{
    RequireParamWrapper();
    // The hook runs before the name check, so it is called even for a preset that is then refused.
    mPresetParamWrapper->BeforeLoad(preset, slot);
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
    {
        VLOG_LOC("preset", kLogError, "can not load a preset that has no bank nor preset name : ",
                 preset.mId.ToDebugString());
        return false;
    }
    std::string label = "IPresetManager: Load Preset " + preset.mId.ToDebugString();
    for (const PresetDataId& id : preset.mSlots)
        label += "\n Single - " + id.ToDebugString();
    CTiming timing(label, kLogInfo, true);

    bool applied = false;
    // Set only while the wrapper applies the values. It is cleared on an exception too, so a
    // failure cannot leave it set, and before OnPresetLoaded, so listeners called from there find
    // it false.
    mApplying = true;
    try
    {
        applied = mPresetParamWrapper->ApplyPresetData(preset, slot);
    }
    catch (...)
    {
        mApplying = false;
        throw;
    }
    mApplying = false;
    if (applied)
        OnPresetLoaded(preset, slot);
    return applied;
}

// The wrapper supplies the live values, while identity, slots and slot lists come from the caller.
// The state changes only after the file was written, so a failed save leaves the current preset
// and its modified flag alone.
bool IPresetManager::Save(const PresetData& preset, std::uint32_t slot)
{
    RequireParamWrapper();
    mPresetParamWrapper->BeforeSave(preset, slot);
    PresetData filled = mPresetParamWrapper->FillPresetData(slot);
    filled.mId = preset.mId;
    filled.mSlots = preset.mSlots;
    filled.mSlotLists = preset.mSlotLists;
    if (!SavePresetFileAndUpdatePresetList(filled, static_cast<std::int32_t>(slot), false))
        return false;
    OnPresetLoaded(filled, slot);
    return true;
}

bool IPresetManager::SavePresetFileAndUpdatePresetList(PresetData& preset, std::int32_t slot,
                                                       bool keepInstrumentVersions)
{
    // Conversion and version stamping work on a copy, so the caller's preset stays as it was.
    // Versions and folder are taken from the instrument index as it stands after the conversion;
    // index 7 goes to "Halx V3" below the presets root.
    PresetData copy = preset;
    copy.mId.mIsFactory = IsSoundDesignMode();
    PresetData::ConvertSonariumSlotToPluginSingle(copy, static_cast<std::uint32_t>(slot));
    PresetData::ComputeVariation(copy);
    if (!keepInstrumentVersions && mPresetParamWrapper != nullptr)
    {
        copy.mId.mInstrumentVersion = mPresetParamWrapper->GetInstrumentVersion(copy.mId.mInstrumentIndex);
        for (PresetDataId& id : copy.mSlots)
            id.mInstrumentVersion = mPresetParamWrapper->GetInstrumentVersion(id.mInstrumentIndex);
    }
    const std::string folder =
        mPresetsRoot + "/" + GetInstrumentDisplayName(static_cast<std::uint32_t>(copy.mId.mInstrumentIndex));
    if (copy.SaveToFile(folder))
    {
        // Asking for the access may create the browser. Without a database, the written file alone
        // counts as success.
        if (PresetBrowserAccess* access = GetPresetBrowserAccess())
            access->AddOrUpdatePreset(copy.mId, copy.mId.GetFilePath(folder), 0, true);
        return true;
    }
    VLOG_LOC("preset", kLogError, "could not save to file ", copy.mId.ToDebugString());
    return false;
}

// Slots count from 1: slot 2 is mSlots[1], while 0, a number past the end or another instrument
// falls back to the preset's own id. A returned slot reference becomes invalid when mSlots is
// reallocated.
PresetDataId& IPresetManager::GetCurrentSlotId()
{
    PresetData& current = mState.mPreset;
    if (current.mId.mInstrumentIndex == kSonariumInstrumentIndex && mCurrentSlot >= 1 &&
        static_cast<size_t>(mCurrentSlot) <= current.mSlots.size())
        return current.mSlots[static_cast<size_t>(mCurrentSlot) - 1];
    return current.mId;
}

std::vector<PresetDataId>& IPresetManager::GetCurrentSlotChildren()
{
    PresetData& current = mState.mPreset;
    if (current.mId.mInstrumentIndex == kSonariumInstrumentIndex && mCurrentSlot >= 1 &&
        static_cast<size_t>(mCurrentSlot) <= current.mSlots.size())
    {
        // There can be fewer lists than slots. Growing them here keeps the index below valid, and
        // taking the larger size never drops an existing list.
        current.mSlotLists.resize(std::max(current.mSlotLists.size(), current.mSlots.size()));
        return current.mSlotLists[static_cast<size_t>(mCurrentSlot) - 1];
    }
    return current.mSlots;
}

// For product index 1, a preset of another instrument is wrapped: given an id of index 6, the
// current id gets index 1 and mode 0, mSlots[0] holds the original id and mSlots[1] a default one.
// Listeners are not told.
void IPresetManager::SetCurrentPresetId(const PresetDataId& id, std::int32_t productIndex)
{
    PresetDataId& current = mState.mPreset.mId;
    current = id;
    if (productIndex != kSonariumInstrumentIndex)
        return;
    if (current.mInstrumentIndex != kSonariumInstrumentIndex)
        current.mMode = 0;
    current.mInstrumentIndex = kSonariumInstrumentIndex;
    if (current.mMode == 0)
    {
        mState.mPreset.mSlots.assign(2, PresetDataId());
        mState.mPreset.mSlots[0] = id;
    }
}

// Only one request is held. A second one made before the first is delivered overwrites it, and
// both deliveries then carry the newer data. Without listeners nothing is stored.
void IPresetManager::RequestPresetLoad(const PresetDataId& id, std::int32_t slot, std::int32_t index)
{
    if (mListeners.empty())
        return;
    mPendingLoadId = id;
    mPendingSlot = slot;
    mPendingIndex = index;
    PostNotification(kLoadRequested);
}

void IPresetManager::ReloadCurrentPreset(std::int32_t slot)
{
    mState.mModified = true;
    if (mListeners.empty())
        return;
    mPendingLoadId = mState.mPreset.mId;
    mPendingSlot = slot;
    mPendingIndex = -1;
    PostNotification(kLoadRequested);
}

void IPresetManager::PostNotification(std::int32_t code)
{
    if (mMessageListener == nullptr)
        mMessageListener = std::make_shared<IPresetManagerMessageListener>(this);
    const std::shared_ptr<PresetMessageThread> thread = mMessageThread;
    if (thread == nullptr || thread->IsMessageThread())
    {
        mMessageListener->HandleMessage(code);
        return;
    }
    // The task holds a weak pointer and not the manager itself, because it may run after the
    // manager is gone.
    thread->Post([weak = std::weak_ptr<IPresetManagerMessageListener>(mMessageListener), code] {
        if (const std::shared_ptr<IPresetManagerMessageListener> listener = weak.lock())
            listener->HandleMessage(code);
    });
}

void IPresetManager::NotifyListeners()
{
    // Iterates over a copy because a callback may add or remove listeners. The lookup skips one
    // removed meanwhile; one added meanwhile waits for the next notification.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnCurrentPresetChanged();
}

void IPresetManager::NotifyLoadRequested()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnPresetLoadRequested(mPendingLoadId, mPendingSlot, mPendingIndex);
}

// The write order is the format: LoadPresetStateFromArchive must read the same fields in the same
// order.
void WritePresetStateToArchive(TextOArchive& archive, const IPresetManager::SPresetState& state)
{
    archive.SaveClassPreamble<IPresetManager::SPresetState>(0);
    WritePresetDataToArchive(archive, state.mPreset);
    archive.SaveBool(state.mModified);
}

void LoadPresetStateFromArchive(TextIArchive& archive, IPresetManager::SPresetState& state)
{
    archive.LoadClassPreamble<IPresetManager::SPresetState>();
    LoadPresetDataFromArchive(archive, state.mPreset);
    state.mModified = archive.LoadBool();
}

void IPresetManager::SaveState(std::ostream& stream) const
{
    TextOArchive archive(stream);
    archive.SaveClassPreamble<IPresetManager>(0);
    WritePresetStateToArchive(archive, mState);
    archive.Close();
}

void IPresetManager::LoadState(std::istream& stream)
{
    TextIArchive archive(stream);
    archive.LoadClassPreamble<IPresetManager>();
    // Read into a local first, so an exception halfway leaves mState untouched. Listeners are not
    // notified here.
    SPresetState state;
    LoadPresetStateFromArchive(archive, state);
    mState = std::move(state);
}

std::string GetPresetsFolder()
{
    Resources* resources = Resources::GetInstance();
    const std::string programData = resources->GetProgramDataFolder();
    std::string folder;
    // The presets live under the user's data folder; the bundle (which may be read-only or
    // shared) is used only when there is no data folder at all.
    if (!programData.empty())
        folder = programData + "/Velmora/Presets";
    else
        folder = GetFolderOfPath(resources->GetResourcesFolder()) + "/preset";
    // The error_code overloads report failure without throwing, so the path is returned even when
    // the folder could not be created.
    std::error_code error;
    if (!fs::exists(folder, error))
        fs::create_directories(folder, error);
    VLOG("description", kLogInfo, "[CONF] Presets located on ", folder);
    return folder;
}

} // namespace Velmora::JuceVelmoraLib
