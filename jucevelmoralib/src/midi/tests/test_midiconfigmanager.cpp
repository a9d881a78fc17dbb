/*
 * Checks a MIDI assignment manager with Google Test: its table of controller and channel cells,
 * its named configurations, takeover, incoming values, binary messages and the stateless mapping
 * rules. The table tests share a fixture whose set-up registers and selects one configuration,
 * because the cells they read belong to the current one. The takeover and incoming value tests
 * feed normalized controller values to a manager of their own, since takeover state is remembered
 * per cell and carries over between calls. The message tests encode a change on one manager,
 * decode the bytes and apply the result to a second manager.
 */
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "jucevelmoralib/src/midi/midimappingrules.h"

#include "basictools/tests/testutil.h"

#include <cstring>
#include <memory>

using namespace Velmora::JuceVelmoraLib;

namespace {

// Starts each test with an empty, selected configuration named "Mine". Tests that need a manager
// without any configuration, or several managers, create their own locals instead of using
// mManager.
class MidiTableTest : public BtTest::LoggerTest
{
protected:
    void SetUp() override
    {
        LoggerTest::SetUp();
        MidiConfigRecord record;
        record.SetName("Mine");
        // The record is registered before it is selected, so the name already resolves when it
        // becomes current.
        mManager.SetMIDIConfig("Mine", record);
        mManager.SetCurrentMIDIConfig("Mine");
    }

    // Looks the cell up in whichever configuration is current at the time of the call. After a
    // switch of configuration the same arguments therefore read another record.
    const MidiAssignmentEntry& Cell(std::int32_t controller, std::int32_t channel)
    {
        return mManager.GetCurrentMIDIConfig().Cell(controller, channel);
    }

    MidiConfigManager mManager;
};

TEST_F(MidiTableTest, FreshManagerHasNoConfigurationAndAnAllZeroCurrentRecord)
{
    MidiConfigManager fresh;
    EXPECT_EQ(fresh.GetNbMIDIConfigs(), 0);
    EXPECT_EQ(fresh.GetCurrentMIDIConfigName(), "");
    const MidiConfigRecord& record = fresh.GetCurrentMIDIConfig();
    // The record is compared as raw bytes, so padding and unused name bytes count too. A member
    // that gets a non-zero default value makes this fail, even if its accessors still report an
    // empty record.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < sizeof(record); ++i)
        nonZero += bytes[i] != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 0u);
    // An incoming controller finds no assignment while no configuration exists; the lookup answers
    // with a null pointer.
    EXPECT_EQ(fresh.FindIncomingAssignment(7, 0), nullptr);
}

TEST_F(MidiTableTest, AssignmentTableAcceptsControllers0To129OnChannels0To15)
{
    struct Case
    {
        std::int32_t controller;
        std::int32_t channel;
        bool accepted;
    };
    const Case cases[] = {
        {7, 0, true},     // a control change
        {128, 0, true},   // channel aftertouch
        {129, 15, true},  // pitch bend on MIDI channel 16: the last cell
        {0, 15, true},
        {130, 0, false},  // past pitch bend
        {-2, 0, false},
        {5, 16, false},
        {5, -1, false},
    };
    // The id changes with each case, so a cell left over from an earlier case can't satisfy the
    // paramId check of a later one.
    std::int32_t paramId = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.controller) + "/" + std::to_string(c.channel));
        // This has to be a copy. A reference would follow the manager's record, and the comparison
        // in the rejected branch would compare the record with itself.
        const MidiConfigRecord before = mManager.GetCurrentMIDIConfig();
        EXPECT_EQ(mManager.SetMIDICCAssigned(paramId, c.controller, c.channel), c.accepted);
        if (c.accepted)
        {
            const MidiAssignmentEntry& cell = Cell(c.controller, c.channel);
            EXPECT_TRUE(cell.IsAssigned());
            EXPECT_EQ(cell.paramId, paramId);
            // A new assignment starts absolute and with the full range, stored as 0 to 127.
            EXPECT_EQ(cell.relative, 0);
            EXPECT_EQ(cell.min, 0);
            EXPECT_EQ(cell.max, 127);
            ASSERT_NE(mManager.FindIncomingAssignment(c.controller, c.channel), nullptr);
            EXPECT_EQ(mManager.FindIncomingAssignment(c.controller, c.channel)->paramId, paramId);
        }
        else
        {
            // A refused assignment must leave the complete record as it was, not just the
            // addressed cell.
            EXPECT_EQ(std::memcmp(&before, &mManager.GetCurrentMIDIConfig(), sizeof(before)), 0);
            EXPECT_EQ(mManager.FindIncomingAssignment(c.controller, c.channel), nullptr);
        }
        ++paramId;
    }
    // Cells lie channel by channel, 130 controllers for each of 16 channels. Controller 129 on
    // channel 15 is therefore 15 * 130 + 129 = 2079, the last of 2080 entries.
    EXPECT_EQ(&Cell(129, 15), &mManager.GetCurrentMIDIConfig().entries[MidiAssignmentConfig::kNbAssignableControllers - 1]);
    // The refusals above also leave an assertion message in the log, besides returning false.
    EXPECT_TRUE(mSink.Contains("assert fail  => false"));
}

