/*
 * Implements the preset manager's loads, saves, conversions and preferences on top of the
 * IPresetManager base, telling the audio side about each step by posting parameter values through
 * the host. A load of a multi-instrument preset takes several calls: PreparePresetLoad asks for
 * the slot instruments and answers false until the engine-loading parameter reads zero, and Load
 * then applies the preset inside a LoadingScope. The member mLoading is shared by both steps, and
 * mPreloadPreset holds either the preset being preloaded or a host state for ApplyPendingPreset.
 * Methods that need the host check it first, so an instance without one falls back to the base or
 * does nothing.
 */
#include "wrapperlib/src/presets/presetmanager.h"

#include <cstring>

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include "basictools/clog.h"
#include "basictools/resources.h"

#include <fstream>
#include <stdexcept>

namespace Velmora::WrapperLib {

using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;

namespace {

// Lowers the loading state when the scope ends, an exception included.
class LoadingScope
{
public:
    LoadingScope(PresetManager& manager, std::int32_t slot) : mManager(manager), mSlot(slot)
    {
        mManager.SetPresetLoading(true, mSlot);
    }
    ~LoadingScope()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the process,
        // and it may already be running because a load threw.
        try
        {
            mManager.SetPresetLoading(false, mSlot);
        }
        catch (...)
        {
            VLOG("audio_engine", kLogError, "[Controller] the loading state could not be lowered");
        }
    }
    // A copy would lower the loading state a second time, possibly while another load is running.
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    PresetManager& mManager;
    std::int32_t mSlot;
};

// Compares instrument indexes position by position and ignores names and modes: {3, 5} matches {3,
// 5} but not {5, 3}. Two empty lists match.
bool SameInstruments(const std::vector<PresetDataId>& a, const std::vector<PresetDataId>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].mInstrumentIndex != b[i].mInstrumentIndex)
            return false;
    return true;
}

} // namespace

std::string PresetManager::SoundDesignMarkPath()
{
    return Resources::GetInstance()->GetProgramDataFolder() + "/Velmora/sounddesignmode.txt";
}

PresetManager::PresetManager(IParametersModifier* parameters, IPresetManagerHost* host) : mHost(host)
{
    auto wrapper = std::make_unique<PresetParamWrapper>(this, parameters, 0, 0);
    // The raw pointer has to be taken before the move, which leaves the local unique_ptr null. The
    // base holds the wrapper from then on, and mWrapper only refers to it.
    mWrapper = wrapper.get();
    SetPresetParamWrapper(std::move(wrapper));
    // Only whether the file opens counts; its content is never read. The resource search runs just
    // when this path fails.
    if (std::ifstream(SoundDesignMarkPath()).good())
        mSoundDesignMode = true;
    else
    {
        std::string folder;
        mSoundDesignMode = Resources::GetInstance()->FindFile("sounddesignmode.txt", folder, false);
    }
    mState.mPreset.mId.mInstrumentIndex = JuceVelmoraLib::GetProductInstrumentIndex();
}

PresetManager::~PresetManager() = default;

// Gives -1 both without a host and for a control the instrument lacks, so callers test a single
// value.
std::int32_t PresetManager::CommonId(std::size_t index, std::uint32_t slot) const
{
    return mHost != nullptr ? mHost->GetCommonControlId(index, slot) : -1;
}

void PresetManager::Post(std::int32_t id, float value, int changeKind)
{
    // An id of -1 is dropped before the cast, which would turn it into 4294967295. Callers can
    // therefore pass the result of CommonId unchecked, as Save does.
    if (mHost != nullptr && id != -1)
        mHost->PostParam(1, changeKind, static_cast<std::uint32_t>(id), ParamValue(value));
}

bool PresetManager::StartContentDownload(std::int32_t productId, const std::string& destination)
{
    if (mHost == nullptr)
        return false;
    VLOG("internal", kLogNotice, "Start VDX Download ", destination);
    if (productId == 0 || mContentService == nullptr)
        return false;
    IContentService::ContentRequest request;
    request.mProductId = productId;
    request.mDestination = destination;
    // The mutex is shared with the synchronisation and usage calls, so requests from several
    // threads reach the service one at a time.
    std::lock_guard<std::mutex> lock(mServiceMutex);
    return mContentService->RequestDownload(request);
}

