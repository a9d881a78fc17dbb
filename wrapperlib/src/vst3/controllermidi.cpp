/*
 * Answers which parameter a MIDI controller drives, turns incoming controller values into
 * parameter changes, and reacts to parameter changes that concern the keyboard, the preset browser
 * and the hardware display. The mapping answers are computed ahead into atomics, so that a host
 * query normally needs no lock; a change of a channel parameter computes them again. An incoming
 * value passes MIDI learn, finds its assignment cell, is scaled or taken over there, and leaves
 * through Post for the message thread. Parameter changes enter at OnParamChanged, which handles
 * keys on a short path and passes other ids to the table reactions and then to the key colours.
 * Ids are looked up through the owner, with -1 for an absent one.
 */
#include "wrapperlib/src/vst3/controllermidi.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/browserparametercommands.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/nkshostnotifier.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Velmora::WrapperLib {

using namespace Steinberg;
namespace Keys = HardwareKeyboard;
using JuceVelmoraLib::MidiAssignmentConfig::kNbChannels;
using JuceVelmoraLib::MidiAssignmentConfig::kNbControllersPerChannel;

namespace {

// Cast to a signed id for SelectionOf this becomes a negative number other than -1, so Param does
// not take it for an absent parameter and casts it back unchanged.
constexpr std::uint32_t kMidiChannelId = 0x80000003u;

// Indexes of the controller's name tables.
enum Common : std::size_t
{
    // This entry and kNoteColor1 name the first of Keys::kNbKeys ids, and kControllerTabSelect1
    // the first of kNbControllerTabs. InRun finds the members by subtraction, so the ids of such a
    // run must be consecutive.
    kKeyboardNote1 = 0,
    kNoteColor1 = 1,
    kControllerTabSelect1 = 3,
    kFirstPlayableNote = 18,
    kTakeOverMode = 19,
    kSplitMode = 20,
    kSplitPoint = 21,
    kBassOnOff = 22,
    kGreyKeys = 23,
    kLowerSplit = 24,
    kUpperSplit = 25,
    kMidiMode = 26,
    kSlot1LowNote = 27,
    kSlot1HighNote = 28,
    kSlot1MidiChannel = 29,
    kSlot1TransposeOctave = 31,
    kSlot2LowNote = 32,
    kSlot2HighNote = 33,
    kSlot2MidiChannel = 34,
    kSlot2TransposeOctave = 36
};

// Positions in the table of reserved host parameters. ReactToBrowserParameter uses one index for
// both GetReservedVstId and BaseController::kReservedVstParams, so these numbers must follow the
// order of that table.
enum ReservedVst : std::size_t
{
    kBrowsePreset = 3,
    kBrowseFilter = 5,
    kSendValuesToController = 11,
    kOctMinus = 14,
    kOctPlus = 15
};

constexpr std::size_t kReservedMidiController = 2;
constexpr std::size_t kReservedFilterDisplay = 4;
constexpr std::uint32_t kNbControllerTabs = 3;

// True for the ids first to first + count - 1: with first 100 and count 3, ids 100 to 102 pass.
// Comparing the distance instead of the sum avoids an overflow for ids near the top of the range.
bool InRun(std::int32_t first, std::uint32_t count, std::uint32_t id)
{
    return first != -1 && id >= static_cast<std::uint32_t>(first) && id - static_cast<std::uint32_t>(first) < count;
}

} // namespace

ControllerMidi::ControllerMidi(BaseController& owner) : mOwner(owner)
{
    mKeyColours.fill(Keys::kColourNeutral);
    // No key counts as sent yet, so the first SendKeyColours with a notifier passes on every key,
    // neutral ones included.
    mSentColours.fill(-1);
}

// The result can be null for an id other than -1 too, so callers check it before use.
BaseParameter* ControllerMidi::Param(std::int32_t id) const
{
    return id == -1 ? nullptr : mOwner.FindParam(static_cast<std::uint32_t>(id));
}

// The fallback covers three cases alike: no such parameter, a parameter without a value, and a
// value that is not a float.
float ControllerMidi::FloatValue(std::int32_t id, float fallback) const
{
    BaseParameter* param = Param(id);
    const ParamValue* value = param != nullptr ? param->GetValue() : nullptr;
    return value != nullptr && value->IsFloat() ? value->GetFloat() : fallback;
}

// Turns the stored value into an index of the parameter's value names. A missing parameter gives
// 0, which callers cannot tell from the first entry being selected.
std::int32_t ControllerMidi::SelectionOf(std::int32_t id) const
{
    BaseParameter* param = Param(id);
    if (param == nullptr)
        return 0;
    return Keys::Selection(static_cast<std::int32_t>(param->GetValueNames().size()), FloatValue(id, 0.0f));
}

// Hands the change over to the message thread. Code that follows a call must not count on the
// parameter already holding the new value.
void ControllerMidi::Post(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    mOwner.PostParamToMessageThread(kind, changeKind, id, value);
}

void ControllerMidi::DisplayText(const std::string& text)
{
    if (mOwner.mHWDisplay != nullptr)
        mOwner.mHWDisplay->DisplayText(text);
}

// --- the host's MIDI mapping ------------------------------------------------------------------

