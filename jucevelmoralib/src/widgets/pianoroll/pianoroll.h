#pragma once

// The editor and display of a step sequence: a grid of rows by steps in which each note starts at
// a cell and lasts whole steps, with two values per note, a track length per row and a playhead
// per row. The grids live in data parameters; the roll edits a copy and writes it back on release.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolledwithparamlist.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class PianoRoll : public SmartComponent, public DirovirarizOV::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kIsRunning,
        kCurrentStep,
        kPositionInStep,
        kSequencerState,
        kParam1State,
        kParam2State,
        kTrackLength,
        kPolyrhythm,
        kOnOff,
        kRoleCount
    };
    // Largest row and step count: keeps a grid's byte size far inside 32 bits.
    static constexpr int kMaxCount = 4096;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Throws CException for missing required roles, grids of the wrong size and counts outside 1..kMaxCount.
    PianoRoll(const std::string& name, IParameterControllerGenerator* generator,
              DirovirarizOV::ParamListAttributes attributes, int rows, int steps);
    ~PianoRoll() override;

    // Reads the colour, flag and float attributes of the element (after construction).
    void ReadAttributes(const XmlNode* node, const XmlNode* style);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;
    void OpenComponent(const std::string& text) override;

    // ---- grid operations; false for a cell outside the grid ----
    // The start step of the note covering the cell, -1 when none.
    int FindNoteStart(int row, int step) const;
    bool AddNote(int row, int step);
    bool ClearNoteAt(int row, int step);
    bool MoveNoteStart(int row, int from, int to);
    bool SetNoteEnd(int row, int start, int end);
    bool MoveNote(int row, int step, int row2, int step2, bool copy);
    // Lengths above the step count are refused; 0 keeps one step.
    bool SetTrackLength(int row, int length);
    bool AdjustParam1(int row, int step, float delta);
    bool AdjustParam2(int row, int step, float delta);
    // Kind 3 note grid (value x steps, rounded and kept inside the row), 4 param1, 5 param2.
    void SetEditedCellValue(int kind, float value);
    void SetParam1OfRow(double value, int row);
    void PushGridsToParameters();
    void SendEditedNoteInfo();

    int GetRows() const { return mRows; }
    int GetSteps() const { return mSteps; }
    float GetCell(int row, int step) const { return mNotes[Index(row, step)]; }
    float GetParam1(int row, int step) const { return mParam1.empty() ? 0.0f : mParam1[Index(row, step)]; }
    float GetParam2(int row, int step) const { return mParam2.empty() ? 0.0f : mParam2[Index(row, step)]; }
    float GetTrackLength(int row) const { return mTrackLength[static_cast<std::size_t>(row)]; }
    float GetCurrentStep(int row) const { return mCurrentStep[static_cast<std::size_t>(row)]; }
    int GetDragMode() const { return mMode; }
    bool IsPolyrhythm() const { return mPolyrhythm; }
    bool IsOn() const { return mOn; }
    bool IsRunning() const { return mRunning; }

    struct Colours
    {
        juce::Colour dark{0xFF4C4C4C}, light{0xFF545454}, inactive{0xFF404040}, lines{0xFF404040},
            steps{0xFF202020}, editedNote{0xFFFFFFFF}, trackLength{0xFFFFFFFF}, playback{0xFFFF4040};
    };

private:
    std::size_t Index(int row, int step) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(mSteps) + static_cast<std::size_t>(step);
    }
    bool Inside(int row, int step) const { return row >= 0 && row < mRows && step >= 0 && step < mSteps; }
    IParameterController* RoleController(std::size_t role);
    std::uint32_t GridBytes() const { return static_cast<std::uint32_t>(mRows * mSteps * 4); }
    // Copies a data parameter of exactly count floats; false (logged) for another size.
    bool ReadFloats(std::size_t role, std::size_t count, std::vector<float>& out, bool& changed);
    void SanitiseNotes();
    void EmptyCell(int row, int step);
    void ClearEditState();
    void UpdateHoverMode(const juce::MouseEvent& event);
    void CellAt(float x, float y, int& row, int& step) const;
    bool AdjustParam(std::vector<float>& grid, float& origin, int row, int step, float delta);
    void PaintNote(juce::Graphics& g, int row, int step, float length, const std::string& label, bool centred,
                   float factor);
    std::string NoteLabel(int row, int step, bool& drawn, bool& centred);

    int mRows;
    int mSteps;
    bool mEdit = false;
    std::vector<float> mNotes, mParam1, mParam2;
    std::vector<float> mTrackLength, mCurrentStep, mPositionInStep;

    int mEditedRow = -1, mEditedStep = -1;
    int mStepDelta = 0, mEndDelta = 0, mRowDelta = 0;
    float mLengthAtPress = 0.0f, mEditedLength = 0.0f;
    int mSelectedRow = -1, mSelectedStep = -1;
    int mHoveredRow = -1, mHoveredStep = -1;
    float mParam1Origin = -1.0f, mParam2Origin = -1.0f;
    int mMode = 0;

    bool mPolyrhythm = false, mOn = true, mRunning = false;
    bool mStepEditing = true, mParamInStep = false, mKeepSelected = true;
    bool mParam1AsNote = false, mParam2AsVelocity = false, mKeyColouredRows = false;
    float mParam1Default = 0.0f, mParam2Default = 0.0f;
    float mParam1Sensitivity = 0.004f, mParam2Sensitivity = 0.004f;
    Colours mColours;

    DirovirarizOV::SignalInt mNoteOnSignal;
    DirovirarizOV::SignalDouble mLengthSignal;
    DirovirarizOV::SignalDouble mParam1Signal;
    DirovirarizOV::SignalDouble mParam2Signal;
    DirovirarizOV::SignalString mStepInfoSignal;
    DirovirarizOV::SignalInt mCurrentStepSignal;

public:
    Colours& GetColours() { return mColours; }
};

} // namespace Velmora::JuceVelmoraLib
