#pragma once

// The instrument's output waveform, triggered so that the trace stands still, over a window
// chosen from the frequencies of the sounding notes. Parameters: [0] a data parameter carrying
// the handle of a scope ring (ScopeStreamTable), [1] a data parameter of note frequencies
// (32-bit floats, Hz; 0 or below ignored). A 20 ms timer reads the ring, finds the trigger,
// resamples one window to one value per pixel column and repaints.

#include "basictools/audio/audioscopebuffer.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Oscilloscope : public SmartComponent, public IViewControlled, public juce::Timer
{
public:
    static constexpr int kTickMs = 20;
    static constexpr int kPollMs = 100;
    static constexpr float kMaxPeriodSeconds = 0.08f;
    // Note frequencies kept at most.
    static constexpr std::size_t kMaxFrequencies = 1024;

    // Polls the scope-buffer parameter until a ring is found.
    class InitTimer : public juce::Timer
    {
    public:
        InitTimer(Oscilloscope& owner, std::uint32_t paramId) : mOwner(owner), mParamId(paramId) {}
        void timerCallback() override;

    private:
        Oscilloscope& mOwner;
        std::uint32_t mParamId;
    };

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The "zoom" of the element itself.
    static float ReadZoom(const XmlNode* node);

    // Throws CException with fewer than two ids or a frequencies parameter that holds no data.
    Oscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids);
    ~Oscilloscope() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void resizedChildren() override;
    void timerCallback() override;
    void Paint(juce::Graphics& g) override;

    // Steps of a tick, public for tests and benchmarks.
    void ReadScopeSamples();
    float FindTriggerPosition() const;
    void ResampleDisplay(float start);
    void ComputePeriod();

    // Nanoseconds of a steady clock; tests pass their own.
    void SetClock(std::function<std::int64_t()> clock) { mClock = std::move(clock); }
    void SetZoom(float zoom) { mZoom = zoom; }
    // Frequencies as the parameter would bring them.
    void SetFrequencies(const std::vector<float>& frequencies);
    // The component takes part in ticks as if shown on screen (tests paint off screen).
    void SetTreatAsShowing(bool showing) { mTreatAsShowing = showing; }

    float GetSampleRate() const { return mSampleRate; }
    float GetPeriodSeconds() const { return mPeriodSeconds; }
    int GetPeriodSamples() const { return mPeriodSamples; }
    float GetTriggerPosition() const { return mTriggerPosition; }
    std::uint64_t GetSearchStart() const { return mSearchStart; }
    const std::vector<float>& GetSamples() const { return mSamples; }
    std::vector<float>& GetSamples() { return mSamples; }
    const std::vector<float>& GetDisplayPoints() const { return mDisplayPoints; }
    int GetLastReadCount() const { return mLastReadCount; }
    bool HasScopeBuffer() const { return mScopeBuffer != nullptr; }
    InitTimer& GetInitTimer() { return mInitTimer; }

protected:
    bool IsDisplayed() const { return mTreatAsShowing || isShowing(); }

    std::vector<std::uint32_t> mParamIds;
    std::vector<float> mDisplayPoints;
    float mZoom = 1.0f;
    bool mLastAllZero = false;
    float mSampleRate = 44100.0f;
    float mPeriodSeconds = 0.0f;
    int mPeriodSamples = 0;
    std::vector<float> mFrequencies;
    bool mFrequenciesChanged = false;
    float mTriggerPosition = 0.0f;
    std::uint64_t mSearchStart = 0;
    bool mConsumed = false;
    std::int64_t mLastTickNs = 0;
    std::int64_t mNowNs = 0;
    int mLastReadCount = 0;
    int mMinSampleCount = 0;
    std::shared_ptr<AudioScopeBuffer> mScopeBuffer;
    std::vector<float> mSamples;
    InitTimer mInitTimer;
    std::function<std::int64_t()> mClock;
    bool mTreatAsShowing = false;
};

} // namespace Velmora::JuceVelmoraLib