TEST_F(MidiTableTest, ControllerIndexReportsCellsOutsideTheTable)
{
    EXPECT_EQ(mManager.ControllerIndex(129, 15), 2079);
    // A valid index logs nothing. This is checked before the failing cases below fill the sink.
    EXPECT_TRUE(mSink.Lines().empty());
    // Each row names the condition that has to fail. Controller -1 on channel 0 passes both upper
    // bound checks and gives index -1, so only the check of the result catches it.
    const struct
    {
        std::int32_t controller;
        std::int32_t channel;
        const char* condition;
        const char* text;
    } cases[] = {
        {130, 0, "inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", "out of range CC"},
        {3, 16, "channel < MidiAssignmentConfig::kNbChannels", "out of range channel"},
        {-1, 0, "result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers", "out of range controller index"},
    };
    for (const auto& c : cases)
    {
        // Clearing keeps the messages of the previous row from satisfying the Contains checks of
        // this one.
        mSink.Clear();
        // Logged at error level, then raised: the category is enabled at the except level.
        EXPECT_THROW(mManager.ControllerIndex(c.controller, c.channel), std::logic_error);
        EXPECT_TRUE(mSink.Contains(std::string("assert fail  => ") + c.condition)) << c.condition;
        EXPECT_TRUE(mSink.Contains(c.text)) << c.text;
    }
}

// One parameter may own several cells. Lookup and unassignment both take the first in table order,
// which goes by channel before controller: here the indexes are 1 for (1, 0), 263 for (3, 2) and
// 267 for (7, 2).
TEST_F(MidiTableTest, UnassignClearsOnlyTheFirstCellOfTheParameter)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(42, 7, 2));
    ASSERT_TRUE(mManager.SetMIDICCAssigned(42, 1, 0));
    ASSERT_TRUE(mManager.SetMIDICCAssigned(42, 3, 2));
    std::int32_t controller = 0;
    std::int32_t channel = 0;
    mManager.GetMIDICCAssigned(42, controller, channel);
    EXPECT_EQ(controller, 1);
    EXPECT_EQ(channel, 0);

    // Controller -1 with channel -1 means unassign. It removes one cell per call, so a parameter
    // with three cells needs three calls to be free of them.
    EXPECT_TRUE(mManager.SetMIDICCAssigned(42, -1, -1));
    EXPECT_FALSE(Cell(1, 0).IsAssigned());
    EXPECT_TRUE(Cell(3, 2).IsAssigned()); // lower controller on the later channel comes next
    EXPECT_TRUE(Cell(7, 2).IsAssigned());
    mManager.GetMIDICCAssigned(42, controller, channel);
    EXPECT_EQ(controller, 3);
    EXPECT_EQ(channel, 2);
    // Unassigning a parameter that owns no cell reports false, so callers can tell that nothing
    // changed.
    EXPECT_FALSE(mManager.SetMIDICCAssigned(43, -1, -1));
}

TEST_F(MidiTableTest, RangeAndRelativeAreStoredAsBytes)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(9, 74, 0));
    // The range and the relative flag are set after the assignment, because assigning the cell
    // resets both. The floats are scaled by 127 and rounded to the nearest byte.
    mManager.SetMIDICCMinMax(0.25f, 0.75f, 74, 0);
    mManager.SetMIDICCRelative(true, 74, 0);
    EXPECT_EQ(Cell(74, 0).min, 32); // 31.75 rounded
    EXPECT_EQ(Cell(74, 0).max, 95); // 95.25 rounded
    EXPECT_EQ(Cell(74, 0).relative, 1);
    // A new assignment of the cell starts over with the full range, absolute.
    ASSERT_TRUE(mManager.SetMIDICCAssigned(10, 74, 0));
    EXPECT_EQ(Cell(74, 0).min, 0);
    EXPECT_EQ(Cell(74, 0).max, 127);
    EXPECT_EQ(Cell(74, 0).relative, 0);
}

