#include "wrapperlib/src/gui/juceguiparamcontroller.h"

#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Velmora::WrapperLib {

// --- GuiParamController --------------------------------------------------------------------

GuiParamController::GuiParamController(IParamManager* manager, std::uint32_t paramId,
                                       JuceVelmoraLib::SmartComponent* owner)
    : mManager(manager)
    , mParamId(paramId)
    , mOwnerComponent(owner)
{
}

void GuiParamController::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode)
{
    if (originCode == mOriginCode || paramId != mParamId)
        return;
    if (originCode == kOriginNotifyOnly)
        OnValueNotified(value);
    else
        OnValueChanged(value);
}

// --- JucedGuiParamController ---------------------------------------------------------------

JucedGuiParamController::JucedGuiParamController(IParamManager* manager, std::uint32_t paramId,
                                                 JuceVelmoraLib::SmartComponent* owner,
                                                 JuceVelmoraLib::IViewControlled* view,
                                                 const ParamDescriptor& descriptor, ParamMappingMgr* mappingMgr)
    : GuiParamController(manager, paramId, owner)
    , JuceVelmoraLib::IParameterController(paramId, view)
    , mDescriptor(&descriptor)
    , mMappingMgr(mappingMgr)
{
    mOriginCode = mManager->AddListener(mParamId, this);
    try
    {
        const bool midi = mDescriptor->mMidiAssignable;
        const bool mappable = mDescriptor->mMappable;
        const bool automatable = (mDescriptor->mVstFlags & 1) != 0;
        if (midi || mappable || automatable)
            RegisterOn(mManager->GetParamInterface(kParamIdCurrentParamIdSelectedForMidiCCAssignment));
        if (midi)
        {
            RegisterOn(mManager->GetParamInterface(kParamIdMidiAssignmentChanged));
            RegisterOn(mManager->GetParamInterface(kParamIdMidiAssign));
        }
        if (mappable || automatable)
        {
            for (int index : {kReservedMapAssignModeOn, kReservedMacroAssignIndex, kReservedCurrentMapAssignTargetParamId})
                if (BaseParameter* reserved = mManager->GetReservedParam(index))
                    RegisterOn(reserved);
        }
    }
    catch (...)
    {
        // Registrations must not outlive a controller that was never built.
        UnregisterAll();
        throw;
    }
}

JucedGuiParamController::~JucedGuiParamController()
{
    // A controller replaced or destroyed during a drag ends its host edits; its widget may be
    // half destroyed already, so only the host is told.
    try
    {
        for (; mOpenEdits > 0; --mOpenEdits)
            mManager->EndEdit(mOriginCode, mParamId);
    }
    catch (...)
    {
    }
    UnregisterAll();
}

void JucedGuiParamController::RegisterOn(ParamInterface* param)
{
    param->AddListener(this);
    mExtraRegistrations.push_back(param);
}

void JucedGuiParamController::UnregisterAll()
{
    for (ParamInterface* param : mExtraRegistrations)
        param->RemoveListener(this);
    mExtraRegistrations.clear();
    mManager->RemoveListener(mParamId, this);
}

void JucedGuiParamController::ChangeParameterId(std::uint32_t newParamId, const ParamDescriptor& descriptor)
{
    SetParamId(newParamId);
    mDescriptor = &descriptor;
    if (newParamId == mParamId)
        return;
    // Edits open on the old parameter end there and go on in the new one, so the host sees
    // each parameter's begin matched by its end.
    const int open = mOpenEdits;
    for (int i = 0; i < open; ++i)
        EndEdit();
    mManager->ChangeListenerParam(this, mParamId, newParamId);
    mParamId = newParamId;
    for (int i = 0; i < open; ++i)
        BeginEdit();
}

// --- values --------------------------------------------------------------------------------

float JucedGuiParamController::GetValue()
{
    return mManager->GetParamInterface(mParamId)->GetValue()->GetFloat();
}

