// Parameter values, control parameters and messages of the audio component.
#include "wrapperlib/src/vst3/baseprocessor.h"

#include "basictools/clog.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"
#include "wrapperlib/src/velmoraprocessor/processordescriptors.h"

#include <algorithm>
#include <cstring>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::uint32_t ItemIndex(std::size_t count, float value)
{
    if (count == 0)
        return 0;
    // The product is held as a signed 64-bit number so that a negative value clamps to 0 instead
    // of wrapping to a huge index.
    const auto index = static_cast<std::int64_t>(static_cast<float>(count) * value);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count) - 1));
}

} // namespace

// --- ids ------------------------------------------------------------------------------------

bool BaseProcessor::ParamExists(std::uint32_t id, bool isVst) const
{
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));
    const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(id));
    // CheckParamIndex returns true for a slot and index pair that is not valid, hence the
    // negation.
    return !mProxy.CheckParamIndex(slot, index, isVst);
}

// Gives kNoParamId both for a row or entry out of range and for a control whose name was not found
// when the row was resolved.
std::uint32_t BaseProcessor::GetSlotControlId(std::uint32_t row, std::uint32_t entry) const
{
    return row < mSlotControls.size() && entry < kSlotControlCount ? mSlotControls[row][entry] : kNoParamId;
}

std::uint32_t BaseProcessor::FindSlot0ParamIdByName(const std::string& name) const
{
    std::uint32_t index = 0;
    if (!mProxy.GetParamIdFromName(0, name, index))
        return kNoParamId;
    // The index is returned as the proxy gives it; no slot is merged in, unlike the ids built in
    // ResolveSlotControlParamIds.
    return index;
}

// Looks up the control parameters of one slot by name, so it has to run again whenever the slot
// gets other descriptors; InitSlotParamValues does this as its last step. Names the slot does not
// have end up as kNoParamId. Row 0 also refreshes mControlIds, which SetVstValue and
// SetInternalValue compare incoming ids with.
void BaseProcessor::ResolveSlotControlParamIds(std::uint32_t row)
{
    if (row >= mSlotControls.size())
        return;
    auto& ids = mSlotControls[row];
    // Entries that are not looked up below must not keep an id that belonged to the slot's former
    // instrument.
    ids.fill(kNoParamId);
    // The index found may carry the internal flag. It is taken apart into plain index and flag,
    // then rebuilt with the row as its slot, so the result is a full parameter id.
    const auto lookup = [&](const std::string& name) {
        std::uint32_t index = 0;
        if (!mProxy.GetParamIdFromName(row, name, index))
            return kNoParamId;
        return InternalParamIds::MakeParamId(row, InternalParamIds::GetParamIndex(index),
                                             InternalParamIds::IsInternalParam(index));
    };
    ids[kSlotControlKeyboardNote1] = lookup("KeyboardNote1");
    ids[kSlotControlPresetLoading] = lookup("PresetLoading");
    ids[kSlotControlStateSynchronisation] = lookup("StateSynchronisation");
    // The order must match the entries that follow kSlotControlLowNote, because the loop below
    // computes the entry from the position in this list.
    static const char* const kSlotNames[5] = {"LowNote", "HighNote", "MidiChannel", "Transpose", "TransposeOctave"};
    // Each of the two slots takes five consecutive entries. For s = 2 and k = 3 the entry is
    // kSlotControlLowNote + 5 + 3, and the name looked up is "Slot2_Transpose".
    for (std::uint32_t s = 1; s <= 2; ++s)
        for (std::uint32_t k = 0; k < 5; ++k)
            ids[kSlotControlLowNote + 5 * (s - 1) + k] = lookup("Slot" + std::to_string(s) + "_" + kSlotNames[k]);
    // The product-wide controls are looked up among the parameters of slot 0, so the other rows
    // are finished here.
    if (row != 0)
        return;
    // The position in this list is the kCtl index under which the id is stored, so a new control
    // needs its name at the matching place.
    static const char* const kNames[kCtlCount] = {"PresetLoading", "EngineLoading", "SlotChoice1", "",
                                                  "StateSynchronisation", "MIDITakeOverMode", "VST_PresetLoading",
                                                  "MIDI Controller", "Preview Mode"};
    for (std::size_t c = 0; c < kCtlCount; ++c)
        mControlIds[c] = kNames[c][0] != '\0' ? lookup(kNames[c]) : kNoParamId;
    // The slot choice of slot 2 is the id after that of slot 1.
    if (mControlIds[kCtlSlotChoice1] != kNoParamId && ParamExists(mControlIds[kCtlSlotChoice1] + 1, false))
        mControlIds[kCtlSlotChoice2] = mControlIds[kCtlSlotChoice1] + 1;
}