tresult ControllerMidi::GetMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber controller,
                                                    Vst::ParamID& outId)
{
    VLOG("midi", kLogInfo, "BaseController::getMidiControllerAssignment : Move a midi controller");
    // The audio component has one event input: "Midi In".
    if (busIndex != 0)
        return kResultFalse;
    // Checked again under the lock, because another thread may have filled the table while this
    // one waited. Once the flag is set, queries no longer take the lock.
    if (!mAnswersReady.load(std::memory_order_acquire))
    {
        PluginMessageThread::Lock lock;
        if (!mAnswersReady.load(std::memory_order_acquire))
            RefreshMappingAnswers();
    }
    // Selection 0 accepts all channels, and selection n accepts only channel n counted from 1,
    // while the host counts from 0: with selection 5 only channel 4 passes.
    const std::int32_t selection = mChannelSelection.load(std::memory_order_acquire);
    if (selection != 0 && selection != channel + 1)
    {
        VLOG("midi", kLogWarning, "[ Velmora::WrapperLib::BaseController::getMidiControllerAssignment ] ", __LINE__,
             "] MidiChannel not enabled : received = ", channel, " midichannel activated : ", selection);
        return kResultFalse;
    }
    // Both numbers come from the host and form an array index below, so they must be in range
    // before the table is read.
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 || channel >= kNbChannels)
        return kResultFalse;
    const std::size_t place = static_cast<std::size_t>(channel) * kNbControllersPerChannel +
                              static_cast<std::size_t>(controller);
    // One word holds the yes flag and the id together, so a reader cannot pair the flag of one
    // refresh with the id of another. It also lets id 0 be a valid answer, as only the flag
    // decides.
    const std::uint64_t answer = mAnswers[place].load(std::memory_order_acquire);
    if ((answer & kAnswerOk) == 0)
        return kResultFalse;
    outId = static_cast<Vst::ParamID>(answer & 0xFFFFFFFFu);
    return kResultOk;
}

void ControllerMidi::RefreshMappingAnswers()
{
    // Reads the channel from the stored parameter value. When a channel parameter changes, the new
    // value must therefore be stored before this method runs.
    mChannelSelection.store(mOwner.FindParam(kMidiChannelId) != nullptr
                                ? SelectionOf(static_cast<std::int32_t>(kMidiChannelId))
                                : 0,
                            std::memory_order_release);
    // The ready flag is stored after this loop, so a query that sees it set also sees filled
    // cells. A query during a later refresh can meet a mix of old and new cells, but each cell is
    // whole.
    for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
        for (std::int32_t controller = 0; controller < kNbControllersPerChannel; ++controller)
            mAnswers[static_cast<std::size_t>(channel * kNbControllersPerChannel + controller)].store(
                ComputeAnswer(channel, controller), std::memory_order_release);
    // Before start-up ends the parameters are not all there: asked again next time.
    mAnswersReady.store(mOwner.IsInitialised(), std::memory_order_release);
}

// Works out one table cell: 0 for no assignment, otherwise kAnswerOk joined with a parameter id. A
// controller with a reserved parameter is routed by the channels of the two slots; the others get
// a helper parameter of their own.
std::uint64_t ControllerMidi::ComputeAnswer(std::int32_t channel, std::int32_t controller) const
{
    std::uint32_t reserved = 0;
    if (mOwner.mProxy.GetParamIdForMidiCC(controller, reserved) != 0)
    {
        const std::uint32_t first = mOwner.GetFirstMidiCCHelperId();
        if (first == BaseController::kNoId)
            return 0;
        // Helper ids follow the layout of mAnswers, one block of kNbControllersPerChannel per
        // channel. Controller 7 on channel 1 gets first + kNbControllersPerChannel + 7.
        return kAnswerOk | (first + static_cast<std::uint32_t>(channel * kNbControllersPerChannel + controller));
    }
    const std::int32_t slot1 = mOwner.GetCommonControlId(kSlot1MidiChannel);
    const std::int32_t slot2 = mOwner.GetCommonControlId(kSlot2MidiChannel);
    // Without a channel parameter for both slots there is nothing to route by, and the reserved
    // parameter answers on all channels.
    if (slot1 == -1 || slot2 == -1)
        return kAnswerOk | reserved;
    const auto listens = [this, channel](std::int32_t id) {
        BaseParameter* param = Param(id);
        // A slot whose channel parameter is missing or has no value names counts as listening to
        // every channel.
        if (param == nullptr || param->GetValueNames().empty())
            return true;
        // As in the host query, 0 stands for all channels and the names count from 1: selection 3
        // listens to channel index 2.
        const std::int32_t selection = SelectionOf(id);
        return selection == 0 || selection == channel + 1;
    };
    const bool first = listens(slot1);
    const bool second = listens(slot2);
    if (first && second)
        return kAnswerOk | reserved;
    // Neither slot listens to this channel, so the host is told that the controller has no
    // assignment.
    if (!first && !second)
        return 0;
    // Exactly one slot listens, so the controller must not reach the other. The parameter for one
    // slot is found by name, the prefix followed by the reserved parameter's name, so renaming
    // either breaks the route.
    const std::string name = std::string(first ? "OnlySlot1_" : "OnlySlot2_") +
                             mOwner.mProxy.GetDescriptor(reserved).mName;
    std::uint32_t only = 0;
    // If no parameter has that name, the answer is still a success, with kNoParamId as its id.
    return kAnswerOk | (mOwner.mProxy.GetParamIdFromName(0, name, only) ? only : Vst::kNoParamId);
}

