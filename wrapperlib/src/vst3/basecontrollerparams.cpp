// The edit controller's parameters: their actions and objects, the parameter manager, change
// routing and the host's parameter calls.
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

// --- parameter actions -------------------------------------------------------------------------

void BaseController::CreateAndAddAllParamActions(std::uint32_t slot, const std::string& instrumentName)
{
    // Slots run from 0 to 2. The check has to come before mSlots and mSlotActions are indexed with
    // the number.
    if (slot >= 3)
    {
        VLOG("internal", kLogError, __FILE__, " +", __LINE__,
             " Velmora::WrapperLib::BaseController::CreateAndAddAllParamActions Bad slot id ", slot);
        return;
    }
    // With no path there is nothing to read, and the method leaves before it touches the slot, so
    // actions read earlier stay as they are.
    const std::string path = FindParamActionsFile(slot, mActionsXML, instrumentName);
    if (path.empty())
        return;
    // One host is made on first need and then shared by the slots. It takes the preset manager as
    // it is at that moment; DeleteParamActions clears the actions but keeps this host.
    if (mActionHost == nullptr)
        mActionHost = std::make_unique<ParamActionHost>(*this, mProxy, GetPresetManager());
    ReadParamActionsFile(path, slot, *mActionHost, mSlots[slot].mInstrumentIndex, mSlotActions[slot]);
    RegisterStorePackSamples(slot);
}

// Goes through the slots from last to first and unregisters a slot's samples before clearing its
// actions. The loop tests before it decrements, so a size of 3 gives the body 2, 1 and 0, and the
// unsigned counter's wrap after that is not seen there.
void BaseController::DeleteParamActions()
{
    for (std::size_t slot = mSlotActions.size(); slot-- > 0;)
    {
        UnregisterSlotSamples(static_cast<std::uint32_t>(slot));
        mSlotActions[slot].Clear();
    }
}

// --- parameters ------------------------------------------------------------------------------

void BaseController::CreateAndAddAllParameters(std::uint32_t slot, std::int32_t instrumentIndex)
{
    if (slot >= 3)
    {
        VLOG_LOC("internal", kLogError, " [ Velmora::WrapperLib::BaseController::CreateAndAddAllParameters ] ",
                 "Bad slot id ", slot);
        return;
    }
    // Index 0 counts as no instrument and is turned into -1 before the proxy sees it. The tests
    // further down for a loaded slot therefore ask for an index above 0.
    if (instrumentIndex == 0)
        instrumentIndex = -1;
    if (slot > 0)
        mProxy.SetInstrumentIndexForSlot(slot, instrumentIndex);
    // The mapping manager leaves the slot's parameters before they go.
    mMappingMgr->ClearSlot(static_cast<std::int32_t>(slot));
    SlotRecord& record = mSlots[slot];
    // Clearing destroys the old objects, so pointers obtained from FindParam for this slot end
    // here.
    record.mInternalParameters.clear();
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(slot); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, true);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        // A missing descriptor is logged but still gets its entry. FindParam uses the position in
        // the vector as the index, so leaving one out would shift the parameters after it to wrong
        // ids.
        if (desc.mName.empty())
            VLOG("internal", kLogError, "descriptor is not initialized");
        record.mInternalParameters.push_back(std::make_unique<InternalParam>(id, desc));
    }
    // Slot 0 keeps its VST parameters in mHostParams, the list the host's calls read, while the
    // other slots keep theirs in their own record.
    if (slot == 0)
        mHostParams.clear();
    else
    {
        record.mVstParameters.clear();
    }
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(slot); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, false);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (desc.mName.empty())
            VLOG("internal", kLogError, "descriptor is not initialized");
        // A descriptor without float data gets a default of 0, and one without a display name is
        // titled with its internal name.
        const float def = desc.mData.IsFloat() ? desc.mData.GetFloat() : 0.0f;
        const std::string title = desc.mDisplayName.empty() ? desc.mName : desc.mDisplayName;
        auto param = std::make_unique<VstParam>(id, desc.mIsDiscrete, title, desc.mUnitName, def, desc.mVstFlags,
                                                desc.mDiscreteValues, desc.mVstUnitId, desc.mMapping);
        if (slot == 0)
            mHostParams.push_back(std::move(param));
        else
            record.mVstParameters.push_back(std::move(param));
    }
    // Loading an instrument into a part sets that part's assignable slot 0 controls back to their
    // descriptor values. For slot 2 the prefix is "Part2", whose 5 characters are the length
    // compared below. This is left out while a state is being applied, so that the state's own
    // values are not overwritten, and before initialisation is done.
    if (mInitialised.load() && !mApplyingState.load() && slot > 0)
    {
        const std::string prefix = "Part" + std::to_string(slot);
        for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(0); ++i)
        {
            const ParamDescriptor& desc = mProxy.GetDescriptorInSlot(0, i);
            if (desc.mMappable && desc.mNbMapping == 1 && desc.mMapAssignable && desc.mName.compare(0, 5, prefix) == 0)
                if (BaseParameter* param = FindParam(i))
                    param->SetValueAndNotify(desc.mData, kOriginProcessor);
        }
    }
    // This reads the slot's instrument from the proxy, so it must come after the index has been
    // set there.
    ResolveSlotControlParamIds(slot);
    std::int32_t catalogueIndex = instrumentIndex;
    // A display name in the record takes precedence over the index passed in when the mappings are
    // chosen.
    if (!record.mDisplayName.empty())
        catalogueIndex = JuceVelmoraLib::GetInstrumentIndexFromDisplayName(record.mDisplayName);
    mMappingMgr->LoadSlot(static_cast<std::int32_t>(slot), catalogueIndex);
    // Without an instrument the name is empty. The call is still needed, because it resets the
    // slot's helper targets.
    if (slot > 0)
        LoadSlotMidiAssignments(slot, instrumentIndex > 0 ? JuceVelmoraLib::GetInstrumentName(
                                                                static_cast<std::uint32_t>(instrumentIndex))
                                                          : std::string());
}

