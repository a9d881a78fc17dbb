/*
 * Shows and edits a step sequencer grid in which a cell holds the length of the note starting
 * there, 0 meaning no start, next to two optional grids of per-cell parameters.
 * UpdateViewFromModel copies parameter data into these grids, and Paint draws them. The mouse
 * handlers share a mode number set by UpdateHoverMode: mouseMove picks it, mouseDrag previews or
 * applies the edit, and mouseUp finishes it and pushes the grids back to the parameters. Signals
 * report the edited cell to other controls, and slots let those controls change it.
 */
#include "jucevelmoralib/src/widgets/pianoroll/pianoroll.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/pianoroll";

// Indexed by role number, so the order has to match the role constants used as indices, such as
// kTrackLength.
const std::vector<std::string> kRoleNames = {"IsRunning",         "PositionPointerCurrentStep", "PositionPointerInStep",
                                             "SequencerState",    "SequencerParam1State",       "SequencerParam2State",
                                             "TrackLength",       "SequencerPolyrhythm",        "OnOff"};

// atoi turns text that is not a number into 0. For rows-count and steps-count the constructor then
// refuses that 0.
int AttributeInt(const char* name, const XmlNode* node, const XmlNode* style, int defaultValue)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    return attribute != nullptr ? std::atoi(attribute->value()) : defaultValue;
}

float AttributeFloat(const char* name, const XmlNode* node, const XmlNode* style, float defaultValue)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    return attribute != nullptr ? static_cast<float>(Velmora::AtoF(attribute->value())) : defaultValue;
}

// Leaves the flag untouched when the attribute is absent, so the member's initial value acts as
// the default.
void AttributeBool(const char* name, const XmlNode* node, const XmlNode* style, bool& flag)
{
    if (const XmlAttribute* attribute = GetNodeAttribute(name, node, style))
        flag = XmlTools::ReadBoolAttribute(attribute, "pianoroll");
}

void AttributeColour(const char* name, const XmlNode* node, const XmlNode* style, juce::Colour& colour)
{
    if (const XmlAttribute* attribute = GetNodeAttribute(name, node, style))
        colour = AColour::ParseColour(attribute->value());
}

// Compares exactly, which suits its use: finding out whether a freshly read value differs from the
// one stored for the rows.
bool AllEqual(const std::vector<float>& values, float v)
{
    return std::all_of(values.begin(), values.end(), [v](float x) { return x == v; });
}

// Note 60 gives 60 % 12 = 0 and 60 / 12 - 2 = 3, so "C3". The clamp keeps the range from "C-2" for
// 0 to "G8" for 127.
std::string NoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    note = std::clamp(note, 0, 127);
    return std::string(names[note % 12]) + std::to_string(note / 12 - 2);
}

} // namespace

// The counts are read before construction because the constructor sizes the grids and checks the
// parameters with them. The remaining attributes just override members and are read afterwards.
std::unique_ptr<SmartComponent> PianoRoll::Create(const XmlNode* node, const std::string& name,
                                                  UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const int rows = AttributeInt("rows-count", node, style, 4);
    const int steps = AttributeInt("steps-count", node, style, 32);
    ParamListAttributes attributes(GetParametersAttributes(node, name, context));
    auto roll = std::make_unique<PianoRoll>(name, context.mParamControllerGenerator, std::move(attributes), rows, steps);
    roll->ReadAttributes(node, style);
    return roll;
}

// Throws when the counts or the parameters do not fit together, so the other methods may rely on
// the grid sizes set here.
PianoRoll::PianoRoll(const std::string& name, IParameterControllerGenerator* generator, ParamListAttributes attributes,
                     int rows, int steps)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this,
                                   [&] {
                                       // Runs before the base class is constructed. The built-in
                                       // names go in front, which makes a role constant the index
                                       // of its name even when the description brings roles of its
                                       // own.
                                       attributes.roleNames.insert(attributes.roleNames.begin(), kRoleNames.begin(),
                                                                   kRoleNames.end());
                                       return std::move(attributes);
                                   }())
    , mRows(rows)
    , mSteps(steps)
{
    // Comes before the size computations below, so these work with positive, bounded counts.
    if (rows < 1 || steps < 1 || rows > kMaxCount || steps > kMaxCount)
        throw CException("Piano Roll : rows-count and steps-count must lie in 1.." + std::to_string(kMaxCount) +
                             " (rows-count " + std::to_string(rows) + ", steps-count " + std::to_string(steps) + ")",
                         kSource, __LINE__);
    if (!HasRole(kIsRunning) || !HasRole(kCurrentStep) || !HasRole(kPositionInStep) || !HasRole(kSequencerState))
        throw CException("Piano Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
                         "PositionPointerInStep, SequencerState",
                         kSource, 188);
    // In polyrhythm each row has its own length and play position, so these parameters must be
    // blocks of one 4-byte float per row: 4 rows need 16 bytes. Without this role they may also be
    // plain values that hold for all rows.
    if (HasRole(kPolyrhythm))
    {
        if (!HasRole(kTrackLength))
            throw CException("Piano Roll Polyrhythm : Parameter TrackLength mandatory", kSource, 201);
        const std::uint32_t rowBytes = static_cast<std::uint32_t>(mRows * 4);
        const std::pair<std::size_t, int> perRow[] = {{kTrackLength, 204}, {kCurrentStep, 207}, {kPositionInStep, 210}};
        for (const auto& [role, line] : perRow)
        {
            const void* bytes = nullptr;
            std::uint32_t size = 0;
            RoleController(role)->GetData(bytes, size);
            if (size != rowBytes)
                throw CException("Piano Roll : Parameter " + kRoleNames[role] + " expected size is " +
                                     std::to_string(rowBytes),
                                 kSource, line);
        }
    }
    // A parameter grid whose role is absent keeps size 0, and the other methods test empty() to
    // find out whether it can be used.
    for (std::size_t role : {kSequencerState, kParam1State, kParam2State})
    {
        if (!HasRole(role))
            continue;
        const void* bytes = nullptr;
        std::uint32_t size = 0;
        RoleController(role)->GetData(bytes, size);
        if (size != GridBytes())
            throw CException("Piano Roll : Parameter " + kRoleNames[role] + " expected size is " +
                                 std::to_string(GridBytes()),
                             kSource, 242);
        std::vector<float>& grid = role == kSequencerState ? mNotes : role == kParam1State ? mParam1 : mParam2;
        grid.assign(static_cast<std::size_t>(mRows * mSteps), 0.0f);
    }
    mTrackLength.assign(static_cast<std::size_t>(mRows), static_cast<float>(mSteps));
    // -1 lies outside the grid, so the first step reported, even step 0, counts as a change and is
    // signalled.
    mCurrentStep.assign(static_cast<std::size_t>(mRows), -1.0f);
    mPositionInStep.assign(static_cast<std::size_t>(mRows), 0.0f);

    RegisterSignalInt("CurrentEditedNoteOn", &mNoteOnSignal);
    RegisterSignalDouble("CurrentEditedLength", &mLengthSignal);
    RegisterSignalDouble("CurrentEditedParam1", &mParam1Signal);
    RegisterSignalDouble("CurrentEditedParam2", &mParam2Signal);
    RegisterSignalString("CurrentEditedStepInfo", &mStepInfoSignal);
    RegisterSignalInt("CurrentStepChanged", &mCurrentStepSignal);
    // The numbers 3, 4 and 5 choose length, first parameter and second parameter in
    // SetEditedCellValue.
    RegisterSlotIntFloat("CurrentEditedLengthChanged", [this](int, float v) { SetEditedCellValue(3, v); });
    RegisterSlotIntFloat("CurrentEditedParam1Changed", [this](int, float v) { SetEditedCellValue(4, v); });
    RegisterSlotIntFloat("CurrentEditedParam2Changed", [this](int, float v) { SetEditedCellValue(5, v); });
    RegisterSlotDoubleInt("Param1TrackChanged", [this](double v, int row) { SetParam1OfRow(v, row); });
}