tresult ControllerMidi::OnIncomingControllerValue(std::uint32_t helperId, std::int32_t controller,
                                                  std::int32_t channel, double value)
{
    // Learning runs before the lookup, so a binding made by this very move is already found below
    // and the same value drives the parameter.
    OnMidiCCAssignmentChanged(controller, channel);
    const JuceVelmoraLib::MidiAssignmentEntry* found = FindIncomingAssignment(controller, channel);
    if (found == nullptr)
    {
        VLOG("midi", kLogInfo, " Param midi ", helperId, " not assigned");
        return kResultOk;
    }
    // Copied, so that the rest of the method does not depend on the pointer into the assignments
    // staying valid.
    const JuceVelmoraLib::MidiAssignmentEntry cell = *found;
    const auto target = static_cast<std::uint32_t>(cell.paramId);
    const float raw = static_cast<float>(value);

    // A browse control must see the next move of the knob as a change again.
    const std::int32_t browsePreset = mOwner.GetReservedVstId(kBrowsePreset);
    const std::int32_t browseFilter = mOwner.GetReservedVstId(kBrowseFilter);
    if ((browsePreset != -1 && target == static_cast<std::uint32_t>(browsePreset)) ||
        (browseFilter != -1 && target == static_cast<std::uint32_t>(browseFilter)))
        if (VstParam* helper = mOwner.HostParam(helperId))
            helper->setNormalized(0.5);

    BaseParameter* param = mOwner.FindParam(target);
    const ParamValue* current = param != nullptr ? param->GetValue() : nullptr;
    const bool hasFloat = current != nullptr && current->IsFloat();
    float result = 0.0f;
    // A relative controller sends a movement, not a position. It needs the parameter's current
    // value to start from and uses the raw value, so a parameter without a float value cannot be
    // driven this way.
    if (cell.relative == 1 || cell.takeover == JuceVelmoraLib::kTakeoverLegacyRelative)
    {
        if (!hasFloat)
            return kResultFalse;
        ComputeParamValueFromIncomingCC(cell, controller, channel, raw, current->GetFloat(), result);
    }
    else
    {
        const float scaled = ScaledControllerValue(cell, raw);
        std::int32_t mode = cell.takeover;
        // A cell can leave the choice to the global mode, which the take-over parameter sets in
        // ReactToTable. The replacement must come before the test for no takeover, as the global
        // mode may be just that.
        if (mode == JuceVelmoraLib::kTakeoverGlobal)
            mode = GetGlobalTakeoverMode();
        if (mode == JuceVelmoraLib::kTakeoverNone)
        {
            // Without takeover the parameter jumps straight to the knob's position.
            result = scaled;
        }
        else
        {
            // Announced, not stored: the GUI may show where the knob is.
            Post(BaseController::kPostSetParam, kOriginNotifyOnly, target, ParamValue(scaled));
            if (!hasFloat)
                return kResultFalse;
            // Goes in as the parameter's current value and comes back as the value to set. When
            // the call returns false the knob has not taken over yet: the parameter stays as it
            // is, and the move still counts as handled.
            float taken = current->GetFloat();
            if (!ComputeValueFromCC(controller, channel, mode, scaled, taken))
                return kResultOk;
            result = taken;
        }
    }
    // The origin matters: the octave buttons in ReactToTable and the filter buttons in
    // ReactWithoutBrowser respond to kOriginMacroCopy alone.
    Post(BaseController::kPostSetParamAndEdit, kOriginMacroCopy, target, ParamValue(result));
    if (mOwner.mOutputMidiManager != nullptr && mOwner.mHWDisplay != nullptr &&
        mOwner.mOutputMidiManager->GetCurrentController().DisplaysValues())
        mOwner.mHWDisplay->ShowParameterValue(target, result);
    return kResultOk;
}

// --- MIDI learn -------------------------------------------------------------------------------

void ControllerMidi::OnMidiCCAssignmentChanged(std::int32_t controller, std::int32_t channel)
{
    const std::int32_t selected = MIDICCAssignmentParamChanged();
    if (selected == -1 || !IsMidiLearnActive())
        return;
    // Unassigns the controller's other parameter and the parameter's other controller, then
    // binds the two; nothing when they are bound already.
    LearnAssignment(selected, controller, channel);
}

