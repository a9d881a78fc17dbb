/*
 * Binds a component to a list of parameters. Init obtains one controller per id from the
 * generator; calls that take an id then go through GetParamController, while the calls for active
 * parameters walk the entries and use their controllers directly. Once SetActiveParamIdx has
 * chosen a current entry, that entry answers every id lookup. The owner obtains signals and slots
 * by name through GetSignalLazily and GetSlotLazily, and those slots do nothing after the binding
 * is destroyed. When ids change, controllers are rebound before views are refreshed.
 */
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <algorithm>
#include <set>

namespace Velmora::JuceVelmoraLib {

namespace {
constexpr const char* kSource = "jucevelmoralib/src/dirovirarizov/iviewcontrolled";

void LogLocated(int line, const char* qualifiedName, const std::string& text)
{
    CLog* log = CLog::GetInstance();
    // The level is tested first so that the text is composed only when it will be written.
    if (log->IsEnabled("gui", kLogError))
        log->WriteLine("gui", kLogError, LogDetail::Compose("iviewcontrolled.cpp:", line, " [ ", qualifiedName, " ] ", text));
}
} // namespace

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds,
                                 SmartComponent* owner)
    : mGenerator(generator)
    , mOwner(owner)
{
    // Init runs before the owner learns of this object: if it throws, the owner is not left with a
    // pointer to a binding that was never completed.
    Init(paramIds);
    if (mOwner != nullptr)
        mOwner->SetSignalSlotListener(this);
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, std::uint32_t paramId, SmartComponent* owner)
    : IViewControlled(generator, std::vector<std::uint32_t>{paramId}, owner)
{
}

IViewControlled::~IViewControlled()
{
    // The slots registered with the owner hold weak pointers to mAlive, so dropping it first turns
    // them into no-ops before anything else is torn down.
    mAlive.reset();
    // The owner is dereferenced here, so it must still exist when the binding is destroyed. The
    // comparison leaves a listener that has since replaced this one in place.
    if (mOwner != nullptr && mOwner->GetSignalSlotListener() == this)
        mOwner->SetSignalSlotListener(nullptr);
}

void IViewControlled::Init(const std::vector<std::uint32_t>& paramIds)
{
    const std::string name = mOwner != nullptr ? mOwner->GetName() : std::string();
    if (mGenerator == nullptr)
        throw CException("Init failed, ParameterController Generator is null for component " + name, kSource, 229);
    if (paramIds.empty())
        throw CException("Init failed, no param id defined for component" + name, kSource, 232);
    // Both checks come before this, so a call refused for a missing generator or an empty list
    // keeps the previous entries.
    mEntries.clear();
    for (std::uint32_t id : paramIds)
    {
        ParamEntry entry;
        // The list is still empty only for the first id, so ids {7, 8, 9} give the active flags
        // true, false, false.
        entry.mActive = mEntries.empty();
        entry.mParamId = id;
        // The entry takes ownership of the returned pointer. When Init is called from the
        // constructor, the derived part of this object does not exist yet, so a generator may keep
        // the view pointer but must not call UpdateViewFromModel on it, which is still pure
        // virtual then.
        entry.mController.reset(mGenerator->CreateParameterController(id, mOwner, this));
        mEntries.push_back(std::move(entry));
    }
}

bool IViewControlled::GetSignalLazily(SmartComponent* /*component*/, const std::string& name)
{
    if (mOwner == nullptr)
        return false;
    if (name == "ParameterValueChanged")
    {
        // The signal belongs to this binding and the owner receives a raw pointer to it. Until a
        // name has been requested its member stays null, and the matching Emit method does
        // nothing.
        mSignalParameterValueChanged = std::make_unique<DirovirarizOV::SignalDouble>();
        mOwner->RegisterSignal(name, mSignalParameterValueChanged.get());
    }
    else if (name == "ParameterValueChangedWithParamId")
    {
        mSignalParameterValueChangedWithParamId = std::make_unique<DirovirarizOV::SignalIntFloat>();
        mOwner->RegisterSignal(name, mSignalParameterValueChangedWithParamId.get());
    }
    else if (name == "DiscreteParameterValueChanged")
    {
        mSignalDiscreteParameterValueChanged = std::make_unique<DirovirarizOV::SignalInt>();
        mOwner->RegisterSignal(name, mSignalDiscreteParameterValueChanged.get());
    }
    else
    {
        // False tells the caller that the name is not one of this binding's signals.
        return false;
    }
    return true;
}