// Builds the internal and VST values of a slot from its descriptors and then resolves its control
// ids. Beforehand the slot needs an entry in mInternalValues and an instrument index in the proxy;
// LoadProcessorForInstrument sets up both. Returns false when either is absent.
bool BaseProcessor::InitSlotParamValues(std::uint32_t slot)
{
    if (slot >= mInternalValues.size())
        return false;
    // Slot 0 keeps its values when this runs again. The other slots can change instrument, so
    // their values start afresh from the new descriptors.
    if (slot != 0)
        mInternalValues[slot].Clear();
    const InstrumentParamDesc* desc = nullptr;
    try
    {
        desc = &mProxy.GetInstrumentParamDesc(slot);
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
    if (!mInternalValues[slot].IsInitialized())
        mInternalValues[slot].Fill(desc->mInternalParamDescriptors);
    if (slot >= mVstValues.size())
        mVstValues.resize(slot + 1);
    // The same rule for the VST values: slot 0 gets its defaults just once, while it is still
    // empty, and the other slots get them at each call.
    if (slot != 0 || mVstValues[0].empty())
    {
        const std::uint32_t count = mProxy.GetNbVstParams(slot);
        std::vector<float> values(count);
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = mProxy.GetDescriptorInSlot(slot, i).mData.GetFloat();
        mVstValues[slot] = std::move(values);
    }
    ResolveSlotControlParamIds(slot);
    return true;
}

// --- values ---------------------------------------------------------------------------------

float BaseProcessor::GetVstParameterValue(std::uint32_t id)
{
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));
    const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(id));
    // ParamExists asks the descriptors, whereas the size tests ask the value table. Both are
    // needed because a slot can have descriptors before InitSlotParamValues has sized its values.
    if (!InternalParamIds::IsInternalParam(id) && ParamExists(id, true) && slot < mVstValues.size() &&
        index < mVstValues[slot].size())
        return mVstValues[slot][index];
    VLOG("parameters", kLogError, "GetVstParameterValue: bad param id: ", id);
    // -1 marks an id that cannot be read; GetParamValueAsFloat uses the same mark.
    return -1.0f;
}

bool BaseProcessor::GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size)
{
    // The outputs are reset before the checks, so after a false return the caller sees null and 0
    // rather than leftovers.
    data = nullptr;
    size = 0;
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));
    const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(id));
    if (!InternalParamIds::IsInternalParam(id) || !ParamExists(id, false))
    {
        VLOG("parameters", kLogError, "BaseProcessor: internal param id does not exist: ", LogDetail::MakeWatch("inParamId", id));
        return false;
    }
    if (slot >= mInternalValues.size() || index >= mInternalValues[slot].GetValues().size())
        return false;
    const ParamValue& value = mInternalValues[slot].GetValues()[index];
    data = value.GetBytes();
    size = value.GetDataSize();
    return true;
}

float BaseProcessor::GetParamValueAsFloat(std::uint32_t id)
{
    // One entry point for both kinds of id. Internal values are read as a float only if they are
    // exactly 4 bytes long; an 8-byte value, for example, yields -1.
    if (!InternalParamIds::IsInternalParam(id))
        return GetVstParameterValue(id);
    const void* data = nullptr;
    std::uint64_t size = 0;
    if (!GetInternalValue(id, data, size) || size != 4 || data == nullptr)
        return -1.0f;
    float value = 0.0f;
    std::memcpy(&value, data, 4);
    return value;
}

void BaseProcessor::CollectSlotParamsForControl(std::uint32_t /*controlId*/, std::vector<std::uint32_t>& outIds)
{
    // No slot parameters follow the controls in a single-slot product.
    outIds.clear();
}

// Stores a VST value, reacts if it is the VST preset loading control, then passes it on to the
// engines. The result tells whether the value was stored: it is true even if the engines could not
// be reached, which is only logged.
bool BaseProcessor::SetVstValue(std::uint32_t id, float value, std::int32_t inOrigin)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    // An empty descriptor name is taken as the sign of an unknown id.
    if (desc.mName.empty())
    {
        VLOG_LOC("parameters", kLogError, "descriptor is not initialized ", LogDetail::MakeWatch("inParamId", id));
        return false;
    }
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));
    const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(id));
    if (InternalParamIds::IsInternalParam(id) || !ParamExists(id, true) || slot >= mVstValues.size() ||
        index >= mVstValues[slot].size())
    {
        VLOG("parameters", kLogError, "BaseProcessor: vst param id does not exist: ", LogDetail::MakeWatch("slot_id", slot),
             LogDetail::MakeWatch("slot_param_idx", index));
        return false;
    }
    mVstValues[slot][index] = value;

    // This control and the internal PresetLoading control together decide when a preset load is
    // over. A 0 here drops any deferred load end and clears the VST flag.
    if (id == mControlIds[kCtlVstPresetLoading])
    {
        if (value == 0.0f)
            mPresetLoadEndBlock.store(kNoLoadEnd);
        mIsVstPresetLoading.store(value > 0.0f);
        VLOG("audio_engine", kLogNotice, "[Processor] set VstPresetLoading status to ", value > 0.0f ? 1 : 0);
        if (value == 0.0f && mIsPresetLoading.load() && mControlIds[kCtlPresetLoading] != kNoParamId)
        {
            // The internal end may have arrived earlier and been put off because VST values were
            // still loading. It is replayed now, and since mIsVstPresetLoading has already been
            // cleared above, SetInternalValue takes the branch that really ends the load. With the
            // flag cleared later, the end would be put off again.
            const float zero = 0.0f;
            SetInternalValue(mControlIds[kCtlPresetLoading], &zero, 4, kOriginProcessor);
        }
    }

    // A value read from the engine is not pushed back to it, which would echo it to its source.
    // Before initialisation the value is just stored.
    if (inOrigin != kOriginFromEngine && mInitialised.load())
    {
        if (mPlugInsManager != nullptr && mProcessDataManager != nullptr)
        {
            if (!mProcessDataManager->PushParamDataFromProcessorNotify(id, &value, 4, mPlugInsManager.get()))
                VLOG("parameters", kLogError, "Processor: could not process vst paramdata (id:", id, ")");
        }
        else
            VLOG("parameters", kLogError, "Processor: could not process vst paramdata (id:", id,
                 ") PluginManager or ProcessDataMgr not initialized");
    }
    return true;
}

