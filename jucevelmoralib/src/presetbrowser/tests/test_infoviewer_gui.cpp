// The information panel beside the result list: the fields of the selection, an edit of a
// selected preset that is not the loaded one, refused overwrites, deletion with its question,
// the characteristics column (marking, toggling, several presets, new names), and pictures of
// the panel.

#include "browserpaneltestsupport.h"

#include "jucevelmoralib/src/presetbrowser/screens/browsercombobox.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetinfoviewer.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <gmock/gmock.h>

namespace {

using namespace BrowserPanelTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Builds one text box for the panel's XML. The left edge of 16 and the width of 288 leave 16 on
// the right of the 320 wide panel. Further attributes go in through extra, which must be
// well-formed XML because it is pasted in as it is.
std::string Field(const char* title, int y, const char* extra = "", int height = 34)
{
    return std::string(R"(<textbox title=")") + title + R"(" x="16" y=")" + std::to_string(y)
        + R"(" w="288" h=")" + std::to_string(height) + R"(" font="Roboto-Regular.ttf" fontsize="15" text-color="ffd7e0e6" bg-color="ff111417"
             editable="1" )" + extra + "/>";
}

// Builds a caption 20 high; the panel places each field 20 below its caption, for example 44 and
// 64 for the name.
std::string Label(const char* title, const char* text, int y)
{
    return std::string(R"(<smartcomponent title=")") + title + R"(" x="16" y=")" + std::to_string(y)
        + R"(" w="288" h="20" text=")" + text + R"(" font="Roboto-Regular.ttf" fontsize="13" text-color="ff7d8a94"
             text-justify="l"/>)";
}

// Builds a combo box out of a text box and a button, whose widths 254 and 34 add up to the 288 of
// the whole. The prefix keeps the children's titles apart between the two selectors, as in "Type
// text" and "Pack text".
std::string Selector(const char* title, const char* kind, const char* prefix, int y)
{
    return std::string(R"(<browsercombobox title=")") + title + R"(" x="16" y=")" + std::to_string(y)
        + R"(" w="288" h="34" item-type=")" + kind + R"(">
          <textbox title=")" + prefix + R"( text" x="0" y="0" w="254" h="34" font="Roboto-Regular.ttf" fontsize="15"
                   text-color="ffd7e0e6" bg-color="ff111417" editable="1"/>
          <button title=")" + prefix + R"( button" x="254" y="0" w="34" h="34" text="v" font="Roboto-Regular.ttf"
                  fontsize="15" text-color="ff7d8a94" monostable="1"/>
        </browsercombobox>)";
}

// Puts the whole panel together. The tests find the panel by its title, and at least the designer
// editor is mandatory under its exact title, so a changed title here can make the build fail. The
// comments editor sits inside an area at y 304, so its own y is 0; the area starts at x 0, which
// keeps the editor in line with the other fields.
std::string InfoPanelXml()
{
    return R"(
      <preset-viewer title="Preset Info" x="620" y="64" w="320" h="546" bg-color="ff1b1f23">
        <smartcomponent title="Info Title" x="16" y="8" w="200" h="28" text="Information" font="Roboto-Regular.ttf"
                        fontsize="18" text-color="ffd7e0e6" text-justify="l"/>
        <button title="Preset Favorite Selector" x="270" y="8" w="34" h="28" text="*" font="Roboto-Regular.ttf"
                fontsize="20" text-color="ff7d8a94" text-color-active="ff4fc3f7"/>)"
        + Label("Name Label", "Name", 44) + Field("Preset Name Editor", 64) + Label("Designer Label", "Designer", 104)
        + Field("Preset Sound Designer Editor", 124) + Label("Type Label", "Type", 164)
        + Selector("Preset Type Selector", "Types", "Type", 184) + Label("Pack Label", "Bank", 224)
        + Selector("Preset Pack Selector", "Packs", "Pack", 244) + Label("Comments Label", "Comments", 284)
        + R"(<smartcomponent title="Comments Area" x="0" y="304" w="320" h="60">)"
        + Field("Preset Comments Editor", 0, R"(multiline="1")", 54) + R"(</smartcomponent>
        <editablesmartfilledcomponent title="preset_viewer_characteristics" x="16" y="370" w="288" h="18" item-h="18"
                                      padding="2" edit-width="120" font="Roboto-Regular.ttf" fontsize="11"
                                      text-color="ffd7e0e6" item-bg-color="ff111417" item-active-color="ff1f5f86"
                                      text-color-active="ffffffff" item-hover-color="ff3a4650"/>
        <button title="edit save preset view button" x="16" y="506" w="136" h="36" text="Save" font="Roboto-Regular.ttf"
                fontsize="15" text-color="ffd7e0e6" bg-color="ff1f5f86" monostable="1"/>
        <button title="delete cancel preset button" x="168" y="506" w="136" h="36" text="Delete"
                font="Roboto-Regular.ttf" fontsize="15" text-color="ffd7e0e6" bg-color="ff5a2a2a" monostable="1"/>
      </preset-viewer>)";
}

