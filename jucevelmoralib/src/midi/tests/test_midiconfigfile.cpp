/*
 * Sends MIDI configurations through XML files and checks what comes back: the assignment cells,
 * the list of names, the current configuration and the logged messages. Tests write a small
 * document or let a manager save one, load or import it, and then read the records cell by cell.
 * User configurations and controller configurations live in two lists; loading the first reports
 * failure by returning false, loading the second by throwing. Order matters where several files
 * meet, because a name already present may be kept, renamed or replaced depending on the call.
 */
#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include "basictools/cexception.h"
#include "basictools/tests/testutil.h"

#include <string>

#include <sys/stat.h>

using namespace Velmora::JuceVelmoraLib;

namespace {

// Gives each test its own temporary folder, a captured log and an empty manager.
class MidiFileTest : public BtTest::LoggerTest
{
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = mDir / name;
        BtTest::WriteFile(path, text);
        return path;
    }
    // Wraps configurations in a complete document. The default name has to match a configuration
    // in the body for that one to become current, so tests that use other names than "A" pass
    // theirs.
    static std::string Doc(const std::string& body, const std::string& defaultName = "A")
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"" + defaultName +
               "\"/>\n" + body + "\n</rootnode>\n";
    }
    bool Logged(const std::string& text) const { return mSink.Contains(text); }

    BtTest::TempDir mDir;
    MidiConfigManager mManager;
};

// Saves two configurations, looks at the text of the file and then loads it into a second manager,
// so that nothing can be left over from the first one.
TEST_F(MidiFileTest, SaveThenLoadKeepsEveryAssignedCell)
{
    MidiConfigRecord record;
    record.SetName("Live");
    record.Cell(7, 0) = {true, 12, 0, 0, 127, kTakeoverHook};
    // The bytes are written as fractions of 127 with six decimals: 10 / 127 gives 0.078740 and 100
    // / 127 gives 0.787402. That is precise enough to round back to the same byte.
    record.Cell(128, 3) = {true, 13, 1, 10, 100, kTakeoverScale};
    // The id is too large for a float to hold exactly, so it survives only if it is kept as an
    // integer. Equal bounds of 64 and 64 are a valid range.
    record.Cell(129, 15) = {true, 0x40000001, 0, 64, 64, kTakeoverLegacyRelative};
    record.Cell(20, 1) = {true, -1, 0, 0, 127, 0}; // no parameter: not written
    record.Cell(21, 1) = {false, 14, 0, 0, 127, 0};
    mManager.SetMIDIConfig("Live", record);
    MidiConfigRecord other;
    other.SetName("Other");
    other.Cell(1, 0) = {true, 99, 0, 0, 127, 0};
    mManager.SetMIDIConfig("Other", other);
    mManager.SetCurrentMIDIConfig("Live");

    const std::string path = mDir / "tmp/plugin.prefmidi.xml";
    // Saving has to overwrite a file that is not even XML.
    BtTest::WriteFile(path, "old content that is replaced");
    ASSERT_TRUE(mManager.SaveMIDIConfigs(path));
    const std::string text = BtTest::ReadFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<defaultmidiconfig name=\"Live\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<assignment controller=\"128\" channel=\"3\" paramid=\"13\" min=\"0.078740\" "
                        "max=\"0.787402\" isrelative=\"1\"/>"),
              std::string::npos)
        << text;
    // The takeover mode is not part of the saved text, which is why the cells below come back with
    // kTakeoverNone.
    EXPECT_EQ(text.find("takeover"), std::string::npos);
    EXPECT_EQ(text.find("paramid=\"14\""), std::string::npos);

    MidiConfigManager loaded;
    ASSERT_TRUE(loaded.LoadMIDIConfigs(path));
    // "Empty" was not saved; loading adds it after the configurations of the file.
    EXPECT_EQ(loaded.GetMIDIConfigNames(), std::vector<std::string>({"Live", "Other", "Empty"}));
    EXPECT_EQ(loaded.GetCurrentMIDIConfigName(), "Live");
    const MidiConfigRecord& back = loaded.GetMIDIConfig("Live");
    for (std::int32_t i = 0; i < MidiAssignmentConfig::kNbAssignableControllers; ++i)
    {
        const MidiAssignmentEntry& saved = record.entries[i];
        const MidiAssignmentEntry& read = back.entries[i];
        SCOPED_TRACE(i);
        // The cell with parameter -1 has its flag set, yet IsAssigned has to be false for it,
        // since it was not written and reads back as unassigned.
        ASSERT_EQ(read.IsAssigned(), saved.IsAssigned());
        if (!saved.IsAssigned())
            continue;
        EXPECT_EQ(read.paramId, saved.paramId);
        EXPECT_EQ(read.min, saved.min);
        EXPECT_EQ(read.max, saved.max);
        EXPECT_EQ(read.relative, saved.relative);
        EXPECT_EQ(read.takeover, kTakeoverNone);
    }
    EXPECT_EQ(loaded.GetMIDIConfig("Other").Cell(1, 0).paramId, 99);
}

