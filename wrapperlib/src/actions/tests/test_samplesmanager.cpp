/*
 * Drives SamplesManager through a small in-memory host and real files in a temporary folder. A
 * sample travels as serialized bytes holding a text, a record id and a node number; the manager
 * looks the node up in its indexer records, joins folder and text, and writes the absolute path to
 * the processor path parameter paired with the sample. Each test builds a rig first and then a
 * manager on it, because the manager needs the rig's parameter ids and host. Values set behind the
 * manager's back on index and sample parameters are checked after RefreshFromParameters. The later
 * tests cover bundle import and export, and construction from XML.
 */
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/tests/actionstestsupport.h"

#include <gtest/gtest.h>

#include "basictools/cexception.h"
#include "basictools/resources.h"

#include <filesystem>

using namespace Velmora::WrapperLib;
using ActionsTest::ActionRig;
using Velmora::JuceVelmoraLib::PresetData;
using Velmora::JuceVelmoraLib::SerializeAudioSample;

namespace fs = std::filesystem;

namespace {

// The record picks the indexer and the node picks the folder inside it, so (“kick.wav”, 1, 3)
// means kick.wav in node 3 of record 1. Passing -1 for both describes a sample tied to no indexed
// folder.
std::string SampleBytes(const std::string& name, std::int32_t record, std::int32_t node)
{
    AudioSample sample;
    sample.SetText(name);
    sample.indexId = record;
    sample.folderIndex = node;
    std::string bytes;
    SerializeAudioSample(sample, bytes);
    return bytes;
}

// Keeps the calls in arrival order, so a test can check the last one or search backwards for the
// latest report on one parameter.
class RecordingListener : public ISampleListener
{
public:
    void SampleChanged(std::uint32_t id, int code, const std::string& path) override { calls.push_back({id, code, path}); }
    struct Call
    {
        std::uint32_t id;
        int code;
        std::string path;
    };
    std::vector<Call> calls;
};

// One machine: three indexer parameters, two sample parameters and their processor paths.
class SamplesRig : public ActionRig
{
public:
    // The parameters are added before BuildParams, and Make looks their ids up by name afterwards.
    explicit SamplesRig(const std::string& samplesFolder) : folder(samplesFolder)
    {
        fs::create_directories(folder);
        // Each index parameter starts with an empty record of id -1 and 16 nodes. These are the
        // parameters that get the file indexer flag; the sample and path parameters go without it.
        for (const char* name : {"Index0", "Index1", "Index2"})
            AddData(name, SerializeFilePathIndexer(FilePathIndexer(-1, 16))).mFlags.set(kIsFileIndexer);
        for (const char* name : {"Sample0", "Sample1"})
            AddData(name, SampleBytes("", -1, -1));
        // 260 zero bytes hold a path of up to 259 characters and its terminator. The first byte is
        // already a terminator, so ProcessorPath gives an empty string until a path is sent.
        for (const char* name : {"Path0", "Path1"})
            AddData(name, std::string(260, '\0'));
        pm.BuildParams();
    }
    // The position in each list matters: Index1 is record 1, and Sample1 is paired with Path1.
    // Tests that need a prepared index state set it before calling this.
    std::unique_ptr<SamplesManager> Make()
    {
        return std::make_unique<SamplesManager>(
            std::vector<std::uint32_t>{pm.Id("Index0"), pm.Id("Index1"), pm.Id("Index2")},
            std::vector<std::uint32_t>{pm.Id("Sample0"), pm.Id("Sample1")},
            std::vector<std::uint32_t>{pm.Id("Path0"), pm.Id("Path1")}, folder, host, 7);
    }
    // The processor path up to its terminator; "<no terminator>" when none was sent.
    std::string ProcessorPath(const std::string& name)
    {
        // The value may be longer than the text, so what follows the first zero byte is cut off. A
        // value without a terminator gives a marker text that matches no expected path.
        const std::string bytes = Data(name);
        const std::size_t end = bytes.find('\0');
        return end == std::string::npos ? "<no terminator>" : bytes.substr(0, end);
    }
    AudioSample Sample(const std::string& name) { return AudioSample(Data(name)); }

