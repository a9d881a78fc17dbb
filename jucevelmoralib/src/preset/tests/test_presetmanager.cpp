/*
 * Checks the preset manager against a temporary presets folder, a fake parameter wrapper that
 * stands for the live instrument, a folder-based database and a recording listener. Loading sends
 * values from a preset through the wrapper and then makes that preset current; saving and
 * exporting go the other way and take the live values back from the wrapper. The tests look at
 * both ends, the wrapper's values and the manager's mState, and at the events and database calls
 * in between. The wrapper has to be set before a preset can be loaded.
 */
#include "presetmanagertestutil.h"

#include "jucevelmoralib/src/preset/presetbundle.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include "basictools/resources.h"

#include <gmock/gmock.h>

#include <stdlib.h>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Records the loading state it is told.
class RecordingManager : public IPresetManager
{
public:
    void SetPresetLoading(bool loading, std::int32_t slot) override
    {
        // Stored as "on 0" or "off 0" in one list, so a test can check that switching on and off
        // come in pairs and in the right order.
        loadingCalls.push_back(std::string(loading ? "on " : "off ") + std::to_string(slot));
    }
    void UpdateSlotModeParameter(std::int32_t slot) override { slotModeUpdates.push_back(slot); }
    bool IsSoundDesignMode() override { return soundDesign; }

    std::vector<std::string> loadingCalls;
    std::vector<std::int32_t> slotModeUpdates;
    bool soundDesign = false;
};

class PresetManagerTest : public LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        // The fields of a parameter are its name, its child (-1 for none), its live value and the
        // value it takes on a reset or when a preset lacks it. The position in the list is its id:
        // PROG2_LpfCut is 2.
        auto wrapper = std::make_unique<FakeParamWrapper>(std::vector<FakeParamWrapper::Param>{
            {"PROG1_LpfCut", 0, 0.1f, 1.0f},
            {"PROG1_LpfRes", 0, 0.2f, 0.0f},
            {"PROG2_LpfCut", 1, 0.3f, 1.0f},
            {"PROG2_LpfRes", 1, 0.4f, 0.0f},
            {"Volume", -1, 0.5f, 0.5f},
        });
        // Taken before the move, which empties the unique_ptr. The manager owns the wrapper from
        // then on, so this pointer is valid only while the manager keeps it.
        mWrapper = wrapper.get();
        mManager.SetPresetParamWrapper(std::move(wrapper));
        // Points the manager at the temporary folder, so that saves and imports stay out of the
        // real presets folder.
        mManager.mPresetsRoot = mPresets.Path();
        mManager.SetPresetBrowserAccess(&mDatabase);
        mManager.AddListener(&mListener);
    }
    std::string UserFile(const std::string& pack, const std::string& name) const
    {
        return mPresets / ("Halx V3/User/" + pack + "/" + name);
    }

    // Has to stay above mDatabase, whose initializer reads this path: members are initialized in
    // the order of their declaration.
    TempDir mPresets;
    RecordingManager mManager;
    FakeParamWrapper* mWrapper = nullptr;
    FolderBrowserAccess mDatabase{mPresets.Path()};
    RecordingListener mListener;
};

} // namespace