TEST_F(MidiTableTest, DeletingTheCurrentConfiguration)
{
    MidiConfigManager manager;
    for (const char* name : {"A", "B", "C"})
    {
        MidiConfigRecord record;
        record.SetName(name);
        manager.SetMIDIConfig(name, record);
    }
    // Selecting the middle one of three makes the successor rule visible: deleting "B" must move
    // on to "C", not back to "A".
    manager.SetCurrentMIDIConfig("B");
    manager.DeleteMIDIConfig("B"); // the next one becomes current
    EXPECT_EQ(manager.GetCurrentMIDIConfigName(), "C");
    manager.DeleteMIDIConfig("C"); // the last one: the name stays and resolves to nothing
    EXPECT_EQ(manager.GetCurrentMIDIConfigName(), "C");
    // The addresses are compared: a current name that no longer resolves and a name that never
    // existed both yield the same fallback record.
    EXPECT_EQ(&manager.GetCurrentMIDIConfig(), &manager.GetMIDIConfig("nothing"));
    EXPECT_EQ(manager.GetMIDIConfigNames(), std::vector<std::string>({"A"}));
    // Deleting an unknown name is ignored and leaves the count alone.
    manager.DeleteMIDIConfig("unknown");
    EXPECT_EQ(manager.GetNbMIDIConfigs(), 1);
}

TEST_F(MidiTableTest, SwitchToCurrentlyUsedCopiesTheCurrentConfiguration)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(5, 20, 3));
    // The current record is copied under the name "Currently Used" and the copy becomes current,
    // so the assignment made before the switch is still found.
    mManager.SwitchToCurrentlyUsedConfig();
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Currently Used");
    EXPECT_EQ(mManager.GetCurrentMIDIConfig().GetName(), "Currently Used");
    EXPECT_TRUE(Cell(20, 3).IsAssigned());
    ASSERT_TRUE(mManager.SetMIDICCAssigned(6, 21, 3));
    // The edit after the switch went to the copy only. If both names shared one record, the user's
    // "Mine" would change here as well.
    EXPECT_FALSE(mManager.GetMIDIConfig("Mine").Cell(21, 3).IsAssigned());
}

TEST_F(MidiTableTest, NamesAreCutTo127Bytes)
{
    MidiConfigRecord record;
    record.SetName(std::string(200, 'x'));
    EXPECT_EQ(record.GetName(), std::string(127, 'x'));
    // The name field keeps its byte 127 for the terminator, which is why a name of 200 characters
    // is cut to 127 and not to 128.
    EXPECT_EQ(record.name[127], '\0');
}

TEST_F(MidiTableTest, ControllerConfigurationIsTheFallback)
{
    MidiConfigRecord hardware;
    hardware.SetName("Keys");
    // The values are, in order: assigned, paramId, relative, min, max and takeover mode.
    hardware.Cell(10, 0) = MidiAssignmentEntry{true, 77, 0, 0, 127, 0};
    hardware.Cell(11, 0) = MidiAssignmentEntry{true, 78, 0, 0, 127, 0};
    // Controller configurations are registered through their own list argument and selected by
    // their own call, so "Mine" stays the current user configuration.
    mManager.SetMIDIConfig("Keys", hardware, MidiConfigList::kController);
    mManager.SetCurrentControllerMIDIConfig("Keys");
    // Both configurations now fill cell (10, 0), with parameter 5 and parameter 77, while (11, 0)
    // is filled only in "Keys".
    ASSERT_TRUE(mManager.SetMIDICCAssigned(5, 10, 0));

    ASSERT_NE(mManager.FindIncomingAssignment(10, 0), nullptr);
    EXPECT_EQ(mManager.FindIncomingAssignment(10, 0)->paramId, 5);  // the user's cell wins
    ASSERT_NE(mManager.FindIncomingAssignment(11, 0), nullptr);
    EXPECT_EQ(mManager.FindIncomingAssignment(11, 0)->paramId, 78); // unassigned for the user
    EXPECT_EQ(mManager.FindIncomingAssignment(12, 0), nullptr);

    // Selecting an unknown name leaves no controller configuration, so cell (11, 0) loses its
    // fallback and is found nowhere.
    mManager.SetCurrentControllerMIDIConfig("missing");
    EXPECT_EQ(mManager.GetCurrentControllerMIDIConfigName(), "");
    EXPECT_EQ(mManager.FindIncomingAssignment(11, 0), nullptr);
}