// Checks the id and size, carries out the action of a control parameter, stores the value and
// pushes it to the engines. A false result does not always mean a refusal: with kOriginFromEngine,
// or before initialisation, the value is stored and the result is still false. notify takes the
// result as its handled flag.
bool BaseProcessor::SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t inOrigin)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (desc.mName.empty())
    {
        VLOG_LOC("parameters", kLogError, "descriptor is not initialized");
        return false;
    }
    if (!InternalParamIds::IsInternalParam(id))
    {
        VLOG_LOC("parameters", kLogError, "Not an internal param : id=", id);
        return false;
    }
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));
    const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(id));
    if (!ParamExists(id, false) || slot >= mInternalValues.size() ||
        index >= mInternalValues[slot].GetValues().size())
    {
        VLOG("parameters", kLogError, "BaseProcessor: internal param id does not exist: ",
             LogDetail::MakeWatch("slot_id", slot), LogDetail::MakeWatch("param_idx", index));
        return false;
    }
    // A payload may be shorter than the descriptor's data but not longer.
    if (desc.mData.GetDataSize() < size)
    {
        VLOG_LOC("parameters", kLogError, " desc size shorter than param size received ",
                 LogDetail::MakeWatch("inByteSize", size),
                 LogDetail::MakeWatch("desc.mData.GetDataSize()", desc.mData.GetDataSize()),
                 LogDetail::MakeWatch("inParamId", id));
        return false;
    }

    if (desc.mData.IsFloat())
    {
        // A null or too short payload counts as 0, which for the loading controls means that
        // loading has ended.
        float v = 0.0f;
        if (data != nullptr && size >= 4)
            std::memcpy(&v, data, 4);

        if (id == mControlIds[kCtlMidiController])
        {
            // The normalised value picks one entry of the list. With three controllers, 0.5 gives
            // 1.5, cut to index 1, the second one.
            if (!desc.mDiscreteValues.empty())
                SelectController(desc.mDiscreteValues[ItemIndex(desc.mDiscreteValues.size(), v)]);
        }
        else if (id == mControlIds[kCtlPresetLoading])
        {
            VLOG("audio_engine", kLogNotice, "[Processor] set internal PresetLoading status to ", v > 0.0f ? 1 : 0);
            if (v > 0.0f)
            {
                // A new load cancels an end still pending from the previous one; otherwise that
                // end could close the load that is just starting.
                mPresetLoadEndBlock.store(kNoLoadEnd);
                mIsPresetLoading.store(true);
                // The wait for VST values is set up only once a block has been processed.
                if (mHasProcessed.load())
                    mIsVstPresetLoading.store(true);
            }
            else if (mIsPresetLoading.load())
            {
                // The internal part is done but VST values are still on their way, so the end is
                // put off. The current block count is noted and the timer started to follow it up,
                // while mIsPresetLoading stays set. The early return also skips the store and the
                // push below, so the stored value does not yet show the end.
                if (mIsVstPresetLoading.load())
                {
                    VLOG("audio_engine", kLogNotice,
                         "[Processor] set internal PresetLoading status to false, BUT still some vst parameters "
                         "loading -> dont do anything");
                    mPresetLoadEndBlock.store(mBlocksProcessed.load(std::memory_order_acquire));
                    mPresetLoadEndTicks = 0;
                    if (mLoadEndTimer != nullptr && !mLoadEndTimer->isTimerRunning())
                        mLoadEndTimer->startTimer(kLoadEndTickMs);
                    return true;
                }
                mPresetLoadEndBlock.store(kNoLoadEnd);
                mIsPresetLoading.store(false);
                VLOG("audio_engine", kLogNotice, "[Processor] set GLOBAL PresetLoading status to ", 0);
            }
        }
        else if (id == mControlIds[kCtlEngineLoading])
        {
            // Here the value is a plain count, not a normalised position: 3.0 stands for three
            // engines. Negative counts are stored as 0.
            const auto count = static_cast<std::int32_t>(v);
            mNbEnginesToLoad.store(count < 0 ? 0 : count, std::memory_order_seq_cst);
            if (count != 0 && mControlIds[kCtlPresetLoading] != kNoParamId)
                mIsPresetLoading.store(true);
            // The count is published before the wait. In the other order a block could start
            // between the two without seeing that engines are about to load.
            WaitForEnginesIdle("[Processor] STILL PROCESSING - SHOULD NEVER HAPPENED");
            VLOG("audio_engine", kLogNotice,
                 "[Processor] receive nb engine to load from controller or RunWorkingThread ", count);
        }
        else if (id == mControlIds[kCtlSlotChoice1] || id == mControlIds[kCtlSlotChoice2])
        {
            // The value selects a position in the list of engine values, and the entry there is
            // the instrument number. With the entries 0, 5, 7 and 9, a value of 0.5 gives index 2
            // and loads instrument 7.
            const std::uint32_t targetSlot = id == mControlIds[kCtlSlotChoice1] ? 1 : 2;
            if (desc.mDiscreteProcessorValues.empty())
                VLOG("audio_engine", kLogError, "[Processor] ", desc.mName,
                     " has no engine values: slot ", targetSlot, " left unchanged");
            else
            {
                const std::int32_t instrument =
                    desc.mDiscreteProcessorValues[ItemIndex(desc.mDiscreteProcessorValues.size(), v)];
                LoadProcessorForInstrument(instrument, targetSlot);
            }
            // The count goes down whether the load succeeded, failed or was skipped for lack of
            // engine values; otherwise one bad slot would keep the loading phase open.
            const std::uint32_t engineLoadingId = mControlIds[kCtlEngineLoading];
            if (engineLoadingId != kNoParamId)
            {
                std::int32_t count = mNbEnginesToLoad.load();
                // Lowers the count by one without going below 0, even if another thread changes it
                // meanwhile: a failed exchange reloads count and the test runs again. From 2 it
                // goes to 1 and nothing is sent; from 1 it goes to 0 and the end is reported.
                // LoadProcessorForInstrument adds and removes its own one, so it does not alter
                // this sum.
                while (count > 0 && !mNbEnginesToLoad.compare_exchange_weak(count, count - 1))
                {
                }
                const std::int32_t now = std::max(0, count - 1);
                VLOG("audio_engine", kLogNotice, "[Processor] set param EngineLoading to ", now);
                if (now == 0)
                {
                    VLOG("audio_engine", kLogNotice,
                         "[Processor] EngineLoading Done - send it to the controller through asynchronous "
                         "RunWorkingThread call");
                    if (mProcessDataManager != nullptr)
                    {
                        ParameterPacket packet;
                        packet.mId = engineLoadingId;
                        packet.mSampleOffset = 0;
                        packet.mValue = 0.0f;
                        // If the queue of slot 0 does not take the packet, its queues are cleared
                        // and the packet is added once more, so the end of loading takes
                        // precedence over what was waiting there.
                        if (!mProcessDataManager->AddParameterPacketFromMessageThread(&packet, 0))
                        {
                            mProcessDataManager->ClearSlotQueues(0);
                            mProcessDataManager->AddParameterPacketFromMessageThread(&packet, 0);
                        }
                    }
                }
            }
        }
        else if (id == mControlIds[kCtlMidiTakeOverMode])
        {
            const std::size_t count = desc.mDiscreteValues.size();
            // With three discrete values, 0.5 gives mode 1. A mode of 3 or above leaves the
            // take-over mode as it is, though the value is still stored below.
            const std::int32_t mode = count == 0 ? 0 : static_cast<std::int32_t>(ItemIndex(count, v));
            if (mode < 3)
                SetTakeOverMode(mode);
        }
        else if (id == mControlIds[kCtlPreviewMode])
        {
            mPreviewMode = v > 0.0f;
        }
        else if (id == mControlIds[kCtlStateSynchronisation])
        {
            // The values 0.1 and 0.2 are signals and are compared exactly. This works because the
            // float arrives as raw bytes, so the sender has to use these same float constants.
            if (v == 0.1f)
            {
                VLOG("state", kLogNotice, "[SYNCHRO] P<-C : Controller state loading");
                mIsStateLoading.store(true, std::memory_order_seq_cst);
                // Our own part is whole (applied, already waited out, or never given): we now
                // wait for the controller's alone, so the timer reports ours and its done ends
                // the wait. Left at 3 while our own state is still being applied.
                if (mStateSyncStatus.load() != 3)
                    mStateSyncStatus.store(4);
                // The loading flag and the status are set before the wake, so the woken side finds
                // them in place.
                if (mProcessDataManager != nullptr)
                    mProcessDataManager->Wake();
                // A controller that never reports its state done does not silence us for good.
                StartStateSyncTimeout();
            }
            else if (v == 0.2f && mStateSyncStatus.load() == 4)
            {
                // Reached in status 4 only. In any other status a done signal has no effect on the
                // wait and is simply stored and pushed like other values.
                VLOG("state", kLogNotice, "[SYNCHRO] P<-C : Controller state done and processor state done - process");
                EndStateSyncWait(nullptr);
            }
        }
    }
    else if (id == kParamIdMidiAssignmentChanged)
    {
        // int32 parameter, int32 controller, int32 channel, float min, float max, uint8 relative.
        if (size != kMidiAssignmentRecordSize || data == nullptr)
        {
            VLOG_LOC("parameters", kLogError, "MIDI assignment record of a wrong size refused ",
                     LogDetail::MakeWatch("inByteSize", size));
            // Leaving here keeps a refused record out of the stored values and away from the
            // engines too.
            return false;
        }
        ApplyAssignmentRecord(data, static_cast<std::size_t>(size));
    }

    // Stored after the control actions, so these still run with the former value in place. The
    // element is looked up again here because LoadProcessorForInstrument may have resized
    // mInternalValues; a reference taken before that call could dangle.
    mInternalValues[slot].SetValue(id, static_cast<std::int32_t>(size), data);

    if (inOrigin != kOriginFromEngine && mInitialised.load())
    {
        // HoldKeyRelease is asked first. When it returns true the value is not pushed here, and
        // the call still counts as handled.
        if (mPlugInsManager != nullptr && mProcessDataManager != nullptr)
            return HoldKeyRelease(id, data, size) ||
                   mProcessDataManager->PushParamDataFromProcessorNotify(id, data, size, mPlugInsManager.get());
        VLOG("parameters", kLogError, "Processor: could not process internal paramdata (id:", id,
             ") PluginManager or ProcessDataMgr not initialized");
    }
    return false;
}