TEST_F(PresetManagerTest, LoadAppliesThroughTheWrapperAndMakesThePresetCurrent)
{
    PresetData preset = MakeHalxPreset("Deep", "Bass", {{"PROG1_LpfCut", 0.25f}, {"Volume", 0.9f}});
    // Set beforehand so that the check for false after the load shows that Load clears it.
    mManager.mState.mModified = true;
    ASSERT_TRUE(mManager.Load(preset, 0));
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG1_LpfCut"), 0.25f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfCut"), 1.0f) << "a missing value takes what the wrapper applies";
    EXPECT_FLOAT_EQ(mWrapper->Value("Volume"), 0.9f);
    // The wrapper notes the manager's mApplying flag while values are applied. It has to be up
    // during that time and down again once Load returns.
    EXPECT_THAT(mWrapper->applyingSeen, ::testing::Each(true));
    EXPECT_FALSE(mManager.mApplying);
    EXPECT_EQ(mManager.mState.mPreset.mId.mName, "Deep");
    EXPECT_EQ(mManager.mState.mPreset.mId.mInstrumentVersion, "3.3.1.1782");
    EXPECT_FALSE(mManager.mState.mModified);
    EXPECT_EQ(mManager.GetEditStateLabel(), "");
    EXPECT_THAT(mListener.events, ElementsAre("changed"));
    EXPECT_THAT(mWrapper->calls, ElementsAre("BeforeLoad Deep 0"));

    // No pack: refused, nothing applied, nobody told.
    PresetData unnamed = MakeHalxPreset("Lonely", "", {{"PROG1_LpfCut", 0.75f}});
    mListener.events.clear();
    // The value stays at 0.25 from the load before, not 0.75, so the refusal comes before the
    // wrapper is touched.
    EXPECT_FALSE(mManager.Load(unnamed, 0));
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG1_LpfCut"), 0.25f);
    EXPECT_THAT(mListener.events, IsEmpty());
    EXPECT_TRUE(mSink.Contains("can not load a preset that has no bank nor preset name : " +
                               unnamed.mId.ToDebugString()));

    // A host-player single is applied with the parameters of slot 0.
    PresetData host = MakeHalxPreset("Host", "Multi");
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(host, 1, 0));
    mWrapper->slots.clear();
    ASSERT_TRUE(mManager.Load(host, 2));
    // The caller asks for slot 2, yet the wrapper is addressed with slot 0, because a host-player
    // preset of mode 0 has its values applied as a whole.
    EXPECT_THAT(mWrapper->slots, ElementsAre(0u));

    // Without a wrapper nothing can be loaded.
    IPresetManager bare;
    // Caught by hand and not with EXPECT_THROW so that the message can be checked too. ADD_FAILURE
    // covers the case where nothing is thrown.
    try
    {
        bare.Load(preset, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("You need to define a mPresetParamWrapper to use this function "));
    }
}

TEST_F(PresetManagerTest, LoadsIntoSlotsOfAMulti)
{
    mManager.mState.mPreset = MakeHalxPreset("Former", "Pads", {{"PROG1_LpfCut", 0.6f}});
    mManager.mState.mModified = true;

    // A single preset into slot 2 replaces the whole current preset.
    PresetData single = MakeHalxPreset("Single", "Bass", {{"PROG1_LpfCut", 0.1f}});
    // Called directly, without Load, so only the bookkeeping of the current preset is tested and
    // no parameter is applied.
    mManager.OnPresetLoaded(single, 2);
    EXPECT_EQ(mManager.mState.mPreset.mId.mName, "Single");
    EXPECT_FALSE(mManager.mState.mModified);

    // A multi into slot 2 of a preset without slots: the current preset becomes a host-player
    // preset, its former self emptied from slot 2 and replaced by the loaded slot.
    mManager.mState.mPreset = MakeHalxPreset("Former", "Pads", {{"PROG1_LpfCut", 0.6f}});
    mManager.mState.mModified = true;
    PresetData multi = MakeHalxPreset("Loaded", "Keys", {{"PROG1_LpfCut", 0.2f}});
    // Turns the preset into a host-player multi whose values sit under the prefix of slot 2:
    // PROG1_LpfCut becomes _Slot2_PROG1_LpfCut.
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(multi, 2, 1));
    mManager.OnPresetLoaded(multi, 2);
    const PresetData& current = mManager.mState.mPreset;
    EXPECT_EQ(current.mId.mInstrumentIndex, kSonariumInstrumentIndex);
    ASSERT_EQ(current.mSlots.size(), 2u);
    EXPECT_EQ(current.mSlots[0].mName, "") << "slot 1 stays empty";
    EXPECT_EQ(current.mSlots[1].mName, "Loaded");
    // The whole map is compared, so a leftover of "Former", such as its 0.6 without a prefix or
    // under another slot, would fail the test as well.
    EXPECT_EQ(current.mValues, (std::map<std::string, float>{{"_Slot2_PROG1_LpfCut", 0.2f}}));
    EXPECT_TRUE(mManager.mState.mModified) << "a slot load keeps the modified flag";
}