TEST(MidiLearn, TheMovedControllerTakesTheSelectedParameter)
{
    // The host side overrides the assignment to tell the audio component: one record per change.
    struct Publishing : MidiConfigManager
    {
        // Learning reaches this override through virtual dispatch, so the unassignments it makes
        // on the way are recorded as well as the final assignment.
        bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel) override
        {
            // The base class changes the table first, because the message is built from the cell's
            // state after the change. Refused changes produce no record.
            const bool done = MidiConfigManager::SetMIDICCAssigned(paramId, controller, channel);
            if (done)
                records.push_back(BuildAssignmentMessage(paramId, controller, channel));
            return done;
        }
        std::vector<MidiAssignmentMessage> records;
    } manager;
    const std::int32_t p = 50;
    const std::int32_t q = 60;
    ASSERT_TRUE(manager.SetMIDICCAssigned(p, 1, 0));
    ASSERT_TRUE(manager.SetMIDICCAssigned(q, 7, 0));
    // Drops the two records of the set-up, so that the count below covers only what learning does.
    manager.records.clear();

    // Learning keeps the relation one to one: the cell's former owner q and p's former cell (1, 0)
    // are both released before p takes (7, 0).
    EXPECT_TRUE(manager.LearnAssignment(p, 7, 0));
    EXPECT_EQ(manager.GetAssignedParamId(7, 0), p);
    EXPECT_EQ(manager.GetAssignedParamId(1, 0), -1);
    std::int32_t controller = 0;
    std::int32_t channel = 0;
    manager.GetMIDICCAssigned(q, controller, channel);
    EXPECT_EQ(controller, -1);
    ASSERT_EQ(manager.records.size(), 3u); // q unassigned, p's old cell unassigned, p assigned
    EXPECT_EQ(manager.records[0].paramId, q);
    EXPECT_EQ(manager.records[0].controller, -1);
    EXPECT_EQ(manager.records[1].paramId, p);
    EXPECT_EQ(manager.records[1].controller, -1);
    EXPECT_EQ(manager.records[2], (MidiAssignmentMessage{p, 7, 0, 0.0f, 1.0f, 0}));

    // Moving the controller that already drives the parameter changes nothing.
    manager.records.clear();
    // The false result tells that nothing was changed, and no message is sent for it.
    EXPECT_FALSE(manager.LearnAssignment(p, 7, 0));
    EXPECT_TRUE(manager.records.empty());
    // A negative parameter id and a controller outside the table are refused. Neither publishes
    // anything, which the count of one record further down confirms.
    EXPECT_FALSE(manager.LearnAssignment(-1, 3, 0));
    EXPECT_FALSE(manager.LearnAssignment(p, 130, 0));
    // A parameter that had no cell: one record.
    EXPECT_TRUE(manager.LearnAssignment(70, 129, 15));
    EXPECT_EQ(manager.records.size(), 1u);
    EXPECT_EQ(manager.GetAssignedParamId(129, 15), 70);
}

// --- takeover ----------------------------------------------------------------------------------

TEST(MidiTakeover, LegacyRelativeGivesTheCentredForm)
{
    MidiConfigManager manager;
    const struct
    {
        int controllerValue;
        int expected127;
    } cases[] = {{1, 65}, {63, 127}, {64, 64}, {65, 63}, {127, 1}, {0, 64}};
    for (const auto& c : cases)
    {
        // A start value outside 0 to 1 can't be mistaken for a result if the call left the output
        // unwritten.
        float out = -1.0f;
        EXPECT_TRUE(manager.ComputeValueFromCC(1, 0, kTakeoverLegacyRelative, c.controllerValue / 127.0f, out));
        EXPECT_FLOAT_EQ(out, c.expected127 / 127.0f) << c.controllerValue;
    }
}

TEST(MidiTakeover, HookWaitsUntilTheControllerCrossesTheParameter)
{
    MidiConfigManager manager;
    // The variable is both input and output: the manager compares the controller with it and
    // overwrites it only when the value is applied.
    float parameter = 0.5f;
    EXPECT_FALSE(manager.ComputeValueFromCC(3, 1, kTakeoverHook, 0.2f, parameter));
    EXPECT_FALSE(manager.ComputeValueFromCC(3, 1, kTakeoverHook, 0.4f, parameter));
    EXPECT_FLOAT_EQ(parameter, 0.5f);
    // The last controller value was 0.4 and the new one is 0.6, so the controller has passed the
    // parameter at 0.5. From here on it is followed directly.
    EXPECT_TRUE(manager.ComputeValueFromCC(3, 1, kTakeoverHook, 0.6f, parameter));
    EXPECT_FLOAT_EQ(parameter, 0.6f);
    EXPECT_TRUE(manager.ComputeValueFromCC(3, 1, kTakeoverHook, 0.7f, parameter));
    EXPECT_FLOAT_EQ(parameter, 0.7f);
    // Moved from elsewhere: the hook is released and waits again.
    parameter = 0.1f;
    // The parameter no longer holds the 0.7 written last, which releases the hook. Going from 0.7
    // to 0.8 doesn't cross 0.1, so the controller must wait again.
    EXPECT_FALSE(manager.ComputeValueFromCC(3, 1, kTakeoverHook, 0.8f, parameter));
    EXPECT_FLOAT_EQ(parameter, 0.1f);
    EXPECT_EQ(manager.GetTakeoverState(3, 1).caughtUp, 0);
}

