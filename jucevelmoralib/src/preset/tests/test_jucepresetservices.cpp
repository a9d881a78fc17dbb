/*
 * Runs the JUCE-backed services on a real message loop: a notification raised on another thread
 * has to wait for that loop, and the preset loader is driven by a timer that the loop serves. A
 * small fake manager records what reaches it, so the tests can check the thread of a call and the
 * number of polls before a load.
 */
#include "presetmanagertestutil.h"

#include "jucevelmoralib/src/preset/jucepresetservices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>

#include <thread>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The first three polls answer false and the fourth true, which is why the loader test expects
// exactly 4 polls.
class CountingManager : public IPresetManager
{
public:
    bool PreparePresetLoad(const PresetData&, std::uint32_t) override { return ++polls > 3; }
    bool Load(PresetData& preset, std::uint32_t) override
    {
        loaded = preset.mId.mName;
        return true;
    }
    int polls = 0;
    std::string loaded;
};

// Has to be called on the message thread; timers and posted calls are served while it runs.
void RunMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

class JucePresetServices : public LoggedTest
{
};

} // namespace

// Raised on another thread, a notification reaches the listeners on the message thread.
TEST_F(JucePresetServices, NotificationsArePostedToTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingManager manager;
    InstallJucePresetServices(manager);
    struct ThreadListener : IPresetManager::IListener
    {
        void OnCurrentPresetChanged() override { threads.push_back(std::this_thread::get_id()); }
        std::vector<std::thread::id> threads;
    } listener;
    manager.AddListener(&listener);

    std::thread([&] { manager.PostNotification(1); }).join();
    // The other thread has already ended, yet nothing has arrived: the call stays queued until the
    // loop runs.
    EXPECT_THAT(listener.threads, IsEmpty());
    RunMessages(100);
    EXPECT_THAT(listener.threads, ElementsAre(std::this_thread::get_id()));

    manager.PostNotification(1); // on the message thread: at once
    EXPECT_EQ(listener.threads.size(), 2u);
}

// The loader polls on JUCE's timer until the preload is done, then loads.
TEST_F(JucePresetServices, TheLoaderPollsOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempDir folder;
    const std::string path = folder / "Halx V3/User/Bass/Deep";
    ASSERT_TRUE(PresetData::WritePresetFile(path, MakeHalxPreset("Deep", "Bass")));
    CountingManager manager;
    InstallJucePresetServices(manager);
    ASSERT_EQ(manager.mPresetLoader.InitPresetToLoad(0, path, 0, 7, true, false), 0);
    manager.mPresetLoader.timerCallback();
    EXPECT_TRUE(manager.mPresetLoader.GetTimer().IsRunning());
    // A bounded wait of at most 100 rounds of 20 ms, about two seconds, so a loader that never
    // loads fails the test instead of hanging it.
    for (int i = 0; i < 100 && manager.loaded.empty(); ++i)
        RunMessages(20);
    EXPECT_EQ(manager.loaded, "Deep");
    EXPECT_EQ(manager.polls, 4);
    EXPECT_FALSE(manager.mPresetLoader.GetTimer().IsRunning());
}
