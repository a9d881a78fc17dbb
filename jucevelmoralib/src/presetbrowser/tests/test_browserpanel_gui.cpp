// The browser panel on a database of the product's factory presets: every preset listed with
// its count, the search narrowed after the typing pause, a double click that loads, the
// playlist view of the header, mandatory children, and pictures of the open browser.

#include "browserpaneltestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"

#include <gmock/gmock.h>

#include <set>

namespace {

using namespace BrowserPanelTest;
using ::testing::HasSubstr;

class PanelTest : public PanelFixture
{
};

TEST_F(PanelTest, ListsEveryFactoryPresetWithTheCountText)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(mController->IsBrowserAttached());
    EXPECT_EQ(mController->GetBrowser(), static_cast<PresetBrowserScreen*>(Panel()));
    const int presets = std::stoi(Sql("SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 0"));
    ASSERT_GT(presets, 1);
    ASSERT_EQ(static_cast<int>(List()->GetRows().size()), presets);
    EXPECT_EQ(Header()->GetInfoText(), std::to_string(presets) + " presets");
    EXPECT_EQ(Header()->GetTitle(), "Results");
    // The same names as the database, each once; the second column is the type.
    const std::vector<std::string> names = RowNames();
    EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
              [&] {
                  const auto all = BrowserTest::Texts(mController->GetDatabase(), "SELECT name FROM Preset_Id");
                  return std::multiset<std::string>(all.begin(), all.end());
              }());
    for (size_t i = 0; i < List()->GetRows().size(); ++i)
        EXPECT_EQ(List()->GetRows()[i].detail, mController->GetResultRows()[i].id.mType) << i;
    // The header shows the controller's column types: Name and Type.
    EXPECT_EQ(Header()->GetColumns()[0].label, "Name");
    EXPECT_EQ(Header()->GetColumns()[1].label, "Type");
    // One spare row height below the last row.
    EXPECT_EQ(List()->getHeight(), (presets + 1) * List()->GetRowHeight());

    mRoot.setVisible(true);
    List()->SetSelectedRows({2});
    List()->SetFocusedRow(4);
    WidgetTest::SaveReference(GuiTest::PaintToImage(*Panel()), "browser_panel_open.png");
}