TEST(MidiTakeover, ScaleMovesProportionally)
{
    MidiConfigManager manager;
    float parameter = 0.9f;
    // Scaling needs a previous controller value to measure a movement, so the first event changes
    // nothing.
    EXPECT_FALSE(manager.ComputeValueFromCC(4, 0, kTakeoverScale, 0.1f, parameter)); // records only
    EXPECT_TRUE(manager.ComputeValueFromCC(4, 0, kTakeoverScale, 0.2f, parameter));
    // A controller step of 0.1 moves the parameter by only 0.01. At 0.91 against 0.2 the two
    // haven't met, so the cell isn't caught up yet.
    EXPECT_NEAR(parameter, 0.91f, 1e-6f);
    EXPECT_EQ(manager.GetTakeoverState(4, 0).caughtUp, 0);

    // A second manager has no recorded value for cell (4, 0), so this half starts from a first
    // event again.
    MidiConfigManager other;
    parameter = 0.1f;
    EXPECT_FALSE(other.ComputeValueFromCC(4, 0, kTakeoverScale, 0.8f, parameter));
    EXPECT_TRUE(other.ComputeValueFromCC(4, 0, kTakeoverScale, 0.9f, parameter));
    EXPECT_FLOAT_EQ(parameter, 0.9f); // limited to 1, past the controller: caught up at once
    EXPECT_EQ(other.GetTakeoverState(4, 0).caughtUp, 1);
}

TEST(MidiTakeover, AValueCloseToTheParameterCatchesUpAtOnce)
{
    MidiConfigManager manager;
    for (std::int32_t mode : {kTakeoverHook, kTakeoverScale})
    {
        // Both passes use cell (9, 9). Without the reset the scale pass would start from the state
        // the hook pass left behind.
        manager.ResetAllTakeoverStates();
        float parameter = 0.5f;
        // The distance of 0.005 is below 1/128, about 0.0078, so even a first event is applied in
        // both modes.
        EXPECT_TRUE(manager.ComputeValueFromCC(9, 9, mode, 0.505f, parameter));
        EXPECT_FLOAT_EQ(parameter, 0.505f);
    }
    float parameter = 0.2f;
    EXPECT_TRUE(manager.ComputeValueFromCC(9, 9, kTakeoverGlobal, 0.7f, parameter)); // global = none
    EXPECT_FLOAT_EQ(parameter, 0.7f);
}

TEST(MidiTakeover, ChangingTheCurrentConfigurationResetsTakeover)
{
    MidiConfigManager manager;
    MidiConfigRecord record;
    record.SetName("A");
    manager.SetMIDIConfig("A", record);
    float parameter = 0.5f;
    // Only the side effect matters here: the event is held back, but its controller value is
    // recorded in the cell's state.
    manager.ComputeValueFromCC(2, 0, kTakeoverHook, 0.2f, parameter);
    EXPECT_GE(manager.GetTakeoverState(2, 0).lastControllerValue, 0.0f);
    manager.SetCurrentMIDIConfig("A");
    // A last value of -1 marks a cell that has seen no event. Keeping the old value across a
    // switch would let the hook detect a crossing against a movement made under another
    // configuration.
    EXPECT_EQ(manager.GetTakeoverState(2, 0).lastControllerValue, -1.0f);
}

// --- incoming controller values ----------------------------------------------------------------

struct IncomingCase
{
    // Becomes part of the test name, so texts must stay distinct after their punctuation and
    // spaces are replaced by underscores.
    const char* what;
    MidiAssignmentEntry cell;
    // The incoming controller value, normalized to 0 to 1 like the current parameter value.
    float raw;
    float current;
    bool applies;
    // Ignored when applies is false.
    float expected;
};

class IncomingControllerTest : public ::testing::TestWithParam<IncomingCase>
{
};

TEST_P(IncomingControllerTest, ValueApplied)
{
    // Each case gets a new manager, so its value is the first event of the cell. The hook cases
    // depend on that.
    MidiConfigManager manager;
    const IncomingCase& c = GetParam();
    float out = -5.0f;
    EXPECT_EQ(manager.ComputeParamValueFromIncomingCC(c.cell, 7, 0, c.raw, c.current, out), c.applies);
    if (c.applies)
    {
        EXPECT_NEAR(out, c.expected, 1e-5f);
    }
}

// One controller step in normalized form.
constexpr float k127 = 1.0f / 127.0f;

