#pragma once

// A curve drawn through square points that the user drags: a click adds a point, a right click
// on a point removes it, the end points stay. The line may leave a gap around every point and
// glows over a gradient fill. Base of the legacy velocity curve editor.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <deque>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class DeprecatedBasicCurveEditor : public SmartComponent
{
public:
    class DeprecatedBasicPoint : public SmartComponent
    {
    public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor& owner);

        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        void Paint(juce::Graphics& graphics) override;

        int mIndex = 0;
        bool IsPressed() const { return mPressed; }

    private:
        DeprecatedBasicCurveEditor& mOwner;
        bool mPressed = false;
        juce::Point<int> mPositionAtPress;
    };

    DeprecatedBasicCurveEditor(const std::string& name, bool seqXAxisConstraint, bool firstXAxisFixed,
                               bool lastXAxisFixed, int gapSize);
    ~DeprecatedBasicCurveEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;

    virtual void PointMoved(int index, juce::Point<int> position);
    virtual void PointPressed(int index, const juce::MouseEvent& event);
    // The press on a point ended (the point still exists).
    virtual void PointReleased(int /*index*/) {}
    // x, y in 0..1, y measured downwards; neither constrains nor redraws.
    virtual void AddPoint(float x, float y);
    virtual void RemovePoint(int index);
    virtual void UpdateCurvePaths();
    virtual void ResetPoints();

    void ConstrainPoint(int index, int x, int y);
    void ConstrainAllPoints();

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    int GetMaxPointCount() const { return mMaxPointCount; }
    DeprecatedBasicPoint* GetCurvePoint(int index) const { return mPoints[static_cast<std::size_t>(index)].get(); }
    // The current point side: the point size scaled by the height.
    int CurrentPointSize() const;
    // Current height / initial height (1 before the children are loaded).
    float HeightScale() const;
    const juce::Path& GetLinePath() const { return mLinePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }
    bool GetSequenceConstraint() const { return mSeqXAxisConstraint; }
    void SetHoverImagePath(const std::string& path) { mHoverImagePath = path; }
    int GetInitialPointSize() const { return mPointSize; }

protected:
    // Normalised position of a point (y upwards).
    juce::Point<float> NormalisedPosition(int index) const;
    juce::Point<int> Centre(int index) const;
    void DeleteAllPoints();

    bool mSeqXAxisConstraint = false;
    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    int mGapSize = 0;
    juce::Path mLinePath;
    juce::Path mFillPath;
    int mInitialHeight = 0;
    int mPointSize = 40;
    juce::Rectangle<int> mLastBounds;
    bool mModified = true;
    std::deque<std::unique_ptr<DeprecatedBasicPoint>> mPoints;
    int mMaxPointCount = 32;
    std::string mHoverImagePath;
};

} // namespace Velmora::JuceVelmoraLib