TEST_F(PresetManagerTest, NotificationsReachListenersOnTheMessageThread)
{
    auto thread = std::make_shared<QueuedMessageThread>();
    mManager.SetMessageThread(thread);

    // Raised elsewhere: posted; a load request handled later reads the newest request.
    mManager.RequestPresetLoad(MakeHalxPreset("First", "Bass").mId, 1, 4);
    mManager.RequestPresetLoad(MakeHalxPreset("Second", "Bass").mId, 2, -1);
    mManager.PostNotification(1);
    mManager.PostNotification(7);
    EXPECT_THAT(mListener.events, IsEmpty());
    thread->Run();
    // Four notifications were posted but three events arrive: both load requests read the newest
    // one, code 1 gives "changed", and code 7 gives no event.
    EXPECT_THAT(mListener.events, ElementsAre("load Second 2 -1", "load Second 2 -1", "changed"));

    // Raised on the message thread: at once.
    mListener.events.clear();
    thread->onMessageThread = true;
    mManager.PostNotification(1);
    EXPECT_THAT(mListener.events, ElementsAre("changed"));
    EXPECT_TRUE(thread->tasks.empty());

    // No listener: nothing stored or posted, but a reload still marks the preset modified.
    mManager.RemoveListener(&mListener);
    mManager.RequestPresetLoad(MakeHalxPreset("Third", "Bass").mId, 1, 1);
    // The request for "Third" leaves the stored one as it was, since nobody would be there to read
    // it.
    EXPECT_EQ(mManager.mPendingLoadId.mName, "Second");
    mManager.mState.mModified = false;
    mManager.ReloadCurrentPreset(1);
    EXPECT_TRUE(mManager.mState.mModified);
    // Still the slot of "Second": the reload for slot 1 set the modified flag without storing a
    // request.
    EXPECT_EQ(mManager.mPendingSlot, 2);

    // A notification still on its way when its manager is destroyed is dropped.
    RecordingListener late;
    {
        RecordingManager shortLived;
        shortLived.SetMessageThread(thread);
        shortLived.AddListener(&late);
        // The thread was left in its "on message thread" state above. Without this the
        // notification would be delivered at once and nothing would be in the queue when the
        // manager goes away.
        thread->onMessageThread = false;
        shortLived.PostNotification(1);
    }
    // The manager is gone by now, while the queued task and the listener are still there. A
    // delivery would show up as "changed" in late.events.
    thread->Run();
    EXPECT_THAT(late.events, IsEmpty());

    // The basic manager of the default UI builder is one object and never designs sounds.
    EXPECT_EQ(BasicPresetManager::GetInstance(), BasicPresetManager::GetInstance());
    EXPECT_FALSE(BasicPresetManager::GetInstance()->IsSoundDesignMode());
    BasicPresetManager::DestroyInstance();
}

TEST_F(PresetManagerTest, SaveWritesTheLiveValuesAndRegistersTheFile)
{
    // "Other" is not a parameter of the wrapper, so it can reach the file only from the current
    // preset, whereas PROG1_LpfCut can come only from the wrapper.
    mManager.mState.mPreset = MakeHalxPreset("Edited", "Bass", {{"Other", 0.7f}});
    mWrapper->Set("PROG1_LpfCut", 0.33f);
    PresetData target = MakeHalxPreset("Saved", "Bass");
    ASSERT_TRUE(mManager.Save(target, 0));

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(UserFile("Bass", "Saved"), read, true, true));
    EXPECT_FLOAT_EQ(read.mValues.at("PROG1_LpfCut"), 0.33f);
    EXPECT_FLOAT_EQ(read.mValues.at("Other"), 0.7f) << "everything else of the current preset is kept";
    EXPECT_EQ(read.mId.mInstrumentVersion, "3.3.1.1782");
    EXPECT_THAT(mDatabase.added, ElementsAre("Bass/Saved -> " + UserFile("Bass", "Saved")));
    // A successful save also makes the saved preset the current one, under the name of the target.
    EXPECT_EQ(mManager.mState.mPreset.mId.mName, "Saved");
    EXPECT_THAT(mWrapper->calls, ElementsAre("BeforeSave Saved 0"));

    // Sound design mode saves factory presets.
    mManager.soundDesign = true;
    ASSERT_TRUE(mManager.Save(MakeHalxPreset("Made", "Bass"), 0));
    // The same pack and name go below Factory instead of User when IsSoundDesignMode returns true.
    EXPECT_TRUE(fs::exists(mPresets / "Halx V3/Factory/Bass/Made"));

    // A failed save changes neither the current preset nor the database.
    mManager.soundDesign = false;
    mDatabase.added.clear();
    // The name contains a path separator and would lead out of the pack's folder. The current
    // preset stays "Made", from the save before.
    EXPECT_FALSE(mManager.Save(MakeHalxPreset("../Up", "Bass"), 0));
    EXPECT_EQ(mManager.mState.mPreset.mId.mName, "Made");
    EXPECT_THAT(mDatabase.added, IsEmpty());
    EXPECT_TRUE(mSink.Contains("could not save to file "));
}