// Absolute values are mapped into min to max: 0.5 in 32..96 gives 64/127. Relative and legacy
// steps are scaled by the width of the range, then clamped to it. Legacy 70 in 10..127 means 6
// steps down of 117/127 each, which takes 0.1 to about 0.057, below min, so the result is 10/127.
INSTANTIATE_TEST_SUITE_P(
    Cells, IncomingControllerTest,
    ::testing::Values(
        IncomingCase{"absolute full range", {true, 1, 0, 0, 127, kTakeoverNone}, 0.25f, 0.9f, true, 0.25f},
        IncomingCase{"absolute scaled into min..max", {true, 1, 0, 32, 96, kTakeoverNone}, 0.5f, 0.0f, true,
                     (32 + 0.5f * 64) / 127.0f},
        IncomingCase{"relative centre 64 leaves the value", {true, 1, 1, 0, 127, kTakeoverNone}, 64 * k127, 0.4f,
                     true, 0.4f},
        IncomingCase{"relative 65 adds one step", {true, 1, 1, 0, 127, kTakeoverNone}, 65 * k127, 0.4f, true,
                     0.4f + k127},
        IncomingCase{"relative 63 removes one step of the range", {true, 1, 1, 0, 64, kTakeoverNone}, 63 * k127,
                     0.4f, true, 0.4f - k127 * 64 * k127},
        IncomingCase{"relative clamps to max", {true, 1, 1, 0, 64, kTakeoverNone}, 127 * k127, 0.5f, true,
                     64 * k127},
        // A legacy encoder steps the parameter; it never jumps to about 0.5.
        IncomingCase{"legacy 1 is one step up", {true, 1, 0, 0, 127, kTakeoverLegacyRelative}, 1 * k127, 0.2f,
                     true, 0.2f + k127},
        IncomingCase{"legacy 5 is five steps up", {true, 1, 0, 0, 127, kTakeoverLegacyRelative}, 5 * k127, 0.2f,
                     true, 0.2f + 5 * k127},
        IncomingCase{"legacy 65 is one step down", {true, 1, 0, 0, 127, kTakeoverLegacyRelative}, 65 * k127,
                     0.2f, true, 0.2f - k127},
        IncomingCase{"legacy 127 is 63 steps down", {true, 1, 0, 0, 127, kTakeoverLegacyRelative}, 127 * k127,
                     0.9f, true, 0.9f - 63 * k127},
        IncomingCase{"legacy with a narrow range steps within it",
                     {true, 1, 0, 0, 64, kTakeoverLegacyRelative}, 3 * k127, 0.1f, true,
                     0.1f + 3 * k127 * 64 * k127},
        IncomingCase{"legacy clamps at the bottom", {true, 1, 0, 10, 127, kTakeoverLegacyRelative}, 70 * k127,
                     0.1f, true, 10 * k127},
        IncomingCase{"hook first event waits", {true, 1, 0, 0, 127, kTakeoverHook}, 0.2f, 0.6f, false, 0.0f},
        IncomingCase{"hook within 1/128 applies", {true, 1, 0, 0, 127, kTakeoverHook}, 0.6f, 0.6f, true, 0.6f},
        IncomingCase{"global is none", {true, 1, 0, 0, 127, kTakeoverGlobal}, 0.3f, 0.9f, true, 0.3f}),
    [](const ::testing::TestParamInfo<IncomingCase>& info) {
        std::string name = info.param.what;
        // Google Test accepts only letters, digits and underscores in a generated name. The cast
        // is needed because std::isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The same variable is passed as current value and as output, so each event builds on the previous
// result. Ten steps up and four steps down leave six steps up.
TEST(MidiIncoming, LegacyEncoderTurnsStepByStep)
{
    MidiConfigManager manager;
    const MidiAssignmentEntry cell{true, 1, 0, 0, 127, kTakeoverLegacyRelative};
    float value = 0.3f;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(manager.ComputeParamValueFromIncomingCC(cell, 1, 0, 1 * k127, value, value));
    EXPECT_NEAR(value, 0.3f + 10 * k127, 1e-5f);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(manager.ComputeParamValueFromIncomingCC(cell, 1, 0, 65 * k127, value, value));
    EXPECT_NEAR(value, 0.3f + 6 * k127, 1e-5f);
}

// --- assignment messages -----------------------------------------------------------------------

TEST(MidiAssignmentMessageTest, TwentyFourByteLittleEndianLayout)
{
    MidiAssignmentMessage message;
    message.paramId = 0x01020304;
    message.controller = 129;
    message.channel = 15;
    message.min = 0.25f;
    message.max = 1.0f;
    message.relative = 1;
    const auto bytes = message.Encode();
    const std::uint8_t expected[24] = {0x04, 0x03, 0x02, 0x01, 0x81, 0, 0, 0, 0x0F, 0, 0, 0,
                                       0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3F, 0x01, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 24), 0);

    // A default message stands for an unassignment: controller and channel are -1, which gives the
    // FF bytes, with the full range 0 to 1.
    MidiAssignmentMessage unassigned;
    unassigned.paramId = 12;
    const auto none = unassigned.Encode();
    const std::uint8_t expectedNone[24] = {12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0,  0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(none.data(), expectedNone, 24), 0);

    MidiAssignmentMessage decoded;
    ASSERT_TRUE(MidiAssignmentMessage::Decode(bytes.data(), bytes.size(), decoded));
    EXPECT_EQ(decoded, message);
    MidiAssignmentMessage untouched;
    // A short buffer and a null pointer are both refused, and the output keeps its previous
    // content.
    EXPECT_FALSE(MidiAssignmentMessage::Decode(bytes.data(), 20, untouched));
    EXPECT_FALSE(MidiAssignmentMessage::Decode(nullptr, 24, untouched));
    EXPECT_EQ(untouched, MidiAssignmentMessage());
}

TEST_F(MidiTableTest, MessagesCarryACellFromOneManagerToTheOther)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(31, 74, 2));
    // The bounds become 25 (25.4 rounded) and 102 (101.6 rounded). After the trip through floats
    // the receiver must arrive at the same bytes.
    mManager.SetMIDICCMinMax(0.2f, 0.8f, 74, 2);
    mManager.SetMIDICCRelative(true, 74, 2);

    // No configuration is registered on the receiving manager; applying a message works without
    // that preparation.
    MidiConfigManager audioSide;
    const auto bytes = mManager.BuildAssignmentMessage(31, 74, 2).Encode();
    MidiAssignmentMessage received;
    ASSERT_TRUE(MidiAssignmentMessage::Decode(bytes.data(), bytes.size(), received));
    EXPECT_TRUE(audioSide.ApplyAssignmentMessage(received));
    const MidiAssignmentEntry* cell = audioSide.FindIncomingAssignment(74, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->paramId, 31);
    EXPECT_EQ(cell->min, Cell(74, 2).min);
    EXPECT_EQ(cell->max, Cell(74, 2).max);
    EXPECT_EQ(cell->relative, 1);

    // Unassignment travels as controller -1.
    ASSERT_TRUE(mManager.SetMIDICCAssigned(31, -1, -1));
    // Built after the cell is gone, the message names no cell and carries the default range. The
    // receiver has to find the cell to clear by the parameter id.
    const MidiAssignmentMessage gone = mManager.BuildAssignmentMessage(31, -1, -1);
    EXPECT_EQ(gone.controller, -1);
    EXPECT_EQ(gone.channel, -1);
    EXPECT_EQ(gone.max, 1.0f);
    EXPECT_TRUE(audioSide.ApplyAssignmentMessage(gone));
    EXPECT_EQ(audioSide.FindIncomingAssignment(74, 2), nullptr);

    // A record naming a cell outside the table changes nothing.
    MidiAssignmentMessage bad = received;
    bad.controller = 130;
    EXPECT_FALSE(audioSide.ApplyAssignmentMessage(bad));
    bad.controller = 5;
    bad.channel = 16;
    EXPECT_FALSE(audioSide.ApplyAssignmentMessage(bad));
    // Channel 16 must not be clamped to the last channel, so the neighbouring cell (5, 15) stays
    // empty.
    EXPECT_EQ(audioSide.FindIncomingAssignment(5, 15), nullptr);
}