class InfoTest : public PanelFixture
{
protected:
    bool BuildInfo() { return BuildPanel(InfoPanelXml()); }
    // Looks the panel up anew on each call, so it works only after BuildInfo. The result is null
    // if no component has that title or it is of another type.
    PresetInfoViewer* Info() { return dynamic_cast<PresetInfoViewer*>(mBuilder->FindComponent("Preset Info")); }
    // Selects the rows and then refreshes the panel itself, so a test does not depend on a
    // selection event arriving. Tests also call it again after switching the mode, to have the
    // panel reread what may be edited.
    void Select(std::vector<int> rows)
    {
        List()->SetSelectedRows(rows);
        Info()->RefreshFromSelection();
    }
    // Reads the stored comment, not the text in the editor, so it shows whether an edit was really
    // written.
    std::string CommentOf(const std::string& name)
    {
        return BrowserTest::Text(mController->GetDatabase(), "SELECT comment FROM Preset_Id WHERE name = ?", {name});
    }
    // Loads row 0 as the current preset of the manager.
    void LoadFirst()
    {
        const PresetResultRow& first = mController->GetResultRows()[0];
        // The manager's current preset is set by hand, so that it matches the row loaded next. A
        // failing ASSERT in this helper leaves only the helper; the test itself goes on.
        mManager.mState.mPreset.mId = first.id;
        ASSERT_TRUE(mController->LoadResultRow(0));
    }
};

TEST_F(InfoTest, ShowsTheSelectedPresetAndPaints)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    ASSERT_NE(Info(), nullptr);
    Select({2});
    const PresetResultRow& row = mController->GetResultRows()[2];
    EXPECT_EQ(Info()->GetNameEditor()->GetEditorText(), row.id.mName);
    EXPECT_EQ(Info()->GetDesignerEditor()->GetEditorText(), row.id.mSoundDesigner);
    EXPECT_EQ(Info()->GetTypeSelector()->GetComboText(), row.id.mType);
    EXPECT_EQ(Info()->GetPackSelector()->GetComboText(), row.id.mPack);
    // Factory presets outside sound design mode are read only.
    EXPECT_FALSE(Info()->MayEdit());
    EXPECT_FALSE(Info()->GetSaveButton()->isVisible());
    mRoot.setVisible(true);
    // Hidden so that it does not cover the panel in the pictures.
    mBuilder->FindComponent("MessagePopup")->setVisible(false);
    WidgetTest::SaveReference(GuiTest::PaintToImage(*Info()), "browser_info_panel_read_only.png");
    // In sound design mode the same preset can be edited: save and delete show.
    mController->SetSoundDesignMode(true);
    // Selected again because the mode has changed since the last refresh; save and delete are
    // checked after this one.
    Select({2});
    EXPECT_TRUE(Info()->GetSaveButton()->isVisible());
    EXPECT_TRUE(Info()->GetDeleteButton()->isVisible());
    WidgetTest::SaveReference(GuiTest::PaintToImage(*Info()), "browser_info_panel.png");
    WidgetTest::SaveReference(GuiTest::PaintToImage(mRoot), "browser_with_info_panel.png");

    // Two presets: the placeholder tells so and the name cannot be edited.
    Select({1, 4});
    EXPECT_TRUE(Info()->MayEdit());
    EXPECT_EQ(Info()->GetNameEditor()->GetTextEditor().getTextToShowWhenEmpty(), "Multiple Selection");
    // One name cannot serve two presets, so the field is locked, while the designer can still be
    // set for both at once.
    EXPECT_FALSE(Info()->GetNameEditor()->isEnabled());
    EXPECT_TRUE(Info()->GetDesignerEditor()->isEnabled());
}

