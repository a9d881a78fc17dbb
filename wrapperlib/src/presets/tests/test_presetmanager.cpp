// The wrapper preset manager: the loading-status parameters around every load, the preload of
// slot instruments, saves, guarded conversions, the controller's preferences and the import of
// system-exclusive banks through the controller's reader.
#include "wrapperlib/src/presets/tests/presetsfakes.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/tests/presettestutil.h"
#include "wrapperlib/src/params/preferences.h"
#include "wrapperlib/src/presets/presetmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace {

using namespace PresetsTest;
using Velmora::JuceVelmoraLib::PresetData;
using Velmora::JuceVelmoraLib::PresetDataId;

// Every post and every value set, in one list, by name.
struct Events
{
    // Both hosts and tests compare this list whole, so an extra, missing or swapped entry fails as
    // surely as a wrong value.
    std::vector<std::string> list;
};

// Plays the controller for the manager. Ids are found through mCommon, names through mNames, and a
// posted or set value is kept in mLastPosts, where ReadInternalValue finds it again. That loop
// lets the manager see its own earlier posts, and lets a test change what it reads next.
class RecordingHost final : public IPresetManagerHost
{
public:
    explicit RecordingHost(Events& events) : mEvents(events) {}
    void PostParam(int kind, int changeKind, std::uint32_t id, const ParamValue& value) override
    {
        const auto name = mNames.find(id);
        // An entry is the name, "=" and the first seven characters of the value, so 1.0 on id 100
        // gives "PL0=1.00000". The change kind is added unless the post is the usual kind 1 with
        // change kind 2; an id without a name shows as its number.
        mEvents.list.push_back((name != mNames.end() ? name->second : std::to_string(id)) + "=" +
                               Velmora::WrapperLib::Preferences::FormatValue(value.GetFloat()).substr(0, 7) +
                               (kind != 1 || changeKind != 2 ? " k" + std::to_string(changeKind) : ""));
        mLastPosts[id] = value.GetFloat();
    }
    std::int32_t GetCommonControlId(std::size_t index, std::uint32_t slot) override
    {
        // The answer -1 stands for no such control in that slot, which is the case for slots from
        // 3 on and for EngineLoading outside slot 0.
        const auto it = mCommon.find({index, slot});
        return it != mCommon.end() ? it->second : -1;
    }
    std::int32_t GetReservedVstId(std::size_t index, std::uint32_t slot) override
    {
        // Only slot 0 has this id, so a status round over several slots shows VST_PL once.
        return index == PresetManager::kVstPresetLoadingIndex && slot == 0 && mVstLoading ? 900 : -1;
    }
    bool FindParamIdByName(std::uint32_t slot, const std::string& name, std::uint32_t& id) override
    {
        // The slot number is appended before comparing: "VST3_CtrlAllNotesOff" in slot 2 matches
        // the entry "VST3_CtrlAllNotesOff2". A test gives the host a silencing control just by
        // adding such a name; otherwise the result is false and id is left as it was.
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
        // A parameter that was neither posted nor set has no value here, so the read fails instead
        // of giving zero.
        const auto it = mLastPosts.find(id);
        if (it == mLastPosts.end())
            return false;
        value = ParamValue(it->second);
        return true;
    }
    void SetInternalValue(std::uint32_t id, std::uint32_t, const void* data, std::int32_t kind) override
    {
        float f = 0;
        // The size argument is ignored: data must hold at least the four bytes of a float. Copying
        // them avoids any demand on the alignment of the pointer.
        std::memcpy(&f, data, 4);
        mLastPosts[id] = f;
        // The "set" in front tells this path from PostParam in the list. The value is not in the
        // entry; it has to be looked up in mLastPosts.
        mEvents.list.push_back("set " + mNames[id] + " k" + std::to_string(kind));
    }
    std::uint32_t GetHostParamCount() override { return 2; }
    void GetHostParamNames(std::uint32_t index, std::string& name, std::string& display) override
    {
        // Name and display name differ on purpose, so a lookup that returned the text it was given
        // would be noticed.
        name = index == 0 ? "Cutoff" : "Reso";
        display = index == 0 ? "Filter Cutoff" : "Resonance";
    }
    // The map is handed out by reference, so what the manager stores through it is visible in
    // mPrefs.
    std::map<std::string, float>& GetPreferenceValues() override { return mPrefs; }
    void LoadSlotInstrument(std::uint32_t slot, std::int32_t instrument) override
    {
        // The request is only noted. EngineLoading is not lowered here, so a preload stays
        // unfinished until the test writes 0 for id 110.
        mEvents.list.push_back("load slot " + std::to_string(slot) + " instrument " + std::to_string(instrument));
    }
    void ResetSplitLearn() override { mEvents.list.push_back("split learn reset"); }
    ISysExPresetImporter* GetSysExPresetImporter() override { return mImporter; }

