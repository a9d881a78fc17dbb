#pragma once

// The legacy velocity curve editor: a curve of draggable points bound to engine parameters
// (a point count and one x, y pair per point) that also shows the velocity of each incoming
// note as a vertical line under the curve, fading out over 1.2 s. Mouse edits and curve loads
// write the parameters inside one edit gesture.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedbasiccurveeditor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor, public IViewControlled, public juce::Timer
{
public:
    static constexpr int kNotes = 128;
    static constexpr int kFadeTicks = 20;
    static constexpr int kFadeIntervalMs = 60;

    using CurvePoints = std::vector<std::pair<float, float>>;

    // Factory of "velocitycurveeditor" in the legacy editors' builds.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // ids: 128 note parameters, the point-count parameter, then x, y pairs.
    DeprecatedVelocityCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                  const std::vector<std::uint32_t>& ids, bool seqXAxisConstraint,
                                  bool firstXAxisFixed, bool lastXAxisFixed, int gapSize);
    ~DeprecatedVelocityCurveEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void PointMoved(int index, juce::Point<int> position) override;
    void PointPressed(int index, const juce::MouseEvent& event) override;
    void PointReleased(int index) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback() override;

    // Writes the point count and every point position (no gesture of its own).
    void WriteCurveToParameters();
    // Normalised (x, y) of every point in index order, y upwards.
    CurvePoints GetCurvePoints() const;
    // Replaces the curve and writes it to the parameters in one gesture; throws (curve
    // unchanged) for fewer than 2 or more than the maximum number of points.
    void LoadCurvePoints(const CurvePoints& points);

    int GetFadeCounter(int note) const { return mFadeCounters[static_cast<std::size_t>(note)]; }
    bool IsGestureOpen() const { return mGestureOpen; }

private:
    float ValueOf(std::uint32_t id);
    void BeginCurveGesture();
    void EndCurveGesture();

    std::vector<std::uint32_t> mNoteIds;
    std::uint32_t mPointCountId = 0;
    std::vector<std::uint32_t> mPointIds;
    std::array<int, kNotes> mFadeCounters{};
    std::array<float, kNotes> mNoteValues{};
    bool mGestureOpen = false;
};

} // namespace Velmora::JuceVelmoraLib