    std::string folder;
};

// The tests do not create parent folders such as Drums themselves, so they rely on WriteFile to
// make them.
void Touch(const std::string& path, const std::string& content = "RIFF")
{
    WrapperTest::WriteFile(path, content);
}

// GoogleTest builds a new fixture for each test, so no log text or temporary file carries over
// from one test to the next.
class SamplesManagerTest : public ::testing::Test
{
protected:
    WrapperTest::LogCapture log{{"internal", "parameters", "description"}};
    WrapperTest::TempDir dir;
};

} // namespace

// Saves the state of one machine and loads it on another whose samples folder lies elsewhere. The
// stored text is relative to node 0 of record 0, and that node has to follow the local samples
// folder.
TEST_F(SamplesManagerTest, SampleMovedToAnotherMachineResolvesThroughNodeZero)
{
    std::map<std::string, std::string> state;
    {
        SamplesRig a(dir / "machineA/Samples/Halx");
        Touch(a.folder + "/Drums/kick.wav");
        auto manager = a.Make();
        EXPECT_EQ(manager->LoadSample(a.folder + "/Drums/kick.wav", a.pm.Id("Sample0"), true), kSampleOk);
        const AudioSample stored = a.Sample("Sample0");
        EXPECT_EQ(stored.GetText(), "Drums/kick.wav");
        EXPECT_EQ(stored.indexId, 0);
        EXPECT_EQ(stored.folderIndex, 0);
        EXPECT_EQ(a.ProcessorPath("Path0"), a.folder + "/Drums/kick.wav");
        // The path parameters are left out of the saved state on purpose, so Path0 on the second
        // machine has to come from resolving the sample.
        for (const char* name : {"Index0", "Index1", "Index2", "Sample0", "Sample1"})
            state[name] = a.Data(name);
    }
    // With the first machine's files gone, a path still pointing there could not pass as found.
    fs::remove_all(dir / "machineA");
    SamplesRig b(dir / "machineB/data/Samples/Halx");
    Touch(b.folder + "/Drums/kick.wav");
    auto manager = b.Make();
    RecordingListener listener;
    manager->AddSampleListener(&listener);
    for (const auto& [name, bytes] : state)
        b.SetData(name, bytes);
    manager->RefreshFromParameters();
    EXPECT_EQ(b.ProcessorPath("Path0"), b.folder + "/Drums/kick.wav");
    ASSERT_FALSE(listener.calls.empty());
    // A refresh reports Sample1 last, so the report on Sample0 has to be searched for from the
    // back.
    EXPECT_EQ(listener.calls.back().id, b.pm.Id("Sample1"));
    const auto first = std::find_if(listener.calls.rbegin(), listener.calls.rend(),
                                    [&](const auto& call) { return call.id == b.pm.Id("Sample0"); });
    ASSERT_NE(first, listener.calls.rend());
    EXPECT_EQ(first->code, kSampleOk);
    EXPECT_EQ(first->path, b.folder + "/Drums/kick.wav");
    // The copied state brought the first machine's folder in node 0; the refresh must also write
    // the local folder back into the parameter.
    EXPECT_EQ(FilePathIndexer(b.Data("Index0")).nodes[0].GetName(), b.folder);
    // The listener is declared after the manager and so is destroyed before it; removing it keeps
    // the manager from holding a dangling pointer.
    manager->RemoveSampleListener(&listener);
}

