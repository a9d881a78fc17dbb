#pragma once

// A read-only view of a bipolar curve held in a data parameter (N floats in -1..1), drawn as a
// polyline across the component. Optional parameters add a play position painted as a fading
// gradient ("Tracking"), per-voice position histories drawn as fading trails ("Remanence"),
// stairs ("Quantization") and an on/off switch for the gradient ("Active").

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class CurveSmallView : public SmartComponent, public IViewControlled
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kMaxAge = 100;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The "color" attribute (opaque white when absent).
    static juce::Colour ReadColour(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);
    // Each of red, green and blue moved towards 255 by 2/7; alpha kept.
    static juce::Colour LightColour(juce::Colour colour);
    // Quantisation steps of a discrete index: 1..7 give 16, 12, 8, 6, 4, 3, 2; others 0.
    static int StepsOfIndex(int index);

    // Names give each id its role ("Curve", "Tracking", "Remanence", "Quantization", "Active").
    CurveSmallView(const std::string& name, const std::vector<std::uint32_t>& ids,
                   const std::vector<std::string>& names, juce::Colour colour,
                   IParameterControllerGenerator* generator);
    ~CurveSmallView() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void Paint(juce::Graphics& g) override;

    bool IsCurveParamDataValid();
    void UpdateRemanence();
    void UpdateQuantization();
    void UpdateTrackingAges();
    void UpdateTrackingGradient();

    int GetPointCount() const { return mPointCount; }
    int GetTrailStepCount() const { return mTrailSteps; }
    int GetQuantizationSteps() const { return mQuantizationSteps; }
    int GetTrackingDirection() const { return mTrackingDirection; }
    const std::vector<int>& GetTrackingAges() const { return mTrackingAges; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const std::vector<juce::Path>& GetTrailPaths() const { return mTrailPaths; }
    const juce::Path& GetDotPath() const { return mDotPath; }
    const juce::ColourGradient& GetTrackingGradient() const { return mTrackingGradient; }
    juce::Colour GetMainColour() const { return mMainColour; }
    juce::Colour GetLightColour() const { return mLightColour; }
    bool IsActive() const { return mActive; }
    // The index that a position in -1..1 falls on, clamped into the curve.
    int PositionToIndex(float position) const;
    // The point whose value a (possibly stair-quantised) point i shows.
    int QuantisedIndex(int i) const;
    // The pixel height of a curve value at the current height.
    float ValueY(float value) const;

protected:
    // The curve floats when the data holds exactly N of them (nothing logged), else null.
    const float* CurveFloats();
    // Alpha of an age: opaque when fresh, transparent at kMaxAge.
    static juce::uint8 AgeAlpha(int age);

    juce::Path mCurvePath;
    std::vector<juce::Path> mTrailPaths;
    juce::Path mDotPath;
    int mPointCount = 0;
    float mHalfSpan = 0.0f;
    int mTrailSteps = 0;
    int mQuantizationSteps = 0;
    std::vector<int> mTrackingAges;
    int mTrackingDirection = 0;
    int mPreviousTrackingIndex = 0;
    int mInitialHeight = 0;
    juce::Colour mMainColour;
    juce::Colour mLightColour;
    juce::ColourGradient mTrackingGradient;
    bool mActive = true;
    std::uint32_t mCurveId = kNoParam;
    std::uint32_t mRemanenceId = kNoParam;
    std::uint32_t mQuantizationId = kNoParam;
    std::uint32_t mTrackingId = kNoParam;
    std::uint32_t mActiveId = kNoParam;
};

} // namespace Velmora::JuceVelmoraLib
