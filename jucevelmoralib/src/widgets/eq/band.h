#pragma once

// One band of the multi-band EQ display: a low shelf, high shelf or peak bound to its Freq, Gain
// and optional Q and Active parameters, with its analog magnitude at every column frequency.

#include "basictools/math/mapping/mappingtools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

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
         const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& titles, SmartComponent* component);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void SetFreqGain(float frequency, float gain);
    // Q from a normalized position of its mapping, written to the Q parameter.
    void SetQNormalized(float normalized);
    void ComputeResponse(bool notify);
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
    const MappingTools::Mapping& GetQMapping() const { return mQMapping; }
    const std::vector<float>& GetMagnitudes() const { return mMagnitudes; }

private:
    Listener* mOwner;
    int mType;
    int mIndex;
    MappingTools::Mapping mFreqMapping;
    MappingTools::Mapping mGainMapping;
    MappingTools::Mapping mQMapping;
    float mFrequency = 1.0f;
    float mGain = 0.0f;
    float mQ = 0.7f;
    bool mActive = true;
    std::uint32_t mFreqId = kNoParam;
    std::uint32_t mGainId = kNoParam;
    std::uint32_t mQId = kNoParam;
    std::uint32_t mActiveId = kNoParam;
    std::vector<float> mFrequencies;
    std::vector<float> mMagnitudes;
};

} // namespace Velmora::JuceVelmoraLib