    // Slot s's PresetLoading is 100 + s, EngineLoading 110, PresetMode 120 + s, BuildNumber 130.
    void AddLoadingControls()
    {
        // Three slots are enough to tell a load of slot 0, which reaches slots 0 to 2, from a load
        // of another slot, which reaches slot 0 and itself.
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
        // Id 900 gets only a name, because it is found through GetReservedVstId and not through
        // mCommon.
        mNames[900] = "VST_PL";
    }

    // Held by reference, so the Events object has to outlive the host.
    Events& mEvents;
    std::map<std::pair<std::size_t, std::uint32_t>, std::int32_t> mCommon;
    std::map<std::uint32_t, std::string> mNames;
    // Last value by id, from posts and sets alike. Tests also write here directly to act as the
    // engine side, which leaves no entry in the event list.
    std::map<std::uint32_t, float> mLastPosts;
    std::map<std::string, float> mPrefs;
    bool mVstLoading = true;
    // Not owned. While it is null the manager reports no support for system-exclusive import.
    ISysExPresetImporter* mImporter = nullptr;
};

class PresetManagerTest : public PresetTest::LoggedTest
{
protected:
    void SetUp() override
    {
        // The base goes first, then the configuration file is written before Configure reads it;
        // the tests that look for log texts depend on this logging setup.
        LoggedTest::SetUp();
        PresetTest::WriteFile(mConf, "preset debug\naudio_engine debug\n");
        Velmora::CLog::GetInstance()->Configure(mConf, "", false);
        // Cutoff is the only parameter of slot 0 and defaults to 0.5, so tests use other values,
        // such as 0.8 or 0.3, to show that a value really moved.
        SetInstrument(0, {FloatDesc("Cutoff", 0.5f, {kSavedInPreset})}, {});
        mHost.AddLoadingControls();
    }
    // Declared before mHost because members are built in this order and mHost takes a reference to
    // it.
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
        // Ids and names of the silencing controls the host knows in this case; an empty list means
        // that the lookup by name fails.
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
        // A fresh list and host for each case, since silencer names added for one case would
        // otherwise still be found in the next.
        Events events;
        RecordingHost host(events);
        host.AddLoadingControls();
        for (const auto& [id, name] : c.silencers)
            host.mNames[id] = name;
        PresetManager manager(&mParams, &host);
        // Slot 2 shows the rule for slots other than 0: its notes are silenced first, then VST_PL,
        // PL0 and PL2 go up, while PL1 is not touched.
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
    // The exception comes only after the values were applied and the statuses lowered, so the
    // checks that follow describe a completed load, not an abandoned one.
    EXPECT_THROW(manager.Load(preset, 0), std::runtime_error) << "no browser controller to select the preset";
    EXPECT_FALSE(manager.IsPresetLoading());
    EXPECT_EQ(mParams.GetParamValueAsFloat(Vst(0)), 0.8f) << "the preset was applied";
    // One set for one parameter: the preset holds Cutoff alone, and it must not be written twice.
    ASSERT_EQ(mParams.mSets.size(), 1u);
    EXPECT_EQ(mParams.mSets[0].kind, 4);
    EXPECT_EQ(mHost.mLastPosts.at(100), 0.0f);
    EXPECT_EQ(mHost.mLastPosts.at(900), 0.0f);
    // The mode post and the split learn reset have to lie between the raised and the lowered
    // statuses, so that whoever watches the statuses sees the whole change as part of the load.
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
    // Slot 1 raises and lowers PL0 and PL1, so PL1 at zero as the last entry shows that the
    // lowering ran to its end despite the exception.
    EXPECT_EQ(mEvents.list.back(), "PL1=0.00000");
}