TEST(MidiAssignmentInterface, DefaultsAndTheBasicManager)
{
    // Overrides only the learn state and the parameter id, so the checks on host below exercise
    // the defaults of the interface.
    struct HostSide : IMidiAssignmentManager
    {
        bool IsMidiLearnActive() override { return true; }
        std::uint32_t GetMidiAssignmentParamId() override { return 0x80000004u; }
    } host;
    EXPECT_TRUE(host.IsAftertouchController(128));
    EXPECT_TRUE(host.IsPitchBendController(129));
    EXPECT_FALSE(host.IsPitchBendController(128));
    // Channels come first, then controllers. The default accepts the table size of 16 by 130 and
    // refuses 128, which would leave no room for aftertouch and pitch bend.
    EXPECT_TRUE(host.CheckAssignmentDimensions(16, 130));
    EXPECT_FALSE(host.CheckAssignmentDimensions(16, 128));

    // The basic manager differs from those defaults: 128 isn't special to it, it accepts a 1 by 1
    // table, and it reports 0xFFFFFFFF as parameter id while learning is off.
    BasicMidiAssignmentManager basic;
    EXPECT_FALSE(basic.IsAftertouchController(128));
    EXPECT_TRUE(basic.CheckAssignmentDimensions(1, 1));
    EXPECT_FALSE(basic.IsMidiLearnActive());
    EXPECT_EQ(basic.GetMidiAssignmentParamId(), 0xFFFFFFFFu);
}