// The slots registered in the constructor capture this. Their tracking is released in the body,
// while the members they use still exist.
PianoRoll::~PianoRoll()
{
    ReleaseSlotTracking();
}

// Attributes that are absent leave the members as they are. The edit flag lets a left click select
// a note, whereas enable-step-edit lets notes be added, removed, moved and resized.
void PianoRoll::ReadAttributes(const XmlNode* node, const XmlNode* style)
{
    AttributeBool("edit", node, style, mEdit);
    AttributeColour("bg-dark", node, style, mColours.dark);
    AttributeColour("bg-light", node, style, mColours.light);
    AttributeColour("col-inactive-color", node, style, mColours.inactive);
    AttributeColour("lines-color", node, style, mColours.lines);
    AttributeColour("steps-color", node, style, mColours.steps);
    AttributeColour("edited-note-color", node, style, mColours.editedNote);
    AttributeColour("track-length-color", node, style, mColours.trackLength);
    AttributeColour("playback-line-color", node, style, mColours.playback);
    AttributeBool("enable-step-edit", node, style, mStepEditing);
    AttributeBool("show-param-in-step", node, style, mParamInStep);
    AttributeBool("show-selected-step", node, style, mKeepSelected);
    AttributeBool("show-param1-as-note", node, style, mParam1AsNote);
    AttributeBool("show-param2-as-velocity", node, style, mParam2AsVelocity);
    AttributeBool("color-key-rows", node, style, mKeyColouredRows);
    mParam1Default = AttributeFloat("param1-default-val", node, style, mParam1Default);
    mParam2Default = AttributeFloat("param2-default-val", node, style, mParam2Default);
    mParam1Sensitivity = AttributeFloat("param1-sensitivity", node, style, mParam1Sensitivity);
    mParam2Sensitivity = AttributeFloat("param2-sensitivity", node, style, mParam2Sensitivity);
}

// Returns null when the role is absent or has no entry. The entry keeps ownership of the
// controller.
IParameterController* PianoRoll::RoleController(std::size_t role)
{
    if (!HasRole(role))
        return nullptr;
    const std::size_t index = GetParamIdxOfRole(role);
    return index < mEntries.size() ? mEntries[index].mController.get() : nullptr;
}

// Returns true when out holds the parameter's current data, whether or not it had to be copied;
// changed tells these two cases apart. On a missing role or a wrong size it returns false and
// leaves out as it was.
bool PianoRoll::ReadFloats(std::size_t role, std::size_t count, std::vector<float>& out, bool& changed)
{
    changed = false;
    IParameterController* controller = RoleController(role);
    if (controller == nullptr)
        return false;
    const void* bytes = nullptr;
    std::uint32_t size = 0;
    controller->GetData(bytes, size);
    if (bytes == nullptr || size != count * 4)
    {
        VLOG_LOC("gui", kLogError, "Piano Roll : data of ", kRoleNames[role], " has ", size, " bytes instead of ",
                 count * 4, ", ignored");
        return false;
    }
    // A bytewise comparison. After SanitiseNotes has cut a length, mNotes differs from the
    // parameter, so the same block is copied and cut again at the next update.
    if (out.size() == count && std::memcmp(out.data(), bytes, size) == 0)
        return true;
    out.resize(count);
    std::memcpy(out.data(), bytes, size);
    changed = true;
    return true;
}

// Makes the lengths whole, not negative and short enough for their row, which the searches and
// loops over notes rely on. With 32 steps, a length of 5.5 at step 30 becomes min(5, 2) = 2, and
// NaN becomes 0. The parameter itself keeps its data until the grids are next pushed.
void PianoRoll::SanitiseNotes()
{
    bool fixed = false;
    for (int r = 0; r < mRows; ++r)
        for (int s = 0; s < mSteps; ++s)
        {
            float& v = mNotes[Index(r, s)];
            float whole = std::isfinite(v) && v > 0.0f ? std::min(std::trunc(v), static_cast<float>(mSteps - s)) : 0.0f;
            if (whole != v)
            {
                fixed = true;
                v = whole;
            }
        }
    if (fixed)
        VLOG_LOC("gui", kLogError, "Piano Roll : note lengths that were not whole or ran past their row were cut");
}

