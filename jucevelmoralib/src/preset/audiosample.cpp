/*
 * Converts an audio sample reference, a fixed-size text with its length and two indexes, to and
 * from a portable binary archive. The loading constructor and SerializeAudioSample must handle the
 * same fields in the same order, because the archive carries no field names. Loading does not let
 * exceptions out: damaged data is logged and leaves a default sample.
 */
#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "jucevelmoralib/src/preset/portablebinaryarchive.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include "basictools/clog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

namespace {
// The loading check reads up to length + 1 bytes, 256 at this limit, so the text array must hold
// at least that many.
constexpr std::uint64_t kMaxTextLength = 255;
}

ISamplesManager::AudioSample::AudioSample(const std::string& bytes)
{
    try
    {
        PortableBinaryIArchive archive(bytes);
        // Both values are read and ignored, but skipping them would shift every later field.
        archive.LoadUnsigned(4); // tracking flag
        archive.LoadUnsigned(4); // class version
        archive.LoadBytes(text.data(), text.size());
        length = archive.LoadUnsigned(8);
        indexId = static_cast<std::int32_t>(archive.LoadInteger(4));
        folderIndex = static_cast<std::int32_t>(archive.LoadInteger(4));
        // The text must end within the stored length: a longer length or a missing
        // terminating zero would send readers past the text.
        if (length > kMaxTextLength || std::memchr(text.data(), '\0', static_cast<size_t>(length) + 1) == nullptr)
        {
            const std::uint64_t stored = length;
            throw ArchiveException(ArchiveException::kDamagedArchive,
                                   "sample text length " + std::to_string(stored) + " does not fit its text");
        }
    }
    catch (const ArchiveException& error)
    {
        *this = AudioSample();
        // The reset above also discards fields read before the failure, so a half-loaded sample
        // never remains.
        VLOG("parameters", kLogError,
             "[AudioSample]: Unable to deserialize audio sample data, boost exception: ", error.what());
    }
    catch (const std::exception& error)
    {
        *this = AudioSample();
        VLOG("parameters", kLogError, "[AudioSample]: Unable to deserialize audio sample data with error : ",
             error.what());
    }
    catch (...)
    {
        *this = AudioSample();
        VLOG("parameters", kLogError, "[AudioSample]: Unable to deserialize audio sample data");
    }
}

void ISamplesManager::AudioSample::SetText(const std::string& path)
{
    // The whole array is serialized, so clearing it keeps remains of a longer earlier path out of
    // the archive.
    text.fill('\0');
    length = 0;
    if (path.empty())
        return;
    const int written = std::snprintf(text.data(), text.size(), "%s", path.c_str());
    // snprintf cuts the text and ends it with a zero; the length is capped too, so a 300 character
    // path gives 255.
    length = written < 0 ? 0 : std::min<std::uint64_t>(path.size(), kMaxTextLength);
}

std::string ISamplesManager::AudioSample::GetText() const
{
    // The search stops at the array's end, so text without a terminating zero is still read within
    // bounds.
    return std::string(text.data(), ::strnlen(text.data(), text.size()));
}

void SerializeAudioSample(const ISamplesManager::AudioSample& sample, std::string& out)
{
    // Earlier content of the output string is replaced, not extended.
    out.clear();
    PortableBinaryOArchive archive(out);
    archive.SaveUnsigned(0); // tracking flag
    archive.SaveUnsigned(0); // class version
    archive.SaveBytes(std::string_view(sample.text.data(), sample.text.size()));
    archive.SaveUnsigned(sample.length);
    archive.SaveInteger(sample.indexId);
    archive.SaveInteger(sample.folderIndex);
}

} // namespace Velmora::JuceVelmoraLib

