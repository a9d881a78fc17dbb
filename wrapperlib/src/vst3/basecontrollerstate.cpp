// The edit controller's state chunk: what it saves and restores, the preset it names and the
// sync with the audio component after a restore.
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/basecontrollerinternal.h"

#include "wrapperlib/src/presets/presetmanager.h"

#include "basictools/clog.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/browserparametercommands.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/samplesourceadapter.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/vst3/controllereditor.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/vst3/hostapplication.h"
#include "wrapperlib/src/vst3/statechunk.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

using namespace ControllerInternal;

namespace {

// Stored among the record's strings as "1" or "0", next to the parameter values. getState writes
// it last and setStateFromPresetData looks it up, so changing the text makes states saved earlier
// read as unmodified.
const char* const kModifiedKey = "__STATE__RESERVED__MODIFIED";

// setState calls of every controller of the process; names the debug copies.
int gControllerSetStateCounter = 0;

bool IsSavedInState(const ParamDescriptor& desc)
{
    // Saving goes by name, so a parameter without one can't be stored. Stream and engine-listener
    // parameters are left out even when they carry the saved flag. Saving and restoring share this
    // test, which keeps both sides to the same set.
    return !desc.mName.empty() && desc.HasFlag(kSavedInState) && !desc.mIsStream && !desc.mEngineListener;
}

// The level is tested first so the record isn't turned into text for nothing. Exceptions are
// swallowed because this runs inside getState and setState, and a failed debug copy must not fail
// the host's call.
void WriteControllerStateDump(const JuceVelmoraLib::PresetData& record, const std::string& name)
{
    if (!CLog::GetInstance()->IsEnabled("state", kLogDebug))
        return;
    try
    {
        std::ostringstream text;
        JuceVelmoraLib::PresetData::SaveToStream(text, record);
        // The bundle may be read-only: the copy goes to the log.
        VLOG("state", kLogDebug, "state record ", name, ":\n", text.str());
    }
    catch (...)
    {
    }
}

} // namespace


// Turns a status number into the float carried by the synchronisation control. The scale is not
// linear: 4 gives 0.4 but 5 gives 1.0, and 0 or any unlisted number gives 0.0.
float BaseController::PresetLoadingStatusToValue(int status)
{
    switch (status)
    {
    case 1:
        return 0.1f;
    case 2:
        return 0.2f;
    case 3:
        return 0.3f;
    case 4:
        return 0.4f;
    case 5:
        return 1.0f;
    default:
        return 0.0f;
    }
}

// Compares the id with four common controls and one reserved id, all taken from slot 0. An entry
// of -1 means the control doesn't exist. It is tested before the cast, since -1 would become
// 4294967295 and match that id.
bool BaseController::IsStateControl(std::uint32_t id) const
{
    // Loading states belong to the running instance, not to a saved state.
    for (const std::size_t index : {std::size_t{4}, std::size_t{5}, std::size_t{7}, kCommonStateSynchronisation})
        if (mCommonIds[0][index] != -1 && static_cast<std::uint32_t>(mCommonIds[0][index]) == id)
            return true;
    return mReservedVstIds[0][1] != -1 && static_cast<std::uint32_t>(mReservedVstIds[0][1]) == id;
}

// With a preset manager the answer lives in the manager's state, otherwise in the controller's own
// member. The slot lists and the modified flag follow the same rule, so go through these accessors
// rather than the members: the member is not updated by the setters while a manager exists.
const JuceVelmoraLib::PresetDataId& BaseController::GetCurrentPresetId()
{
    PresetManager* manager = GetPresetManager();
    return manager != nullptr ? manager->mState.mPreset.mId : mCurrentPresetId;
}

void BaseController::SetCurrentPresetId(const JuceVelmoraLib::PresetDataId& id)
{
    if (PresetManager* manager = GetPresetManager())
        manager->mState.mPreset.mId = id;
    else
        mCurrentPresetId = id;
}

// Returns a mutable reference to the live lists, not a copy, so a change made through it alters
// the current preset's state directly.
std::vector<std::vector<JuceVelmoraLib::PresetDataId>>& BaseController::GetCurrentSlotLists()
{
    PresetManager* manager = GetPresetManager();
    return manager != nullptr ? manager->mState.mPreset.mSlotLists : mSlotLists;
}

