/*
 * Draws one audio file from a JUCE thumbnail that fills in gradually. Each change message redraws
 * the offscreen image through resizedChildren, and once the thumbnail is complete the viewer is
 * told.
 */
#include "jucevelmoralib/src/widgets/waveforms/waveform.h"

#include "jucevelmoralib/src/widgets/waveforms/waveformviewer.h"

namespace Velmora::JuceVelmoraLib {

Waveform::Waveform(const std::string& path, std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 hash,
                   juce::AudioThumbnailCache& cache, juce::AudioFormatManager& formats, WaveformViewer& viewer,
                   std::int32_t index)
    : SmartComponent(path)
    , mThumbnail(512, formats, cache)
    , mViewer(viewer)
    , mIndex(index)
{
    // Listening starts before the reader is set, so no change message is missed.
    mThumbnail.addChangeListener(this);
    // The thumbnail takes ownership of the reader; the hash identifies the file in the shared
    // cache.
    mThumbnail.setReader(reader.release(), hash);
}

Waveform::~Waveform()
{
    mThumbnail.removeChangeListener(this);
}

void Waveform::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    Guarded("Waveform::mouseDoubleClick", [this] {
        if (mIndex < static_cast<std::int32_t>(mViewer.GetWaveformCount()))
            mViewer.Select(mIndex);
    });
}

void Waveform::resizedChildren()
{
    // Until a length is known there is nothing to draw.
    if (!(mThumbnail.getTotalLength() > 0.0))
        return;
    CreateOffscreenImage();
    {
        // The lock covers the whole drawing, so a holder of the same mutex never meets a
        // half-drawn image.
        std::lock_guard<std::mutex> lock(GetPaintMutex());
        juce::Graphics* graphics = GetOffscreenGraphics();
        const juce::Image image = GetOffscreenImage();
        graphics->setColour(juce::Colour(static_cast<juce::uint8>(0), 120, 205));
        mThumbnail.drawChannels(*graphics, image.getBounds(), 0.0, mThumbnail.getTotalLength(), 1.0f);
    }
    repaint();
}

void Waveform::changeListenerCallback(juce::ChangeBroadcaster* /*source*/)
{
    Guarded("Waveform::changeListenerCallback", [this] {
        resizedChildren();
        if (mThumbnail.isFullyLoaded())
            mViewer.WaveformLoaded(*this);
    });
}

} // namespace Velmora::JuceVelmoraLib
