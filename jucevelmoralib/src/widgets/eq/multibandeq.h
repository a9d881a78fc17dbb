#pragma once

// The combined magnitude response of a few shelf and peak bands, drawn on a logarithmic axis
// from 10 Hz to 30 kHz and a linear one from -15 to +15 dB ("gain-range" widens it), with one
// draggable point per band: a left drag sets frequency and gain, a right drag Q, a double click
// resets the gain to 0 dB. A band's "freq-curve", "gain-curve" and "q-curve" give the values its
// parameters stand for where their own mappings do not ("gain-curve-unit" "factor": the gain
// points are linear factors). "response" "zolzer" draws the bands as the bilinear filters of
// Zolzer's design respond (see Band::SetZolzerForm).

#include "basictools/math/mapping/log10mapping.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/eq/band.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class MultiBandEQ : public SmartComponent, public DraggablePoint::Owner, public Band::Listener
{
public:
    static constexpr float kMinFrequency = 10.0f;
    static constexpr float kMaxFrequency = 30000.0f;
    static constexpr float kMinGain = -15.0f;
    static constexpr float kMaxGain = 15.0f;

    explicit MultiBandEQ(const std::string& name);
    ~MultiBandEQ() override;

    // Factory of "multibandeq".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void resizedChildren() override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateCurve();
    void PlacePoint(int index);

    void BandChanged(int index) override;
    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* point, int index, const juce::Point<int>& position,
                       const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    // A point's listeners (the value read-out) hear it entered and left.
    void PointEntered(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointExited(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    // Column frequencies, curve rows and grid columns of a width and height.
    static void ComputeColumns(int width, std::vector<float>& frequencies, std::vector<int>& minor,
                               std::vector<int>& major);

    const std::vector<float>& GetColumnFrequencies() const { return mFrequencies; }
    const std::vector<float>& GetCurve() const { return mCurve; }
    const std::vector<int>& GetMinorGrid() const { return mMinorGrid; }
    const std::vector<int>& GetMajorGrid() const { return mMajorGrid; }
    Band* GetBand(int index) const { return mBands[static_cast<std::size_t>(index)].get(); }
    DraggablePoint* GetPoint(int index) const { return mPoints[static_cast<std::size_t>(index)].get(); }
    int GetBandCount() const { return static_cast<int>(mBands.size()); }
    juce::Colour GetGridColour() const { return mGridColour; }
    const MappingTools::Log10Mapping& GetFrequencyAxis() const { return mFrequencyAxis; }
    // The gain (dB) a curve row stands for.
    float RowToGain(float row) const;
    float GetMinGain() const { return mMinGain; }
    float GetMaxGain() const { return mMaxGain; }

private:
    void BeginPointEdit(int index, bool right);
    void EndPointEdit();

    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<Band>> mBands;
    std::vector<float> mFrequencies;
    std::vector<float> mCurve;
    std::vector<int> mMinorGrid;
    std::vector<int> mMajorGrid;
    MappingTools::Log10Mapping mFrequencyAxis{kMinFrequency, kMaxFrequency};
    float mMinGain = kMinGain;
    float mMaxGain = kMaxGain;
    MappingTools::Mapping mGainAxis{kMinGain, kMaxGain, "linear"};
    juce::Colour mGridColour{0xFF000000u};
    juce::Point<int> mPressPosition;
    // The parameters held in an edit gesture between a point's press and its release.
    std::vector<IParameterController*> mEditing;
};

} // namespace Velmora::JuceVelmoraLib