// The edit of a selected preset is checked against that preset, not against the loaded one.
TEST_F(InfoTest, ACommentOfASelectedPresetThatIsNotLoadedIsWritten)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    mController->SetSoundDesignMode(true);
    mManager.soundDesign = true; // the factory presets' identities are found
    LoadFirst();
    Select({5});
    const std::string name = mController->GetResultRows()[5].id.mName;
    // Guards the point of the test: if row 5 were the loaded preset, the check against the wrong
    // one would go unnoticed.
    ASSERT_NE(name, mManager.mState.mPreset.mId.mName);
    // The false suppresses JUCE's change message, so ApplyEdits has to read the text from the
    // editor itself.
    Info()->GetCommentsEditor()->GetTextEditor().setText("Night set", false);
    EXPECT_TRUE(Info()->ApplyEdits());
    // Read from the database by the name of row 5, so a comment written to the loaded preset would
    // not pass.
    EXPECT_EQ(CommentOf(name), "Night set");
    EXPECT_FALSE(Info()->GetDeleteButton() == nullptr);
}

TEST_F(InfoTest, ARenameOntoAnotherPresetIsRefused)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    mController->SetSoundDesignMode(true);
    mManager.soundDesign = true;
    Select({3});
    // A copy, because the expected values are needed after ApplyEdits, when the controller's own
    // list may have been rebuilt.
    const std::vector<PresetResultRow> rows = mController->GetResultRows();
    // Another preset of the same pack.
    std::string other;
    // Looks for a name that is taken within the same pack, so that the rename meets an existing
    // preset. The last match wins; any of them would do.
    for (const PresetResultRow& row : rows)
        if (row.id.mPack == rows[3].id.mPack && row.id.mName != rows[3].id.mName)
            other = row.id.mName;
    // Without a second preset in the pack there would be no clash to refuse.
    ASSERT_FALSE(other.empty());
    Info()->GetNameEditor()->GetTextEditor().setText(juce::String(other), false);
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    mRoot.setVisible(true);
    // The refusal shows in three places: the return value, the title of the popup and the name
    // field, which returns to the stored name.
    EXPECT_FALSE(Info()->ApplyEdits());
    EXPECT_EQ(popup->GetTitleButton()->GetText(), "Overwriting");
    EXPECT_EQ(Info()->GetNameEditor()->GetEditorText(), rows[3].id.mName) << "the fields go back";
    // The old name is still stored exactly once, so the rename did not reach the database either.
    EXPECT_EQ(BrowserTest::Text(mController->GetDatabase(), "SELECT COUNT(*) FROM Preset_Id WHERE name = ?",
                                {rows[3].id.mName}),
              "1");
}

