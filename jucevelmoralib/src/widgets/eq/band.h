#pragma once

// One band of the multi-band EQ display: a low shelf, high shelf or peak bound to its Freq, Gain
// and optional Q and Active parameters, with its analog magnitude at every column frequency.
// A band reads its values through the display mappings of its parameters, or through the value
// tables of its element where the parameters are generic (a value table is what the engine
// makes of the parameter).

#include "basictools/math/mapping/mappingtools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// A band value (Hz, dB or Q) as a table of points at evenly spaced normalized positions, linear
// between them; a table of linear factors reads in dB (20 log10 of the factor). Positions at or
// past 1 give the last point, below 0 the first. Empty: not set.
class BandCurve
{
public:
    BandCurve() = default;
    // Throws on fewer than two points, a point that is not finite, a falling table or a factor
    // that is not positive.
    BandCurve(std::vector<float> points, bool factors);
    // Points separated by blanks or commas.
    static BandCurve Parse(const std::string& text, bool factors);

    bool IsSet() const { return !mPoints.empty(); }
    float NormalizedToValue(float normalized) const;
    // The lowest position whose value is the given one (the value clamped to the table).
    float ValueToNormalized(float value) const;
    float GetMin() const;
    float GetMax() const;

private:
    float Shown(float point) const;
    std::vector<float> mPoints;
    bool mFactors = false;
};

// The value tables of a band's roles (unset ones use the parameter's mapping).
struct BandCurves
{
    BandCurve frequency;
    BandCurve gain;
    BandCurve q;
};

class Band : public IViewControlled
{
public:
    enum Type
    {
        kLowShelf = 0,
        kHighShelf = 1,
        kPeak = 2,
    };
    // Told when the band's response changed.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void BandChanged(int index) = 0;
    };
    static constexpr int kMaxParams = 4;
    // Frequencies and Q are kept at least this far above 0.
    static constexpr float kMinPositive = 1.0e-3f;

    // Throws on more than four parameters or a missing "Freq" or "Gain" title.
    Band(int type, Listener* owner, int index, IParameterControllerGenerator* generator,
         const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& titles, SmartComponent* component,
         const BandCurves& curves = {});

    void UpdateViewFromModel(std::uint32_t paramId) override;
    // The band's kind and values: "Peak: 1000.00 Hz, 6.0 dB, Q 2.00".
    std::string GetTooltip() override;
    void SetFreqGain(float frequency, float gain);
    // Q from a normalized position of its mapping, written to the Q parameter.
    void SetQNormalized(float normalized);
    void ComputeResponse(bool notify);
    // The response of the bilinear shelf and peak filters of Zolzer's design (the shelves' Q
    // fixed at 1/sqrt 2) instead of the cookbook ones: the same magnitudes with the shelves'
    // frequency moved by a quarter of the gain's decades and the peak's Q divided by A.
    void SetZolzerForm(bool zolzer) { mZolzer = zolzer; }
    bool IsZolzerForm() const { return mZolzer; }
    void SetColumnFrequencies(const std::vector<float>& frequencies) { mFrequencies = frequencies; }

    // The band's magnitude of a frequency (linear).
    static float Magnitude(int type, float frequency, float f0, float gainDb, float q);

    int GetType() const { return mType; }
    int GetIndex() const { return mIndex; }
    float GetFrequency() const { return mFrequency; }
    float GetGain() const { return mGain; }
    float GetQ() const { return mQ; }
    bool IsActive() const { return mActive; }
    bool HasQ() const { return mQId != kNoParam; }
    std::uint32_t GetFreqId() const { return mFreqId; }
    std::uint32_t GetGainId() const { return mGainId; }
    std::uint32_t GetQId() const { return mQId; }
    // A role's value of a normalized parameter value and back, and its range.
    float FrequencyOf(float normalized) const { return mFreqScale.ToValue(normalized); }
    float GainOf(float normalized) const { return mGainScale.ToValue(normalized); }
    float QOf(float normalized) const { return mQScale.ToValue(normalized); }
    float NormalizedFrequency(float frequency) const { return mFreqScale.ToNormalized(frequency); }
    float NormalizedGain(float gain) const { return mGainScale.ToNormalized(gain); }
    float NormalizedQ(float q) const { return mQScale.ToNormalized(q); }
    const std::vector<float>& GetMagnitudes() const { return mMagnitudes; }

private:
    // A role's parameter mapping, or its table when there is one.
    struct Scale
    {
        MappingTools::Mapping mapping;
        BandCurve curve;
        float ToValue(float normalized) const;
        float ToNormalized(float value) const;
        float GetMin() const { return curve.IsSet() ? curve.GetMin() : mapping.GetMin(); }
        float GetMax() const { return curve.IsSet() ? curve.GetMax() : mapping.GetMax(); }
    };

    Listener* mOwner;
    int mType;
    int mIndex;
    Scale mFreqScale;
    Scale mGainScale;
    Scale mQScale;
    float mFrequency = 1.0f;
    float mGain = 0.0f;
    float mQ = 0.7f;
    bool mActive = true;
    bool mZolzer = false;
    std::uint32_t mFreqId = kNoParam;
    std::uint32_t mGainId = kNoParam;
    std::uint32_t mQId = kNoParam;
    std::uint32_t mActiveId = kNoParam;
    std::vector<float> mFrequencies;
    std::vector<float> mMagnitudes;
};

} // namespace Velmora::JuceVelmoraLib
