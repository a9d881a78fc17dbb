// The browser's filter columns and playlist column built from a GUI description: grid and flow
// layouts, the hide and obscure treatments, clicks that narrow the result list of a real
// database, bank deletion, and the playlists' creation, renaming, numbering, deletion and drops.

#include "browserpaneltestsupport.h"

#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/screens/playlistcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledbank.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <gmock/gmock.h>

#include <set>

namespace {

using namespace BrowserPanelTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using SourceDetails = juce::DragAndDropTarget::SourceDetails;

// Somewhere to start drags from: the built root goes inside it.
struct DragHolder : juce::Component, juce::DragAndDropContainer
{
};

// Shared by the columns of the panel. The tests compare painted colours with these values, so a
// change here has to be repeated there: ff262b30 is the idle background, ff1f5f86 the selected one
// and ff3a4650 the hovered one.
const char* kItemLook = R"(font="Roboto-Regular.ttf" fontsize="14" icon-font="Velmora.ttf" text-color="ffd7e0e6" item-bg-color="ff262b30"
    item-active-color="ff1f5f86" text-color-active="ffffffff" item-hover-color="ff3a4650")";

// The title doubles as the name by which the fixture finds the built component, so it has to match
// the strings in Banks(), Types(), Styles() and Playlists(). The extra attributes follow the
// common ones.
std::string Column(const std::string& element, const std::string& title, int y, const std::string& extra)
{
    return "<" + element + " title=\"" + title + "\" x=\"600\" y=\"" + std::to_string(y)
        + R"(" w="340" h="30" item-h="26" padding="2" )" + kItemLook + " " + extra + "/>";
}

// Reads the first GetVisibleCount() items, since a column keeps spare item components for reuse.
// An item within that count can still be hidden, such as a type that no longer matches or the
// new-playlist entry at the last index.
std::vector<std::string> Texts(const SmartFilledComponent& column)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < column.GetVisibleCount(); ++i)
        texts.push_back(column.GetItem(i)->GetText());
    return texts;
}

// Puts a four-column panel over a real database and offers lookups and input helpers, so the tests
// can click items and then compare both the widgets and the controller's state.
class FilterColumnsTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        // A user bank of our own beside the factory presets.
        mNorthFiles = {
            BrowserTest::WritePreset(mPresets.Path(), {"North Bass", "Northwind", false, "Bass", "Ada", {"Glassy"}}),
            BrowserTest::WritePreset(mPresets.Path(), {"North Pad", "Northwind", false, "Pad", "Ada", {"Glassy"}})};
        // The two bank files are written before this call so that they are on disk when the base
        // fixture sets itself up.
        PanelFixture::SetUp();
        mRoot.setVisible(true);
        mHolder.setSize(960, 640);
        // A JUCE drag looks for its DragAndDropContainer among the parents of the component it
        // starts from, so the root has to sit inside one. The holder does not own the root.
        mHolder.addAndMakeVisible(mRoot);
    }
    bool BuildColumns()
    {
        const std::string columns =
            Column("smartfilledbank", "Packs Filter", 20, R"(delete-item="1" enable-icon="1" last-element="1")")
            + Column("smartfilledcomponent", "Types Filter", 150, R"(elem-by-row="3" not-matching="hide")")
            + Column("smartfilledcomponent", "Characteristics Filter", 330, R"(not-matching="obscure")")
            + Column("playlistcomponent", "Playlists Filter", 480, R"(elem-by-row="1" edit-width="200")");
        // Reports failure by its return value, since the fatal googletest assertions need a void
        // function. The tests assert on the result and print the builder's last error.
        if (!BuildPanel(columns))
            return false;
        mController->GetPlaylistsColumn().SetShown(true); // unfolded
        return true;
    }
    // Gives null both when no component has the name and when it is of another type, so tests
    // check the result before they use it.
    template <class T>
    T* Find(const std::string& name) const
    {
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    SmartFilledComponent* Banks() const { return Find<SmartFilledComponent>("Packs Filter"); }
    SmartFilledComponent* Types() const { return Find<SmartFilledComponent>("Types Filter"); }
    SmartFilledComponent* Styles() const { return Find<SmartFilledComponent>("Characteristics Filter"); }
    PlaylistComponent* Playlists() const { return Find<PlaylistComponent>("Playlists Filter"); }
    // Types text into an item's open editor and presses Return.
    void Type(FilterItem& item, const std::string& text)
    {
        // A fatal failure here leaves only this helper; the calling test goes on to its next line.
        ASSERT_TRUE(item.IsEditing());
        item.GetEditor()->GetTextEditor().setText(juce::String(text), false);
        // Calls the listener method directly, so no keyboard focus or real key press is needed.
        item.textEditorReturnKeyPressed(item.GetEditor()->GetTextEditor());
    }
    void CreatePlaylist(const std::string& name)
    {
        PlaylistComponent& column = *Playlists();
        // The entry for a new playlist follows the existing ones, so its item index equals their
        // number: with two playlists it is item 2.
        FilterItem& entry = *column.GetItem(column.GetPlaylists().size());
        ASSERT_EQ(entry.GetText(), PlaylistComponent::kNewPlaylistText);
        Click(entry);
        Type(entry, name);
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels = Texts(*Playlists());
        return labels;
    }
    std::set<std::string> Rows() const
    {
        // A set drops order and duplicates, so it suits checks on which presets are shown. Tests
        // that compare counts use RowNames() itself.
        const std::vector<std::string> names = RowNames();
        return {names.begin(), names.end()};
    }

    DragHolder mHolder;
    std::vector<std::string> mNorthFiles;
};