// Looks up the named control parameters of a slot once and caches their ids for GetCommonControlId
// and its two neighbours. It rewrites the slot's three tables in full, so no id of a previous
// instrument survives; a name the slot lacks is stored as -1.
void BaseController::ResolveSlotControlParamIds(std::uint32_t slot)
{
    if (slot > 2)
        return;
    const std::int32_t instrument = mProxy.GetInstrumentIndexForSlot(slot);
    // An index below 0 or past the instrument descriptions makes every lookup below give -1
    // without asking the proxy for names.
    const bool empty = instrument < 0 || static_cast<std::size_t>(instrument) >= InstrumentParamDescArray::GetInstance()->Size();
    const auto resolve = [&](const char* name) -> std::int32_t {
        std::uint32_t index = 0;
        if (empty || !mProxy.GetParamIdFromName(slot, name, index))
            return -1;
        // The id is the slot's base plus the index, so index 5 in slot 2 gives 2 *
        // kParamIdSlotStride + 5. Reading the slot back from the id rejects an index that would
        // land in another slot's range.
        const std::uint32_t id = slot * kParamIdSlotStride + index;
        std::uint32_t back = 0;
        if (!mProxy.GetSlotIdFromParamId(id, back) || back != slot)
            return -1;
        return static_cast<std::int32_t>(id);
    };
    for (std::size_t i = 0; i < kNbCommonControlParams; ++i)
        mCommonIds[slot][i] = resolve(kCommonControlParams[i]);
    for (std::size_t i = 0; i < kNbReservedVstParams; ++i)
        mReservedVstIds[slot][i] = resolve(kReservedVstParams[i]);
    for (std::size_t i = 0; i < kNbReservedInternalParams; ++i)
        mReservedInternalIds[slot][i] = resolve(kReservedInternalParams[i]);
}

namespace {
// The order matters: an entry's position here is also its column in mHelperTargets, which
// LoadSlotMidiAssignments fills and CollectSlotParamsForControl reads.
const std::array<const char*, 14> kMidiHelperParams = {
    "VST3_PitchBend",         "VST3_AfterTouch",    "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression", "VST3_CtrlModWheel",    "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff",   "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff", "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff", "VST3_CtrlPolyModeOn"};
} // namespace

// Finds the parameters in slots 1 and 2 that take over the value of a slot 0 control, by the
// control's name. The result holds at most one id for each loaded slot, slot 1 first, and is empty
// for a control that is neither "Panic" nor one of the helpers.
void BaseController::CollectSlotParamsForControl(std::uint32_t controlId, std::vector<std::uint32_t>& outIds)
{
    outIds.clear();
    // Without a loaded slot there is nothing to follow (every parameter a preset sets asks).
    if (mProxy.GetInstrumentIndexForSlot(1) <= 0 && mProxy.GetInstrumentIndexForSlot(2) <= 0)
        return;
    // Only slot 0 controls have followers. As the ids returned belong to slots 1 and 2,
    // SetParamFromX can call itself for them without collecting followers again.
    if (InternalParamIds::GetSlot(controlId) != 0 || FindParam(controlId) == nullptr)
        return;
    const std::string& name = mProxy.GetDescriptor(controlId).mName;
    enum class Kind { kNone, kPlain, kOnlySlot1, kOnlySlot2, kPanic } kind = Kind::kNone;
    std::string helper;
    if (name == "Panic")
        kind = Kind::kPanic;
    // The name is tried as it stands and with either slot prefix. "OnlySlot1_VST3_CtrlBreath", for
    // example, gives kOnlySlot1 with "VST3_CtrlBreath" as the helper, and slot 2 is then passed
    // over below.
    for (const char* h : kMidiHelperParams)
    {
        if (name == h)
            kind = Kind::kPlain;
        else if (name == std::string("OnlySlot1_") + h)
            kind = Kind::kOnlySlot1;
        else if (name == std::string("OnlySlot2_") + h)
            kind = Kind::kOnlySlot2;
        else
            continue;
        helper = h;
        break;
    }
    if (kind == Kind::kNone)
        return;
    const auto idInSlot = [this](std::uint32_t slot, const std::string& paramName) -> std::int32_t {
        std::uint32_t index = 0;
        if (!mProxy.GetParamIdFromName(slot, paramName, index))
            return -1;
        return static_cast<std::int32_t>(slot * kParamIdSlotStride + index);
    };
    for (std::uint32_t slot = 1; slot <= 2; ++slot)
    {
        if (mProxy.GetInstrumentIndexForSlot(slot) <= 0)
            continue;
        if ((kind == Kind::kOnlySlot1 && slot != 1) || (kind == Kind::kOnlySlot2 && slot != 2))
            continue;
        // Panic goes straight to the slot's own parameter of that name; neither a transfer switch
        // nor the helper targets have a say in it.
        if (kind == Kind::kPanic)
        {
            const std::int32_t panic = idInSlot(slot, "Panic");
            if (panic != -1)
                outIds.push_back(static_cast<std::uint32_t>(panic));
            continue;
        }
        // The switch is a slot 0 parameter, such as "SlotTransfer1_VST3_CtrlModWheel" for slot 1.
        // Only a float value of exactly 0 holds the control back; a switch that does not exist or
        // has no value lets it through.
        const std::int32_t transfer = idInSlot(0, "SlotTransfer" + std::to_string(slot) + "_" + helper);
        if (transfer != -1)
            if (BaseParameter* sw = FindParam(static_cast<std::uint32_t>(transfer)))
                if (sw->GetValue() != nullptr && sw->GetValue()->IsFloat() && sw->GetValue()->GetFloat() == 0.0f)
                    continue;
        // The helper was copied from this same array, so the search always finds it and k is a
        // valid column.
        const auto k = static_cast<std::size_t>(
            std::find(kMidiHelperParams.begin(), kMidiHelperParams.end(), helper) - kMidiHelperParams.begin());
        const std::int32_t target = mHelperTargets[slot][k];
        if (target != -1 && FindParam(static_cast<std::uint32_t>(target)) != nullptr)
            outIds.push_back(static_cast<std::uint32_t>(target));
    }
}