bool BaseController::IsPresetModified()
{
    PresetManager* manager = GetPresetManager();
    return manager != nullptr ? manager->mState.mModified : mPresetModified;
}

void BaseController::SetPresetModified(bool modified)
{
    if (PresetManager* manager = GetPresetManager())
        manager->mState.mModified = modified;
    else
        mPresetModified = modified;
}

// Raises the modified flag, then asks the manager to load the entry that the changed parameter
// belongs to. Slot 0 is the preset itself and slots from 1 up are its entries, so slot 2 reads
// mSlots[1]. Without a manager only the flag is set.
void BaseController::MarkPresetModified(std::uint32_t id, std::uint32_t slot, const ParamDescriptor& desc)
{
    VLOG("parameters", kLogDebug, "preset modified by ", id);
    PresetManager* manager = GetPresetManager();
    if (manager == nullptr)
    {
        mPresetModified = true;
        return;
    }
    manager->mState.mModified = true;
    JuceVelmoraLib::PresetData& current = manager->mState.mPreset;
    const auto single = desc.mSingleId;
    if (slot > 0)
    {
        // The flag is already raised here, so an edit in a slot the preset doesn't have still
        // counts as a modification but requests no load.
        if (slot > current.mSlots.size())
            return;
        const JuceVelmoraLib::PresetDataId& entry = current.mSlots[slot - 1];
        const std::size_t children = slot <= current.mSlotLists.size() ? current.mSlotLists[slot - 1].size() : 0;
        // A mode 1 entry can narrow the request to one child. With slot 1, mSingleId 2 and four
        // children, mSlotLists[0][2] is requested with indexes 1 and 2. A negative or too large
        // mSingleId falls back to the whole entry with -1 as the child.
        if (entry.mMode == 1 && single >= 0 && static_cast<std::size_t>(single) < children)
            manager->RequestPresetLoad(current.mSlotLists[slot - 1][static_cast<std::size_t>(single)],
                                       static_cast<std::int32_t>(slot), single);
        else
            manager->RequestPresetLoad(entry, static_cast<std::int32_t>(slot), -1);
        return;
    }
    // Same choice one level up: for a mode 1 preset the children are its slots, so mSingleId 1
    // requests mSlots[1] with slot 0. Otherwise the whole preset is requested.
    if (current.mId.mMode == 1 && single >= 0 && static_cast<std::size_t>(single) < current.mSlots.size())
        manager->RequestPresetLoad(current.mSlots[static_cast<std::size_t>(single)], 0, single);
    else
        manager->RequestPresetLoad(current.mId, 0, -1);
}

// Collects stream and engine-listener parameters of the three slots, the state controls of slot 0
// and the MIDI CC helpers. Slots with a negative instrument index are skipped before their
// parameter counts are read.
std::vector<std::uint32_t> BaseController::RunningInstanceIds()
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        if (mProxy.GetInstrumentIndexForSlot(slot) < 0)
            continue;
        for (const bool internal : {true, false})
        {
            const std::uint32_t count = internal ? mProxy.GetNbInternalParams(slot) : mProxy.GetNbVstParams(slot);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, internal);
                const ParamDescriptor& desc = mProxy.GetDescriptor(id);
                if (desc.mIsStream || desc.mEngineListener || (slot == 0 && IsStateControl(id)))
                    ids.push_back(id);
            }
        }
    }
    // The helpers occupy consecutive ids starting at the first one, so they are added by offset.
    // kNoId means there are none.
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    if (firstHelper != kNoId)
        for (std::uint32_t i = 0; i < kMidiCCHelperCount; ++i)
            ids.push_back(firstHelper + i);
    return ids;
}