// Reads back the id that SetLastSelectedParameterId stored as a float, or gives -1 if nothing
// usable is selected.
std::int32_t ControllerMidi::MIDICCAssignmentParamChanged()
{
    BaseParameter* param = mOwner.FindParam(kParamIdCurrentParamIdSelectedForMidiCCAssignment);
    const ParamValue* value = param != nullptr ? param->GetValue() : nullptr;
    if (value == nullptr)
        return -1;
    if (value->GetDataSize() != 4)
    {
        VLOG("midi", kLogDebug, "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return -1;
    }
    if (!value->IsFloat())
    {
        VLOG("midi", kLogDebug, "MIDICCAssignmentParamChanged - current id selected type is wrong");
        return -1;
    }
    const float id = value->GetFloat();
    // From 2^24 on a float no longer holds every whole number: 16777217 would read back as
    // 16777216, another parameter. The tests for finite and non-negative also keep the cast to an
    // integer defined.
    return std::isfinite(id) && id >= 0.0f && id < 16777216.0f ? static_cast<std::int32_t>(id) : -1;
}

void ControllerMidi::SetLastSelectedParameterId(std::uint32_t paramId, bool unassign, JuceVelmoraLib::SmartComponent*)
{
    const ParamDescriptor& desc = mOwner.mProxy.GetDescriptor(paramId);
    if (desc.mName.empty())
        return;
    // A mappable parameter learns through the parameter it is mapped to; the controller holds
    // no mapping yet, so there is none.
    if (desc.mMappable)
        return;
    if (!desc.mMidiAssignable)
        return;
    if (InternalParamIds::IsInternalParam(paramId))
    {
        VLOG("midi", kLogError,
             "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignement on a internal parameter ",
             desc.mName);
        return;
    }
    // Selecting and unassigning both have an effect only while MIDI learn is on; otherwise a click
    // on a control changes nothing here.
    if (!IsMidiLearnActive())
        return;
    if (unassign)
    {
        SetMIDICCAssigned(static_cast<std::int32_t>(paramId), -1, -1);
        return;
    }
    // Only remembers the parameter. The binding is made when the next controller moves and
    // OnMidiCCAssignmentChanged reads this id.
    Post(BaseController::kPostStore, kOriginController, kParamIdCurrentParamIdSelectedForMidiCCAssignment,
         ParamValue(static_cast<float>(paramId)));
}

// --- the assignment manager ---------------------------------------------------------------------

void ControllerMidi::SendRecord(const JuceVelmoraLib::MidiAssignmentMessage& message)
{
    // The record travels as raw bytes in the value of the assignment parameter, so whoever reads
    // that parameter has to decode it rather than treat it as a number.
    const auto bytes = message.Encode();
    ParamValue value;
    value.SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Post(BaseController::kPostSetParam, kOriginController, kParamIdMidiAssignmentChanged, value);
}

void ControllerMidi::AskHostForMappingRestart()
{
    // This flag tells the host that the MIDI mapping changed, so that it asks for the assignments
    // again. Before start-up ends, or without a component handler, no request is made.
    if (mOwner.componentHandler != nullptr && mOwner.IsInitialised())
        mOwner.componentHandler->restartComponent(Vst::kMidiCCAssignmentChanged);
}

void ControllerMidi::SetMIDICCRelative(bool relative, std::int32_t controller, std::int32_t channel)
{
    // The configuration in use must be selected first, as the base method and the lookup of the
    // assigned parameter below work on the current one.
    SwitchToCurrentlyUsedConfig();
    MidiConfigManager::SetMIDICCRelative(relative, controller, channel);
    // The range test protects the lookup that follows; for a controller or channel outside the
    // table no record is sent.
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 || channel >= kNbChannels)
        return;
    SendRecord(BuildAssignmentMessage(GetAssignedParamId(controller, channel), controller, channel));
}

void ControllerMidi::SetMIDICCMinMax(float min, float max, std::int32_t controller, std::int32_t channel)
{
    SwitchToCurrentlyUsedConfig();
    MidiConfigManager::SetMIDICCMinMax(min, max, controller, channel);
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 || channel >= kNbChannels)
        return;
    JuceVelmoraLib::MidiAssignmentMessage message =
        BuildAssignmentMessage(GetAssignedParamId(controller, channel), controller, channel);
    // The record carries the limits of this call, whatever BuildAssignmentMessage put there.
    message.min = min;
    message.max = max;
    SendRecord(message);
}

// Controller -1 removes all assignments of the parameter; any other controller binds one. A record
// is sent and the host asked for a restart only if something changed, and the result tells the
// caller the same.
bool ControllerMidi::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    SwitchToCurrentlyUsedConfig();
    if (controller == -1)
    {
        // The base removes one cell per call: every cell of the parameter goes.
        bool removed = false;
        // Runs until the base finds no further cell. The upper limit ends the loop even if the
        // base kept reporting success.
        for (std::int32_t n = 0; n < JuceVelmoraLib::MidiAssignmentConfig::kNbAssignableControllers &&
                                 MidiConfigManager::SetMIDICCAssigned(paramId, -1, -1);
             ++n)
            removed = true;
        if (!removed)
            return false;
        // One record with -1 for controller and channel stands for the whole removal, however many
        // cells went.
        SendRecord(BuildAssignmentMessage(paramId, -1, -1));
        AskHostForMappingRestart();
        return true;
    }
    if (!MidiConfigManager::SetMIDICCAssigned(paramId, controller, channel))
        return false;
    SendRecord(BuildAssignmentMessage(paramId, controller, channel));
    AskHostForMappingRestart();
    return true;
}

bool ControllerMidi::IsMidiLearnActive()
{
    return FloatValue(static_cast<std::int32_t>(kParamIdMidiAssign), 0.0f) > 0.0f;
}

std::uint32_t ControllerMidi::GetMidiLearnParamId()
{
    return kParamIdMidiAssign;
}

std::uint32_t ControllerMidi::GetMidiAssignmentParamId()
{
    return kParamIdMidiAssignmentChanged;
}

