// The edit controller's link with the audio component: its state, messages both ways and
// the parameters it moves.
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

// Reads the chunk into bytes, parses them into a preset record, then stores the values and, if the
// record carries a name, the preset id. A null stream, an unreadable or empty chunk, a record that
// does not parse and a thrown exception all give kResultFalse.
tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    // Marks this thread as inside a host call until the function returns, so a
    // RestartWithNewValues reached from below does not call straight back into the host on the
    // message thread.
    const HostCallScope hostCall;
    if (state == nullptr)
        return kResultFalse;
    try
    {
        std::string bytes;
        if (!ReadStateChunk(state, bytes, "component state given to the controller") || bytes.empty())
            return kResultFalse;
        JuceVelmoraLib::PresetData record;
        std::string error;
        if (ReadPresetDataFromBytes(bytes, record, error))
        {
            // The audio component plays these values: the parameters, the host and the editor
            // take them too, whether or not the controller's own state follows (a host may
            // restore the component's half alone). Nothing goes back to the audio component.
            ApplyStateRecord(record, kOriginFromEngine);
            // A record without a name still applies its values, but the current preset id stays as
            // it was and no notification goes out.
            if (!record.mId.mName.empty())
            {
                SetCurrentPresetId(record.mId);
                if (PresetManager* manager = GetPresetManager())
                    manager->PostNotification(JuceVelmoraLib::IPresetManager::kCurrentPresetChanged);
            }
            return kResultOk;
        }
        VLOG("state", kLogError, "component state given to the controller refused (", bytes.size(), " bytes): ", error);
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
    }
    return kResultFalse;
}

// --- the link with the audio component ------------------------------------------------------

void BaseController::SetNKSHostNotifier(NKSHostNotifier* notifier)
{
    mNKSHostNotifier = notifier;
    mMidiConfig.SetKeyStateNotifier(notifier);
}

// The base class result is kept and returned at the end. The two steps after it have their own try
// blocks, so a failure while sending samples is logged and the preferences are still applied.
tresult PLUGIN_API BaseController::connect(IConnectionPoint* other)
{
    PluginMessageThread::Lock lock;
    VLOG("init", kLogDebug, "[ Velmora::WrapperLib::BaseController::connect ] BaseController connect()\n");
    const tresult result = EditControllerEx1::connect(other);
    // Whatever the link answered, the audio component hears the sample references and the
    // preferences again.
    try
    {
        ResendSamples();
    }
    catch (const std::exception& error)
    {
        VLOG("message", kLogError, "connect: the samples could not be sent again: ", error.what());
    }
    try
    {
        Services().ApplyPreferences();
    }
    catch (const std::exception& error)
    {
        VLOG("message", kLogError, "connect: the preferences could not be applied: ", error.what());
    }
    return result;
}

void BaseController::ResendSamples()
{
    for (SlotParamActions& actions : mSlotActions)
        if (SamplesManager* samples = actions.mSamplesManager.get())
        {
            // The ids are held in a local list before the loop, so the iteration does not depend
            // on the manager's own containers while ApplySample works on that manager.
            const std::vector<std::uint32_t> ids = samples->GetSampleParamIds();
            for (const std::uint32_t id : ids)
            {
                std::string path;
                samples->ApplySample(samples->GetAudioSample(id), id, true, path);
            }
        }
}

tresult PLUGIN_API BaseController::disconnect(IConnectionPoint* other)
{
    PluginMessageThread::Lock lock;
    VLOG("exit", kLogDebug, "[ Velmora::WrapperLib::BaseController::disconnect ] BaseController::disconnect()\n");
    return EditControllerEx1::disconnect(other);
}

// Each non-null message is offered to two readers: first as a parameter value from the audio
// component, then to the base class. One acceptance is enough. A value applied here that the base
// class does not recognise still gives kResultOk. Exceptions end here as kResultFalse instead of
// reaching the caller.
tresult PLUGIN_API BaseController::notify(IMessage* message)
{
    try
    {
        if (message == nullptr)
        {
            VLOG("message", kLogError, "input message ptr is null");
            return kResultFalse;
        }
        std::uint32_t id = 0;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        bool applied = false;
        if (WrapperMessage::ReadParamData(message, id, payload, size))
            applied = ApplyParameterFromProcessor(payload, size, id);
        const tresult base = EditControllerEx1::notify(message);
        if (base != kResultOk && !applied)
        {
            VLOG("message", kLogError, "could not convert message");
            return kResultFalse;
        }
        return kResultOk;
    }
    catch (...)
    {
        VLOG("message", kLogError, "exception when sending message");
        return kResultFalse;
    }
}

