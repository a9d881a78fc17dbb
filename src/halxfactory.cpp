// Entry points of the plug-in module: the VST3 factory and the Linux module entry and exit.
#include "src/halxfactory.h"

#include "src/halxcontroller.h"
#include "wrapperlib/src/vst3/baseprocessor.h"
#include "wrapperlib/src/vst3/pluginfactory.h"

#include <base/source/updatehandler.h>

#include <cstring>
#include <mutex>

namespace Velmora::Halx {

using namespace Steinberg;

namespace {

std::mutex gFactoryMutex;
WrapperLib::PluginFactory* gFactory = nullptr;

void Copy(char8* target, std::size_t width, const char* text)
{
    std::memset(target, 0, width);
    std::strncpy(target, text, width - 1);
}

PClassInfo2 MakeClassInfo(const char* cid, const char* category, int32 flags, const char* subCategories)
{
    PClassInfo2 info;
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    std::memcpy(info.cid, cid, sizeof(TUID));
    info.cardinality = PClassInfo::kManyInstances;
    Copy(info.category, sizeof(info.category), category);
    Copy(info.name, sizeof(info.name), "Halx V3");
    info.classFlags = static_cast<uint32>(flags);
    Copy(info.subCategories, sizeof(info.subCategories), subCategories);
    Copy(info.version, sizeof(info.version), HALX_VERSION_TEXT);
    Copy(info.sdkVersion, sizeof(info.sdkVersion), "VST 3.5.2");
    return info;
}

} // namespace

IPluginFactory* GetHalxPluginFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory != nullptr)
    {
        gFactory->addRef();
        return gFactory;
    }
    static const PFactoryInfo factoryInfo = [] {
        PFactoryInfo info;
        std::memset(static_cast<void*>(&info), 0, sizeof(info));
        Copy(info.vendor, sizeof(info.vendor), "Velmora");
        Copy(info.url, sizeof(info.url), HALX_VENDOR_URL);
        Copy(info.email, sizeof(info.email), HALX_VENDOR_EMAIL);
        info.flags = PFactoryInfo::kUnicode;
        return info;
    }();
    // The VST3 SDK makes its update handler (and the lock of its singletons) at the first edit
    // controller and takes that first use for one thread's: made here, before any instance,
    // so that hosts may make instances on several threads at once.
    UpdateHandler::instance();
    gFactory = new WrapperLib::PluginFactory(factoryInfo);
    static const PClassInfo2 processorInfo =
        MakeClassInfo(kProcessorClassId, "Audio Module Class", 1, "Instrument|Synth");
    gFactory->registerClass(&processorInfo, &WrapperLib::BaseProcessor::CreateProcessorInstance);
    static const PClassInfo2 controllerInfo = MakeClassInfo(kControllerClassId, "Component Controller Class", 0, "");
    gFactory->registerClass(&controllerInfo, &HalxController::createInstance);
    // The module keeps its own reference until module exit; the caller gets one more.
    gFactory->addRef();
    return gFactory;
}

// Drops the module's own reference (module exit).
void ReleaseHalxPluginFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory != nullptr)
    {
        gFactory->release();
        gFactory = nullptr;
    }
}

} // namespace Velmora::Halx

extern "C" {

__attribute__((visibility("default"))) Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Velmora::Halx::GetHalxPluginFactory();
}

__attribute__((visibility("default"))) bool ModuleEntry(void* /*sharedLibraryHandle*/)
{
    return true;
}

__attribute__((visibility("default"))) bool ModuleExit()
{
    Velmora::Halx::ReleaseHalxPluginFactory();
    return true;
}

__attribute__((visibility("default"))) bool InitDll()
{
    return true;
}

__attribute__((visibility("default"))) bool ExitDll()
{
    Velmora::Halx::ReleaseHalxPluginFactory();
    return true;
}

} // extern "C"
