#pragma once

// The display of the Nebulo X/Y modulation source: the current position as a dot with a trail
// that fades and collapses into it once the position stops moving, in a square crossed by two
// axes turned by the Nebulo angle. Bound to four read-only parameters: X, Y, cosine and sine.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Halx {

class NebuloScreen : public JuceVelmoraLib::SmartComponent, public JuceVelmoraLib::IViewControlled, public juce::Timer
{
public:
    static constexpr const char* kElementName = "nebulo-screen";
    static constexpr int kTrailLength = 50;
    static constexpr int kTickMs = 70;

    // paramIds: X, Y, cosine, sine of the rotation angle (the last two as (v + 1) / 2, in 0..1).
    NebuloScreen(const std::string& name, JuceVelmoraLib::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, juce::Colour background, juce::Colour axis);
    ~NebuloScreen() override;

    // Factory of "nebulo-screen"; throws unless the element names four parameters.
    static std::unique_ptr<NebuloScreen> Create(const XmlNode* node, const std::string& name,
                                                JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    // A parameter's value through its display mapping (the read-out's text), as the sliders give it.
    std::string GetValueAsText(std::uint32_t paramId) override;
    // One step of the trail collapse; the timer runs only while the trail has points behind the
    // dot.
    void timerCallback() override;

    // Drawing square and sizes of the last layout.
    float GetDotSize() const { return mDotSize; }
    float GetSquareSide() const { return mSideX; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }
    // Screen position of a point in 0..1 (y measured from the top).
    juce::Point<float> ToScreen(float x, float y) const;
    // Trail point k, 0 the oldest, kTrailLength - 1 the newest (where the dot is drawn).
    juce::Point<float> GetTrailPoint(int k) const;
    // The last recorded position, y turned so that 0 is the top.
    juce::Point<float> GetPosition() const { return {mX, mY}; }
    int GetCountdown() const { return mCountdown; }
    // True once every trail point lies on the dot.
    bool IsTrailCollapsed() const;
    // Rotation of the labels for a cosine and sine, in radians.
    static float LabelAngle(float cosine, float sine);

private:
    void Layout();
    void ShiftTrail();
    float ValueOf(std::size_t index);

    std::array<float, kTrailLength> mTrailX{};
    std::array<float, kTrailLength> mTrailY{};
    juce::Colour mBackground;
    juce::Colour mAxis;
    float mX = 0.5f;
    float mY = 0.5f;
    float mCosine = 1.0f;
    float mSine = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mSideX = 0.0f;
    float mSideY = 0.0f;
    int mWidth = 0;
    int mHeight = 0;
    float mDotSize = 0.0f;
    int mCountdown = 0;
};

} // namespace Velmora::Halx
