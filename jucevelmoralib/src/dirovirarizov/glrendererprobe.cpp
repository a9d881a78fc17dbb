#include "jucevelmoralib/src/dirovirarizov/glrendererprobe.h"

#include "basictools/platform/library.h"

#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

namespace {

// The few X11 and GLX entry points the query needs, bound at run time as JUCE binds X11.
struct Display;
using OpenDisplay = Display* (*)(const char*);
using CloseDisplay = int (*)(Display*);
using DefaultScreen = int (*)(Display*);
using GetProcAddress = void* (*)(const unsigned char*);
using QueryExtensions = const char* (*)(Display*, int);
using QueryRenderer = int (*)(Display*, int, int, int, unsigned int*);
constexpr int kRendererAccelerated = 0x8186; // GLX_RENDERER_ACCELERATED_MESA

std::mutex sQueryMutex;
// Its destruction waits for the thread (the root views take it before).
std::future<int> sQuery;

} // namespace

int QuerySoftwareRenderer()
{
    // Either library may be missing: its functions are then null. GL closes before X11.
    Platform::SharedLibrary x11;
    Platform::SharedLibrary gl;
    std::string error;
    x11.OpenSystemLibrary("libX11.so.6", error);
    gl.OpenSystemLibrary("libGL.so.1", error);
    int result = -1;
    const auto open = x11.GetFunction<OpenDisplay>("XOpenDisplay");
    const auto close = x11.GetFunction<CloseDisplay>("XCloseDisplay");
    const auto screenOf = x11.GetFunction<DefaultScreen>("XDefaultScreen");
    const auto procAddress = gl.GetFunction<GetProcAddress>("glXGetProcAddressARB");
    const auto extensionsOf = gl.GetFunction<QueryExtensions>("glXQueryExtensionsString");
    if (open != nullptr && close != nullptr && screenOf != nullptr && procAddress != nullptr &&
        extensionsOf != nullptr)
    {
        const auto query = reinterpret_cast<QueryRenderer>(
            procAddress(reinterpret_cast<const unsigned char*>("glXQueryRendererIntegerMESA")));
        if (Display* display = query != nullptr ? open(nullptr) : nullptr)
        {
            const int screen = screenOf(display);
            const char* extensions = extensionsOf(display, screen);
            unsigned int accelerated = 0;
            if (extensions != nullptr && std::strstr(extensions, "GLX_MESA_query_renderer") != nullptr &&
                query(display, screen, 0, kRendererAccelerated, &accelerated) != 0)
                result = accelerated != 0 ? 0 : 1;
            close(display);
        }
    }
    return result;
}

void StartSoftwareRendererQuery()
{
    const std::lock_guard<std::mutex> lock(sQueryMutex);
    if (sQuery.valid())
        return;
    try
    {
        sQuery = std::async(std::launch::async, QuerySoftwareRenderer);
    }
    catch (const std::system_error&)
    {
        // Asked on the message thread when the answer is taken.
    }
}

int TakeSoftwareRendererAnswer()
{
    std::future<int> query;
    {
        const std::lock_guard<std::mutex> lock(sQueryMutex);
        query = std::move(sQuery);
    }
    return query.valid() ? query.get() : QuerySoftwareRenderer();
}

bool IsSoftwareRendererQueryPending()
{
    const std::lock_guard<std::mutex> lock(sQueryMutex);
    return sQuery.valid();
}

} // namespace Velmora::JuceVelmoraLib