// Sorts a value from the audio component: confirmation of a state, a value to drop, a controller
// move or a value to store. True means the message was dealt with, which includes values dropped
// on purpose; false is left for null data and for an id without a slot. The order of the checks
// matters, since each one returns early.
bool BaseController::ApplyParameterFromProcessor(const void* data, std::uint64_t size, std::uint32_t id)
{
    if (data == nullptr)
    {
        VLOG("internal", kLogError, "feedback data parameter of applyprocessing feedback is null");
        return false;
    }
    if (!mInitialised.load())
    {
        VLOG("internal", kLogError, "[P->C] do not process as Controller not yet initialized [Id:", id, "]");
        return true;
    }
    // Stays 0.0 when the payload is shorter than 4 bytes. The bytes are copied rather than read
    // through a float pointer because the payload's alignment is not known here.
    float value = 0.0f;
    if (size >= 4)
        std::memcpy(&value, data, 4);
    // Tested before the mApplyingState check below, which would otherwise drop the confirmation
    // while a state is being applied. The -1 of a missing control is excluded before the cast, as
    // it would turn into the id 0xFFFFFFFF.
    const std::int32_t sync = GetCommonControlId(kCommonStateSynchronisation);
    if (sync != -1 && id == static_cast<std::uint32_t>(sync) && size == 4 && value == 0.4f)
    {
        // The audio component has loaded its state: a restored controller state is done.
        int step = 2;
        // The step goes from 2 to 5 in one atomic operation, so of two confirmations arriving
        // together only one reaches EndStateSync. In any other step the message is accepted
        // without effect.
        if (mStateSyncStep.compare_exchange_strong(step, 5))
        {
            VLOG("state", kLogNotice, "[SYNCHRO] C<-P : Processor done");
            EndStateSync(nullptr);
        }
        return true;
    }
    std::uint32_t slot = 0;
    if (!mProxy.GetSlotIdFromParamId(id, slot))
    {
        VLOG("internal", kLogError, "[P->C] cannot find slot id associated to parameter [Id:", id, "]");
        return false;
    }
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    // While a state is being applied, a value sent by the audio component could overwrite one that
    // was just restored. Stream parameters pass.
    if (mApplyingState.load() && !desc.mIsStream)
    {
        VLOG("state", kLogNotice, "[P->C] do not process as Controller is loading its state [Id:", id,
             "][State Status ", mStateSyncStep.load(), "]");
        return true;
    }
    // Slot 0 and stream parameters still pass during preloading; with slot 1, for example, an
    // ordinary value is dropped and true is returned.
    if (Services().IsPreloading() && slot > 0 && !desc.mIsStream)
    {
        VLOG("state", kLogNotice, "[P->C] do not process other parameter than slot 0 during engine loading [Id:", id,
             "][SlotId:", slot, "]");
        return true;
    }
    // Ids in the helper block end here whether or not a move is posted, so they are not stored as
    // ordinary parameters below.
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    if (firstHelper != kNoId && IsParamIdInBlock(firstHelper, id))
    {
        // A MIDI controller that the host gave to the audio component only: its move runs here
        // as the host's own setParamNormalized would run it (learn, the assigned parameter).
        if (!mHostMovesHelpers.load() && size == 4)
            PostParamToMessageThread(kPostControllerMove, kOriginController, id, ParamValue(value));
        return true;
    }
    VLOG("parameters", kLogDebug, "BaseController::Apply internal parameter (Proc->Cont) ", id, " name:", desc.mName);
    ParamValue posted;
    if (desc.mData.IsFloat())
        posted.SetFloat(value);
    else
        posted.SetData(data, size);
    PostParamToMessageThread(kPostStore, kOriginController, id, posted);
    // The program change is posted twice, and the order counts: the value is stored first, then
    // SetParamFromX acts on it.
    if (id == GetProgramChangeId())
        PostParamToMessageThread(kPostSetParam, kOriginController, id, posted);
    return true;
}

// On the message thread the change takes effect before this returns, and so ahead of changes still
// queued by other threads. From another thread it is queued, and the JUCE message queue takes
// ownership of the new message. Without a listener the change is dropped.
void BaseController::PostParamToMessageThread(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    if (mListener == nullptr)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        ApplyPosted(kind, changeKind, id, value);
        return;
    }
    mListener->postMessage(new PostParamMessage(kind, changeKind, id, value));
}