// ---- layouts ----------------------------------------------------------------------------------

TEST_F(FilterColumnsTest, GridColumnsShareTheWidthAndTheirGaps)
{
    ASSERT_TRUE(Build(std::string(PopupXml()) + R"(<smartfilledcomponent title="Grid" x="0" y="0" w="100" h="10" item-h="20"
        elem-by-row="3" padding="1" font="Roboto-Regular.ttf" fontsize="12"/>)"))
        << mBuilder->GetLastError();
    auto* grid = Find<SmartFilledComponent>("Grid");
    ASSERT_NE(grid, nullptr);
    grid->SetItems({"A", "B", "C", "D"});
    struct Case
    {
        const char* what;
        int width;
        std::vector<juce::Rectangle<int>> items;
        int height;
    };
    // Three items share the width left after two gaps of 2. At 100 that is 96 / 3 = 32 each; at
    // 200 it is 196 / 3 = 65.33, giving items 65 wide that start at 0, 67 and 135. The gap keeps
    // its size while the item height doubles from 20 to 40.
    const Case cases[] = {
        {"at the loaded width items are 32 wide, 2 apart", 100, {{0, 0, 32, 20}, {34, 0, 32, 20}, {68, 0, 32, 20}, {0, 22, 32, 20}}, 44},
        {"twice as wide, everything scales", 200, {{0, 0, 65, 40}, {67, 0, 65, 40}, {135, 0, 65, 40}, {0, 42, 65, 40}}, 88},
    };
    for (const Case& c : cases)
    {
        // Only the width is imposed. The old height is passed back in, and the column works out
        // its own in resizedChildren, which is checked below.
        grid->setSize(c.width, grid->getHeight());
        grid->resizedChildren();
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(grid->GetItem(i)->getBounds(), c.items[i]) << c.what << ", item " << i;
        EXPECT_EQ(grid->getHeight(), c.height) << c.what;
    }
    std::vector<std::string> signals;
    // Recording starts only now, so the filling and resizing above leave no signals in the list.
    WidgetTest::Record(*grid, "IsEmpty", signals);
    grid->SetItems({});
    EXPECT_EQ(grid->getHeight(), 2); // trunc(scale) without rows
    // The item component still exists after the list is emptied; it is hidden and kept for reuse.
    EXPECT_FALSE(grid->GetItem(0)->isVisible());
    EXPECT_THAT(signals, ElementsAre("IsEmpty(1)"));
}

TEST_F(FilterColumnsTest, FlowRowsWrapAtTheWidthAndSetTheHeight)
{
    ASSERT_TRUE(Build(std::string(PopupXml()) + R"(<smartfilledcomponent title="Flow" x="0" y="0" w="100" h="10" item-h="20"
        padding="1" font="Roboto-Regular.ttf" fontsize="12"/>)"))
        << mBuilder->GetLastError();
    auto* flow = Find<SmartFilledComponent>("Flow");
    ASSERT_NE(flow, nullptr);
    flow->SetItems({"Bass", "Pad", "Strings", "Percussion", "SFX", "Keys"});
    // Item widths depend on the font, so the test collects the distinct y positions to count the
    // rows and checks relations between neighbours in place of fixed rectangles.
    std::set<int> rowsY;
    for (size_t i = 0; i < flow->GetVisibleCount(); ++i)
    {
        const juce::Rectangle<int> item = flow->GetItem(i)->getBounds();
        rowsY.insert(item.getY());
        EXPECT_LE(item.getRight(), 100) << i;
        EXPECT_EQ(item.getHeight(), 20);
        EXPECT_GE(item.getWidth(), 40) << "at least twice the height";
        EXPECT_EQ(item.getY() % 21, 0) << "rows are an item and a gap apart";
        if (i > 0 && flow->GetItem(i - 1)->getY() == item.getY())
            EXPECT_EQ(item.getX(), flow->GetItem(i - 1)->getRight() + 1) << "one gap between neighbours";
        else if (i > 0)
            EXPECT_EQ(item.getX(), 0) << "a new row starts at the left";
    }
    const int rows = static_cast<int>(rowsY.size());
    // Two items of the least width need 40 + 1 + 40 = 81 pixels and a third would end at 122, past
    // the 100 available. So at most two fit in a row, and six items need three rows or more.
    EXPECT_GE(rows, 3);
    // With three rows this is 3 * 21 + 2 = 65.
    EXPECT_EQ(flow->getHeight(), rows * 21 + 2);

    // A name wider than the column takes one row, not a blank one above it.
    flow->SetItems({"A bank with a very long name indeed"});
    EXPECT_EQ(flow->GetItem(0)->getY(), 0);
    EXPECT_EQ(flow->getHeight(), 21 + 2);
}

TEST_F(FilterColumnsTest, EditableEntryAddsTypedNamesAndIgnoresPlainClicks)
{
    ASSERT_TRUE(Build(std::string(PopupXml()) + R"(<editablesmartfilledcomponent title="Edit" x="0" y="0" w="300" h="10"
        item-h="20" edit-width="150" font="Roboto-Regular.ttf" fontsize="12"/>
        <filteritem title="Solo" x="0" y="100" w="80" h="20" editable="1"/>)"))
        << mBuilder->GetLastError();
    auto* column = Find<SmartFilledComponent>("Edit");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetEditWidth(), 150);
    column->SetItems({"Warm", SmartFilledComponent::kNewItemText});
    // The reference stays with the component and not with the entry's role. Once "Dark" has been
    // added, this item shows "Dark" and the entry has moved on to item 2, which is why the last
    // check fetches it anew.
    FilterItem& entry = *column->GetItem(1);
    Click(entry);
    EXPECT_TRUE(column->GetSelectedItems().empty()) << "a click on the entry selects nothing";
    ASSERT_TRUE(entry.IsEditing());
    EXPECT_EQ(entry.getWidth(), 150) << "the entry widens while edited";
    // Returning an empty text adds no item; the entry gets its label and its narrower width back.
    Type(entry, "");
    EXPECT_EQ(entry.GetText(), SmartFilledComponent::kNewItemText);
    EXPECT_LT(entry.getWidth(), 150) << "the entry keeps the editor's width past its text";
    Click(entry);
    Type(entry, "Dark");
    EXPECT_EQ(Texts(*column), (std::vector<std::string>{"Warm", "Dark", SmartFilledComponent::kNewItemText}));
    EXPECT_LT(column->GetItem(2)->getWidth(), 150) << "the entry keeps the editor's width past its text";

    // The stand-alone item.
    auto* solo = Find<FilterItem>("Solo");
    ASSERT_NE(solo, nullptr);
    EXPECT_TRUE(solo->IsEditable());
    EXPECT_EQ(solo->GetMaxInputLength(), FilterItem::kMaxTextLength);
    EXPECT_EQ(solo->GetAllowedCharacters(), FilterNameCharacters());
}

// ---- filters over the database ----------------------------------------------------------------

TEST_F(FilterColumnsTest, ClickingFiltersNarrowsTheResultsAndHidesOrObscuresTheRest)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    ASSERT_NE(Banks(), nullptr);
    ASSERT_EQ(Banks()->GetController(), &mController->GetBanksColumn());
    const std::set<std::string> all = Rows();
    ASSERT_GT(all.size(), 10u);
    // Both pointers are taken before any filter is set and used again after several clicks, so the
    // test relies on the columns keeping their items in place while filters change. It lets the
    // test look at "Lead" after it is hidden.
    FilterItem* lead = ItemNamed(*Types(), "Lead");
    FilterItem* bank = ItemNamed(*Banks(), "Northwind");
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(bank, nullptr);
    // The bank column's last element is the store's entry.
    EXPECT_EQ(Texts(*Banks()).back(), "More");

    // A type, then the bank: the bank narrows to its presets that are of that type (none), so
    // the selected type stays selected but no longer matches.
    Click(*ItemNamed(*Types(), "Bass"));
    const std::set<std::string> basses = Rows();
    EXPECT_LT(basses.size(), all.size());
    EXPECT_EQ(basses.count("North Bass"), 1u);
    EXPECT_EQ(basses.count("North Pad"), 0u);
    Click(*bank);
    EXPECT_EQ(Rows(), (std::set<std::string>{"North Bass"}));
    EXPECT_TRUE(bank->GetState());

    // Hide: types the bank does not hold are gone, and untoggled.
    EXPECT_FALSE(lead->isVisible());
    // "Pad" stays although "Bass" is selected: a column's own selection does not narrow its offer,
    // and Northwind holds a pad as well.
    EXPECT_TRUE(ItemNamed(*Types(), "Pad")->isVisible());
    EXPECT_TRUE(ItemNamed(*Types(), "Bass")->GetState());
    // Obscure: the other characteristics stay, dimmed and disabled; the bank's at full colour.
    FilterItem* glassy = ItemNamed(*Styles(), "Glassy");
    ASSERT_NE(glassy, nullptr);
    EXPECT_TRUE(glassy->isEnabled());
    int obscured = 0;
    for (size_t i = 0; i < Styles()->GetVisibleCount(); ++i)
    {
        FilterItem* item = Styles()->GetItem(i);
        EXPECT_TRUE(item->isVisible());
        if (!item->isEnabled())
        {
            ++obscured;
            // 0x66 is 102 of 255, so an obscured text is drawn at 40 percent strength.
            EXPECT_EQ(item->GetTextColour().getAlpha(), 0x66) << item->GetText();
        }
    }
    EXPECT_GT(obscured, 0);

    // A characteristic narrows further; clicking the bank again lifts it.
    Click(*glassy);
    // Both Northwind presets are "Glassy", so it is the type that still keeps North Pad out;
    // taking "Bass" away below brings it back.
    EXPECT_EQ(Rows(), (std::set<std::string>{"North Bass"}));
    Click(*ItemNamed(*Types(), "Bass"));
    EXPECT_EQ(Rows(), (std::set<std::string>{"North Bass", "North Pad"}));
    Click(*bank);
    Click(*glassy);
    EXPECT_EQ(Rows(), all);

    juce::Image picture = GuiTest::PaintToImage(*Panel());
    // The cut-out starts 10 pixels left of the columns at x 600 and ends at y 440, above the
    // playlist column at 480.
    WidgetTest::SaveReference(picture.getClippedImage({590, 0, 370, 440}), "browser_filter_columns.png");
}

TEST_F(FilterColumnsTest, CtrlAddsToTheSelectionAndTheTitleColourFollowsIt)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    std::vector<std::string> colours;
    std::vector<std::string> store;
    // Both signals are recorded before the first click, so the lists cover everything the clicks
    // cause.
    WidgetTest::Record(*Types(), "UpdateListenersColor", colours);
    WidgetTest::Record(*Banks(), "OpenStore", store);
    Click(*ItemNamed(*Types(), "Bass"));
    // The left button has to be named along with ctrl, because these modifiers replace the ones of
    // a plain click.
    Click(*ItemNamed(*Types(), "Pad"), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier
                                                          | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(mController->GetTypesColumn().GetSelectedItems(), (std::vector<std::string>{"Bass", "Pad"}));
    Click(*ItemNamed(*Types(), "Lead"));
    EXPECT_EQ(mController->GetTypesColumn().GetSelectedItems(), std::vector<std::string>{"Lead"});
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.back(), "UpdateListenersColor(FFFFFFFF)") << "the active text colour while selected";
    // "Lead" is the only selected type, so this second click on it empties the selection and the
    // colour falls back.
    Click(*ItemNamed(*Types(), "Lead"));
    EXPECT_EQ(colours.back(), "UpdateListenersColor(FFD7E0E6)") << "the text colour with nothing selected";

    // The bank column's "More" opens the store and selects nothing.
    Click(*ItemNamed(*Banks(), "More"));
    EXPECT_THAT(store, ElementsAre("OpenStore"));
    EXPECT_TRUE(mController->GetBanksColumn().GetSelectedItems().empty());
}