std::string ControllerMidi::GetParamName(std::int32_t paramId)
{
    return mOwner.mProxy.GetDescriptor(static_cast<std::uint32_t>(paramId)).mName;
}

// --- reactions ------------------------------------------------------------------------------------

bool ControllerMidi::IsKeyboardPartFlagSet(std::int32_t flag) const
{
    const ParamMappingMgr* mapping = mOwner.mMappingMgr.get();
    // The sign is tested before the cast, which would turn a negative flag into a huge index. Flag
    // 0 gates the split learning in ReactToKey; flags 1 and 2 choose the parts whose octave
    // ReactToTable shifts.
    return flag >= 0 && mapping != nullptr && mapping->IsSelectButtonHeld(static_cast<std::size_t>(flag));
}

bool ControllerMidi::GetPartActionMarker() const
{
    const ParamMappingMgr* mapping = mOwner.mMappingMgr.get();
    return mapping != nullptr && mapping->HasPartActionMarker();
}

void ControllerMidi::MarkPartAction()
{
    if (ParamMappingMgr* mapping = mOwner.mMappingMgr.get())
        mapping->MarkPartAction();
}

void ControllerMidi::OnParamChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t kind)
{
    // A value that is only announced, such as a knob position before takeover, is not the
    // parameter's value and must not set off reactions.
    if (kind == kOriginNotifyOnly || value == nullptr || !value->IsFloat())
        return;
    const float v = value->GetFloat();
    const std::int32_t firstKey = mOwner.GetCommonControlId(kKeyboardNote1);
    // Keys are played often and concern neither the table nor the colours, so they leave before
    // the id comparisons below.
    if (InRun(firstKey, Keys::kNbKeys, paramId))
    {
        ReactToKey(static_cast<std::int32_t>(paramId - static_cast<std::uint32_t>(firstKey)), v);
        return;
    }
    const auto is = [paramId](std::int32_t id) { return id != -1 && paramId == static_cast<std::uint32_t>(id); };
    // The prepared answers depend on these three channel parameters and would go on routing by the
    // old channels without a refresh.
    if (paramId == kMidiChannelId || is(mOwner.GetCommonControlId(kSlot1MidiChannel)) ||
        is(mOwner.GetCommonControlId(kSlot2MidiChannel)))
        RefreshMappingAnswers();
    ReactToTable(paramId, v, kind);
    UpdateKeyColours(paramId, v);
}

void ControllerMidi::ReactToKey(std::int32_t key, float value)
{
    if (mKeyNotifier != nullptr)
        mKeyNotifier->NotifyKeyState(static_cast<std::uint8_t>(key), value > 0.0f ? 1 : 0);
    const std::int32_t ids[4] = {mOwner.GetCommonControlId(kSlot1LowNote), mOwner.GetCommonControlId(kSlot1HighNote),
                                 mOwner.GetCommonControlId(kSlot2LowNote), mOwner.GetCommonControlId(kSlot2HighNote)};
    // The notifier above hears of every key change, but a split is learned only on a press, while
    // select button 0 is held and all four range parameters exist.
    if (!IsKeyboardPartFlagSet(0) || value <= 0.0f || std::find(std::begin(ids), std::end(ids), -1) != std::end(ids))
        return;
    // Set even if this key leaves the split as it was, so it records that a key was used for
    // learning, not that a value changed.
    mSplitLearned = true;
    const Keys::SplitChange change = Keys::LearnSplit(mSplit, key, value);
    if (!change.changed)
        return;
    // Paired with ids by position, so both arrays must keep the order low and high of slot 1, then
    // low and high of slot 2.
    const float values[4] = {change.slot1Low, change.slot1High, change.slot2Low, change.slot2High};
    for (int i = 0; i < 4; ++i)
        Post(BaseController::kPostSetParam, kOriginController, static_cast<std::uint32_t>(ids[i]),
             ParamValue(values[i]));
    DisplayText(change.text);
}

// Each matching branch ends the method, so one id sets off one reaction. The value is the changed
// one, but branches that use SelectionOf read the stored value instead.
void ControllerMidi::ReactToTable(std::uint32_t id, float value, std::int32_t kind)
{
    const auto is = [id](std::int32_t other) { return other != -1 && id == static_cast<std::uint32_t>(other); };

    if (is(mOwner.GetReservedInternalId(kReservedMidiController)))
    {
        BaseParameter* param = mOwner.FindParam(id);
        if (param == nullptr)
            return;
        const auto& names = param->GetValueNames();
        const auto n = static_cast<std::int32_t>(names.size());
        // An empty list gives an empty name rather than an index into nothing.
        const std::string name = n == 0 ? std::string() : names[static_cast<std::size_t>(Keys::Selection(n, value))];
        SetCurrentControllerMIDIConfig(name);
        if (mOwner.mOutputMidiManager != nullptr)
        {
            mOwner.mOutputMidiManager->SelectController(mOwner.mOutputMidiManager->FindController(name), -1);
            const std::string input = mOwner.mOutputMidiManager->GetSelectedInputName();
            if (!input.empty() && kind != 0)
                VLOG("midi", kLogInfo, "hardware controller input ", input, " (no standalone host to tell)");
        }
        return;
    }
    if (is(mOwner.GetCommonControlId(kTakeOverMode)))
    {
        const std::int32_t selection = SelectionOf(static_cast<std::int32_t>(id));
        // Only selections 0 to 2 are accepted as a global mode; a higher one leaves the current
        // mode in place.
        if (selection < 3)
            SetGlobalTakeoverMode(selection);
        return;
    }
    if (ReactToBrowserParameter(id, value, kind))
        return;
    if (is(mOwner.GetReservedVstId(kOctMinus)) || is(mOwner.GetReservedVstId(kOctPlus)))
    {
        // Reacts to the press, not to the release that brings the value back to 0, so one push
        // moves one octave.
        if (kind != kOriginMacroCopy || value <= 0.0f)
            return;
        const std::int32_t step = is(mOwner.GetReservedVstId(kOctMinus)) ? -1 : 1;
        // The two tests are independent: with both part buttons held, both parts move.
        if (IsKeyboardPartFlagSet(1))
            ShiftPartOctave(1, step);
        if (IsKeyboardPartFlagSet(2))
            ShiftPartOctave(2, step);
        return;
    }
    if (is(mOwner.GetReservedVstId(kSendValuesToController)))
    {
        if (value > 0.0f && mOwner.mOutputMidiManager != nullptr)
            mOwner.mOutputMidiManager->SendCurrentValues();
        return;
    }
}

