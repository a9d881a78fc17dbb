/*
 * Declares the mixer widget and the settings its XML node can give. Create is the entry for the
 * registry: it fills an EnvelopeMixerAttributes and hands it to the constructor with the parameter
 * ids. The private state holds the copied parameter values, the start of the current drag and what
 * drawing needs. Points and segments count from 1 in the methods, while the arrays behind them
 * count from 0.
 */
#pragma once

// A five-point path through the unit square of two parameters per point, shown turned by 45
// degrees as a diamond; dragging a point writes its X and Y and, when asked, the four corner
// weights of the dragged point. Segments can be highlighted through slots.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct EnvelopeMixerAttributes
{
    // Either empty or ten paths, Off and On in turn for each point.
    std::vector<std::string> imagePaths;
    // Both precisions divide the mouse move: -1 follows it one to one, -5 moves a fifth as far,
    // and 0 holds the point still.
    int mousePrecision = -1;
    int fineTunePrecision = -5;
    bool computeCoeff = false;
    juce::Colour lineColour{0u};
    juce::Colour highlightedLineColour{0u};
};

class EnvelopeMixer : public SmartComponent, public IViewControlled
{
public:
    static constexpr std::size_t kNbPointParams = 10;
    static constexpr std::size_t kNbParamsWithWeights = 14;

    EnvelopeMixer(const std::string& name, const EnvelopeMixerAttributes& attributes,
                  IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~EnvelopeMixer() override;

    // Factory of "envelopemixer".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static EnvelopeMixerAttributes GetEnvelopeMixerAttribute(const XmlNode* node, const std::string& name,
                                                             DirovirarizOV::UIBuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    void RefreshPoint(int point);
    // Not a plain query: a hit changes the selection and begins an edit.
    bool HitTestPoint(float x, float y);
    juce::Point<int> ValueToPixel(float x, float y) const;
    juce::Point<float> PixelToValue(int mouseX, int mouseY) const;
    void SetPointParameters(int point, float x, float y);

    int GetSelectedPoint() const { return mSelected; }
    juce::Point<float> GetPoint(int point) const;
    bool IsSegmentHighlighted(int segment) const;

private:
    void HandleMouseDown(const juce::MouseEvent& event);
    void HandleMouseDrag(const juce::MouseEvent& event);
    void HandleMouseUp(const juce::MouseEvent& event);
    void DrawSegments(juce::Graphics& graphics);
    void DrawPointImage(juce::Graphics& graphics, int point);

    std::vector<std::string> mImagePaths;
    std::vector<std::uint32_t> mIds;
    int mPrecision;
    int mMousePrecision;
    int mFineTunePrecision;
    // The press position in value units, not pixels; the drag distance is taken from it.
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    // X and Y in turn, point n starting at 2 * (n - 1).
    float mValues[10] = {};
    bool mHighlighted[4] = {};
    int mSelected = -1;
    juce::Colour mLineColour;
    juce::Colour mHighlightedLineColour;
    float mImageWidthRatio = 0.0f;
    float mImageHeightRatio = 0.0f;
    bool mComputeCoeff;
};

} // namespace Velmora::JuceVelmoraLib