// --- state synchronisation ------------------------------------------------------------------

void BaseProcessor::StartStateSyncTimeout()
{
    // Calling this again during a wait moves the deadline forward. The timer checks every 50 ms,
    // so the wait can end slightly later than the deadline.
    mStateSyncDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateSyncTimeoutMs);
    mSyncTimer->startTimer(50);
}

// Ends the wait for the controller's state, either because its done signal came (reason is null)
// or because the deadline passed (reason is logged as a warning). Both ways clear the loading flag
// and set status 5, so a controller that stays silent does not block processing.
void BaseProcessor::EndStateSyncWait(const char* reason)
{
    mSyncTimer->stopTimer();
    if (reason != nullptr)
        VLOG("state", kLogWarning, "[SYNCHRO] no state from the controller (", reason, ") - process");
    mIsStateLoading.store(false, std::memory_order_seq_cst);
    mStateSyncStatus.store(5);
    // A state never contains stream handles, so the controller has to be given them separately
    // once the states are settled. Slots without an instrument have a negative descriptor index
    // and are skipped.
    if (mPlugInsManager != nullptr)
        for (std::uint32_t slot = 1; slot < mPlugInsManager->GetNbSlots(); ++slot)
            if (slot < mProxy.mSlotToDescriptorsIndex.size() && mProxy.mSlotToDescriptorsIndex[slot] >= 0)
                SendSlotStreamBuffers(slot);
}

