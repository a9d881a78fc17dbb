#include "jucevelmoralib/src/dirovirarizov/glrendererprobe.h"

#include <dlfcn.h>

#include <cstring>
#include <future>
#include <mutex>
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

template <typename Function>
Function Bind(void* library, const char* name)
{
    return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

} // namespace

int QuerySoftwareRenderer()
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    int result = -1;
    const auto open = Bind<OpenDisplay>(x11, "XOpenDisplay");
    const auto close = Bind<CloseDisplay>(x11, "XCloseDisplay");
    const auto screenOf = Bind<DefaultScreen>(x11, "XDefaultScreen");
    const auto procAddress = Bind<GetProcAddress>(gl, "glXGetProcAddressARB");
    const auto extensionsOf = Bind<QueryExtensions>(gl, "glXQueryExtensionsString");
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
    if (gl != nullptr)
        dlclose(gl);
    if (x11 != nullptr)
        dlclose(x11);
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