// Carries out one change on the message thread, called by the listener or directly by
// PostParamToMessageThread. The kind picks the action; changeKind is the origin handed on to the
// parameter. Unknown kinds are ignored.
void BaseController::ApplyPosted(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    switch (kind)
    {
    case kPostStore:
    {
        // An older value of a host parameter that the GUI is editing comes back from the audio
        // component: the control stays under the pointer.
        if (changeKind == kOriginController && !InternalParamIds::IsInternalParam(id) &&
            std::find(mEditedHostParams.begin(), mEditedHostParams.end(), id) != mEditedHostParams.end())
            return;
        BaseParameter* param = FindParam(id);
        if (param == nullptr)
        {
            VLOG("process", kLogError, "can' t apply param \n[LOG] ## inId = ", id,
                 " as parameter is not found [ Velmora::WrapperLib::BaseController::ApplyParameterFromProcessor ]");
            return;
        }
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        // A host value that the audio component changed itself (a type or a mode loading the
        // values it resets): the host rereads the values, as it does after a state, so that
        // its own copies, automation lanes and touch passes start from them. Not an edit of the
        // user's: nothing is recorded as automation of its own.
        VstParam* hostValue = changeKind == kOriginController && !InternalParamIds::IsInternalParam(id) &&
                                      !desc.mEngineListener &&
                                      (desc.mVstFlags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0
                                  ? HostParam(id)
                                  : nullptr;
        // Has to be read before SetValueAndNotify, because the comparison afterwards decides
        // whether the host needs a restart. A value that comes back unchanged causes none.
        const double before = hostValue != nullptr ? hostValue->GetSharedNormalized() : 0.0;
        param->SetValueAndNotify(value, changeKind);
        // One restart serves a whole burst: if a mode change resets 30 values, the first sets
        // mRestartPosted and posts, and the other 29 find it true until kPostRestart clears it.
        // The exchange stands last in the condition so that the flag is set only when a message
        // really follows; otherwise it would stay true and block later restarts.
        if (hostValue != nullptr && hostValue->GetSharedNormalized() != before && mListener != nullptr &&
            !mRestartPosted.exchange(true))
            mListener->postMessage(new PostParamMessage(kPostRestart, 0, kNoId, ParamValue()));
        // Only the change to exactly 1.0 refreshes the slot. The control is recognised by its id
        // in the common table or by its name.
        const std::int32_t mono = GetCommonControlId(kCommonMono);
        if (((mono != -1 && id == static_cast<std::uint32_t>(mono)) || desc.mName == "Mono") && value.IsFloat() &&
            value.GetFloat() == 1.0f)
            RefreshSlotParams(static_cast<std::uint32_t>(InternalParamIds::GetSlot(id)));
        return;
    }
    case kPostSetParam:
        SetParamFromX(changeKind, id, value);
        return;
    case kPostSetParamAndEdit:
        // A change made on the plug-in's side (a learned MIDI controller) that the host's copy of
        // the parameter follows and records.
        if (SetParamFromX(changeKind, id, value) && value.IsFloat() && !InternalParamIds::IsInternalParam(id) &&
            InternalParamIds::GetSlot(id) == 0 && mInitialised.load() && !mApplyingState.load() &&
            HostParam(id) != nullptr)
        {
            // The host needs the whole gesture, begin, perform and end, to record the change as
            // automation. It is reached only if SetParamFromX accepted a float for a slot 0 host
            // parameter, after initialisation and outside a state load.
            beginEdit(id);
            performEdit(id, static_cast<double>(value.GetFloat()));
            endEdit(id);
        }
        return;
    // mHostMovesHelpers is tested again because it may have become true between posting and this
    // call; the host then moves the helpers itself, and the move would run twice.
    case kPostControllerMove:
        if (!mHostMovesHelpers.load() && value.IsFloat())
            ApplyControllerMove(id, static_cast<Vst::ParamValue>(value.GetFloat()));
        return;
    case kPostApplyPreset:
        if (PresetManager* manager = GetPresetManager())
        {
            // A host state: stored here, the audio component loads the same state itself.
            manager->ApplyPendingPreset(value.IsFloat() && value.GetFloat() == 1.0f, kOriginFromEngine);
            RestartWithNewValues();
        }
        return;
    case kPostRestart:
        // Cleared before the restart, not after: a value that changes while the host is rereading
        // can then post another restart instead of being swallowed by the old flag.
        mRestartPosted.store(false);
        RestartWithNewValues();
        return;
    default:
        return;
    }
}

namespace {
// Kept per thread, so a host call on one thread does not hold back a restart on another. A count
// rather than a flag lets scopes nest: depth goes 1, 2, 1, and the outer scope is still active
// when the inner one ends.
thread_local int gHostCallDepth = 0;
} // namespace

BaseController::HostCallScope::HostCallScope() { ++gHostCallDepth; }
BaseController::HostCallScope::~HostCallScope() { --gHostCallDepth; }
bool BaseController::HostCallScope::Active() { return gHostCallDepth > 0; }

// Asks the host to reread the parameter values, at once or later. Outside a host call it restarts
// directly. Inside one, on the message thread, it posts kPostRestart, which comes back here
// through ApplyPosted. Inside one without that possibility, it skips hosts that reread anyway and
// calls the others directly. Nothing happens before initialisation or without a component handler.
void BaseController::RestartWithNewValues()
{
    if (componentHandler == nullptr || !mInitialised.load())
        return;
    if (HostCallScope::Active())
    {
        // Dispatch runs on this host thread (the editor's run loop): the restart follows the
        // host's call on the same thread, outside the locks the host holds around it.
        if (juce::MessageManager::existsAndIsCurrentThread() && mListener != nullptr)
        {
            // Shares mRestartPosted with the kPostStore case, so a restart that is already queued
            // serves both.
            if (!mRestartPosted.exchange(true))
                mListener->postMessage(new PostParamMessage(kPostRestart, 0, kNoId, ParamValue()));
            return;
        }
        // Ardour rereads every value after it hands over a state, and holds its processing
        // lock meanwhile, which its restartComponent takes again.
        if (mHostRereadsAfterState)
            return;
    }
    componentHandler->restartComponent(kParamValuesChanged);
}

// Adapts a slot to Mono: host parameters flagged kHideOnMono become read-only and "Variations" is
// set to 1. Slots above 2 are refused before mSlots is indexed, which also stops a negative slot
// that the caller's cast made huge.
void BaseController::RefreshSlotParams(std::uint32_t slot)
{
    if (slot > 2)
        return;
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(slot); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, false);
        if (!mProxy.GetDescriptor(id).HasFlag(kHideOnMono))
            continue;
        if (slot == 0)
            if (VstParam* param = HostParam(id))
            {
                // The flags are read, changed and written back, so the mutex covers the whole
                // step. It is held for one parameter at a time and is released before
                // restartComponent calls into the host.
                const std::lock_guard<std::mutex> lock(VstParam::InfoMutex());
                // Swaps two bits and keeps the rest: flags of 1 (kCanAutomate) become 2
                // (kIsReadOnly).
                param->SetFlags((param->GetFlags() & ~ParameterInfo::kCanAutomate) | ParameterInfo::kIsReadOnly);
            }
    }
    for (auto& param : mSlots[slot].mInternalParameters)
        if (mProxy.GetDescriptor(param->GetId()).mName == "Variations")
            param->SetValueAndNotify(ParamValue(1.0f), kOriginController);
    // The flags belong to the parameter info, not to the values, so this restart flag makes the
    // host read the info again.
    if (componentHandler != nullptr && mInitialised.load())
        componentHandler->restartComponent(kParamTitlesChanged);
}