bool IViewControlled::GetSlotLazily(SmartComponent* /*component*/, const std::string& name)
{
    if (mOwner == nullptr)
        return false;
    // Each body captures this and is stored in the owner, which may outlive the binding;
    // WhileAlive is what prevents a call through a dangling pointer, so a new slot needs it too.
    if (name == "SwitchParam")
        mOwner->RegisterSlotInt(name, WhileAlive<int>([this](int index) { SetActiveParamIdx(index); }));
    else if (name == "ResetParam")
        mOwner->RegisterSlotString(name, WhileAlive<const std::string&>([this](const std::string&) {
            // One default, taken from the current entry or else the first, is written to all
            // active entries. ResetAllParamsToDefault instead gives each entry its own default,
            // active or not.
            SetValueOnActiveParams(GetDefaultValue(kNoParam), true);
        }));
    else if (name == "SetParamValue")
        mOwner->RegisterSlotDouble(name, WhileAlive<double>([this](double value) {
            SetValueOnActiveParams(static_cast<float>(value), true);
        }));
    else if (name == "Parameter_NotifyAll")
        mOwner->RegisterSlot(name, WhileAlive<>([this] {
            // Only the flags change here: the current index stays as it is and no view is
            // refreshed.
            for (ParamEntry& entry : mEntries)
                entry.mActive = true;
        }));
    else if (name == "Parameter_NotifyFirst")
        mOwner->RegisterSlot(name, WhileAlive<>([this] {
            for (std::size_t i = 0; i < mEntries.size(); ++i)
                mEntries[i].mActive = i == 0;
        }));
    else if (name == "Parameter_NotifyIdx")
        mOwner->RegisterSlotIntInt(name, WhileAlive<int, int>([this](int index, int flag) { SetParamActive(index, flag); }));
    else if (name == "SetParamIdForIndex")
        mOwner->RegisterSlotIntInt(name, WhileAlive<int, int>([this](int index, int id) {
            // The order matters: the controller must already be bound to the new id when the hook
            // and the view refresh read from it.
            SetParamIdForIndex(index, static_cast<std::uint32_t>(id));
            OnParamIdChanged(index, static_cast<std::uint32_t>(id));
            UpdateViewFromModel(static_cast<std::uint32_t>(id));
        }));
    else
        return false;
    return true;
}

void IViewControlled::EmitValueChanged(double value)
{
    if (mSignalParameterValueChanged)
        (*mSignalParameterValueChanged)(value);
}

void IViewControlled::EmitValueChangedWithParamId(int paramId, float value)
{
    if (mSignalParameterValueChangedWithParamId)
        (*mSignalParameterValueChangedWithParamId)(paramId, value);
}

void IViewControlled::EmitDiscreteValueChanged(int index)
{
    if (mSignalDiscreteParameterValueChanged)
        (*mSignalDiscreteParameterValueChanged)(index);
}

IParameterController* IViewControlled::GetParamController(std::uint32_t paramId)
{
    // A current index overrides the argument. With entries {12, 15} and no current index, 15 finds
    // the second entry and 99 falls back to the first; with current index 0, 15 also yields the
    // first.
    if (mCurrentParamIdx != -1)
        paramId = GetParamIdFromIdx(mCurrentParamIdx);
    ParamEntry* found = nullptr;
    for (ParamEntry& entry : mEntries)
    {
        if (entry.mParamId == paramId)
        {
            found = &entry;
            break;
        }
    }
    if (found == nullptr && !mEntries.empty())
        found = &mEntries.front();
    // Reached with no entry at all or with one that lacks a controller. The id is printed as
    // signed, so kNoParam shows as -1.
    if (found == nullptr || !found->mController)
        throw CException("An IViewControlled does not have its IParameterController param_id " +
                             std::to_string(static_cast<std::int32_t>(paramId)),
                         kSource, 292);
    return found->mController.get();
}

int IViewControlled::GetProcessorParamId(std::uint32_t id)
{
    return GetParamController(id)->GetProcessorParamId();
}

std::string IViewControlled::GetName(std::uint32_t id)
{
    return GetParamController(id)->GetName();
}

std::string IViewControlled::GetDisplayName(std::uint32_t id)
{
    return GetParamController(id)->GetDisplayName();
}

std::string IViewControlled::GetValueText(std::uint32_t id)
{
    return GetParamController(id)->GetValueText();
}

std::string IViewControlled::GetValueAsText(std::uint32_t id)
{
    // The longest finite float takes 47 characters with "%f" (a sign, 39 digits, the point and 6
    // decimals), so 64 bytes hold any value and the terminator.
    char text[64] = {};
    Velmora::SnprintfC(text, sizeof(text), "%f", static_cast<double>(GetParamController(id)->GetValue()));
    return text;
}

float IViewControlled::GetDefaultValue(std::uint32_t id)
{
    return GetParamController(id)->GetDefaultValue();
}

bool IViewControlled::IsDiscrete(std::uint32_t id)
{
    return GetParamController(id)->IsDiscrete();
}

int IViewControlled::GetNbDiscreteValues(std::uint32_t id)
{
    return GetParamController(id)->GetNbDiscreteValues();
}