// A click in a row's favourite strip marks the preset: the row draws its star from then on; the
// focused row shows the hint in the strip, a plain row nothing (picture in the build folder).
TEST_F(PanelTest, AFavouriteRowDrawsItsStarAndTheFocusedRowTheHint)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    mRoot.setVisible(true);
    PresetBrowserResultList& list = *List();
    ASSERT_GT(list.GetRows().size(), 6u);
    const int h = list.GetRowHeight();
    const int s = list.GetFavouriteColumnX();
    const auto centre = [&](int row) { return static_cast<float>(row * h + h / 2); };
    list.mouseUp(WidgetTest::MouseAt(list, static_cast<float>(s + h / 2), centre(1)));
    list.timerCallback(ResultList::kClickTimer);
    const std::string favourite = list.GetRows()[1].name;
    ASSERT_EQ(Sql("SELECT favorite FROM Preset_Id WHERE name = '" + favourite + "'"), "1");
    const auto row = std::find_if(list.GetRows().begin(), list.GetRows().end(),
                                  [&](const SBrowserRow& r) { return r.name == favourite; });
    ASSERT_NE(row, list.GetRows().end());
    const int starred = static_cast<int>(row - list.GetRows().begin());
    ASSERT_TRUE(row->favourite);
    // Two plain rows away from the selection and the star: one focused.
    std::vector<int> plain;
    for (int i = 0; i < static_cast<int>(list.GetRows().size()) && plain.size() < 2; ++i)
        if (i != starred && !list.GetRows()[static_cast<size_t>(i)].favourite
            && std::find(list.GetSelection().begin(), list.GetSelection().end(), i) == list.GetSelection().end())
            plain.push_back(i);
    ASSERT_EQ(plain.size(), 2u);
    list.SetFocusedRow(plain[0]);
    const juce::Image picture = GuiTest::PaintToImage(list);
    WidgetTest::SaveReference(picture, "browser_favourites.png");
    // Pixels of the strip of a row that differ from the row's own background left of it.
    const auto marked = [&](int r, int threshold) {
        const juce::Colour background = picture.getPixelAt(s - 4, r * h + 3);
        int count = 0;
        for (int y = r * h + 1; y < (r + 1) * h - 1; ++y)
            for (int x = s + 1; x < std::min(s + h, picture.getWidth()); ++x)
            {
                const juce::Colour c = picture.getPixelAt(x, y);
                const int d = std::abs(c.getRed() - background.getRed()) + std::abs(c.getGreen() - background.getGreen())
                              + std::abs(c.getBlue() - background.getBlue());
                count += d > threshold ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(marked(starred, 60), h) << "the favourite row draws no star";
    EXPECT_GT(marked(plain[0], 8), h / 2) << "the focused row shows no hint";
    EXPECT_EQ(marked(plain[1], 8), 0) << "a plain row draws in the strip";
}

TEST_F(PanelTest, TypingNarrowsTheListOnlyAfterThePause)
{
    // The description connects the search bar to the panel.
    ASSERT_TRUE(BuildPanel("", R"(<connect title="Search" src="searchbar" signal="SearchChanged" dest="PresetBrowser"
                                          slot="UpdateSearchBar"/>)"))
        << mBuilder->GetLastError();
    SmartSearchBar* bar = Panel()->GetSearchBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRefreshDelay(), 250);
    std::vector<std::string> signals;
    WidgetTest::Record(*bar, "SearchChanged", signals);
    const size_t all = List()->GetRows().size();
    // A word of one preset's name, typed one key at a time.
    const std::string word = RowNames().front().substr(0, 3);
    const int expected = std::stoi(
        Sql("SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 0 AND name LIKE '%" + word + "%'"));
    ASSERT_LT(static_cast<size_t>(expected), all);
    juce::TextEditor& editor = bar->GetTextEditor();
    for (char c : word)
    {
        bar->keyPressed(juce::KeyPress(c), &editor);
        editor.insertTextAtCaret(juce::String::charToString(c));
        EXPECT_TRUE(bar->isTimerRunning());
        EXPECT_EQ(bar->getTimerInterval(), 250);
    }
    EXPECT_TRUE(signals.empty()) << "nothing while typing";
    EXPECT_EQ(List()->GetRows().size(), all);
    bar->timerCallback();
    EXPECT_EQ(signals.size(), 1u);
    EXPECT_FALSE(bar->isTimerRunning());
    ASSERT_EQ(static_cast<int>(List()->GetRows().size()), expected);
    for (const std::string& name : RowNames())
        EXPECT_THAT(juce::String(name).toLowerCase().toStdString(),
                    HasSubstr(juce::String(word).toLowerCase().toStdString()));
    EXPECT_EQ(Header()->GetInfoText(), std::to_string(expected) + (expected != 1 ? " presets" : " preset"));

    // The clear button empties the field and lists everything again, with no search fired.
    SmartComponent* clear = mBuilder->FindComponent("clear_searchbar_button");
    ASSERT_NE(clear, nullptr);
    Panel()->OnComponentClicked(clear);
    EXPECT_EQ(bar->GetEditorText(), "");
    EXPECT_EQ(List()->GetRows().size(), all);
    EXPECT_EQ(signals.size(), 1u);
    // Setting the text in code reports it at once.
    bar->SetText("zz");
    EXPECT_EQ(signals.size(), 2u);
}

TEST_F(PanelTest, DoubleClickLoadsTheRowsPresetOnce)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    PresetBrowserResultList* list = List();
    const int h = list->GetRowHeight();
    const auto release = [&] { list->mouseUp(WidgetTest::MouseAt(*list, 40.0f, static_cast<float>(3 * h + h / 2))); };
    release();
    mClock.Advance(150);
    release();
    list->timerCallback(ResultList::kClickTimer);
    ASSERT_EQ(mLoads.size(), 1u);
    EXPECT_EQ(mLoads.front(), "0:" + mController->GetResultRows()[3].path);
    EXPECT_EQ(list->GetSelection(), std::vector<int>{3});
    EXPECT_EQ(mController->GetModel().mCurrentRow, 3);
}

