// The message thread rebuilds mappings, adds and removes learned controllers, sends data
// blocks and loads states while the audio thread processes with automation. Run under
// ThreadSanitizer this shows the hand-over is race-free; the counting hook shows the audio
// thread allocates nothing.
#include "wrapperlib/src/velmoraprocessor/host/tests/realtimerig.h"
#include "wrapperlib/tests/allocationcounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace RealTimeTest;

class StressTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(StressTest, MessageThreadChangesWhileTheAudioThreadProcesses)
{
    const bool realEngine = GetParam();
    EngineRig rig(realEngine);
    ASSERT_TRUE(rig.initialised);
    PlugInHandler* engine = rig.Engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->IsInitialized());
    if (!realEngine)
    {
        ASSERT_TRUE(engine->SetParameter(6, 2.0f)); // the mock sends data blocks back
    }
    // A state of the engine to load again and again (the real engine's own blob).
    std::vector<std::uint8_t> state;
    if (realEngine)
    {
        std::uint64_t size = 0;
        ASSERT_TRUE(engine->GetState(nullptr, &size));
        state.resize(static_cast<std::size_t>(size));
        void* buffer = state.data();
        ASSERT_TRUE(engine->GetState(&buffer, &size));
        state.resize(static_cast<std::size_t>(size));
    }

    // Warm-up of the audio side (queues of the host block, engine lists), on the audio thread.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<long> audioAllocations{0};
    std::atomic<bool> counting{false};
    std::thread audio([&] {
        HostBlock block(256, realEngine ? 0 : 2);
        block.mContext.state |= Steinberg::Vst::ProcessContext::kPlaying;
        for (int note = 0; note < 8; ++note)
            block.mEvents.NoteOn(note, static_cast<std::int16_t>(note % 2), static_cast<std::int16_t>(50 + note),
                                 0.7f);
        for (int n = 0; n < 20; ++n)
        {
            rig.Automate(block, n);
            rig.mixer.Process(block.mData);
            block.mEvents.mEvents.clear();
        }
        counting = true;
        const long before = AllocationCounter::Total();
        {
            AllocationCounter::Scope scope;
            for (int n = 20; !stop.load(); ++n)
            {
                rig.Automate(block, n);
                rig.mixer.Process(block.mData);
                blocks.fetch_add(1);
            }
        }
        // Other threads do not count: only this thread's allocations are in the total.
        audioAllocations = AllocationCounter::Total() - before;
    });
    while (!counting.load())
        std::this_thread::yield();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < deadline || rounds < 20)
    {
        // Mappings rebuilt and reassigned; the preset's slot layout applied again.
        rig.mapping->Rebuild(rounds);
        rig.mapping->pm.Set("Macro1", static_cast<float>(rounds % 10) / 10.0f);
        if (rounds % 5 == 0)
            rig.mapping->presets.NotifyListeners();
        // Learned controllers added and removed.
        for (std::uint32_t cc = 20; cc < 30; ++cc)
        {
            if ((rounds + cc) % 2 == 0)
                rig.component.mLearn.Assign(cc, Vst(0, cc % 2 == 0 ? kMacro : Layout::kGain), 0, 127,
                                            static_cast<std::int32_t>(cc % 3));
            else
                rig.component.mLearn.Remove(cc);
        }
        // Data blocks and values for the engine; a state load clears what was queued.
        rig.SendBlob(static_cast<std::uint8_t>(rounds));
        const float gain = static_cast<float>(rounds % 4) / 4.0f;
        rig.dataManager.PushParamDataFromProcessorNotify(Vst(0, Layout::kGain), &gain, 4, &rig.manager);
        if (rounds % 3 == 0)
        {
            rig.dataManager.ClearSlotQueues(0);
            if (realEngine)
            {
                EXPECT_TRUE(engine->SetState(state.data(), state.size()));
            }
        }
        rig.dataManager.timerCallback();
        ++rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    audio.join();
    rig.dataManager.timerCallback();

    EXPECT_GT(blocks.load(), 10);
    EXPECT_GE(rounds, 20);
    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_GT(rig.mapping->mgr->GetSnapshotCount(), static_cast<std::uint64_t>(rounds));
}

INSTANTIATE_TEST_SUITE_P(Engines, StressTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Real" : "Mock"; });

} // namespace

namespace {

// The active forwarding goes to sleep in the pauses between notes and the audio thread wakes it
// at each note, while the message thread runs its event loop: race-free, and the audio thread's
// wake allocates nothing.
TEST(ForwardingStress, TheAudioThreadWakesTheSleepingForwardingWithoutAllocating)
{
    EngineRig rig(false);
    ASSERT_TRUE(rig.initialised);
    rig.dataManager.SetActive(true);
    std::atomic<bool> stop{false};
    std::atomic<int> notes{0};
    std::atomic<long> audioAllocations{0};
    std::thread audio([&] {
        HostBlock block(256);
        for (int n = 0; n < 20; ++n) // warm-up, outside the count
            rig.mixer.Process(block.mData);
        const long before = AllocationCounter::Total();
        {
            AllocationCounter::Scope scope;
            for (int n = 0; !stop.load(); ++n)
            {
                block.mEvents.mEvents.clear();
                // A note every 40 blocks (about 200 ms at this pace), released 4 blocks later.
                if (n % 40 == 0)
                {
                    block.mEvents.NoteOn(0, 0, 60, 0.8f);
                    notes.fetch_add(1);
                }
                else if (n % 40 == 4)
                    block.mEvents.NoteOff(0, 0, 60);
                rig.mixer.Process(block.mData);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        audioAllocations = AllocationCounter::Total() - before;
    });
    int sleeps = 0;
    bool wasAsleep = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        const bool asleep = rig.dataManager.IsForwardingAsleep();
        if (asleep && !wasAsleep)
            ++sleeps;
        wasAsleep = asleep;
    }
    stop = true;
    audio.join();

    EXPECT_GE(notes.load(), 4);
    EXPECT_GE(sleeps, 2) << "it slept in the pauses";
    EXPECT_EQ(audioAllocations.load(), 0);
    // Each note's key state reached the controller through a forwarding that woke for it.
    int pressed = 0;
    for (float value : rig.component.SentFloats(Internal(0, Layout::kKeyboardNote1 + 60)))
        if (value > 0.0f)
            ++pressed;
    EXPECT_GE(pressed, notes.load() - 1);
}

} // namespace
