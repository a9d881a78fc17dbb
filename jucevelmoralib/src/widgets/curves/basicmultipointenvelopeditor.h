/*
 * Declares an envelope editor that draws its state from plug-in parameters: the overrides of
 * IMultiPointEnvelopeEditor deal in point and segment indices, while UpdateViewFromModel and the
 * two Read methods deal in 32-bit parameter ids. The private members hold the bridge between the
 * two, with one vector per kind of repeated parameter and single int members for the optional
 * roles. Those ints start at -1 and the vectors start empty, so no role counts as bound until
 * construction or set-up assigns it. The gesture flag and the set of open gestures are shared
 * state that must be opened and closed in pairs.
 */
#pragma once

// The multi-point envelope editor bound to plug-in parameters: x/y pairs per point, one bend per
// segment, optional randomness, a point-count parameter and optional parameters for the edited
// point, the playback phase, snapping, a bipolar baseline and the first/last link.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor.h"

#include <set>

namespace Velmora::JuceVelmoraLib {

class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public IViewControlled
{
public:
    // An inert, invisible handle for envelopes without tension.
    class NotBendableSegment : public BendableSegment
    {
    public:
        // Derives from BendableSegment so that it fits wherever the editor expects a segment
        // handle. The empty mouse overrides swallow the events before any base behaviour can run;
        // a virtual that is not overridden here still acts as in the base.
        NotBendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        void mouseDown(const juce::MouseEvent&) override {}
        void mouseDrag(const juce::MouseEvent&) override {}
        void mouseUp(const juce::MouseEvent&) override {}
        void mouseDoubleClick(const juce::MouseEvent&) override {}
        // Left empty on purpose: a handle that cannot be dragged must not be drawn either.
        void Paint(juce::Graphics&) override {}
    };

    // Ownership of the new component passes to the caller through the unique_ptr.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    BasicMultiPointEnvelopEditor(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids);
    ~BasicMultiPointEnvelopEditor() override;

    void ReadAttributes(const DirovirarizOV::ParametersAttributes& parameters, const XmlNode* node,
                        DirovirarizOV::UIBuilderContext& context) override;
    // Takes a parameter id, not a point index as GetPointX does. Being virtual, both Read methods
    // let a derived editor interpret a stored coordinate in its own way.
    virtual float ReadXParameter(std::uint32_t id);
    virtual float ReadYParameter(std::uint32_t id);
    virtual void BuildParamLayout();

    // ---- model ----
    int GetInitialPointCount() override;
    float GetPointX(int i) override;
    float GetPointY(int i) override;
    float GetSegmentBend(int i) override;
    float GetPointRandomX(int i) override;
    float GetPointRandomY(int i) override;
    float PixelToPointX(int px, int previousIndex) override;
    float PixelToPointY(int py) override;
    int PointXToPixel(int i) override;
    int PointYToPixel(int i) override;
    void SendPoint(int i) override;
    void SendPointCount() override;
    void SendSegmentBend(int i) override;
    void SendPointRandomness(int i) override;
    void OnPointAdded(int i) override;
    void OnPointRemoved(int i) override;
    bool CanRemoveLastPoint() override;
    void UpdateBendFromHandle(int i) override;
    void UpdatePointPosition(int i) override;
    void NotifyPointMoved(int i) override;
    void HighlightPoint(int i, bool publish) override;
    // Returns the base handle type, so a NotBendableSegment fits here as well as a bendable one.
    std::unique_ptr<BendableSegment> CreateSegmentHandle(const std::string& name, int i) override;
    void SetCentredBaseline(bool centred) override;
    void MovePoint(int px, int py, int i, bool sendNow, bool shift) override;
    int ClampPointX(int i, int px, bool keepLastInside) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* point, int index, const juce::Point<int>& position,
                       const juce::MouseEvent& e) override;

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void Paint(juce::Graphics& g) override;

    // Edit gestures: opened by a press, closed by the release that ends it.
    void BeginGesture() { mInGesture = true; }
    // Must follow BeginGesture, which does no more than raise mInGesture.
    void EndGesture();

    juce::Rectangle<float> PhaseDotRectangle() const;
    int GetPointCountParam() const { return mPointCountParam; }
    // These three accessors return references to the live vectors, so a caller sees later changes
    // and must not keep one beyond the life of the editor.
    const std::vector<int>& GetPointParams() const { return mPointParams; }
    const std::vector<int>& GetBendParams() const { return mBendParams; }
    const std::vector<int>& GetRandomParams() const { return mRandomParams; }
    bool IsLinked() const { return mLinkFirstAndLast; }
    bool HasTension() const { return mHasTension; }
    int GetGridSize() const { return mGridSize; }

private:
    float Value(int k);
    int DiscreteIndex(int k);
    int DiscreteCount(int k);
    void SetValue(int k, float value);
    int IndexOfId(std::uint32_t id) const;
    void PublishEditedPoint();
    void PublishEditedX();
    void PublishEditedY();
    // The value at which the baseline sits: 0.5 when centred, 0 otherwise. The flag itself is
    // inherited, not declared in this class.
    float BaselineValue() const { return mCentredBaseline ? 0.5f : 0.0f; }
    void CopyEndY(int from, int to);
    // Rounds outwards to whole pixels, so that the area covers the whole dot: a span from 10.2 to
    // 18.7 becomes 10 to 19.
    juce::Rectangle<int> PhaseDotArea() const { return PhaseDotRectangle().getSmallestIntegerContainer(); }

    std::vector<int> mPointParams;
    std::vector<int> mBendParams;
    std::vector<int> mRandomParams;
    // Unset roles are -1. As an int that converts to true, so compare with -1 instead of testing
    // the bare value.
    int mPointCountParam = -1;
    int mEditedPointParam = -1;
    int mEditedXParam = -1;
    int mEditedYParam = -1;
    int mBipolarParam = -1;
    int mAddedPointParam = -1;
    int mRemovedPointParam = -1;
    int mLinkParam = -1;
    bool mInvertLinkParam = false;
    int mSnapParam = -1;
    int mPhaseParam = -1;
    int mPhaseSegmentParam = -1;
    unsigned mPhaseSegment = 0;
    float mPhase = 0.0f;
    bool mHasTension = true;
    bool mLinkFirstAndLast = false;
    bool mZeroFirstAndLast = false;
    bool mSnap = false;
    // Starts at -1, and GetGridSize hands that value out unchanged, so callers have to expect it.
    int mGridSize = -1;

    bool mInGesture = false;
    bool mWriting = false;
    // A set holds an index once however often it is inserted, so nested openings of the same entry
    // are not counted.
    std::set<int> mOpenGestures;
};

} // namespace Velmora::JuceVelmoraLib