// Decides which parameter of a part each MIDI helper drives. A parameter with the helper's own
// name in the slot wins; otherwise the slot 0 helper's controller number is looked up in the
// instrument's MIDI table, and the parameter assigned there is taken.
void BaseController::LoadSlotMidiAssignments(std::uint32_t slot, const std::string& instrumentName)
{
    if (slot == 0 || slot > 2)
        return;
    // The reset comes before the early return, so an emptied slot does not keep the targets of the
    // instrument that was there.
    mHelperTargets[slot].fill(-1);
    if (mProxy.GetInstrumentIndexForSlot(slot) <= 0)
        return;
    // The user's settings for that instrument, then the instrument's own, then the product's copy.
    const std::string common = Resources::GetInstance()->GetProgramDataFolder() + "/Velmora/";
    const std::string candidates[] = {
        common + instrumentName + "/tmp/" + kMidiLearnFileName,
        common + instrumentName + "/resources/" + kMidiLearnFileName,
        common + JuceVelmoraLib::GetInstrumentDisplayName(1) + "/resources/" + instrumentName + "/resources/" +
            kMidiLearnFileName};
    // This table is local and separate from mMidiConfig, so reading an instrument's file here
    // leaves the live assignments alone. The first candidate that opens is used by itself; the
    // files are not merged.
    JuceVelmoraLib::MidiConfigManager table;
    for (const std::string& path : candidates)
        if (CanOpen(path))
        {
            table.LoadMIDIConfigs(path);
            break;
        }
    const InstrumentParamDesc& main = mProxy.GetInstrumentParamDesc(0u);
    for (std::size_t k = 0; k < kMidiHelperParams.size(); ++k)
    {
        std::uint32_t index = 0;
        if (mProxy.GetParamIdFromName(slot, kMidiHelperParams[k], index))
        {
            mHelperTargets[slot][k] = static_cast<std::int32_t>(slot * kParamIdSlotStride + index);
            continue;
        }
        // The helper has to be a VST parameter of slot 0 with a controller number from 0 to 129,
        // the range of one channel in the table. If it is not, its target stays -1 and the slot
        // ignores that control.
        std::int32_t controller = -1;
        if (!mProxy.GetParamIdFromName(0, kMidiHelperParams[k], index) || InternalParamIds::IsInternalParam(index) ||
            main.GetMidiControllerAssignment(index, controller) != 0 || controller < 0 || controller >= 130)
            continue;
        // Only channel 0 of the table is consulted. The cell holds an index within the slot, hence
        // the check against the slot's own count: with 40 in the cell for controller 1, slot 2
        // gets 2 * kParamIdSlotStride + 40.
        const auto& cell = table.GetCurrentMIDIConfig().Cell(controller, 0);
        if (cell.IsAssigned() && cell.paramId >= 0 &&
            static_cast<std::uint32_t>(cell.paramId) < mProxy.GetNbVstParams(slot))
            mHelperTargets[slot][k] = static_cast<std::int32_t>(slot * kParamIdSlotStride) + cell.paramId;
    }
}

// An index or slot out of range gives -1, the same answer as a name that was not found, so callers
// have one value to test. The two getters below follow the same rule.
std::int32_t BaseController::GetCommonControlId(std::size_t index, std::uint32_t slot) const
{
    return index < kNbCommonControlParams && slot < 3 ? mCommonIds[slot][index] : -1;
}

std::int32_t BaseController::GetReservedVstId(std::size_t index, std::uint32_t slot) const
{
    return index < kNbReservedVstParams && slot < 3 ? mReservedVstIds[slot][index] : -1;
}

std::int32_t BaseController::GetReservedInternalId(std::size_t index, std::uint32_t slot) const
{
    return index < kNbReservedInternalParams && slot < 3 ? mReservedInternalIds[slot][index] : -1;
}

// Splits the id into slot, index and kind and picks the list that holds it. The lists own the
// objects, so the pointer holds only until CreateAndAddAllParameters rebuilds that slot. A miss
// returns null and writes an error to the log, which makes this a noisy way to probe for ids.
BaseParameter* BaseController::FindParam(std::uint32_t id)
{
    const std::int32_t slot = InternalParamIds::GetSlot(id);
    const std::int32_t index = InternalParamIds::GetIndexInSlot(id);
    BaseParameter* found = nullptr;
    if (slot >= 0 && slot < 3 && index >= 0)
    {
        SlotRecord& record = mSlots[static_cast<std::size_t>(slot)];
        const auto at = static_cast<std::size_t>(index);
        if (InternalParamIds::IsInternalParam(id))
            found = at < record.mInternalParameters.size() ? record.mInternalParameters[at].get() : nullptr;
        else if (slot == 0)
            found = HostParam(id);
        else
            found = at < record.mVstParameters.size() ? record.mVstParameters[at].get() : nullptr;
    }
    if (found == nullptr)
        VLOG("internal", kLogError, "Error on read parameters \n[LOG] ## inParamId = ", id,
             "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", InternalParamIds::GetParamIndex(id),
             "\n[LOG] ## mSlots[0].mInternalParameters.size() = ", mSlots[0].mInternalParameters.size(),
             "\n[LOG] ## parameters.getParameterCount() = ", mHostParams.size());
    return found;
}

// Gives null for an internal id without looking it up, and also when the parameter is missing or
// is not a VstParam.
VstParam* BaseController::GetVstParam(std::uint32_t id)
{
    if (InternalParamIds::IsInternalParam(id))
    {
        VLOG("internal", kLogError, "assert fail  => This id is Not a vst ParamId\n[LOG] ## id = ", id);
        return nullptr;
    }
    return dynamic_cast<VstParam*>(FindParam(id));
}