// Builds the record directly from the controller's parameters when there is no preset manager.
// Only slot 0 is read. The preset id, slot lists and modified flag are not filled here; getState
// adds them afterwards.
void BaseController::FillStateRecord(JuceVelmoraLib::PresetData& record)
{
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, false);
        // The helpers are treated as the tail of the host parameters, so the first helper id ends
        // the loop. A saved parameter placed after them would never be reached.
        if (firstHelper != kNoId && id >= firstHelper)
            break;
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        // Host parameters are stored as normalized values. One flagged kIgnoreOnLoad is still
        // written here, unlike an internal one, but ApplyStateRecord skips both kinds.
        if (IsSavedInState(desc) && !IsStateControl(id) && HostParam(id) != nullptr)
            record.mValues[desc.mName] = static_cast<float>(getParamNormalized(id));
    }
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, true);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (!IsSavedInState(desc) || desc.HasFlag(kIgnoreOnLoad) || IsStateControl(id) || FindParam(id) == nullptr)
            continue;
        // Floats go to mValues and raw bytes to mStrings. The length is passed explicitly, so zero
        // bytes inside the data survive. An empty value is not written at all, and a restore then
        // leaves that parameter as it is.
        const ParamValue value = GetInternalValue(id);
        if (value.IsFloat())
            record.mValues[desc.mName] = value.GetFloat();
        else if (value.GetDataSize() > 0)
            record.mStrings[desc.mName] = std::string(reinterpret_cast<const char*>(value.GetBytes()),
                                                      static_cast<std::size_t>(value.GetDataSize()));
    }
}

// Restores slot 0 by looking up each parameter's name in the record. A name missing from the
// record keeps its current value, and a name in the record that matches no parameter is ignored,
// so a state with a different parameter set still loads.
void BaseController::ApplyStateRecord(const JuceVelmoraLib::PresetData& record, std::int32_t kind)
{
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, false);
        if (firstHelper != kNoId && id >= firstHelper)
            break;
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (!IsSavedInState(desc) || desc.HasFlag(kIgnoreOnLoad) || IsStateControl(id))
            continue;
        const auto it = record.mValues.find(desc.mName);
        if (it == record.mValues.end())
            continue;
        SetParamFromX(kind, id, ParamValue(RestoredStateValue(desc, false, it->second)));
    }
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, true);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (!IsSavedInState(desc) || desc.HasFlag(kIgnoreOnLoad) || IsStateControl(id))
            continue;
        // The descriptor's data type decides which map is searched, not the record. A float
        // parameter stored under mStrings is therefore not restored.
        if (desc.mData.IsFloat())
        {
            const auto it = record.mValues.find(desc.mName);
            if (it != record.mValues.end())
                SetParamFromX(kind, id, ParamValue(RestoredStateValue(desc, true, it->second)));
        }
        else
        {
            const auto it = record.mStrings.find(desc.mName);
            if (it == record.mStrings.end())
                continue;
            // For a parameter without kVariableSize the descriptor's size is the upper limit: with
            // a size of 4, a stored value of 6 bytes is dropped and one of 3 bytes is accepted.
            // The other parameters are still restored.
            if (!desc.HasFlag(kVariableSize) && it->second.size() > desc.mData.GetDataSize())
            {
                VLOG("state", kLogWarning, "state value of ", desc.mName, " is larger than the parameter: ignored");
                continue;
            }
            ParamValue value;
            value.SetData(it->second.data(), static_cast<std::uint32_t>(it->second.size()));
            SetParamFromX(kind, id, value);
        }
    }
    // Called once after both loops, so it sees the complete set of restored values instead of
    // running per parameter.
    RestartWithNewValues();
}

// Sets the local synchronisation parameter first, then sends the same value to the audio
// component: status 1 travels as 0.1 and status 2 as 0.2. The local value changes even if sending
// fails. Returns true only when the peer answered kResultOk.
bool BaseController::SendStateSyncStatus(int status)
{
    const std::int32_t sync = GetCommonControlId(kCommonStateSynchronisation);
    if (sync == -1)
        return false;
    const auto id = static_cast<std::uint32_t>(sync);
    const float value = PresetLoadingStatusToValue(status);
    if (BaseParameter* param = FindParam(id))
        param->SetValueAndNotify(ParamValue(value), kOriginController);
    // A control of the link, not an engine value: it goes to the audio component whatever
    // the parameter's transmission flag says.
    IMessage* message = allocateMessage();
    IConnectionPoint* peer = getPeer();
    bool sent = false;
    if (message != nullptr && peer != nullptr && WrapperMessage::Send(id, &value, 4, message, nullptr))
        sent = peer->notify(message) == kResultOk;
    // allocateMessage hands over a reference, which has to be released whether or not the message
    // was sent. The peer is only borrowed and is not released.
    if (message != nullptr)
        message->release();
    if (!sent)
        VLOG("state", kLogWarning, "[SYNCHRO] status ", status, " could not be sent to the audio component");
    return sent;
}

