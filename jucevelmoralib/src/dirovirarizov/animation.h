#pragma once

// A short timer-driven effect on one target component when it is shown or hidden, when a button
// target is switched on or off, or when the slot "TrigAnimation" is called: an opacity fade along
// an easing curve, a numbered series of images drawn over the target, and painting from a
// snapshot while it fades.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/easing.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

// What a button target answers; buttons implement it.
class IButtonState
{
public:
    virtual ~IButtonState() = default;
    virtual bool IsOn() const = 0;
};

struct AnimationAttributes
{
    int mTimeMs = 0;
    int mNbStep = 2;
    std::string mType;
    std::string mImgPath;
    std::string mImgExt = ".png";
    bool mReverse = false;
    bool mAlphaFading = false;
    bool mDrawAsImage = false;
    float mAlphaBegin = -1.0f;
    float mAlphaEnd = -1.0f;
    EasingType mEasing = kEasingLinear;
    bool mTrigOnSignal = false;
    bool mTrigEvenOnFirstTime = false;
};

class Animation : public DirovirarizOV::ISmartComponentListener, public DirovirarizOV::Slots, public DirovirarizOV::Signals
{
public:
    Animation(const std::string& name, SmartComponent* target, const AnimationAttributes& attributes);
    ~Animation() override;

    static AnimationAttributes GetAnimationAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext* context);
    static Animation* Create(const XmlNode* node, const std::string& name, SmartComponent* target,
                             DirovirarizOV::UIBuilderContext* context);

    // Starts playing towards the visibility; the answer to a visibility query.
    bool Play(bool show);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentStateChanged(SmartComponent* component) override;
    bool onSmartComponentVisibilityQuery(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    // One step of the animation (the timer's callback).
    void Tick();

    std::string StepImageName(int step) const;
    int GetStep() const { return mStep; }
    int GetNbStep() const { return mAttributes.mNbStep; }
    SmartComponent* GetTarget() const { return mTarget; }
    AnimTimer& GetTimer() { return *mTimer; }

private:
    SmartComponent* mTarget;
    AnimationAttributes mAttributes;
    int mStep = -1;
    bool mStarted = false;
    bool mVisibleTarget = true;
    bool mPendingVisibility = false;
    DirovirarizOV::SignalVoid mSignalStarted;
    DirovirarizOV::SignalVoid mSignalEnded;
    DirovirarizOV::SignalVoid mSignalLastStep;
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