// Unlike the reserved getters below, this one returns null when the control is absent, so callers
// must test the result.
BaseParameter* BaseController::GetCommonControlParam(std::size_t index)
{
    const std::int32_t id = GetCommonControlId(index);
    return id == -1 ? nullptr : FindParam(static_cast<std::uint32_t>(id));
}

BaseParameter* BaseController::GetReservedVstParam(std::size_t index, std::uint32_t slot)
{
    const std::int32_t id = GetReservedVstId(index, slot);
    BaseParameter* param = id == -1 ? nullptr : FindParam(static_cast<std::uint32_t>(id));
    // Throws instead of returning null, so callers can use the result without a test. A bad index
    // arrives here too, which is why the name table is read only after the index has been checked.
    if (param == nullptr)
        throw std::out_of_range(std::string("ParamInterface for reserved vst ") +
                                (index < kNbReservedVstParams ? kReservedVstParams[index] : "") + " not found");
    return param;
}

BaseParameter* BaseController::GetReservedInternalParam(std::size_t index, std::uint32_t slot)
{
    const std::int32_t id = GetReservedInternalId(index, slot);
    BaseParameter* param = id == -1 ? nullptr : FindParam(static_cast<std::uint32_t>(id));
    if (param == nullptr)
        throw std::out_of_range(std::string("ParamInterface for reserved internal ") +
                                (index < kNbReservedInternalParams ? kReservedInternalParams[index] : "") +
                                " not found");
    return param;
}

// Gives the id where the block of MIDI helpers starts in slot 0. Within the block an id is this
// start plus channel * 130 + controller, the layout that setParamNormalized and
// ApplyControllerMove compute with.
std::uint32_t BaseController::GetFirstMidiCCHelperId() const
{
    if (mSlots[0].mInstrumentIndex < 0 && mProxy.GetInstrumentIndexForSlot(0) < 0)
        return kNoId;
    const std::uint32_t first = mProxy.GetFirstMIDICCHelperVstIndex();
    // The whole block must fit into slot 0's VST parameters, and at least 17 parameters must come
    // before it. Without the second condition the subtraction in GetProgramChangeId would wrap
    // around; a start of 17 gives program change id 0.
    if (first == kNoId || first + kMidiCCHelperCount > mProxy.GetNbVstParams(0) || first < 17)
        return kNoId;
    return first;
}

std::uint32_t BaseController::GetProgramChangeId() const
{
    const std::uint32_t first = GetFirstMidiCCHelperId();
    return first == kNoId ? kNoId : first - 17;
}

void BaseController::SetParamName(std::uint32_t id, const std::string& name)
{
    BaseParameter* param = FindParam(id);
    // An unchanged name ends here, which spares the host a restart request that would make it read
    // the titles again.
    if (param == nullptr || param->GetName() == name)
        return;
    param->SetName(name);
    if (!InternalParamIds::IsInternalParam(id) && componentHandler != nullptr && mInitialised.load())
        componentHandler->restartComponent(kParamTitlesChanged);
}

void BaseController::SetParamDefaultValue(std::uint32_t id, double value)
{
    if (BaseParameter* param = FindParam(id))
    {
        param->SetDefaultValue(static_cast<float>(value));
        if (auto* vst = dynamic_cast<VstParam*>(param))
        {
            // The parameter's description is read by getParameterInfo on host threads, so the
            // change is made under the same mutex.
            const std::lock_guard<std::mutex> lock(VstParam::InfoMutex());
            vst->SetDefaultNormalized(value);
        }
    }
}

float BaseController::GetVstValue(std::uint32_t id)
{
    BaseParameter* param = FindParam(id);
    const ParamValue* value = param != nullptr ? param->GetValue() : nullptr;
    // -1 stands for a missing or non-float value. It lies outside the 0 to 1 range accepted from
    // the host, so it cannot be mistaken for a position.
    return value != nullptr && value->IsFloat() ? value->GetFloat() : -1.0f;
}

bool BaseController::GetInternalValue(std::uint32_t id, std::uint32_t& size, const void*& data)
{
    // Both outputs are cleared first, so a caller that ignores the result sees a null pointer and
    // size 0 instead of old contents.
    size = 0;
    data = nullptr;
    BaseParameter* param = FindParam(id);
    if (param == nullptr || param->GetValue() == nullptr)
        return false;
    param->GetValue()->GetRawData(data, size);
    return true;
}

// Returns a copy, or an empty value when the id is not internal or has no value. Unlike a pointer
// into the parameter, the copy stays usable after the slot is rebuilt.
ParamValue BaseController::GetInternalValue(std::uint32_t id)
{
    if (!InternalParamIds::IsInternalParam(id))
        return ParamValue();
    BaseParameter* param = FindParam(id);
    return param != nullptr && param->GetValue() != nullptr ? *param->GetValue() : ParamValue();
}

// Only posts the change, so the parameter may still hold its old value when this returns. The two
// checks let a bad id be logged here, on the caller's side.
void BaseController::SetVstValue(std::uint32_t id, float value, std::int32_t kind)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (desc.mName.empty())
    {
        VLOG("internal", kLogError, "[ Velmora::WrapperLib::BaseController::SetVstValue ] descriptor is not initialized");
        return;
    }
    if (FindParam(id) == nullptr)
    {
        VLOG("internal", kLogError, "local value not initialized");
        return;
    }
    PostParamToMessageThread(kPostSetParam, kind, id, ParamValue(value));
}