TEST_F(InfoTest, DeletingAsksFirstAndFactoryPresetsAreRefused)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    mRoot.setVisible(true);
    // Sound design mode is still off here, so the factory preset in this row may not be deleted
    // and the popup refuses instead of asking.
    Select({1});
    Info()->DeletePresets(1);
    EXPECT_EQ(popup->GetTitleButton()->GetText(), "Delete Presets");
    EXPECT_EQ(popup->GetMessage()->GetText(), "You are not allowed to delete the selected presets");

    mController->SetSoundDesignMode(true);
    Select({1, 2, 3});
    // Path and row count are taken now, because the rows are gone after the deletion.
    const std::string path = mController->GetResultRows()[2].path;
    const size_t before = mController->GetResultRows().size();
    Info()->DeletePresets(1);
    EXPECT_EQ(popup->GetMessage()->GetText(), "Are you sure you want to delete 3 presets ?");
    // Button 1 is Cancel and button 0 confirms. The popup's click handler is called directly, so
    // the mouse position carries no meaning for the answer.
    popup->onSmartComponentClicked(popup->GetButton(1), WidgetTest::MouseAt(*popup, 1, 1));
    EXPECT_EQ(mController->GetResultRows().size(), before) << "Cancel deletes nothing";
    // The question has to be put again, since Cancel ended the first one.
    Info()->DeletePresets(1);
    popup->onSmartComponentClicked(popup->GetButton(0), WidgetTest::MouseAt(*popup, 1, 1));
    EXPECT_EQ(mController->GetResultRows().size(), before - 3);
    // The preset's file is deleted from the disk too; a row removed alone could return with a
    // later scan of the folder.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Header()->GetInfoText(), std::to_string(before - 3) + " presets");
}

TEST_F(InfoTest, SoundDesignKeysOpenAndWriteTheFields)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    mRoot.setVisible(true);
    mController->SetSoundDesignMode(true);
    Select({2});
    const std::string name = mController->GetResultRows()[2].id.mName;
    ASSERT_TRUE(Info()->IsEditMode());
    // Outside the manager's sound design mode the keys are not the panel's.
    EXPECT_FALSE(Info()->keyPressed(juce::KeyPress('z', {}, 'z')));
    EXPECT_TRUE(Info()->IsEditMode());

    mManager.soundDesign = true;
    Info()->GetDesignerEditor()->GetTextEditor().setText("Night Crew", false);
    // The 'z' key writes the fields and leaves edit mode, so the designer typed above must be in
    // the database without a separate save.
    EXPECT_TRUE(Info()->keyPressed(juce::KeyPress('z', {}, 'z')));
    EXPECT_FALSE(Info()->IsEditMode());
    EXPECT_EQ(BrowserTest::Text(mController->GetDatabase(),
                                "SELECT sd.name FROM Preset_Id p JOIN Sound_Designers sd ON sd.key_id = "
                                "p.sound_designer WHERE p.name = ?",
                                {name}),
              "Night Crew");
    // The 'q' key opens the fields again, while 'x' is reported as not handled and so stays free
    // for others.
    EXPECT_TRUE(Info()->keyPressed(juce::KeyPress('q', {}, 'q')));
    EXPECT_TRUE(Info()->IsEditMode());
    EXPECT_FALSE(Info()->keyPressed(juce::KeyPress('x', {}, 'x')));

    // 'd': what another writer changed in the database shows at the controller's next tick.
    mController->GetDatabase().execute("UPDATE Preset_Id SET name = 'Renamed Elsewhere' WHERE name = ?", {name});
    EXPECT_TRUE(Info()->keyPressed(juce::KeyPress('d', {}, 'd')));
    // The key only schedules the refresh. The work is done in the timer callback, which the test
    // calls by hand, and the flag is cleared there.
    EXPECT_TRUE(mController->IsDatabaseRefreshScheduled());
    mController->timerCallback(0);
    EXPECT_FALSE(mController->IsDatabaseRefreshScheduled());
    // The whole list is searched, because a new name can move the row to another place in the sort
    // order.
    bool renamed = false;
    for (const PresetResultRow& row : mController->GetResultRows())
        renamed |= row.id.mName == "Renamed Elsewhere";
    EXPECT_TRUE(renamed);

    // A factory preset outside the controller's sound design mode stays closed.
    mController->SetSoundDesignMode(false);
    // The manager's mode is still on, so it is the controller's mode that keeps the fields closed.
    // The return values are left unchecked; only the edit state counts.
    Info()->keyPressed(juce::KeyPress('z', {}, 'z'));
    Info()->keyPressed(juce::KeyPress('q', {}, 'q'));
    EXPECT_FALSE(Info()->IsEditMode());
}