// A hidden name would be skipped by the folder scan, so the preset would vanish with the next
// database rebuild; control characters have no place in a file name. Both are refused.
TEST_F(PresetManagerTest, SaveRefusesHiddenNamesAndControlCharacters)
{
    mManager.mState.mPreset = MakeHalxPreset("Edited", "Bass");
    for (const std::string& name : {std::string(".hidden"), std::string("..Pad"), std::string("Tab\tName"),
                                    std::string("Line\nBreak"), std::string("Esc\x1B"), std::string("Del\x7F")})
    {
        SCOPED_TRACE(name);
        mSink.Clear();
        PresetData target = MakeHalxPreset(name, "Bass");
        EXPECT_FALSE(mManager.Save(target, 0));
        EXPECT_TRUE(mSink.Contains("could not save to file p : " + name + " sd : "));
        EXPECT_EQ(mManager.mState.mPreset.mId.mName, "Edited");
    }
    EXPECT_THAT(mDatabase.added, IsEmpty());
    // Not even the instrument's folder exists, so the name is checked before directories are
    // created.
    EXPECT_FALSE(fs::exists(mPresets / "Halx V3")) << "nothing was written";
    // A dot is refused at the start of a name, not inside it.
    PresetData plain = MakeHalxPreset("a.b", "Bass");
    EXPECT_TRUE(mManager.Save(plain, 0));
}

TEST_F(PresetManagerTest, CurrentIdentityAndStateArchive)
{
    PresetDataId id = MakeHalxPreset("Deep", "Bass").mId;
    mManager.SetCurrentPresetId(id, kHalxInstrumentIndex);
    EXPECT_EQ(mManager.mState.mPreset.mId, id);
    EXPECT_TRUE(mManager.mState.mPreset.mSlots.empty());

    // For the host player the preset is wrapped: the identifier goes into the first of two slots,
    // the second stays blank, and the outer preset gets the host's instrument index.
    mManager.SetCurrentPresetId(id, kSonariumInstrumentIndex);
    const PresetData& host = mManager.mState.mPreset;
    EXPECT_EQ(host.mId.mInstrumentIndex, kSonariumInstrumentIndex);
    EXPECT_EQ(host.mId.mMode, 0);
    ASSERT_EQ(host.mSlots.size(), 2u);
    EXPECT_EQ(host.mSlots[0], id);
    EXPECT_EQ(host.mSlots[1], PresetDataId());
    // Slots count from 1 here, so slot 1 is mSlots[0]. Slot 3 lies beyond the two entries and
    // falls back to the identifier of the preset itself.
    mManager.mCurrentSlot = 1;
    EXPECT_EQ(mManager.GetCurrentSlotId(), id);
    mManager.mCurrentSlot = 3;
    // The addresses are compared to show that a reference to the preset's own identifier is
    // returned and not an equal copy.
    EXPECT_EQ(&mManager.GetCurrentSlotId(), &mManager.mState.mPreset.mId);

    // The manager's archive is its state record.
    mManager.mState.mPreset = MakeHalxPreset("Stored", "Bass", {{"PROG1_LpfCut", 0.5f}});
    mManager.mState.mModified = true;
    std::ostringstream out;
    mManager.SaveState(out);
    std::ostringstream expected;
    {
        TextOArchive archive(expected);
        // Two zero values precede the state record. Any change to this layout also changes what
        // LoadState has to read.
        archive.SaveUInt(0);
        archive.SaveUInt(0);
        WritePresetStateToArchive(archive, mManager.mState);
        archive.Close();
    }
    EXPECT_EQ(out.str(), expected.str());
    EXPECT_EQ(out.str().substr(out.str().size() - 3), " 1\n") << "the modified flag comes last";
    RecordingManager other;
    std::istringstream in(out.str());
    other.LoadState(in);
    EXPECT_TRUE(other.mState.mPreset.HasSameContent(mManager.mState.mPreset));
    EXPECT_TRUE(other.mState.mModified);
    // Drops the last three characters, " 1\n", which hold the modified flag. A record that ends
    // too early has to throw and not pass with a default flag.
    std::istringstream cut(out.str().substr(0, out.str().size() - 3));
    EXPECT_THROW(other.LoadState(cut), ArchiveException);
}

