// Instances of the bundle made at the same time on several threads, the way hosts that scan or
// load on worker threads make them: each one is whole and plays (under ThreadSanitizer: without
// a race).
#include "src/tests/directinstance.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace PluginTest;

TEST(InstanceThreads, InstancesMadeAtOnceOnSeveralThreadsAreWholeAndPlay)
{
    ASSERT_NE(BundleFactory(), nullptr);
    constexpr int kThreads = 6;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        std::mutex mutex;
        std::condition_variable start;
        int waiting = 0;
        std::vector<std::unique_ptr<DirectInstance>> instances(kThreads);
        std::vector<float> peaks(kThreads, 0.0f);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                {
                    // Every thread starts its instance at the same moment.
                    std::unique_lock<std::mutex> lock(mutex);
                    if (++waiting == kThreads)
                        start.notify_all();
                    else
                        start.wait(lock, [&] { return waiting == kThreads; });
                }
                instances[t] = std::make_unique<DirectInstance>(512, 48000.0);
                if (!instances[t]->Valid())
                    return;
                instances[t]->Process();
                instances[t]->GetBlock().mEvents.Note(true, 0, 60, 0.9f);
                for (int n = 0; n < 8; ++n)
                {
                    instances[t]->Process();
                    instances[t]->GetBlock().mEvents.mEvents.clear();
                    peaks[t] = std::max(peaks[t], instances[t]->GetBlock().Peak());
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
        {
            ASSERT_TRUE(instances[t] != nullptr && instances[t]->Valid())
                << t << ": " << (instances[t] != nullptr ? instances[t]->Failure() : "not made");
            EXPECT_GT(peaks[t], 0.01f) << t;
        }
        // Torn down at the same time as well.
        threads.clear();
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { instances[t].reset(); });
        for (std::thread& thread : threads)
            thread.join();
    }
}

} // namespace
