// A host that exits while instances of the bundle are still alive, or that tears them down from
// an exit handler or a static destructor, before or after the module's own statics are gone.
// The process must end cleanly (under AddressSanitizer: without reading freed statics).
#include "src/tests/directinstance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace PluginTest;
using namespace Steinberg;

enum class Teardown
{
    // No terminate, no release.
    kNever,
    // From an exit handler registered before the module was loaded: it runs after the module's
    // statics are destroyed.
    kExitHandlerBeforeLoad,
    // From one registered once the instances exist: it runs before them.
    kExitHandlerAfterCreate,
    // From the destructor of a static object of the host, made before the module was loaded.
    kStaticDestructor,
};

// Kept reachable: the instances the host gives back (or never does).
std::vector<DirectInstance*>* gInstances = nullptr;

void TearDown()
{
    if (gInstances == nullptr)
        return;
    for (DirectInstance* instance : *gInstances)
        delete instance;
    delete gInstances;
    gInstances = nullptr;
}

// A host object of static storage: destroyed after everything registered later, the module's
// statics among them.
struct HostStatics
{
    ~HostStatics()
    {
        if (mArmed)
            TearDown();
    }
    bool mArmed = false;
} gHostStatics;

[[noreturn]] void LoadPlayAndExit(Teardown teardown)
{
    if (teardown == Teardown::kExitHandlerBeforeLoad)
        std::atexit(TearDown);
    if (teardown == Teardown::kStaticDestructor)
        gHostStatics.mArmed = true;
    if (BundleFactory() == nullptr)
        std::_Exit(10);
    gInstances = new std::vector<DirectInstance*>;
    for (int i = 0; i < 2; ++i)
    {
        gInstances->push_back(new DirectInstance(512, 48000.0));
        if (!gInstances->back()->Valid())
            std::_Exit(11);
    }
    // Played: a note through a few blocks of each.
    for (DirectInstance* instance : *gInstances)
    {
        instance->GetBlock().mEvents.Note(true, 0, 60, 0.9f);
        for (int n = 0; n < 8; ++n)
        {
            instance->Process();
            instance->GetBlock().mEvents.mEvents.clear();
        }
        if (instance->GetBlock().Peak() <= 0.0f)
            std::_Exit(12);
    }
    if (teardown == Teardown::kExitHandlerAfterCreate)
        std::atexit(TearDown);
    // The instances' timers run on the plug-in's own message thread meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::exit(0);
}

class ExitWithLiveInstance : public ::testing::TestWithParam<Teardown>
{
};

TEST_P(ExitWithLiveInstance, TheProcessEndsCleanly)
{
    // Each round in a child process of its own; a sanitizer report ends the child with an error.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            LoadPlayAndExit(GetParam());
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Teardowns, ExitWithLiveInstance,
                         ::testing::Values(Teardown::kNever, Teardown::kExitHandlerBeforeLoad,
                                           Teardown::kExitHandlerAfterCreate, Teardown::kStaticDestructor),
                         [](const ::testing::TestParamInfo<Teardown>& info) -> std::string {
                             switch (info.param)
                             {
                             case Teardown::kNever:
                                 return "NeverTornDown";
                             case Teardown::kExitHandlerBeforeLoad:
                                 return "TornDownInAnExitHandlerRunAfterTheModulesStatics";
                             case Teardown::kExitHandlerAfterCreate:
                                 return "TornDownInAnExitHandlerRunBeforeTheModulesStatics";
                             case Teardown::kStaticDestructor:
                                 return "TornDownInAStaticDestructor";
                             }
                             return "Unknown";
                         });

} // namespace
