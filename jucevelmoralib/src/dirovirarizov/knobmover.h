#pragma once

// Look-alike fakes of knobs and components, and the knob mover that lays them over the real
// ones, turns the fake knobs between the middle position and their real values and fades the
// fake components in or out.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

// What a fake knob needs of a real slider; the slider framework implements it.
class ISliderFace
{
public:
    enum class View
    {
        FrameStrip,
        VerticalCap,
        HorizontalCap,
        Other
    };
    virtual ~ISliderFace() = default;
    // The slider's position for its parameter's current value, 0..1.
    virtual float GetSliderPosition() = 0;
    virtual View GetView() const = 0;
    virtual int GetFrameCount() const = 0;
    // Frame n (1-based) of the strip, or the cap image for 0.
    virtual juce::Image GetFaceImage(int frame) = 0;
};

class FakeSlider : public SmartComponent
{
public:
    FakeSlider(SmartComponent* realSlider, ISliderFace* face);
    void Paint(juce::Graphics& graphics) override;

    SmartComponent* GetReal() const { return mReal; }
    ISliderFace* mFace;
    float mStartValue = 0.5f;
    float mEndValue = 0.5f;
    float mValue = 0.5f;

private:
    SmartComponent* mReal;
};

class FakeComponent : public SmartComponent
{
public:
    explicit FakeComponent(SmartComponent* real);
    void Paint(juce::Graphics& graphics) override;
    SmartComponent* GetReal() const { return mReal; }

private:
    SmartComponent* mReal;
};

class KnobMover : public DirovirarizOV::ISmartComponentListener, public DirovirarizOV::Slots, public DirovirarizOV::Signals
{
public:
    KnobMover(const std::string& name, SmartComponent* container, int timeMs, int nbStep, const std::string& type);
    ~KnobMover() override;

    // "knob-mover": "time-ms", "nb-step", "type" and the "knob" and "smartcomponent" children.
    static KnobMover* Create(const XmlNode* node, const std::string& name, SmartComponent* container,
                             DirovirarizOV::UIBuilderContext* context);
    void GetComponents(const XmlNode* node, DirovirarizOV::UIBuilderContext* context);

    void Start();
    void Stop();
    void Tick();

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;

    const std::vector<std::unique_ptr<FakeSlider>>& GetFakeSliders() const { return mFakeSliders; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetFakeComponents() const { return mFakeComponents; }
    int GetNbStep() const { return mNbStep; }
    AnimTimer& GetTimer() { return *mTimer; }

private:
    SmartComponent* mContainer;
    int mTimeMs;
    int mNbStep;
    std::string mType;
    std::vector<std::unique_ptr<FakeSlider>> mFakeSliders;
    std::vector<std::unique_ptr<FakeComponent>> mFakeComponents;
    bool mReady = false;
    int mStep = 0;
    DirovirarizOV::SignalVoid mSignalEnded;
    DirovirarizOV::SignalVoid mSignalLastStep;
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