// Checks the value against its descriptor, packs it into a host message and hands that to the
// connected peer. True means the peer answered kResultOk; each refusal or failure is logged and
// gives false.
bool BaseController::SendParamToProcessor(std::uint32_t id, const void* data, std::uint32_t size)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    const auto index = InternalParamIds::GetParamIndex(id);
    if (desc.mName.empty())
    {
        VLOG("description", kLogError, "BC::paramid descriptor not found - idx = ", index, " name : ", desc.mName);
        return false;
    }
    // A fixed-size parameter may send fewer bytes than its descriptor holds but not more: with 4
    // bytes declared, 4 pass and 8 are refused. kVariableSize lifts the limit, but null data is
    // refused in both cases.
    if (data == nullptr || (!desc.HasFlag(kVariableSize) && size > desc.mData.GetDataSize()))
    {
        VLOG("description", kLogError, "BC::incoherent datasizeof no data - idx = ", index, " name : ", desc.mName);
        return false;
    }
    if (!desc.HasFlag(kTransmittedToProcessor))
    {
        VLOG("message", kLogError, "BC::this message should not be send to the processor - idx = ", index,
             " name : ", desc.mName);
        return false;
    }
    // The allocated message is a reference owned by this function, so it is released below whether
    // or not it was sent. The peer is only borrowed and is not released. Either can be null, which
    // leaves sent false.
    IMessage* message = allocateMessage();
    IConnectionPoint* peer = getPeer();
    bool sent = false;
    if (message != nullptr && !WrapperMessage::Send(id, data, size, message, nullptr))
        VLOG("message", kLogError, "BC::could not convert data to steinberg msg - idx = ", index, " name : ",
             desc.mName);
    else if (message != nullptr && peer != nullptr)
        sent = peer->notify(message) == kResultOk;
    if (message != nullptr)
        message->release();
    if (!sent)
        VLOG("message", kLogError, "BC::could not send steinberg msg - idx = ", index, " name : ", desc.mName);
    return sent;
}

} // namespace Velmora::WrapperLib

namespace Velmora {

// A null controller or one of another class fails the cast and gives false, so the caller learns
// that the notifier was not handed over.
bool GiveNotifierToController(Steinberg::Vst::IEditController* controller, NKSHostNotifier* notifier)
{
    auto* product = dynamic_cast<WrapperLib::BaseController*>(controller);
    if (product == nullptr)
        return false;
    product->SetNKSHostNotifier(notifier);
    return true;
}

} // namespace Velmora
