#pragma once

// The floating palette of the shape drawer: three shape buttons (flat, falling ramp, rising
// ramp) named "<tool>_Shape0".."_Shape2"; the last one clicked is the shape drawn. It fades in
// while the pointer is over it and back out when it leaves.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace Velmora::JuceVelmoraLib {

class MsegShapeTool : public SmartComponent, public DirovirarizOV::ISmartComponentListener, public juce::Timer
{
public:
    static constexpr int kShapeCount = 3;
    static constexpr int kFadeIntervalMs = 20;
    static constexpr float kFadedAlpha = 0.2f;

    explicit MsegShapeTool(const std::string& name);
    ~MsegShapeTool() override;

    // Factory of "msegshapetool".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void OpenComponent(const std::string& text) override;
    void CloseComponent(const std::string& text) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void timerCallback() override;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    int GetSelectedShape() const { return mSelectedShape; }
    const std::vector<SmartComponent*>& GetShapeButtons() const { return mButtons; }
    // Starts a fade from one alpha to another; a running fade keeps its step counter.
    void StartFade(float from, float to);
    float GetFadeStep() const { return mStep; }

private:
    void ApplyAlpha(float alpha);

    std::vector<SmartComponent*> mButtons; // children, not owned
    int mSelectedShape = 0;
    bool mPointerInside = false;
    float mEndAlpha = kFadedAlpha;
    float mStartAlpha = kFadedAlpha;
    float mStep = 0.0f;
};

} // namespace Velmora::JuceVelmoraLib
