/*
 * Exercises the preset loader without real time: a simulated timer drives its callback, and a
 * manager double decides how many polls report the preload as not ready. The tests first prepare a
 * preset from a file path, which gives a result code and a pending preset but loads nothing. They
 * then call the timer callback once by hand and let the clock drive the rest, until the preset is
 * handed to the manager or the wait times out. Poll counts, clock readings, recorded loads and
 * listener events together pin down the behaviour.
 */
#include "presetmanagertestutil.h"

#include <gmock/gmock.h>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A timer on a simulated clock: Advance fires the loader once per elapsed interval while the
// timer runs.
class ClockTimer : public PresetLoaderTimer
{
public:
    // The running state and the interval stay with the base class; this override adds the due
    // time. mDue is set nowhere else, so the clock moves on between two callbacks only if the
    // callback starts the timer again.
    void Start(int milliseconds) override
    {
        PresetLoaderTimer::Start(milliseconds);
        mDue = mNow + milliseconds;
    }
    // Runs the clock until the timer stops or limit milliseconds have passed.
    void RunUntilStopped(PresetLoader& loader, std::int64_t limit)
    {
        const std::int64_t end = mNow + limit;
        // The limit is inclusive: with the timer started at 0, a limit of 450 * 20 gives 450
        // callbacks, the last one exactly at 9000. The running flag is read again after each
        // callback because the callback may stop the timer.
        while (IsRunning() && mDue <= end)
        {
            mNow = mDue;
            loader.timerCallback();
        }
    }
    void RunFor(PresetLoader& loader, std::int64_t milliseconds) { RunUntilStopped(loader, milliseconds); }
    std::int64_t Now() const { return mNow; }

private:
    std::int64_t mNow = 0;
    std::int64_t mDue = 0;
};

class LoaderManager : public IPresetManager
{
public:
    bool PreparePresetLoad(const PresetData& preset, std::uint32_t slot) override
    {
        // The count goes up before the comparison, so failures is the number of refusals: with 3,
        // polls 1 to 3 return false and poll 4 returns true. With UINT64_MAX the answer stays
        // false.
        ++polls;
        lastPrepared = preset.mId.mName + " " + std::to_string(slot);
        return polls > failures;
    }
    bool Load(PresetData& preset, std::uint32_t slot) override
    {
        // The request is noted and then passed on to the real Load, so tests also see its effect
        // on the manager's state and on the listener.
        loads.push_back(preset.mId.mName + " " + std::to_string(slot));
        return IPresetManager::Load(preset, slot);
    }
    std::uint64_t polls = 0;
    std::uint64_t failures = 0;
    std::string lastPrepared;
    std::vector<std::string> loads;
};

class PresetLoaderTest : public LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        mManager.SetPresetParamWrapper(std::make_unique<FakeParamWrapper>(
            std::vector<FakeParamWrapper::Param>{{"PROG1_LpfCut", 0, 0.0f, 1.0f}}));
        mTimer = std::make_shared<ClockTimer>();
        // The loader is a member of the manager. The fixture shares ownership of the timer so that
        // it can move the clock and read it.
        mManager.mPresetLoader.SetTimer(mTimer);
        mManager.AddListener(&mListener);
    }
    std::string Write(const std::string& name, const std::string& version, int instrument = kHalxInstrumentIndex)
    {
        PresetData preset = MakeHalxPreset(name, "Bass", {{"PROG1_LpfCut", 0.3f}});
        // Version and instrument are overwritten on a finished preset, while the folder stays the
        // same even for another instrument: the loader is given the path, not the identity.
        preset.mId.mInstrumentVersion = version;
        preset.mId.mInstrumentIndex = instrument;
        const std::string path = mPresets / ("Halx V3/User/Bass/" + name);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset));
        return path;
    }
    int Init(const std::string& path, int slot = 0, int multiMode = 0, bool markModified = false)
    {
        return mManager.mPresetLoader.InitPresetToLoad(slot, path, multiMode, kHalxInstrumentIndex, true,
                                                       markModified);
    }

    TempDir mPresets;
    LoaderManager mManager;
    std::shared_ptr<ClockTimer> mTimer;
    RecordingListener mListener;
};

} // namespace

