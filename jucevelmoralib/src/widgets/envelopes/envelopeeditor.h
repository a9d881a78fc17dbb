#pragma once

// The editable picture of a five-point envelope (four segments, a fixed plateau before the
// last): dragging a point writes its segment length and its level; every parameter change
// redraws the curve.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

struct EnvelopeEditorAttributes
{
    int mousePrecision = -1;
    int fineTunePrecision = -5;
    bool y5Locked = false;
    juce::Colour lineColour{0u};
};

class EnvelopeEditor : public SmartComponent, public IViewControlled
{
public:
    static constexpr std::size_t kNbParams = 11;

    // Needs the eleven ids: levels and lengths alternating, the alternative last length and its
    // selector.
    EnvelopeEditor(const std::string& name, const EnvelopeEditorAttributes& attributes,
                   IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~EnvelopeEditor() override;

    // Factory of "envelopeeditor".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static EnvelopeEditorAttributes GetEnvelopeEditorAttribute(const XmlNode* node, const std::string& name,
                                                               DirovirarizOV::UIBuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    void ReadAllParameters();
    void RefreshPoint(int point);
    bool HitTestPoint(float x, float y);

    int GetSelectedPoint() const { return mSelected; }
    // Point 1 to 5 in envelope units.
    juce::Point<float> GetPoint(int point) const;
    juce::Point<int> ToPixels(juce::Point<float> envelope) const;
    juce::Point<float> ToEnvelope(juce::Point<int> mouse) const;

private:
    void HandleMouseDown(const juce::MouseEvent& event);
    void HandleMouseDrag(const juce::MouseEvent& event);
    void HandleMouseUp(const juce::MouseEvent& event);
    // The parameter indices of a point: its length (or none) and its level.
    static std::vector<std::size_t> ParamsOf(int point);
    float Value(std::size_t index);
    void DerivePoints();
    void DrawPoint(juce::Graphics& graphics, float x, float y);

    std::vector<std::uint32_t> mIds;
    int mPrecision;
    int mMousePrecision;
    int mFineTunePrecision;
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
    float mStartLength = 0.0f;
    float mStartLevel = 0.0f;
    float mT[4] = {};
    int mSelector = 0;
    float mX[5] = {};
    float mL[5] = {};
    float mX4p = 0.0f;
    float mPlateau = 0.2f;
    juce::Colour mLineColour;
    bool mY5Locked;
    int mSelected = -1;
    int mMarkerSize = 0;
};

} // namespace Velmora::JuceVelmoraLib
