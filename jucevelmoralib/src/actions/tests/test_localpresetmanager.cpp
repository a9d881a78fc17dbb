/*
 * Checks what LocalPresetManager writes to disk, lists, loads and refuses, with the parameter
 * values held in an in-memory store. The fixture points the shared Resources instance at a folder
 * under mDir, then Make builds a manager from an XML description. Saving reads the parameters of
 * one target into a file, and loading writes a file's values to a target chosen by index, so a
 * preset can move between targets. A refused call returns false and leaves its reason in
 * GetLastError. Tests that need hand-written files put them in place before they call Make.
 */
#include "uiactionstestsupport.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/actions/localpresetmanager.h"

#include <filesystem>

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Target 0 holds parameters 1 to 3 and sends the preset name to parameter 20. Target 1 holds 11 to
// 13 and has an empty preset-name-param. The %s marks where Make inserts extra attributes into the
// opening tag.
constexpr const char* kManager = R"(<localpresetmanager extension="lpx" path="fx" %s>
    <controlled-block preset-name-param="20">
      <controlled param="1"/><controlled param="2"/><controlled param="3"/></controlled-block>
    <controlled-block preset-name-param="">
      <controlled param="11"/><controlled param="12"/><controlled param="13"/></controlled-block>
    </localpresetmanager>)";

class LocalPresets : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the lines below use mDir.
        ActionsLoggedTest::SetUp();
        // The resources folder belongs to a singleton that outlives the test, so the old value is
        // kept here and put back in TearDown.
        mPrevious = Velmora::Resources::GetInstance()->GetResourcesFolder();
        fs::create_directories(mDir / "res");
        Velmora::Resources::GetInstance()->SetResourcesFolder(mDir / "res/");
        mContext.mParamControllerGenerator = &mStore;
        // Parameters 3 and 13 are data parameters of four bytes with different contents, so a load
        // into target 1 shows up as a change from the 9s.
        P(3).data = {0, 0, 0, 0};
        P(13).data = {9, 9, 9, 9};
        // The filler is not zero, so the tests can tell zero padding written after a preset name
        // from bytes that were never touched.
        P(20).data.assign(8, 0xEE);
    }
    void TearDown() override
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(mPrevious);
        ActionsLoggedTest::TearDown();
    }
    // Builds a manager with the given attributes added to the kManager tag. The %s has to stay in
    // that text: without it find returns npos and replace throws std::out_of_range.
    std::unique_ptr<LocalPresetManager> Make(const std::string& extra = "")
    {
        std::string text = kManager;
        text.replace(text.find("%s"), 2, extra);
        GuiTest::XmlFragment node(text);
        return LocalPresetManager::Create(node.Root(), "lpm", mContext);
    }
    // The manager is expected to work in "resources/" plus its path attribute, below the folder
    // set in SetUp. The trailing slash lets callers append a relative name directly.
    std::string Folder() const { return mDir / "res/resources/fx/"; }
    // Wraps the body in the XML declaration and root node, and creates the parent folders first so
    // that names such as "User/Dark/z.lpx" work.
    void WritePreset(const std::string& relative, const std::string& body)
    {
        fs::create_directories(fs::path(Folder() + relative).parent_path());
        BtTest::WriteFile(Folder() + relative, "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode>" + body + "</rootnode>");
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    std::string mPrevious;
    ParamStore mStore;
    UIBuilderContext mContext;
};