TEST_F(FilterColumnsTest, ObscuredSelectionStaysAtFullColour)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    FilterItem* acid = ItemNamed(*Styles(), "Acid");
    ASSERT_NE(acid, nullptr);
    Click(*acid);
    // The bank is obscured now (none of its presets is "Acid"): selected the hardware's way.
    EXPECT_FALSE(ItemNamed(*Banks(), "Northwind")->isEnabled());
    // Goes straight to the controller's column, since the item on screen is disabled. Northwind's
    // presets carry only "Glassy", so together with "Acid" no row is left.
    mController->GetBanksColumn().ToggleItem("Northwind", false, true);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(mController->GetStylesColumn().GetAvailableItems().count("Acid"), 0u);
    EXPECT_TRUE(acid->isVisible());
    // "Acid" is no longer offered, yet it has to stay enabled so that the user can click it off
    // again. "Dark", which is not selected, is disabled as usual.
    EXPECT_TRUE(acid->isEnabled());
    EXPECT_TRUE(acid->GetState());
    EXPECT_EQ(acid->GetBackgroundColour(), juce::Colour(0xff1f5f86));
    EXPECT_FALSE(ItemNamed(*Styles(), "Dark")->isEnabled());
}

TEST_F(FilterColumnsTest, IconColumnShowsTheImageNamedByEachItem)
{
    Png("icons/pack.png", 24, 24, juce::Colours::orange);
    ASSERT_TRUE(Build(std::string(PopupXml()) + R"(<smartfilledicon title="Icons" x="0" y="0" w="200" h="10"
        item-h="24" elem-by-row="4"/>)"))
        << mBuilder->GetLastError();
    auto* icons = Find<SmartFilledComponent>("Icons");
    ASSERT_NE(icons, nullptr);
    const std::string path = mRes + "icons/pack.png";
    // The item text is used as the image path. The second file does not exist, and its item must
    // end up without an image path.
    icons->SetItems({path, mRes + "icons/missing.png"});
    EXPECT_FALSE(icons->GetItem(0)->GetBackgroundImagePath().empty());
    EXPECT_TRUE(icons->GetItem(1)->GetBackgroundImagePath().empty());
    icons->SetItems({mRes + "icons/missing.png"});
    EXPECT_TRUE(icons->GetItem(0)->GetBackgroundImagePath().empty()) << "a reused item drops its old image";
}

TEST_F(FilterColumnsTest, OnlyUserBanksOfferDeleteAndTheirPresetsGo)
{
    // The right click below opens a popup menu, which needs a desktop to be shown on.
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    FilterItem* factory = ItemNamed(*Banks(), "Factory");
    FilterItem* bank = ItemNamed(*Banks(), "Northwind");
    ASSERT_NE(bank, nullptr);
    // The factory bank is optional here: the check is left out when the preset data has no bank of
    // that name.
    if (factory != nullptr)
        EXPECT_EQ(Banks()->DeleteMenuText(*factory), "");
    EXPECT_EQ(Banks()->DeleteMenuText(*bank), "Delete Bank Northwind");
    // A right click opens the menu, never selects.
    Click(*bank, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(mController->GetBanksColumn().GetSelectedItems().empty());
    // The menu would otherwise stay open. The choice is made below by calling its handler
    // directly.
    juce::PopupMenu::dismissAllActiveMenus();

    Banks()->OnDeleteChosen(*bank);
    MessagePopup* popup = Banks()->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetTitleButton()->GetText(), "Delete");
    EXPECT_THAT(popup->GetMessage()->GetText(),
                HasSubstr("Are you sure you want to delete Bank Northwind ? This will delete any presets it contains."));
    Click(*popup->GetButton(0));
    EXPECT_EQ(ItemNamed(*Banks(), "Northwind"), nullptr);
    EXPECT_EQ(Rows().count("North Bass"), 0u);
    // The presets must be gone from disk and not just from the list.
    for (const std::string& file : mNorthFiles)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

// ---- playlists --------------------------------------------------------------------------------

TEST_F(FilterColumnsTest, PlaylistsAreCreatedRenamedSelectedAndDeleted)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    PlaylistComponent& column = *Playlists();
    std::vector<std::string> renumber;
    WidgetTest::Record(column, "ShowOrHideRenumberPlaylists", renumber);
    EXPECT_THAT(Labels(), ElementsAre("+ New playlist"));
    EXPECT_TRUE(column.isVisible());

    CreatePlaylist("Drums");
    CreatePlaylist("Bass");
    // Labels show the index plus one, so index 1 reads "2 - Bass".
    EXPECT_THAT(Labels(), ElementsAre("1 - Drums", "2 - Bass", "+ New playlist"));
    ASSERT_EQ(column.GetPlaylists().size(), 2u);
    EXPECT_EQ(column.GetPlaylists()[1].idx, 1);
    EXPECT_EQ(column.GetBadge(0)->GetText(), "(0)");
    EXPECT_EQ(column.GetDeleteButton(2), nullptr) << "the entry has no buttons";

    // Rename through the edit button; an unchanged text does nothing.
    Click(*column.GetEditButton(0));
    // The typed text equals the label shown, number included, so no rename is started.
    Type(*column.GetItem(0), "1 - Drums");
    EXPECT_EQ(column.GetPendingRenameName(), "");
    Click(*column.GetEditButton(0));
    Type(*column.GetItem(0), "Kit");
    EXPECT_EQ(column.GetPendingRenameName(), "Kit");
    // A new name is held as pending and applied when this timer fires. The test fires it by hand,
    // so it does not have to wait.
    column.timerCallback(PlaylistComponent::kRenameTimer);
    EXPECT_THAT(Labels(), ElementsAre("1 - Kit", "2 - Bass", "+ New playlist"));

    // A click shows the playlist; a second click shows every preset again.
    const size_t all = RowNames().size();
    Click(*column.GetItem(1));
    EXPECT_EQ(mController->GetSelectedPlaylist(), 1);
    EXPECT_TRUE(List()->IsPlaylistView());
    EXPECT_TRUE(column.GetItem(1)->GetState());
    Click(*column.GetItem(1));
    EXPECT_EQ(mController->GetSelectedPlaylist(), -1);
    EXPECT_FALSE(List()->IsPlaylistView());
    EXPECT_EQ(RowNames().size(), all);

    // Delete: Cancel keeps it, Ok takes it away and leaves a gap to renumber.
    CreatePlaylist("Pads");
    Click(*column.GetDeleteButton(1));
    EXPECT_EQ(column.GetPendingDelete(), 1);
    MessagePopup& popup = *column.GetPopup();
    EXPECT_EQ(popup.GetTitleButton()->GetText(), "Delete Playlist");
    EXPECT_EQ(popup.GetMessage()->GetText(), "Are you sure you want to delete the playlist Bass ?");
    // Button 1 cancels and button 0 confirms, here and in the renumbering popup, which is the same
    // popup object with other texts.
    Click(*popup.GetButton(1));
    EXPECT_EQ(column.GetPendingDelete(), -1);
    EXPECT_EQ(column.GetPlaylists().size(), 3u);
    // Drops the signals of the steps above, so the one found below comes from the deletion.
    renumber.clear();
    Click(*column.GetDeleteButton(1));
    Click(*popup.GetButton(0));
    // Pads keeps its index 2 and still reads "3 - Pads", although it is now in the second row.
    EXPECT_THAT(Labels(), ElementsAre("1 - Kit", "3 - Pads", "+ New playlist"));
    EXPECT_THAT(renumber, ::testing::Contains("ShowOrHideRenumberPlaylists(1)"));

    // Renumbering closes the gap.
    renumber.clear();
    column.ShowRenumberPopup();
    EXPECT_EQ(popup.GetTitleButton()->GetText(), "Reset playlists indexes");
    Click(*popup.GetButton(0));
    EXPECT_THAT(Labels(), ElementsAre("1 - Kit", "2 - Pads", "+ New playlist"));
    ASSERT_FALSE(renumber.empty());
    EXPECT_EQ(renumber.back(), "ShowOrHideRenumberPlaylists(0)");
}

TEST_F(FilterColumnsTest, NewPlaylistEntryHidesAtTheLastIndex)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    // Playlist indexes run from 0 to 127, so after this one there is none left for a new playlist.
    // The entry is then hidden but still counted as an item, which is why Labels() lists it.
    mController->UpdatePlaylist("Last", 127, true);
    PlaylistComponent& column = *Playlists();
    EXPECT_THAT(Labels(), ElementsAre("128 - Last", "+ New playlist"));
    EXPECT_FALSE(column.GetItem(1)->isVisible());
    mController->DeletePlaylist(127, true);
    EXPECT_TRUE(column.GetItem(0)->isVisible());
    EXPECT_EQ(column.GetItem(0)->GetText(), "+ New playlist");
}