// Reaches each result code with a file or index entry built for it, so a change in the order of
// the manager's checks shows up as a different code.
TEST_F(SamplesManagerTest, ResultCodesFromFixtures)
{
    SamplesRig rig(dir / "Samples");
    Touch(rig.folder + "/kick.wav");
    Touch(rig.folder + "/KICK.WAV");
    // A folder with a valid sample extension exists on disk and has a good name, so what it fails
    // on is being a folder.
    fs::create_directories(rig.folder + "/folder.wav");
    Touch(dir / "plainfile");
    auto manager = rig.Make();
    std::int32_t missingFolder = -1, fileFolder = -1, orphan = -1;
    // Record 1 gets two root nodes, since their parent node is -1. Adding them succeeds although
    // one folder does not exist and the other is a plain file: AddPath does not check the disk,
    // and the codes come from ApplySample.
    ASSERT_TRUE(manager->AddPath(1, dir / "nowhere", missingFolder, -1));
    ASSERT_TRUE(manager->AddPath(1, dir / "plainfile", fileFolder, -1));
    ASSERT_TRUE(manager->AddPath(2, "sub", orphan, 0)); // record 2 has no parent record
    struct Case
    {
        const char* what;
        std::string name;
        std::int32_t record;
        std::int32_t node;
        int code;
    };
    // Record ids run from 0 to 2 here, so 3 is the first one past the end and 9 is well past it.
    // Node 5 lies inside the 16-node table but was not filled.
    const Case cases[] = {
        {"ok", "kick.wav", 0, 0, kSampleOk},
        {"no record", "kick.wav", 9, 0, kSampleIndexerNotFound},
        {"record id beyond the indexers", "kick.wav", 3, 0, kSampleIndexerNotFound},
        {"unused node", "kick.wav", 0, 5, kSamplePathNotInIndexer},
        {"folder missing", "kick.wav", 1, missingFolder, kSampleFolderMissing},
        {"folder is a file", "kick.wav", 1, fileFolder, kSampleFolderIsFile},
        {"file missing", "snare.wav", 0, 0, kSampleFileMissing},
        {"capital extension", "KICK.WAV", 0, 0, kSampleBadFileName},
        {"not a regular file", "folder.wav", 0, 0, kSampleBadFileName},
        {"node without parent record", "kick.wav", 2, orphan, kSampleBadNodeDependency},
        {"no sample", "", 0, 0, kSampleNone},
    };
    for (const Case& c : cases)
    {
        AudioSample sample(SampleBytes(c.name, c.record, c.node));
        std::string path;
        EXPECT_EQ(manager->ApplySample(sample, rig.pm.Id("Sample0"), false, path), c.code) << c.what;
        if (c.code != kSampleOk)
        {
            // Whatever the reason for the refusal, the processor must not be left with a path.
            EXPECT_EQ(rig.ProcessorPath("Path0"), "") << c.what;
        }
    }
    std::string path;
    // Path0 is a known parameter but not one of the sample parameters, and is told apart by its
    // own code.
    EXPECT_EQ(manager->ApplySample(AudioSample(), rig.pm.Id("Path0"), false, path), kSampleNotASampleParam);
}

// The same limit of 259 characters has to hold on each route to the processor. If loading accepted
// more than refreshing does, a sample would work until the next refresh and then vanish.
TEST_F(SamplesManagerTest, OneLengthLimitForLoadingApplyingAndRefreshing)
{
    SamplesRig rig(dir / "S");
    auto manager = rig.Make();
    std::string accepted;
    for (std::size_t length : {255u, 256u, 259u, 260u})
    {
        // Takes off the folder, one slash and the four characters of the extension. With a folder
        // of 40 characters and a length of 259 the stem is 214, and 40 + 1 + 214 + 4 is 259 again.
        // The folder has to stay well under 250 characters, or the unsigned subtraction wraps.
        const std::size_t stem = length - rig.folder.size() - 1 - 4;
        const std::string full = rig.folder + "/" + std::string(stem, 'n') + ".wav";
        ASSERT_EQ(full.size(), length);
        Touch(full);
        // 259 characters and the terminator fill the 260 bytes exactly; 260 characters would leave
        // no room for the terminator.
        const int expected = length <= 259 ? kSampleOk : kSamplePathTooLong;
        EXPECT_EQ(manager->LoadSample(full, rig.pm.Id("Sample0"), true), expected) << length;
        // Remembers the last path taken. After the round with 260 characters, Path0 must still
        // hold the path of 259.
        if (expected == kSampleOk)
            accepted = full;
        manager->RefreshFromParameters();
        // Sent with its terminator and still there after the refresh; a refused path leaves the
        // previous sample in place.
        EXPECT_EQ(rig.ProcessorPath("Path0"), accepted) << length;
        // Setting a path directly differs from loading: a refused path clears Path1 instead of
        // leaving the earlier one there.
        EXPECT_EQ(manager->SetProcessorPath(full, rig.pm.Id("Path1")), expected) << length;
        EXPECT_EQ(rig.ProcessorPath("Path1"), length <= 259 ? full : std::string()) << length;
    }
}