TEST_F(LocalPresets, SavedFromOneTargetLoadedIntoAnother)
{
    auto manager = Make();
    // Creating the manager is enough to make both folders; nothing has been saved yet.
    EXPECT_TRUE(fs::is_directory(Folder() + "Factory"));
    EXPECT_TRUE(fs::is_directory(Folder() + "User"));
    P(1).value = 0.5f;
    P(2).value = 0.25f;
    P(3).data = {1, 2, 3, 250};
    ASSERT_TRUE(manager->SavePreset("Warm", 0, true));
    EXPECT_EQ(manager->GetLastError(), e_lpm_no_error);
    EXPECT_THAT(manager->GetUserNames(), ElementsAre("Warm"));

    Velmora::XmlDocument document;
    std::string buffer;
    // The file is parsed again rather than compared as text, so the check covers the order of
    // nodes and attributes but not the white space.
    Velmora::XmlNode* root = Velmora::XmlTools::OpenRootNode(Folder() + "User/Warm.lpx", document, buffer, false);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> layout;
    for (Velmora::XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling())
    {
        std::string line = node->name();
        for (Velmora::XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
            line += std::string(" ") + a->name() + "=" + a->value();
        layout.push_back(line);
    }
    // The ids are positions inside the target, 0 to 2, and not the parameter ids 1 to 3. That is
    // what lets the file be loaded into target 1. Data is stored as base64: bytes 1, 2, 3 become
    // "AQID" and the last byte, 250, becomes "+g==".
    EXPECT_THAT(layout, ElementsAre("protection flag=User", "size nb-params=3", "param id=0 value=0.500000",
                                    "param id=1 value=0.250000", "param id=2 value=AQID+g=="));
    EXPECT_THAT(BtTest::ReadFile(Folder() + "User/Warm.lpx"),
                HasSubstr("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    // The preset name went into the first target's name parameter, padded with zeros.
    EXPECT_EQ(P(20).data, (std::vector<std::uint8_t>{'W', 'a', 'r', 'm', 0, 0, 0, 0}));

    EXPECT_FALSE(manager->SavePreset("Warm", 0, true));
    EXPECT_EQ(manager->GetLastError(), e_lpm_already_existing);

    // Warm is the only preset, so it has index 0. Position 0 of the file goes to parameter 11,
    // position 1 to 12 and position 2 to 13.
    ASSERT_TRUE(manager->LoadPreset(0, 1));
    EXPECT_FLOAT_EQ(P(11).value, 0.5f);
    EXPECT_FLOAT_EQ(P(12).value, 0.25f);
    EXPECT_EQ(P(13).data, (std::vector<std::uint8_t>{1, 2, 3, 250}));
    // One load writes a value once, with no second notification.
    EXPECT_EQ(P(11).valueWrites, 1);
}

TEST_F(LocalPresets, EntriesSortedWithSubfoldersAfter)
{
    // The names are given out of order so that the lists prove the sorting. A.lpx and a.lpx must
    // be two separate files, which needs a file system that is case-sensitive.
    for (const char* name : {"User/b.lpx", "User/A.lpx", "User/a.lpx", "User/Dark/z.lpx", "User/Dark/c.lpx",
                             "Factory/f1.lpx", "Factory/f0.lpx"})
        WritePreset(name, R"(<protection flag="Factory"/><size nb-params="0"/>)");
    // Neither file may be listed: one has another extension, and the other shows that the
    // extension is compared with its case.
    BtTest::WriteFile(Folder() + "User/notes.txt", "x");
    BtTest::WriteFile(Folder() + "User/upper.LPX", "x");
    auto manager = Make("show-subfolders=\"1\"");
    EXPECT_THAT(manager->GetFactoryNames(), ElementsAre("f0", "f1"));
    EXPECT_THAT(manager->GetUserNames(), ElementsAre("A", "a", "b", "Dark/c", "Dark/z"));
    // One index runs over both lists, factory names first: f0 and f1 are 0 and 1, A, a and b are 2
    // to 4, Dark/c is 5 and Dark/z is 6. The name comes back without its subfolder, and 7 is the
    // first index past the end.
    EXPECT_EQ(manager->GetPresetNameFromIdx(5), "c");
    EXPECT_EQ(manager->GetPresetPathFromIdx(5), Folder() + "User/Dark/c.lpx");
    EXPECT_EQ(manager->GetPresetNameFromIdx(7), "");
    EXPECT_EQ(manager->GetLastError(), e_lpm_file_not_found);

    auto flat = Make();
    EXPECT_THAT(flat->GetUserNames(), ElementsAre("A", "a", "b"));
}

TEST_F(LocalPresets, UserPresetsDeletedFactoryFlagKept)
{
    // The file lies in the User folder but carries the Factory flag, so the refusal below must
    // come from the flag in the file and not from its place.
    WritePreset("User/Guarded.lpx", R"(<protection flag="Factory"/><size nb-params="0"/>)");
    auto manager = Make();
    P(1).value = 0.1f;
    ASSERT_TRUE(manager->SavePreset("Mine", 0, false));
    ASSERT_THAT(manager->GetUserNames(), ElementsAre("Guarded", "Mine"));

    EXPECT_FALSE(manager->DeletePreset(0));
    EXPECT_EQ(manager->GetLastError(), e_lpm_factory_protected);
    EXPECT_TRUE(fs::exists(Folder() + "User/Guarded.lpx"));

    EXPECT_TRUE(manager->DeletePreset(1));
    EXPECT_FALSE(fs::exists(Folder() + "User/Mine.lpx"));
    EXPECT_THAT(manager->GetUserNames(), ElementsAre("Guarded"));
    // One preset is left, so index 5 is out of range and the call just returns false.
    EXPECT_FALSE(manager->DeletePreset(5));
}

TEST_F(LocalPresets, NamesStayInsideTheUserFolder)
{
    auto manager = Make();
    // These hold path separators, a parent folder, a control character or nothing but blanks. Each
    // must be refused before a file or folder is made.
    for (const char* name : {"../escaped", "a/b", "..", "sub\\x", "bad\nname", " ", "   "})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager->SavePreset(name, 0, false));
        EXPECT_EQ(manager->GetLastError(), e_lpm_cannot_create);
    }
    // This is where "../escaped" would land if it were resolved from the User folder.
    EXPECT_FALSE(fs::exists(Folder() + "escaped.lpx"));
    EXPECT_FALSE(fs::exists(Folder() + "User/a"));
    EXPECT_TRUE(manager->GetUserNames().empty());
    EXPECT_FALSE(fs::exists(Folder() + "User/ .lpx"));
    // Two dots inside a longer name do not form a parent folder, so the name is accepted.
    EXPECT_TRUE(manager->SavePreset("a..b", 0, false));
    EXPECT_TRUE(manager->SavePreset(" padded ", 0, false)) << "blanks around a visible name are kept";
}

TEST_F(LocalPresets, BadFilesChangeNothing)
{
    struct FileCase
    {
        const char* body;
        LocalPresetManagerError error;
    };
    // In order: three values announced but two present, no size node, a size node without its
    // count, a position beyond the two announced, and a negative position. The first three are
    // errors of structure, the last two have a matching count but an unusable id.
    const std::vector<FileCase> cases = {
        {R"(<protection flag="User"/><size nb-params="3"/><param id="0" value="0.5"/><param id="1" value="0.5"/>)",
         e_lpm_corrupted},
        {R"(<protection flag="User"/><param id="0" value="0.5"/>)", e_lpm_corrupted},
        {R"(<protection flag="User"/><size/>)", e_lpm_corrupted},
        {R"(<protection flag="User"/><size nb-params="2"/><param id="0" value="0.5"/><param id="7" value="0.5"/>)",
         e_lpm_cannot_read},
        {R"(<protection flag="User"/><size nb-params="1"/><param id="-1" value="0.5"/>)", e_lpm_cannot_read},
    };
    for (const FileCase& row : cases)
    {
        SCOPED_TRACE(row.body);
        WritePreset("User/p.lpx", row.body);
        auto manager = Make();
        P(1).valueWrites = 0;
        EXPECT_FALSE(manager->LoadPreset(0, 0));
        EXPECT_EQ(manager->GetLastError(), row.error);
        // Several of these files begin with a valid value for position 0. It must not reach
        // parameter 1, so a file has to be checked completely before the first write.
        EXPECT_EQ(P(1).valueWrites, 0);
    }
    BtTest::WriteFile(Folder() + "User/p.lpx", "not xml at all");
    auto manager = Make();
    EXPECT_FALSE(manager->LoadPreset(0, 0));
    EXPECT_EQ(manager->GetLastError(), e_lpm_cannot_open);
    // Only targets 0 and 1 exist. The file is still unreadable here, yet the bad target is the
    // error reported.
    EXPECT_FALSE(manager->LoadPreset(0, 2));
    EXPECT_EQ(manager->GetLastError(), e_lpm_bad_target);
    EXPECT_EQ(CountMessages("Trying to set param ids from an out of bounds target"), 1);
}

TEST_F(LocalPresets, PositionsFromOrderAndPartialData)
{
    // The first two values have no id and take their positions from their order, 0 and 1. The
    // third has an id and a character that is not base64.
    WritePreset("User/p.lpx", R"(<protection flag="User"/><size nb-params="3"/><param value="0.5"/>
        <param value="0.75"/><param id="2" value="AQ*D"/>)");
    auto manager = Make();
    ASSERT_TRUE(manager->LoadPreset(0, 0));
    EXPECT_FLOAT_EQ(P(1).value, 0.5f);
    EXPECT_FLOAT_EQ(P(2).value, 0.75f);
    // "AQ" yields the byte 1 before the bad character stops the decoding. The load still succeeds
    // and logs the problem, with the other three bytes at zero.
    EXPECT_EQ(P(3).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(CountMessages("Error while reading preset (bad data for param index 2"), 1);
    EXPECT_EQ(P(20).data, (std::vector<std::uint8_t>{'p', 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LocalPresets, Base64RoundTrips)
{
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 253, 254, 255, 7};
    // Lengths 0 to 7 cover the empty input and each remainder modulo 3, hence no padding, one "="
    // and two.
    for (std::size_t n = 0; n <= bytes.size(); ++n)
    {
        const std::string text = Base64Encode(bytes.data(), n);
        EXPECT_EQ(text.size() % 4, 0u);
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(Base64Decode(text, back));
        EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    EXPECT_EQ(Base64Encode(reinterpret_cast<const std::uint8_t*>("Man"), 3), "TWFu");
    EXPECT_EQ(Base64Encode(reinterpret_cast<const std::uint8_t*>("Ma"), 2), "TWE=");
}

TEST_F(LocalPresets, DescriptionErrors)
{
    // Create runs inside the lambda given to ErrorOf, so the error text of a refused description
    // can be compared. Each description below has a single mistake, which keeps another check from
    // answering first.
    const auto error = [&](const std::string& xml) {
        return ErrorOf([&] {
            GuiTest::XmlFragment node(xml);
            LocalPresetManager::Create(node.Root(), "lpm", mContext);
        });
    };
    EXPECT_THAT(error(R"(<localpresetmanager extension="x" path="p"><controlled-block>
        <controlled name="a" param="1"/></controlled-block></localpresetmanager>)"),
                HasSubstr("lpm: controlled can't have both 'name' and 'param' attribute."));
    EXPECT_THAT(error(R"(<localpresetmanager extension="x" path="p"><controlled-block>
        <controlled/></controlled-block></localpresetmanager>)"),
                HasSubstr("lpm: controlled requires either 'name' or 'param' attribute."));
    EXPECT_THAT(error(R"(<localpresetmanager path="p"><controlled-block><controlled param="1"/></controlled-block></localpresetmanager>)"),
                HasSubstr("Attribute (extension) required not defined"));
    EXPECT_THAT(error(R"(<localpresetmanager extension="x" path=""><controlled-block><controlled param="1"/></controlled-block></localpresetmanager>)"),
                HasSubstr("Local Preset Manager : The preset path is empty."));
    EXPECT_THAT(error(R"(<localpresetmanager extension="x" path="p" handler="Nope"><controlled-block><controlled param="1"/></controlled-block></localpresetmanager>)"),
                HasSubstr("Local Preset Manager : handler Nope not found."));
}

} // namespace