// The controller's deferred hardware steps, shown through the panel: the focus follows every
// step, one load of the last row follows.
TEST_F(PanelTest, QuickStepsFocusEachRowAndLoadTheLastOnce)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    ASSERT_TRUE(mController->LoadResultRow(0));
    mLoads.clear();
    for (int i = 0; i < 3; ++i)
    {
        mController->ScheduleRefresh(1);
        EXPECT_EQ(List()->GetFocusedRow(), i + 1);
    }
    EXPECT_TRUE(mLoads.empty());
    mController->timerCallback(1);
    ASSERT_EQ(mLoads.size(), 1u);
    EXPECT_EQ(mLoads.front(), "0:" + mController->GetResultRows()[3].path);
    EXPECT_EQ(List()->GetSelection(), std::vector<int>{3});
    // Selecting forward from past the end leaves the selection where it is.
    const auto count = static_cast<std::int32_t>(mController->GetResultRows().size());
    mController->SelectNextPresetFrom(count);
    EXPECT_EQ(mController->GetModel().mCurrentRow, 3);
}

TEST_F(PanelTest, PlaylistViewShowsTheNameAndKeepsItAgainstCounts)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    mController->UpdatePlaylist("Gig", 0, false);
    const std::vector<PresetResultRow> rows = mController->GetResultRows();
    mController->SetPlaylistEntry(rows[0].path, 0, 0, false);
    mController->SetPlaylistEntry(rows[1].path, 0, 2, false);
    mController->SelectPlaylist(0);
    mController->filterResultList(true, true);
    ASSERT_TRUE(List()->IsPlaylistView());
    EXPECT_EQ(Header()->GetTitle(), "Playlist");
    EXPECT_EQ(Header()->GetInfoText(), "Gig");
    // [A, empty, B, ...]: the concatenate button shows.
    ASSERT_NE(Header()->GetConcatenateButton(), nullptr);
    EXPECT_TRUE(Header()->GetConcatenateButton()->isVisible());
    EXPECT_FALSE(Header()->GetFavouritesButton()->isVisible());
    Header()->SetResultCount(5);
    EXPECT_EQ(Header()->GetInfoText(), "Gig");

    // Typing a search leaves the playlist view.
    Panel()->GetSearchBar()->GetTextEditor().setText("a", false);
    Panel()->UpdateSearchBar();
    EXPECT_FALSE(List()->IsPlaylistView());
    EXPECT_EQ(Header()->GetTitle(), "Results");
    EXPECT_EQ(mController->GetSelectedPlaylist(), -1);
    EXPECT_FALSE(Header()->GetConcatenateButton()->isVisible());
}

TEST_F(PanelTest, ConcatenateAsksAndOnlyOkConcatenates)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    mController->UpdatePlaylist("Gig", 0, false);
    mController->SetPlaylistEntry(mController->GetResultRows()[1].path, 0, 3, false);
    mController->SelectPlaylist(0);
    mController->filterResultList(true, true);
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    mRoot.setVisible(true);
    Header()->onSmartComponentClicked(Header()->GetConcatenateButton(), WidgetTest::MouseAt(*Header(), 1, 1));
    EXPECT_EQ(popup->GetTitleButton()->GetText(), "Concatenate playlist items");
    EXPECT_EQ(popup->GetButton(0)->GetText(), "Ok");
    EXPECT_EQ(popup->GetButton(1)->GetText(), "Cancel");
    const auto entries = [&] {
        std::string text;
        for (const PlaylistEntry& entry : mController->GetPlaylistEntries(0))
            text += entry.filePath.empty() ? "-" : "P";
        return text.substr(0, 5);
    };
    EXPECT_EQ(entries(), "---P-");
    popup->onSmartComponentClicked(popup->GetButton(1), WidgetTest::MouseAt(*popup, 1, 1));
    EXPECT_EQ(entries(), "---P-");
    Header()->onSmartComponentClicked(Header()->GetConcatenateButton(), WidgetTest::MouseAt(*Header(), 1, 1));
    popup->onSmartComponentClicked(popup->GetButton(0), WidgetTest::MouseAt(*popup, 1, 1));
    EXPECT_EQ(entries(), "P----");
}