void JucedGuiParamController::GetData(const void*& data, std::uint32_t& size)
{
    mManager->GetParamInterface(mParamId)->GetValue()->GetRawData(data, size);
}

std::string JucedGuiParamController::GetDataAsString()
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    GetData(data, size);
    if (size == 0 || data == nullptr)
        return std::string();
    const auto* text = static_cast<const char*>(data);
    return std::string(text, strnlen(text, size));
}

int JucedGuiParamController::GetDiscreteIndex()
{
    const int count = GetNbDiscreteValues();
    if (count < 1)
        return 0;
    const float scaled = static_cast<float>(count) * GetValue();
    int index = 0;
    if (scaled >= static_cast<float>(count))
        index = count - 1;
    else if (scaled > 0.0f)
        index = static_cast<int>(scaled);
    return std::clamp(index, 0, count - 1);
}

float JucedGuiParamController::GetDefaultValue()
{
    return mManager->GetParamInterface(mParamId)->GetDefaultValue();
}

std::string JucedGuiParamController::GetDisplayName()
{
    return mManager->GetParamInterface(mParamId)->GetName();
}

std::string JucedGuiParamController::GetValueText()
{
    if (!mDescriptor->mDiscreteValues.empty())
        return mDescriptor->mDiscreteValues[static_cast<std::size_t>(GetDiscreteIndex())];
    if (mView == nullptr)
        return std::string();
    const std::string viewText = mView->GetValueAsText(mParamId);
    if (mDescriptor->mUnit == kUnitSMs)
    {
        float seconds = 0.0f;
        try
        {
            seconds = Velmora::Stof(viewText);
        }
        catch (const std::exception&)
        {
            // Painting asks for this text: a view text without a number is shown as it is.
            return viewText;
        }
        char text[64] = {};
        if (seconds >= 1.0f)
            Velmora::SnprintfC(text, sizeof(text), "%.3f s", static_cast<double>(seconds));
        else
            Velmora::SnprintfC(text, sizeof(text), "%.0f ms", static_cast<double>(seconds * 1000.0f));
        return text;
    }
    return viewText + " " + mDescriptor->mUnitName;
}

bool JucedGuiParamController::MarksPresetModified() const
{
    const ParamFlags& flags = mDescriptor->mFlags;
    return !(flags.test(kNotSetModified) && !flags.test(kSavedInState) && !flags.test(kSavedInPreset));
}

// --- gestures ------------------------------------------------------------------------------

bool JucedGuiParamController::BeginEdit()
{
    ++mOpenEdits;
    mManager->BeginEdit(mOriginCode, mParamId);
    mManager->NotifyBeginEdit(mParamId, mOwnerComponent);
    return true;
}

bool JucedGuiParamController::EndEdit()
{
    if (mOpenEdits > 0)
        --mOpenEdits;
    mManager->EndEdit(mOriginCode, mParamId);
    mManager->NotifyEndEdit(mParamId, mOwnerComponent);
    return true;
}

void JucedGuiParamController::SetValue(float value, bool perform)
{
    VLOG("gui", kLogInfo, "Gui change to ", value, " - update value for parameter ", mDescriptor->mName, " id:",
         mParamId);
    mManager->SetParamFromX(mOriginCode, mParamId, ParamValue(value));
    if (perform)
    {
        mManager->NotifyPerformEdit(mParamId, mOwnerComponent);
        if (mView != nullptr)
            mView->UpdateViewFromModel(mParamId);
    }
}

void JucedGuiParamController::SetData(const void* bytes, std::uint32_t size, bool perform)
{
    ParamValue data;
    data.SetData(bytes, size);
    mManager->SetParamFromX(mOriginCode, mParamId, data);
    if (perform)
    {
        mManager->NotifyPerformEdit(mParamId, mOwnerComponent);
        if (mView != nullptr)
            mView->UpdateViewFromModel(mParamId);
    }
}