void BaseProcessor::SyncTimer::timerCallback()
{
    try
    {
        // The wait may have been ended elsewhere since the last tick; the timer then just stops
        // itself.
        if (!mOwner.mIsStateLoading.load())
        {
            stopTimer();
            return;
        }
        // The deadline uses the steady clock, so a change of the system time neither shortens nor
        // prolongs the wait.
        if (std::chrono::steady_clock::now() >= mOwner.mStateSyncDeadline)
            mOwner.EndStateSyncWait("time-out");
    }
    catch (...)
    {
        VLOG("state", kLogError, "exception in the state synchronisation timer");
    }
}

// --- engines --------------------------------------------------------------------------------

bool BaseProcessor::LoadProcessorForInstrument(std::int32_t instrument, std::uint32_t slot)
{
    // Instrument 0 asks for an empty slot: its name is empty, processor stays -1, and the steps
    // below unload the slot without loading anything.
    const std::string name =
        instrument > 0 ? JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(instrument)) : "";
    std::int32_t processor = -1;
    const ProcessorDescriptors& table = *ProcessorDescriptors::GetInstance();
    if (instrument != 0)
    {
        // The first descriptor whose instance name contains the display name wins. A search for
        // "Piano" would also match "Grand Piano", so the order of the table matters when one name
        // is part of another.
        for (std::size_t i = 0; i < table.GetNbDescriptors(); ++i)
            if (!name.empty() && table.Get(i).mProcessorInstanceName.find(name) != std::string::npos)
            {
                processor = table.Get(i).mProcessorId;
                break;
            }
        if (processor == -1)
        {
            VLOG("description", kLogError, "The processor fullname has not been found in any libpath xml tags for ",
                 name);
            // Without a match the first descriptor of the table serves as a fallback, or -1 if the
            // table is empty.
            processor = table.GetNbDescriptors() > 0 ? table.Get(0).mProcessorId : -1;
        }
    }
    if (mPlugInsManager == nullptr || slot >= mPlugInsManager->GetNbSlots())
    {
        VLOG("process", kLogError, "invalid processor slot id");
        return false;
    }
    // The comparison is by processor id and comes before anything is touched, so a repeated
    // request keeps the slot's values, queues and streams.
    if (mPlugInsManager->GetProcessorIdOfSlot(slot) == processor)
    {
        VLOG("audio_engine", kLogNotice, "[Processor] ", name, " already loaded on slot ", slot);
        return true;
    }
    VLOG("audio_engine", kLogNotice, "[Processor] Loading Params and Engine on slot ", slot,
         " instrument id = ", name);
    // No block may use the slot's engine while it is replaced.
    mNbEnginesToLoad.fetch_add(1, std::memory_order_seq_cst);
    WaitForEnginesIdle("[Processor] STILL PROCESSING - SHOULD NEVER HAPPENED");
    // Takes back the count added above on each way out, including the early return for an
    // unreadable parameter file and an exception. A count left behind would make the loading phase
    // look unfinished.
    struct Release
    {
        std::atomic<std::int32_t>& mCount;
        ~Release() { mCount.fetch_sub(1, std::memory_order_seq_cst); }
    } release{mNbEnginesToLoad};

    // This has to come before the slot loses its instrument index: the ids to withdraw are taken
    // from the old descriptors, and with a negative index the call returns without sending
    // anything.
    WithdrawSlotStreamBuffers(slot);
    if (mProcessDataManager != nullptr)
        mProcessDataManager->ClearSlotQueues(slot);
    mPlugInsManager->LoadProcessorInSlot(-1, slot, 0);
    mProxy.SetInstrumentIndexForSlot(slot, -1);
    bool result = true;
    if (instrument != 0)
    {
        std::string folder;
        // A parameter file that is not found does not stop the load. One that is found but cannot
        // be read does, and the slot then stays empty, since its engine and its index have just
        // been reset.
        if (Resources::GetInstance()->FindFile(name + ".xml", folder, false))
        {
            const std::string path = folder + name + ".xml";
            ContentLoader loader(static_cast<std::uint32_t>(instrument), {});
            if (loader.Load(path, mHostName) == ContentLoader::kReadFailed)
            {
                VLOG("parameters", kLogError, "The parameter file '", path, "' has not been parsed correctly");
                return false;
            }
        }
        // Clears again what may have been queued for the slot while the file was being read.
        if (mProcessDataManager != nullptr)
            mProcessDataManager->ClearSlotQueues(slot);
        // The index and the room in mInternalValues must be in place before InitSlotParamValues,
        // which reads the descriptors through the index and refuses a slot beyond the table.
        mProxy.SetInstrumentIndexForSlot(slot, instrument);
        if (slot >= mInternalValues.size())
            mInternalValues.resize(slot + 1);
        // The engine is loaded even if filling the values failed; the result is true only if both
        // worked.
        const bool filled = InitSlotParamValues(slot);
        const bool loaded = mPlugInsManager->LoadProcessorInSlot(processor, slot, instrument);
        if (PlugInHandler* handler = mPlugInsManager->GetPlugInHandler(slot); handler != nullptr && mProcessDataManager)
        {
            // The streams are rebuilt to the number the new engine reports, and only then are
            // handles sent, as the earlier ones were withdrawn above. Without a mixer the sample
            // rate passed is 0.
            mProcessDataManager->ResizeFeedbackStreams(
                slot, handler->GetProcessorInfo().mFeedbackNumber,
                mPlugInsMixer != nullptr ? mPlugInsMixer->GetProcessSetup().mSampleRate : 0.0f);
            mProcessDataManager->PrepareSlotValues(slot);
            SendSlotStreamBuffers(slot);
        }
        result = filled && loaded;
    }
    return result;
}

