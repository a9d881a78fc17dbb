// A library laid out like the plug-in bundle, with its own copy of the basic tools.
#include "basictools/clog.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"

#include <cstring>
#include <string>

namespace {

int CopyOut(const std::string& text, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return 0;
    // strncpy writes no terminator when the text fills the space, so the last byte is set
    // separately. A longer text is cut: "abc" with size 3 leaves "ab" and still returns 1.
    std::strncpy(out, text.c_str(), static_cast<size_t>(size) - 1);
    out[size - 1] = '\0';
    return 1;
}

} // namespace

// C linkage and default visibility export the plain name, so a test can find it with dlsym.
extern "C" __attribute__((visibility("default"))) int BtProbeFindFile(const char* name, char* folder, int size)
{
    std::string found;
    // Passing false for warn logs a miss at info level, as a miss is an ordinary answer here.
    if (!Velmora::Resources::GetInstance()->FindFile(name, found, false))
        return 0;
    return CopyOut(found, folder, size);
}

extern "C" __attribute__((visibility("default"))) int BtProbeInstallRoot(char* out, int size)
{
    // The answer is the root of the module that holds the linked copy of GetInstallRoot.
    return CopyOut(Velmora::Platform::GetInstallRoot(), out, size);
}

extern "C" __attribute__((visibility("default"))) int BtProbeInitLog()
{
    Velmora::CLog::InitFromResources();
    return Velmora::CLog::GetInstance()->IsLogFileOpen() ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void BtProbeLog(const char* message)
{
    Velmora::CLog::GetInstance()->Log("init", Velmora::kLogError, message);
}

extern "C" __attribute__((visibility("default"))) void BtProbeExitLog()
{
    Velmora::CLog::ExitFromResources();
    Velmora::Resources::DestroyInstance();
}
