/*
 * Exercises the logic behind the information panel without any widgets: how the fields of several
 * presets merge, and how edits reach the database. The fixture writes three preset files, lets a
 * controller read them in and puts an editor on top of it. A test loads rows into the editor
 * first, then calls an edit and checks the outcome with its own SQL. Row numbers rest on the sort
 * order set in the fixture.
 */
#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/presetbrowser/presetinfoeditor.h"

using namespace BrowserTest;

TEST(InfoEditData, MergeRule)
{
    struct Case
    {
        std::vector<std::string> values;
        std::string field;
        bool mixed;
    };
    // The first value fills the field, and a different later one empties it and sets the mixed
    // bit. Order matters: an empty value followed by "later" takes "later", but "x" followed by an
    // empty one is mixed. In "one", "two", "one" the field is empty again when the third value
    // comes, yet it stays empty because the mixed bit is already set.
    for (const Case& c : {Case{{"same", "same"}, "same", false}, Case{{"one", "two"}, "", true},
                          Case{{"", "later"}, "later", false}, Case{{"one", "two", "one"}, "", true},
                          Case{{"x", ""}, "", true}})
    {
        PresetInfoEditData data;
        // Field 9 is the comment, and its mixed state is bit 9 of the mask.
        for (const std::string& value : c.values)
            data.MergeField(9, value);
        EXPECT_EQ(data.comment, c.field);
        EXPECT_EQ((data.mixedMask & (1u << 9)) != 0, c.mixed);
    }
    PresetInfoEditData data;
    // There is no field 10: the value is dropped and no bit is set.
    data.MergeField(10, "ignored");
    EXPECT_EQ(data.mixedMask, 0u);
}