// --- mapping rules -----------------------------------------------------------------------------

TEST(MidiMappingRules, ChannelFilter)
{
    // "MIDI Channel": 17 names, "All" then 1..16.
    const struct
    {
        float value;
        std::int32_t channel;
        bool accepted;
    } cases[] = {
        {0.0f, 0, true},          {0.0f, 15, true},         // All
        {3.5f / 17.0f, 2, true},  {3.5f / 17.0f, 0, false}, // channel 3 only
        {1.0f, 15, true},         {1.0f, 14, false},        // 1.0 clamps to the last name
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiMappingRules::ChannelAccepted(17, c.value, c.channel), c.accepted)
            << c.value << " " << c.channel;
    EXPECT_EQ(MidiMappingRules::Selection(17, 3.5f / 17.0f), 3);
    // An empty list of names selects 0 whatever the value is.
    EXPECT_EQ(MidiMappingRules::Selection(0, 0.7f), 0);
}

TEST(MidiMappingRules, HelperIds)
{
    std::uint32_t id = 0;
    EXPECT_TRUE(MidiMappingRules::HelperId(1000, 128, 0, id));
    EXPECT_EQ(id, 1128u);
    EXPECT_TRUE(MidiMappingRules::HelperId(1000, 129, 15, id));
    // Ids follow the table order from the base: 1000 + 15 * 130 + 129 = 3079 is the last valid
    // one.
    EXPECT_EQ(id, 1000u + 15 * 130 + 129);
    EXPECT_FALSE(MidiMappingRules::HelperId(1000, 130, 0, id));
    EXPECT_FALSE(MidiMappingRules::HelperId(1000, 5, 16, id));
    EXPECT_FALSE(MidiMappingRules::HelperId(1000, -1, 0, id));

    std::int32_t controller = 0;
    std::int32_t channel = 0;
    // HelperCell reverses HelperId. The ids 999 and 3080 lie just outside the block on either side
    // and are refused.
    EXPECT_TRUE(MidiMappingRules::HelperCell(1000, 1000 + 15 * 130 + 129, controller, channel));
    EXPECT_EQ(controller, 129);
    EXPECT_EQ(channel, 15);
    EXPECT_FALSE(MidiMappingRules::HelperCell(1000, 999, controller, channel));
    EXPECT_FALSE(MidiMappingRules::HelperCell(1000, 1000 + 2080, controller, channel));
}

TEST(MidiMappingRules, OnlySlotVariants)
{
    using MidiMappingRules::SlotRoute;
    // With 17 names, 1.5 / 17 selects channel index 0 and 2.5 / 17 channel index 1. The last three
    // rows keep these settings and vary only the channel, so each slot is reached alone and then
    // neither.
    const struct
    {
        bool slot1Names;
        float slot1;
        bool slot2Names;
        float slot2;
        std::int32_t channel;
        SlotRoute route;
        const char* name;
    } cases[] = {
        {true, 0.0f, true, 0.0f, 4, SlotRoute::kBoth, "Cutoff"},                     // both All
        {false, 0.9f, true, 1.5f / 17.0f, 0, SlotRoute::kBoth, "Cutoff"},            // no names: listens
        {true, 1.5f / 17.0f, true, 2.5f / 17.0f, 0, SlotRoute::kOnlySlot1, "OnlySlot1_Cutoff"},
        {true, 1.5f / 17.0f, true, 2.5f / 17.0f, 1, SlotRoute::kOnlySlot2, "OnlySlot2_Cutoff"},
        {true, 1.5f / 17.0f, true, 2.5f / 17.0f, 5, SlotRoute::kNone, ""},
    };
    for (const auto& c : cases)
    {
        // Each slot is judged on its own before the two answers are combined. A slot without names
        // listens to every channel, so its value of 0.9 has no effect.
        const SlotRoute route = MidiMappingRules::RouteForChannel(
            MidiMappingRules::SlotListens(c.slot1Names ? 17 : 0, c.slot1, c.channel),
            MidiMappingRules::SlotListens(c.slot2Names ? 17 : 0, c.slot2, c.channel));
        EXPECT_EQ(route, c.route) << c.channel;
        // The name stays plain when both slots listen, gets a prefix when only one does, and is
        // empty when the event goes nowhere.
        EXPECT_EQ(MidiMappingRules::RoutedParamName(route, "Cutoff"), c.name);
    }
}

} // namespace
