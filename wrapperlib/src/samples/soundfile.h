#pragma once

// Sample files read through libsndfile, bound at run time ("libsndfile.so.1"): the plug-in
// loads without it and reports the missing library when a file is read.

#include "basictools/platform/library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

struct SoundFileInfo
{
    std::int64_t mFrames = 0;
    int mSampleRate = 0;
    int mChannels = 0;
    int mFormat = 0; // libsndfile's major and minor format bits
};

struct SoundFileData
{
    SoundFileInfo mInfo;
    std::vector<float> mSamples; // interleaved, mFrames * mChannels values in -1..1
};

class SoundFileReader
{
public:
    // Files with more values than this are refused before any memory is taken.
    static constexpr std::int64_t kMaxSampleValues = std::int64_t(1) << 28;

    // The process-wide reader; binds the library on first use.
    static SoundFileReader& Get();

    bool IsAvailable() const { return mOpen != nullptr; }
    const std::string& GetLoadError() const { return mLoadError; }

    // False with a reason for a missing library, an unreadable or unsupported file.
    bool ReadInfo(const std::string& path, SoundFileInfo& info, std::string& error) const;
    bool Read(const std::string& path, SoundFileData& data, std::string& error) const;

private:
    SoundFileReader();
    ~SoundFileReader();

    Platform::SharedLibrary mLibrary;
    void* (*mOpen)(const char*, int, void*) = nullptr;
    std::int64_t (*mReadFloat)(void*, float*, std::int64_t) = nullptr;
    int (*mClose)(void*) = nullptr;
    const char* (*mStrError)(void*) = nullptr;
    std::string mLoadError;
};

} // namespace Velmora::WrapperLib
