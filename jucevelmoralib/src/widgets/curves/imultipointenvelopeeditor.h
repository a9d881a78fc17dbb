/*
 * Keeps an envelope as plain float arrays, mirrors it in child components and exchanges it with a
 * model through virtual methods. Point i has its coordinates, randomness and widget at index i of
 * parallel vectors; segment i, with its bend and handle, runs from point i to point i + 1. Values
 * come in through the GetPoint and GetSegmentBend calls and go out through the Send calls, while
 * the pixel conversions depend on the component's current size. Gestures on points arrive as
 * DraggablePoint::Owner callbacks; in NoteCurveEditor a drag goes through MovePoint and then
 * SendPointsFrom.
 */
#pragma once

// The abstract free-form envelope editor: a row of draggable points joined by segments whose
// bend is changed with a handle in the middle of each segment, with optional randomness markers.
// It owns the geometry, the children, the gestures and the painting; a subclass supplies the
// model (where values come from, how pixels map to values, how edits are written back).

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Value at abscissa x of the segment (x0, y0) - (x1, y1) with bend k (0 or NaN: straight;
// positive: stays near y0 and turns late; negative: turns early).
float ComputeBentSegmentValue(float x0, float y0, float x1, float y1, float x, float k);

class IMultiPointEnvelopeEditor : public SmartComponent, public DraggablePoint::Owner
{
public:
    // The empty default bodies let a listener override only what it needs, and the default
    // PointRemoved agrees, so an indifferent listener does not block a removal.
    class EnvelopeListener
    {
    public:
        virtual ~EnvelopeListener() = default;
        virtual void PointAdded(int /*index*/) {}
        // The removal goes ahead only when every listener agrees.
        virtual bool PointRemoved(int /*index*/) { return true; }
        virtual void PointPositionChanged(DraggablePoint* /*point*/, int /*index*/) {}
    };

    // Handle i bends the stretch between points i and i + 1, so an envelope of n points needs n -
    // 1 of them.
    class BendableSegment : public SmartComponent
    {
    public:
        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        void SetBend(float bend);
        // A signed value where 0 is straight. NoteCurveEditor uses it directly as the exponent of
        // the curve, unlike GetStoredBend, which it treats as a fraction of the full bend range.
        float GetBend() const { return mBend; }
        int GetIndex() const { return mIndex; }
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void Paint(juce::Graphics& g) override;

    private:
        // Not owned. The editor holds its handles in mHandles, so it has to outlive them.
        IMultiPointEnvelopeEditor* mEditor;
        // Given at construction with no public setter; after points are added or removed, a handle
        // kept from before may no longer match its segment's number.
        int mIndex;
        float mBend = 0.0f;
        float mLastDrag = 0.0f;
        bool mHiddenUnlessHovered = false;
    };

    class RandomnessMarker : public SmartComponent
    {
    public:
        RandomnessMarker(const std::string& name, int index, juce::Rectangle<int> bounds);
        void Paint(juce::Graphics& g) override;
        void SetHighlighted(bool highlighted);
        bool IsHighlighted() const { return mHighlighted; }
        // This setter and the two below only store their value; none of them repaints, so the
        // caller has to trigger the redraw.
        void SetColour(juce::Colour colour) { mColour = colour; }
        void SetPointSize(int size) { mPointSize = size; }
        void SetRandomness(float x, float y)
        {
            mRandomX = x;
            mRandomY = y;
        }
        void CentreOn(int x, int y);

    private:
        int mIndex;
        bool mHighlighted = false;
        juce::Colour mColour{0xFFFFFFFF};
        int mPointSize = 0;
        float mRandomX = 0.0f;
        float mRandomY = 0.0f;
    };

    explicit IMultiPointEnvelopeEditor(const std::string& name);
    // The subclass part is already gone when this runs, so the model methods can no longer be
    // called from here. NoteCurveEditor therefore calls DeleteChildren in its own destructor,
    // while its overrides are still in place.
    ~IMultiPointEnvelopeEditor() override;

    // ---- the model, supplied by the subclass ----
    virtual int GetInitialPointCount() = 0;
    // Reads the model, whereas GetStoredX returns the editor's own working copy. The two may
    // differ during an edit, until the Send calls write the copy back.
    virtual float GetPointX(int i) = 0;
    virtual float GetPointY(int i) = 0;
    // NoteCurveEditor returns this as a fraction of the bend range, 0.5 being straight: with
    // mMaxBend 10, a model bend of 5 gives 0.75 and one of -10 gives 0.
    virtual float GetSegmentBend(int i) = 0;
    virtual float GetPointRandomX(int) { return 0.0f; }
    virtual float GetPointRandomY(int) { return 0.0f; }
    // NoteCurveEditor ignores previousIndex, because its x is an absolute fraction of the width
    // and does not depend on the neighbouring point.
    virtual float PixelToPointX(int px, int previousIndex) = 0;
    virtual float PixelToPointY(int py) = 0;
    // Takes an index, not a value. NoteCurveEditor looks up the stored coordinate, so X(i) must be
    // up to date before the pixel is asked for.
    virtual int PointXToPixel(int i) = 0;
    virtual int PointYToPixel(int i) = 0;
    virtual void SendPoint(int i) = 0;
    virtual void SendPointCount() = 0;
    virtual void SendSegmentBend(int i) = 0;
    virtual void SendPointRandomness(int) {}
    virtual void OnPointAdded(int) {}
    virtual void OnPointRemoved(int) {}
    virtual bool CanRemoveLastPoint() { return false; }

    // ---- editing ----
    virtual int AddPoint(int px, int py, float bendBefore, float bendAfter, bool notify);
    virtual void RemovePoint(int i, bool notify);
    virtual void MovePoint(int px, int py, int i, bool sendNow, bool shift);
    virtual void CreatePoints(bool notify);
    virtual void SetCentredBaseline(bool centred);
    // Virtual, so it has to be called on the finished object and not from a constructor, where the
    // subclass override would not run. An override calls this version first if it relies on the
    // limits and flags held here.
    virtual void ReadAttributes(const DirovirarizOV::ParametersAttributes& parameters, const XmlNode* node,
                                DirovirarizOV::UIBuilderContext& context);
    virtual void SetPointCount(int n);
    virtual void HighlightPoint(int i, bool publish);
    virtual std::unique_ptr<BendableSegment> CreateSegmentHandle(const std::string& name, int i);
    virtual int ClampPointX(int i, int px, bool keepLastInside);
    virtual void UpdateBendFromHandle(int i);
    virtual void UpdatePointPosition(int i);
    virtual void NotifyPointMoved(int i);
    // The index is the first point affected; a subclass may send more. NoteCurveEditor ignores it
    // and writes the complete curve, since its model is a single block.
    virtual void SendPointsFrom(int i);

    void PlaceSegmentHandle(int i);
    void PlaceSegmentHandlesFrom(int i);
    void UpdatePointsFrom(int i);
    int SegmentIndexAt(int px) const;
    void BuildEnvelopePath();
    void PaintEnvelope(juce::Graphics& g);
    // A copy of the path limited to the clip area (a partial repaint strokes only that).
    static juce::Path TrimEnvelopePath(juce::Rectangle<int> clip, const juce::Path& path, bool centred, int height,
                                       float baseline);

    // The list holds raw pointers, so a listener must be removed before it is destroyed.
    void AddEnvelopeListener(EnvelopeListener* listener);
    void RemoveEnvelopeListener(EnvelopeListener* listener);

    // ---- point owner ----
    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* point, int index, const juce::Point<int>& position,
                       const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointEntered(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointExited(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    // ---- component ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void Paint(juce::Graphics& g) override;
    void resizedChildren() override;
    void UpdateAfterChildrenLoading() override;

    // ---- read access ----
    int GetPointCount() const { return mPointCount; }
    int GetMaxPointCount() const { return mMaxPoints; }
    int GetMinPointCount() const { return mMinPoints; }
    float GetMaxBend() const { return mMaxBend; }
    // No range check here or in the accessors below: a negative index becomes a huge size_t and
    // reads outside the vector. Callers test the index first, as NoteCurveEditor::PointXToPixel
    // does.
    float GetStoredX(int i) const { return mX[static_cast<size_t>(i)]; }
    float GetStoredY(int i) const { return mY[static_cast<size_t>(i)]; }
    float GetStoredBend(int i) const { return mBends[static_cast<size_t>(i)]; }
    // The editor keeps ownership. The pointer dangles once the children are deleted or created
    // anew, so fetch it again after such a call.
    DraggablePoint* GetPoint(int i) const { return mPoints[static_cast<size_t>(i)].get(); }
    BendableSegment* GetSegmentHandle(int i) const { return mHandles[static_cast<size_t>(i)].get(); }
    RandomnessMarker* GetMarker(int i) const { return mMarkers[static_cast<size_t>(i)].get(); }
    const juce::Path& GetEnvelopePath() const { return mPath; }
    bool IsLastPointPinned() const { return mLastPointPinned; }
    bool IsSetValueOnMouseUp() const { return mSetValueOnMouseUp; }
    juce::Colour GetSegmentColour() const { return mSegmentColour; }
    int GetHighlightedPoint() const { return mHighlightedPoint; }
    int GetPointSize() const;
    int GetHandleWidth() const;
    int GetHandleHeight() const;
    float GetBaseline() const;

protected:
    // These references point into vectors, so do not hold one across a call that resizes them.
    float& X(int i) { return mX[static_cast<size_t>(i)]; }
    float& Y(int i) { return mY[static_cast<size_t>(i)]; }
    float& Bend(int i) { return mBends[static_cast<size_t>(i)]; }
    float& RandomX(int i) { return mRandomX[static_cast<size_t>(i)]; }
    float& RandomY(int i) { return mRandomY[static_cast<size_t>(i)]; }
    void SizeArrays();
    void DeleteChildren();
    // A quarter of the width by half of the height, in whole pixels: an editor of 400 x 100 gives
    // 100 x 50. Before the first layout it is empty.
    juce::Rectangle<int> MarkerBounds() const { return {0, 0, getWidth() / 4, getHeight() / 2}; }

    std::vector<EnvelopeListener*> mListeners;
    // Bends run from -mMaxBend to +mMaxBend. Code that divides by it has to handle 0, as
    // NoteCurveEditor::GetSegmentBend does.
    float mMaxBend = 10.0f;
    int mReferenceHeight = 0;
    int mMinPoints = 2;
    // Equal to the minimum by default, which describes an envelope of exactly two points until the
    // limit is raised.
    int mMaxPoints = 2;
    bool mFillBottom = true;
    bool mShowRandomness = false;
    bool mRemoveOnRelease = false;
    std::vector<float> mX, mY, mRandomX, mRandomY, mBends;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<RandomnessMarker>> mMarkers;
    std::vector<std::unique_ptr<BendableSegment>> mHandles;
    int mPointCount = 0;
    int mDraggedPoint = -1;
    int mHighlightedPoint = 0;
    int mLastPressedPoint = 0;
    bool mLastPointPinned = true;
    // Fully transparent until set. NoteCurveEditor::Paint derives its grid from half of this
    // alpha, so with the default the grid is invisible.
    juce::Colour mSegmentColour{0x00000000};
    float mFillAlpha = 0.2f;
    bool mGlowStroke = true;
    bool mDrawFill = true;
    bool mAddOnClick = true;
    bool mCentredBaseline = false;
    // When set, NoteCurveEditor::PointDragged passes sendNow as false to MovePoint.
    bool mSetValueOnMouseUp = false;
    juce::Path mPath;
    DirovirarizOV::SignalInt mPointMoved;
};

} // namespace Velmora::JuceVelmoraLib
