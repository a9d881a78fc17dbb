// The incoming-controller path runs on the audio thread: it must not allocate (counted by the
// shared allocation counter linked into this binary).
#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include "wrapperlib/tests/allocationcounter.h"

#include <gtest/gtest.h>

using namespace Velmora::JuceVelmoraLib;

// Takes the allocation count around a long run of lookups and value computations. All set-up,
// including the string names and the stored records, happens before counting starts, because that
// part may allocate.
TEST(MidiAudioPath, IncomingControllerValuesAllocateNothing)
{
    MidiConfigManager manager;
    MidiConfigRecord user;
    user.SetName("Currently Used");
    MidiConfigRecord hardware;
    hardware.SetName("Keys");
    // User cells sit on channel 0 and hardware cells on channel 1, so both lists are reached and
    // every mode up to kTakeoverGlobal is used in each.
    for (std::int32_t mode = 0; mode <= kTakeoverGlobal; ++mode)
    {
        user.Cell(mode, 0) = {true, mode, 0, 0, 127, mode};
        hardware.Cell(mode, 1) = {true, 10 + mode, mode == 0 ? 1 : 0, 10, 100, mode};
    }
    manager.SetMIDIConfig("Currently Used", user);
    manager.SetCurrentMIDIConfig("Currently Used");
    manager.SetMIDIConfig("Keys", hardware, MidiConfigList::kController);
    manager.SetCurrentControllerMIDIConfig("Keys");

    const long before = AllocationCounter::Total();
    AllocationCounter::Begin();
    float parameter = 0.5f;
    int applied = 0;
    // 200 rounds of 3 channels and 6 controllers make 3600 lookups. The incoming value climbs from
    // 0 to 1 over rounds 0 to 127, then drops back to 0 at round 128.
    for (int round = 0; round < 200; ++round)
        for (std::int32_t channel = 0; channel < 3; ++channel)
            for (std::int32_t controller = 0; controller < 6; ++controller)
            {
                const MidiAssignmentEntry* cell = manager.FindIncomingAssignment(controller, channel);
                if (cell == nullptr)
                    continue;
                float value = 0.0f;
                if (manager.ComputeParamValueFromIncomingCC(*cell, controller, channel,
                                                            static_cast<float>(round % 128) / 127.0f, parameter, value))
                {
                    // The result becomes the parameter's current value for the next call, as it
                    // would with a moving control.
                    parameter = value;
                    ++applied;
                }
            }
    AllocationCounter::End();
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    // Without this bound the test would also pass if no cell were found and nothing were computed.
    EXPECT_GT(applied, 1000);
}