TEST_F(PresetManagerTest, PresetsFolderIsCreatedUnderTheDataFolder)
{
    // Turns on debug output for the two log categories, so that the message about the folder
    // reaches the sink.
    WriteFile(mConf, "preset debug\ndescription debug\n");
    Velmora::CLog::GetInstance()->Configure(mConf, "", false);
    TempDir data;
    const char* previous = ::getenv("VELMORA_PROGRAMDATA_DIR");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("VELMORA_PROGRAMDATA_DIR", data.Path().c_str(), 1);
    // The resources object is a singleton that may already exist with the former folder.
    // Destroying it makes the next use read the changed variable.
    Velmora::Resources::DestroyInstance();
    const std::string folder = GetPresetsFolder();
    EXPECT_EQ(folder, data / "Velmora/Presets");
    EXPECT_TRUE(fs::is_directory(folder));
    mSink.Clear();
    // The second call finds the folder in place and has to return the same path without an error.
    EXPECT_EQ(GetPresetsFolder(), folder);
    EXPECT_TRUE(mSink.Contains("[CONF] Presets located on " + folder));
    if (previous != nullptr)
        ::setenv("VELMORA_PROGRAMDATA_DIR", saved.c_str(), 1);
    else
        ::unsetenv("VELMORA_PROGRAMDATA_DIR");
    // Dropped once more, otherwise later tests would go on using the temporary folder, which is
    // removed at the end of this test.
    Velmora::Resources::DestroyInstance();
}

// An import never replaces a preset the user has: a flagged factory preset is tested as the
// user preset it becomes, the pack and the names are made unique.
TEST_F(PresetManagerTest, ImportNeverOverwritesAUserPreset)
{
    ASSERT_TRUE(PresetData::WritePresetFile(UserFile("Bass", "Deep"), MakeHalxPreset("Deep", "Bass",
                                                                                     {{"PROG1_LpfCut", 0.9f}})));
    const std::string mine = ReadFile(UserFile("Bass", "Deep"));

    PresetData flagged = MakeHalxPreset("Deep", "Bass", {{"PROG1_LpfCut", 0.1f}});
    // No factory preset "Bass/Deep" exists. A test for the factory path would find the name free,
    // and the import would then be written over the user's own file.
    flagged.mId.mIsFactory = true;
    std::vector<PresetData> presets = {flagged, MakeHalxPreset("Soft", "Bass"), MakeHalxPreset("Soft", "Bass")};
    SPlaylists playlists;
    playlists.playlists.push_back({2, "Gig",
                                   {{0, "Halx V3/User/Bass_1/Deep"},
                                    {1, "../../outside"},
                                    {2, "Halx V3/User/Bass_1/Missing"}}});
    // Bass/Deep is taken, so the whole pack moves to Bass_1. Inside it the two presets named
    // "Soft" would collide, and the second becomes Soft_1.
    mManager.AddPresetsToDataBase(presets, playlists, false);

    EXPECT_EQ(ReadFile(UserFile("Bass", "Deep")), mine) << "the user's preset is untouched";
    EXPECT_THAT(mDatabase.Files(), ElementsAre(UserFile("Bass", "Deep"), UserFile("Bass_1", "Deep"),
                                               UserFile("Bass_1", "Soft"), UserFile("Bass_1", "Soft_1")));
    PresetData imported;
    ASSERT_TRUE(PresetData::ReadPresetFile(UserFile("Bass_1", "Deep"), imported, true, true));
    EXPECT_FLOAT_EQ(imported.mValues.at("PROG1_LpfCut"), 0.1f);
    EXPECT_FALSE(imported.mId.mIsFactory);
    // Of three playlist entries one is stored. The path that leads out of the presets folder and
    // the file that doesn't exist are both left out, and the playlist itself is still created.
    EXPECT_THAT(mDatabase.calls,
                ElementsAre("UpdatePlaylist Gig 2",
                            "SetPlaylistEntry " + mPresets.Path() + "/Halx V3/User/Bass_1/Deep 2 0",
                            "UpdateSmartFilledControllers 1"));
    EXPECT_TRUE(mSink.Contains("Import : could not find preset " + mPresets.Path() + "/../../outside for playlist Gig"));

    // A file the database does not know yet counts as taken too.
    FolderBrowserAccess blind{mPresets / "nowhere"};
    // This database sees an empty place, so the import can learn only from the disk that
    // Bass_1/Deep is taken. The pack then becomes Bass_1_1.
    mManager.SetPresetBrowserAccess(&blind);
    std::vector<PresetData> again = {MakeHalxPreset("Deep", "Bass_1", {{"PROG1_LpfCut", 0.4f}})};
    SPlaylists none;
    mManager.AddPresetsToDataBase(again, none, false);
    EXPECT_TRUE(fs::exists(UserFile("Bass_1_1", "Deep")));
    EXPECT_FLOAT_EQ(imported.mValues.at("PROG1_LpfCut"), 0.1f);
    // The other database is a local object and the manager holds a plain pointer to it, so the
    // fixture's one is put back before the local goes out of scope.
    mManager.SetPresetBrowserAccess(&mDatabase);

    // Names that cannot be files are refused one by one, and named to the caller with those that
    // cannot be written (a name longer than the file system allows, a name that is not UTF-8);
    // an empty list does nothing at all.
    const std::string tooLong(300, 'n');
    // The literal is split after \xFE because B, a and d are hexadecimal digits and would
    // otherwise be read as part of the escape. A name of 300 characters exceeds the 255 that
    // common file systems allow.
    std::vector<PresetData> bad = {MakeHalxPreset("Fine", "Pads"), MakeHalxPreset("a/b", "Pads"),
                                   MakeHalxPreset(tooLong, "Pads"), MakeHalxPreset("\xFF\xFE" "Bad", "Pads")};
    EXPECT_THAT(mManager.AddPresetsToDataBase(bad, none, false), ElementsAre("a/b", tooLong, "\xFF\xFE" "Bad"));
    // One bad entry doesn't stop the rest: the good preset of the same list is still written.
    EXPECT_TRUE(fs::exists(UserFile("Pads", "Fine")));
    EXPECT_TRUE(mSink.Contains("Import : could not save to file " + bad[1].mId.ToDebugString()));
    std::vector<PresetData> good = {MakeHalxPreset("Calm", "Pads")};
    EXPECT_THAT(mManager.AddPresetsToDataBase(good, none, false), IsEmpty());
    mDatabase.calls.clear();
    std::vector<PresetData> empty;
    // The playlists are not empty here, yet no database call follows, so without presets the
    // playlists are not touched either.
    mManager.AddPresetsToDataBase(empty, playlists, false);
    EXPECT_THAT(mDatabase.calls, IsEmpty());
}

