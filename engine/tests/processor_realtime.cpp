// The processor under load from the audio thread, the message thread and a thread
// handing in deferred states at once (run under ThreadSanitizer in CI).
#include "processorthreadsrig.h"

#include <gtest/gtest.h>

using namespace Velmora::Processor;

namespace {

std::vector<std::uint8_t> StateOf(HalcyonXProcessor& p) {
    std::uint64_t size = 0;
    p.GetState(nullptr, &size);
    std::vector<std::uint8_t> blob(size);
    p.GetState(blob.data(), &size);
    return blob;
}

} // namespace

TEST(RealTime, LoadsWritesAndBlocksFromThreeThreadsAtOnce) {
    realtimerig::Handler handler;
    HalcyonXProcessor p;
    p.Initialize(&handler, 0, 0);
    ProcessSetup setup{};
    setup.mSampleRate = 48000.0f;
    ASSERT_TRUE(p.Setup(&setup));
    const auto counts = realtimerig::Run(p, 1500, [](const std::function<void()>& call) { call(); });
    EXPECT_EQ(counts.blocks, 1500u);
    EXPECT_GT(counts.loads, 0u);
    EXPECT_TRUE(counts.audioOutputFinite);
    {
        std::lock_guard<std::mutex> lock(handler.mutex);
        EXPECT_TRUE(handler.lines.empty()) << handler.lines.front();
    }
    // The engine ends in one consistent state: another engine loads it and writes it back alike.
    const auto blob = StateOf(p);
    HalcyonXProcessor q;
    q.Initialize(&handler, 0, 0);
    ASSERT_TRUE(q.SetState(blob.data(), blob.size()));
    EXPECT_EQ(StateOf(q), blob);
}