TEST_F(FilterColumnsTest, PlaylistsMoveIntoGapsOfTheNumbering)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    mController->UpdatePlaylist("A", 0, false);
    mController->UpdatePlaylist("B", 1, false);
    // Only this last call passes true, so the column is brought up to date once for the three
    // playlists.
    mController->UpdatePlaylist("C", 5, true);
    PlaylistComponent& column = *Playlists();
    const int h = column.GetItem(0)->getHeight();
    // Builds a point from a row and not from a playlist index: row 2 is C, whose index is 5.
    const auto at = [&](int row, int offset) { return juce::Point<int>(10, column.GetItem(static_cast<size_t>(row))->getY() + offset); };
    struct Case
    {
        const char* what;
        juce::Point<int> point;
        std::int32_t idx;
    };
    // A drop between two rows takes the index after the upper one if it is free: between B at 1
    // and C at 5 that is 2, while between A at 0 and B at 1 there is none. With an item height of
    // 26 the upper third ends at 8, so offset 9 is already refused.
    const Case cases[] = {
        {"the first item takes nothing in front of it", at(0, 1), -1},
        {"no gap between 0 and 1", at(1, 1), -1},
        {"upper third of row 2 takes the gap after 1", at(2, 1), 2},
        {"the lower two thirds refuse", at(2, h / 3 + 1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(column.GetPlaylistDropIndex(c.point), c.idx) << c.what;

    // Dragging C over the gap shows the line; leaving hides it; the drop moves C to idx 2.
    const SourceDetails over(PlaylistComponent::kDragDescription, column.GetItem(2), at(2, 1));
    ASSERT_TRUE(column.isInterestedInDragSource(over));
    column.itemDragMove(over);
    EXPECT_TRUE(column.GetDraggingLine()->isVisible());
    EXPECT_EQ(column.GetDraggingLine()->getY(), column.GetItem(2)->getY() - 2);
    column.itemDragExit(over);
    EXPECT_FALSE(column.GetDraggingLine()->isVisible());
    column.itemDropped(over);
    EXPECT_THAT(Labels(), ElementsAre("1 - A", "2 - B", "3 - C", "+ New playlist"));
    EXPECT_FALSE(column.isInterestedInDragSource(SourceDetails("SOMETHING_ELSE", nullptr, {0, 0})));
}

// The highlight and the drop agree on the room left: a playlist takes every dragged preset or
// none, up to its 128th slot.
TEST_F(FilterColumnsTest, DroppedPresetsFillAPlaylistUpToItsLastSlot)
{
    ASSERT_TRUE(BuildColumns()) << mBuilder->GetLastError();
    // Copied by value, since the paths are compared at the end, after the playlists and the view
    // have changed.
    const std::vector<PresetResultRow> rows = mController->GetResultRows();
    ASSERT_GT(rows.size(), 4u);
    // "Room": next free slot 125, three slots left; "Full": next free slot 126, two left.
    mController->UpdatePlaylist("Room", 0, false);
    mController->UpdatePlaylist("Full", 1, false);
    // The append index follows the highest filled slot, so one entry at 124 gives 125 and leaves
    // 125, 126 and 127 free. The empty slots before it do not count as room.
    mController->SetPlaylistEntry(rows[0].path, 0, 124, false);
    mController->SetPlaylistEntry(rows[0].path, 1, 125, true);
    PlaylistComponent& column = *Playlists();
    ASSERT_EQ(mController->GetPlaylistAppendIndex(0), 125);
    ASSERT_EQ(mController->GetPlaylistAppendIndex(1), 126);

    // Three rows dragged out of the result list.
    List()->SetSelectedRows({1, 2, 3});
    const int rowHeight = List()->GetRowHeight();
    // The press falls in the middle of row 2, which is one of the selected rows, so the drag takes
    // the whole selection. With a row height of 20 the point is at y 50.
    const juce::Point<float> down(40.0f, static_cast<float>(2 * rowHeight + rowHeight / 2));
    List()->mouseDrag(WidgetTest::MouseFrom(*List(), down, down.translated(0.0f, 20.0f)));
    ASSERT_EQ(List()->GetDraggedRows().size(), 3u);
    column.StartDraggingPresetList(3);
    // Only playlists with room for the announced number flash: three presets fit into "Room" with
    // its three slots but not into "Full" with two.
    EXPECT_TRUE(column.IsFlashTarget(0));
    EXPECT_FALSE(column.IsFlashTarget(1));
    EXPECT_FALSE(column.IsFlashTarget(2)) << "the new-playlist entry";

    const auto over = [&](size_t row) {
        return SourceDetails(PresetBrowserResultList::kDragDescription, List(),
                             {10, column.GetItem(row)->getY() + 3});
    };
    column.itemDragMove(over(0));
    EXPECT_EQ(column.GetItem(0)->GetBackgroundColour(), juce::Colour(0xff3a4650)) << "hovered target";
    EXPECT_EQ(column.GetItem(1)->GetBackgroundColour(), juce::Colour(0xff262b30));
    column.itemDropped(over(0));
    // Three presets against two free slots: the drop is refused as a whole, and the append index
    // below stays at 126.
    column.itemDropped(over(1));
    EXPECT_EQ(mController->GetPlaylistAppendIndex(0), -1) << "filled up to slot 127";
    EXPECT_EQ(mController->GetPlaylistAppendIndex(1), 126) << "nothing added without room for all";
    const std::vector<PlaylistEntry> entries = mController->GetPlaylistEntries(0);
    // The list runs up to the last filled slot and includes the empty ones, hence 128. The badge
    // counts filled slots only: the one set above and the three dropped.
    ASSERT_EQ(entries.size(), 128u);
    EXPECT_EQ(entries[125].filePath, NormalisedPresetPath(rows[1].path));
    EXPECT_EQ(entries[127].filePath, NormalisedPresetPath(rows[3].path));
    EXPECT_EQ(column.GetBadge(0)->GetText(), "(4)");

    // The flash: ten steps from full strength, then the colours come back.
    column.StartDraggingPresetList(1);
    column.timerCallback(PlaylistComponent::kFlashTimer);
    EXPECT_EQ(column.GetItem(1)->GetBackgroundColour().getAlpha(), 0xff);
    // Twelve further ticks on top of the first run past the tenth step, so the flash is over
    // whichever tick ends it.
    for (int step = 0; step < 12; ++step)
        column.timerCallback(PlaylistComponent::kFlashTimer);
    EXPECT_EQ(column.GetItem(1)->GetBackgroundColour(), juce::Colour(0xff262b30));

    Click(*column.GetItem(0));
    juce::Image picture = GuiTest::PaintToImage(*Panel());
    WidgetTest::SaveReference(picture, "browser_playlist_column.png");
}

} // namespace
