#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

// The instrument's samples manager. Its operations belong to the wrapper services; this
// header carries the sample reference that presets and parameter values hold.
class ISamplesManager
{
public:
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
};

// Writes the record's portable binary archive into out (replacing its content).
void SerializeAudioSample(const ISamplesManager::AudioSample& sample, std::string& out);

} // namespace Velmora::JuceVelmoraLib