TEST_F(PresetManagerTest, PreloadWaitsForTheEnginesAndStartsOverForAnotherLayout)
{
    PresetManager manager(&mParams, &mHost);
    PresetData single;
    // Any index other than the host player's takes this path; the preset has no slots to fill, so
    // the load may go on at once.
    single.mId.mInstrumentIndex = 7;
    EXPECT_TRUE(manager.PreparePresetLoad(single, 0)) << "not a host-player preset: nothing to preload";

    PresetData multi;
    multi.mId.mInstrumentIndex = Velmora::JuceVelmoraLib::kSonariumInstrumentIndex;
    // Preset slots count from 0 here but are loaded one higher: mSlots[0] with instrument 7
    // becomes slot 1, and mSlots[1] with instrument 9 becomes slot 2.
    multi.mSlots.resize(2);
    multi.mSlots[0].mInstrumentIndex = 7;
    multi.mSlots[1].mInstrumentIndex = 9;
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 0));
    EXPECT_TRUE(manager.IsPreloadPending());
    EXPECT_TRUE(manager.IsPresetLoading());
    // EngineLoading goes to 2 before the first request, so an engine that finishes at once cannot
    // have its 0 overwritten by a late post. No PL status is posted yet, although IsPresetLoading
    // is already true.
    EXPECT_EQ(mEvents.list, (std::vector<std::string>{"EngineLoading=2.00000", "load slot 1 instrument 7",
                                                      "load slot 2 instrument 9"}));
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 0)) << "the engines still load";
    mHost.mLastPosts[110] = 0.0f; // the engine side is done
    // The same call serves as the poll: false means ask again later, true means the engines are
    // ready. It ends the pending preload but leaves the loading flag up for the load that follows.
    EXPECT_TRUE(manager.PreparePresetLoad(multi, 0));
    EXPECT_FALSE(manager.IsPreloadPending());

    // Done, but the next preset has another layout: a new preload.
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 0)) << "mLoading stays up until the load: wait";
    // Lowering the flag by hand takes the place of the load that would normally end this round;
    // without it the next call would only wait.
    manager.SetPresetLoading(false, 0);
    EXPECT_FALSE(manager.PreparePresetLoad(multi, 1));
    mHost.mLastPosts[110] = 0.0f;
    PresetData other = multi;
    other.mSlots[0].mInstrumentIndex = 12;
    mSink.Clear();
    // The engines have finished, but for instruments 7 and 9, while this preset wants 12 and 9.
    // Readiness for the old layout does not count, so the answer is false again.
    EXPECT_FALSE(manager.PreparePresetLoad(other, 1));
    EXPECT_TRUE(mSink.Contains("[Controller] Another preload has been asked."));
    // Slot 1 is the last request: slot 2 already has instrument 9 and is not asked for again after
    // it.
    EXPECT_EQ(mEvents.list.back(), "load slot 1 instrument 12");
    manager.ResetEngineLoading();
    EXPECT_FALSE(manager.IsPreloadPending());
    // The reset goes through SetInternalValue with kind 3 and not through a post, hence the "set"
    // entry.
    EXPECT_EQ(mEvents.list.back(), "set EngineLoading k3");
}