// Both ways of writing a node must normalize alike and stop at the same length, since paths are
// compared by their stored form.
TEST_F(SamplesManagerTest, AddPathAndSetPathShareLimitAndForm)
{
    SamplesRig rig(dir / "S");
    auto manager = rig.Make();
    // A reference to the manager's own record, so the checks below see the changes made by later
    // calls.
    const FilePathIndexer& record1 = *manager->GetIndexers()[1];
    std::int32_t node = -1, again = -1, other = -1;
    // Backslashes become slashes, a lone dot segment is dropped and so is the trailing slash.
    EXPECT_TRUE(manager->AddPath(1, "/x\\y/./z/", node, -1));
    EXPECT_EQ(record1.nodes[static_cast<std::size_t>(node)].GetName(), "/x/y/z");
    // The clean spelling finds the node made from the untidy one, so the count stays at 1.
    EXPECT_TRUE(manager->AddPath(1, "/x/y/z", again, -1));
    EXPECT_EQ(again, node);
    EXPECT_EQ(record1.count, 1);
    // The parent is part of a node's identity: the same name under node 0 gets a node of its own.
    EXPECT_TRUE(manager->AddPath(1, "/x/y/z", other, 0));
    EXPECT_NE(other, node);
    EXPECT_TRUE(manager->SetPath(1, other, "/p\\q/./r/", -1));
    EXPECT_EQ(record1.nodes[static_cast<std::size_t>(other)].GetName(), "/p/q/r");
    // The slash and 258 letters make 259 characters, the longest path taken; one more letter makes
    // 260 and is refused.
    const std::string longest = "/" + std::string(258, 'l');
    EXPECT_TRUE(manager->AddPath(1, longest, node, -1));
    EXPECT_TRUE(manager->SetPath(1, 0, longest, -1));
    EXPECT_FALSE(manager->AddPath(1, longest + "m", node, -1));
    // A refused AddPath resets the output, so the node from the earlier success cannot be used by
    // mistake.
    EXPECT_EQ(node, -1);
    EXPECT_FALSE(manager->SetPath(1, 0, longest + "m", -1));
    // Node 99 is past the table of 16, and record 7 on the next line is past the three indexers;
    // both are refused without touching a node.
    EXPECT_FALSE(manager->SetPath(1, 99, "/a", -1));
    EXPECT_FALSE(manager->AddPath(7, "/a", node, -1));
    EXPECT_TRUE(log.Contains("Unable to find indexer with id 7wrapperlib/src/actions/samplesmanager:"));
}