// Goes through all the roles instead of stopping at the first match, so one parameter may serve
// several roles.
void PianoRoll::UpdateViewFromModel(std::uint32_t paramId)
{
    const std::size_t rows = static_cast<std::size_t>(mRows);
    const std::size_t cells = rows * static_cast<std::size_t>(mSteps);
    for (std::size_t role = 0; role < kRoleCount; ++role)
    {
        if (GetParamIdOfRole(role) != static_cast<std::int32_t>(paramId))
            continue;
        IParameterController* controller = RoleController(role);
        if (controller == nullptr)
            continue;
        bool changed = false;
        switch (role)
        {
        case kIsRunning:
            mRunning = controller->GetValue() >= 0.5f;
            break;
        case kOnOff:
            mOn = controller->GetValue() >= 0.5f;
            break;
        case kCurrentStep:
            if (controller->IsDataParam())
            {
                // One signal stands for all rows and carries the step of row 0.
                if (ReadFloats(role, rows, mCurrentStep, changed) && changed)
                    mCurrentStepSignal(static_cast<int>(mCurrentStep[0]));
            }
            else
            {
                // Maps 0..1 to 0..mSteps - 1: with 32 steps, 0.5 gives 15.5, which is stored as it
                // is and signalled as step 15.
                const float g = controller->GetValue() * static_cast<float>(mSteps - 1);
                if (!AllEqual(mCurrentStep, g))
                {
                    std::fill(mCurrentStep.begin(), mCurrentStep.end(), g);
                    mCurrentStepSignal(static_cast<int>(g));
                }
            }
            break;
        case kPositionInStep:
            if (controller->IsDataParam())
                ReadFloats(role, rows, mPositionInStep, changed);
            else if (!AllEqual(mPositionInStep, controller->GetValue()))
                std::fill(mPositionInStep.begin(), mPositionInStep.end(), controller->GetValue());
            break;
        case kSequencerState:
            if (ReadFloats(role, cells, mNotes, changed))
                SanitiseNotes();
            // A drag in progress refers to a note of the old grid, so its cell and offsets are
            // dropped.
            ClearEditState();
            break;
        case kParam1State:
            ReadFloats(role, cells, mParam1, changed);
            break;
        case kParam2State:
            ReadFloats(role, cells, mParam2, changed);
            break;
        case kTrackLength:
            if (controller->IsDataParam())
            {
                if (ReadFloats(role, rows, mTrackLength, changed))
                    for (float& t : mTrackLength)
                        t = std::isfinite(t) ? std::clamp(std::trunc(t), 1.0f, static_cast<float>(mSteps))
                                             : static_cast<float>(mSteps);
            }
            else
            {
                // Index 0 means a track of one step.
                const float t = static_cast<float>(controller->GetDiscreteIndex() + 1);
                if (!AllEqual(mTrackLength, t))
                    std::fill(mTrackLength.begin(), mTrackLength.end(), std::clamp(t, 1.0f, static_cast<float>(mSteps)));
            }
            break;
        case kPolyrhythm:
            mPolyrhythm = controller->GetValue() >= 0.5f;
            if (!mPolyrhythm)
            {
                // Leaving polyrhythm gives all rows the longest length, so 8, 16 and 12 all become
                // 16. This has to happen before the push below, which sends the lengths out.
                const float longest = *std::max_element(mTrackLength.begin(), mTrackLength.end());
                std::fill(mTrackLength.begin(), mTrackLength.end(), longest);
            }
            PushGridsToParameters();
            break;
        default:
            break;
        }
    }
    repaint();
}

// Row -1 means that no cell is being edited, which the drag and release handlers test. The hovered
// and selected cells are separate and stay.
void PianoRoll::ClearEditState()
{
    mEditedRow = mEditedStep = -1;
    mStepDelta = mEndDelta = mRowDelta = 0;
    mLengthAtPress = mEditedLength = 0.0f;
}

// Also puts the parameters back to their defaults, so a note placed here later does not inherit
// old values. The caller must pass a cell inside the grid.
void PianoRoll::EmptyCell(int row, int step)
{
    mNotes[Index(row, step)] = 0.0f;
    if (!mParam1.empty())
        mParam1[Index(row, step)] = mParam1Default;
    if (!mParam2.empty())
        mParam2[Index(row, step)] = mParam2Default;
}

// Walks left until it meets a note long enough to reach the step. A note at 4 with length 3 covers
// 6, as 6 - 4 < 3, but not 7. Returns -1 for a free cell and for a position outside the grid.
int PianoRoll::FindNoteStart(int row, int step) const
{
    if (!Inside(row, step))
        return -1;
    for (int i = step; i >= 0; --i)
    {
        const float v = mNotes[Index(row, i)];
        if (v != 0.0f && step - i < static_cast<int>(v))
            return i;
    }
    return -1;
}

// A cell already covered by a note is left alone and still counts as success. The new note is one
// step long, and the edit length follows so that the outline matches it.
bool PianoRoll::AddNote(int row, int step)
{
    if (!Inside(row, step))
        return false;
    if (FindNoteStart(row, step) >= 0)
        return true;
    mNotes[Index(row, step)] = 1.0f;
    if (!mParam1.empty())
        mParam1[Index(row, step)] = mParam1Default;
    if (!mParam2.empty())
        mParam2[Index(row, step)] = mParam2Default;
    mLengthAtPress = mEditedLength = 1.0f;
    return true;
}

