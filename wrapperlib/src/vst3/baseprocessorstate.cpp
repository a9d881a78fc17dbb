// The audio component's state chunk: one preset record as a text archive.
#include "wrapperlib/src/vst3/baseprocessor.h"

#include "basictools/clog.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/textarchive.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/presets/factoryinstall.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"
#include "wrapperlib/src/vst3/statechunk.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;

namespace {

// Saving copies the current preset record, replaces its entries with the live parameter values,
// fills in instrument versions and writes it out. Loading parses a chunk into a scratch record,
// caches it and hands it to setStateFromPresetData, which loads the engines of the slots above 0,
// makes the record current and pushes its values through the parameter setters; the init preset
// takes the same path. mCurrentPreset links both directions: entries that no descriptor names
// survive from a load to the next save. The atomics mIsStateLoading and mIsApplyingState mark a
// load in progress.
constexpr const char* kProductVersion = "3.3.1.1782";

// Numbers the dumps of successive setState calls: the first is named 0debug_setStateProcessor.bin,
// the next 1debug_setStateProcessor.bin. It counts on even when the dump is not logged, because
// the name is built before WriteStateDebugDump checks the log level. Being atomic, it gives two
// processors in one process different numbers.
std::atomic<int> gSetStateCounter{0};

// Parameters that belong in a state or preset: saved, not a stream address, not a value that
// only the engine produces (indicators, sequencer position).
bool IsSaved(const ParamDescriptor& desc)
{
    // A descriptor without a name is refused too: records are keyed by name, so nameless
    // parameters would all share one entry.
    return !desc.mName.empty() && desc.HasFlag(kSavedInState) && !desc.mIsStream && !desc.mEngineListener;
}

// Anything thrown while the text is being made is swallowed, so a failing dump cannot turn a good
// setState or getState into a failure.
void WriteStateDebugDump(const PresetData& record, const std::string& name)
{
    // Checked first, since formatting a whole record is wasted work when the log would drop it.
    if (!CLog::GetInstance()->IsEnabled("state", kLogDebug))
        return;
    try
    {
        std::ostringstream text;
        PresetData::SaveToStream(text, record);
        // The bundle may be read-only: the copy goes to the log.
        VLOG("state", kLogDebug, "state record ", name, ":\n", text.str());
    }
    catch (...)
    {
    }
}

} // namespace

// Tells whether id belongs to a control parameter that must stay out of states. The two MIDI
// controls are let through and treated like ordinary parameters, and unassigned entries
// (kNoParamId) match nothing. Internal parameters have to be passed with kInternalParamFlag set,
// as the callers do; without it, internal index 5 would be compared as VST parameter 5.
bool BaseProcessor::IsControl(std::uint32_t id) const
{
    // Loading states belong to the running instance, not to a saved state.
    for (std::uint32_t control : mControlIds)
        if (control == id && control != kNoParamId && control != mControlIds[kCtlMidiTakeOverMode] &&
            control != mControlIds[kCtlMidiController])
            return true;
    return false;
}