TEST_F(PresetLoaderTest, ResultCodes)
{
    PresetLoader& loader = mManager.mPresetLoader;
    struct Case
    {
        const char* what;
        std::string path;
        int code;
        const char* log = nullptr;
    };
    WriteFile(mPresets / "garbage", "no preset");
    // The part before the first dot decides: 3.9 is accepted where 4.0.1 is refused. ".5" has
    // nothing before its dot, so the conversion to a number fails and the error is logged. The
    // rows share one loader, so their order matters.
    const Case cases[] = {
        {"missing whole preset", mPresets / "missing", PresetLoader::kFileNotFound},
        {"not a preset", mPresets / "garbage", PresetLoader::kUnreadable},
        {"newer major version", Write("Newer", "4.0.1"), PresetLoader::kUnreadable},
        {"same major version", Write("Minor", "3.9"), PresetLoader::kPrepared},
        {"no dot: no test", Write("Plain", "3"), PresetLoader::kPrepared},
        {"unparsable", Write("Broken", ".5"), PresetLoader::kUnreadable,
         "PresetLoader::InitPresetToLoad ] Error while checking if the current plugin's version is compatible "
         "with the preset's version : invalid stoi argument"},
        {"other instrument, newer", Write("Other", "9.1", 13), PresetLoader::kUnreadable},
    };
    for (const Case& c : cases)
    {
        mSink.Clear();
        EXPECT_EQ(Init(c.path), c.code) << c.what;
        if (c.code != PresetLoader::kPrepared)
        {
            // The "unparsable" row follows two rows that left a prepared preset, so the empty name
            // also shows that a refused request drops what was pending.
            EXPECT_EQ(loader.GetPendingPreset().mId.mName, "") << c.what;
        }
        else
        {
            EXPECT_EQ(loader.GetPendingPreset().mValues.at("PROG1_LpfCut"), 0.3f) << c.what;
        }
        if (c.log != nullptr)
        {
            EXPECT_TRUE(mSink.Contains(c.log)) << c.what;
        }
    }
    EXPECT_THAT(mManager.loads, IsEmpty()) << "preparing loads nothing";
}

TEST_F(PresetLoaderTest, SlotLoadsAndMultiMode)
{
    // A slot whose file is gone is removed from the current multi, and the manager is told.
    PresetData current = MakeHalxPreset("Multi", "Live", {{"Volume", 0.5f}});
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(current, 1, 1));
    current.mValues["_Slot2_PROG1_LpfCut"] = 0.8f;
    mManager.mState.mPreset = current;
    // The same missing file is an error for slot 0, as ResultCodes shows, but for slot 2 it counts
    // as prepared: the pending preset is the current multi without its _Slot2_ values.
    EXPECT_EQ(Init(mPresets / "gone", 2), PresetLoader::kPrepared);
    EXPECT_EQ(mManager.mPresetLoader.GetPendingPreset().mValues.count("_Slot2_PROG1_LpfCut"), 0u);
    EXPECT_EQ(mManager.mPresetLoader.GetPendingPreset().mValues.count("_Slot1_Volume"), 1u);
    EXPECT_TRUE(mManager.mState.mModified);
    EXPECT_THAT(mListener.events, ElementsAre("load Multi 2 -1"));

    // With multi mode 2 a single preset asked for slot 0 goes into slot 2.
    mListener.events.clear();
    EXPECT_EQ(Init(Write("Single", "3.3"), 0, 2), PresetLoader::kPrepared);
    EXPECT_EQ(mManager.mPresetLoader.GetSlot(), 2);
    const PresetData& pending = mManager.mPresetLoader.GetPendingPreset();
    EXPECT_EQ(pending.mId.mInstrumentIndex, kSonariumInstrumentIndex);
    EXPECT_EQ(pending.mValues.count("_Slot2_PROG1_LpfCut"), 1u);
    // The event still carries the current preset and the slot that was asked for, although the
    // pending preset now targets slot 2.
    EXPECT_THAT(mListener.events, ElementsAre("load Multi 0 -1"));
}