// Every instance writes the user's file as it ends: a file that already holds the same
// configurations stays the file it was; a change replaces it.
TEST_F(MidiFileTest, SavingWhatTheFileHoldsLeavesItAlone)
{
    const auto inode = [](const std::string& path) {
        struct stat info{};
        // 0 stands for a file that cannot be examined.
        return stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    MidiConfigRecord record;
    record.SetName("Live");
    record.Cell(7, 0) = {true, 12, 0, 0, 127, 0};
    mManager.SetMIDIConfig("Live", record);
    mManager.SetCurrentMIDIConfig("Live");
    const std::string path = mDir / "plugin.prefmidi.xml";
    ASSERT_TRUE(mManager.SaveMIDIConfigs(path));
    const std::string first = BtTest::ReadFile(path);
    const ino_t before = inode(path);
    // Without this check two failed lookups would both give 0 and compare as equal.
    ASSERT_NE(before, ino_t{0});

    ASSERT_TRUE(mManager.SaveMIDIConfigs(path));
    EXPECT_EQ(inode(path), before);
    EXPECT_EQ(BtTest::ReadFile(path), first);

    record.Cell(8, 0) = {true, 13, 0, 0, 127, 0};
    // The changed record is handed over under the same name, which replaces the stored one and
    // makes the next save differ from the file.
    mManager.SetMIDIConfig("Live", record);
    ASSERT_TRUE(mManager.SaveMIDIConfigs(path));
    EXPECT_NE(BtTest::ReadFile(path), first);
    EXPECT_NE(BtTest::ReadFile(path).find("controller=\"8\""), std::string::npos);
}

// Exports one configuration and imports it twice into the same manager. An import under a taken
// name adds "_1" until the name is free: "Default" becomes "Default_1", and the second time
// "Default_1_1".
TEST_F(MidiFileTest, ExportThenImportRenamesTakenNames)
{
    MidiConfigRecord record;
    record.SetName("Default");
    record.Cell(74, 0) = {true, 5, 0, 0, 127, 0};
    mManager.SetMIDIConfig("Default", record);
    mManager.SetCurrentMIDIConfig("Default");
    const std::string path = mDir / "export.xml";
    ASSERT_TRUE(mManager.ExportCurrentMIDIConfigOnFile(path, "Default"));
    // An export carries no default node, because importing it must not change the current
    // selection.
    EXPECT_EQ(BtTest::ReadFile(path).find("defaultmidiconfig"), std::string::npos);

    ASSERT_TRUE(mManager.ImportMIDIConfigFromFile(path));
    ASSERT_TRUE(mManager.ImportMIDIConfigFromFile(path));
    EXPECT_EQ(mManager.GetMIDIConfigNames(), std::vector<std::string>({"Default", "Default_1", "Default_1_1"}));
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Default");
    // The record's own name is changed along with the name it is stored under.
    EXPECT_EQ(mManager.GetMIDIConfig("Default_1_1").GetName(), "Default_1_1");
    EXPECT_EQ(mManager.GetMIDIConfig("Default_1_1").Cell(74, 0).paramId, 5);

    // An exported file has no default: loading stores its configuration, then fails.
    MidiConfigManager other;
    // False does not mean that nothing changed: the configurations are stored before the default
    // node is looked for.
    EXPECT_FALSE(other.LoadMIDIConfigs(path));
    EXPECT_TRUE(other.ExistsMIDIConfig("Default"));
    EXPECT_TRUE(Logged("[XML] Error on parse midi config file " + path + " : Node (defaultmidiconfig) required not defined "));
}

// The name has 99 bytes and is taken, so "_1" is added and makes 101. That name is taken too, but
// from 100 bytes on no more is added, which keeps names from growing without end.
TEST_F(MidiFileTest, ImportStopsRenamingAtOneHundredBytes)
{
    const std::string longName(99, 'n');
    MidiConfigRecord record;
    record.SetName(longName);
    mManager.SetMIDIConfig(longName, record);
    record.SetName(longName + "_1");
    mManager.SetMIDIConfig(longName + "_1", record);
    const std::string path = Write("import.xml", "<rootnode><midiconfig name=\"" + longName +
                                                     "\"><assignment controller=\"1\" channel=\"0\" paramid=\"8\"/>"
                                                     "</midiconfig></rootnode>");
    ASSERT_TRUE(mManager.ImportMIDIConfigFromFile(path));
    // 101 bytes and still taken: the holder is replaced.
    EXPECT_EQ(mManager.GetNbMIDIConfigs(), 2);
    EXPECT_EQ(mManager.GetMIDIConfig(longName + "_1").Cell(1, 0).paramId, 8);
}

// Loads the factory file first and the user's file second. "Default" and "Empty" keep what they
// had after the first load, while other names and the current selection come from the second.
TEST_F(MidiFileTest, FactoryDefaultAndEmptyAreNotReplacedByTheUserFile)
{
    const std::string factory = Write("plugin.prefmidi.xml",
                                      Doc("<midiconfig name=\"Default\"><assignment controller=\"1\" channel=\"0\" "
                                          "paramid=\"10\"/></midiconfig>",
                                          "Default"));
    const std::string user = Write("tmp/plugin.prefmidi.xml",
                                   Doc("<midiconfig name=\"Default\"><assignment controller=\"1\" channel=\"0\" "
                                       "paramid=\"20\"/></midiconfig><midiconfig name=\"Empty\"><assignment "
                                       "controller=\"2\" channel=\"0\" paramid=\"21\"/></midiconfig>"
                                       "<midiconfig name=\"Mine\"/>",
                                       "Mine"));
    ASSERT_TRUE(mManager.LoadMIDIConfigs(factory));
    ASSERT_TRUE(mManager.LoadMIDIConfigs(user));
    EXPECT_EQ(mManager.GetMIDIConfig("Default").Cell(1, 0).paramId, 10);
    // "Empty" must stay without assignments, even when a file brings its own version with a cell
    // filled in.
    EXPECT_FALSE(mManager.GetMIDIConfig("Empty").Cell(2, 0).IsAssigned());
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Mine");
    EXPECT_EQ(mManager.GetMIDIConfigNames(), std::vector<std::string>({"Default", "Empty", "Mine"}));
}

// Managers that read one file share its records; each one's edits (MIDI learn, ranges, a
// removed cell) stay its own, and a manager that reads the file later gets the file's table.
TEST_F(MidiFileTest, ManagersThatReadOneFileKeepTheirEditsApart)
{
    const std::string path = Write("plugin.prefmidi.xml",
                                   Doc("<midiconfig name=\"Default\"><assignment controller=\"7\" channel=\"0\" "
                                       "paramid=\"12\"/></midiconfig>",
                                       "Default"));
    // True when a manager's current record still holds exactly what matters of the file: its name,
    // cell (7, 0) with parameter 12 and a maximum of 127, and nothing in cell (8, 0).
    const auto fileTable = [](const MidiConfigManager& manager) {
        const MidiConfigRecord& record = manager.GetCurrentMIDIConfig();
        return record.GetName() == "Default" && record.Cell(7, 0).IsAssigned() && record.Cell(7, 0).paramId == 12 &&
               !record.Cell(8, 0).IsAssigned() && record.Cell(7, 0).max == 127;
    };
    MidiConfigManager first;
    MidiConfigManager second;
    ASSERT_TRUE(first.LoadMIDIConfigs(path));
    ASSERT_TRUE(second.LoadMIDIConfigs(path));
    // Compares addresses and not contents, so two equal copies would fail here.
    EXPECT_EQ(&first.GetCurrentMIDIConfig(), &second.GetCurrentMIDIConfig());

    // The first edit has to separate this manager's record from the shared one. If it were written
    // in place, the second manager would see parameter 30 as well.
    EXPECT_TRUE(first.LearnAssignment(30, 8, 0));
    first.SetMIDICCMinMax(0.0f, 0.5f, 7, 0);
    EXPECT_EQ(first.GetAssignedParamId(8, 0), 30);
    EXPECT_EQ(first.GetCurrentMIDIConfig().Cell(7, 0).max, 64);
    EXPECT_TRUE(fileTable(second));

    // Controller and channel -1 remove the parameter's assignment. Now the other manager edits,
    // and the first must keep both of its cells.
    EXPECT_TRUE(second.SetMIDICCAssigned(12, -1, -1));
    EXPECT_EQ(second.GetAssignedParamId(7, 0), -1);
    EXPECT_EQ(first.GetAssignedParamId(7, 0), 12);
    EXPECT_EQ(first.GetAssignedParamId(8, 0), 30);

    // The last holder of the file's record edits it without a copy; a later reader still gets
    // the file's table.
    {
        MidiConfigManager only;
        ASSERT_TRUE(only.LoadMIDIConfigs(path));
        ASSERT_TRUE(fileTable(only));
        // With no other holder there is nothing to copy for, but the edited record may then no
        // longer be handed out as the content of the file.
        EXPECT_TRUE(only.SetMIDICCAssigned(40, 9, 1));
        MidiConfigManager later;
        ASSERT_TRUE(later.LoadMIDIConfigs(path));
        EXPECT_TRUE(fileTable(later));
        EXPECT_EQ(later.GetAssignedParamId(9, 1), -1);
        EXPECT_EQ(only.GetAssignedParamId(9, 1), 40);
    }
    // Both managers of the inner block are gone by now, and their edits must not have survived
    // them in anything shared.
    MidiConfigManager last;
    ASSERT_TRUE(last.LoadMIDIConfigs(path));
    EXPECT_TRUE(fileTable(last));
    EXPECT_EQ(last.GetMIDIConfigNames(), std::vector<std::string>({"Default", "Empty"}));
}

// An empty name in the default node is accepted, unlike a missing name attribute, which makes
// loading fail. The selection falls to the "Empty" configuration that loading adds.
TEST_F(MidiFileTest, AnEmptyDefaultNameSelectsEmpty)
{
    const std::string path = Write("p.xml", Doc("", ""));
    ASSERT_TRUE(mManager.LoadMIDIConfigs(path));
    EXPECT_EQ(mManager.GetMIDIConfigNames(), std::vector<std::string>({"Empty"}));
    EXPECT_EQ(mManager.GetCurrentMIDIConfigName(), "Empty");
}

// Goes through the ways a file can be unusable. The first three rows fail as a file that cannot be
// opened, the last one as a document without the required attribute.
TEST_F(MidiFileTest, UnreadableFilesFailWithTheirMessages)
{
    const struct
    {
        const char* what;
        std::string text; // empty: no file
        const char* message;
    } cases[] = {
        {"missing", "", " Error on opening XML file : filename_plug_prefmidi = "},
        {"not xml", "<rootnode><midiconfig", " Error on opening XML file : filename_plug_prefmidi = "},
        {"no rootnode", "<other/>", " Error on opening XML file : filename_plug_prefmidi = "},
        {"no default attribute", "<rootnode><defaultmidiconfig/></rootnode>",
         "[XML] Error on parse midi config file "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so a message found below was logged by that row.
        mSink.Clear();
        const std::string path = mDir / (std::string(c.what) + ".xml");
        // The row with empty text writes nothing, so its path names a file that does not exist.
        if (!c.text.empty())
            BtTest::WriteFile(path, c.text);
        EXPECT_FALSE(mManager.LoadMIDIConfigs(path));
        EXPECT_TRUE(Logged(c.message + path)) << c.message;
        if (c.text.empty() || std::string(c.what) == "not xml")
        {
            EXPECT_FALSE(mManager.ImportMIDIConfigFromFile(path));
        }
    }
    // This relies on the last row being the one without the attribute, since its messages are
    // still in the log after the loop.
    EXPECT_TRUE(Logged("Attribute (name) required not defined"));
    // Controller configurations are loaded with an exception for failure, where the user's file
    // gives false.
    EXPECT_THROW(mManager.LoadControllerMIDIConfigs(mDir / "missing.xml", ParamIdFromName()), Velmora::CException);
    // Loads a second time to read the text of the exception. Whether one is thrown at all is
    // settled by the check above, since this block would pass without one.
    try
    {
        mManager.LoadControllerMIDIConfigs(mDir / "missing.xml", ParamIdFromName());
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Failed to load controller MIDI Config on file " + (mDir / "missing.xml")),
                  std::string::npos);
    }
}

// Saving does not create missing folders; it returns false and logs the path.
TEST_F(MidiFileTest, SaveIntoAMissingFolderFails)
{
    EXPECT_FALSE(mManager.SaveMIDIConfigs(mDir / "no/such/folder/x.xml"));
    EXPECT_TRUE(Logged(" Failed to save midi config pref on file " + (mDir / "no/such/folder/x.xml")));
}

// Each row: one refused or corrected assignment next to a valid one on controller 1.
struct AssignmentCase
{
    const char* what;
    const char* attributes;
    bool kept;            // the row's cell (controller 5, channel 2 unless the row says otherwise) is filled
    int min;              // expected bytes when kept
    int max;
    const char* message;  // logged text when refused
};

// Loads each row beside a valid assignment. One refused assignment must be skipped and logged
// without costing its neighbour or making the load fail.
TEST_F(MidiFileTest, AssignmentsAreReadOrRefusedOneByOne)
{
    // A bound is multiplied by 127 and rounded to a byte: 0.25 gives 32, and 1.5 gives 190.5,
    // stored as 191. A minimum of 3 would give 381, which no byte can hold, so that row is
    // refused. A minimum below 0 and a maximum above 1 are moved to the limit instead.
    const AssignmentCase cases[] = {
        {"plain", R"(controller="5" channel="2" paramid="3")", true, 0, 127, nullptr},
        {"min below 0 is 0, max above 1 is 1", R"(controller="5" channel="2" paramid="3" min="-3" max="7")", true, 0, 127, nullptr},
        {"min 1.5 is stored as 191", R"(controller="5" channel="2" paramid="3" min="1.5")", true, 191, 127, nullptr},
        {"range", R"(controller="5" channel="2" paramid="3" min="0.25" max="0.5")", true, 32, 64, nullptr},
        {"both ids", R"(controller="5" channel="2" paramid="3" param="Cutoff")", false, 0, 0,
         " Can't have both 'param' and 'paramid' attributes."},
        {"name without resolver", R"(controller="5" channel="2" param="Cutoff")", false, 0, 0,
         "Can't use a param name in that context. Please use paramid instead."},
        {"capital takeover", R"(controller="5" channel="2" paramid="3" takeover="Hook")", false, 0, 0,
         " Unknown takeover mode : Hook"},
        {"no controller", R"(channel="2" paramid="3")", false, 0, 0,
         " Assignment without 'controller' or 'channel' attribute skipped"},
        {"no channel", R"(controller="5" paramid="3")", false, 0, 0,
         " Assignment without 'controller' or 'channel' attribute skipped"},
        {"controller 130", R"(controller="130" channel="2" paramid="3")", false, 0, 0,
         " Bad controller : '130' (must be between 0 and 129), assignment skipped."},
        {"channel 16", R"(controller="5" channel="16" paramid="3")", false, 0, 0,
         " Bad channel : '16' (must be between 0 and 15), assignment skipped."},
        {"negative channel", R"(controller="5" channel="-1" paramid="3")", false, 0, 0,
         " Bad channel : '-1' (must be between 0 and 15), assignment skipped."},
        {"min above the byte", R"(controller="5" channel="2" paramid="3" min="3")", false, 0, 0,
         " min out of range : 3 (must not be above 1), assignment skipped."},
        {"max below 0", R"(controller="5" channel="2" paramid="3" max="-0.5")", false, 0, 0,
         " max out of range : -0.5 (must not be below 0), assignment skipped."},
        {"min not a number", R"(controller="5" channel="2" paramid="3" min="low")", false, 0, 0,
         " Bad min : 'low', assignment skipped."},
        {"paramid not a number", R"(controller="5" channel="2" paramid="x3")", false, 0, 0,
         " Bad paramid : 'x3', assignment skipped."},
    };
    for (const AssignmentCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        mSink.Clear();
        // A new manager for each row, because a configuration "A" left from the row before could
        // hide the result.
        MidiConfigManager manager;
        const std::string path =
            Write("a.xml", Doc(std::string("<midiconfig name=\"A\"><assignment controller=\"1\" channel=\"0\" "
                                           "paramid=\"9\"/><assignment ") +
                               c.attributes + "/></midiconfig>"));
        ASSERT_TRUE(manager.LoadMIDIConfigs(path));
        const MidiConfigRecord& record = manager.GetMIDIConfig("A");
        EXPECT_EQ(record.Cell(1, 0).paramId, 9);
        const MidiAssignmentEntry& cell = record.Cell(5, 2);
        EXPECT_EQ(cell.IsAssigned(), c.kept);
        if (c.kept)
        {
            EXPECT_EQ(cell.paramId, 3);
            EXPECT_EQ(cell.min, c.min);
            EXPECT_EQ(cell.max, c.max);
        }
        else
        {
            EXPECT_TRUE(Logged(c.message)) << c.message;
            // The log also names the function that refused the assignment.
            EXPECT_TRUE(Logged("Velmora::JuceVelmoraLib::GetMidiConfigsFromXmlDocument"));
        }
        // Counting over the whole table shows that a refused assignment did not end up in some
        // other cell.
        std::size_t assigned = 0;
        for (const MidiAssignmentEntry& entry : record.entries)
            assigned += entry.IsAssigned() ? 1 : 0;
        EXPECT_EQ(assigned, c.kept ? 2u : 1u);
    }
}

// Loads a controller file, where an assignment may name its parameter and a resolver turns the
// name into an id. It also covers the takeover words, a repeated cell and a configuration without
// a name.
TEST_F(MidiFileTest, ResolverNamesAndTakeoverModes)
{
    const std::string path = Write(
        "c.xml",
        Doc(R"(<midiconfig name="Keys">
                 <assignment controller="74" channel="0" param="Cutoff" takeover="hook"/>
                 <assignment controller="71" channel="0" param="Nope"/>
                 <assignment controller="1" channel="0" paramid="4" takeover="legacy_relative" isrelative="2"/>
                 <assignment controller="2" channel="0" paramid="4" isrelative="1"/>
                 <assignment controller="2" channel="0" paramid="6" takeover="global"/>
               </midiconfig>
               <midiconfig><assignment controller="3" channel="0" paramid="1"/></midiconfig>)",
            "Keys"));
    // -1 is the resolver's answer for an unknown name. The assignment that used it is logged and
    // left out, and the rest of the file is still read.
    const ParamIdFromName resolver = [](const std::string& name) { return name == "Cutoff" ? 40 : -1; };
    ASSERT_NO_THROW(mManager.LoadControllerMIDIConfigs(path, resolver));
    EXPECT_EQ(mManager.GetCurrentControllerMIDIConfigName(), "Keys");
    // The user's list stays empty: controller files fill a list of their own.
    EXPECT_EQ(mManager.GetNbMIDIConfigs(), 0);
    const MidiConfigRecord& keys = mManager.GetCurrentControllerMIDIConfig();
    EXPECT_EQ(keys.Cell(74, 0).paramId, 40);
    EXPECT_EQ(keys.Cell(74, 0).takeover, kTakeoverHook);
    EXPECT_FALSE(keys.Cell(71, 0).IsAssigned());
    EXPECT_TRUE(Logged("Can't load param name Nope"));
    EXPECT_EQ(keys.Cell(1, 0).takeover, kTakeoverLegacyRelative);
    // The file says isrelative="2", and this is read as not relative.
    EXPECT_EQ(keys.Cell(1, 0).relative, 0);
    EXPECT_EQ(keys.Cell(2, 0).paramId, 6); // the later assignment of a cell wins
    // The earlier assignment of this cell was relative and the later one does not mention it. The
    // 0 shows that the whole cell is replaced and not merged.
    EXPECT_EQ(keys.Cell(2, 0).relative, 0);
    EXPECT_EQ(keys.Cell(2, 0).takeover, kTakeoverGlobal);
    // The configuration without a name is skipped; "Empty" lands in the controller list.
    EXPECT_TRUE(mManager.ExistsControllerMIDIConfig("Empty"));
    EXPECT_FALSE(mManager.ExistsControllerMIDIConfig(""));
}

} // namespace