std::vector<std::string> IViewControlled::GetActiveNames()
{
    std::vector<std::string> names;
    for (ParamEntry& entry : mEntries)
        if (entry.mActive)
            names.push_back(GetName(entry.mParamId));
    return names;
}

std::vector<std::string> IViewControlled::GetActiveValueTexts()
{
    std::vector<std::string> texts;
    // Inactive entries and those without a controller are left out, so positions in the result are
    // not entry indices: with entries 0 and 2 of three active, position 1 belongs to entry 2.
    for (ParamEntry& entry : mEntries)
        if (entry.mActive && entry.mController)
            texts.push_back(entry.mController->GetValueText());
    return texts;
}

std::vector<float> IViewControlled::GetActiveValues()
{
    std::vector<float> values;
    for (ParamEntry& entry : mEntries)
        if (entry.mActive && entry.mController)
            values.push_back(entry.mController->GetValue());
    return values;
}

std::string IViewControlled::GetParamName(std::uint32_t id)
{
    // A custom name replaces the display name for every id, not just for one entry.
    return mCustomParamName.empty() ? GetDisplayName(id) : mCustomParamName;
}

std::string IViewControlled::GetTooltip()
{
    // The name and the value may come from different parameters, as a derived class can override
    // GetTooltipParamId; once a current index is set, both lookups end at the current entry.
    return GetParamName(kNoParam) + ": " + GetValueText(GetTooltipParamId());
}

void IViewControlled::SetDataOnActiveParams(const void* data, std::uint32_t size, bool notify)
{
    // Goes over the entries rather than through GetParamController, which would return the current
    // entry's controller each time.
    for (ParamEntry& entry : mEntries)
        if (entry.mActive && entry.mController)
            entry.mController->SetData(data, size, notify);
}

void IViewControlled::SetValueOnActiveParams(float value, bool notify)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mActive && entry.mController)
            entry.mController->SetValue(value, notify);
}

void IViewControlled::SetParamData(std::uint32_t id, const void* data, std::uint32_t size, bool notify)
{
    GetParamController(id)->SetData(data, size, notify);
}

void IViewControlled::SetValueOfParam(std::uint32_t id, float value, bool notify)
{
    GetParamController(id)->SetValue(value, notify);
}

void IViewControlled::ResetAllParamsToDefault(bool notify)
{
    // Ignores the active flags, unlike SetValueOnActiveParams.
    for (ParamEntry& entry : mEntries)
        if (entry.mController)
            entry.mController->SetValue(entry.mController->GetDefaultValue(), notify);
}

std::uint32_t IViewControlled::GetParamIdFromIdx(int index) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        return mEntries[static_cast<std::size_t>(index)].mParamId;
    LogLocated(__LINE__, "Velmora::JuceVelmoraLib::DirovirarizOV::IViewControlled::GetParamIdFromIdx",
               "Cannot find index " + std::to_string(index) + " on the parameter controller list (size:" +
                   std::to_string(mEntries.size()) + ")");
    // Passing this result on to GetParamController is allowed: it matches no ordinary id and so
    // selects the first entry.
    return kNoParam;
}

std::uint32_t IViewControlled::GetParamIdFromIdx(std::size_t index) const
{
    if (index < mEntries.size())
        return mEntries[index].mParamId;
    LogLocated(__LINE__, "Velmora::JuceVelmoraLib::DirovirarizOV::IViewControlled::GetParamIdFromIdx",
               "Cannot find index " + std::to_string(index) + " on the parameter controller list (size:" +
                   std::to_string(mEntries.size()) + ")");
    return kNoParam;
}

int IViewControlled::GetParamIdxFromId(std::uint32_t id) const
{
    // With an id bound twice, the lowest index wins.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mParamId == id)
            return static_cast<int>(i);
    LogLocated(__LINE__, "Velmora::JuceVelmoraLib::DirovirarizOV::IViewControlled::GetParamIdxFromId",
               "Cannot find param id " + std::to_string(static_cast<std::int32_t>(id)) +
                   " on the parameter controller list (size:" + std::to_string(mEntries.size()) + ")");
    return -1;
}

bool IViewControlled::IsParamActive(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < mEntries.size() && mEntries[static_cast<std::size_t>(index)].mActive;
}

void IViewControlled::SetParamActive(int index, int flag)
{
    // An index out of range changes no flag, and a flag of zero or below deactivates.
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].mActive = flag > 0;
    // Without a current index there is no selection to move, so the flag change alone is enough.
    if (mCurrentParamIdx == -1)
        return;
    // The selection moves to the lowest active entry, not necessarily the one just changed: with
    // entries 0 and 2 active and current index 2, it becomes 0. If no entry is active, the current
    // index stays and no view is refreshed.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].mActive)
        {
            mCurrentParamIdx = static_cast<int>(i);
            UpdateViewFromModel(mEntries[i].mParamId);
            return;
        }
    }
}

