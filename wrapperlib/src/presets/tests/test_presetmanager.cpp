// The wrapper preset manager: the loading-status parameters around every load, the preload of
// slot instruments, saves, guarded conversions and the controller's preferences.
#include "wrapperlib/src/presets/tests/presetsfakes.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/tests/presettestutil.h"
#include "wrapperlib/src/params/preferences.h"
#include "wrapperlib/src/presets/presetmanager.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace PresetsTest;
using Velmora::JuceVelmoraLib::PresetData;
using Velmora::JuceVelmoraLib::PresetDataId;

// Every post and every value set, in one list, by name.
struct Events
{
    std::vector<std::string> list;
};

class RecordingHost final : public IPresetManagerHost
{
public:
    explicit RecordingHost(Events& events) : mEvents(events) {}
    void PostParam(int kind, int changeKind, std::uint32_t id, const ParamValue& value) override
    {
        const auto name = mNames.find(id);
        mEvents.list.push_back((name != mNames.end() ? name->second : std::to_string(id)) + "=" +
                               Velmora::WrapperLib::Preferences::FormatValue(value.GetFloat()).substr(0, 7) +
                               (kind != 1 || changeKind != 2 ? " k" + std::to_string(changeKind) : ""));
        mLastPosts[id] = value.GetFloat();
    }
    std::int32_t GetCommonControlId(std::size_t index, std::uint32_t slot) override
    {
        const auto it = mCommon.find({index, slot});
        return it != mCommon.end() ? it->second : -1;
    }
    std::int32_t GetReservedVstId(std::size_t index, std::uint32_t slot) override
    {
        return index == PresetManager::kVstPresetLoadingIndex && slot == 0 && mVstLoading ? 900 : -1;
    }
    bool FindParamIdByName(std::uint32_t slot, const std::string& name, std::uint32_t& id) override
    {
        for (const auto& [known, text] : mNames)
            if (text == name + std::to_string(slot))
            {
                id = known;
                return true;
            }
        return false;
    }
    bool ReadInternalValue(std::uint32_t id, ParamValue& value) override
    {
        const auto it = mLastPosts.find(id);
        if (it == mLastPosts.end())
            return false;
        value = ParamValue(it->second);
        return true;
    }
    void SetInternalValue(std::uint32_t id, std::uint32_t, const void* data, std::int32_t kind) override
    {
        float f = 0;
        std::memcpy(&f, data, 4);
        mLastPosts[id] = f;
        mEvents.list.push_back("set " + mNames[id] + " k" + std::to_string(kind));
    }
    std::uint32_t GetHostParamCount() override { return 2; }
    void GetHostParamNames(std::uint32_t index, std::string& name, std::string& display) override
    {
        name = index == 0 ? "Cutoff" : "Reso";
        display = index == 0 ? "Filter Cutoff" : "Resonance";
    }
    std::map<std::string, float>& GetPreferenceValues() override { return mPrefs; }
    void LoadSlotInstrument(std::uint32_t slot, std::int32_t instrument) override
    {
        mEvents.list.push_back("load slot " + std::to_string(slot) + " instrument " + std::to_string(instrument));
    }
    void ResetSplitLearn() override { mEvents.list.push_back("split learn reset"); }

    // Slot s's PresetLoading is 100 + s, EngineLoading 110, PresetMode 120 + s, BuildNumber 130.
    void AddLoadingControls()
    {
        for (std::uint32_t s = 0; s < 3; ++s)
        {
            mCommon[{PresetManager::kPresetLoadingIndex, s}] = static_cast<std::int32_t>(100 + s);
            mNames[100 + s] = "PL" + std::to_string(s);
            mCommon[{PresetManager::kPresetModeIndex, s}] = static_cast<std::int32_t>(120 + s);
            mNames[120 + s] = "Mode" + std::to_string(s);
        }
        mCommon[{PresetManager::kEngineLoadingIndex, 0}] = 110;
        mNames[110] = "EngineLoading";
        mCommon[{PresetManager::kBuildNumberIndex, 0}] = 130;
        mNames[130] = "Build";
        mNames[900] = "VST_PL";
    }

    Events& mEvents;
    std::map<std::pair<std::size_t, std::uint32_t>, std::int32_t> mCommon;
    std::map<std::uint32_t, std::string> mNames;
    std::map<std::uint32_t, float> mLastPosts;
    std::map<std::string, float> mPrefs;
    bool mVstLoading = true;
};

class PresetManagerTest : public PresetTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        PresetTest::WriteFile(mConf, "preset debug\naudio_engine debug\n");
        Velmora::CLog::GetInstance()->Configure(mConf, "", false);
        SetInstrument(0, {FloatDesc("Cutoff", 0.5f, {kSavedInPreset})}, {});
        mHost.AddLoadingControls();
    }
    Events mEvents;
    RecordingHost mHost{mEvents};
    FakeParameters mParams;
};

