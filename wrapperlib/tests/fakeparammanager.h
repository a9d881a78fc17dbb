/*
 * Tests describe parameters with the Add methods, call BuildParams once, and then drive the result
 * through the manager interface. Names lead to ids through the description's map, and ids lead to
 * the parameter objects in mParams, which hold the values and the listeners. Value writes pass
 * through SetParamFromX, which records them in mSets and may forward them to a mapping manager;
 * edit gestures are only recorded in mEdits and change nothing.
 */
#pragma once

// A small edit-controller stand-in for the parameter model's tests: parameters of slot 0 built
// from one description, listeners, reserved parameters and a record of what was asked.

#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace WrapperTest {

using namespace Velmora::WrapperLib;

class FakeParamManager : public IParamManager, public Velmora::JuceVelmoraLib::IMidiAssignmentManager
{
public:
    // One recorded call. The origin is 0 for calls that carry none, such as select or perform.
    struct Edit
    {
        std::string what;
        std::uint32_t id;
        std::int32_t origin;
    };

    // Slot 0 bound to a fresh description of the array.
    FakeParamManager()
    {
        InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
        // Takes a new entry at the end, but never index 0 or 1: an array of size 5 gives index 5
        // and grows to 6, an empty one gives index 2 and grows to 3.
        mIndex = array->Size() < 2 ? 2 : array->Size();
        array->Resize(mIndex + 1);
        mDesc = &array->At(mIndex);
        mProxy.SetInstrumentIndexForSlot(0, static_cast<std::int32_t>(mIndex));
    }

    ParamDescriptor& AddVst(const std::string& name, float value = 0.0f)
    {
        // The index is read before push_back, so it equals the new descriptor's position: the
        // first one gets id 0. Adding a name twice points the name at the newer descriptor, while
        // the older one stays in the list.
        mDesc->mNameToParamIndex[name] = static_cast<std::int32_t>(mDesc->mVstParamDescriptors.size());
        ParamDescriptor descriptor;
        descriptor.mName = descriptor.mDisplayName = name;
        descriptor.mData = ParamValue(value);
        mDesc->mVstParamDescriptors.push_back(descriptor);
        return mDesc->mVstParamDescriptors.back();
    }
    ParamDescriptor& AddInternal(const std::string& name, float value = 0.0f)
    {
        // The flag keeps the two lists apart in one id space: the first internal parameter has id
        // 0 | kInternalParamFlag, the first VST one has id 0.
        mDesc->mNameToParamIndex[name] =
            static_cast<std::int32_t>(mDesc->mInternalParamDescriptors.size() | kInternalParamFlag);
        ParamDescriptor descriptor;
        descriptor.mName = descriptor.mDisplayName = name;
        descriptor.mMidiAssignable = false;
        descriptor.mData = ParamValue(value);
        mDesc->mInternalParamDescriptors.push_back(descriptor);
        return mDesc->mInternalParamDescriptors.back();
    }
    ParamDescriptor& AddInternalData(const std::string& name, std::int32_t initial)
    {
        ParamDescriptor& descriptor = AddInternal(name);
        // Replaces the float set by AddInternal with the integer's four raw bytes, which
        // MappingValueOf reads back.
        descriptor.mData.SetData(&initial, sizeof(initial));
        return descriptor;
    }

    // Makes one parameter object per descriptor (after every descriptor was added).
    void BuildParams()
    {
        // Both lists become InternalParam objects; the map key carries the flag for internal ones,
        // so it matches what Id returns.
        for (std::uint32_t i = 0; i < mDesc->mVstParamDescriptors.size(); ++i)
            mParams[i] = std::make_unique<InternalParam>(i, mDesc->mVstParamDescriptors[i]);
        for (std::uint32_t i = 0; i < mDesc->mInternalParamDescriptors.size(); ++i)
            mParams[i | kInternalParamFlag] =
                std::make_unique<InternalParam>(i | kInternalParamFlag, mDesc->mInternalParamDescriptors[i]);
        for (const auto& [name, index] : mDesc->mNameToParamIndex)
        {
            // A parameter becomes reserved just by being added under one of these names. Names
            // that were not added get no entry in mReserved.
            static const std::map<std::string, int> reserved = {
                {"ControllerTabSelect1", kReservedControllerTabSelect1},
                {"MapAssignModeOn", kReservedMapAssignModeOn},
                {"MapControllerTab", kReservedMapControllerTab},
                {"Macro Edited", kReservedMacroEdited},
                {"MacroAssignIndex", kReservedMacroAssignIndex},
                {"CurrentMapAssignTargetParamId", kReservedCurrentMapAssignTargetParamId}};
            const auto found = reserved.find(name);
            if (found != reserved.end())
                mReserved[found->second] = static_cast<std::uint32_t>(index);
            // Kept outside mReserved because it is looked up per slot, through
            // GetReservedSlotInternalParam.
            if (name == "MIDI Controller")
                mMidiController = static_cast<std::uint32_t>(index);
        }
    }

    std::uint32_t Id(const std::string& name) const { return static_cast<std::uint32_t>(mDesc->mNameToParamIndex.at(name)); }
    // Needs BuildParams to have run; at throws for an unknown name or a parameter that was not
    // built.
    float Value(const std::string& name) { return mParams.at(Id(name))->GetValue()->GetFloat(); }
    // Takes the full SetParamFromX path, so the write is recorded, listeners are notified and a
    // mapping manager may react.
    void Set(const std::string& name, float value, std::int32_t origin = 2) { SetParamFromX(origin, Id(name), ParamValue(value)); }
    std::int32_t MappingValueOf(const std::string& name)
    {
        std::int32_t v = 0;
        std::memcpy(&v, mParams.at(Id(name))->GetValue()->GetBytes(), 4);
        return v;
    }