TEST_F(InfoTest, TheHostsNewMultiShowsUserDefaultsAndSavesAs)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    mController->SetSoundDesignMode(true);
    // With nothing selected the panel can show the current preset instead of a row.
    Select({});
    std::vector<std::string> saves;
    // Both events go into one list, so the final comparison also shows that no plain Save was sent
    // along with SaveAs.
    WidgetTest::Record(*Info(), "Save", saves);
    WidgetTest::Record(*Info(), "SaveAs", saves);
    // Starts from a real row and changes only name, instrument and favourite. The type is
    // therefore known and must appear as it is, while designer and pack show "User" in place of
    // the row's values.
    PresetDataId multi = mController->GetResultRows()[0].id;
    multi.mName = "New Multi";
    multi.mInstrumentIndex = kSonariumInstrumentIndex;
    multi.mIsFavorite = true;
    mManager.mState.mPreset.mId = multi;
    // Called by hand in the place of the host's notification.
    Info()->OnCurrentPresetChanged();
    EXPECT_EQ(Info()->GetNameEditor()->GetEditorText(), "New Multi");
    EXPECT_EQ(Info()->GetDesignerEditor()->GetEditorText(), "User");
    EXPECT_EQ(Info()->GetPackSelector()->GetComboText(), "User");
    EXPECT_EQ(Info()->GetTypeSelector()->GetComboText(), multi.mType);
    EXPECT_TRUE(Info()->GetFavouriteButton()->GetState());
    EXPECT_FALSE(Info()->IsEditMode());
    EXPECT_FALSE(Info()->MayEdit());
    EXPECT_FALSE(Info()->GetSaveButton()->isVisible());
    // The fields are closed and the save button is hidden, yet a save still goes out, as SaveAs.
    Info()->SavePreset(1);
    EXPECT_EQ(saves, std::vector<std::string>{"SaveAs"});
}

TEST_F(InfoTest, AMissingEditorIsNamed)
{
    std::string xml = InfoPanelXml();
    const std::string designer = R"(title="Preset Sound Designer Editor")";
    // The text box stays in the XML under another title, so the build fails over the title and not
    // over a missing element. The searched text must match InfoPanelXml exactly: otherwise find
    // returns npos and replace throws.
    xml.replace(xml.find(designer), designer.size(), R"(title="Designer Elsewhere")");
    EXPECT_FALSE(BuildPanel(xml));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("Mandatory component Preset Sound Designer Editor not found"));
}

// ---- characteristics --------------------------------------------------------------------------