JuceVelmoraLib::PresetBrowserController* ControllerMidi::GetBrowserController()
{
    PresetManager* manager = mOwner.GetPresetManager();
    if (manager != nullptr && manager->HasPresetBrowserController())
        return &manager->GetPresetBrowserController();
    if (!mBrowserMissingLogged)
    {
        // Every change of a browser parameter comes through here, so the flag limits the notice to
        // one per object.
        mBrowserMissingLogged = true;
        VLOG("midi", kLogNotice,
             "[Controller] preset browser commands: no preset browser controller, browse steps only snap back");
    }
    return nullptr;
}

// Returns true as soon as the id belongs to the browser, even if nothing could be done with it, so
// that ReactToTable looks no further. Other ids give false.
bool ControllerMidi::ReactToBrowserParameter(std::uint32_t id, float value, std::int32_t kind)
{
    using JuceVelmoraLib::BrowserParameter;
    std::optional<BrowserParameter> parameter;
    std::int32_t tab = 0;
    const std::int32_t firstTab = mOwner.GetCommonControlId(kControllerTabSelect1);
    if (InRun(firstTab, kNbControllerTabs, id))
    {
        parameter = BrowserParameter::kControllerTab;
        tab = static_cast<std::int32_t>(id - static_cast<std::uint32_t>(firstTab));
    }
    else
    {
        for (std::size_t i = 0; i < BaseController::kNbReservedVstParams; ++i)
        {
            const std::int32_t reserved = mOwner.GetReservedVstId(i);
            if (reserved != -1 && id == static_cast<std::uint32_t>(reserved))
            {
                // The name decides the command. Reserved parameters that are no browser commands
                // leave this empty, which gives them back to ReactToTable.
                parameter = JuceVelmoraLib::BrowserParameterFromName(BaseController::kReservedVstParams[i]);
                break;
            }
        }
    }
    if (!parameter)
        return false;

    const bool encoder = *parameter == BrowserParameter::kSelectPresetTimeout ||
                         *parameter == BrowserParameter::kBrowsePreset || *parameter == BrowserParameter::kBrowseFilter;
    // Neither 0 nor the rest position is a step. Putting an encoder back to rest is thus not taken
    // for another move, which would ask for another reset.
    const bool stepMoved = value != 0.0f && value != kStepRest;
    const std::int32_t displayId = mOwner.GetReservedInternalId(kReservedFilterDisplay);
    BaseParameter* displayParam = Param(displayId);
    // The end of a load shows the preset on the hardware display. A browser still to be made is
    // not made for that: its text is the one a new browser (on the first part) would give.
    PresetManager* manager = mOwner.GetPresetManager();
    if (*parameter == BrowserParameter::kPresetLoading && manager != nullptr && manager->IsPresetBrowserToBeMade())
    {
        if (value == 0.0f && kind != JuceVelmoraLib::kOriginTakeOverPending)
            DisplayText(JuceVelmoraLib::PresetBrowserController::PresetDisplayName(
                manager, JuceVelmoraLib::GetProductInstrumentIndex(), 0, 0));
        return true;
    }
    JuceVelmoraLib::PresetBrowserController* browser = GetBrowserController();
    if (browser == nullptr)
    {
        ReactWithoutBrowser(id, value, kind, encoder && stepMoved, *parameter == BrowserParameter::kSelectHardwareFilter);
        return true;
    }
    JuceVelmoraLib::HardwareFilterDisplay display;
    if (displayParam != nullptr)
    {
        // An empty list still counts as one value, so the command handler is never given a count
        // of 0. Without a display parameter the defaults of the structure stay.
        display.valueCount = std::max(1, static_cast<std::int32_t>(displayParam->GetValueNames().size()));
        display.value = FloatValue(displayId, 0.0f);
    }
    JuceVelmoraLib::BrowserCommandOutcome outcome;
    // A failing browser command is logged and ends here instead of passing through the code that
    // reported the parameter change.
    try
    {
        outcome = JuceVelmoraLib::HandleBrowserParameter(*browser, *parameter, tab, value, kind, display);
    }
    catch (const std::exception& error)
    {
        VLOG("midi", kLogError, "[Controller] browser command of parameter ", id, " failed: ", error.what());
        // An encoder is ready for the next step all the same.
        outcome.resetToRest = encoder && stepMoved;
    }
    if (outcome.resetToRest)
        Post(BaseController::kPostStore, kOriginController, id, ParamValue(kStepRest));
    if (outcome.displayParameter && displayParam != nullptr)
        Post(BaseController::kPostSetParam, kOriginController, static_cast<std::uint32_t>(displayId),
             ParamValue(*outcome.displayParameter));
    if (outcome.displayText)
        DisplayText(*outcome.displayText);
    return true;
}

