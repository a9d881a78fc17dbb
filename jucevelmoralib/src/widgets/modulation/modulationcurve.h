#pragma once

// A modulation response drawn as a quadratic curve from a start level at x = 0 to an end level
// at x = 1, bent by a control point, over two axis arrows; the three points are draggable.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

struct ModulationCurveAttributes
{
    juce::Colour lineColour{0u};
    juce::Colour arrowColour{0u};
    juce::Colour backgroundColour{0u};
};

class ModulationCurve : public SmartComponent, public IViewControlled
{
public:
    // Parameters: start level, control x, control y, end level.
    ModulationCurve(const std::string& name, const ModulationCurveAttributes& attributes,
                    IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~ModulationCurve() override;

    // Factory of "modulation-curve".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static ModulationCurveAttributes GetModulationCurveAttribute(const XmlNode* node,
                                                                 DirovirarizOV::UIBuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void RefreshPoint(int point);

    int GetSelectedPoint() const { return mSelected; }
    juce::Point<float> ToCurve(juce::Point<int> mouse) const;
    juce::Point<int> ToPixels(float x, float y) const;

private:
    void HandleMouseDown(const juce::MouseEvent& event);
    void HandleMouseDrag(const juce::MouseEvent& event);
    void HandleMouseUp(const juce::MouseEvent& event);
    float Value(std::size_t index);
    // Writes the selected point at (x, y), each kept within 0..1.
    void WriteSelected(float x, float y);
    std::vector<std::size_t> ParamsOf(int point) const;

    std::vector<std::uint32_t> mIds;
    float mDownX = 0.0f;
    float mDownY = 0.0f;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    float mStartLevel = 0.0f;
    float mControlX = 0.0f;
    float mControlY = 0.0f;
    float mEndLevel = 0.0f;
    int mSelected = -1;
    juce::Colour mLineColour;
    juce::Colour mArrowColour;
    juce::Colour mBackground;
};

} // namespace Velmora::JuceVelmoraLib