// Works on the whole note from any cell it covers. Without step editing the note stays and just
// the parameters at its start return to their defaults.
bool PianoRoll::ClearNoteAt(int row, int step)
{
    if (!Inside(row, step))
        return false;
    const int n = FindNoteStart(row, step);
    if (n < 0)
        return true;
    if (mStepEditing)
        mNotes[Index(row, n)] = 0.0f;
    if (!mParam1.empty())
        mParam1[Index(row, n)] = mParam1Default;
    if (!mParam2.empty())
        mParam2[Index(row, n)] = mParam2Default;
    return true;
}

// Moves the start while the end stays in place. A note at 8 with length 4 dragged to 10 gets
// length 2; dragged to 6 it gets length 6. A start at or past the old end changes nothing.
bool PianoRoll::MoveNoteStart(int row, int from, int to)
{
    if (!Inside(row, from) || !Inside(row, to) || from == to || FindNoteStart(row, from) != from)
        return false;
    const float length = mNotes[Index(row, from)];
    // Saved first, because the loops below reset the cell they come from.
    const float p1 = mParam1.empty() ? 0.0f : mParam1[Index(row, from)];
    const float p2 = mParam2.empty() ? 0.0f : mParam2[Index(row, from)];
    float newLength = 0.0f;
    if (to > from)
    {
        newLength = length - static_cast<float>(to - from);
        if (newLength <= 0.0f)
            return true;
        for (int s = from; s < to; ++s)
            EmptyCell(row, s);
    }
    else
    {
        newLength = length + static_cast<float>(from - to);
        // Clears the cells the note now grows over, including any notes that started there.
        for (int s = to + 1; s <= from; ++s)
            EmptyCell(row, s);
    }
    mNotes[Index(row, to)] = newLength;
    if (!mParam1.empty())
        mParam1[Index(row, to)] = p1;
    if (!mParam2.empty())
        mParam2[Index(row, to)] = p2;
    // The selection follows the note if it was the hovered one. The test needs the old hovered
    // cell, so it must come before the update below.
    if (mSelectedRow == mHoveredRow && mSelectedStep == mHoveredStep)
        mSelectedStep = to;
    mHoveredRow = row;
    mHoveredStep = to;
    return true;
}

// The end is the last cell covered, so start 4 and end 7 give length 4. Other notes that start in
// between are removed.
bool PianoRoll::SetNoteEnd(int row, int start, int end)
{
    if (!Inside(row, start) || !Inside(row, end) || end < start || FindNoteStart(row, start) < 0)
        return false;
    for (int s = start + 1; s <= end; ++s)
        EmptyCell(row, s);
    mNotes[Index(row, start)] = static_cast<float>(end - start + 1);
    return true;
}

// With copy the source cell is not cleared first. A note that would run past the row is not moved
// at all: with 32 steps and length 4 the last possible start is 28.
bool PianoRoll::MoveNote(int row, int step, int row2, int step2, bool copy)
{
    if (!Inside(row, step) || !Inside(row2, step2) || (row == row2 && step == step2))
        return false;
    if (FindNoteStart(row, step) != step)
        return true;
    const float length = mNotes[Index(row, step)];
    const int span = static_cast<int>(length);
    if (step2 + span - 1 > mSteps - 1)
        return true;
    // A different note covering the target start is removed as a whole, not shortened. The
    // exception is the moved note itself, which covers the target when it shifts right by less
    // than its length.
    const int other = FindNoteStart(row2, step2);
    if (other >= 0 && !(row2 == row && other == step))
        mNotes[Index(row2, other)] = 0.0f;
    // Read before anything is written, since the target span may overlap the source.
    const float p1 = mParam1.empty() ? 0.0f : mParam1[Index(row, step)];
    const float p2 = mParam2.empty() ? 0.0f : mParam2[Index(row, step)];
    if (!copy)
        mNotes[Index(row, step)] = 0.0f;
    mNotes[Index(row2, step2)] = length;
    for (int s = step2; s < step2 + span; ++s)
    {
        if (!mParam1.empty())
            mParam1[Index(row2, s)] = p1;
        if (!mParam2.empty())
            mParam2[Index(row2, s)] = p2;
        // Other starts inside the target span are cleared, as the moved note now covers their
        // cells.
        if (s > step2)
            mNotes[Index(row2, s)] = 0.0f;
    }
    if (mSelectedRow == mHoveredRow && mSelectedStep == mHoveredStep)
    {
        mSelectedRow = row2;
        mSelectedStep = step2;
    }
    mHoveredRow = row2;
    mHoveredStep = step2;
    return true;
}

// Accepts 0 and raises it to 1, while -1, which the drag handler passes for a position outside, is
// refused. Without polyrhythm the length applies to all rows.
bool PianoRoll::SetTrackLength(int row, int length)
{
    if (row < 0 || row >= mRows || length < 0 || length > mSteps)
        return false;
    // A track plays at least one step: 0 would be written to the engine as a negative value.
    length = std::max(length, 1);
    if (mPolyrhythm)
        mTrackLength[static_cast<std::size_t>(row)] = static_cast<float>(length);
    else
        std::fill(mTrackLength.begin(), mTrackLength.end(), static_cast<float>(length));
    VLOG("gui", kLogDebug, "[PianoRoll Row ", row, "]: Moving Track Length to ", length);
    return true;
}

// The delta counts from the start of the drag, so it is added to the value held then and not to
// the last result. From 0.5, deltas of 0.2 and then 0.3 give 0.7 and then 0.8.
bool PianoRoll::AdjustParam(std::vector<float>& grid, float& origin, int row, int step, float delta)
{
    if (!Inside(row, step) || grid.empty())
        return false;
    // A negative origin means that this drag has not taken its starting value yet; mouseUp sets it
    // back to -1.
    if (origin < 0.0f)
        origin = grid[Index(row, step)];
    const float value = std::clamp(origin + delta, 0.0f, 1.0f);
    // Covers every cell of the note. On a cell where no note starts the length is 0 and nothing is
    // written.
    const int end = std::min(step + static_cast<int>(mNotes[Index(row, step)]), mSteps);
    for (int s = step; s < end; ++s)
        grid[Index(row, s)] = value;
    repaint();
    return true;
}