// Two user presets of our own beside the factory ones, with characteristics of their own.
class InfoCharacteristicsTest : public InfoTest
{
protected:
    // The files are written before the base set-up runs, so they are in the folder by the time it
    // does its work. Warm belongs to both presets and Glassy to Ember Lead alone, which lets the
    // tests tell a preset's own marks from the union of both.
    void SetUp() override
    {
        BrowserTest::WritePreset(mPresets.Path(), {"Ember Lead", "Ember", false, "Lead", "Ada", {"Glassy", "Warm"}});
        BrowserTest::WritePreset(mPresets.Path(), {"Ember Pad", "Ember", false, "Pad", "Ada", {"Warm"}});
        InfoTest::SetUp();
    }
    // Usable only after BuildInfo, since it goes through the panel without a check for null.
    SmartFilledComponent& Column() { return *Info()->GetCharacteristicsColumn(); }
    // Finds the row by name each time it is needed, because saving can change the order of the
    // list. A missing name is recorded as a failure and row 0 is returned, so the test runs on to
    // its end.
    int RowOf(const std::string& name)
    {
        const std::vector<PresetResultRow>& rows = mController->GetResultRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id.mName == name)
                return static_cast<int>(i);
        ADD_FAILURE() << name << " is not listed";
        return 0;
    }
    // Gives the texts in the order shown, including the entry for new names when the column has
    // one.
    std::vector<std::string> Items()
    {
        std::vector<std::string> texts;
        for (size_t i = 0; i < Column().GetVisibleCount(); ++i)
            texts.push_back(Column().GetItem(i)->GetText());
        return texts;
    }
    // The result is a reference and cannot be null, so after recording the failure it falls back
    // to the first item.
    FilterItem& Item(const std::string& text)
    {
        for (size_t i = 0; i < Column().GetVisibleCount(); ++i)
            if (Column().GetItem(i)->GetText() == text)
                return *Column().GetItem(i);
        ADD_FAILURE() << text << " is not in the column";
        return *Column().GetItem(0);
    }
    // An item of the column that none of the Ember presets carries.
    std::string Unused()
    {
        // Leaves out the entry for new names as well, since a click on that opens an editor
        // instead of setting a mark.
        for (const std::string& text : Items())
            if (text != "Glassy" && text != "Warm" && text != SmartFilledComponent::kNewItemText)
                return text;
        ADD_FAILURE() << "the column lists nothing else";
        return {};
    }
    // Reads the database side of a preset. Together with FileCharacteristics it shows that a save
    // reached both places.
    std::vector<std::string> StoredCharacteristics(const std::string& preset)
    {
        std::vector<std::string> names;
        mController->GetDatabase().execute(
            "SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id "
            "JOIN Preset_Id p ON p.key_id = pc.preset_key WHERE p.name = ? ORDER BY c.name",
            {preset}, CollectTexts, &names);
        return names;
    }
    // Reads the preset's own file, found through the path in the database. The names are sorted
    // here to match the ORDER BY of the database query, so both can be compared with one expected
    // list.
    std::vector<std::string> FileCharacteristics(const std::string& preset)
    {
        const std::string path =
            BrowserTest::Text(mController->GetDatabase(), "SELECT file_path FROM Preset_Id WHERE name = ?", {preset});
        PresetData data;
        EXPECT_TRUE(PresetData::ReadPresetFile(path, data, true, true)) << path;
        std::vector<std::string> names = data.mId.mCharacteristics;
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(InfoCharacteristicsTest, AnEditablePresetListsTheCategoryAndMarksItsOwn)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    Select({RowOf("Ember Lead")});
    ASSERT_TRUE(Info()->MayEdit());
    EXPECT_TRUE(Column().isEnabled());
    std::vector<std::string> expected;
    mController->GetCharacteristicNames(expected, 0);
    const std::vector<std::string> items = Items();
    // Three is the least that can be there: Glassy, Warm and the entry for new names.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.back(), SmartFilledComponent::kNewItemText) << "the entry comes last";
    for (const std::string& name : expected)
        EXPECT_NE(std::find(items.begin(), items.end(), name), items.end()) << name << " is missing";
    EXPECT_THAT(Column().GetSelectedItems(), UnorderedElementsAre("Glassy", "Warm"));
    EXPECT_TRUE(Item("Glassy").GetState());
    // An item of the category that the preset does not carry is listed, but not marked.
    EXPECT_FALSE(Item(Unused()).GetState());

    // Another preset: the marks follow the selection.
    Select({RowOf("Ember Pad")});
    // Glassy must lose the mark that the previous selection gave it, so marks are not just added
    // up.
    EXPECT_THAT(Column().GetSelectedItems(), ElementsAre("Warm"));
    EXPECT_FALSE(Item("Glassy").GetState());

    mRoot.setVisible(true);
    mBuilder->FindComponent("MessagePopup")->setVisible(false);
    Select({RowOf("Ember Lead")});
    WidgetTest::SaveReference(GuiTest::PaintToImage(*Info()), "browser_info_panel_characteristics.png");

    // A read-only factory preset shows only its own characteristics, and no entry.
    const std::string factory = BrowserTest::Text(
        mController->GetDatabase(),
        "SELECT p.name FROM Preset_Id p JOIN Packs pk ON pk.key_id = p.pack JOIN Preset_Characteristics pc ON "
        "pc.preset_key = p.key_id WHERE pk.factory = 1 ORDER BY p.name LIMIT 1",
        {});
    // The joins admit only factory presets that have at least one characteristic; with none the
    // comparison below would hold for an empty column.
    ASSERT_FALSE(factory.empty()) << "a factory preset with characteristics";
    Select({RowOf(factory)});
    ASSERT_FALSE(Info()->MayEdit());
    EXPECT_FALSE(Column().isEnabled());
    // Already sorted by the query, so the texts from the column are sorted before they are
    // compared. Equality of the full lists also proves that the entry for new names is absent.
    const std::vector<std::string> own = StoredCharacteristics(factory);
    std::vector<std::string> shown = Items();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, own);
    std::vector<std::string> marked = Column().GetSelectedItems();
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, own);
}