TEST_F(PresetManagerTest, UniqueNames)
{
    ASSERT_TRUE(PresetData::WritePresetFile(UserFile("Leads", "Lead"), MakeHalxPreset("Lead", "Leads")));
    // The number at the end is cut off first. "Lead" is taken, so the name as asked for gets a
    // further number, Lead_3_1; "Pad" is free, so Pad_3 becomes plain "Pad".
    EXPECT_EQ(mManager.MakeUniquePresetName("Lead_3"), "Lead_3_1");
    EXPECT_EQ(mManager.MakeUniquePresetName("Pad_3"), "Pad");
    EXPECT_EQ(mManager.MakeUniquePackName("Leads"), "Leads_1");
    mManager.SetPresetBrowserAccess(nullptr);
    // Without a database no name counts as taken, even though the file "Lead" is on the disk.
    EXPECT_EQ(mManager.MakeUniquePresetName("Lead_3"), "Lead");
}

TEST_F(PresetManagerTest, SingleAndMultiConversions)
{
    mManager.mState.mPreset = MakeHalxPreset("Deep", "Bass");
    ASSERT_TRUE(mManager.ConvertSingleToMulti());
    EXPECT_EQ(mManager.mState.mPreset.mId.mMode, 1);
    EXPECT_EQ(mManager.mState.mPreset.mId.mName, "New Multi");
    EXPECT_EQ(mManager.GetEditStateLabel(), "*");
    ASSERT_TRUE(mManager.ConvertMultiToSingle(0));
    EXPECT_EQ(mManager.mState.mPreset.mId.mMode, 0);
    // Going back to a single changes the mode but doesn't bring the name "Deep" back.
    EXPECT_EQ(mManager.mState.mPreset.mId.mName, "New Multi");

    // This product has two children; the first is copied into the second on request.
    mListener.events.clear();
    mWrapper->Set("PROG1_LpfCut", 0.12f);
    mWrapper->Set("PROG1_LpfRes", 0.34f);
    // With true the live values of child 0 are copied to child 1: 0.12 and 0.34 move from PROG1 to
    // PROG2. Volume belongs to no child and keeps its 0.5.
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(true);
    EXPECT_EQ(mManager.mState.mPreset.mId.mMode, 1);
    EXPECT_EQ(mManager.GetCurrentSlotChildren().size(), 2u);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfCut"), 0.12f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfRes"), 0.34f);
    EXPECT_FLOAT_EQ(mWrapper->Value("Volume"), 0.5f);
    EXPECT_THAT(mManager.slotModeUpdates, ElementsAre(0));
    EXPECT_THAT(mListener.events, ElementsAre("changed"));
    // The copy is enclosed by one pair of loading notices for slot 0.
    EXPECT_THAT(mManager.loadingCalls, ElementsAre("on 0", "off 0"));

    // Already multi: nothing changes, nothing is posted.
    mListener.events.clear();
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    EXPECT_THAT(mListener.events, IsEmpty());

    mManager.ConvertCurrentEditedPresetFromMultiToSingle();
    EXPECT_EQ(mManager.mState.mPreset.mId.mMode, 0);
    EXPECT_THAT(mListener.events, ElementsAre("changed"));

    // An instrument without children gets an empty list.
    mManager.mState.mPreset.mId.mInstrumentIndex = 3;
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    EXPECT_TRUE(mManager.GetCurrentSlotChildren().empty());
    // The mode changes even though there are no children to list.
    EXPECT_EQ(mManager.mState.mPreset.mId.mMode, 1);
}

