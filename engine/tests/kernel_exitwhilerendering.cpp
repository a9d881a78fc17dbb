// A process that exits while its audio thread still renders, as a host that ends with its engine
// running does: the tables the render reads outlive the exit's static destructors.
#include "engine/src/modules/noisemodule.h"
#include "modulerig.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::atomic<long> gBlocks{0};
// Reachable to the end (a leak check at exit finds it).
moduletest::Harness* gHarness = nullptr;

[[noreturn]] void RenderNoiseAndExit() {
    // White noise from the long loop at full gain on the first output.
    std::vector<int> p(17, 0);
    p[3] = 8;
    p[7] = 16384;
    p[12] = 0;
    for (int k = 1; k < 5; ++k)
        p[12 + k] = -1;
    gHarness = new moduletest::Harness(halcyonx::kNoiseType, p, 48000.0f, 0, 26);
    gHarness->Connect(0);
    std::thread([] {
        for (;;) {
            gHarness->Render();
            gBlocks.fetch_add(1);
        }
    }).detach();
    while (gBlocks.load() < 200)
        std::this_thread::yield();
    std::exit(0);
}

TEST(ExitWhileRendering, TheProcessEndsCleanlyWhileANoiseSourceRenders) {
    // Each round in a child process of its own; a read of freed memory ends it by a signal (or,
    // under AddressSanitizer, with its report).
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            RenderNoiseAndExit();
        // A sanitizer's report of a freed read can deadlock with its own exit-time leak check:
        // a child that does not end is a failure too.
        int status = 0;
        pid_t ended = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the process did not end within 60 s of its exit";
        }
        ASSERT_EQ(ended, child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