TEST_F(InfoCharacteristicsTest, ToggledCharacteristicsAreSavedToTheDatabaseAndTheFile)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    Select({RowOf("Ember Lead")});
    // Chosen before the clicks. Which name it is depends on the factory presets, so the expected
    // lists are sorted at run time instead of being written out.
    const std::string added = Unused();
    // Warm was marked, so the click takes it off; the next click marks an item that was not.
    Click(Item("Warm"));
    Click(Item(added));
    EXPECT_THAT(Column().GetSelectedItems(), UnorderedElementsAre("Glassy", added));
    // Clicks change only the marks in the column, and the database waits for ApplyEdits.
    EXPECT_THAT(StoredCharacteristics("Ember Lead"), ElementsAre("Glassy", "Warm")) << "nothing written before saving";
    ASSERT_TRUE(Info()->ApplyEdits());
    std::vector<std::string> expected{"Glassy", added};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredCharacteristics("Ember Lead"), expected);
    EXPECT_EQ(FileCharacteristics("Ember Lead"), expected);
    EXPECT_THAT(StoredCharacteristics("Ember Pad"), ElementsAre("Warm")) << "the other preset is untouched";
    EXPECT_THAT(Info()->GetShownCharacteristics(), UnorderedElementsAre("Glassy", added));

    // Every mark taken off: the preset keeps none.
    Select({RowOf("Ember Lead")});
    Click(Item("Glassy"));
    Click(Item(added));
    ASSERT_TRUE(Info()->ApplyEdits());
    // For a single preset an empty set of marks is a real edit and clears the stored list. It must
    // not be mistaken for "nothing touched".
    EXPECT_TRUE(StoredCharacteristics("Ember Lead").empty());
    EXPECT_TRUE(FileCharacteristics("Ember Lead").empty());
}