TEST_F(PresetManagerTest, ChildrenOfTheCurrentSlot)
{
    mManager.mState.mPreset = MakeHalxPreset("Deep", "Bass");
    // The two entries stand for the two children of this preset, which both start out as the
    // preset itself.
    mManager.mState.mPreset.mSlots.assign(2, mManager.mState.mPreset.mId);

    // Reset: only the parameters of that child take their reset values.
    ASSERT_TRUE(mManager.ResetChild(1));
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfCut"), 1.0f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfRes"), 0.0f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG1_LpfCut"), 0.1f);

    // Child 0 (the upper program) of a stored preset into child 1 (the lower one).
    PresetData stored = MakeHalxPreset("Stored", "Keys", {{"PROG1_LpfCut", 0.61f}, {"PROG1_LpfRes", 0.62f},
                                                          {"PROG2_LpfCut", 0.05f}});
    ASSERT_TRUE(PresetData::WritePresetFile(UserFile("Keys", "Stored"), stored));
    // With -1 for the source, child 0 of the stored preset is used. Its PROG2_LpfCut of 0.05 is
    // there to tell the cases apart: reading child 1 would give 0.05 and not 0.61.
    ASSERT_TRUE(mManager.LoadPresetIntoChild(stored.mId, -1, 1));
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfCut"), 0.61f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfRes"), 0.62f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG1_LpfCut"), 0.1f);
    EXPECT_EQ(mManager.GetCurrentSlotChildren()[1].mName, "Stored");

    // A preset the database does not know is applied as an empty one.
    ASSERT_TRUE(mManager.LoadPresetIntoChild(MakeHalxPreset("Unknown", "Keys").mId, 0, 0));
    // An empty preset has no value to offer, so the parameter takes its reset value of 1.0. Child
    // 1 keeps the 0.61 loaded before.
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG1_LpfCut"), 1.0f);
    EXPECT_FLOAT_EQ(mWrapper->Value("PROG2_LpfCut"), 0.61f);
    // Three operations ran, the reset and the two loads, and each switched the loading state on
    // and off again.
    EXPECT_THAT(mManager.loadingCalls, ElementsAre("on 0", "off 0", "on 0", "off 0", "on 0", "off 0"));

    // The wrapper's child operations.
    EXPECT_THAT(mWrapper->GetParameterIdsOfChild(1, 0), ElementsAre(2u, 3u));
    EXPECT_TRUE(mWrapper->GetParameterIdsOfChild(5, 0).empty());
    EXPECT_TRUE(mWrapper->FillChildPresetData(5, 0).mValues.empty());
    EXPECT_EQ(mWrapper->FillChildPresetData(1, 0).mValues,
              (std::map<std::string, float>{{"PROG2_LpfCut", 0.61f}, {"PROG2_LpfRes", 0.62f}}));
    EXPECT_EQ(mWrapper->GetInstrumentVersion(37), "0");
    EXPECT_EQ(mWrapper->GetInstrumentVersion(kHalxInstrumentIndex), "3.3.1.1782");
}

