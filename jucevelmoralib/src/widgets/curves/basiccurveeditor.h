/*
 * Declares two curve widgets, one building on the other. The base owns the points and keeps two
 * paths, one for the line and one for the area; each DraggablePoint reports presses and drags to
 * it by index through the Owner interface. The derived widget overrides the press, drag and
 * mouse-down handlers, listens to parameters through IViewControlled, and has a timer callback
 * beside its marker arrays. Points are addressed by their position in the deque, so an index kept
 * across an insertion or removal may afterwards name another point.
 */
#pragma once

// A piecewise-linear curve editor: points joined by straight lines over a filled area; a click
// on empty space adds a point, a right click removes one. The velocity curve editor binds the
// points to parameters and shows recently played velocities as fading markers.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <memory>

namespace Velmora::JuceVelmoraLib {

class BasicCurveEditor : public SmartComponent, public DraggablePoint::Owner
{
public:
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    BasicCurveEditor(const std::string& name, bool seqXAxisConstraint, bool firstXAxisFixed, bool lastXAxisFixed,
                     int gapSize);
    ~BasicCurveEditor() override;

    virtual int AddPoint(float x, float y);
    virtual void RemovePoint(int index);
    virtual void UpdateCurve();
    virtual void ResetPoints();
    void ConstrainPoint(int index, int x, int y);
    void ConstrainAllPoints();

    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& g) override;
    void resizedChildren() override;

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    // No range check: i must lie in 0..GetPointCount()-1, and a negative i turns into a huge
    // size_t. The editor keeps ownership, so the pointer dies with the point.
    DraggablePoint* GetCurvePoint(int i) const { return mPoints[static_cast<size_t>(i)].get(); }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    int GetMaxPoints() const { return mMaxPoints; }

protected:
    static void ReadFlags(const XmlNode* node, bool& seq, bool& first, bool& last, int& gap);
    int PointSize() const;
    // Unchecked like GetCurvePoint, so callers have to test the count first.
    juce::Point<int> Centre(int i) const { return mPoints[static_cast<size_t>(i)]->GetCentre(); }

    bool mSeqXAxisConstraint = false;
    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    int mReferencePointSize = 50;
    juce::Rectangle<int> mLastBounds;
    int mGapSize = 0;
    // -1 is no valid position in mPoints, so it can stand for no point.
    int mDraggedIndex = -1;
    // Holding each point by unique_ptr means that erasing an entry destroys the widget, while the
    // remaining points keep their addresses when the deque shifts.
    std::deque<std::unique_ptr<DraggablePoint>> mPoints;
    int mMaxPoints = 32;
};

class VelocityCurveEditor : public BasicCurveEditor, public IViewControlled, public juce::Timer
{
public:
    // Sizes both marker vectors, so marker indices run from 0 to 127.
    static constexpr int kMarkers = 128;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    VelocityCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                        const std::vector<std::uint32_t>& ids, bool seqXAxisConstraint, bool firstXAxisFixed,
                        bool lastXAxisFixed, int gapSize);
    ~VelocityCurveEditor() override;

    void SendCurveToParameters();
    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    // JUCE calls this on the message thread, the same one that paints, so the marker arrays need
    // no lock between the two.
    void timerCallback() override;
    void Paint(juce::Graphics& g) override;

    int GetMarkerCounter(int i) const { return mMarkerCounters[static_cast<size_t>(i)]; }

private:
    float ValueOf(std::uint32_t id);
    void Set(std::uint32_t id, float value);

    // Signed, unlike the ids in the vectors below, which leaves -1 free as a start value that
    // stands apart from small ids.
    std::int32_t mPointCountId = -1;
    std::vector<std::uint32_t> mPointIds;
    std::vector<std::uint32_t> mMarkerIds;
    // Runs parallel to mMarkerValues: entry i of both vectors belongs to the same marker, so they
    // must keep equal length.
    std::vector<int> mMarkerCounters = std::vector<int>(kMarkers, 0);
    std::vector<float> mMarkerValues = std::vector<float>(kMarkers, 0.0f);
};

} // namespace Velmora::JuceVelmoraLib