bool PianoRoll::AdjustParam1(int row, int step, float delta)
{
    return AdjustParam(mParam1, mParam1Origin, row, step, delta);
}

bool PianoRoll::AdjustParam2(int row, int step, float delta)
{
    return AdjustParam(mParam2, mParam2Origin, row, step, delta);
}

// Acts on the selected note, or on the hovered cell if there is no selection, and does nothing if
// there is neither. The result is sent to the parameter at once, not on mouse release.
void PianoRoll::SetEditedCellValue(int kind, float value)
{
    const int row = mSelectedRow >= 0 ? mSelectedRow : mHoveredRow;
    const int step = mSelectedRow >= 0 ? mSelectedStep : mHoveredStep;
    if (!Inside(row, step))
        return;
    if (kind == 3)
    {
        // Whole steps that end inside the row.
        const float raw = static_cast<float>(mSteps) * value;
        // The value is a fraction of the row: 0.25 of 32 steps is 8, cut to 2 if the note starts
        // at step 30. A result of 0 removes the note.
        const float length =
            std::isfinite(raw) ? std::clamp(std::round(raw), 0.0f, static_cast<float>(mSteps - step)) : 0.0f;
        mNotes[Index(row, step)] = length;
        mLengthAtPress = mEditedLength = length;
        RoleController(kSequencerState)->SetData(mNotes.data(), GridBytes(), false);
    }
    else
    {
        std::vector<float>& grid = kind == 4 ? mParam1 : mParam2;
        IParameterController* controller = RoleController(kind == 4 ? kParam1State : kParam2State);
        // Without the role or its grid the request is ignored.
        if (controller != nullptr && !grid.empty())
        {
            grid[Index(row, step)] = value;
            controller->SetData(grid.data(), GridBytes(), false);
        }
    }
    repaint();
}

// Writes the value to the whole row, including cells without a note, so notes added there by other
// means than AddNote find it too. A row outside the grid is logged and ignored.
void PianoRoll::SetParam1OfRow(double value, int row)
{
    IParameterController* controller = RoleController(kParam1State);
    if (controller == nullptr || mParam1.empty())
        return;
    if (row < 0 || row >= mRows)
    {
        VLOG_LOC("gui", kLogError, "Piano Roll : Param1TrackChanged for row ", row, " outside 0..", mRows - 1,
                 ", ignored");
        return;
    }
    for (int s = 0; s < mSteps; ++s)
        mParam1[Index(row, s)] = static_cast<float>(value);
    controller->SetData(mParam1.data(), GridBytes(), false);
}

// Writes the view's grids to the parameters; used at the end of a mouse gesture and after a
// polyrhythm update. The constructor insists on the sequencer state role, while the others are
// optional and tested.
void PianoRoll::PushGridsToParameters()
{
    RoleController(kSequencerState)->SetData(mNotes.data(), GridBytes(), false);
    if (IParameterController* c = RoleController(kParam1State))
        c->SetData(mParam1.data(), GridBytes(), false);
    if (IParameterController* c = RoleController(kParam2State))
        c->SetData(mParam2.data(), GridBytes(), false);
    if (IParameterController* c = RoleController(kTrackLength))
    {
        if (c->IsDataParam())
            c->SetData(mTrackLength.data(), static_cast<std::uint32_t>(mRows * 4), false);
        else
            c->SetValue(mSteps > 1 ? (std::max(mTrackLength[0], 1.0f) - 1.0f) / static_cast<float>(mSteps - 1) : 0.0f,
                        false);
    }
}

// Reports the cell the drag points at. With no edited cell the -1 values are clamped, so cell
// [0,0] is reported.
void PianoRoll::SendEditedNoteInfo()
{
    const int row = std::clamp(mEditedRow + mRowDelta, 0, mRows - 1);
    const int step = std::clamp(mEditedStep + mStepDelta, 0, mSteps - 1);
    char info[32];
    std::snprintf(info, sizeof info, "[%d,%d]", row, step);
    mStepInfoSignal(info);
    const float v = mNotes[Index(row, step)];
    // An empty cell sends just the note-off, so listeners keep their last length and parameter
    // values.
    if (!(v > 0.0f))
    {
        mNoteOnSignal(0);
        return;
    }
    mNoteOnSignal(1);
    // Sent as a fraction of the row, the same scale SetEditedCellValue takes: 8 of 32 steps is
    // 0.25.
    mLengthSignal(static_cast<double>(v) / mSteps);
    if (!mParam1.empty())
        mParam1Signal(mParam1[Index(row, step)]);
    if (!mParam2.empty())
        mParam2Signal(mParam2[Index(row, step)]);
}

void PianoRoll::OpenComponent(const std::string& text)
{
    SmartComponent::OpenComponent(text);
    // Gives the connected controls their first values once the base class has opened.
    SendEditedNoteInfo();
}

// With a width of 640 and 32 steps, x 50 gives 2.5 and so step 2. Positions past the right or
// bottom edge give numbers beyond the grid, so callers have to check the result with Inside.
void PianoRoll::CellAt(float x, float y, int& row, int& step) const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // floor keeps a point just above the panel at -1, where a plain cast would turn -0.5 into row
    // 0.
    row = h > 0.0f ? static_cast<int>(std::floor(y / h * static_cast<float>(mRows))) : -1;
    step = w > 0.0f ? static_cast<int>(std::floor(x / w * static_cast<float>(mSteps))) : -1;
    if (row < 0 || step < 0)
        row = step = -1;
}