// --- messages -------------------------------------------------------------------------------

void BaseProcessor::SendSlotStreamBuffers(std::uint32_t slot)
{
    // Tells the controller which stream buffer belongs to each stream parameter of the slot.
    // Called after an engine has been loaded and after the wait for the states.
    if (mProcessDataManager == nullptr || slot >= ProcessDataManager::kNbSlots)
        return;
    const InstrumentParamDesc* desc = nullptr;
    try
    {
        desc = &mProxy.GetInstrumentParamDesc(slot);
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    auto& streams = mProcessDataManager->GetSlotSet(slot).mFeedbackStreams;
    for (std::int32_t index : desc->mStreamParams)
    {
        // The entries of mStreamParams carry the internal flag inside the index. It is split off
        // so that MakeParamId can combine slot, plain index and flag.
        const bool internal = (static_cast<std::uint32_t>(index) & kInternalParamFlag) != 0;
        const std::uint32_t id = InternalParamIds::MakeParamId(
            slot, InternalParamIds::GetParamIndex(static_cast<std::uint32_t>(index)), internal);
        if (!ParamExists(id, !internal))
        {
            VLOG("parameters", kLogError, "Can't send engine value to controller: param ", index,
                 " doesn't exist in slot ", slot);
            // A missing parameter ends the whole pass, while a stream index that does not fit,
            // just below, skips one parameter only.
            return;
        }
        const ParamDescriptor& pd = mProxy.GetDescriptor(id);
        // The engine may provide fewer streams than the descriptors name, so the index is checked
        // against the actual number.
        if (pd.mStreamIndex < 0 || static_cast<std::size_t>(pd.mStreamIndex) >= streams.size())
            continue;
        // The handle goes to the controller only: it is never stored in the value, so it never
        // reaches a state or a preset. A display resolves it through the stream table.
        const auto bytes = ScopeStreamTable::ToBytes(streams[static_cast<std::size_t>(pd.mStreamIndex)].GetHandle());
        SendParamDataToController(bytes.data(), 8, id);
    }
}

void BaseProcessor::WithdrawSlotStreamBuffers(std::uint32_t slot)
{
    // Before a stream buffer is rebuilt or freed the controller learns that it is gone (handle
    // 0); a display that still holds the ring keeps it alive until it lets it go.
    const InstrumentParamDesc* desc = nullptr;
    try
    {
        if (slot >= mProxy.mSlotToDescriptorsIndex.size() || mProxy.mSlotToDescriptorsIndex[slot] < 0)
            return;
        desc = &mProxy.GetInstrumentParamDesc(slot);
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    for (std::int32_t index : desc->mStreamParams)
    {
        const bool internal = (static_cast<std::uint32_t>(index) & kInternalParamFlag) != 0;
        const std::uint32_t id = InternalParamIds::MakeParamId(
            slot, InternalParamIds::GetParamIndex(static_cast<std::uint32_t>(index)), internal);
        const std::uint8_t none[8] = {};
        // Tested here because SendParamDataToController would build a message and log an error for
        // each parameter when no controller is connected.
        if (getPeer() != nullptr)
            SendParamDataToController(none, 8, id);
    }
}

// Reads one parameter back from the slot's engine and, for 4-byte values, stores and sends it if
// it has changed. False therefore also means that nothing changed, not just that something failed.
bool BaseProcessor::SendEngineValueToController(std::uint32_t slot, std::int32_t index)
{
    if (mPlugInsManager == nullptr)
        return false;
    if (slot >= mPlugInsManager->GetNbSlots())
    {
        VLOG("process", kLogError, "invalid processor slot id");
        return false;
    }
    PlugInHandler* handler = mPlugInsManager->GetPlugInHandler(slot);
    if (handler == nullptr)
        return false;
    const bool internal = (static_cast<std::uint32_t>(index) & kInternalParamFlag) != 0;
    const std::uint32_t id =
        InternalParamIds::MakeParamId(slot, InternalParamIds::GetParamIndex(static_cast<std::uint32_t>(index)), internal);
    if (!ParamExists(id, !internal))
    {
        VLOG("parameters", kLogError, "Can't send engine value to controller: param ", index, " doesn't exist in slot ",
             slot);
        return false;
    }
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    // Data of other sizes is neither compared nor stored here, so it is sent at each call. Only
    // internal parameters get through, because GetInternalValue refuses VST ids.
    if (desc.mData.GetDataSize() != 4)
    {
        const void* data = nullptr;
        std::uint64_t size = 0;
        if (!GetInternalValue(id, data, size) || data == nullptr || size == 0)
            return false;
        // The engine writes into this copy, not into the stored value. Its size is that of the
        // value stored now, and size32 then tells how much to send.
        std::vector<std::uint8_t> buffer(static_cast<const std::uint8_t*>(data),
                                         static_cast<const std::uint8_t*>(data) + size);
        auto size32 = static_cast<std::uint32_t>(buffer.size());
        if (!handler->GetParameterData(static_cast<std::uint32_t>(desc.mProcessorParamId), buffer.data(), &size32))
            return false;
        SendParamDataToController(buffer.data(), size32, id);
        return true;
    }
    float value = 0.0f;
    if (!handler->GetParameter(static_cast<std::uint32_t>(desc.mProcessorParamId), &value))
        return false;
    // The engine works in its own range, so a float is scaled back before it is compared with the
    // stored one. Other 4-byte types pass unchanged.
    if (desc.mData.IsFloat())
        value = handler->ScaleIProcessorValueToParam(desc, value);
    if (internal)
    {
        const void* data = nullptr;
        std::uint64_t size = 0;
        if (!GetInternalValue(id, data, size) || size == 0)
            return false;
        float stored = 0.0f;
        std::memcpy(&stored, data, 4);
        if (stored == value)
            return false;
        // Marked as coming from the engine so that it is stored without being pushed back there.
        // The false result this gives is expected and not looked at.
        SetInternalValue(id, &value, 4, kOriginFromEngine);
    }
    else
    {
        if (GetVstParameterValue(id) == value)
            return false;
        SetVstValue(id, value, kOriginFromEngine);
    }
    SendParamDataToController(&value, 4, id);
    return true;
}

// Packs the data into a message and hands it to the controller. True means that the controller
// answered kResultOk; having no peer and being refused by it both count as not sent.
bool BaseProcessor::SendParamDataToController(const void* data, std::uint32_t size, std::uint32_t paramId)
{
    const bool internal = InternalParamIds::IsInternalParam(paramId);
    const std::uint32_t index = InternalParamIds::GetParamIndex(paramId);
    IMessage* message = allocateMessage();
    if (message == nullptr || !WrapperMessage::Send(paramId, data, size, message, mMessageAttributes))
    {
        if (message != nullptr)
            message->release();
        VLOG("message", kLogError, "BP::could not process message to steinberg message - idx = ", index,
             " internal = ", internal ? 1 : 0, " name : ", mProxy.GetDescriptor(paramId).mName);
        return false;
    }
    IConnectionPoint* peer = getPeer();
    const bool sent = peer != nullptr && peer->notify(message) == kResultOk;
    // The reference from allocateMessage belongs to this method and is given back whether or not
    // the peer took the message; the branch for a failed packing above does the same.
    message->release();
    if (!sent)
    {
        VLOG("message", kLogError, "BP::could not send message to the controller - idx = ", index,
             " internal = ", internal ? 1 : 0, " name : ", mProxy.GetDescriptor(paramId).mName);
        return false;
    }
    return true;
}

// Tries the message as an editor notice, then as parameter data, then as a controller pointer, and
// leaves the rest to AudioEffect. Exceptions are caught here and turned into kResultFalse, so they
// do not reach the caller across the interface.
tresult PLUGIN_API BaseProcessor::notify(IMessage* message)
{
    // Held until the method returns, so the parameter changes and engine loads started below run
    // under it.
    PluginMessageThread::Lock lock;
    std::uint32_t paramid = 0;
    try
    {
        if (message == nullptr)
        {
            VLOG("message", kLogError, "input message ptr is null");
            return kResultFalse;
        }
        bool shown = false;
        std::vector<std::uint32_t> displays;
        bool named = false;
        if (WrapperMessage::ReadEditorShown(message, shown, &displays, &named))
        {
            if (mProcessDataManager != nullptr)
            {
                // A list of named displays limits the update to those. Without a list, or when the
                // editor closes, the setting applies to all displays at once.
                if (shown && named)
                    mProcessDataManager->SetShownDisplays(displays);
                else
                    mProcessDataManager->SetDisplaysShown(shown);
            }
            return kResultOk;
        }
        bool handled = false;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        if (WrapperMessage::ReadParamData(message, paramid, payload, size))
        {
            // An internal parameter counts as handled if SetInternalValue says so, whereas a VST
            // value counts as handled as soon as it has 4 bytes, even if SetVstValue refused the
            // id. VST data of another size stays unhandled.
            if (InternalParamIds::IsInternalParam(paramid))
                handled = SetInternalValue(paramid, payload, size, kOriginController);
            else if (size == 4)
            {
                float value = 0.0f;
                std::memcpy(&value, payload, 4);
                SetVstValue(paramid, value, kOriginController);
                handled = true;
            }
            if (!handled)
                VLOG("message", kLogError, "could not process the paramdata (id:", paramid,
                     ", name:", mProxy.GetDescriptor(paramid).mName, ")");
        }
        void* mapping = nullptr;
        if (WrapperMessage::ReadControllerPointer(message, &mapping))
        {
            // The message carries a plain address, which has meaning only while the controller
            // lives in the same process. It is kept without taking ownership.
            mControllerMappingMgr.store(static_cast<ParamMappingMgr*>(mapping));
            return kResultOk;
        }
        // Parameter data that was not handled is passed to the base class as well, and its answer
        // becomes the result.
        const tresult result = handled ? kResultOk : AudioEffect::notify(message);
        if (result != kResultOk)
            VLOG("message", kLogError, "assert fail  => res == Steinberg::kResultOk\nat file : ",
                 LogDetail::FileBaseName(__FILE__), " +", __LINE__, "\ncould not convert message", VLOG_VAR(paramid),
                 LogDetail::MakeWatch("InternalParamIds::GetParamIndex(paramid)", InternalParamIds::GetParamIndex(paramid)));
        return result;
    }
    catch (const std::exception& error)
    {
        VLOG("message", kLogError, "exception in notify : ", error.what());
        return kResultFalse;
    }
    catch (...)
    {
        VLOG("message", kLogError, "exception in notify");
        return kResultFalse;
    }
}

} // namespace Velmora::WrapperLib