// The limit is 16 used nodes, whatever size the loaded table has.
TEST_F(SamplesManagerTest, SixteenUsedNodesRefuseMoreEvenInALargerTable)
{
    SamplesRig rig(dir / "S");
    // Set before Make, because the manager reads the index parameters while it is built. The check
    // on bucketSize proves the larger table was taken as it is.
    rig.SetData("Index1", SerializeFilePathIndexer(FilePathIndexer(1, 32)));
    auto manager = rig.Make();
    EXPECT_EQ(manager->GetIndexers()[1]->bucketSize, 32);
    std::int32_t node = -1;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(manager->AddPath(1, "/f" + std::to_string(i), node, -1));
    // /f0 to /f15 fill 16 nodes, so this is the seventeenth and is refused with 16 of the 32 slots
    // still free.
    EXPECT_FALSE(manager->AddPath(1, "/f16", node, -1));
}

// The folder s/foo is a plain text prefix of s/foobar, so comparing characters alone would wrongly
// place foobar's files inside foo.
TEST_F(SamplesManagerTest, FolderMatchEndsAtASeparator)
{
    SamplesRig rig(dir / "s/foo");
    Touch(dir / "s/foobar/x.wav");
    Touch(dir / "s/foo/x.wav");
    auto manager = rig.Make();
    std::string folder, relative;
    // Starts at a value that is neither expected result, so both the -1 of a miss and the 0 of a
    // match must have been written by MatchPath.
    std::int32_t node = 5;
    EXPECT_FALSE(manager->MatchPath(dir / "s/foobar/x.wav", folder, relative, node));
    EXPECT_EQ(node, -1);
    // On a miss the whole path comes back as the relative part, which is what LoadSample then
    // stores below.
    EXPECT_EQ(relative, dir / "s/foobar/x.wav");
    EXPECT_TRUE(manager->MatchPath(dir / "s/foo/x.wav", folder, relative, node));
    EXPECT_EQ(relative, "x.wav");
    EXPECT_EQ(node, 0);
    // A file outside every indexed folder is kept with its absolute path.
    EXPECT_EQ(manager->LoadSample(dir / "s/foobar/x.wav", rig.pm.Id("Sample1"), true), kSampleOk);
    EXPECT_EQ(rig.Sample("Sample1").GetText(), dir / "s/foobar/x.wav");
    manager->RefreshFromParameters();
    EXPECT_EQ(rig.ProcessorPath("Path1"), dir / "s/foobar/x.wav");
}

// Feeds the index parameters with broken records and checks that a refresh logs the damage, keeps
// its records consistent and still resolves a sample whose own record is intact.
TEST_F(SamplesManagerTest, DamagedIndexStateIsRefusedAndTheRestKept)
{
    SamplesRig rig(dir / "S");
    Touch(rig.folder + "/kick.wav");
    auto manager = rig.Make();
    // This sample lives in record 0, which no case damages, so its path has to survive each of
    // them.
    ASSERT_EQ(manager->LoadSample(rig.folder + "/kick.wav", rig.pm.Id("Sample0"), true), kSampleOk);
    FilePathIndexer beyond(7, 16); // a record id past the three indexers
    beyond.count = 1;
    beyond.nodes[0].SetName("/far");
    // Record 1 names 2 as its parent and record 2 names 1, so following parents from either would
    // not end.
    FilePathIndexer loopA(1, 16), loopB(2, 16);
    loopA.parentId = 2;
    loopB.parentId = 1;
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, std::string>> values;
        const char* logged;
    };
    const Case cases[] = {
        {"record id beyond the indexers", {{"Index1", SerializeFilePathIndexer(beyond)}}, "holds record id 7"},
        {"parent cycle", {{"Index1", SerializeFilePathIndexer(loopA)}, {"Index2", SerializeFilePathIndexer(loopB)}}, "loops"},
        {"not an archive", {{"Index2", "garbage"}}, "[FILE PATH INDEXER]"},
        {"parent beyond the indexers", {{"Index1", [] { FilePathIndexer r(1, 16); r.parentId = 12; return SerializeFilePathIndexer(r); }()}}, "with parent 12"},
    };
    for (const Case& c : cases)
    {
        // Without this, the text logged by an earlier case could satisfy the check of a later one.
        log.Clear();
        for (const auto& [name, bytes] : c.values)
            rig.SetData(name, bytes);
        manager->RefreshFromParameters();
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << "\n" << log.All();
        // A record's id must equal its position after a refresh, even when the parameter held
        // another id or no readable record at all.
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(manager->GetIndexers()[static_cast<std::size_t>(i)]->id, i) << c.what;
        EXPECT_EQ(rig.ProcessorPath("Path0"), rig.folder + "/kick.wav") << c.what;
        // Record 7 has to stay unknown also after the first case, in which a stored record claimed
        // that id.
        AudioSample sample(SampleBytes("kick.wav", 7, 0));
        std::string path;
        EXPECT_EQ(manager->ApplySample(sample, rig.pm.Id("Sample1"), false, path), kSampleIndexerNotFound) << c.what;
        // Puts empty records back, as a case may damage just one of the two parameters and would
        // otherwise run with the other's leftovers.
        rig.SetData("Index1", SerializeFilePathIndexer(FilePathIndexer(-1, 16)));
        rig.SetData("Index2", SerializeFilePathIndexer(FilePathIndexer(-1, 16)));
    }
}