void ControllerMidi::ReactWithoutBrowser(std::uint32_t id, float value, std::int32_t kind, bool step,
                                         bool hardwareFilter)
{
    // The step control rests in the middle again, ready for the next step.
    if (step)
        Post(BaseController::kPostStore, kOriginController, id, ParamValue(kStepRest));
    if (!hardwareFilter)
        return;
    // The display parameter still follows the hardware category buttons: odd values select,
    // w = int(value x 128) / 2 names the entry after the current one, the display's
    // predecessor wraps to the first.
    const auto raw = static_cast<std::int32_t>(std::clamp(value, 0.0f, 1.0f) * 128.0f);
    const std::int32_t display = mOwner.GetReservedInternalId(kReservedFilterDisplay);
    BaseParameter* param = Param(display);
    // A value of 0.04 gives raw 5, which is odd and selects with w = 2; 0.05 gives raw 6, which is
    // even and ignored.
    if (kind != kOriginMacroCopy || raw % 2 == 0 || param == nullptr)
        return;
    const auto n = static_cast<std::int32_t>(param->GetValueNames().size());
    const std::int32_t next = Keys::NextFilterSelection(value, n, SelectionOf(display));
    Post(BaseController::kPostSetParam, kOriginController, static_cast<std::uint32_t>(display),
         ParamValue(Keys::SelectionValue(next, n)));
}

// Applies each rule that concerns the changed parameter to mKeyColours. The blocks write to the
// same array, so their order decides which colour a key ends with.
void ControllerMidi::UpdateKeyColours(std::uint32_t id, float value)
{
    const auto is = [id](std::int32_t other) { return other != -1 && id == static_cast<std::uint32_t>(other); };
    bool changed = false;

    const std::int32_t firstPlayable = mOwner.GetCommonControlId(kFirstPlayableNote);
    // Unlike the blocks below, this one does not look at the changed id: it runs on each call if
    // the parameter exists. The comparison in SendKeyColours keeps keys that end up unchanged from
    // being sent again.
    if (firstPlayable != -1)
    {
        Keys::ApplyFirstPlayableNote(mKeyColours, SelectionOf(firstPlayable));
        changed = true;
    }
    const std::int32_t noteColour = mOwner.GetCommonControlId(kNoteColor1);
    if (InRun(noteColour, Keys::kNbKeys, id))
    {
        const auto key = static_cast<std::int32_t>(id - static_cast<std::uint32_t>(noteColour));
        const std::int32_t product = mOwner.mSlots[0].mInstrumentIndex;
        // For these three products the value is ignored and the colour follows from the key alone.
        // For the others the fraction is dropped and the result limited to a byte: 12.7 becomes 12
        // and 300 becomes 255.
        mKeyColours[static_cast<std::size_t>(key)] =
            product == 17 || product == 9 || product == 23
                ? Keys::FixedKeyColour(key)
                : static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(value), 0, 255));
        changed = true;
    }
    const std::int32_t splitMode = mOwner.GetCommonControlId(kSplitMode);
    const std::int32_t splitPoint = mOwner.GetCommonControlId(kSplitPoint);
    if (is(splitMode) || is(splitPoint))
    {
        // A missing split mode parameter, or one without a float value, counts as split on, so the
        // split point alone is enough to colour the keys.
        const bool on = splitMode == -1 || FloatValue(splitMode, 1.0f) != 0.0f;
        Keys::ApplySplit(mKeyColours, on, FloatValue(splitPoint, 0.0f));
        changed = true;
    }
    const std::int32_t bass = mOwner.GetCommonControlId(kBassOnOff);
    const std::int32_t grey = mOwner.GetCommonControlId(kGreyKeys);
    // The two switches are applied together whichever of them changed, and not at all unless both
    // exist.
    if (bass != -1 && grey != -1 && (is(bass) || is(grey)))
    {
        Keys::ApplyBass(mKeyColours, FloatValue(bass, 0.0f) > 0.0f, FloatValue(grey, 0.0f) > 0.0f);
        changed = true;
    }
    const std::int32_t midiMode = mOwner.GetCommonControlId(kMidiMode);
    if (midiMode != -1)
    {
        const std::int32_t lower = mOwner.GetCommonControlId(kLowerSplit);
        const std::int32_t upper = mOwner.GetCommonControlId(kUpperSplit);
        const std::int32_t mode = Keys::MidiMode(FloatValue(midiMode, 0.0f));
        // The split limits affect the colours only in mode 1, so in other modes moving them
        // repaints nothing. A change of the mode itself always does.
        const bool splits = mode == 1 && lower != -1 && upper != -1 && (is(lower) || is(upper));
        if (is(midiMode) || splits)
        {
            Keys::ApplyMidiMode(mKeyColours, mode, FloatValue(lower, 0.0f), FloatValue(upper, 0.0f));
            changed = true;
        }
    }
    // Sent after all blocks have run, so a key touched by several of them goes out once, with its
    // final colour.
    if (changed)
        SendKeyColours();
}