// True means that the change was accepted and posted, not that it has been applied.
bool BaseController::SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data, std::int32_t kind)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (desc.mName.empty())
    {
        VLOG("internal", kLogError,
             "[ Velmora::WrapperLib::BaseController::SetInternalValue ] descriptor is not initialized");
        return false;
    }
    // Data shorter than the descriptor's passes, longer data does not: with 4 bytes described, 2
    // are accepted and 8 refused. Parameters flagged kVariableSize are exempt.
    if (!desc.HasFlag(kVariableSize) && size > desc.mData.GetDataSize())
    {
        VLOG("state", kLogError, " desc size shorter than param size received \n[LOG] ## inByteSize = ", size,
             "\n[LOG] ## desc.mData.GetDataSize() = ", desc.mData.GetDataSize(), "\n[LOG] ## inParamId = ", id);
        return false;
    }
    ParamValue value;
    if (desc.mData.IsFloat())
    {
        // The bytes are copied because the pointer need not be aligned for a float. Missing data,
        // or fewer than 4 bytes, gives 0.
        float f = 0.0f;
        if (data != nullptr && size >= 4)
            std::memcpy(&f, data, 4);
        value.SetFloat(f);
    }
    else
    {
        value.SetData(data, size);
    }
    PostParamToMessageThread(kPostSetParam, kind, id, value);
    return true;
}

// --- IParamManager -------------------------------------------------------------------------

JuceVelmoraLib::IMidiAssignmentManager* BaseController::GetMidiAssignmentManager()
{
    return &mMidiConfig;
}

void BaseController::SetLastSelectedParameterId(std::uint32_t paramId, bool unassign,
                                                JuceVelmoraLib::SmartComponent* component)
{
    mMidiConfig.SetLastSelectedParameterId(paramId, unassign, component);
}

// Opens the host's edit gesture for the parameter and for the host parameters it drives. Each call
// must be matched by EndEdit with the same id. The id is noted in mEditedHostParams even if it is
// there already, so nested edits leave one entry each.
void BaseController::BeginEdit(std::int32_t, std::uint32_t paramId)
{
    if (!InternalParamIds::IsInternalParam(paramId))
        mEditedHostParams.push_back(paramId);
    beginEdit(paramId);
    // A mappable source moves the host parameters it drives on the current page too.
    for (std::uint32_t target : MappedHostParamsOf(paramId))
        beginEdit(target);
}

// Returns the slot 0 VST parameters mapped to this source. Internal targets and those in slots 1
// and 2 are dropped, because the host has no parameter of its own for them.
std::vector<std::uint32_t> BaseController::MappedHostParamsOf(std::uint32_t paramId)
{
    std::vector<std::uint32_t> hostTargets;
    if (!mProxy.GetDescriptor(paramId).mMappable)
        return hostTargets;
    std::vector<std::int32_t> targets;
    if (!mMappingMgr->GetMappedParamsOf(static_cast<std::int32_t>(paramId), targets))
        return hostTargets;
    for (std::int32_t target : targets)
        if (target >= 0 && !InternalParamIds::IsInternalParam(static_cast<std::uint32_t>(target)) &&
            InternalParamIds::GetSlot(static_cast<std::uint32_t>(target)) == 0)
            hostTargets.push_back(static_cast<std::uint32_t>(target));
    return hostTargets;
}

void BaseController::EndEdit(std::int32_t, std::uint32_t paramId)
{
    // Removes a single entry, so an outer edit of the same parameter stays noted until its own
    // EndEdit.
    const auto edited = std::find(mEditedHostParams.begin(), mEditedHostParams.end(), paramId);
    if (edited != mEditedHostParams.end())
        mEditedHostParams.erase(edited);
    endEdit(paramId);
    for (std::uint32_t target : MappedHostParamsOf(paramId))
        endEdit(target);
}

std::int32_t BaseController::AddListener(std::uint32_t paramId, IParamListener* listener)
{
    if (BaseParameter* param = FindParam(paramId))
        param->AddListener(listener);
    else
        VLOG("internal", kLogError, "assert fail  => param != nullptr\n[LOG] ## paramId = ", paramId);
    // The number is handed out even when the parameter was not found, so it does not prove that
    // the listener was added. RemoveListener works with the id and the pointer and does not need
    // it. A counter of 9 returns 9 and moves on to 11.
    const std::uint32_t current = mRegistrationCounter;
    // Advances by 2 and never reaches the values below 9 again.
    mRegistrationCounter = static_cast<std::uint32_t>((static_cast<std::uint64_t>(current) - 7u) % 0xFFFFFFF7u) + 9u;
    return static_cast<std::int32_t>(current);
}

void BaseController::RemoveListener(std::uint32_t paramId, IParamListener* listener)
{
    if (BaseParameter* param = FindParam(paramId))
        param->RemoveListener(listener);
    else
        VLOG("internal", kLogError, "assert fail  => param != nullptr\n[LOG] ## paramId = ", paramId);
}

// Moves a listener from one parameter to another. The two halves are independent: if the old
// parameter is missing or did not know the listener, that is logged and the listener is still
// added to the new one.
void BaseController::ChangeListenerParam(IParamListener* listener, std::uint32_t oldParamId, std::uint32_t newParamId)
{
    BaseParameter* oldParam = FindParam(oldParamId);
    if (oldParam == nullptr)
        VLOG("internal", kLogError, "assert fail  => oldparam != nullptr");
    else if (!oldParam->RemoveListener(listener))
        VLOG("internal", kLogError, "assert fail  => was_registered\nChangeRegisteredController: must be registered previously");
    BaseParameter* newParam = FindParam(newParamId);
    if (newParam == nullptr)
        VLOG("internal", kLogError, "assert fail  => newparam != nullptr");
    else
        newParam->AddListener(listener);
}

// Throws for an unknown id instead of returning null, so callers need no test but must be ready
// for the exception.
ParamInterface* BaseController::GetParamInterface(std::uint32_t paramId)
{
    BaseParameter* param = FindParam(paramId);
    if (param == nullptr)
    {
        VLOG("internal", kLogError, "paraminterface is null \n[LOG] ## inParamId = ", paramId,
             "\n[LOG] ## InternalParamIds::IsInternalParam(inParamId) = ", InternalParamIds::IsInternalParam(paramId));
        throw std::out_of_range("ParamInterface " + std::to_string(paramId) + " not found");
    }
    return param;
}