// Covers the opposite direction, from path to sample: a path written to a processor path parameter
// is picked up at once, without a refresh, and ends up as a stored sample plus its absolute path.
TEST_F(SamplesManagerTest, EngineGivenRelativePathIsStoredAsASample)
{
    SamplesRig rig(dir / "S");
    Touch(rig.folder + "/Loops/a.wav");
    auto manager = rig.Make();
    RecordingListener listener;
    manager->AddSampleListener(&listener);
    const std::string relative = "Loops/a.wav";
    // The terminator is added as a one-character string, because appending the literal "\0" would
    // add nothing: it reads as an empty C string.
    rig.SetData("Path1", relative + std::string(1, '\0'));
    EXPECT_EQ(rig.Sample("Sample1").GetText(), "Loops/a.wav");
    EXPECT_EQ(rig.ProcessorPath("Path1"), rig.folder + "/Loops/a.wav");
    ASSERT_FALSE(listener.calls.empty());
    EXPECT_EQ(listener.calls.back().code, kSampleOk);
    manager->RemoveSampleListener(&listener);
}

// Names inside a bundle come from outside, so both the import and the writing step check that a
// target lies in the samples folder.
TEST_F(SamplesManagerTest, BundleImportStaysInsideTheSamplesFolder)
{
    SamplesRig rig(dir / "Samples");
    auto manager = rig.Make();
    SampleParameterNames names = manager->GetParameterNamesAndExtension();
    ASSERT_EQ(names.mSamples, (std::vector<std::string>{"Sample0", "Sample1"}));
    PresetData preset;
    preset.mId.mPack = "Pack";
    preset.SetStringValue("Sample0", SampleBytes("../../evil.wav", 0, 0));
    preset.SetStringValue("Sample1", SampleBytes("/tmp/abs.wav", 0, 0));
    // The fields are the name in the bundle, the content and the target, which the import fills
    // in. The third entry begins harmlessly, but User/../../../up.wav leaves User and then climbs
    // two levels above the samples folder. The empty name is dropped as well, so one entry
    // remains.
    std::vector<BundleSampleEntry> entries = {{"../../evil.wav", "x", ""},
                                              {"/tmp/abs.wav", "x", ""},
                                              {"User/../../../up.wav", "x", ""},
                                              {"", "x", ""},
                                              {"User/ok.wav", "ok", ""}};
    SamplesManager::ImportBundleSamples(preset, entries, names, "");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mTarget, rig.folder + "/User/ok.wav");
    EXPECT_TRUE(log.Contains("refused: its path leaves the samples folder"));
    EXPECT_TRUE(SamplesManager::WriteBundleSampleEntries(entries, rig.folder));
    // The writer is given a target outside the folder directly, showing that it checks by itself
    // and does not rely on the import having run.
    EXPECT_FALSE(SamplesManager::WriteBundleSampleEntries({{"x", "x", dir / "outside.wav"}}, rig.folder));
    EXPECT_FALSE(fs::exists(dir / "outside.wav"));
    EXPECT_FALSE(fs::exists(dir / "evil.wav"));
    EXPECT_TRUE(fs::exists(rig.folder + "/User/ok.wav"));
}

