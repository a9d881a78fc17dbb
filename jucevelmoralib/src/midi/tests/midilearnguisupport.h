/*
 * Keeps all parameter state in one Params object that the controllers made by Generator read and
 * write by id. A write through a Controller stores the value or block first, logs it when it goes
 * to kRecordId, and then, if asked to notify, calls Params::Notify, which updates the registered
 * views. The SetFromHost and SetRecordFromHost calls take the same notification path but leave the
 * log alone, so the log holds only what was written through controllers. Manager supplies the
 * learn state and the two special parameter ids.
 */
#pragma once

// Parameters, controllers and an assignment manager for the MIDI learn widgets: values and
// data blocks in a map, every written record decoded into a log, bound views told about
// notified writes as the host's parameters would.

#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace MidiLearnTest {

using Velmora::JuceVelmoraLib::IMidiAssignmentManager;
using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IParameterControllerGenerator;
using Velmora::JuceVelmoraLib::IViewControlled;
using Velmora::JuceVelmoraLib::MidiAssignmentMessage;
using Velmora::JuceVelmoraLib::SmartComponent;

constexpr std::uint32_t kLearnId = 0x80000001u;  // "MIDI Assign"
constexpr std::uint32_t kRecordId = 0x80000004u; // "ParamIdMidiAssignmentChanged"

inline std::string Describe(const MidiAssignmentMessage& m)
{
    std::ostringstream text;
    // The cast makes the one-byte flag print as a number instead of a character. A default message
    // reads {-1,-1,-1,0,1,0}.
    text << "{" << m.paramId << "," << m.controller << "," << m.channel << "," << m.min << "," << m.max << ","
         << int(m.relative) << "}";
    return text.str();
}

// Shared by reference with every Controller, so it must outlive them: their destructors still edit
// the view list. An id absent from the three capability sets answers false to the matching query.
struct Params
{
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, std::vector<std::uint8_t>> data;
    std::set<std::uint32_t> assignable;
    std::set<std::uint32_t> mappable;
    std::set<std::uint32_t> automatable;
    // Every record written: its text and whether the write notified.
    std::vector<std::string> records;
    // Grows in step with records, malformed ones included, whereas decoded gets only records that
    // Decode accepts; after a bad record its indexes no longer line up with the other two.
    std::vector<bool> recordNotified;
    std::vector<MidiAssignmentMessage> decoded;
    std::vector<IViewControlled*> views;

    void Notify(std::uint32_t id)
    {
        // An update may create or destroy controllers and so change views. The loop therefore
        // walks a copy, and looks each view up in the live list before calling it, which skips
        // views removed by an earlier update.
        const std::vector<IViewControlled*> copy = views;
        for (IViewControlled* view : copy)
            if (std::find(views.begin(), views.end(), view) != views.end())
                view->UpdateViewFromModel(id);
    }
    void SetFromHost(std::uint32_t id, float value)
    {
        values[id] = value;
        Notify(id);
    }
    void SetRecordFromHost(const MidiAssignmentMessage& message)
    {
        const auto bytes = message.Encode();
        data[kRecordId].assign(bytes.begin(), bytes.end());
        Notify(kRecordId);
    }
    std::string Records() const
    {
        // Each record is followed by a space, the last one too; without records the result is
        // empty.
        std::string text;
        for (const std::string& r : records)
            text += r + " ";
        return text;
    }
};

class Controller : public GuiTest::InertParameterController
{
public:
    Controller(std::uint32_t id, IViewControlled* view, Params& params)
        : InertParameterController(id, view)
        , mParams(params)
    {
        // A view with several controllers is listed once, so one notification updates it once.
        if (view != nullptr && std::find(params.views.begin(), params.views.end(), view) == params.views.end())
            params.views.push_back(view);
    }
    ~Controller() override
    {
        auto& v = mParams.views;
        v.erase(std::remove(v.begin(), v.end(), mView), v.end());
    }
    // Indexing the map creates a missing entry, so an id never set reads as 0.
    float GetValue() override { return mParams.values[mControllerParamId]; }
    void GetData(const void*& data, std::uint32_t& size) override
    {
        // The caller receives a pointer into the stored block, not a copy; it holds until that
        // block is next written. An id without data yields size 0.
        const auto& bytes = mParams.data[mControllerParamId];
        data = bytes.data();
        size = static_cast<std::uint32_t>(bytes.size());
    }
    bool HasName() const override { return true; }
    std::string GetName() const override { return "param" + std::to_string(mControllerParamId); }
    bool IsMidiAssignable() const override { return mParams.assignable.count(mControllerParamId) != 0; }
    bool IsMappable() const override { return mParams.mappable.count(mControllerParamId) != 0; }
    bool IsAutomatable() const override { return mParams.automatable.count(mControllerParamId) != 0; }
    bool IsDataParam() const override { return mControllerParamId == kRecordId; }
    void SetValue(float value, bool notify) override
    {
        // Stored before notifying, so that a view reading the value back during its update gets
        // the new one.
        mParams.values[mControllerParamId] = value;
        if (notify)
            mParams.Notify(mControllerParamId);
    }
    void SetData(const void* bytes, std::uint32_t size, bool notify) override
    {
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        mParams.data[mControllerParamId].assign(b, b + size);
        if (mControllerParamId == kRecordId)
        {
            MidiAssignmentMessage message;
            // A block of any size other than 24 bytes is still stored and logged, as "bad record
            // of 10 bytes" for instance, so a test can see the malformed write.
            if (MidiAssignmentMessage::Decode(bytes, size, message))
            {
                mParams.records.push_back(Describe(message));
                mParams.decoded.push_back(message);
            }
            else
                mParams.records.push_back("bad record of " + std::to_string(size) + " bytes");
            mParams.recordNotified.push_back(notify);
        }
        if (notify)
            mParams.Notify(mControllerParamId);
    }

private:
    Params& mParams;
};

class Generator : public IParameterControllerGenerator
{
public:
    explicit Generator(Params& params) : mParams(params) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The generator keeps no pointer to the new controller; releasing it is up to the caller.
        return new Controller(id, view, mParams);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    Params& mParams;
};

// The real manager with the host-side answers of an edit controller.
class Manager : public IMidiAssignmentManager
{
public:
    bool IsMidiLearnActive() override { return mLearnActive; }
    std::uint32_t GetMidiLearnParamId() override { return kLearnId; }
    std::uint32_t GetMidiAssignmentParamId() override { return kRecordId; }
    std::string GetParamName(std::int32_t paramId) override { return "Param " + std::to_string(paramId); }

    // Public so that a test can switch learning off and on; it starts switched on.
    bool mLearnActive = true;
};

} // namespace MidiLearnTest