TEST_F(PresetManagerTest, LoadingStatusPostsInOrder)
{
    struct Case
    {
        const char* what;
        bool on;
        std::int32_t slot;
        std::vector<std::pair<std::uint32_t, std::string>> silencers;
        std::vector<std::string> expected;
    } cases[] = {
        {"slot 0 silences the instrument, then slots 0, 1 and 2", true, 0,
         {{50, "VST3_CtrlAllSoundsOff0"}, {51, "VST3_CtrlAllNotesOff0"}},
         {"VST3_CtrlAllSoundsOff0=1.00000", "VST_PL=1.00000", "PL0=1.00000", "PL1=1.00000", "PL2=1.00000"}},
        {"slot 2: slot 0 and slot 2 only, notes off without sounds off", true, 2, {{52, "VST3_CtrlAllNotesOff2"}},
         {"VST3_CtrlAllNotesOff2=1.00000", "VST_PL=1.00000", "PL0=1.00000", "PL2=1.00000"}},
        {"no silencing control: only the statuses", true, 1, {},
         {"VST_PL=1.00000", "PL0=1.00000", "PL1=1.00000"}},
        {"off never silences", false, 0, {{50, "VST3_CtrlAllSoundsOff0"}},
         {"VST_PL=0.00000", "PL0=0.00000", "PL1=0.00000", "PL2=0.00000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Events events;
        RecordingHost host(events);
        host.AddLoadingControls();
        for (const auto& [id, name] : c.silencers)
            host.mNames[id] = name;
        PresetManager manager(&mParams, &host);
        manager.SetPresetLoading(c.on, c.slot);
        EXPECT_EQ(events.list, c.expected);
        EXPECT_EQ(manager.IsPresetLoading(), c.on);
    }
}

TEST_F(PresetManagerTest, LoadRaisesAndLowersTheStatusesAroundTheValuesEvenWithoutABrowser)
{
    PresetManager manager(&mParams, &mHost);
    PresetData preset;
    preset.mId.mName = "Deep";
    preset.mId.mPack = "Bass";
    preset.mValues["Cutoff"] = 0.8f;
    EXPECT_THROW(manager.Load(preset, 0), std::runtime_error) << "no browser controller to select the preset";
    EXPECT_FALSE(manager.IsPresetLoading());
    EXPECT_EQ(mParams.GetParamValueAsFloat(Vst(0)), 0.8f) << "the preset was applied";
    ASSERT_EQ(mParams.mSets.size(), 1u);
    EXPECT_EQ(mParams.mSets[0].kind, 4);
    EXPECT_EQ(mHost.mLastPosts.at(100), 0.0f);
    EXPECT_EQ(mHost.mLastPosts.at(900), 0.0f);
    const std::vector<std::string> expected = {"VST_PL=1.00000", "PL0=1.00000",       "PL1=1.00000",
                                               "PL2=1.00000",    "Mode0=0.00000 k4", "split learn reset",
                                               "VST_PL=0.00000", "PL0=0.00000",       "PL1=0.00000",
                                               "PL2=0.00000"};
    EXPECT_EQ(mEvents.list, expected);
    EXPECT_EQ(manager.mState.mPreset.mId.mName, "Deep") << "the preset is current";

    // A preset without name or pack applies nothing, and the statuses still come down.
    mEvents.list.clear();
    PresetData unnamed;
    EXPECT_THROW(manager.Load(unnamed, 1), std::runtime_error);
    EXPECT_FALSE(manager.IsPresetLoading());
    EXPECT_EQ(mEvents.list.back(), "PL1=0.00000");
}

TEST_F(PresetManagerTest, PreloadWaitsForTheEnginesAndStartsOverForAnotherLayout)
{
    PresetManager manager(&mParams, &mHost);
    PresetData single;
    single.mId.mInstrumentIndex = 7;
    EXPECT_TRUE(manager.PreparePresetLoad(single, 0)) << "not a host-player preset: nothing to preload";

    PresetData multi;
    multi.mId.mInstrumentIndex = Velmora::JuceVelmoraLib::kSonariumInstrumentIndex;
    multi.mSlots.resize(2);
    multi.mSlots[0].mInstrumentIndex = 7;
    multi.mSlots[1].mInstrumentIndex = 9;
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 0));
    EXPECT_TRUE(manager.IsPreloadPending());
    EXPECT_TRUE(manager.IsPresetLoading());
    EXPECT_EQ(mEvents.list, (std::vector<std::string>{"EngineLoading=2.00000", "load slot 1 instrument 7",
                                                      "load slot 2 instrument 9"}));
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 0)) << "the engines still load";
    mHost.mLastPosts[110] = 0.0f; // the engine side is done
    EXPECT_TRUE(manager.PreparePresetLoad(multi, 0));
    EXPECT_FALSE(manager.IsPreloadPending());

    // Done, but the next preset has another layout: a new preload.
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 0)) << "mLoading stays up until the load: wait";
    manager.SetPresetLoading(false, 0);
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 1));
    mHost.mLastPosts[110] = 0.0f;
    PresetData other = multi;
    other.mSlots[0].mInstrumentIndex = 12;
    mSink.Clear();
    EXPECT_FALSE(manager.PreparePresetLoad(other, 1));
    EXPECT_TRUE(mSink.Contains("[Controller] Another preload has been asked."));
    EXPECT_EQ(mEvents.list.back(), "load slot 1 instrument 12");
    manager.ResetEngineLoading();
    EXPECT_FALSE(manager.IsPreloadPending());
    EXPECT_EQ(mEvents.list.back(), "set EngineLoading k3");
}

