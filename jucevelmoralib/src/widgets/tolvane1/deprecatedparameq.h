#pragma once

// The legacy four-band equaliser editor: a frequency and gain grid with labels, the combined
// response curve over a gradient fill, and one handle per active band that a drag moves in
// frequency and gain (a right drag changes a peak's Q). Bound to 14 parameters: band 1
// frequency, gain, on; bands 2 and 3 frequency, gain, Q, on; band 4 frequency, gain, on.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/tolvane1/legacyeqresponse.h"

#include <array>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct DeprecatedParamEQAttributes
{
    juce::Colour colour{0x00000000};
    int pointSize = 10;
    int minFrequency = 12;
    int maxFrequency = 20000;
    int dbLines = 2;
    int freqLines = 11;
    bool drawGrid = true;
    bool drawGlow = false;
    std::string pinImage;
    std::array<int, 4> rangeMin{-1, -1, -1, -1};
    std::array<int, 4> rangeMax{-1, -1, -1, -1};
};

class DeprecatedParamEQ : public SmartComponent, public IViewControlled, public LegacyEqResponse
{
public:
    static constexpr std::size_t kParameterCount = 14;

    // Factory of "param-eq" in the legacy editors' builds.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static DeprecatedParamEQAttributes GetParamEQAttribute(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    DeprecatedParamEQ(const std::string& name, const DeprecatedParamEQAttributes& attributes,
                      IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids);
    ~DeprecatedParamEQ() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // Band 1..4: re-reads its values and every on flag, then the coefficients.
    void ReadBandParameters(int band);
    void DrawFrequencyGrid(juce::Graphics& graphics);
    void DrawGainGrid(juce::Graphics& graphics);
    // Selects the band handle under a press and opens its gestures.
    bool HitTestBand(int x, int y);
    void SetBandFromMouse(int band, float xValue, float yValue, bool rightButton);

    int GetSelectedBand() const { return mSelectedBand; }
    // Squared pick distance.
    int PickThreshold() const;

private:
    // Parameter indices of a band 1..4: frequency, gain, Q (-1 for the shelves), on.
    static std::array<int, 4> BandParameters(int band);
    std::uint32_t Id(int index) const { return mIds[static_cast<std::size_t>(index)]; }
    float Value(int index);
    void CloseGestures();

    std::vector<std::uint32_t> mIds;
    juce::Colour mColour;
    juce::Colour mGridColour;
    int mPointSize = 10;
    int mDbLines = 2;
    int mFreqLines = 11;
    bool mDrawGrid = true;
    bool mDrawGlow = false;
    int mSelectedBand = -1;
    float mQAtPress = 0.0f;
    int mInitialHeight = 0;
    int mPinHeight = 0;
    std::vector<std::uint32_t> mOpenGestures;
};

} // namespace Velmora::JuceVelmoraLib
