#pragma once

// A pin placed inside an X/Y area (its parent) at the position of two parameters: dragging it
// writes them, and changes from elsewhere move it there, gliding over "time-ms" in 20 ms steps
// when given. y = 1 is the top of the parent.

#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class XYParameterPin : public SmartComponent, public IViewControlled
{
public:
    static constexpr int kGlideTickMs = 20;

    // Parameters: X, Y.
    XYParameterPin(const std::string& name, IParameterControllerGenerator* generator,
                   const std::vector<std::uint32_t>& paramIds);
    ~XYParameterPin() override;

    // Factory of "xyparameterpin".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Makes later parameter changes glide over that time (a timer of its own).
    void SetGlideTime(int milliseconds);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void parentSizeChanged() override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    // One glide step from the elapsed time.
    void GlideTick();

    // The pin's top left in the parent for the values.
    juce::Point<int> TargetPosition(float x, float y) const;
    void UpdatePosition(bool glide);
    AnimTimer* GetGlideTimer() const { return mGlideTimer.get(); }
    int GetGlideTime() const { return mGlideMs; }

private:
    SmartComponent* Parent();

    std::unique_ptr<AnimTimer> mGlideTimer;
    SmartComponent* mParent = nullptr;
    std::vector<std::uint32_t> mIds;
    float mX = 0.0f;
    float mY = 0.0f;
    int mGlideMs = 0;
    juce::Point<int> mGlideStart;
    juce::Point<int> mGlideTarget;
    bool mPositioned = false;
    std::int64_t mGlideStartNs = 0;
    juce::Point<int> mDragStart;
};

} // namespace Velmora::JuceVelmoraLib