bool JucedGuiParamController::Select(bool pressed)
{
    std::uint32_t id = mParamId;
    if (mView != nullptr && mView->GetMacroController() != nullptr)
        id = mView->GetMacroController()->GetParamId();
    mManager->SetLastSelectedParameterId(id, pressed, mOwnerComponent);
    JuceVelmoraLib::IMidiAssignmentManager* midi = mManager->GetMidiAssignmentManager();
    if (midi != nullptr && midi->IsMidiLearnActive())
        return true;
    return mDescriptor->mMappable && (ReservedPositive(kReservedMapAssignModeOn) || ReservedPositive(kReservedMacroAssignIndex));
}

// --- notifications -------------------------------------------------------------------------

bool JucedGuiParamController::ReservedPositive(int index)
{
    BaseParameter* param = mManager->GetReservedParam(index);
    if (param == nullptr)
        return false;
    const ParamValue* value = param->GetValue();
    return value != nullptr && value->IsFloat() && value->GetFloat() > 0.0f;
}

std::int64_t JucedGuiParamController::ReservedId(int index)
{
    BaseParameter* param = mManager->GetReservedParam(index);
    return param == nullptr ? -1 : static_cast<std::int64_t>(param->GetId());
}

bool JucedGuiParamController::FirstTarget(std::int32_t& target)
{
    target = 0;
    if (mMappingMgr == nullptr || mMappingMgr->GetMappables().empty() || mMappingMgr->GetWorkingSlot() >= 3)
        return false;
    const auto found = mMappingMgr->GetMappables().find(static_cast<std::int32_t>(mParamId));
    if (found == mMappingMgr->GetMappables().end())
        return false;
    return mMappingMgr->FindMappedParam(found->first, found->second, target, 0);
}

bool JucedGuiParamController::MappedToMacro()
{
    if (mMappingMgr == nullptr || mMappingMgr->GetMappables().count(static_cast<std::int32_t>(mParamId)) == 0)
        return false;
    std::int32_t target = 0;
    FirstTarget(target);
    if (target == -1)
        return false;
    return mMappingMgr->GetDescriptorOf(target).mNbMapping > 1;
}

bool JucedGuiParamController::MappedToPlain()
{
    if (mMappingMgr == nullptr || mMappingMgr->GetMappables().count(static_cast<std::int32_t>(mParamId)) == 0)
        return false;
    std::int32_t target = 0;
    FirstTarget(target);
    if (target == -1)
        return mMappingMgr->GetCurrentSlot() == 0;
    return !mMappingMgr->GetDescriptorOf(target).mMappable;
}

JuceVelmoraLib::MidiAssignable* JucedGuiParamController::OverlayRecord()
{
    if (mView == nullptr || mView->GetEntries().empty())
        return nullptr;
    for (JuceVelmoraLib::ParamEntry& entry : mView->GetEntries())
        if (entry.mParamId == mParamId)
            return &entry.mMidiAssignable;
    return &mView->GetEntries().front().mMidiAssignable;
}

