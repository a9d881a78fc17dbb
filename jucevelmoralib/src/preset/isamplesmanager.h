#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

// The instrument's samples manager as the GUI sees it (implemented by the wrapper services),
// and the sample reference that presets and parameter values hold.
class ISamplesManager
{
public:
    // Told on the message thread after a sample parameter changed.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnSampleChanged(std::uint32_t sampleParamId, int status, const std::string& resolvedPath) = 0;
    };

    // Reference to one audio sample file, stored as a portable binary archive in the value of
    // a sample parameter.
    struct AudioSample
    {
        AudioSample() = default;
        // Reads the archive bytes; on any failure logs under "parameters" and leaves the
        // default record (empty text, no half-read field). Never throws.
        explicit AudioSample(const std::string& bytes);

        // Clears the text, then copies at most 255 characters of path and sets length.
        void SetText(const std::string& path);
        // The text up to its terminating zero.
        std::string GetText() const;

        std::array<char, 256> text{};
        std::uint64_t length = 0;
        std::int32_t indexId = -1;
        std::int32_t folderIndex = -1;
    };

    virtual ~ISamplesManager() = default;

    // Status code: 0 success, 1 not a sample parameter, 10 a path of 260 characters or more,
    // the others those of the sample path index. An empty path clears the sample.
    virtual int SetSampleFromPath(const std::string& utf8Path, std::uint32_t sampleParamId, bool setProcessorPath) = 0;
    // The sample stored in the parameter; an empty one for an id that is not a sample parameter.
    virtual AudioSample GetAudioSample(std::uint32_t sampleParamId) = 0;
    // Status code (9 for an empty sample) and the full path on this machine.
    virtual int ResolveSamplePath(const AudioSample& sample, std::string& resolvedPath) = 0;
    // A listener added twice is told once.
    virtual void AddListener(IListener* listener) = 0;
    virtual void RemoveListener(IListener* listener) = 0;
};

// Writes the record's portable binary archive into out (replacing its content).
void SerializeAudioSample(const ISamplesManager::AudioSample& sample, std::string& out);

} // namespace Velmora::JuceVelmoraLib