// Closes the exchange begun by setState. A null reason ends it without a warning. The timer may
// not exist yet if the first restore fails early, hence the test.
void BaseController::EndStateSync(const char* reason)
{
    if (mStateSyncTimer != nullptr)
        mStateSyncTimer->stopTimer();
    if (reason != nullptr)
        VLOG("state", kLogWarning, "[SYNCHRO] controller state ends: ", reason);
    mStateSyncStep.store(5);
    // Lowered before the status goes out, so code that runs during the notification already finds
    // the restore finished.
    mApplyingState.store(false);
    SendStateSyncStatus(2);
}

// Takes the values from the manager's wrapper or from FillStateRecord, adds the preset's identity
// and writes the record to the stream. Exceptions are turned into kResultFalse so none reaches the
// host.
tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    VLOG_LOC("state", kLogInfo, " [ Velmora::WrapperLib::BaseController::getState ] ");
    if (state == nullptr)
        return kResultFalse;
    try
    {
        JuceVelmoraLib::PresetData record;
        if (PresetManager* manager = GetPresetManager())
        {
            PresetParamWrapper& wrapper = manager->GetParamWrapper();
            wrapper.BeginOperationContext();
            try
            {
                record = wrapper.FillPresetData(0);
            }
            catch (...)
            {
                // The operation context must be closed on the failing path as well, before the
                // exception moves on to the outer handlers.
                wrapper.ResetOperationContext();
                throw;
            }
            wrapper.ResetOperationContext();
        }
        else
            FillStateRecord(record);
        // These come after the values are filled in, so they replace any id or slot lists the
        // wrapper may have put in the record.
        record.mId = GetCurrentPresetId();
        record.mSlotLists = GetCurrentSlotLists();
        record.mStrings[kModifiedKey] = IsPresetModified() ? "1" : "0";
        if (!WritePresetDataToStream(state, record))
            return kResultFalse;
        WriteControllerStateDump(record, "debug_getStateController.bin");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n", error.what());
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
    }
    return kResultFalse;
}

// Reads and parses the whole chunk before touching any member, then applies it. With a
// synchronisation control the restore is announced with status 1 and stays open under a timer;
// without one it is complete on return. A null stream is accepted as nothing to do, while an empty
// chunk is refused.
tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    const HostCallScope hostCall;
    VLOG_LOC("state", kLogInfo, " [ Velmora::WrapperLib::BaseController::setState ] ");
    if (state == nullptr)
    {
        VLOG_LOC("state", kLogNotice, " [ Velmora::WrapperLib::BaseController::setState ] Empty state");
        return kResultOk;
    }
    bool syncStarted = false;
    try
    {
        std::string bytes;
        if (!ReadStateChunk(state, bytes, "controller state"))
            return kResultFalse;
        if (bytes.empty())
        {
            // Nothing to restore is not a restored state.
            VLOG_LOC("state", kLogNotice, " [ Velmora::WrapperLib::BaseController::setState ] Size null");
            return kResultFalse;
        }
        // Read into a scratch record: a damaged chunk leaves everything as it was.
        JuceVelmoraLib::PresetData record;
        std::string error;
        if (!ReadPresetDataFromBytes(bytes, record, error))
        {
            VLOG("state", kLogError, "controller state refused: damaged or truncated (", bytes.size(), " bytes): ",
                 error, "; the previous state is kept");
            return kResultFalse;
        }
        JuceVelmoraLib::PresetData::RefreshAllSlots(record);
        mStateReceived = true;
        // The scratch record is moved from here, so everything below has to use mCachedState.
        mCachedState = std::move(record);
        WriteControllerStateDump(mCachedState,
                                 "debug_setStateController" + std::to_string(gControllerSetStateCounter++) + ".bin");

        // With no control to synchronise through, the last step lowers mApplyingState itself, and
        // neither timer nor step is involved.
        if (GetCommonControlId(kCommonStateSynchronisation) == -1)
            return setStateFromPresetData(mCachedState, true, true);

        VLOG("state", kLogNotice, "[SYNCHRO] Controller state received host= ", GetHostApplicationName(hostContext));
        // A timer still running from an earlier restore is stopped first, otherwise its timeout
        // could fall into this one.
        if (mStateSyncTimer != nullptr)
            mStateSyncTimer->stopTimer();
        mStateSyncStep.store(1);
        // Set before the first message, so an exception from here on makes the code at the end
        // close the exchange with EndStateSync.
        syncStarted = true;
        SendStateSyncStatus(1);
        // The false leaves mApplyingState raised after the values are applied; EndStateSync is
        // what lowers it.
        const tresult result = setStateFromPresetData(mCachedState, false, true);
        mStateSyncStep.store(2);
        if (mStateSyncTimer == nullptr)
            mStateSyncTimer = std::make_unique<StateSyncTimer>(*this);
        // Started after the apply, so the time spent applying doesn't count against the timeout.
        // The timer object is created on the first restore and reused later.
        mStateSyncTimer->startTimer(kStateSyncTimeoutMs);
        return result;
    }
    catch (const std::exception& error)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n", error.what());
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
    }
    // No loading state outlives a failed restore: the audio component is released too.
    mApplyingState.store(false);
    // Moves the step to 5 and sends status 2, but only if status 1 was due to be sent; a failure
    // before that point has nothing to close.
    if (syncStarted)
        EndStateSync("the state could not be applied");
    return kResultFalse;
}

