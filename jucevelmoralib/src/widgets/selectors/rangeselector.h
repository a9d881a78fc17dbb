#pragma once

// A start and a stop marker laid over a keyboard child, dragged with the mouse to choose a key
// range held by two normalised parameters; outside the range the keyboard is shaded. Optional
// split parameters are mirrored into the start or the stop parameter.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class RangeSelector : public SmartComponent, public IViewControlled
{
public:
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // ids: start, stop, then the split parameters that are given. A stored range that is reversed
    // or outside 0..1 is logged and shown clamped and in order.
    RangeSelector(const std::string& name, IParameterControllerGenerator* generator,
                  const std::vector<std::uint32_t>& ids, std::vector<juce::Image> images);
    ~RangeSelector() override;

    void SetSplitIds(std::optional<std::uint32_t> splitStop, std::optional<std::uint32_t> splitStart);
    void SetSelectorColour(juce::Colour colour) { mSelectorColour = colour; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void resizedChildren() override;
    void PaintOverChildren(juce::Graphics& graphics) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // The shown range: both values clamped to 0..1, start never above stop.
    float ShownStart();
    float ShownStop();
    float MarkerX(float value) const;
    // The width over the width when the GUI was loaded: the markers and their grab band follow it.
    float SizeRatio() const;
    float GetGrabTolerance() const { return mGrabTolerance; }
    bool IsDragging() const { return mDragging; }
    std::uint32_t GetActiveParamId() const { return mActiveId; }

private:
    IParameterController* Controller(std::uint32_t id);
    float Value(std::uint32_t id);
    void SetActiveValue(float value);

    SmartComponent* mKeyboard = nullptr;
    bool mDragging = false;
    std::uint32_t mActiveId = 0;
    std::uint32_t mStartId = 0;
    std::uint32_t mStopId = 0;
    std::optional<std::uint32_t> mSplitStopId;
    std::optional<std::uint32_t> mSplitStartId;
    int mReferenceWidth = 1;
    float mGrabTolerance = 10.0f;
    std::vector<juce::Image> mImages;
    juce::Colour mSelectorColour{0x00FFFFFFu};
};

} // namespace Velmora::JuceVelmoraLib