bool PresetManager::StartContentSynchronisation()
{
    if (mHost == nullptr)
        return false;
    VLOG("internal", kLogNotice, "Start VDX Synchronization");
    if (mContentService == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(mServiceMutex);
    return mContentService->RequestSynchronisation();
}

void PresetManager::ReportUsage(const std::string& event, const std::map<std::string, std::string>& properties)
{
    // Unlike the two requests above, this needs no host, only a service.
    if (mContentService == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mServiceMutex);
    mContentService->SendUsageEvent(event, properties);
}

void PresetManager::SetPresetLoading(bool loading, std::int32_t slot)
{
    // Set before the host check, so IsPresetLoading is right without a host too.
    mLoading = loading;
    if (mHost == nullptr)
        return;
    const auto slotIndex = static_cast<std::uint32_t>(slot < 0 ? 0 : slot);
    if (loading)
    {
        // Sound is cut only when loading starts. The notes-off control is a fallback for
        // instruments that have no sounds-off control.
        std::uint32_t id = 0;
        if (mHost->FindParamIdByName(slotIndex, "VST3_CtrlAllSoundsOff", id))
        {
            VLOG("audio_engine", kLogNotice, "[Controller] set param kVST3_CtrlAllSoundsOff to 1");
            Post(static_cast<std::int32_t>(id), 1.0f);
        }
        else if (mHost->FindParamIdByName(slotIndex, "VST3_CtrlAllNotesOff", id))
        {
            VLOG("audio_engine", kLogNotice, "[Controller] set param VST3_CtrlAllNotesOff to 1");
            Post(static_cast<std::int32_t>(id), 1.0f);
        }
    }
    const float value = loading ? 1.0f : 0.0f;
    const char* digit = loading ? "1" : "0";
    const std::int32_t vstLoading = mHost->GetReservedVstId(kVstPresetLoadingIndex, 0);
    if (vstLoading != -1)
    {
        VLOG("audio_engine", kLogNotice, "[Controller] set param VST_PresetLoading to ", digit);
        Post(vstLoading, value);
    }
    if (CommonId(kPresetLoadingIndex, 0) != -1)
    {
        VLOG("audio_engine", kLogNotice, "[Controller] set param internal PresetLoading to ", digit);
        Post(CommonId(kPresetLoadingIndex, 0), value);
    }
    // Slot 0 stands for the whole preset and signals slots 1 and 2 as well. Slot 2 signals only
    // itself here, besides the common parameter posted above.
    for (std::int32_t i = 1; i <= 2; ++i)
        if ((slot == 0 || slot == i) && CommonId(kPresetLoadingIndex, static_cast<std::uint32_t>(i)) != -1)
        {
            VLOG("audio_engine", kLogNotice, "[Controller] set param internal PresetLoading to ", digit, " on slot ", i);
            Post(CommonId(kPresetLoadingIndex, static_cast<std::uint32_t>(i)), value);
        }
}

void PresetManager::UpdateSlotModeParameter(std::int32_t slot)
{
    if (mHost == nullptr || slot < 0 || slot >= 3)
        return;
    const std::int32_t id = CommonId(kPresetModeIndex, static_cast<std::uint32_t>(slot));
    if (id == -1)
        return;
    // Slot 1 reads mSlots[0], slot 2 reads mSlots[1]. Slot 0, or a slot beyond the list, uses the
    // preset's own mode: slot 2 with one entry fails 2 <= 1 and keeps mId.mMode.
    std::int32_t kind = mState.mPreset.mId.mMode;
    if (slot >= 1 && static_cast<std::size_t>(slot) <= mState.mPreset.mSlots.size())
        kind = mState.mPreset.mSlots[static_cast<std::size_t>(slot) - 1].mMode;
    const float wanted = kind == 1 ? 1.0f : 0.0f;
    // An unchanged mode is not sent again: a restored state's handshake with the audio
    // component is not disturbed by a value it already holds.
    ParamValue current;
    // Wanted is either 0 or 1, so -1 never equals it, and a value that is unknown or not four
    // bytes long leads to a post.
    float held = -1.0f;
    if (mHost->ReadInternalValue(static_cast<std::uint32_t>(id), current) && current.GetDataSize() == 4)
        std::memcpy(&held, current.GetBytes(), 4);
    if (held == wanted)
        return;
    Post(id, wanted, 4);
}

void PresetManager::OnPresetLoaded(const PresetData& preset, std::uint32_t slot)
{
    // The base runs first because the lines below read mState, which has to describe the preset
    // just loaded.
    IPresetManager::OnPresetLoaded(preset, slot);
    std::int32_t modeSlot = static_cast<std::int32_t>(slot);
    if (mState.mPreset.mId.mInstrumentIndex == JuceVelmoraLib::kSonariumInstrumentIndex && slot == 0 &&
        preset.mId.mMode == 0)
        modeSlot = 1;
    UpdateSlotModeParameter(modeSlot);
}

// True lets the caller load now; false means ask again later. The first call for a preset starts
// the preload and returns false, and later calls poll until the engine is done.
bool PresetManager::PreparePresetLoad(const PresetData& preset, std::uint32_t slot)
{
    if (mHost == nullptr)
        return true;
    const std::int32_t engineLoading = CommonId(kEngineLoadingIndex, 0);
    if (engineLoading == -1 || preset.mId.mInstrumentIndex != JuceVelmoraLib::kSonariumInstrumentIndex)
        return true;
    if (mPreloadPending)
    {
        // A value that cannot be read, has another size or is not zero counts as still loading.
        ParamValue value;
        if (!mHost->ReadInternalValue(static_cast<std::uint32_t>(engineLoading), value) || value.GetDataSize() != 4 ||
            value.GetFloat() != 0.0f)
            return false;
        mPreloadPending = false;
        VLOG("audio_engine", kLogNotice, "[Controller] Preload done.");
        // Only the instruments matter, so another preset with the same ones needs no new preload.
        // After preloading {3, 5}, a request for {3, 7} falls through and starts again.
        const bool same =
            slot > 0 ? PresetData::GetInstrumentIdOnSlot(mPreloadPreset, slot) == PresetData::GetInstrumentIdOnSlot(preset, slot)
                     : SameInstruments(mPreloadPreset.mSlots, preset.mSlots);
        if (same)
            return true;
        VLOG("audio_engine", kLogNotice, "[Controller] Another preload has been asked.");
    }
    else if (mLoading)
    {
        // Tested only when no preload is pending: mLoading is still true after a finished preload,
        // and testing it there would block the follow-up preload.
        VLOG("audio_engine", kLogNotice, "[Controller] Preset loading in progress, waiting...");
        return false;
    }
    VLOG("audio_engine", kLogNotice, "[Controller] Preload on preset ", preset.mId.ToDebugString());
    mPreloadPreset = preset;
    // Only the flag is raised here; the loading parameters follow when Load opens its
    // LoadingScope, whose end clears the flag.
    mLoading = true;
    mPreloadPending = true;
    if (slot > 0)
    {
        VLOG("audio_engine", kLogNotice, "[Controller] set param EngineLoading to 1 on slot ", slot);
        Post(engineLoading, 1.0f);
        mHost->LoadSlotInstrument(slot, PresetData::GetInstrumentIdOnSlot(preset, slot));
    }
    else
    {
        VLOG("audio_engine", kLogNotice, "[Controller] set param EngineLoading to 2");
        Post(engineLoading, 2.0f);
        // Slots count from 1 and the list from 0, so a preset with one entry loads slot 1 alone.
        for (std::uint32_t i = 1; i <= 2 && i - 1 < preset.mSlots.size(); ++i)
            mHost->LoadSlotInstrument(i, preset.mSlots[i - 1].mInstrumentIndex);
    }
    return false;
}

bool PresetManager::Load(PresetData& preset, std::uint32_t slot)
{
    if (mHost == nullptr)
        return IPresetManager::Load(preset, slot);
    // Lives until the return, so the split-learn reset and the browser selection still happen in
    // the loading state, also when the base load returned false.
    LoadingScope loading(*this, static_cast<std::int32_t>(slot));
    const bool result = IPresetManager::Load(preset, slot);
    if (slot == 0)
        mHost->ResetSplitLearn();
    SelectCurrentPresetInBrowser();
    return result;
}

bool PresetManager::Save(const PresetData& preset, std::uint32_t slot)
{
    // Identity comes from the argument and parameter values from the wrapper. Working on copies
    // lets the cleaning below leave the caller's preset untouched.
    PresetDataId id = preset.mId;
    std::vector<PresetDataId> slots = preset.mSlots;
    std::vector<std::vector<PresetDataId>> lists = preset.mSlotLists;
    if (mHost != nullptr && slot < 3)
        Post(CommonId(kBuildNumberIndex, slot), kBuildNumberValue);
    const auto clean = [](PresetDataId& entry) {
        entry.mProductIds.clear();
        entry.mExtraText.clear();
    };
    clean(id);
    for (PresetDataId& entry : slots)
        clean(entry);
    for (auto& list : lists)
        for (PresetDataId& entry : list)
            clean(entry);
    RequireParamWrapper();
    mWrapper->BeforeSave(preset, slot);
    PresetData data = mWrapper->FillPresetData(slot);
    data.mId = std::move(id);
    data.mSlots = std::move(slots);
    data.mSlotLists = std::move(lists);
    // On failure the current preset stays as it was, since OnPresetLoaded runs only after a
    // successful write.
    if (!SavePresetFileAndUpdatePresetList(data, static_cast<std::int32_t>(slot), false))
        return false;
    OnPresetLoaded(data, slot);
    return true;
}

bool PresetManager::ConvertSingleToMulti()
{
    // A load counts as pending only when both name and pack are set. The loader is cleared after
    // the conversion, so nothing queued for the old layout remains.
    const PresetDataId& pending = mPresetLoader.GetPendingPreset().mId;
    if (!pending.mName.empty() && !pending.mPack.empty())
    {
        VLOG("preset", kLogWarning, "Cannot convert to multi during a preset load");
        return false;
    }
    IPresetManager::ConvertSingleToMulti();
    mPresetLoader.Clear();
    return true;
}

bool PresetManager::ConvertMultiToSingle(std::int32_t slot)
{
    // Same guard as in ConvertSingleToMulti.
    const PresetDataId& pending = mPresetLoader.GetPendingPreset().mId;
    if (!pending.mName.empty() && !pending.mPack.empty())
    {
        VLOG("preset", kLogWarning, "Cannot come back to single during a preset load");
        return false;
    }
    IPresetManager::ConvertMultiToSingle(slot);
    mPresetLoader.Clear();
    return true;
}

void PresetManager::SetCurrentSlot(std::int32_t slot)
{
    IPresetManager::SetCurrentSlot(slot);
    if (slot != 0 && mHost != nullptr)
        mHost->BuildSlotGui(slot);
}

bool PresetManager::GetPreference(const std::string& name, float& value)
{
    if (mHost == nullptr)
        return false;
    const auto& values = mHost->GetPreferenceValues();
    const auto found = values.find(name);
    // An unknown name leaves value unchanged, so a default the caller put there survives.
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

void PresetManager::SetPreference(const std::string& name, float value)
{
    // Writes straight into the host's map and adds the name if it is new.
    if (mHost != nullptr)
        mHost->GetPreferenceValues()[name] = value;
}

std::string PresetManager::GetPresetParamName(const std::string& displayName)
{
    if (mHost == nullptr)
        return std::string();
    const std::uint32_t count = mHost->GetHostParamCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Fresh strings on each pass keep a name from the previous index out of the comparison.
        std::string name;
        std::string display;
        mHost->GetHostParamNames(i, name, display);
        if (display == displayName)
            return name;
    }
    return std::string();
}

void PresetManager::ResetEngineLoading()
{
    // Dropped even without a host, so the next PreparePresetLoad no longer waits for the old
    // preload. The flag mLoading is not changed here.
    mPreloadPending = false;
    if (mHost == nullptr)
        return;
    const std::int32_t id = CommonId(kEngineLoadingIndex, 0);
    if (id == -1)
        return;
    VLOG("audio_engine", kLogNotice, "[Controller] reset param EngineLoading to 0");
    const float zero = 0.0f;
    mHost->SetInternalValue(static_cast<std::uint32_t>(id), 4, &zero, 3);
}

void PresetManager::RemoveSlotFromCurrent(std::uint32_t slot)
{
    // A current preset lacking a name or pack is left alone.
    if (!mState.mPreset.mId.mName.empty() && !mState.mPreset.mId.mPack.empty())
        PresetData::RemoveSlot(mState.mPreset, slot);
}

void PresetManager::ApplyPendingPreset(bool asPreset, std::int32_t changeKind)
{
    mWrapper->BeginOperationContext();
    mWrapper->SetChangeKind(changeKind);
    {
        // The inner block ends the loading state before the operation context is reset, so the
        // lowering still runs within that context.
        LoadingScope loading(*this, 0);
        mWrapper->ApplyPresetData(mPreloadPreset, 0);
        if (asPreset && !mPreloadPreset.mId.mName.empty() && !mPreloadPreset.mId.mPack.empty())
        {
            // Becoming the current preset must not alter the modified mark, so it is saved around
            // OnPresetLoaded and put back.
            const bool modified = mState.mModified;
            OnPresetLoaded(mPreloadPreset, 0);
            mState.mModified = modified;
            mState.mPreset.mSlotLists = mPreloadPreset.mSlotLists;
        }
    }
    mWrapper->ResetOperationContext();
}

} // namespace Velmora::WrapperLib