TEST_F(PresetManagerTest, SaveStampsTheBuildAndCleansTheIdentity)
{
    PresetTest::TempDir root;
    PresetManager manager(&mParams, &mHost);
    manager.mPresetsRoot = root.Path();
    mParams.mValues[Vst(0)] = ParamValue(0.3f);
    PresetData preset;
    preset.mId.mName = "Mine";
    preset.mId.mPack = "Pack";
    preset.mId.mInstrumentIndex = Velmora::JuceVelmoraLib::GetProductInstrumentIndex();
    preset.mId.mProductIds = {4, 5};
    preset.mId.mExtraText = "store";
    ASSERT_TRUE(manager.Save(preset, 0));
    EXPECT_EQ(mEvents.list.front(), "Build=0.01782");
    EXPECT_EQ(mHost.mLastPosts.at(130), PresetManager::kBuildNumberValue);
    const PresetData& current = manager.mState.mPreset;
    EXPECT_EQ(current.mId.mName, "Mine");
    EXPECT_TRUE(current.mId.mProductIds.empty());
    EXPECT_TRUE(current.mId.mExtraText.empty());
    EXPECT_EQ(current.mValues.at("Cutoff"), 0.3f);
    PresetData read;
    const std::string file =
        root.Path() + "/" +
        Velmora::JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(preset.mId.mInstrumentIndex)) +
        "/User/Pack/Mine";
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false)) << file;
    EXPECT_EQ(read.mValues.at("Cutoff"), 0.3f);
    EXPECT_EQ(read.mId.mInstrumentVersion, "3.3.1.1782");
    EXPECT_TRUE(read.mId.mProductIds.empty());
}

TEST_F(PresetManagerTest, ConversionsAreRefusedWhileALoadIsPending)
{
    PresetTest::TempDir root;
    PresetData pending;
    pending.mId.mName = "Pending";
    pending.mId.mPack = "P";
    pending.mId.mInstrumentIndex = Velmora::JuceVelmoraLib::GetProductInstrumentIndex();
    const std::string path = root.Path() + "/Pending";
    ASSERT_TRUE(PresetData::WritePresetFile(path, pending));
    PresetManager manager(&mParams, &mHost);
    ASSERT_EQ(manager.mPresetLoader.InitPresetToLoad(0, path, 0, pending.mId.mInstrumentIndex, false, false), 0);
    EXPECT_FALSE(manager.ConvertSingleToMulti());
    EXPECT_TRUE(mSink.Contains("Cannot convert to multi during a preset load"));
    EXPECT_FALSE(manager.ConvertMultiToSingle(1));
    EXPECT_TRUE(mSink.Contains("Cannot come back to single during a preset load"));
    EXPECT_EQ(manager.mState.mPreset.mId.mMode, 0);
    manager.mPresetLoader.Clear();
    EXPECT_TRUE(manager.ConvertSingleToMulti());
    EXPECT_EQ(manager.mState.mPreset.mId.mName, "New Multi");
    EXPECT_TRUE(manager.ConvertMultiToSingle(1));
}

TEST_F(PresetManagerTest, PreferencesAndParameterNamesComeFromTheController)
{
    PresetManager manager(&mParams, &mHost);
    float value = 0;
    EXPECT_FALSE(manager.GetPreference("Zoom", value));
    manager.SetPreference("Zoom", 1.5f);
    ASSERT_TRUE(manager.GetPreference("Zoom", value));
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(mHost.mPrefs.at("Zoom"), 1.5f);
    EXPECT_EQ(manager.GetPresetParamName("Resonance"), "Reso");
    EXPECT_EQ(manager.GetPresetParamName("Nothing"), "");

    // The audio component's manager has no controller.
    PresetManager alone(&mParams, nullptr);
    EXPECT_FALSE(alone.GetPreference("Zoom", value));
    EXPECT_EQ(alone.GetPresetParamName("Resonance"), "");
    EXPECT_FALSE(alone.StartContentDownload(5, "/tmp/x"));
    EXPECT_TRUE(alone.PreparePresetLoad(PresetData(), 0));
    EXPECT_FALSE(alone.SupportsSysExImport());
}

} // namespace