// A bundled file must neither overwrite a different file of the same name nor be copied again when
// its content is already there.
TEST_F(SamplesManagerTest, BundleImportReusesIdenticalFilesAndNumbersOthers)
{
    SamplesRig rig(dir / "Samples");
    auto manager = rig.Make();
    const SampleParameterNames names = manager->GetParameterNamesAndExtension();
    // Runs one import from a fresh preset with the same sample name and varying content. Returns
    // the text the preset ends up with and the number of entries left to write, so 0 means an
    // existing file was reused. The prefix _Slot1_ is put before Sample0 to find the preset's key.
    auto import = [&](const std::string& content) {
        PresetData preset;
        preset.mId.mPack = "Pack";
        preset.SetStringValue("_Slot1_Sample0", SampleBytes("User/kick.wav", 0, 0));
        std::vector<BundleSampleEntry> entries = {{"User/kick.wav", content, ""}};
        SamplesManager::ImportBundleSamples(preset, entries, names, "_Slot1_");
        EXPECT_TRUE(SamplesManager::WriteBundleSampleEntries(entries, rig.folder));
        return std::make_pair(AudioSample(preset.mStrings.at("_Slot1_Sample0")).GetText(), entries.size());
    };
    EXPECT_EQ(import("first"), std::make_pair(std::string("User/Pack/kick.wav"), std::size_t(1)));
    EXPECT_EQ(WrapperTest::ReadFile(rig.folder + "/User/Pack/kick.wav"), "first");
    EXPECT_EQ(import("first"), std::make_pair(std::string("User/Pack/kick.wav"), std::size_t(0)));
    EXPECT_EQ(import("second"), std::make_pair(std::string("User/Pack/kick_1.wav"), std::size_t(1)));
    EXPECT_EQ(WrapperTest::ReadFile(rig.folder + "/User/Pack/kick_1.wav"), "second");
    // The search goes on past kick.wav, whose content differs, and finds the match in kick_1.wav.
    // The third content matches neither and takes the next number, 2.
    EXPECT_EQ(import("second"), std::make_pair(std::string("User/Pack/kick_1.wav"), std::size_t(0)));
    EXPECT_EQ(import("third"), std::make_pair(std::string("User/Pack/kick_2.wav"), std::size_t(1)));
    EXPECT_FALSE(fs::exists(rig.folder + "/User/Pack/kick_1_1.wav"));
}

// Export splits each sample into the file to read and its place in the archive, and rewrites the
// preset where the two cannot share a path.
TEST_F(SamplesManagerTest, CollectSampleFilesGivesArchivePaths)
{
    SamplesRig rig(dir / "Samples");
    auto manager = rig.Make();
    const SampleParameterNames names = manager->GetParameterNamesAndExtension();
    PresetData preset;
    preset.mId.mIsFactory = true;
    // An absolute path has no place in an archive, so it is reduced to its file name under
    // Factory. The relative sample below keeps its path and is read from the samples folder.
    preset.SetStringValue("Sample0", SampleBytes("/home/u/loops/a.wav", -1, -1));
    preset.SetStringValue("Sample1", SampleBytes("Drums/b.wav", 0, 0));
    std::vector<SampleFileToExport> files;
    SamplesManager::CollectSampleFiles(preset, files, names, "");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].mSource, "/home/u/loops/a.wav");
    EXPECT_EQ(files[0].mArchivePath, "Factory/a.wav");
    EXPECT_EQ(files[1].mSource, rig.folder + "/Drums/b.wav");
    EXPECT_EQ(files[1].mArchivePath, "Drums/b.wav");
    const AudioSample rewritten(preset.mStrings.at("Sample0"));
    EXPECT_EQ(rewritten.GetText(), "Factory/a.wav");
    // The record id changes from -1 to 0, since the rewritten text is now relative to an indexed
    // folder.
    EXPECT_EQ(rewritten.indexId, 0);
}

