/*
 * Decodes sound files to float samples through four libsndfile functions looked up at run time.
 * The constructor binds them when Get first runs, and IsAvailable then tells whether all four are
 * there; ReadInfo and Read test it first and pass on the stored load error. Each read opens its
 * own handle and closes it before returning, so no file stays open between calls.
 */
#include "wrapperlib/src/samples/soundfile.h"

#include "basictools/clog.h"

#include <algorithm>

namespace Velmora::WrapperLib {

namespace {

// libsndfile's SF_INFO and open mode.
struct SfInfo
{
    // Handed to sf_open by address, so field order and sizes must match the library's own struct.
    // The zeros count too: libsndfile wants format cleared before opening for reading.
    std::int64_t frames = 0;
    int samplerate = 0;
    int channels = 0;
    int format = 0;
    int sections = 0;
    int seekable = 0;
};
constexpr int kSfmRead = 0x10;

} // namespace

SoundFileReader& SoundFileReader::Get()
{
    // The constructor runs once per process, so a failed load is not tried again.
    static SoundFileReader reader;
    return reader;
}

SoundFileReader::SoundFileReader()
{
    if (!mLibrary.OpenSystemLibrary(Platform::MapLibraryName("libsndfile-1.dll"), mLoadError))
    {
        VLOG("internal", kLogError, "[SAMPLE LOADER] libsndfile not available: ", mLoadError);
        return;
    }
    std::string error;
    auto* open = mLibrary.GetSymbol("sf_open", &error);
    auto* read = mLibrary.GetSymbol("sf_readf_float", &error);
    auto* close = mLibrary.GetSymbol("sf_close", &error);
    auto* strError = mLibrary.GetSymbol("sf_strerror", &error);
    if (open == nullptr || read == nullptr || close == nullptr || strError == nullptr)
    {
        mLoadError = "libsndfile lacks a function: " + error;
        VLOG("internal", kLogError, "[SAMPLE LOADER] ", mLoadError);
        mLibrary.Close();
        return;
    }
    // Assigned only after all four lookups succeeded, because IsAvailable tests mOpen alone.
    mOpen = reinterpret_cast<void* (*)(const char*, int, void*)>(open);
    mReadFloat = reinterpret_cast<std::int64_t (*)(void*, float*, std::int64_t)>(read);
    mClose = reinterpret_cast<int (*)(void*)>(close);
    mStrError = reinterpret_cast<const char* (*)(void*)>(strError);
}

SoundFileReader::~SoundFileReader() = default;

bool SoundFileReader::ReadInfo(const std::string& path, SoundFileInfo& info, std::string& error) const
{
    if (!IsAvailable())
    {
        error = "libsndfile not available: " + mLoadError;
        return false;
    }
    SfInfo sf;
    void* file = mOpen(path.c_str(), kSfmRead, &sf);
    if (file == nullptr)
    {
        error = std::string("unable to open ") + path + ": " + mStrError(nullptr);
        return false;
    }
    info = {sf.frames, sf.samplerate, sf.channels, sf.format};
    mClose(file);
    return true;
}

bool SoundFileReader::Read(const std::string& path, SoundFileData& data, std::string& error) const
{
    if (!IsAvailable())
    {
        error = "libsndfile not available: " + mLoadError;
        return false;
    }
    SfInfo sf;
    void* file = mOpen(path.c_str(), kSfmRead, &sf);
    if (file == nullptr)
    {
        error = std::string("unable to open ") + path + ": " + mStrError(nullptr);
        return false;
    }
    bool ok = false;
    // The channel test comes first so that the division can't hit zero. Dividing also avoids an
    // overflow of frames * channels: stereo passes up to 2^28 / 2 = 134217728 frames.
    if (sf.channels < 1 || sf.frames < 0 || sf.frames > kMaxSampleValues / sf.channels)
    {
        error = path + ": " + std::to_string(sf.frames) + " frames of " + std::to_string(sf.channels) +
                " channels refused";
    }
    else
    {
        // Grown with what is decoded, not with what the header claims.
        constexpr std::int64_t kChunkFrames = 65536;
        data.mInfo = {sf.frames, sf.samplerate, sf.channels, sf.format};
        std::int64_t read = 0;
        while (read < sf.frames)
        {
            // 150000 frames are read as 65536, 65536 and 18928.
            const std::int64_t want = std::min(kChunkFrames, sf.frames - read);
            data.mSamples.resize(static_cast<std::size_t>((read + want) * sf.channels));
            const std::int64_t got = mReadFloat(file, data.mSamples.data() + read * sf.channels, want);
            if (got <= 0)
                break;
            read += got;
        }
        // With zero frames the loop doesn't run, and this is what empties a vector the caller had
        // filled.
        data.mSamples.resize(static_cast<std::size_t>(read * sf.channels));
        if (read != sf.frames)
            error = path + ": read " + std::to_string(read) + " of " + std::to_string(sf.frames) + " frames";
        else
            ok = true;
    }
    mClose(file);
    // A refused or short file leaves data empty, while a failed open returned earlier and left it
    // untouched.
    if (!ok)
        data = SoundFileData();
    return ok;
}

} // namespace Velmora::WrapperLib
