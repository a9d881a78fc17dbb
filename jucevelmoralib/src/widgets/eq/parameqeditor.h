/*
 * Declares the editor as view, parameter client and owner of its draggable points at once.
 * Parameters are addressed by their position in the id list, which FreqEntry, GainEntry and
 * OnEntry work out from the band number. The cached band values feed the coefficients, these feed
 * the two paths, and the paths go stale unless UpdateResponseCurve runs after a change.
 */
#pragma once

// The five-band parametric EQ editor: low shelf, three peaking bands, high shelf; a logarithmic
// frequency grid, a dB grid, the combined magnitude response at 44.1 kHz and one point per band.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// The defaults equal the fallbacks in GetParamEQAttribute; keep the two in step.
struct ParamEQAttributes
{
    juce::Colour colour{0x00000000};
    std::int32_t pointSize = 10;
    std::int32_t dbLines = 2;
    std::int32_t freqLines = 1;
    bool drawGrid = true;
    bool drawGlow = false;
    bool invertedQ = false;
    std::string pinImage;
};

// "12", "130.1", "1.2K", "2K": one decimal at most, truncated, thousands as K.
juce::String FormatFrequency(double x);

class ParamEQ : public SmartComponent, public IViewControlled, public DraggablePoint::Owner
{
public:
    static constexpr int kBands = 5;
    // Three entries for each shelf and four for each of the three peak bands: 2 * 3 + 3 * 4. It is
    // also the index of the optional selected-band entry.
    static constexpr size_t kRequiredParams = 18;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static ParamEQAttributes GetParamEQAttribute(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);
    // Each element the mean of its neighbours up to two away (fewer near the ends).
    static std::vector<float> SmoothCurve(const std::vector<float>& values);
    static float FreqValueToHz(float v);

    ParamEQ(const std::string& name, const ParamEQAttributes& attributes, IParameterControllerGenerator* generator,
            const std::vector<std::uint32_t>& ids);
    ~ParamEQ() override;

    virtual void SelectBand(int band);

    void PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& g) override;
    void resizedChildren() override;

    void UpdateBandFromParameters(int band);
    void UpdateResponseCurve();
    void ComputeFilterCoefficients();
    int FreqToX(float f) const;
    float XToFreqValue(int x, int band) const;
    float BandHz(int band) const;
    double LevelAt(double f) const;
    float LevelToY(double level) const;
    int GetPointSize() const;
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    DraggablePoint* GetBandPoint(int band) const { return mPoints[static_cast<size_t>(band)].get(); }
    int GetSelectedBand() const { return mSelectedBand; }

private:
    int PlotHeight() const { return getHeight() - mTopMargin - mBottomMargin; }
    int PlotWidth() const { return getWidth() - mLeftMargin - mRightMargin; }
    float Value(size_t entry);
    void SetEntry(size_t entry, float value, bool notify);
    // A shelf holds frequency, gain and on; a peak band holds frequency, gain, Q and on. Band 2
    // thus has frequency at 7, gain at 8, Q at 9 and on at 10, and band 4 starts at 15.
    static size_t FreqEntry(int band) { return band == 0 ? 0 : (band == 4 ? 15 : static_cast<size_t>(4 * band - 1)); }
    static size_t GainEntry(int band) { return FreqEntry(band) + 1; }
    static size_t OnEntry(int band) { return band == 0 ? 2 : (band == 4 ? 17 : static_cast<size_t>(4 * band + 2)); }
    void DrawFrequencyGrid(juce::Graphics& g, float s);
    void DrawDbGrid(juce::Graphics& g, float s);

    std::vector<std::uint32_t> mIds;
    std::array<float, kBands> mFreq{};
    std::array<float, kBands> mGain{};
    std::array<float, kBands> mQ{};
    std::array<int, kBands> mOn{};
    // Derived from mFreq, mGain, mQ and the ranges; ComputeFilterCoefficients must run after any
    // of them changes.
    std::array<std::array<double, 5>, kBands> mCoefficients{};
    std::array<std::unique_ptr<DraggablePoint>, kBands> mPoints;
    // Negative means there is no such parameter, which turns SelectBand off.
    std::int32_t mSelectedParamId = -1;
    int mSelectedBand = 0;
    juce::Colour mColour;
    juce::Colour mGridColour;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    int mPointSize = 10;
    int mDbLines = 2;
    int mFreqLines = 1;
    // Half the height of the dB axis: the plot runs from -30 to +30 dB.
    int mDbRange = 30;
    int mLeftMargin = 0;
    int mBottomMargin = 0;
    int mRightMargin = 1;
    int mTopMargin = 1;
    int mMinFreq = 12;
    int mMaxFreq = 20000;
    bool mDrawGrid = true;
    bool mDrawGlow = false;
    bool mInvertedQ = false;
    // Hz limits per band, used only where the minimum is not negative and lies below the maximum.
    std::array<float, kBands> mRangeMin{20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, kBands> mRangeMax{20000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float mQAtPress = 0.0f;
    // Height after loading, the base for line widths in Paint; 0 until then.
    int mReferenceHeight = 0;
};

} // namespace Velmora::JuceVelmoraLib