BaseParameter* BaseController::GetReservedParam(int index)
{
    // The sign is tested before the cast, since a negative int would turn into a huge index. Here
    // it gives null; the slot variant below throws.
    return index < 0 ? nullptr : GetCommonControlParam(static_cast<std::size_t>(index));
}

BaseParameter* BaseController::GetReservedSlotInternalParam(int index, int slot)
{
    if (index < 0 || slot < 0)
        throw std::out_of_range("ParamInterface for reserved internal not found");
    return GetReservedInternalParam(static_cast<std::size_t>(index), static_cast<std::uint32_t>(slot));
}

void BaseController::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode)
{
    mMidiConfig.OnParamChanged(paramId, value, originCode);
}

// --- change routing ----------------------------------------------------------------------

bool BaseController::SetParamFromX(std::int32_t kind, std::uint32_t id, const ParamValue& value)
{
    // Without a message manager there is no thread to hand the change to, and it is applied on the
    // calling thread. When the change is posted instead, the true returned only means that it is
    // on its way.
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && !manager->currentThreadHasLockedMessageManager())
    {
        // Parameters belong to the message thread: run the change there.
        VLOG("message", kLogError,
             "AIE AIE AIE : BaseController::SetParamFromX should always be called from gui thread");
        PostParamToMessageThread(kPostSetParam, kind, id, value);
        return true;
    }
    // Type and size are checked against the descriptor before anything is touched, so a refused
    // value leaves the parameter, its listeners and its followers as they were.
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (value.IsFloat() != desc.mData.IsFloat())
        return false;
    if (!desc.HasFlag(kVariableSize) && value.GetDataSize() > desc.mData.GetDataSize())
        return false;
    BaseParameter* param = FindParam(id);
    if (param == nullptr)
        return false;
    const std::uint32_t slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));

    // Kinds 0 and 5 mark the preset as modified but are not passed on further down; kinds 1, 2 and
    // 4 are passed on without marking; 7 and those from 8 up do both.
    const bool marksModified = kind == 0 || kind == 5 || kind == 7 || kind >= 8;
    // This must run before the value is stored, because it compares the new value with the old
    // one. An equal value, a parameter that is not saved anywhere, or a preset being loaded does
    // not count as a modification.
    if (marksModified && !desc.HasFlag(kNotSetModified) &&
        (desc.HasFlag(kSavedInState) || desc.HasFlag(kSavedInPreset) || desc.HasFlag(kSavedInPrefFile)) &&
        !Services().IsLoadingPreset() && param->GetValue() != nullptr && !(*param->GetValue() == value))
        MarkPresetModified(id, slot, desc);

    // A notify-only change goes to NotifyChange with the new value instead of through the call
    // that sets it.
    if (kind == kOriginNotifyOnly)
        param->NotifyChange(&value, kind);
    else
        param->SetValueAndNotify(value, kind);

    // While a keyboard-part flag is set (a hardware select button held) a touched control is
    // routed to the parts instead; otherwise the slot parameters that follow a slot 0 control
    // take its value, in slot order.
    if (mMidiConfig.IsAnyKeyboardPartFlagSet())
        mMidiConfig.ShowKeyboardPartMode(id);
    else if (slot == 0)
    {
        // Each follower goes through this whole method with the same kind, so it gets its own
        // checks, mappings and sending. A follower that refuses the value does not stop the
        // others, since the result is not looked at.
        std::vector<std::uint32_t> followers;
        CollectSlotParamsForControl(id, followers);
        for (std::uint32_t follower : followers)
            SetParamFromX(kind, follower, value);
    }
    // The mapped targets are moved after the source has its new value. Mappings work with floats,
    // so other values are left out.
    if (desc.mMappable && value.IsFloat())
        mMappingMgr->OnSourceValueChanged(static_cast<std::int32_t>(id), value.GetFloat(), kind);

    // A change of this parameter also selects a preset. The position is scaled by 127 and rounded:
    // 0.5 gives 63.5 and so preset 64, and 1.0 gives 127.
    const std::uint32_t programChange = GetProgramChangeId();
    if (programChange != kNoId && id == programChange && value.IsFloat())
    {
        if (GetPresetManager() != nullptr)
        {
            // The entry of the shown playlist; without a browser controller the change cannot go on.
            JuceVelmoraLib::PresetBrowserController* browser = mMidiConfig.GetBrowserController();
            if (browser == nullptr)
            {
                VLOG("midi", kLogNotice, " Program Change message catch to select a preset ",
                     std::lround(static_cast<double>(value.GetFloat()) * 127.0));
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            }
            if (!JuceVelmoraLib::HandleProgramChange(*browser, value.GetFloat()))
                return false;
        }
        else
        {
            const auto preset =
                static_cast<std::int32_t>(std::lround(static_cast<double>(value.GetFloat()) * 127.0));
            VLOG("midi", kLogNotice, " Program Change message catch to select a preset ", preset);
            if (!Services().SelectPreset(preset))
                return false;
        }
    }
    // Notify-only ends here with false, although listeners, followers and mappings have already
    // been served. Preferences, host and processor are not involved.
    if (kind == kOriginNotifyOnly)
        return false;
    // A value that comes from the processor does not cause the preferences to be written.
    if (kind != kOriginProcessor && desc.HasFlag(kSavedInPrefFile) && mInitialised.load())
        Services().SavePreferences();

    // Kinds not listed here end with the local change. Among them is 0, which setParamNormalized
    // uses, so a value set by the host is not sent back to it.
    const bool tells = kind == 1 || kind == 2 || kind == 4 || kind == 7 || kind >= 8;
    if (!tells || !mInitialised.load())
        return true;
    // Slot 0's VST parameters reach the processor by way of the host, which delivers edits to it.
    // Internal parameters and those of slots 1 and 2 are sent directly further down.
    if (!InternalParamIds::IsInternalParam(id) && slot == 0)
    {
        // While a state is applied in the wrapper host, the parameter has its new value but the
        // host is not told. This is a success for the caller.
        if (mWrapperHost && mApplyingState.load())
        {
            VLOG("message", kLogNotice, "do not process any vst parameter during the state loading");
            return true;
        }
        if (Services().IsPreloading())
        {
            VLOG("message", kLogNotice, "no need to inform the host on the preload step");
            return true;
        }
        VLOG("parameters", kLogInfo, "send vst ", id, " (", param->GetName(), ") to host ", ValueText(value));
        if (performEdit(id, static_cast<double>(value.GetFloat())) != kResultOk)
        {
            VLOG("message", kLogWarning, "could not send vst param perform edit : id ", id, " name ", param->GetName());
            return false;
        }
        // Slows down long runs of processor changes so the host gets time to take them in. The
        // test uses the count before the increment: starting from 0, the first 51 edits pass, the
        // 52nd waits 10 ms and sets the count back to 0. The wait blocks the calling thread.
        if (kind == kOriginProcessor && sPresetLoadEditCount++ > 50)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sPresetLoadEditCount = 0;
        }
        return true;
    }
    if (!desc.HasFlag(kTransmittedToProcessor))
        return true;
    // During state loading, parameters of slots 1 and 2 are held back, and in slot 0 only the
    // state synchronisation parameter goes out. If that one was not resolved and its id is -1, the
    // slot 0 parameters are not held back.
    if (mApplyingState.load())
    {
        const std::int32_t sync = GetCommonControlId(kCommonStateSynchronisation);
        if (slot != 0 || (sync != -1 && static_cast<std::uint32_t>(sync) != id))
            return true;
    }
    // A part's parameter with mapped sources is not sent, since a direct value would compete with
    // the one its sources produce. Kinds from 8 up and preset loading skip this test and send the
    // value anyway.
    if (slot != 0 && kind < 8 && !Services().IsLoadingPreset())
    {
        // Its mapped sources drive it on the plug-in side.
        std::vector<ParamMappingMgr::IdPair> sources;
        mMappingMgr->GetAllMappablesAndAmountsForMapped(static_cast<std::int32_t>(id), sources);
        if (!sources.empty())
            return true;
    }
    VLOG("parameters", kLogInfo, "send internal ", id, " to processor - val = ", ValueText(value));
    const void* bytes = nullptr;
    std::uint32_t size = 0;
    value.GetRawData(bytes, size);
    return SendParamToProcessor(id, bytes, size);
}

