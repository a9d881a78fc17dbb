#pragma once

// The "waveform_viewer" element: the waveforms of an audio file, or of every audio file of a
// folder in name order, side by side, each as wide as its share of the total duration. The
// slot "FileChanged" sets the path; a double click fires "SelectWaveform" with the index.
// Files are opened on a background thread, so the message thread never waits for a file;
// files that no format reads (and anything that is not a regular file) are left out.

#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Waveform;

class WaveformViewer : public SmartComponent
{
public:
    explicit WaveformViewer(const std::string& name);
    ~WaveformViewer() override;

    // Factory of "waveform_viewer".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Replaces the waveforms by those of the path (a file or a folder); the same path again
    // changes nothing, an empty one clears the viewer.
    void FileChanged(const std::string& path);

    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;

    std::size_t GetWaveformCount() const { return mWaveforms.size(); }
    Waveform* GetWaveform(std::size_t index) const { return index < mWaveforms.size() ? mWaveforms[index] : nullptr; }
    std::int32_t GetSelectedIndex() const { return mSelectedIndex; }
    // True once the files of the current path have been opened (or found unreadable) and
    // every waveform's samples have been read.
    bool IsLoaded() const;
    void Select(std::int32_t index);
    // Called by a waveform whose samples have all been read.
    void WaveformLoaded(Waveform& waveform);

private:
    struct OpenedFile
    {
        std::string path;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::int64 hash = 0;
    };

    // Background thread: the files of the path that a format can read, in name order.
    static std::vector<OpenedFile> OpenFiles(const std::string& path, juce::AudioFormatManager& formats);
    void AddOpenedFiles(std::vector<OpenedFile>& files);
    void RemoveWaveforms();

    std::string mCurrentPath;
    juce::AudioThumbnailCache mThumbnailCache{128};
    juce::AudioFormatManager mFormatManager;
    juce::ThreadPool mOpener{1};
    std::vector<Waveform*> mWaveforms; // children of the viewer, owned through mOwned
    std::vector<std::unique_ptr<Waveform>> mOwned;
    std::int32_t mSelectedIndex = -1;
    // Each path change starts a new generation; results of older ones are dropped.
    std::uint64_t mGeneration = 0;
    bool mOpening = false;
    DirovirarizOV::SignalInt mSelectWaveform;
};

} // namespace Velmora::JuceVelmoraLib
