/*
 * Checks that cells written by controller and channel are read back through MidiConfigAssignments
 * by one flat index, from the user's configuration and from the hardware controller's, and that
 * incoming values are converted by the rules of the cell.
 */
#include "wrapperlib/src/midi/midiconfigassignments.h"

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::MidiConfigList;
using Velmora::JuceVelmoraLib::MidiConfigManager;
using Velmora::JuceVelmoraLib::MidiConfigRecord;

TEST(MidiConfigAssignmentsTest, TheAudioSideReadsTheTableThroughItsFace)
{
    MidiConfigManager manager;
    MidiConfigRecord user;
    user.SetName("Currently Used");
    user.Cell(74, 2) = {true, 31, 1, 10, 100, 0};
    user.Cell(1, 0) = {true, 32, 0, 0, 127, 3};
    manager.SetMIDIConfig("Currently Used", user);
    manager.SetCurrentMIDIConfig("Currently Used");
    MidiConfigRecord keys;
    keys.SetName("Keys");
    keys.Cell(129, 15) = {true, 40, 0, 0, 127, 1};
    manager.SetMIDIConfig("Keys", keys, MidiConfigList::kController);
    manager.SetCurrentControllerMIDIConfig("Keys");

    MidiConfigAssignments assignments(manager);
    // The index is channel * 130 + controller, so Cell(74, 2) is found at 334.
    const MidiAssignmentEntry relative = assignments.GetAssignment(2 * 130 + 74);
    EXPECT_TRUE(relative.mAssigned);
    EXPECT_EQ(relative.mTarget, 31u);
    EXPECT_EQ(relative.mRelative, 1);
    EXPECT_EQ(relative.mMin, 10);
    EXPECT_EQ(relative.mMax, 100);
    EXPECT_EQ(assignments.GetAssignment(15 * 130 + 129).mTarget, 40u); // from the hardware configuration
    EXPECT_EQ(assignments.GetAssignment(15 * 130 + 129).mTakeoverMode, 1);
    EXPECT_EQ(assignments.GetAssignment(5).mTarget, kNoParamId);
    // 16 channels of 130 cells end at 2079; 2080 is the first index outside and reads as
    // unassigned.
    EXPECT_FALSE(assignments.GetAssignment(2080).mAssigned);

    // A legacy encoder sending 3 steps up from 0.5.
    float value = 0.0f;
    ASSERT_TRUE(assignments.ComputeParamValue(1, 3.0f / 127.0f, 0.5f, value));
    EXPECT_NEAR(value, 0.5f + 3.0f / 127.0f, 1e-6f);
    // Nothing is assigned at index 6, so no value is produced.
    EXPECT_FALSE(assignments.ComputeParamValue(6, 0.5f, 0.5f, value));
}