TEST_F(PresetManagerTest, SaveStampsTheBuildAndCleansTheIdentity)
{
    PresetTest::TempDir root;
    PresetManager manager(&mParams, &mHost);
    manager.mPresetsRoot = root.Path();
    // Different from the default of 0.5, so a saved 0.3 can only have come from the parameter.
    mParams.mValues[Vst(0)] = ParamValue(0.3f);
    PresetData preset;
    preset.mId.mName = "Mine";
    preset.mId.mPack = "Pack";
    preset.mId.mInstrumentIndex = Velmora::JuceVelmoraLib::GetProductInstrumentIndex();
    // Product ids and the extra text are filled in so that the save has something to strip, both
    // from the current preset and from the file.
    preset.mId.mProductIds = {4, 5};
    preset.mId.mExtraText = "store";
    ASSERT_TRUE(manager.Save(preset, 0));
    // The build number is the first event. Its digits 1782 are also the last part of the version
    // written to the file.
    EXPECT_EQ(mEvents.list.front(), "Build=0.01782");
    EXPECT_EQ(mHost.mLastPosts.at(130), PresetManager::kBuildNumberValue);
    const PresetData& current = manager.mState.mPreset;
    EXPECT_EQ(current.mId.mName, "Mine");
    EXPECT_TRUE(current.mId.mProductIds.empty());
    EXPECT_TRUE(current.mId.mExtraText.empty());
    EXPECT_EQ(current.mValues.at("Cutoff"), 0.3f);
    PresetData read;
    // The expected place is root, instrument display name, "User", pack, preset name, with no file
    // extension.
    const std::string file =
        root.Path() + "/" +
        Velmora::JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(preset.mId.mInstrumentIndex)) +
        "/User/Pack/Mine";
    // Read back from disk, because the checks on the current state alone would not show what was
    // written.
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
    // The loader accepts the file with 0 and keeps it as pending. This pending entry, not the
    // loading flag, is what the conversions are tested against.
    ASSERT_EQ(manager.mPresetLoader.InitPresetToLoad(0, path, 0, pending.mId.mInstrumentIndex, false, false), 0);
    EXPECT_FALSE(manager.ConvertSingleToMulti());
    EXPECT_TRUE(mSink.Contains("Cannot convert to multi during a preset load"));
    EXPECT_FALSE(manager.ConvertMultiToSingle(1));
    EXPECT_TRUE(mSink.Contains("Cannot come back to single during a preset load"));
    // A refused conversion has to leave the current preset alone, so its mode is still 0.
    EXPECT_EQ(manager.mState.mPreset.mId.mMode, 0);
    // Dropping the pending preset is enough to allow both conversions again; the manager itself is
    // unchanged.
    manager.mPresetLoader.Clear();
    EXPECT_TRUE(manager.ConvertSingleToMulti());
    EXPECT_EQ(manager.mState.mPreset.mId.mName, "New Multi");
    EXPECT_TRUE(manager.ConvertMultiToSingle(1));
}

TEST_F(PresetManagerTest, PreferencesAndParameterNamesComeFromTheController)
{
    PresetManager manager(&mParams, &mHost);
    float value = 0;
    // An unknown preference is reported by the return value, so a caller can tell it from a stored
    // 0.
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
    // Without a controller there is no preload to wait for, so the load may go on at once.
    EXPECT_TRUE(alone.PreparePresetLoad(PresetData(), 0));
    EXPECT_FALSE(alone.SupportsSysExImport());
}

// A bank reader with its presets given by the test; it can fail to read, or throw at a preset.
class BankReader final : public ISysExPresetImporter
{
public:
    struct Preset
    {
        std::string name;
        std::vector<std::pair<std::string, float>> values;
        std::vector<std::pair<std::string, std::string>> data;
    };
    std::size_t ReadFile(const std::filesystem::path& file) override
    {
        // Noted before a possible throw, and no file is opened, so the paths used by the tests
        // need not exist.
        readFiles.push_back(file.string());
        if (throwOnRead)
            throw std::runtime_error("bad bank");
        // Zero presets is how a reader reports a file it cannot read without throwing.
        return unreadable ? 0 : presets.size();
    }
    std::string GetPresetName(std::size_t index) override
    {
        // The default of -1 matches no index, so by default no preset throws.
        if (static_cast<int>(index) == throwAt)
            throw std::runtime_error("truncated preset");
        return presets.at(index).name;
    }
    std::vector<std::pair<std::string, float>> GetFloatValues(std::size_t index) override
    {
        return presets.at(index).values;
    }
    std::vector<std::pair<std::string, std::string>> GetDataValues(std::size_t index) override
    {
        return presets.at(index).data;
    }