// Chooses what a press at this point will do: 0 nothing or add, 1 drag the start, 2 drag the end,
// 3 move, 4 track length, 5 and 6 the two parameters. The order of the tests sets the priority
// where zones overlap.
void PianoRoll::UpdateHoverMode(const juce::MouseEvent& event)
{
    const float x = event.position.x;
    const float y = event.position.y;
    int row = 0, step = 0;
    CellAt(x, y, row, step);
    const int n = FindNoteStart(row, step);
    mHoveredRow = row;
    // Snaps to the start of the note under the pointer, so the whole note counts as one hovered
    // item.
    mHoveredStep = n >= 0 ? n : step;
    const float sw = static_cast<float>(getWidth()) / static_cast<float>(mSteps);
    const float rh = static_cast<float>(getHeight()) / static_cast<float>(mRows);
    const bool shift = event.mods.isShiftDown();
    if (HasRole(kTrackLength) && row >= 0 && row < mRows)
    {
        const float t = mTrackLength[static_cast<std::size_t>(row)];
        // A third of a cell on both sides of the track's end. With cells of 20 pixels and length
        // 16, x from about 313 to 327 grabs it, even over a note.
        if (t * sw - sw / 3.0f < x && x < (t + 1.0f / 3.0f) * sw)
        {
            mMode = 4;
            return;
        }
    }
    if (n < 0)
    {
        mMode = 0;
        return;
    }
    if (!mStepEditing)
    {
        // Notes cannot be reshaped here, so their whole area adjusts a parameter, with shift
        // choosing the second one.
        mMode = HasRole(kParam2State) && shift ? 6 : HasRole(kParam1State) ? 5 : 0;
        return;
    }
    // The last cell covered: start 4 and length 3 give 6, so the right edge lies at 7 cells.
    const int last = static_cast<int>(static_cast<float>(n) + mNotes[Index(row, n)] - 1.0f);
    const float e = static_cast<float>(last + 1) * sw;
    const float top = static_cast<float>(row) * rh;
    // The outer thirds of the first and last cell are the resize zones. On a note of one step both
    // lie in the same cell, and its middle third is left for the modes tested further down.
    if (step == n && static_cast<float>(n) * sw < x && x < static_cast<float>(n) * sw + sw / 3.0f)
        mMode = 1;
    else if (step == last && e - sw / 3.0f < x && x < e)
        mMode = 2;
    else if (top <= y && y < top + rh / 4.0f && (HasRole(kParam1State) || HasRole(kParam2State)))
    {
        if (HasRole(kParam2State) && shift)
            mMode = 6;
        else if (HasRole(kParam1State))
            mMode = 5;
    }
    else
        mMode = 3;
}

void PianoRoll::mouseMove(const juce::MouseEvent& event)
{
    const int row = mHoveredRow, step = mHoveredStep;
    UpdateHoverMode(event);
    // Indexed by mMode, so the order follows the mode numbers; both parameter modes share the
    // up-down cursor.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::NormalCursor,          juce::MouseCursor::LeftEdgeResizeCursor,
        juce::MouseCursor::RightEdgeResizeCursor, juce::MouseCursor::UpDownLeftRightResizeCursor,
        juce::MouseCursor::LeftRightResizeCursor, juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::UpDownResizeCursor};
    setMouseCursor(cursors[mMode]);
    if (mMode != 0 && (row != mHoveredRow || step != mHoveredStep))
        SendEditedNoteInfo();
}

// Keeps the mode found by the last mouse move and records the cell and the length that the drag
// offsets are measured from.
void PianoRoll::mouseDown(const juce::MouseEvent& event)
{
    ClearEditState();
    SmartComponent::mouseDown(event);
    int row = 0, step = 0;
    CellAt(event.position.x, event.position.y, row, step);
    // A press outside leaves the edited row at -1, so the drag and release that follow find
    // nothing to edit.
    if (!Inside(row, step))
        return;
    const int n = FindNoteStart(row, step);
    mEditedRow = row;
    // A press anywhere on a note edits it from its start; on a free cell the length below is 0.
    mEditedStep = n >= 0 ? n : step;
    mLengthAtPress = mEditedLength = mNotes[Index(mEditedRow, mEditedStep)];
}