TEST_F(PanelTest, MandatoryChildrenAreNamedWhenMissing)
{
    EXPECT_FALSE(Build(BrowserPanelXml("", false) + PopupXml()));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("Failed to load mandatory component PRL Body"));
    // Without a popup the header names it.
    EXPECT_FALSE(Build(BrowserPanelXml()));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("Mandatory component MessagePopup not found"));
}

TEST_F(PanelTest, WithoutControllerThePanelIsRefused)
{
    mManager.SetPresetBrowserController(nullptr);
    mController = nullptr;
    EXPECT_FALSE(BuildPanel());
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("The preset Browser Controller hasn't been created yet"));
}

TEST_F(PanelTest, TheControllerForgetsAPanelThatIsGone)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    mBuilder.reset();
    mRoot.RemoveSmartChild("PresetBrowser");
    EXPECT_EQ(mController->GetBrowser(), nullptr);
    EXPECT_FALSE(mController->IsBrowserAttached());
    // The controller's steps that talk to a screen are skipped now.
    mController->filterResultList(true, true);
    mController->ScheduleRefresh(1);
}

// The column label's menu answers later (no modal loop): the choice then switches the column.
TEST_F(PanelTest, AColumnLabelOpensItsOptionsAndTheLaterChoiceSwitchesTheColumn)
{
    ASSERT_TRUE(BuildPanel()) << mBuilder->GetLastError();
    std::vector<std::vector<std::string>> menus;
    std::vector<juce::Component*> targets;
    PresetScreenSeams::MenuDone pending;
    PresetScreenSeams::Get().showMenu = [&](const juce::PopupMenu& menu, juce::Component* target,
                                            PresetScreenSeams::MenuDone done) {
        std::vector<std::string> items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            std::string item = it.getItem().isTicked ? "+" : "";
            item += it.getItem().text.toStdString();
            items.push_back(item);
        }
        menus.push_back(items);
        targets.push_back(target);
        pending = std::move(done);
    };
    Button* label = Header()->GetColumns().at(1).optionButton;
    ASSERT_NE(label, nullptr);
    const auto click = [&] { Header()->onSmartComponentClicked(label, WidgetTest::MouseAt(*label, 2.0f, 2.0f)); };

    click();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"+Type", "Designer", "Bank"}));
    EXPECT_EQ(targets[0], label);
    EXPECT_EQ(mController->GetSecondarySortKey(), kSortType) << "nothing changes before the answer";
    pending(0); // dismissed
    EXPECT_EQ(Header()->GetColumns()[1].chosenOption, 0);
    EXPECT_EQ(mController->GetSecondarySortKey(), kSortType);

    click();
    pending(2); // "Designer"
    EXPECT_EQ(Header()->GetColumns()[1].chosenOption, 1);
    EXPECT_EQ(mController->GetSecondarySortKey(), kSortDesigner);
    EXPECT_EQ(List()->GetRowStore().GetCellText(0, 1), mController->GetResultRows()[0].id.mSoundDesigner);
    click();
    EXPECT_EQ(menus.back(), (std::vector<std::string>{"Type", "+Designer", "Bank"}));
    pending(9); // no such item
    EXPECT_EQ(Header()->GetColumns()[1].chosenOption, 1);

    // An answer after the header is gone is dropped.
    click();
    mBuilder.reset();
    mRoot.RemoveSmartChild("PresetBrowser");
    pending(1);
    PresetScreenSeams::Get() = PresetScreenSeams::Defaults();
}

TEST_F(PanelTest, ColumnTypesBecomeHeaderOptions)
{
    const std::pair<std::int32_t, std::int64_t> table[] = {{kSortName, 1},     {kSortType, 0},       {kSortFeatured, 0},
                                                           {kSortDesigner, 1}, {kSortBank, 2},       {kSortInstrument, 3},
                                                           {kSortNone, 0},     {42, 0}};
    for (const auto& [type, option] : table)
        EXPECT_EQ(PresetBrowser::OptionOfColumnType(type), option) << type;
}

} // namespace