// Shared by both ways through setState. clearApplying tells whether the restore ends here, and
// checkModified whether the saved flag is honoured. On an exception the loading states are lowered
// and it is rethrown, which setState turns into kResultFalse.
tresult BaseController::setStateFromPresetData(const JuceVelmoraLib::PresetData& record, bool clearApplying,
                                               bool checkModified)
{
    VLOG_IN("state", kLogInfo, " [ Velmora::WrapperLib::BaseController::setStateFromPresetData ] ");
    mApplyingState.store(true);
    PresetManager* manager = GetPresetManager();
    try
    {
        const auto it = record.mStrings.find(kModifiedKey);
        // Only the exact text "1" counts; "0" or a missing key gives false.
        const bool modified = checkModified && it != record.mStrings.end() && it->second == "1";
        if (manager == nullptr)
        {
            ApplyStateRecord(record);
            mCurrentPresetId = record.mId;
            mSlotLists = record.mSlotLists;
            if (modified)
                mPresetModified = true;
        }
        else
        {
            if (GetHostApplicationName(hostContext) == kHostWrapperName)
            {
                manager->ResetEngineLoading();
                manager->SetPresetLoading(false, 0);
            }
            // The record is copied into the pending preset before the apply is triggered, since
            // the apply carries only a command and the value 1.0, not the preset itself.
            manager->GetPendingPreset() = record;
            // The host's state call holds the message thread: the values are in place when it returns.
            juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
            // getInstanceWithoutCreating can return null, and then the apply is posted. It is
            // posted too when this thread doesn't hold the message manager, in which case the
            // values may not be in place yet on return.
            if (messages != nullptr && messages->currentThreadHasLockedMessageManager())
                ApplyPosted(kPostApplyPreset, 4, kNoId, ParamValue(1.0f));
            else
                PostParamToMessageThread(kPostApplyPreset, 4, kNoId, ParamValue(1.0f));
            if (mHWDisplay != nullptr)
                mHWDisplay->DisplayText("Preset:\n" + record.mId.mName);
            if (modified)
            {
                manager->mState.mModified = true;
                // The load is requested only if someone listens, for the whole preset: slot 0 and
                // no single child.
                if (!manager->GetListeners().empty())
                    manager->RequestPresetLoad(manager->mState.mPreset.mId, 0, -1);
            }
            manager->SelectCurrentPresetInBrowser();
            manager->ResetEngineLoading();
        }
    }
    catch (...)
    {
        // The pending preset still applies (and lowers its loading state) on the message
        // thread; nothing here is left raised.
        mApplyingState.store(false);
        if (manager != nullptr)
            manager->ResetEngineLoading();
        throw;
    }
    if (clearApplying)
        mApplyingState.store(false);
    VLOG("state", kLogInfo, "Out : [ Velmora::WrapperLib::BaseController::setStateFromPresetData ] ");
    return kResultOk;
}

} // namespace Velmora::WrapperLib