void PianoRoll::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    int row = 0, step = 0;
    CellAt(event.position.x, event.position.y, row, step);
    const bool inside = Inside(row, step);
    // The parameter modes use just the vertical distance, so they go on when the pointer leaves
    // the panel.
    if (!inside && mMode != 5 && mMode != 6)
        return;
    if (event.mods.isLeftButtonDown())
    {
        if (mEditedRow < 0)
            return;
        // Dragging something other than the selected note drops the selection.
        if (mSelectedRow != mHoveredRow || mSelectedStep != mHoveredStep)
            mSelectedRow = mSelectedStep = -1;
        // Modes 1 to 3 change offsets for the outline and leave the grid alone until mouseUp.
        // Modes 4 to 6 write their values right away.
        switch (mMode)
        {
        case 1:
        {
            // Keeps at least one step. A note at 8 with length 4 dragged to 10 gives d = 2 and
            // length 2; at 13, d would be 5 and is held at 3, leaving length 1.
            int d = step - mEditedStep;
            if (mLengthAtPress - static_cast<float>(d) < 1.0f)
                d = static_cast<int>(mLengthAtPress) - 1;
            mStepDelta = d;
            mEditedLength = std::max(mLengthAtPress - static_cast<float>(d), 1.0f);
            repaint();
            break;
        }
        case 2:
        {
            const int room = mSteps - mEditedStep - 1;
            // For a note at 8 with length 4 and the pointer on 14, d = 14 - 4 - 8 + 1 = 3, so the
            // length becomes 7 and the last cell is 14. A pointer left of the start ends in length
            // 1.
            const int d = std::min(step - static_cast<int>(mLengthAtPress) - mEditedStep + 1, room);
            mEndDelta = d;
            mEditedLength = std::max(static_cast<float>(d) + mLengthAtPress, 1.0f);
            repaint();
            break;
        }
        case 3:
        {
            int r0 = 0, s0 = 0;
            const juce::Point<int> down = event.getMouseDownPosition();
            // The offset is taken from the cell that was grabbed, so a note held by its middle
            // does not jump to put its start under the pointer.
            CellAt(static_cast<float>(down.x), static_cast<float>(down.y), r0, s0);
            const int low = -mEditedStep;
            const int high = mSteps - (mEditedStep + static_cast<int>(mLengthAtPress));
            // Keeps the note inside its row: start 8, length 4 and 32 steps allow -8 to 20. The
            // inner max is there because clamp needs its lower bound not to exceed the upper one.
            mStepDelta = std::clamp(step - s0, low, std::max(low, high));
            mRowDelta = row - r0;
            repaint();
            break;
        }
        case 4:
        {
            const float w = static_cast<float>(getWidth());
            // Half a cell is added to pick the nearest grid line: at 20 pixels per cell, x 165
            // gives length 8 and x 172 gives 9.
            int s = static_cast<int>((static_cast<float>(getWidth() / mSteps) * 0.5f + event.position.x) / w *
                                     static_cast<float>(mSteps));
            if (row < 0 || s < 0)
                s = -1;
            SetTrackLength(mEditedRow, s);
            repaint();
            break;
        }
        case 5:
        case 6:
        {
            // The distance from the press, not from the last event, as AdjustParam expects. It is
            // negated below because y grows downwards, so dragging up raises the value.
            const int m = juce::roundToInt(event.position.y - event.mouseDownPosition.y);
            if (mMode == 5)
                AdjustParam1(mEditedRow, mEditedStep, -static_cast<float>(m) * mParam1Sensitivity);
            else
                AdjustParam2(mEditedRow, mEditedStep, -static_cast<float>(m) * mParam2Sensitivity);
            break;
        }
        default:
            break;
        }
        SendEditedNoteInfo();
    }
    else if (event.mods.isRightButtonDown())
    {
        // Holding the right button clears the notes the pointer passes over.
        if (ClearNoteAt(row, step))
            repaint();
    }
}

// Applies the previewed drag first, then adds, selects or deletes, and finally pushes the grids
// and resets the mode. The offsets must still be set when the drag is applied, so the state is
// cleared after that.
void PianoRoll::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (mEditedRow >= 0)
    {
        switch (mMode)
        {
        case 1:
            MoveNoteStart(mEditedRow, mEditedStep, mEditedStep + mStepDelta);
            break;
        case 2:
            // Turns the length into the last cell covered: start 8 and length 7 give 14.
            SetNoteEnd(mEditedRow, mEditedStep, mEditedStep + static_cast<int>(mEditedLength) - 1);
            break;
        case 3:
            // Holding Alt at release leaves the source note in place.
            MoveNote(mEditedRow, mEditedStep, std::min(mEditedRow + mRowDelta, mRows - 1), mEditedStep + mStepDelta,
                     event.mods.isAltDown());
            break;
        default:
            break;
        }
        // In JUCE the modifiers of a mouse-up still name the button that was released, so left and
        // right can be told apart here.
        if (event.mods.isLeftButtonDown())
        {
            // Mode 0 means that the pointer grabbed neither a note nor a track end, so a click
            // adds a note.
            if (mStepEditing && mMode == 0)
                AddNote(mEditedRow, mEditedStep);
            if (mEdit)
            {
                const int n = FindNoteStart(mEditedRow, mEditedStep);
                mSelectedRow = n >= 0 ? mEditedRow : -1;
                mSelectedStep = n;
            }
        }
        else if (event.mods.isRightButtonDown() && mStepEditing)
        {
            ClearNoteAt(mEditedRow, mEditedStep);
            // The selection and the edit state would otherwise refer to a note that has been
            // removed.
            mSelectedRow = mSelectedStep = -1;
            ClearEditState();
        }
    }
    if (!mKeepSelected)
        ClearEditState();
    mHoveredRow = mHoveredStep = -1;
    // Makes the next parameter drag take a fresh starting value.
    mParam1Origin = mParam2Origin = -1.0f;
    PushGridsToParameters();
    SendEditedNoteInfo();
    repaint();
    // Stays at 0 until the next mouse move picks a mode again.
    mMode = 0;
}

// Needs the first parameter's grid and controller, so Paint calls it just when that grid is
// filled. The label is a note name at the top left or the parameter's rounded value in the centre.
std::string PianoRoll::NoteLabel(int row, int step, bool& drawn, bool& centred)
{
    drawn = true;
    centred = true;
    const float p1 = mParam1[Index(row, step)];
    if (mParam1AsNote)
    {
        centred = false;
        // A value of 0.5 gives 63.5, rounded to 64 and so "E3". A value that is not finite counts
        // as 0.
        const float scaled = std::isfinite(p1) ? p1 * 127.0f : 0.0f;
        return NoteName(static_cast<int>(std::round(std::clamp(scaled, 0.0f, 127.0f))));
    }
    IParameterController* controller = RoleController(kParam1State);
    const MappingTools::Mapping& mapping = controller->GetMapping();
    const double shown = mapping.NormalizedToValue(p1);
    // Limited before rounding, because lround has no defined result for values that do not fit a
    // long.
    const long rounded = std::isfinite(shown) ? std::lround(std::clamp(shown, -1e9, 1e9)) : 0;
    // A value that rounds to 0 hides the whole note in Paint, not just its label.
    if (rounded == 0)
        drawn = false;
    return std::to_string(rounded);
}

