#pragma once

// Moves several components through their own lists of steps (bounds as fractions of a root
// component), forwards or backwards, each step with its duration and easing; optionally driven by
// a "Disable" and a "Position" parameter.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/easing.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

// 64-bit DJB2 of a text (start 5381, h = h * 33 + byte, bytes as signed 8-bit values).
std::uint64_t Djb2Hash64(const std::string& text);
// The element that makes a multi-step animator is known by this hash of its name.
constexpr std::uint64_t kMultipleStepAnimatorHash = 0x5605117D5C6DEE2Dull;
constexpr const char* kMultipleStepAnimatorElement = "ms-component-animator";

struct AnimationStep
{
    juce::Rectangle<float> mInitial;
    juce::Rectangle<float> mFinal;
    float mTimeMs = 0.0f;
    EasingType mEasing = kEasingLinear;
    bool mDrawAsImage = true;
    bool mToFront = false;
};

class MultipleStepComponentAnimator : public DirovirarizOV::ISmartComponentListener,
                                      public DirovirarizOV::Slots,
                                      public DirovirarizOV::Signals,
                                      public IViewControlled
{
public:
    struct RunningStep
    {
        int mDirection = 1;
        int mStepIndex = -1;
        juce::Rectangle<float> mFrom{-1.0f, -1.0f, -1.0f, -1.0f};
        juce::Rectangle<float> mTo{-1.0f, -1.0f, -1.0f, -1.0f};
        float mTimeMs = 0.0f;
        EasingType mEasing = kEasingLinear;
        std::int64_t mLastNs = 0;
        double mElapsedMs = 0.0;
        bool mActive = false;
    };

    MultipleStepComponentAnimator(const std::string& name, SmartComponent* root);
    ~MultipleStepComponentAnimator() override;

    static MultipleStepComponentAnimator* Create(const XmlNode* node, const std::string& name,
                                                 DirovirarizOV::UIBuilderContext* context);

    // Binds the "Disable" and "Position" parameters (kNoParam for none).
    void BindParameters(IParameterControllerGenerator* generator, std::uint32_t disableParamId,
                        std::uint32_t positionParamId);

    void AddSteps(SmartComponent* component, std::vector<AnimationStep> steps, int initStep);
    void GoToStep(int direction);
    void Tick();

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    const RunningStep* GetRunning(SmartComponent* component) const;
    AnimTimer& GetTimer() { return *mTimer; }
    bool IsDisabled() const { return mDisabled; }

private:
    juce::Rectangle<float> ToPixels(juce::Rectangle<float> fractions) const;
    void Start(SmartComponent* component, int direction);
    void PrepareNext(SmartComponent* component, int direction, int index);
    void Place(SmartComponent* component, juce::Rectangle<int> bounds);

    SmartComponent* mRoot;
    std::map<SmartComponent*, std::vector<AnimationStep>> mSteps;
    std::map<SmartComponent*, int> mInitSteps;
    std::map<SmartComponent*, RunningStep> mRunning;
    std::uint32_t mDisableParamId = kNoParam;
    std::uint32_t mPositionParamId = kNoParam;
    bool mDisabled = false;
    bool mForceUpdate = true;
    bool mPosition = false;
    DirovirarizOV::SignalInt mSignalIsRunning;
    DirovirarizOV::SignalVoid mSignalEnded;
    DirovirarizOV::SignalInt mSignalDirection;
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