    std::vector<Preset> presets;
    std::vector<std::string> readFiles;
    bool unreadable = false;
    bool throwOnRead = false;
    int throwAt = -1;
};

// The user presets stored under the presets root, by pack and name.
std::vector<std::string> StoredUserPresets(const std::string& root)
{
    std::vector<std::string> found;
    const std::filesystem::path user =
        std::filesystem::path(root) /
        Velmora::JuceVelmoraLib::GetInstrumentDisplayName(
            static_cast<std::uint32_t>(Velmora::JuceVelmoraLib::GetProductInstrumentIndex())) /
        "User";
    // With an error code a missing User folder gives an empty range instead of an exception, so an
    // import that stored nothing yields an empty list.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user, error))
        if (entry.is_regular_file())
            found.push_back(entry.path().parent_path().filename().string() + "/" + entry.path().filename().string());
    // Directory order is unspecified; sorting makes the result comparable.
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(PresetManagerTest, ASysExBankBecomesNumberedUserPresets)
{
    PresetTest::TempDir root;
    PresetManager manager(&mParams, &mHost);
    manager.mPresetsRoot = root.Path();
    std::vector<PresetData> presets;
    EXPECT_FALSE(manager.SupportsSysExImport()) << "the controller has no reader";
    manager.ImportSysExFile("/banks/Mine.syx", presets, "Mine");
    EXPECT_TRUE(presets.empty());

    BankReader reader;
    // Eleven presets take the numbering past 09. The values rise by 0.125 per index, so preset 9
    // holds 1.125, which is above 1 and must be stored unclamped.
    for (int i = 0; i < 11; ++i)
        reader.presets.push_back({"P" + std::to_string(i), {{"Cutoff", 0.125f * static_cast<float>(i)}}, {}});
    reader.presets[0] = {"Brass", {{"Cutoff", 0.25f}, {"Reso", 0.75f}}, {{"Sequence", "1 2 3"}, {"Name", "x"}}};
    // Nine separators and reserved characters stand between ten letters, so only "abcdefghij" may
    // remain.
    reader.presets[1].name = "a\\b/c:d*e?f\"g<h>i|j";
    // The slashes go and the dots stay, giving "....up": a plain name that cannot climb out of the
    // pack folder.
    reader.presets[2].name = "../../up";
    mHost.mImporter = &reader;
    EXPECT_TRUE(manager.SupportsSysExImport());
    manager.ImportSysExFile("/banks/Mine.syx", presets, "Mine");
    // Exactly one read: the import before the reader was set never got here, and a bank is not
    // read twice.
    EXPECT_EQ(reader.readFiles, (std::vector<std::string>{"/banks/Mine.syx"}));

    struct Row
    {
        std::size_t index;
        const char* name;
    } rows[] = {
        {0, "01 Brass"},
        {1, "02 abcdefghij"}, // the characters a file name cannot hold anywhere are taken out
        {2, "03 ....up"},
        {8, "09 P8"},
        {9, "10 P9"}, // no zero in front from 10 on
        {10, "11 P10"},
    };
    ASSERT_EQ(presets.size(), 11u);
    for (const Row& row : rows)
        EXPECT_EQ(presets[row.index].mId.mName, row.name) << row.index;
    for (const PresetData& preset : presets)
    {
        EXPECT_EQ(preset.mId.mPack, "Mine_Sysex");
        EXPECT_EQ(preset.mId.mSoundDesigner, "SysEx");
        EXPECT_EQ(preset.mId.mType, "Keys");
        EXPECT_EQ(preset.mId.mInstrumentIndex, Velmora::JuceVelmoraLib::GetProductInstrumentIndex());
        EXPECT_FALSE(preset.mId.mIsFactory);
    }
    EXPECT_EQ(presets[9].mValues, (std::map<std::string, float>{{"Cutoff", 1.125f}}));

    // Stored as user presets, the maps as the reader gave them.
    const std::vector<std::string> stored = StoredUserPresets(root.Path());
    ASSERT_EQ(stored.size(), 11u);
    EXPECT_EQ(stored.front(), "Mine_Sysex/01 Brass");
    EXPECT_EQ(stored.back(), "Mine_Sysex/11 P10");
    const std::string folder =
        root.Path() + "/" +
        Velmora::JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(presets[0].mId.mInstrumentIndex));
    PresetData read;
    // GetFilePath must lead to the stored file, so the identity handed back in the list has to
    // match the one used for saving.
    ASSERT_TRUE(PresetData::ReadPresetFile(presets[0].mId.GetFilePath(folder), read, false, false));
    EXPECT_EQ(read.mValues, (std::map<std::string, float>{{"Cutoff", 0.25f}, {"Reso", 0.75f}}));
    EXPECT_EQ(read.mStrings, (std::map<std::string, std::string>{{"Name", "x"}, {"Sequence", "1 2 3"}}));
    EXPECT_EQ(read.mId.mSoundDesigner, "SysEx");
    EXPECT_EQ(read.mId.mType, "Keys");
}

