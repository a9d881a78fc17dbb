#pragma once

// One audio file of a waveform viewer: its thumbnail drawn into the component's canvas at
// every resize and whenever more of the file has been read. A double click selects it.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace Velmora::JuceVelmoraLib {

class WaveformViewer;

class Waveform : public SmartComponent, private juce::ChangeListener
{
public:
    // The reader was opened away from the message thread; the thumbnail cache's thread reads
    // the samples from it.
    Waveform(const std::string& path, std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 hash,
             juce::AudioThumbnailCache& cache, juce::AudioFormatManager& formats, WaveformViewer& viewer,
             std::int32_t index);
    ~Waveform() override;

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void resizedChildren() override;

    double GetTotalLength() const { return mThumbnail.getTotalLength(); }
    bool IsFullyLoaded() const { return mThumbnail.isFullyLoaded(); }
    std::int32_t GetIndex() const { return mIndex; }

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    juce::AudioThumbnail mThumbnail;
    WaveformViewer& mViewer;
    std::int32_t mIndex;
};

} // namespace Velmora::JuceVelmoraLib