TEST_F(SamplesManagerTest, CreateReadsTheElement)
{
    BtTest::ScopedEnv data("VELMORA_PROGRAMDATA_DIR", dir.Path());
    Velmora::Resources::DestroyInstance(); // rebuilt with the test's data folder
    // Declared after the environment override, so it is destroyed first; the next use of Resources
    // then builds a new instance instead of keeping this test's folder.
    struct Reset
    {
        ~Reset() { Velmora::Resources::DestroyInstance(); }
    } reset;
    SamplesRig rig(dir / "unused");
    const std::string xml = R"(<samplesmanager><indexer param="Index0" extension=".wav;.aif"/><indexer param="Index1"/>
        <sample param="Sample0" processor_param="Path0"/></samplesmanager>)";
    // The parser works inside this buffer and its nodes point into it, so the text must be a
    // writable copy that stays alive while the document is used.
    std::string buffer = xml;
    Velmora::XmlDocument document;
    document.parse<0>(buffer.data());
    const ParamIdLookup lookup(rig.pm.mProxy, 0);
    auto manager = SamplesManager::Create(*document.first_node(), lookup, rig.host, 7);
    EXPECT_EQ(manager->GetExtensions(), (std::vector<std::string>{".wav", ".aif"}));
    EXPECT_EQ(manager->GetSampleParamIds(), std::vector<std::uint32_t>{rig.pm.Id("Sample0")});
    // Create works out the samples folder from the data folder; the folder given to the rig plays
    // no part.
    EXPECT_EQ(manager->GetSamplesFolder(), dir / "Velmora/Samples/Halx V3");
    EXPECT_TRUE(fs::is_directory(manager->GetSamplesFolder()));
    EXPECT_TRUE(log.Contains("[CONF] Samples located on "));

    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<samplesmanager><indexer/></samplesmanager>)", "[SAMPLES MANAGER] missing param id for indexer indexer"},
        {R"(<samplesmanager><indexer param="Index0"/><sample param="Sample0"/></samplesmanager>)",
         "[SAMPLES MANAGER] missing param id for sample and/or processor path sample"},
        {R"(<samplesmanager><other/></samplesmanager>)", "[SAMPLES MANAGER] unknown tag name other"},
        {R"(<samplesmanager><indexer param="Nope"/></samplesmanager>)", "[SAMPLES MANAGER] unknown parameter Nope"},
        {R"(<samplesmanager><sample param="Sample0" processor_param="Path0"/></samplesmanager>)",
         "[SAMPLE MGR] Indexer count insufficient"},
    };
    // The manager created above lives on through the loop, so one listener on Sample0 is the
    // expected count after each refused Create; a second would be a leftover.
    for (const Case& c : cases)
    {
        std::string text = c.xml;
        Velmora::XmlDocument doc;
        doc.parse<0>(text.data());
        try
        {
            SamplesManager::Create(*doc.first_node(), lookup, rig.host, 7);
            // Reached when Create did not throw, which the catch block alone would let pass
            // unnoticed.
            ADD_FAILURE() << c.message;
        }
        catch (const Velmora::CException& error)
        {
            // Finding the message at position 0 makes this a prefix test, so text may follow it.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
        // Nothing stays registered after a refused construction.
        EXPECT_EQ(rig.pm.mParams.at(rig.pm.Id("Sample0"))->GetListeners().size(), 1u) << c.message;
    }
    // A null element must end in the same exception type as a malformed one.
    EXPECT_THROW(SamplesManager::Create(nullptr, lookup, rig.host, 7), Velmora::CException);
}