// Handles a move of one MIDI helper. The id must lie within the helper block and the block must
// exist; setParamNormalized checks both before it calls.
tresult BaseController::ApplyControllerMove(ParamID id, Vst::ParamValue value)
{
    const std::uint32_t first = GetFirstMidiCCHelperId();
    if (VstParam* helper = HostParam(id))
        helper->setNormalized(value);
    // The offset is split into channel and controller. With a block starting at 100, id 331 has
    // offset 231, which is channel 1 and controller 101.
    const std::uint32_t channel = (id - first) / 130;
    const std::uint32_t controller = (id - first) % 130;
    VLOG("midi", kLogInfo, "MidiAssignment Parameter: midi cc ", controller, " chan ", channel, " val ", value);
    // Controller 0 is MIDI bank select. It picks a bank or playlist and is not passed on to the
    // controller assignments.
    if (controller == 0)
    {
        const auto bank = static_cast<std::int32_t>(std::lround(value * 127.0));
        VLOG("midi", kLogNotice, " Midi message catch to select a bank ", bank, " chan ", channel, " val ",
             value);
        if (GetPresetManager() == nullptr)
            return Services().SelectBank(bank) ? kResultOk : kResultFalse;
        // The playlist at that position; none (or no browser controller) is a failure.
        JuceVelmoraLib::PresetBrowserController* browser = mMidiConfig.GetBrowserController();
        return browser != nullptr && JuceVelmoraLib::HandleBankSelect(*browser, static_cast<float>(value))
                   ? kResultOk
                   : kResultFalse;
    }
    // Controller 32 is the fine part of MIDI bank select. It is accepted without effect, so it
    // does not reach the assignments either.
    if (controller == 32)
        return kResultOk;
    return mMidiConfig.OnIncomingControllerValue(id, static_cast<std::int32_t>(controller),
                                                 static_cast<std::int32_t>(channel), value);
}

