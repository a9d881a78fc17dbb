/*
 * Tests the piano roll against a fake parameter manager that keeps the grids as byte strings of
 * floats. Make builds a roll from generated XML through the component registry, EngineNote writes
 * a block and calls UpdateViewFromModel as the engine would, and Gesture sends the mouse events.
 * Results are read on two sides: the roll's getters show its working copy, while Cell and FloatsOf
 * show what reached the parameters. Blocks of special content and mDataIds have to be set before
 * Make, because construction checks block sizes and the generator looks up each id at that moment.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/pianoroll/pianoroll.h"

#include <gmock/gmock.h>

#include <cstring>
#include <set>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The numbers serve three purposes: parameter ids in the XML, indices into kTitles, and the ids in
// edit log entries such as "data 4 256".
enum Id : std::uint32_t
{
    kRunning = 1,
    kStep = 2,
    kInStep = 3,
    kState = 4,
    kP1 = 5,
    kP2 = 6,
    kTrack = 7,
    kPoly = 8,
    kOn = 9
};

// Indexed by Id, so the order must follow the enum; the first entry only fills index 0, as the ids
// start at 1. Make writes these titles into the XML, where they tell the roll which role a
// parameter plays.
const char* const kTitles[] = {"",
                               "IsRunning",
                               "PositionPointerCurrentStep",
                               "PositionPointerInStep",
                               "SequencerState",
                               "SequencerParam1State",
                               "SequencerParam2State",
                               "TrackLength",
                               "SequencerPolyrhythm",
                               "OnOff"};

// A fake controller that holds bytes where the roll expects a data parameter.
class DataController : public WidgetTest::FakeController
{
public:
    DataController(std::uint32_t id, IViewControlled* view, WidgetTest::FakeParameterManager& manager, bool data)
        : FakeController(id, view, manager)
        , mData(data)
    {
    }
    bool IsDataParam() const override { return mData; }

private:
    bool mData;
};

// Looks up each id in the caller's set when the controller is created, so a change to the set
// later does not alter controllers that already exist.
class DataGenerator : public IParameterControllerGenerator
{
public:
    DataGenerator(WidgetTest::FakeParameterManager& manager, std::set<std::uint32_t>& dataIds)
        : mManager(manager)
        , mDataIds(dataIds)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new DataController(id, view, mManager, mDataIds.count(id) > 0);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    WidgetTest::FakeParameterManager& mManager;
    std::set<std::uint32_t>& mDataIds;
};

std::string Floats(const std::vector<float>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

// Copies the bytes instead of casting the string's pointer, which avoids reading floats from
// storage that is not aligned for them. 256 bytes give 64 values.
std::vector<float> FloatsOf(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// The press position and the current position are separate, so a drag is an event whose two points
// differ. The left button is held by default; hover events pass {} to hold none.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down,
                            juce::Time::getCurrentTime(), 1, false);
}

// The any_cast matches the stored std::function type exactly, without converting arguments, so
// callers spell out the types: an int given where the slot takes a double would throw. A failed
// ASSERT_TRUE leaves only this helper, and the calling test runs on.
template <class... Args>
void CallSlot(SmartComponent& component, const std::string& name, Args... args)
{
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<void(Args...)>>(entry.mValue)(args...);
}

// 4 x 16 gives 64 cells, hence the 256 bytes that the tests expect for a grid block; a block with
// one float per row has 16 bytes.
constexpr int kRows = 4;
constexpr int kSteps = 16;
// 16 steps over 320 pixels and 4 rows over 80: cells of 20 x 20.
constexpr int kWidth = 320;
constexpr int kHeight = 80;

class PianoRollTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Rolls built from this context get DataController objects, whose IsDataParam answer a
        // test can choose through mDataIds.
        mContext.mParamControllerGenerator = &mDataGenerator;
    }

    // Roles by id; grids and per-row blocks sized for rows x steps unless set before.
    std::unique_ptr<PianoRoll> Make(std::vector<std::uint32_t> roles = {kRunning, kStep, kInStep, kState, kP1, kP2, kTrack},
                                    const std::string& attributes = "", int rows = kRows, int steps = kSteps)
    {
        std::string xml = "<pianoroll rows-count='" + std::to_string(rows) + "' steps-count='" + std::to_string(steps) +
                          "' " + attributes + ">";
        for (std::uint32_t id : roles)
        {
            xml += "<multiple_params param='" + std::to_string(id) + "' title='" + kTitles[id] + "'/>";
            const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(steps);
            // Only absent grids are filled with zeros, so a test can preset a block, even one of
            // the wrong size. The checks for positive counts matter because a negative count cast
            // to size_t would ask for an enormous vector.
            if ((id == kState || id == kP1 || id == kP2) && rows > 0 && steps > 0 && mParams.data.count(id) == 0)
                mParams.data[id] = Floats(std::vector<float>(cells, 0.0f));
        }
        xml += "</pianoroll>";
        GuiTest::XmlFragment fragment(xml);
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("pianoroll", fragment.Root(), "roll", mContext);
        std::unique_ptr<PianoRoll> roll(dynamic_cast<PianoRoll*>(component.get()));
        EXPECT_NE(roll, nullptr);
        // Both pointers refer to the same object at this point; giving up the first one leaves a
        // single owner and prevents a double delete.
        component.release();
        roll->setSize(kWidth, kHeight);
        // Drops whatever building and sizing recorded, so that the edit log holds only what the
        // test itself causes.
        mParams.edits.clear();
        return roll;
    }
    // Gives the exception's text, or "built" when nothing was thrown, so a description that is
    // wrongly accepted fails the caller's text match instead of passing unnoticed.
    std::string Refusal(std::vector<std::uint32_t> roles, const std::string& attributes = "", int rows = kRows,
                        int steps = kSteps)
    {
        try
        {
            Make(std::move(roles), attributes, rows, steps);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // Puts a note into the engine's grid and tells the roll.
    void EngineNote(PianoRoll& roll, int row, int step, float length, float p1 = 0.0f)
    {
        // Changes a copy of the current block, so notes placed by earlier calls stay. The index
        // uses kSteps, which ties this helper to rolls of the default width.
        std::vector<float> grid = FloatsOf(mParams.data[kState]);
        grid[static_cast<std::size_t>(row * kSteps + step)] = length;
        mParams.data[kState] = Floats(grid);
        roll.UpdateViewFromModel(kState);
        std::vector<float> p = FloatsOf(mParams.data[kP1]);
        // Param1 is stored per step, not per note, so every covered cell gets the value. The
        // second condition stops at the row's end; without it a long note would spill into the
        // next row.
        for (int s = step; s < step + static_cast<int>(length) && s < kSteps; ++s)
            p[static_cast<std::size_t>(row * kSteps + s)] = p1;
        mParams.data[kP1] = Floats(p);
        roll.UpdateViewFromModel(kP1);
    }
    // Hover, press, drag and release with the left button (modifiers added to each event).
    void Gesture(PianoRoll& roll, juce::Point<float> from, juce::Point<float> to,
                 juce::ModifierKeys extra = juce::ModifierKeys())
    {
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
        // The hover comes first because it already sets the drag mode from the place under the
        // mouse. It carries the extra modifiers but no button.
        roll.mouseMove(Event(roll, from, from, extra));
        roll.mouseDown(Event(roll, from, from, mods));
        roll.mouseDrag(Event(roll, from, to, mods));
        roll.mouseUp(Event(roll, from, to, mods));
    }
    // Reads the parameter's block, not the roll's working copy; use GetCell to see an edit that
    // has not been written back.
    float Cell(int row, int step) { return FloatsOf(mParams.data[kState])[static_cast<std::size_t>(row * kSteps + step)]; }

    std::set<std::uint32_t> mDataIds;
    DataGenerator mDataGenerator{mParams, mDataIds};
};

TEST_F(PianoRollTest, ClickAddsANoteAndTheGridsAreWrittenOnRelease)
{
    auto roll = Make({kRunning, kStep, kInStep, kState, kP1, kP2}, "param1-default-val='0.25' param2-default-val='0.75'");
    // Pixel (110, 30) is the middle of the cell at row 1, step 5.
    const juce::Point<float> cell(5 * 20 + 10, 1 * 20 + 10);
    roll->mouseMove(Event(*roll, cell, cell, {}));
    EXPECT_EQ(roll->GetDragMode(), 0);
    roll->mouseDown(Event(*roll, cell, cell));
    // The press has changed at most the roll's own copy; the parameters are written when the
    // button goes up.
    EXPECT_TRUE(mParams.edits.empty());
    roll->mouseUp(Event(*roll, cell, cell));
    EXPECT_EQ(Cell(1, 5), 1.0f);
    // A new note takes its two values from the default attributes, not from the zeros that were in
    // the grids.
    EXPECT_FLOAT_EQ(FloatsOf(mParams.data[kP1])[1 * kSteps + 5], 0.25f);
    EXPECT_FLOAT_EQ(FloatsOf(mParams.data[kP2])[1 * kSteps + 5], 0.75f);
    EXPECT_THAT(mParams.edits, Contains("data 4 256"));
    EXPECT_THAT(mParams.edits, Contains("data 5 256"));
}

TEST_F(PianoRollTest, EdgeDragsMovesAndCopies)
{
    // Positions are pixels, and the expected values follow from 20 pixels per step. The press y is
    // 10 in every case, so a toY of 30 means one row down.
    struct Case
    {
        const char* what;
        float fromX, toX, toY;
        juce::ModifierKeys mods;
        std::vector<std::pair<int, float>> row0; // (step, grid value) expected in row 0
        int row1Start;                            // a note expected to start in row 1, or -1
    };
    // A 4-step note at step 8 (pixels 160..240) with param1 0.6; a 3-step note at step 1 of row 2.
    const Case cases[] = {
        {"left edge to step 10", 162, 210, 10, {}, {{8, 0}, {10, 2}}, -1},
        {"left edge to step 12 keeps one step", 162, 250, 10, {}, {{8, 0}, {11, 1}, {12, 0}}, -1},
        {"right edge to the last step", 238, 319, 10, {}, {{8, 8}}, -1},
        {"a move stops where the note ends at the last step", 190, 290, 10, {}, {{8, 0}, {12, 4}}, -1},
        {"move one row down and two steps right", 190, 230, 30, {}, {{8, 0}}, 10},
        {"alt-drag copies", 190, 230, 30, juce::ModifierKeys(juce::ModifierKeys::altModifier), {{8, 4}}, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Makes Make create zeroed grids again; otherwise the note left by the previous case would
        // still be there.
        mParams.data.clear();
        auto roll = Make();
        EngineNote(*roll, 0, 8, 4.0f, 0.6f);
        // Left edge to 210: step 10, so the start moves by 2 and the length falls from 4 to 2. To
        // 250: step 12 would leave nothing, so the start stops at 11. Right edge to 319: step 15
        // becomes the last covered one, giving 15 - 8 + 1 = 8. Body from 190 to 290: steps 9 to 14
        // would put the start at 13, but 13 + 4 passes 16, so it stops at 12.
        Gesture(*roll, {c.fromX, 10}, {c.toX, c.toY}, c.mods);
        for (const auto& [step, value] : c.row0)
            EXPECT_EQ(Cell(0, step), value) << "step " << step;
        if (c.row1Start >= 0)
        {
            EXPECT_EQ(Cell(1, c.row1Start), 4.0f);
            // Looks at the last covered step, 10 + 3 = 13 in row 1, to show that param1 travels
            // with the whole note and not just with its start cell.
            EXPECT_FLOAT_EQ(FloatsOf(mParams.data[kP1])[kSteps + c.row1Start + 3], 0.6f);
        }
        if (std::string(c.what) == "left edge to step 10")
        {
            // The shortened note still has its param1 at the new start.
            EXPECT_FLOAT_EQ(FloatsOf(mParams.data[kP1])[10], 0.6f);
        }
    }
    // A note that would end past the last step is not moved there.
    mParams.data.clear();
    auto roll = Make();
    EngineNote(*roll, 0, 8, 3.0f);
    // The result is true because both cells lie inside the grid, even though 14 + 3 = 17 exceeds
    // 16 steps and the note stays put. Callers can't take true to mean that the note moved.
    EXPECT_TRUE(roll->MoveNote(0, 8, 0, kSteps - 2, false));
    EXPECT_EQ(roll->GetCell(0, 8), 3.0f);
    EXPECT_EQ(roll->GetCell(0, kSteps - 2), 0.0f);
    // Row 4 is outside the grid, which is what makes the result false.
    EXPECT_FALSE(roll->MoveNote(0, 8, kRows, 2, false));
}

TEST_F(PianoRollTest, ParamDragsAndRightDrags)
{
    auto roll = Make({kRunning, kStep, kInStep, kState, kP1, kP2}, "enable-step-edit='0'");
    EngineNote(*roll, 2, 4, 3.0f, 0.5f);
    // Step editing off: a drag on the note edits param1; 50 pixels up add 0.2.
    Gesture(*roll, {95, 50}, {95, 0});
    // With the default sensitivity of 0.004 per pixel, 50 pixels turn 0.5 into 0.7 on steps 4 to 6
    // alike, while step 7, just past the note, keeps 0.
    const std::vector<float> p1 = FloatsOf(mParams.data[kP1]);
    for (int s = 4; s < 7; ++s)
        EXPECT_FLOAT_EQ(p1[static_cast<std::size_t>(2 * kSteps + s)], 0.7f);
    EXPECT_FLOAT_EQ(p1[2 * kSteps + 7], 0.0f);
    // A right-drag resets the params of the note it crosses but keeps the note.
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    roll->mouseDown(Event(*roll, {85, 50}, {85, 50}, right));
    roll->mouseDrag(Event(*roll, {85, 50}, {85, 50}, right));
    roll->mouseUp(Event(*roll, {85, 50}, {85, 50}, right));
    EXPECT_EQ(Cell(2, 4), 3.0f);
    // No param1-default-val was given, so the reset value is 0.
    EXPECT_FLOAT_EQ(FloatsOf(mParams.data[kP1])[2 * kSteps + 4], 0.0f);
}

TEST_F(PianoRollTest, TrackLengthsFollowPolyrhythm)
{
    // Marks these three as data parameters with one float per row, which lets rows differ.
    // Otherwise a single normalised value serves all rows, as in the step test below.
    mDataIds = {kTrack, kStep, kInStep};
    mParams.data[kTrack] = Floats(std::vector<float>(kRows, 16.0f));
    mParams.data[kStep] = Floats(std::vector<float>(kRows, 0.0f));
    mParams.data[kInStep] = Floats(std::vector<float>(kRows, 0.0f));
    auto roll = Make({kRunning, kStep, kInStep, kState, kTrack, kPoly});
    mParams.SetFromHost(kPoly, 1.0f);
    ASSERT_TRUE(roll->IsPolyrhythm());
    EXPECT_TRUE(roll->SetTrackLength(1, 12));
    EXPECT_TRUE(roll->SetTrackLength(2, 6));
    // 17 exceeds the 16 steps, so the call is refused and row 2 keeps its 6.
    EXPECT_FALSE(roll->SetTrackLength(2, 17));
    EXPECT_EQ(roll->GetTrackLength(0), 16.0f);
    EXPECT_EQ(roll->GetTrackLength(2), 6.0f);
    // Dragging row 3's end marker (at pixel 320) to step 9.
    Gesture(*roll, {318, 70}, {178, 70});
    // Pixel 178 lies just short of the cell border at 9 x 20 = 180, which gives row 3 a length of
    // 9; the other rows keep theirs.
    EXPECT_EQ(FloatsOf(mParams.data[kTrack]), (std::vector<float>{16, 12, 6, 9}));
    mParams.SetFromHost(kPoly, 0.0f);
    // Leaving polyrhythm brings all rows back to one common length, and the separate 12, 6 and 9
    // are gone from the parameter too.
    EXPECT_EQ(FloatsOf(mParams.data[kTrack]), (std::vector<float>{16, 16, 16, 16}));
    roll->SetTrackLength(3, 5);
    // With polyrhythm off, a length set through row 3 applies to row 0 as well.
    EXPECT_EQ(roll->GetTrackLength(0), 5.0f);
}

TEST_F(PianoRollTest, EngineUpdatesAndSignals)
{
    auto roll = Make();
    std::vector<std::string> log;
    // The recorders are attached after building, so signals sent during construction can't appear
    // in the log.
    WidgetTest::Record(*roll, "CurrentStepChanged", log);
    WidgetTest::Record(*roll, "CurrentEditedNoteOn", log);
    WidgetTest::Record(*roll, "CurrentEditedLength", log);
    mParams.SetFromHost(kStep, 0.5f);
    mParams.SetFromHost(kStep, 0.5f); // unchanged: no signal
    // The normalised value covers steps 0 to 15, so 0.5 x 15 = 7.5. The getter keeps the fraction,
    // whereas the signal carries the whole step 7.
    EXPECT_EQ(roll->GetCurrentStep(3), 7.5f);
    EngineNote(*roll, 0, 0, 4.0f);
    roll->mouseMove(Event(*roll, {30, 10}, {30, 10}, {}));
    // Pixel 30 is well inside the note's 0 to 80, away from both edges, and that selects mode 3.
    EXPECT_EQ(roll->GetDragMode(), 3);
    roll->mouseDown(Event(*roll, {30, 10}, {30, 10}));
    roll->SendEditedNoteInfo();
    // Lengths are sent as a share of the row, 4 / 16 = 0.250. Hover and press together give one
    // pair, and the explicit call repeats it although nothing changed.
    EXPECT_EQ(log, (std::vector<std::string>{"CurrentStepChanged(7)", "CurrentEditedNoteOn(1)",
                                             "CurrentEditedLength(0.250)", "CurrentEditedNoteOn(1)",
                                             "CurrentEditedLength(0.250)"}));
}

TEST_F(PianoRollTest, BadBlocksRowsAndLengthsStayInsideTheGrids)
{
    auto roll = Make();
    EngineNote(*roll, 1, 2, 2.0f, 0.4f);
    // A grid block of another size is ignored, with a log line.
    mParams.data[kState] = Floats(std::vector<float>(10, 3.0f));
    roll->UpdateViewFromModel(kState);
    // The 40-byte block was rejected as a whole, so the earlier note survives in the roll's copy.
    EXPECT_EQ(roll->GetCell(1, 2), 2.0f);
    EXPECT_FALSE(MessagesWith("bytes instead of 256").empty());
    mParams.data[kState] = Floats(std::vector<float>(kRows * kSteps, 0.0f));
    roll->UpdateViewFromModel(kState);

    // Param1TrackChanged for rows outside the grid writes nothing.
    mParams.edits.clear();
    // Rows 4 and -1 lie just beyond either end of the grid. Row 3 afterwards proves that the slot
    // does work, and its last cell shows that the value reaches the end of the row.
    CallSlot<double, int>(*roll, "Param1TrackChanged", 0.9, kRows);
    CallSlot<double, int>(*roll, "Param1TrackChanged", 0.9, -1);
    EXPECT_TRUE(mParams.edits.empty());
    EXPECT_FALSE(MessagesWith("Param1TrackChanged for row 4").empty());
    CallSlot<double, int>(*roll, "Param1TrackChanged", 0.9, kRows - 1);
    EXPECT_FLOAT_EQ(FloatsOf(mParams.data[kP1])[(kRows - 1) * kSteps + kSteps - 1], 0.9f);

    // The edited length is whole and ends inside its row.
    struct LengthCase
    {
        int step;
        float value;
        float length;
    };
    // A value is a share of 16 steps, rounded and then cut at the row's end. 0.3 gives 4.8, so 5;
    // 0.5 at step 14 gives 8, but only 2 steps remain; 0.2 gives 3.2, so 3; 1.0 at step 0 fills
    // the row.
    const LengthCase lengths[] = {{3, 0.3f, 5.0f}, {14, 0.5f, 2.0f}, {10, 0.2f, 3.0f}, {0, 1.0f, 16.0f}};
    for (const LengthCase& c : lengths)
    {
        SCOPED_TRACE(c.step);
        // Hovering is enough to choose the cell that the slot edits. No press or release follows,
        // yet the block is checked right after, so the slot itself writes the grid back.
        roll->mouseMove(Event(*roll, {c.step * 20.0f + 10, 70}, {c.step * 20.0f + 10, 70}, {}));
        CallSlot<int, float>(*roll, "CurrentEditedLengthChanged", 0, c.value);
        EXPECT_EQ(Cell(3, c.step), c.length);
    }

    // A note from the engine that runs past its row is cut at the row's end; dragging its
    // param1 then stays inside the row.
    std::vector<float> grid(kRows * kSteps, 0.0f);
    grid[0 * kSteps + 14] = 8.0f;
    grid[1 * kSteps + 3] = 2.5f;
    mParams.data[kState] = Floats(grid);
    roll->UpdateViewFromModel(kState);
    // 14 + 8 runs past 16, leaving 2 steps, and the 2.5 in the next row loses its fraction. Later
    // code can thus rely on whole lengths that end inside the row.
    EXPECT_EQ(roll->GetCell(0, 14), 2.0f);
    EXPECT_EQ(roll->GetCell(1, 3), 2.0f);
    EXPECT_TRUE(roll->AdjustParam1(0, 14, 0.5f));
    EXPECT_FLOAT_EQ(roll->GetParam1(0, 15), 0.5f);
    // Row 1, step 0 directly follows row 0, step 15 in memory, so it is the first cell an edit
    // that ran too far would change.
    EXPECT_FLOAT_EQ(roll->GetParam1(1, 0), 0.0f);
}

TEST_F(PianoRollTest, TrackLengthZeroKeepsOneStep)
{
    auto roll = Make();
    // The end marker of row 0 dragged to the left edge.
    Gesture(*roll, {318, 10}, {0, 10});
    // Here the track length is a single normalised value. The parameter goes to 0 while the roll
    // still keeps one step, and the check below makes sure that no negative value was sent on the
    // way.
    EXPECT_EQ(roll->GetTrackLength(0), 1.0f);
    EXPECT_EQ(mParams.values[kTrack], 0.0f);
    EXPECT_THAT(mParams.edits, Not(Contains(HasSubstr("perform 7 -"))));
}

TEST_F(PianoRollTest, MalformedDescriptionsFailTheElement)
{
    struct Case
    {
        std::vector<std::uint32_t> roles;
        const char* attributes;
        int rows, steps;
        const char* text;
    };
    // In order: the in-step role is absent; polyrhythm has no track length; the track length block
    // is not one float per row, 4 x 4 = 16 bytes; a count is zero; a count is negative; a flag is
    // not a digit.
    const Case cases[] = {
        {{kRunning, kStep, kState}, "", kRows, kSteps, "unable to find mandatory parameter(s)"},
        {{kRunning, kStep, kInStep, kState, kPoly}, "", kRows, kSteps, "Polyrhythm : Parameter TrackLength mandatory"},
        {{kRunning, kStep, kInStep, kState, kTrack, kPoly}, "", kRows, kSteps,
         "Parameter TrackLength expected size is 16"},
        {{kRunning, kStep, kInStep, kState}, "", 0, kSteps, "rows-count and steps-count must lie in 1..4096"},
        {{kRunning, kStep, kInStep, kState}, "", kRows, -3, "rows-count and steps-count must lie in 1..4096"},
        {{kRunning, kStep, kInStep, kState}, "edit='yes'", kRows, kSteps, "required 0 or 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        mParams.data.clear();
        EXPECT_THAT(Refusal(c.roles, c.attributes, c.rows, c.steps), HasSubstr(c.text));
    }
    mParams.data.clear();
    // Make leaves this 12-byte block alone because it already exists. A wrong size is fatal while
    // building, unlike in a later update, where the block is ignored and logged.
    mParams.data[kP1] = Floats(std::vector<float>(3, 0.0f));
    EXPECT_THAT(Refusal({kRunning, kStep, kInStep, kState, kP1}), HasSubstr("SequencerParam1State expected size is 256"));
}

TEST_F(PianoRollTest, PaintedAtTwoSizes)
{
    auto roll = Make({kRunning, kStep, kInStep, kState, kP1, kP2, kTrack}, "show-param-in-step='1' show-param1-as-note='1'");
    roll->SetTextColour(juce::Colours::white);
    EngineNote(*roll, 0, 0, 4.0f, 60.0f / 127.0f);
    EngineNote(*roll, 1, 5, 2.0f, 64.0f / 127.0f);
    EngineNote(*roll, 3, 10, 6.0f, 0.5f);
    mParams.SetFromHost(kRunning, 1.0f);
    // 6 / 15 is the normalised form of step 6, whose left edge at pixel 120 is probed below.
    mParams.SetFromHost(kStep, 6.0f / 15.0f);
    roll->SetTrackLength(0, 14);
    for (const auto& [w, h] : {std::pair{kWidth, kHeight}, std::pair{2 * kWidth, 2 * kHeight}})
    {
        roll->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*roll);
        WidgetTest::SaveReference(image, "pianoroll_" + std::to_string(w) + ".png");
        // The probe points are given for 320 x 80 and scaled here, so each one falls in the same
        // cell at both sizes.
        const float sx = static_cast<float>(w) / kWidth, sy = static_cast<float>(h) / kHeight;
        // Inside the first note: the steps colour; an empty cell of an odd beat: the light background.
        EXPECT_EQ(GuiTest::Pixel(image, static_cast<int>(60 * sx), static_cast<int>(15 * sy)), 0xFF202020u);
        // Pixel (90, 50) is row 2, step 4, the first step of the second group of four, in a row
        // without notes.
        EXPECT_EQ(GuiTest::Pixel(image, static_cast<int>(90 * sx), static_cast<int>(50 * sy)), 0xFF545454u);
        // Past row 0's track length: the inactive colour; the playhead at step 6 in red.
        EXPECT_EQ(GuiTest::Pixel(image, static_cast<int>(300 * sx), static_cast<int>(10 * sy)), 0xFF404040u);
        EXPECT_EQ(GuiTest::Pixel(image, static_cast<int>(120 * sx), static_cast<int>(50 * sy)), 0xFFFF4040u);
    }
}

} // namespace
