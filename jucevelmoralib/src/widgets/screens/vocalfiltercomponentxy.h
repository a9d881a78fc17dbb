#pragma once

// A circular X/Y pad for two parameters: a marker dragged inside the inscribed circle writes
// X and Y (both kept within 0..1); the circle through the marker is drawn around the centre.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

class VocalFilterComponentXY : public SmartComponent, public IViewControlled
{
public:
    // Parameters: X, Y.
    VocalFilterComponentXY(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds);
    ~VocalFilterComponentXY() override;

    // Factory of "vocalfilter"; needs two parameters.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void ResetAllParamsToDefault(bool notify) override;

    float GetX() const { return mX; }
    // 1 - the Y parameter.
    float GetScreenY() const { return mScreenY; }
    // The marker's centre in pixels.
    juce::Point<float> GetMarkerCentre() const;

private:
    float Scale() const;

    std::vector<std::uint32_t> mIds;
    float mX = 0.5f;
    float mScreenY = 0.5f;
    bool mDragging = false;
    int mReferenceHeight = 0;
};

} // namespace Velmora::JuceVelmoraLib