void ControllerMidi::SendKeyColours()
{
    // Returns before anything is marked as sent, so the colours gathered without a notifier go out
    // once there is one.
    if (mKeyNotifier == nullptr)
        return;
    for (std::size_t key = 0; key < mKeyColours.size(); ++key)
        if (mSentColours[key] != mKeyColours[key])
        {
            mKeyNotifier->NotifyKeyColor(static_cast<std::uint8_t>(key), mKeyColours[key]);
            mSentColours[key] = mKeyColours[key];
        }
}

void ControllerMidi::ResendKeyColours()
{
    // Forgetting what was sent makes every key differ. Without a notifier this state remains, and
    // the next successful send covers all keys.
    mSentColours.fill(-1);
    SendKeyColours();
}

void ControllerMidi::OnStandaloneMidiInputChanged(std::int32_t flag, const std::string& inputName)
{
    OutputMidiManager* output = mOwner.mOutputMidiManager.get();
    if (flag != 0 || inputName.empty() || output == nullptr)
        return;
    std::int32_t position = -1;
    if (const OutputMidiController* found = output->FindControllerByInputName(inputName, position))
    {
        const OutputMidiController& current = output->GetCurrentController();
        // Selects again only if the controller or its port differs, so a repeated report of the
        // same input leaves the output alone.
        if (found->name != current.name || current.selectedPort != position)
            output->SelectController(*found, position);
    }
    const std::int32_t id = mOwner.GetReservedInternalId(kReservedMidiController);
    BaseParameter* param = Param(id);
    if (param == nullptr)
        return;
    const std::string& name = output->GetCurrentControllerName();
    // Stored when no controller is selected; it compares equal to 0.
    float value = -0.0f;
    if (!name.empty())
    {
        const auto& names = param->GetValueNames();
        const auto at = std::find(names.begin(), names.end(), name);
        // A controller that the parameter does not list cannot be expressed as a value, so the
        // parameter keeps its old one.
        if (at == names.end())
            return;
        value = Keys::SelectionValue(static_cast<std::int32_t>(at - names.begin()),
                                     static_cast<std::int32_t>(names.size()));
    }
    Post(BaseController::kPostStore, 0, static_cast<std::uint32_t>(id), ParamValue(value));
}

// --- keyboard parts on the hardware display ---------------------------------------------------------

void ControllerMidi::ShowKeyboardPartMode(std::uint32_t paramId)
{
    BaseParameter* param = mOwner.FindParam(paramId);
    if (param == nullptr)
        return;
    bool routed = false;
    for (std::int32_t part = 1; part <= 2; ++part)
    {
        std::uint32_t route = 0;
        // The routes are found by name: for a parameter named X the parts use SlotTransfer1_X and
        // SlotTransfer2_X. A part without such a parameter is skipped.
        if (!mOwner.mProxy.GetParamIdFromName(0, "SlotTransfer" + std::to_string(part) + "_" + param->GetName(), route))
            continue;
        routed = true;
        // Every route found is written, with 0 for a part whose selector is not pressed, so a
        // press replaces the former choice instead of adding to it.
        mOwner.SetParamFromX(kOriginController, route, ParamValue(IsPartSelectorPressed(part) ? 1.0f : 0.0f));
    }
    // A parameter without a route is no part mode, and neither marks a part action nor changes the
    // display.
    if (!routed)
        return;
    MarkPartAction();
    const ParamDescriptor& desc = mOwner.mProxy.GetDescriptor(paramId);
    const std::string& title = desc.mDisplayName.empty() ? param->GetName() : desc.mDisplayName;
    DisplayText(Keys::PartModeDisplay(title, IsPartSelectorPressed(1), IsPartSelectorPressed(2)));
}

void ControllerMidi::ShiftPartOctave(std::int32_t part, std::int32_t step)
{
    // Marked before the parameter is looked up, so the held part button counts as used even if
    // this part has no octave parameter.
    MarkPartAction();
    const std::int32_t id = mOwner.GetCommonControlId(part == 1 ? kSlot1TransposeOctave : kSlot2TransposeOctave);
    BaseParameter* param = Param(id);
    if (param == nullptr)
        return;
    const auto& names = param->GetValueNames();
    // The shift works on the list of octave names. The fallback of -1 tells a parameter without a
    // float value apart from one at 0, the bottom of the range.
    const Keys::OctaveShift shift =
        Keys::ShiftOctave(static_cast<std::int32_t>(names.size()), FloatValue(id, -1.0f), step);
    mOwner.SetParamFromX(kOriginController, static_cast<std::uint32_t>(id), ParamValue(shift.value));
    // The index is used only when there are names; with an empty list the value is still set but
    // nothing is shown.
    if (!names.empty())
        DisplayText(Keys::OctaveDisplay(part, names[static_cast<std::size_t>(shift.index)]));
}

} // namespace Velmora::WrapperLib