void PianoRoll::PaintNote(juce::Graphics& g, int row, int step, float length, const std::string& label, bool centred,
                          float factor)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float sw = w / static_cast<float>(mSteps), rh = h / static_cast<float>(mRows);
    juce::Colour colour = mColours.steps;
    // The factor becomes the opacity, 0.5 giving 127. The cast selects the withAlpha overload that
    // takes 0..255; a float would be read as 0..1.
    if (mParam2AsVelocity)
        colour = colour.withAlpha(static_cast<juce::uint8>(
            factor <= 0.0f ? 0 : factor >= 1.0f ? 255 : static_cast<int>(factor * 255.996f)));
    // Small margins keep neighbouring notes apart: with cells of 20 pixels, length 3 is drawn 2.95
    // * 20 = 59 pixels wide.
    const juce::Rectangle<float> area(w / static_cast<float>(mSteps) * static_cast<float>(step),
                                      h / static_cast<float>(mRows) * static_cast<float>(row) + rh * 0.025f,
                                      (length - 0.05f) * sw, rh * 0.95f);
    g.setColour(colour);
    g.fillRect(area);
    if (!label.empty())
    {
        g.setColour(GetTextColour());
        g.drawText(label,
                   juce::Rectangle<int>(static_cast<int>(sw * 0.1f + area.getX()), static_cast<int>(area.getY()),
                                        static_cast<int>(area.getWidth() * 0.8f), static_cast<int>(area.getHeight())),
                   centred ? juce::Justification::centred : juce::Justification::topLeft, true);
    }
}

// Paints in layers, later ones over earlier ones: background, grid lines, notes, edit outline,
// then per row the track end, the shaded rest and the play line, and finally the shade for the off
// state.
void PianoRoll::Paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float sw = w / static_cast<float>(mSteps), rh = h / static_cast<float>(mRows);
    // Bands of four steps alternate between two colours. With fewer than four steps there is no
    // band, and the division below would be by zero.
    if (mSteps >= 4)
    {
        const float beat = w / static_cast<float>(mSteps / 4);
        for (int b = 0; b < mSteps / 4; ++b)
            for (int j = 0; j < mRows; ++j)
            {
                juce::Colour colour = b % 2 == 0 ? mColours.dark : mColours.light;
                // Rows count downwards from B, so row 0 is 11 and row 11 is C. The listed numbers
                // are the black keys, whose rows are darkened.
                const int pitch = 11 - (j % 12);
                if (mKeyColouredRows && (pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10))
                    colour = juce::Colour(static_cast<juce::uint8>(colour.getRed() * 0.8333333),
                                          static_cast<juce::uint8>(colour.getGreen() * 0.8333333),
                                          static_cast<juce::uint8>(colour.getBlue() * 0.8333333), colour.getAlpha());
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(static_cast<float>(b) * beat, static_cast<float>(j) * rh, beat, rh));
            }
    }
    g.setColour(mColours.lines);
    for (int i = 0; i < mSteps && h > 0.0f; ++i)
        g.fillRect(static_cast<int>(w / static_cast<float>(mSteps) * static_cast<float>(i) + 0.5f), 0, 1, getHeight());
    for (int i = 0; i < mRows && w > 0.0f; ++i)
        g.fillRect(0, static_cast<int>(h / static_cast<float>(mRows) * static_cast<float>(i) + 0.5f), getWidth(), 1);

    const bool labels = mParamInStep && !mParam1.empty();
    for (int r = 0; r < mRows; ++r)
        for (int s = 0; s < mSteps; ++s)
        {
            const float v = mNotes[Index(r, s)];
            if (!(v > 0.0f))
                continue;
            std::string label;
            bool centred = true;
            if (labels)
            {
                bool drawn = true;
                label = NoteLabel(r, s, drawn, centred);
                if (!drawn)
                    continue;
            }
            // Without a second parameter notes are drawn at full strength.
            const float factor = mParam2.empty() ? 1.0f : mParam2[Index(r, s)];
            PaintNote(g, r, s, v, label, centred, factor);
        }
    // Previews a drag at its target cell while the grid still holds the note at its old place.
    if (mStepEditing && mEditedLength > 0.0f && mEditedRow >= 0)
    {
        const int r = std::clamp(mEditedRow + mRowDelta, 0, mRows - 1);
        const int c = std::clamp(mEditedStep + mStepDelta, 0, mSteps - 1);
        g.setColour(mColours.editedNote);
        g.drawRect(juce::Rectangle<float>(static_cast<float>(c) * w / static_cast<float>(mSteps),
                                          static_cast<float>(r) * h / static_cast<float>(mRows) + rh * 0.025f,
                                          (mEditedLength - 0.05f) * sw, rh * 0.95f),
                   1.0f);
    }
    for (int i = 0; i < mRows; ++i)
    {
        const int o = static_cast<int>(sw * mTrackLength[static_cast<std::size_t>(i)]);
        // A full-length track ends exactly at the panel's right edge, so its line moves one pixel
        // left to stay visible.
        const int t = o == getWidth() ? o - 1 : o;
        const int top = static_cast<int>(static_cast<float>(i) * rh);
        // Taking the difference of two truncated edges lets rows meet without gaps: rows 12.5
        // pixels high start at 0, 12, 25 and 37.
        const int height = static_cast<int>(static_cast<float>(i + 1) * rh) - top;
        g.setColour(mColours.trackLength);
        g.fillRect(t, top, 1, height);
        g.setColour(mColours.inactive);
        g.fillRect(t + 1, top, getWidth() - t - 1, height);
        if (mRunning)
        {
            // Step 4 at position 0.5 with cells of 20 pixels gives 80 + 10 = 90. The initial step
            // of -1 puts the line left of the panel, out of sight.
            const int x = static_cast<int>(w / static_cast<float>(mSteps) * mCurrentStep[static_cast<std::size_t>(i)] +
                                           0.5f) +
                          static_cast<int>(sw * mPositionInStep[static_cast<std::size_t>(i)]);
            g.setColour(mColours.playback);
            g.fillRect(x, top, 1, height);
        }
    }
    // Comes last so that the inactive colour lies over the whole panel, notes and play line
    // included.
    if (!mOn)
    {
        g.setColour(mColours.inactive);
        g.fillRect(getLocalBounds());
    }
}

} // namespace Velmora::JuceVelmoraLib