tresult PLUGIN_API BaseController::setParamNormalized(ParamID id, Vst::ParamValue value)
{
    PluginMessageThread::Lock lock;
    const HostCallScope hostCall;
    // Exceptions thrown below must not travel into the host's code, so they are logged and turned
    // into kResultFalse.
    try
    {
        if (Services().IsPreloading())
        {
            VLOG("parameters", kLogWarning, "Engine is loading : do not process host event. [State status:",
                 mStateSyncStep.load(), "]");
            return kResultFalse;
        }
        VLOG("parameters", kLogInfo, "Velmora::WrapperLib::BaseController::setParamNormalized[", __LINE__,
             "] receive id : ", id, " - value : ", value);
        // The condition is written as a negation so that NaN, which fails every comparison, is
        // refused as well. A value of -1 is answered with success but changes nothing.
        if (!(value >= 0.0 && value <= 1.0))
            return value == -1.0 ? kResultOk : kResultFalse;
        const std::uint32_t first = GetFirstMidiCCHelperId();
        // Helpers are dealt with before the search below, because their value is a controller move
        // and not a setting of their own.
        if (first != kNoId && IsParamIdInBlock(first, id))
        {
            // This host gives the helpers to the controller: the audio component's reports of
            // the same moves are not applied a second time.
            if (mInitialised.load())
                mHostMovesHelpers.store(true);
            return ApplyControllerMove(id, value);
        }
        if (first != kNoId)
        {
            // The host is moving a parameter directly, so the first controller assigned to it is
            // released. The flag stands in both loop conditions and ends the search over the 16 *
            // 130 cells at the first match. The table itself is not changed here: -1 is posted for
            // the helper of that cell, which for channel 2 and controller 7 is first + 267.
            const JuceVelmoraLib::MidiConfigRecord& table = mMidiConfig.GetCurrentMIDIConfig();
            bool unassigned = false;
            for (std::int32_t channel = 0; channel < 16 && !unassigned; ++channel)
                for (std::int32_t cc = 0; cc < 130 && !unassigned; ++cc)
                {
                    const auto& cell = table.Cell(cc, channel);
                    if (cell.IsAssigned() && static_cast<std::uint32_t>(cell.paramId) == id)
                    {
                        VLOG("midi", kLogInfo, "Unassigned param id ", id, " cc ", cc, " chan ", channel);
                        PostParamToMessageThread(kPostStore, kOriginController,
                                                 first + static_cast<std::uint32_t>(channel * 130 + cc),
                                                 ParamValue(-1.0f));
                        unassigned = true;
                    }
                }
        }
        // Only slot 0's VST parameters can be set by the host; an id past that list is refused.
        VstParam* param = HostParam(id);
        if (param == nullptr)
            return kResultFalse;
        // The parameter takes the normalized value at once, while listeners, followers and
        // mappings wait for the posted change. Its kind 0 marks the preset as modified without
        // calling performEdit, which would return the value to the host.
        param->setNormalized(value);
        PostParamToMessageThread(kPostSetParam, 0, id, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (...)
    {
        VLOG("internal", kLogError, "assert fail  => false\nat file : ", __FILE__, " +", __LINE__);
        return kResultFalse;
    }
}

// The host-visible parameter list is made at initialize and dropped at terminate only, so host
// threads look it up without the message thread; values and descriptions that the message thread
// changes are read through the parameter's shared value and its description mutex.
Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(ParamID id)
{
    // An unknown id reads as 0, because the interface has no way to report an error here.
    const VstParam* param = HostParam(id);
    return param != nullptr ? param->GetSharedNormalized() : 0.0;
}

tresult PLUGIN_API BaseController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    // The host counts by position here and uses ids elsewhere. Both lead to the same object, as
    // mHostParams was filled in index order.
    if (paramIndex < 0 || static_cast<std::size_t>(paramIndex) >= mHostParams.size())
        return kResultFalse;
    const VstParam* param = mHostParams[static_cast<std::size_t>(paramIndex)].get();
    // The lock covers the whole copy, so a host thread cannot get a description that
    // SetParamDefaultValue has half changed.
    const std::lock_guard<std::mutex> lock(VstParam::InfoMutex());
    info = param->getInfo();
    return kResultTrue;
}

// Uses the id directly as position and gives null past the end. It logs nothing, unlike FindParam,
// which suits hosts that ask for ids at will.
VstParam* BaseController::HostParam(ParamID id) const
{
    return id < mHostParams.size() ? mHostParams[id].get() : nullptr;
}

int32 PLUGIN_API BaseController::getParameterCount()
{
    return static_cast<int32>(mHostParams.size());
}

tresult PLUGIN_API BaseController::getParamStringByValue(ParamID id, Vst::ParamValue valueNormalized,
                                                         Vst::String128 string)
{
    const VstParam* param = HostParam(id);
    if (param == nullptr)
        return kResultFalse;
    param->toString(valueNormalized, string);
    return kResultTrue;
}

tresult PLUGIN_API BaseController::getParamValueByString(ParamID id, Vst::TChar* string,
                                                         Vst::ParamValue& valueNormalized)
{
    const VstParam* param = HostParam(id);
    return param != nullptr && param->fromString(string, valueNormalized) ? kResultTrue : kResultFalse;
}

Vst::ParamValue PLUGIN_API BaseController::normalizedParamToPlain(ParamID id, Vst::ParamValue valueNormalized)
{
    // An unknown id returns the value unconverted, here and in the reverse conversion below, so
    // both directions stay consistent.
    const VstParam* param = HostParam(id);
    return param != nullptr ? param->toPlain(valueNormalized) : valueNormalized;
}

Vst::ParamValue PLUGIN_API BaseController::plainParamToNormalized(ParamID id, Vst::ParamValue plainValue)
{
    const VstParam* param = HostParam(id);
    return param != nullptr ? param->toNormalized(plainValue) : plainValue;
}

tresult PLUGIN_API BaseController::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
    // Every bus is reported as belonging to the root unit, whatever its type, direction or
    // channel.
    unitId = kRootUnitId;
    return kResultOk;
}

tresult PLUGIN_API BaseController::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                              CtrlNumber midiControllerNumber, ParamID& id)
{
    // Answered from a table the message thread keeps: hosts ask for every controller at once,
    // from any thread.
    try
    {
        return mMidiConfig.GetMidiControllerAssignment(busIndex, channel, midiControllerNumber, id);
    }
    catch (...)
    {
        VLOG("internal", kLogError, "assert fail  => false\nat file : ", __FILE__, " +", __LINE__);
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    // IMidiMapping is answered here and everything else is left to the base class. The reference
    // is added for the caller, who must release it, and the cast is needed because that interface
    // may sit at another address than the object itself.
    if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
    {
        addRef();
        *obj = static_cast<IMidiMapping*>(this);
        return kResultOk;
    }
    return EditControllerEx1::queryInterface(iid, obj);
}

tresult PLUGIN_API BaseController::openAboutBox(TBool)
{
    // Success is returned both when the host only asks whether there is an about box and when it
    // wants it opened; nothing is shown.
    return kResultOk;
}

} // namespace Velmora::WrapperLib