void JucedGuiParamController::UpdateOverlay(std::uint32_t id, const ParamValue* value)
{
    JuceVelmoraLib::MidiAssignable* record = OverlayRecord();
    if (record == nullptr)
        return;
    const float v = value->IsFloat() ? value->GetFloat() : 0.0f;
    std::int32_t target = 0;
    const bool mapped = mDescriptor->mMappable && FirstTarget(target);

    if (id == kParamIdMidiAssign)
    {
        const bool on = v > 0.0f;
        if (record->mMidiAssignable)
        {
            record->mMidiLearnOn = on;
            if (record->mCCLabel != nullptr)
                record->mCCLabel->setVisible(on);
            record->RepaintOwner();
        }
        return;
    }
    if (id == kParamIdCurrentParamIdSelectedForMidiCCAssignment)
    {
        const auto selected = static_cast<std::int64_t>(v);
        if (ReservedPositive(kReservedMapAssignModeOn) || ReservedPositive(kReservedMacroAssignIndex))
        {
            const bool keep = !(MappedToPlain() && mMappingMgr->GetSelectedMappable() != static_cast<std::int32_t>(mParamId));
            record->SetSelected(mapped && selected == target && keep);
            if (record->mAutomatable)
            {
                record->mAssignSelectionActive = selected != -1;
                record->RepaintOwner();
            }
        }
        else
        {
            record->SetSelected(selected == static_cast<std::int64_t>(mParamId));
        }
        return;
    }
    if (id == kParamIdMidiAssignmentChanged)
    {
        if (value->GetDataSize() != kMidiAssignmentRecordSize)
        {
            VLOG("gui", kLogError, "ParamIdMidiAssignmentChanged data value size is wrong for param :", id, ", is ",
                 value->GetDataSize(), " should be :", kMidiAssignmentRecordSize);
            return; // never read past the value
        }
        std::int32_t fields[3] = {};
        std::memcpy(fields, value->GetBytes(), sizeof(fields));
        const std::int32_t m = fields[0];
        const std::int32_t controller = fields[1];
        const std::int32_t channel = fields[2];
        const JuceVelmoraLib::IParameterController* macro = mView->GetMacroController();
        if (m == -1)
        {
            // The cell no longer holds a parameter: only the widget that showed it forgets it.
            if (record->mController == controller && record->mChannel == channel && record->mController != -1)
            {
                record->UpdateCCLabel(-1, -1);
                mView->UpdateViewFromValue(mParamId, -1.0f);
            }
            return;
        }
        if (static_cast<std::uint32_t>(m) == mParamId || (macro != nullptr && macro->GetParamId() == static_cast<std::uint32_t>(m)) ||
            (mapped && m == target))
        {
            record->UpdateCCLabel(controller, channel);
            mView->UpdateViewFromValue(mParamId, -1.0f);
        }
        return;
    }
    const std::int64_t targetParam = ReservedId(kReservedCurrentMapAssignTargetParamId);
    if (targetParam == -1 || static_cast<std::int64_t>(id) != targetParam)
    {
        if (static_cast<std::int64_t>(id) == ReservedId(kReservedMapAssignModeOn))
        {
            const bool on = v > 0.0f && !(mapped && MappedToMacro());
            if (record->mMappable || record->mAutomatable)
            {
                record->mMapAssignOn = on;
                record->RepaintOwner();
            }
        }
        else if (static_cast<std::int64_t>(id) == ReservedId(kReservedMacroAssignIndex) && record->mAutomatable)
        {
            const bool on = v > 0.0f;
            record->mMacroAssignOn = on;
            record->mAssignSelectionActive = on;
            record->RepaintOwner();
        }
        return;
    }
    if (record->mAutomatable)
    {
        record->mIsMapAssignTarget = static_cast<std::int64_t>(v) == static_cast<std::int64_t>(mParamId);
        record->RepaintOwner();
    }
}

void JucedGuiParamController::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value,
                                                  std::int32_t originCode)
{
    if (value == nullptr)
        return;
    if (originCode != kOriginNotifyOnly)
        UpdateOverlay(paramId, value);
    if (originCode == kOriginMacroCopy && mView != nullptr && mView->GetMacroController() != nullptr &&
        mView->GetMacroController()->GetParamId() == paramId)
    {
        const ParamValue copy(*value);
        for (std::size_t i = 0; i < mView->GetEntries().size(); ++i)
            if (mView->GetEntries()[i].mActive)
                mManager->SetParamFromX(kOriginController, mView->GetParamIdFromIdx(i), copy);
    }
    GuiParamController::OnParamValueChanged(paramId, value, originCode);
}

void JucedGuiParamController::OnValueChanged(const ParamValue*)
{
    if (mView != nullptr)
        mView->UpdateViewFromModel(mParamId);
}

void JucedGuiParamController::OnValueNotified(const ParamValue* value)
{
    if (mView != nullptr && value != nullptr && value->IsFloat())
        mView->UpdateViewFromValue(mParamId, value->GetFloat());
}

} // namespace Velmora::WrapperLib
