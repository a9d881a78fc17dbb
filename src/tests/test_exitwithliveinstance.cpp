// A host that exits while an instance of the bundle is still alive: no terminate, no release.
// The process must end cleanly (under AddressSanitizer: without reading freed statics).
#include "src/tests/plugintesthost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace PluginTest;
using namespace Steinberg;

// Kept reachable: the instance the host never gave back.
Vst::IComponent* gComponent = nullptr;
Vst::IEditController* gController = nullptr;

[[noreturn]] void LoadPlayAndExit()
{
    void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        std::_Exit(10);
    using FactoryProc = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryProc>(dlsym(module, "GetPluginFactory"));
    IPluginFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
        std::_Exit(11);
    auto* host = new HostApplication();
    if (factory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&gComponent)) !=
            kResultOk ||
        gComponent->initialize(host) != kResultOk)
        std::_Exit(12);
    if (factory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid,
                                reinterpret_cast<void**>(&gController)) != kResultOk ||
        gController->initialize(host) != kResultOk)
        std::_Exit(13);
    // The instances' timers run on the plug-in's own message thread meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::exit(0);
}

TEST(ExitWithLiveInstance, TheProcessEndsCleanlyWithoutTerminateOrRelease)
{
    // Each round in a child process of its own; a sanitizer report ends the child with an error.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            LoadPlayAndExit();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