namespace {

class InfoEditorTest : public ::testing::Test
{
protected:
    InfoEditorTest()
    {
        // The files are written before the controller is made, so its first update finds them. A
        // and B share pack and type but differ in designer; C is the only factory preset.
        WritePreset(dir.Path(), {"A", "Mine", false, "Pad", "Ada", {"Warm", "Hidden"}});
        WritePreset(dir.Path(), {"B", "Mine", false, "Pad", "Ben", {"Dark"}});
        WritePreset(dir.Path(), {"C", "Origin", true, "Lead", "Ada", {}});
        controller = std::make_unique<PresetBrowserController>(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(*controller);
        controller->OnSortColumnClicked(false, 1, true); // rows A, B, C
        editor = std::make_unique<PresetInfoEditor>(*controller);
    }
    // Reads what is stored, sorted by name, so expected lists must be in alphabetical order.
    std::vector<std::string> CharacteristicsOf(const std::string& name)
    {
        return Texts(controller->GetDatabase(),
                     "SELECT c.name FROM Preset_Characteristics pc JOIN Characteristics c ON c.key_id = "
                     "pc.characteristic_key JOIN Preset_Id pi ON pi.key_id = pc.preset_key WHERE pi.name = ? ORDER BY "
                     "c.name",
                     {name});
    }

    // Members are destroyed in reverse order: the editor goes before the controller it refers to,
    // and the folder goes last, after the database is closed.
    TempDir dir;
    std::unique_ptr<PresetBrowserController> controller;
    std::unique_ptr<PresetInfoEditor> editor;
};

// Stands in for the real combo box. Tests set the fields to play the user's input and read the
// items back to see what the editor put there.
class FakeCombo : public InfoComboBox
{
public:
    int GetSelectedIndex() const override { return selected; }
    std::vector<std::string> GetItems() const override { return items; }
    std::string GetTypedText() const override { return typed; }
    int GetKind() const override { return kind; }
    int GetCategory() const override { return 1; }
    void SetItems(const std::vector<std::string>& newItems) override { items = newItems; }
    void SelectByText(const std::string& text) override { selectedByText = text; }
    int selected = -1;
    std::vector<std::string> items;
    std::string typed;
    int kind = 1;
    std::string selectedByText;
};

} // namespace

TEST_F(InfoEditorTest, SelectionMergesItsPresets)
{
    ASSERT_EQ(controller->GetResultRows().size(), 3u);
    // Row 7 does not exist among the three and is skipped, which leaves two keys.
    editor->LoadFromRows({0, 1, 7});
    const PresetInfoEditData& data = editor->Data();
    EXPECT_EQ(data.keys.size(), 2u);
    EXPECT_EQ(data.packName, "Mine");
    EXPECT_EQ(data.typeName, "Pad");
    EXPECT_TRUE(data.soundDesigner.empty());
    // Ada and Ben differ, so the designer field is empty and bit 5 is set.
    EXPECT_NE(data.mixedMask & (1u << 5), 0u);
    EXPECT_EQ(data.factoryContent, 0);
    editor->LoadFromRows({1, 2});
    // One factory preset in the selection, here C, is enough to set the flag.
    EXPECT_EQ(editor->Data().factoryContent, 1);
    EXPECT_EQ(editor->GetTypeKeyId("Lead"), Text(controller->GetDatabase(), "SELECT key_id FROM Types WHERE name = 'Lead'"));
    // Empty and unknown names give an empty key; the lookup adds nothing.
    EXPECT_EQ(editor->GetPackKeyId(""), "");
    EXPECT_EQ(editor->GetPackKeyId("Nope"), "");
}

TEST_F(InfoEditorTest, CharacteristicsOfSeveralPresets)
{
    editor->LoadFromRows({0, 1, 2});
    std::vector<std::string> names;
    // Each name comes once and sorted: Hidden and Warm from A, Dark from B, nothing from C.
    editor->GetCharacteristicsOfPresets(names, -1);
    EXPECT_EQ(names, (std::vector<std::string>{"Dark", "Hidden", "Warm"}));
    // "Bright" ticked, "Warm" shown unticked, "Hidden" and "Dark" not shown.
    EXPECT_TRUE(editor->ApplyCharacteristics({"Bright"}, {{"Bright", true}, {"Warm", false}}));
    // A loses Warm, which was shown and not ticked, keeps Hidden, which was not shown, and gains
    // Bright.
    EXPECT_EQ(CharacteristicsOf("A"), (std::vector<std::string>{"Bright", "Hidden"}));
    EXPECT_EQ(CharacteristicsOf("B"), (std::vector<std::string>{"Bright", "Dark"}));
    EXPECT_EQ(CharacteristicsOf("C"), std::vector<std::string>{"Bright"});

    editor->LoadFromRows({1});
    // With one preset loaded and nothing passed as shown, the ticked list replaces the stored one:
    // Bright and Dark both go.
    EXPECT_TRUE(editor->ApplyCharacteristics({"Solo"}, {}));
    EXPECT_EQ(CharacteristicsOf("B"), std::vector<std::string>{"Solo"});
}

TEST_F(InfoEditorTest, ComboEntriesAddNewNamesOnly)
{
    Database& db = controller->GetDatabase();
    FakeCombo packs;
    packs.typed = "Origin"; // exists as a factory pack
    editor->AddComboEntry(packs, "Packs");
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Packs WHERE name = 'Origin'"), "1");
    packs.typed = "New'Pack";
    editor->AddComboEntry(packs, "Packs");
    // Outside sound design mode a new pack is a user pack; below, with the mode on, the same call
    // marks it as factory. The quote in the name must survive the insert.
    EXPECT_EQ(Text(db, "SELECT factory FROM Packs WHERE name = ?", {std::string("New'Pack")}), "0");
    EXPECT_NE(std::find(packs.items.begin(), packs.items.end(), "New'Pack"), packs.items.end());
    controller->SetSoundDesignMode(true);
    packs.typed = "Designed";
    editor->AddComboEntry(packs, "Packs");
    EXPECT_EQ(Text(db, "SELECT factory FROM Packs WHERE name = 'Designed'"), "1");

    FakeCombo types;
    types.kind = 0;
    types.items = {"Pad", "Lead"};
    types.selected = 1;
    types.typed = "Lead"; // the selected item itself
    editor->AddComboEntry(types, "Types");
    // Text equal to the selected item is no new entry, so the list does not grow.
    EXPECT_EQ(types.items, (std::vector<std::string>{"Pad", "Lead"}));
    types.typed = "Drone";
    editor->AddComboEntry(types, "Types");
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Types WHERE name = 'Drone'"), "1");
}

TEST_F(InfoEditorTest, NameKeyMapReadsEitherColumnOrder)
{
    std::map<std::string, std::string> keys;
    // The callback finds its columns by their names, not by their positions, so both queries give
    // the same map. The three entries are Warm, Hidden and Dark.
    controller->GetDatabase().execute("SELECT key_id, name FROM Characteristics", NameKeyMapCallback, &keys);
    std::map<std::string, std::string> reversed;
    controller->GetDatabase().execute("SELECT name, key_id FROM Characteristics", NameKeyMapCallback, &reversed);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys, reversed);
    std::map<std::string, std::string> none;
    // Without a key_id column there is nothing to map to, and the rows are passed over.
    controller->GetDatabase().execute("SELECT name, name FROM Characteristics", NameKeyMapCallback, &none);
    EXPECT_TRUE(none.empty());
}