// Polls every 20 ms until the manager reports the preset preloaded, then hands it over.
TEST_F(PresetLoaderTest, WaitsForThePreloadThenLoads)
{
    PresetLoader& loader = mManager.mPresetLoader;
    mManager.failures = 3;
    const std::string path = Write("Deep", "3.3");
    ASSERT_EQ(Init(path, 0, 0, true), PresetLoader::kPrepared);
    loader.timerCallback(); // the caller's first step
    EXPECT_EQ(mTimer->GetInterval(), 20);
    mTimer->RunUntilStopped(loader, 100000);
    // One poll comes from the direct call at time 0 and three from the timer at 20, 40 and 60 ms,
    // which is why the clock reads 3 * 20.
    EXPECT_EQ(mManager.polls, 4u);
    EXPECT_EQ(mTimer->Now(), 3 * 20);
    EXPECT_THAT(mManager.loads, ElementsAre("Deep 0"));
    EXPECT_EQ(mManager.lastPrepared, "Deep 0");
    EXPECT_EQ(loader.GetLoadedPath(), path);
    EXPECT_EQ(loader.GetAttempts(), 0u);
    // Load clears the modified flag, so the mark requested through Init has to be set afterwards
    // or it would be lost.
    EXPECT_TRUE(mManager.mState.mModified) << "marked modified after the load";
    EXPECT_THAT(mListener.events, ElementsAre("changed", "changed"));
    EXPECT_EQ(loader.GetPath(), "") << "idle again";

    // Nothing pending: nothing happens and the timer stays stopped.
    mManager.polls = 0;
    loader.timerCallback();
    EXPECT_EQ(mManager.polls, 0u);
    EXPECT_FALSE(mTimer->IsRunning());
}

// A preload that never succeeds is given up after 600 tests (about 12 s): the preset is
// loaded anyway and the time-out logged once. A new load gets its own 600 tests.
TEST_F(PresetLoaderTest, TimesOutAfter600PollsAndCountsEachLoadAfresh)
{
    PresetLoader& loader = mManager.mPresetLoader;
    mManager.failures = UINT64_MAX;
    ASSERT_EQ(Init(Write("First", "3.3")), PresetLoader::kPrepared);
    loader.timerCallback();
    mTimer->RunFor(loader, 450 * 20);
    // The direct call plus 450 timed ones, still short of the limit of 600.
    EXPECT_EQ(mManager.polls, 451u);
    EXPECT_THAT(mManager.loads, IsEmpty());

    // A new load while waiting starts over, and counts its tests from zero.
    mManager.polls = 0;
    const std::int64_t start = mTimer->Now();
    ASSERT_EQ(Init(Write("Second", "3.3")), PresetLoader::kPrepared);
    // Preparing a new preset stops the old wait. Polling resumes with the caller's next
    // timerCallback. Had the count carried over, "Second" would have only 600 - 451 = 149 tests
    // left.
    EXPECT_FALSE(mTimer->IsRunning());
    mSink.Clear();
    loader.timerCallback();
    mTimer->RunUntilStopped(loader, 100000);
    EXPECT_EQ(mManager.polls, 599u) << "the 600th test does not ask again";
    // The first test runs at the start time itself, so the 600th comes after 599 intervals, at
    // 11980 ms.
    EXPECT_EQ(mTimer->Now() - start, 599 * 20);
    EXPECT_THAT(mManager.loads, ElementsAre("Second 0"));
    int timeouts = 0;
    for (const std::string& line : mSink.Lines())
        if (line.find("Preload takes too much time to succeed") != std::string::npos)
        {
            ++timeouts;
            EXPECT_THAT(line, HasSubstr("Velmora::JuceVelmoraLib::PresetLoader::timerCallback"));
        }
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(mTimer->IsRunning());
}
