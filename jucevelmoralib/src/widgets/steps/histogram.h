#pragma once

// A bar editor with one parameter per bar (harmonic levels or phases): bars drawn with the mouse
// (single bar, line, reset and scale tools), filled with the harmonic series of common waveforms,
// locked to a family of harmonics, and grown from the baseline by an eased animation.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class Histogram : public SmartComponent, public IViewControlled, public juce::Timer
{
public:
    static constexpr int kAnimationIntervalMs = 50;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Throws CException when the bar count differs from the number of ids.
    Histogram(const std::string& name, IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
              int bars, bool isSigned, float shift, bool feedback);
    ~Histogram() override;

    void SetTooltipLabel(const std::string& label) { mTooltipLabel = label; }

    // Inside a mouse gesture the write joins the gesture's edit of the bar; outside one it is an
    // edit of its own.
    void SetBarValue(int bar, float value);
    void SwitchRestriction(int mode);
    void SwitchTool(int tool) { mTool = tool; }
    void Reset();
    void Animate();
    // Writes the values to the displayed bars and to every bar parameter (notify on).
    void ApplyPreset(const std::vector<float>& values);
    void SineHarmonics();
    void SawtoothHarmonics();
    void TriangleHarmonics();
    void SquareHarmonics();
    void TrianglePhases();

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void timerCallback() override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    float GetDisplayed(int bar) const { return mDisplayed[static_cast<std::size_t>(bar)]; }
    bool IsLocked(int bar) const { return mLocked[static_cast<std::size_t>(bar)]; }
    int GetBarCount() const { return mBars; }
    int BarAtX(float x) const;

private:
    IParameterController* BarController(int bar);
    // The shown value of a parameter value of the bar (shift and discrete rotation undone).
    float ShownValue(int bar, float parameterValue);
    void ApplyTool(const juce::MouseEvent& event);
    void UpdateTooltip(float x);

    std::vector<std::uint32_t> mIds;
    std::vector<float> mDisplayed, mStart;
    std::vector<bool> mLocked;
    int mBars;
    bool mSigned;
    float mShift;
    bool mPressed = false, mDragged = false;
    int mPressBar = -1, mCurrentBar = -1;
    float mPressValue = 0.0f, mCurrentValue = 0.0f;
    float mLastY = 0.0f;
    int mTool = 0;
    int mRestriction = 0;
    float mBaseline;
    std::vector<float> mTargets;
    int mTicks = 0;
    bool mFeedback;
    std::string mTooltipLabel;
    DirovirarizOV::SignalVoid mAnimationSignal;
    GestureEdits mEdits; // of the bars a press and its drag write
};

} // namespace Velmora::JuceVelmoraLib