    // IParamManager
    Velmora::JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return this; }
    void SetLastSelectedParameterId(std::uint32_t id, bool pressed, Velmora::JuceVelmoraLib::SmartComponent*) override
    {
        mEdits.push_back({pressed ? "select" : "release", id, 0});
    }
    void BeginEdit(std::int32_t origin, std::uint32_t id) override { mEdits.push_back({"begin", id, origin}); }
    void EndEdit(std::int32_t origin, std::uint32_t id) override { mEdits.push_back({"end", id, origin}); }
    // An unknown id returns false and leaves no record. With kOriginNotifyOnly the value goes to
    // NotifyChange instead of SetValueAndNotify.
    bool SetParamFromX(std::int32_t origin, std::uint32_t id, const ParamValue& value) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            return false;
        mSets.push_back({"set", id, origin});
        if (origin == kOriginNotifyOnly)
            found->second->NotifyChange(&value, origin);
        else
            found->second->SetValueAndNotify(value, origin);
        // Runs after the parameter has handled the value. Only float values of mappable parameters
        // are forwarded, and nothing is while mMapping is null.
        if (mMapping != nullptr && mProxy.GetDescriptor(id).mMappable && value.IsFloat())
            mMapping->OnSourceValueChanged(static_cast<std::int32_t>(id), value.GetFloat(), origin);
        return true;
    }
    void NotifyPerformEdit(std::uint32_t id, Velmora::JuceVelmoraLib::SmartComponent*) override { mEdits.push_back({"perform", id, 0}); }
    void NotifyBeginEdit(std::uint32_t id, Velmora::JuceVelmoraLib::SmartComponent*) override { mEdits.push_back({"notifybegin", id, 0}); }
    void NotifyEndEdit(std::uint32_t id, Velmora::JuceVelmoraLib::SmartComponent*) override { mEdits.push_back({"notifyend", id, 0}); }
    void SetParamTitle(std::uint32_t id, const std::string& title) override { mTitles[id] = title; }
    // Throws for an unknown id before a number is used up. Results run 100, 101, 102 and so on, so
    // each registration gets its own origin.
    std::int32_t AddListener(std::uint32_t id, IParamListener* listener) override
    {
        GetParamInterface(id)->AddListener(listener);
        return 100 + mNextOrigin++;
    }
    // Ignores an unknown id, unlike AddListener.
    void RemoveListener(std::uint32_t id, IParamListener* listener) override
    {
        const auto found = mParams.find(id);
        if (found != mParams.end())
            found->second->RemoveListener(listener);
    }
    // An unknown oldId is ignored; an unknown newId throws once the old registration has been
    // removed.
    void ChangeListenerParam(IParamListener* listener, std::uint32_t oldId, std::uint32_t newId) override
    {
        RemoveListener(oldId, listener);
        GetParamInterface(newId)->AddListener(listener);
    }
    // The returned object stays owned by mParams.
    ParamInterface* GetParamInterface(std::uint32_t id) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return found->second.get();
    }
    // Null means that no parameter with that reserved name was added, whereas the slot version
    // below throws.
    BaseParameter* GetReservedParam(int index) override
    {
        const auto found = mReserved.find(index);
        return found == mReserved.end() ? nullptr : mParams.at(found->second).get();
    }
    BaseParameter* GetReservedSlotInternalParam(int index, int slot) override
    {
        // Only the MIDI controller of slot 0 exists here; ~0u means that BuildParams met no
        // parameter of that name.
        if (index != kReservedSlotMidiController || slot != 0 || mMidiController == ~0u)
            throw std::out_of_range("ParamInterface for reserved internal MIDI Controller not found");
        return mParams.at(mMidiController).get();
    }

    // IMidiAssignmentManager
    bool IsMidiLearnActive() override
    {
        // Learning is on only if the parameter exists and holds a float above zero, so a test
        // without that parameter reads as off.
        const auto found = mParams.find(kParamIdMidiAssign);
        return found != mParams.end() && found->second->GetValue()->IsFloat() && found->second->GetValue()->GetFloat() > 0.0f;
    }
    std::uint32_t GetMidiAssignmentParamId() override { return kParamIdMidiAssignmentChanged; }

    std::size_t mIndex = 0;
    InstrumentParamDesc* mDesc = nullptr;
    InstrumentParamDescProxy mProxy;
    // Keyed by the full id, including kInternalParamFlag for internal parameters.
    std::map<std::uint32_t, std::unique_ptr<BaseParameter>> mParams;
    std::map<int, std::uint32_t> mReserved;
    std::uint32_t mMidiController = ~0u;
    // Set from outside and not owned; it must stay valid as long as values are written.
    ParamMappingMgr* mMapping = nullptr;
    std::vector<Edit> mEdits;
    // Successful SetParamFromX calls only, in call order; gestures go to mEdits, so the order
    // between the two lists is not kept.
    std::vector<Edit> mSets;
    std::map<std::uint32_t, std::string> mTitles;
    int mNextOrigin = 0;
};

} // namespace WrapperTest