TEST_F(PresetManagerTest, AFailingReaderOrNamesThatCannotBeFilesImportNothingOfThem)
{
    struct Case
    {
        const char* what;
        // Changes the reader, which starts with the readable presets A, B and C.
        std::function<void(BankReader&)> setUp;
        std::string bank;
        std::vector<std::string> listed;
        bool logged;
    } cases[] = {
        {"a file the reader cannot read", [](BankReader& r) { r.unreadable = true; }, "Bank", {}, false},
        {"a reader that throws on the file", [](BankReader& r) { r.throwOnRead = true; }, "Bank", {}, true},
        {"a reader that throws at the second preset: not half a bank", [](BankReader& r) { r.throwAt = 1; }, "Bank",
         {}, true},
        {"a name with a control character or broken UTF-8 is left out",
         [](BankReader& r) {
             // Presets 0 and 2 are dropped, yet B stays "02 B": the number comes from the position
             // in the bank, not from how many were accepted.
             r.presets[0].name = "bad\x01";
             r.presets[2].name = "bad\xff";
         },
         "Bank", {"02 B"}, false},
        {"a bank name that is no file name", [](BankReader&) {}, "../x", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetTest::TempDir root;
        PresetManager manager(&mParams, &mHost);
        manager.mPresetsRoot = root.Path();
        BankReader reader;
        reader.presets = {{"A", {}, {}}, {"B", {}, {}}, {"C", {}, {}}};
        c.setUp(reader);
        mHost.mImporter = &reader;
        mSink.Clear();
        std::vector<PresetData> presets;
        manager.ImportSysExFile("/banks/b.syx", presets, c.bank);
        std::vector<std::string> listed;
        for (const PresetData& preset : presets)
            listed.push_back(preset.mId.mName);
        EXPECT_EQ(listed, c.listed);
        std::vector<std::string> stored;
        for (const std::string& name : c.listed)
            stored.push_back(c.bank + "_Sysex/" + name);
        // List and disk must agree. For the reader that throws at the second preset this means
        // that A, whose name was already read, is not stored either.
        EXPECT_EQ(StoredUserPresets(root.Path()), stored);
        EXPECT_EQ(mSink.Contains("SysEx import of /banks/b.syx failed"), c.logged);
    }
    // The readers lived inside the loop, so the host must not keep a pointer to the last one.
    mHost.mImporter = nullptr;
}

} // namespace