// Works in three steps: copy the current preset, erase what must not be saved, then overwrite with
// live values. Starting from the copy keeps the id, the slot list and the entries whose names this
// instrument does not describe.
void BaseProcessor::FillPresetData(PresetData& record)
{
    record = mCurrentPreset;
    const InstrumentParamDesc* desc = nullptr;
    try
    {
        desc = &mProxy.GetInstrumentParamDesc(0);
    }
    catch (const std::out_of_range&)
    {
        // Without descriptors the record stays a plain copy of the current preset, and getState
        // still writes it.
        return;
    }
    // A preset file may carry values that belong to the running instance (loading statuses,
    // stream addresses): they never reach a state.
    for (std::size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
    {
        const ParamDescriptor& pd = desc->mVstParamDescriptors[i];
        if (!IsSaved(pd) || IsControl(static_cast<std::uint32_t>(i)))
            record.mValues.erase(pd.mName);
    }
    for (std::size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
    {
        const ParamDescriptor& pd = desc->mInternalParamDescriptors[i];
        if (!IsSaved(pd) || IsControl(static_cast<std::uint32_t>(i) | kInternalParamFlag))
        {
            // An internal parameter may hold a float or bytes, so its name is removed from both
            // maps.
            record.mValues.erase(pd.mName);
            record.mStrings.erase(pd.mName);
        }
    }
    // Stops at the shorter of the two lists: with 10 descriptors and 8 values, the last two
    // parameters keep what the copied preset held.
    for (std::size_t i = 0; i < desc->mVstParamDescriptors.size() && i < mVstValues[0].size(); ++i)
    {
        const ParamDescriptor& pd = desc->mVstParamDescriptors[i];
        // Parameters from mFirstMIDIHelper upwards are not written, and ~0u means there is no such
        // limit. With a limit of 100, index 99 is written and index 100 is not.
        if (IsSaved(pd) && !IsControl(static_cast<std::uint32_t>(i)) &&
            (desc->mFirstMIDIHelper == ~0u || i < desc->mFirstMIDIHelper))
            record.mValues[pd.mName] = mVstValues[0][i];
    }
    if (mInternalValues.empty())
        return;
    const auto& values = mInternalValues[0].GetValues();
    for (std::size_t i = 0; i < desc->mInternalParamDescriptors.size() && i < values.size(); ++i)
    {
        const ParamDescriptor& pd = desc->mInternalParamDescriptors[i];
        // A saved parameter with kIgnoreOnLoad is skipped here but not erased above, so the record
        // keeps the value the preset came with instead of the live one.
        if (!IsSaved(pd) || pd.HasFlag(kIgnoreOnLoad) || IsControl(static_cast<std::uint32_t>(i) | kInternalParamFlag))
            continue;
        const ParamValue& value = values[i];
        // Floats go to mValues, everything else to mStrings as raw bytes. The explicit length
        // keeps zero bytes inside the data, where a plain C string would end.
        if (value.IsFloat())
            record.mValues[pd.mName] = value.GetFloat();
        else
            record.mStrings[pd.mName] =
                std::string(reinterpret_cast<const char*>(value.GetBytes()), static_cast<std::size_t>(value.GetDataSize()));
    }
}

// Matches by name. A parameter that the record lacks keeps its present value, and record names
// without a descriptor are ignored, so a record made for another parameter set is applied as far
// as it fits.
void BaseProcessor::ApplyPresetData(const PresetData& record)
{
    const InstrumentParamDesc* desc = nullptr;
    try
    {
        desc = &mProxy.GetInstrumentParamDesc(0);
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    for (std::size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
    {
        const ParamDescriptor& pd = desc->mVstParamDescriptors[i];
        if (!IsSaved(pd) || pd.HasFlag(kIgnoreOnLoad) || IsControl(static_cast<std::uint32_t>(i)))
            continue;
        const auto it = record.mValues.find(pd.mName);
        if (it != record.mValues.end())
            SetVstValue(static_cast<std::uint32_t>(i), RestoredStateValue(pd, false, it->second), kOriginPresetApply);
    }
    for (std::size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
    {
        const ParamDescriptor& pd = desc->mInternalParamDescriptors[i];
        const std::uint32_t id = static_cast<std::uint32_t>(i) | kInternalParamFlag;
        if (!IsSaved(pd) || pd.HasFlag(kIgnoreOnLoad) || IsControl(id))
            continue;
        // The descriptor's type decides which map is read. A string stored under the name of a
        // float parameter is therefore not found, and the parameter stays as it is.
        if (pd.mData.IsFloat())
        {
            const auto it = record.mValues.find(pd.mName);
            if (it != record.mValues.end())
            {
                const float value = RestoredStateValue(pd, true, it->second);
                SetInternalValue(id, &value, 4, kOriginPresetApply);
            }
        }
        else
        {
            const auto it = record.mStrings.find(pd.mName);
            // Data longer than the descriptor's size is refused: with a size of 16, 16 bytes are
            // applied and 17 leave the parameter alone. Shorter data is passed on with its own
            // length.
            if (it != record.mStrings.end() && it->second.size() <= pd.mData.GetDataSize())
                SetInternalValue(id, it->second.data(), it->second.size(), kOriginPresetApply);
        }
    }
}

// A null stream counts as success with nothing done, while an unreadable, empty or damaged chunk
// returns kResultFalse before the cached state is touched. A chunk that parses is cached first and
// applied afterwards.
tresult PLUGIN_API BaseProcessor::setState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    VLOG_IN("state", kLogDebug);
    try
    {
        if (state == nullptr)
        {
            VLOG_LOC("state", kLogNotice, "Empty state");
            return kResultOk;
        }
        std::string bytes;
        if (!ReadStateChunk(state, bytes, "state chunk"))
            return kResultFalse;
        if (bytes.empty())
        {
            // Nothing to restore is not a restored state (the controller answers the same).
            VLOG_LOC("state", kLogNotice, "Size null");
            return kResultFalse;
        }
        // Read into a scratch record: a damaged chunk leaves everything as it was.
        PresetData record;
        std::string error;
        if (!ReadPresetDataFromBytes(bytes, record, error))
        {
            VLOG("state", kLogError, "state chunk refused: damaged or truncated (", bytes.size(), " bytes): ", error,
                 "; the previous state is kept");
            return kResultFalse;
        }
        PresetData::RefreshAllSlots(record);
        // Taken after RefreshAllSlots, so that the copy getState writes back in preview mode is
        // the same record that is applied below.
        mCachedState = record;
        mHasCachedState = true;
        WriteStateDebugDump(mCachedState, std::to_string(gSetStateCounter++) + "debug_setStateProcessor.bin");

        // Without a synchronisation parameter there is no hand-shake to wait for, so the loading
        // flag may drop within the call (second argument true).
        if (mControlIds[kCtlStateSynchronisation] == kNoParamId)
            return setStateFromPresetData(mCachedState, true);

        VLOG("state", kLogNotice, "[SYNCHRO] Processor state received");
        // Raised before the status changes. The false passed below keeps setStateFromPresetData
        // from lowering it, so it is still up when the hand-shake starts.
        mIsStateLoading.store(true, std::memory_order_seq_cst);
        mStateSyncStatus.store(3);
        // The result is held back until the end, because the hand-shake must be ended or put on a
        // timeout even when the record could not be applied.
        const tresult applied = setStateFromPresetData(mCachedState, false);
        mStateSyncStatus.store(4);
        // The engines play the state from the next block; the controller reports its own
        // state, and without one, or without an answer in time, the hand-shake ends.
        if (getPeer() == nullptr)
            EndStateSyncWait("no controller connected");
        else
            StartStateSyncTimeout();
        if (applied != kResultOk)
            VLOG("state", kLogError, "[SYNCHRO] the processor state could not be applied");
        return applied;
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
        return kResultFalse;
    }
}

// In preview mode the answer is the record last received, unchanged, or a failure if none has come
// yet. Otherwise FillPresetData gathers the live values, and an exception on that path becomes
// kResultFalse instead of reaching the host.
tresult PLUGIN_API BaseProcessor::getState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    VLOG_IN("state", kLogInfo);
    if (state == nullptr)
        return kResultFalse;
    if (mPreviewMode)
    {
        if (!mHasCachedState)
            return kResultFalse;
        return WritePresetDataToStream(state, mCachedState) ? kResultOk : kResultFalse;
    }
    tresult result = kResultOk;
    try
    {
        // The forwarding timer may not have taken the last blocks' values yet.
        if (mProcessDataManager != nullptr)
            mProcessDataManager->TakeAudioValues();
        PresetData record;
        FillPresetData(record);
        // The product's own instrument takes kProductVersion, one found in the descriptor array
        // takes the version listed there, and any other is saved with an empty version. A negative
        // index is looked up as 0.
        const std::int32_t instrument = record.mId.mInstrumentIndex;
        if (instrument == JuceVelmoraLib::GetProductInstrumentIndex())
            record.mId.mInstrumentVersion = kProductVersion;
        else if (auto* desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(
                     static_cast<std::size_t>(std::max(0, instrument))))
            record.mId.mInstrumentVersion = desc->mVersion;
        else
            record.mId.mInstrumentVersion.clear();
        if (mPlugInsManager != nullptr && mPlugInsManager->GetNbSlots() > 1)
        {
            // The copied list describes the preset, not what is loaded now, so it is rebuilt. Slot
            // 0 has no entry: slot 1 becomes mSlots[0] and slot 2 becomes mSlots[1], the same
            // offset setStateFromPresetData uses when reading.
            record.mSlots.clear();
            for (std::uint32_t slot = 1; slot < mPlugInsManager->GetNbSlots(); ++slot)
            {
                PresetDataId id;
                std::int32_t index = slot < mProxy.mSlotToDescriptorsIndex.size() ? mProxy.mSlotToDescriptorsIndex[slot] : -1;
                // A slot without a usable index is saved as index 0 rather than left out, which
                // keeps the entries of later slots in their places.
                if (index < 0 || index > 36)
                    index = 0;
                id.mInstrumentIndex = index;
                if (auto* desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(
                        static_cast<std::size_t>(index)))
                    id.mInstrumentVersion = desc->mVersion;
                record.mSlots.push_back(id);
            }
        }
        if (!WritePresetDataToStream(state, record))
            result = kResultFalse;
        WriteStateDebugDump(record, "debug_getStateProcessor.bin");
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
        result = kResultFalse;
    }
    VLOG_OUT("state", kLogDebug);
    return result;
}

// Engines come first: if one fails to load, the method returns before mCurrentPreset or any
// parameter value from the record is set, though slots loaded until then keep their new engine. A
// caller passing false for clearLoadingFlag has to see to the end of the loading state itself.
tresult BaseProcessor::setStateFromPresetData(const PresetData& record, bool clearLoadingFlag)
{
    VLOG_IN("state", kLogDebug);
    if (mIsProcessing.load())
        VLOG("audio_engine", kLogError, "[Processor] STILL PROCESSING ON SET_STATE - SHOULD NEVER HAPPENED");
    mIsStateLoading.store(true, std::memory_order_seq_cst);
    // The forwarding timer reports the load to the controller, active or not.
    if (mProcessDataManager != nullptr)
        mProcessDataManager->Wake();
    // The engines rest while the record goes in, and only then (on every way out).
    struct ApplyingState
    {
        explicit ApplyingState(std::atomic<bool>& flag) : mFlag(flag) { mFlag.store(true, std::memory_order_seq_cst); }
        ~ApplyingState() { mFlag.store(false, std::memory_order_seq_cst); }
        std::atomic<bool>& mFlag;
    } applying(mIsApplyingState);
    bool failed = false;
    if (mPlugInsManager != nullptr && mPlugInsManager->GetNbSlots() > 1)
    {
        for (std::uint32_t slot = 1; slot < mPlugInsManager->GetNbSlots(); ++slot)
        {
            // A short slot list leaves the remaining slots as they are: with slots 1 and 2 present
            // and one entry, slot 1 is loaded and slot 2 is not touched.
            if (slot - 1 >= record.mSlots.size())
                continue;
            const std::int32_t instrument = record.mSlots[slot - 1].mInstrumentIndex;
            VLOG("process", kLogNotice, "Loading Params and Engine on slot ", slot, " instrument id = ",
                 JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(std::max(0, instrument))));
            if (LoadProcessorForInstrument(instrument, slot))
                VLOG("process", kLogNotice, "Loading OK on slot ", slot);
            else
            {
                VLOG("process", kLogError, "Loading FAILED on slot ", slot);
                // The loop goes on, so the other slots still get their engines and the log shows
                // each failure.
                failed = true;
            }
        }
    }
    // Lowered ahead of the failure return, which would otherwise leave the flag up with no
    // hand-shake to follow.
    if (clearLoadingFlag)
        mIsStateLoading.store(false, std::memory_order_seq_cst);
    if (failed)
        return kResultFalse;
    mCurrentPreset = record;
    ApplyPresetData(record);
    VLOG_OUT("state", kLogDebug);
    return kResultOk;
}

// Does nothing when no init preset can be loaded; in that case the loading status is not raised
// either.
void BaseProcessor::ApplyInitPreset()
{
    PresetData preset;
    if (!LoadProductInitPreset(mParamXML, preset))
        return;
    VLOG("description", kLogNotice, "[Processor] Preset Initialization");
    // The status goes down again on every way out, so that no block stays silenced. After an
    // earlier run (a second initialize) raising it also raises the host-side status, which
    // nobody else lowers here.
    struct LoadingStatus
    {
        // The host-side flag is read before Set raises the status, since raising it may change
        // that flag. The destructor needs the earlier value to lower only what came up during this
        // run.
        explicit LoadingStatus(BaseProcessor& owner)
            : mOwner(owner), mId(owner.mControlIds[kCtlPresetLoading]), mHostSide(owner.mIsVstPresetLoading.load())
        {
            Set(1.0f);
        }
        ~LoadingStatus()
        {
            try
            {
                Set(0.0f);
                // Finished if the host side was already up beforehand, as it then belongs to
                // another load, or if it is down anyway.
                if (mHostSide || !mOwner.mIsVstPresetLoading.load())
                    return;
                const std::uint32_t hostId = mOwner.mControlIds[kCtlVstPresetLoading];
                if (hostId != kNoParamId)
                    mOwner.SetVstValue(hostId, 0.0f, kOriginProcessor);
                else
                {
                    // With no host-side parameter to set, the flag is cleared directly and the
                    // status is set to 0 once more, now with the flag down.
                    mOwner.mIsVstPresetLoading.store(false);
                    Set(0.0f);
                }
            }
            catch (...)
            {
                // An exception leaving a destructor can end the process, so if a setter throws,
                // both flags are lowered by hand.
                mOwner.mIsVstPresetLoading.store(false);
                mOwner.mIsPresetLoading.store(false);
            }
        }
        void Set(float value)
        {
            if (mId != kNoParamId)
                mOwner.SetInternalValue(mId, &value, 4, kOriginProcessor);
        }
        BaseProcessor& mOwner;
        std::uint32_t mId;
        bool mHostSide;
    } status(*this);
    if (setStateFromPresetData(preset, true) != kResultOk)
        VLOG("init", kLogError, "init preset not applied: ", preset.mId.mPack, "/", preset.mId.mName);
}

} // namespace Velmora::WrapperLib