void IViewControlled::SetActiveParamIdx(int index)
{
    // Clearing all flags first makes the chosen entry the only active one, so SetParamActive's
    // search for the lowest active entry finds it.
    for (ParamEntry& entry : mEntries)
        entry.mActive = false;
    SetParamActive(index, 1);
    // Without entries the upper bound below would be -1, less than the lower bound 0, which
    // std::clamp does not allow.
    if (mEntries.empty())
        return;
    mCurrentParamIdx = std::clamp(index, 0, static_cast<int>(mEntries.size()) - 1);
    // If a current index was already set, SetParamActive has refreshed the view for a valid index
    // too, so UpdateViewFromModel must tolerate being called twice in a row with the same id.
    UpdateViewFromModel(mEntries[static_cast<std::size_t>(mCurrentParamIdx)].mParamId);
}

void IViewControlled::UpdateLearnState(ParamEntry& entry)
{
    if (!entry.mController)
        return;
    entry.mMidiAssignable.UpdateLearnState(entry.mController.get());
}

void IViewControlled::SetParamIdForIndex(int index, std::uint32_t id)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size())
        return;
    ParamEntry& entry = mEntries[static_cast<std::size_t>(index)];
    // The id is held both in the entry, where GetParamController searches, and in the controller;
    // the two must change together or lookups would reach a controller bound to another parameter.
    entry.mParamId = id;
    if (mGenerator != nullptr && entry.mController)
        mGenerator->Rebind(entry.mController.get(), id);
    // Comes last because the record is updated from the controller, which must be rebound by then.
    // No view is refreshed here; that is left to the caller.
    UpdateLearnState(entry);
}

void IViewControlled::ShiftParamIds(const std::function<std::int32_t(int)>& offset)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        ParamEntry& entry = mEntries[i];
        // The sum is formed in 64 bits so that a negative offset works on the unsigned id: id 10
        // with offset -3 becomes 7. The offset may differ per entry, since the function receives
        // its index.
        entry.mParamId = static_cast<std::uint32_t>(static_cast<std::int64_t>(entry.mParamId) + offset(static_cast<int>(i)));
        if (mGenerator != nullptr && entry.mController)
            mGenerator->Rebind(entry.mController.get(), entry.mParamId);
        UpdateLearnState(entry);
    }
    // Runs after the loop so that hooks and views see all entries with their new ids, never a mix
    // of old and new.
    ReapplyParamIds();
}

void IViewControlled::ReapplyParamIds()
{
    // The set makes each view refresh happen once per distinct id: for ids {4, 5, 4} the hook runs
    // three times, then the view is refreshed for 4 and for 5.
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        OnParamIdChanged(static_cast<int>(i), mEntries[i].mParamId);
        ids.insert(mEntries[i].mParamId);
    }
    for (std::uint32_t id : ids)
        UpdateViewFromModel(id);
}

int IViewControlled::CheckParamIsDiscrete(std::uint32_t id)
{
    // Goes through the virtual GetNbDiscreteValues, so a derived class that overrides it decides
    // what counts as discrete here.
    const int count = GetNbDiscreteValues(id);
    if (count != 0)
        return count;
    throw CException("IViewControlled - The parameter " + GetName(id) + "(attached to " +
                         (mOwner != nullptr ? mOwner->GetName() : std::string("None")) +
                         ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.",
                     kSource, 376);
}

void IViewControlled::CheckDiscreteValueCount(std::uint32_t id, int expected)
{
    // A parameter with no discrete values already throws in this call, so the mismatch error below
    // concerns nonzero counts, such as 4 values on a component expecting 3.
    const int count = CheckParamIsDiscrete(id);
    if (count != expected)
        throw CException("IViewControlled - The parameter " + GetName(id) + "(attached to " +
                             (mOwner != nullptr ? mOwner->GetName() : std::string("None")) + ") have " +
                             std::to_string(count) + " discrete values but this not match to the component nb values (" +
                             std::to_string(expected) + ")",
                         kSource, 388);
}

void IViewControlled::InitMidiAssignables(IMidiAssignmentManager* manager, SmartComponent* component)
{
    for (ParamEntry& entry : mEntries)
    {
        // Tested inside the loop, so a null component is accepted when there are no entries;
        // otherwise the first pass throws before any record has been touched.
        if (component == nullptr)
            throw CException("Cannot have a parent null", "Velmora::JuceVelmoraLib::MidiAssignable::Init", 27);
        entry.mMidiAssignable.mManager = manager;
        entry.mMidiAssignable.mOwner = component;
        // The manager and owner are set before this call so that the record is complete when its
        // learn state is updated.
        UpdateLearnState(entry);
    }
}

} // namespace Velmora::JuceVelmoraLib