TEST_F(InfoCharacteristicsTest, SeveralPresetsKeepTheirOwnAndTakeOnlyWhatWasToggled)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    Select({RowOf("Ember Lead"), RowOf("Ember Pad")});
    // Ember Pad has no Glassy, but the mark shows what at least one of the two carries.
    EXPECT_THAT(Column().GetSelectedItems(), UnorderedElementsAre("Glassy", "Warm")) << "the union is marked";

    // Another field edited, no characteristic touched: each keeps its own.
    Info()->GetDesignerEditor()->GetTextEditor().setText("Night Crew", false);
    // Writing the marked union to both presets would give Ember Pad a Glassy it never had. Only
    // toggled items may be written when several presets are selected.
    ASSERT_TRUE(Info()->ApplyEdits());
    EXPECT_THAT(StoredCharacteristics("Ember Lead"), ElementsAre("Glassy", "Warm"));
    EXPECT_THAT(StoredCharacteristics("Ember Pad"), ElementsAre("Warm"));
    EXPECT_THAT(FileCharacteristics("Ember Pad"), ElementsAre("Warm"));

    // Warm off and a new one on: both lose Warm and gain it; Glassy stays with Ember Lead alone.
    Select({RowOf("Ember Lead"), RowOf("Ember Pad")});
    // Taken after the new selection, so it comes from the items now listed and is carried by
    // neither preset.
    const std::string added = Unused();
    Click(Item("Warm"));
    Click(Item(added));
    ASSERT_TRUE(Info()->ApplyEdits());
    // Ember Lead goes from Glassy and Warm to Glassy and the new one, Ember Pad from Warm to the
    // new one alone.
    std::vector<std::string> lead{"Glassy", added};
    std::sort(lead.begin(), lead.end());
    EXPECT_EQ(StoredCharacteristics("Ember Lead"), lead);
    EXPECT_THAT(StoredCharacteristics("Ember Pad"), ElementsAre(added));
    EXPECT_THAT(FileCharacteristics("Ember Pad"), ElementsAre(added));
}

TEST_F(InfoCharacteristicsTest, ANameTypedIntoTheEntryIsAddedMarkedAndSaved)
{
    ASSERT_TRUE(BuildInfo()) << mBuilder->GetLastError();
    mRoot.setVisible(true);
    Select({RowOf("Ember Pad")});
    // Two rounds, because the entry has to move behind the first new name and work again for the
    // second.
    for (const char* name : {"Shimmer", "Hollow"})
    {
        // Fetched anew in each round: the column has grown by one item, so the last index is
        // another.
        FilterItem& entry = *Column().GetItem(Column().GetVisibleCount() - 1);
        ASSERT_EQ(entry.GetText(), SmartFilledComponent::kNewItemText);
        Click(entry);
        ASSERT_TRUE(entry.IsEditing());
        entry.GetEditor()->GetTextEditor().setText(name, false);
        // The return key's handler is called directly, which ends the typing without keyboard
        // focus. The text was set without a change message, so the handler has to read it from the
        // editor.
        entry.textEditorReturnKeyPressed(entry.GetEditor()->GetTextEditor());
        const std::vector<std::string> items = Items();
        EXPECT_EQ(items.back(), SmartFilledComponent::kNewItemText);
        // The new name takes the place just before the entry, which is still the last item.
        EXPECT_EQ(items[items.size() - 2], name);
    }
    EXPECT_THAT(Column().GetSelectedItems(), UnorderedElementsAre("Hollow", "Shimmer", "Warm"));
    ASSERT_TRUE(Info()->ApplyEdits());
    EXPECT_THAT(StoredCharacteristics("Ember Pad"), ElementsAre("Hollow", "Shimmer", "Warm"));
    EXPECT_THAT(FileCharacteristics("Ember Pad"), ElementsAre("Hollow", "Shimmer", "Warm"));
    // The name is new to the whole database, so saving must also add it to the table of names, and
    // only once.
    EXPECT_EQ(BrowserTest::Text(mController->GetDatabase(), "SELECT COUNT(*) FROM Characteristics WHERE name = ?",
                                {"Shimmer"}),
              "1");
    // The next selection lists the new names among the category's.
    Select({RowOf("Ember Lead")});
    // The lookup is the real check, since Item records a failure if the name is not listed.
    EXPECT_NE(Item("Shimmer").GetText(), "");
    // Ember Lead is offered the name but does not carry it, so it must be unmarked.
    EXPECT_FALSE(Item("Shimmer").GetState());
}

} // namespace
