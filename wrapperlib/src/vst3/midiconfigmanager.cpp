/*
 * Wraps the changes to the base configuration manager in a Batch, so that the audio thread gets a
 * new table once a change is complete. Batches nest through the shared mBatchDepth counter:
 * Changed does nothing while it is above zero, and the last batch to end publishes. The audio
 * thread's reads go straight to mAssignments and open no batch. The counter is a plain int, so
 * batches belong on the message thread alone.
 */
#include "wrapperlib/src/vst3/midiconfigmanager.h"

#include "basictools/clog.h"
#include "wrapperlib/src/params/iparammanager.h"

#include <exception>

namespace Velmora::WrapperLib {

using Base = JuceVelmoraLib::IMidiAssignmentManager;

MidiConfigManager::MidiConfigManager() : mAssignments(*this)
{
}

// The count drops before Changed is called, because Changed returns early while it is not zero. An
// edit inside an outer batch takes the depth from 1 to 2 and back to 1 without publishing; the
// outer batch then takes it to 0 and publishes once.
MidiConfigManager::Batch::~Batch()
{
    if (--mOwner.mBatchDepth == 0)
        mOwner.Changed();
}

// A std::exception from Publish is logged and goes no further: Changed also runs in Batch's
// destructor, where an escaping exception would terminate the program.
void MidiConfigManager::Changed()
{
    if (mBatchDepth != 0)
        return;
    try
    {
        mAssignments.Publish();
    }
    catch (const std::exception& error)
    {
        VLOG("midi", kLogError, "MIDI assignments not handed to the audio thread: ", error.what());
    }
}

void MidiConfigManager::DeleteMIDIConfig(const std::string& name)
{
    const Batch batch(*this);
    Base::DeleteMIDIConfig(name);
}

void MidiConfigManager::SetMIDIConfig(const std::string& name, const JuceVelmoraLib::MidiConfigRecord& record,
                                      JuceVelmoraLib::MidiConfigList list)
{
    const Batch batch(*this);
    Base::SetMIDIConfig(name, record, list);
}

void MidiConfigManager::SetMIDIConfig(const std::string& name, const JuceVelmoraLib::MidiConfigRecord& record)
{
    const Batch batch(*this);
    Base::SetMIDIConfig(name, record);
}

void MidiConfigManager::SetCurrentMIDIConfig(const std::string& name)
{
    const Batch batch(*this);
    Base::SetCurrentMIDIConfig(name);
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool toControllerList,
                                        const JuceVelmoraLib::ParamIdFromName& resolver)
{
    const Batch batch(*this);
    return Base::LoadMIDIConfigs(path, toControllerList, resolver);
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path)
{
    const Batch batch(*this);
    return Base::LoadMIDIConfigs(path);
}

bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path)
{
    const Batch batch(*this);
    return Base::ImportMIDIConfigFromFile(path);
}

void MidiConfigManager::SetCurrentControllerMIDIConfig(const std::string& name)
{
    const Batch batch(*this);
    Base::SetCurrentControllerMIDIConfig(name);
}

void MidiConfigManager::LoadControllerMIDIConfigs(const std::string& path,
                                                  const JuceVelmoraLib::ParamIdFromName& resolver)
{
    const Batch batch(*this);
    Base::LoadControllerMIDIConfigs(path, resolver);
}

void MidiConfigManager::SetMIDICCRelative(bool relative, std::int32_t controller, std::int32_t channel)
{
    const Batch batch(*this);
    Base::SetMIDICCRelative(relative, controller, channel);
}

void MidiConfigManager::SetMIDICCMinMax(float min, float max, std::int32_t controller, std::int32_t channel)
{
    const Batch batch(*this);
    Base::SetMIDICCMinMax(min, max, controller, channel);
}

bool MidiConfigManager::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    const Batch batch(*this);
    std::int32_t cellController = controller;
    std::int32_t cellChannel = channel;
    // A controller of -1 releases the parameter, so its cell has to be looked up before the base
    // call clears it. For a parameter on controller 74, channel 0, the lookup gives 74 and 0 for
    // the reset below, while the base still receives -1.
    if (controller == -1)
        GetMIDICCAssigned(paramId, cellController, cellChannel);
    const bool result = Base::SetMIDICCAssigned(paramId, controller, channel);
    // The cell (re)assigned or released starts its takeover afresh, even for the same target.
    if (result)
        mAssignments.MarkTakeoverReset(cellController, cellChannel);
    // The batch ends on return, so the reset mark is already set when the table is published.
    return result;
}

bool MidiConfigManager::ApplyAssignmentRecord(const void* data, std::size_t size)
{
    JuceVelmoraLib::MidiAssignmentMessage message;
    if (!JuceVelmoraLib::MidiAssignmentMessage::Decode(data, size, message))
        return false;
    // Opened only after decoding, so a rejected record publishes nothing.
    const Batch batch(*this);
    return ApplyAssignmentMessage(message);
}

void MidiConfigManager::SetTakeOverMode(std::int32_t mode)
{
    SetGlobalTakeoverMode(mode);
    // A single change needs no batch of its own; inside an outer batch this call leaves the
    // publishing to that batch's end.
    Changed();
}

void MidiConfigManager::SelectController(const std::string& name)
{
    // The name is kept even if no configuration bears it, and is stored before the call below,
    // whose batch publishes.
    mSelectedController = name;
    SetCurrentControllerMIDIConfig(name);
}

MidiAssignmentEntry MidiConfigManager::GetAssignment(std::uint32_t place) const
{
    return mAssignments.GetAssignment(place);
}

bool MidiConfigManager::ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode,
                                           float value, float& inOutValue)
{
    return mAssignments.ComputeValueFromCC(controller, channel, mode, value, inOutValue);
}

bool MidiConfigManager::ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue)
{
    return mAssignments.ComputeParamValue(place, raw, current, outValue);
}

std::uint32_t MidiConfigManager::GetMidiAssignmentParamId()
{
    return kParamIdMidiAssignmentChanged;
}

} // namespace Velmora::WrapperLib