// A host-player multi whose two slots each hold a preset of this product: copying the upper
// program into the lower one works in whichever slot is current and leaves the other slot as
// it was.
TEST_F(PresetManagerTest, CopyChildInEachSlotOfAMulti)
{
    for (const std::uint32_t slot : {1u, 2u})
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // Maps 1 to 2 and 2 to 1.
        const std::uint32_t other = 3 - slot;
        // Both slots use the same parameter names and differ in the last field, the slot. The
        // upper values 0.21 and 0.42 are distinct, so a copy taken from the wrong slot would be
        // noticed.
        auto owned = std::make_unique<FakeParamWrapper>(
            std::vector<FakeParamWrapper::Param>{
                {"PROG1_LpfCut", 0, 0.21f, 1.0f, 1},
                {"PROG2_LpfCut", 1, 0.9f, 1.0f, 1},
                {"PROG1_LpfCut", 0, 0.42f, 1.0f, 2},
                {"PROG2_LpfCut", 1, 0.9f, 1.0f, 2},
            },
            true);
        FakeParamWrapper& wrapper = *owned;
        // A new manager and wrapper for each pass, so the copy made for slot 1 can't influence the
        // result for slot 2.
        RecordingManager manager;
        manager.SetPresetParamWrapper(std::move(owned));
        PresetData& current = manager.mState.mPreset;
        current.mId.mName = "Both";
        current.mId.mInstrumentIndex = kSonariumInstrumentIndex;
        current.mId.mMode = 1;
        current.mSlots = {MakeHalxPreset("Upper", "Keys").mId, MakeHalxPreset("Lower", "Keys").mId};
        // Sized to match mSlots, with one list for each of the two slots.
        current.mSlotLists.resize(2);
        manager.SetCurrentSlot(static_cast<std::int32_t>(slot));

        ASSERT_TRUE(manager.CopyChild(0, 1));
        EXPECT_FLOAT_EQ(wrapper.Value("PROG2_LpfCut", slot), wrapper.Value("PROG1_LpfCut", slot));
        EXPECT_FLOAT_EQ(wrapper.Value("PROG2_LpfCut", other), 0.9f);
        EXPECT_FLOAT_EQ(wrapper.Value("PROG1_LpfCut", other), other == 1 ? 0.21f : 0.42f);
    }
}

TEST_F(PresetManagerTest, ExportCarriesTheLiveValuesOfTheEditedPreset)
{
    mManager.mState.mPreset = MakeHalxPreset("Edited", "Bass", {{"PROG1_LpfCut", 0.9f}});
    mWrapper->Set("PROG1_LpfCut", 0.44f);
    // The second preset carries the stale 0.9, while the live parameter stands at 0.44. The bundle
    // has to contain the live value for the edited preset and the given one for "Other".
    std::vector<PresetData> presets = {MakeHalxPreset("Other", "Bass", {{"PROG1_LpfCut", 0.2f}}),
                                       MakeHalxPreset("Edited", "Bass", {{"PROG1_LpfCut", 0.9f}})};
    SPlaylists playlists;
    const std::string bundle = mPresets / "out.bundle";
    ASSERT_TRUE(mManager.ExportPresets(bundle, presets, playlists));
    std::vector<PresetData> read;
    ASSERT_TRUE(Import(bundle, read, playlists, {}, mPresets.Path()));
    ASSERT_EQ(read.size(), 2u);
    // "Edited" was given second but is read back first, so the order in the bundle differs from
    // that of the list passed in.
    EXPECT_EQ(read[0].mId.mName, "Edited");
    EXPECT_FLOAT_EQ(read[0].mValues.at("PROG1_LpfCut"), 0.44f);
    EXPECT_FLOAT_EQ(read[1].mValues.at("PROG1_LpfCut"), 0.2f);

    // Reading a stored preset by its identifier; the temporary file of one slot.
    ASSERT_TRUE(PresetData::WritePresetFile(UserFile("Bass", "Other"), presets[0]));
    PresetData out;
    EXPECT_TRUE(mManager.ReadPresetOfId(presets[0].mId, out));
    EXPECT_FLOAT_EQ(out.mValues.at("PROG1_LpfCut"), 0.2f);
    EXPECT_FALSE(mManager.ReadPresetOfId(MakeHalxPreset("Missing", "Bass").mId, out));
    std::string path;
    ASSERT_TRUE(mManager.WriteSlotPresetToTemporaryFile(path, 0));
    // The file goes to a tmp folder below the presets root and is named after the current preset.
    EXPECT_EQ(path, mPresets / "tmp/Edited");
    EXPECT_TRUE(fs::is_regular_file(path));
}
