#pragma once

// An envelope (optional delay, attack, decay, sustain, release, with curvature per segment) shown
// as a filled polyline through five draggable points whose positions come from parameters; a
// status decides which of several editors sharing one place is in front and editable.

#include "jucevelmoralib/src/actions/mouseboundsscroll.h"
#include "jucevelmoralib/src/actions/multienvautozoom.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ADSREnvelope : public SmartComponent,
                     public IViewControlled,
                     public DraggablePoint::Owner,
                     public IMouseBoundsScrollComp,
                     public ILastPointOwner
{
public:
    enum Role
    {
        kAttack,
        kDecay,
        kSustain,
        kRelease,
        kDelay,
        kAttackCurve,
        kDecayCurve,
        kReleaseCurve,
        kPeak,
        kInitialPeak,
        kReleaseLevel,
        kPhase,
        kPhasePosition,
        kEditedPoint,
        kRoleCount
    };
    enum SustainStyle
    {
        kSustainNone,
        kSustainImage,
        kSustainLine
    };

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The role a parameter name takes, or -1.
    static int RoleOfName(const std::string& name);

    ADSREnvelope(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names, bool shiftDragEnabled);
    ~ADSREnvelope() override;

    void SetEnvelopeStatus(int status);
    int GetEnvelopeStatus() const { return mStatus; }
    void SendLastPtPosition();
    double GetLastPointPosition() const override;
    float GetLastPointPosition() override { return static_cast<float>(std::as_const(*this).GetLastPointPosition()); }

    // ---- mouse-bounds scroll ----
    int GetDragPosition() const override { return mDragX; }
    int GetDraggedPointIndex() const override { return mDraggedIndex; }
    bool HasPointOwner() const override { return true; }
    IScrollPoint* GetPoint(int index) override;

    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* point, int index, const juce::Point<int>& position,
                       const juce::MouseEvent& e) override;

    void UpdateViewFromModel(std::uint32_t paramId) override;
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& g) override;
    void resizedChildren() override;

    bool ComputeRolePosition(int role);
    void PlaceRole(int role);
    float GetRolePosition(int role) const { return mPositions[static_cast<size_t>(role)]; }
    std::int32_t GetRoleParamId(int role) const { return mRoleIds[static_cast<size_t>(role)]; }
    DraggablePoint* GetEnvelopePoint(int i) const { return mPoints[static_cast<size_t>(i)].get(); }
    float GetSustainWidth() const { return mSustainWidth; }
    juce::Path BuildPath() const;

private:
    class ScrollPoint;
    int SegmentCount() const { return mHasDelay ? 4 : 3; }
    float SegmentWidth() const;
    IParameterController* RoleController(int role);
    float Map(int role, float normalised);
    float Unmap(int role, float value);
    float FractionToValue(int role, float fraction);
    void Write(int role, float value, bool notify);
    juce::Colour LineColour() const;
    // Point centres and the drawing area in the envelope's own frame: the editor less the inset.
    int CentreX(int i) const { return mPoints[static_cast<size_t>(i)]->GetCentre().x - mInset; }
    int CentreY(int i) const { return mPoints[static_cast<size_t>(i)]->GetCentre().y - mInset; }
    int InnerWidth() const { return std::max(getWidth() - 2 * mInset, 0); }
    int InnerHeight() const { return std::max(getHeight() - 2 * mInset, 0); }
    void AfterPoint(int point, int previous, float distance);
    void EndGestures();

    // By point: the time role it moves, the next point's time role (a shift drag) and its level role.
    static constexpr int kTime[5] = {-1, kDelay, kAttack, kDecay, kRelease};
    static constexpr int kNext[5] = {-1, kAttack, kDecay, kRelease, -1};
    static constexpr int kLevel[5] = {-1, kInitialPeak, kPeak, kSustain, kReleaseLevel};

    juce::Colour mDefaultColour{static_cast<juce::uint8>(101), 81, 208, static_cast<juce::uint8>(76)};
    juce::Colour mHighlightColour{static_cast<juce::uint8>(0), 168, 255, static_cast<juce::uint8>(0)};
    bool mDrawGlow = true;
    int mIndex = -1;
    int mStatus = 3;
    int mReferenceHeight = 1;
    float mAnchorX = 0.0f;
    std::array<std::int32_t, kRoleCount> mRoleIds{};
    std::array<float, kRoleCount> mPositions{};
    std::array<std::unique_ptr<DraggablePoint>, 5> mPoints;
    std::array<std::unique_ptr<ScrollPoint>, 5> mScrollPoints;
    bool mUsingRates = false;
    bool mLinearTime = true;
    bool mHasDelay = false;
    int mSustainStyle = kSustainNone;
    float mSustainSize = 1.0f;
    float mSustainWidth = 0.0f;
    // "inset-points": the points' centres keep a hovered point's half size inside every edge, so
    // that no point is drawn cut by the editor's bounds; mInset is that margin in pixels.
    bool mInsetPoints = false;
    int mInset = 0;
    bool mShiftDragEnabled = false;
    int mDragX = 0;
    int mDraggedIndex = -1;
    // The parameters in a gesture of the dragged point.
    std::vector<IParameterController*> mGestures;
    DirovirarizOV::SignalDouble mSendLastPtPosition;

};

} // namespace Velmora::JuceVelmoraLib
