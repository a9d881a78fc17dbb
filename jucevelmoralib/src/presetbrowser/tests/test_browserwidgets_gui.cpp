// The result list's own behaviour (favourite column, playlist cross, dragging, drops, a list
// without width), the header's texts, the label shortening and editing of the editable
// button, the drop target and the combo box.

#include "browserpaneltestsupport.h"

#include "jucevelmoralib/src/presetbrowser/screens/browsercombobox.h"
#include "jucevelmoralib/src/presetbrowser/screens/droppresetcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/editablebutton.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"

#include <gmock/gmock.h>

namespace {

using namespace BrowserPanelTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using SourceDetails = juce::DragAndDropTarget::SourceDetails;

// One look shared by the lists and the header in these tests. The paired fields, both global
// colours and both title sizes, get equal values.
BrowserListStyle Style()
{
    BrowserListStyle style;
    style.listBackground = juce::Colour(0xFF15191D);
    style.globalColour1 = style.globalColour2 = juce::Colour(0xFFD7E0E6);
    style.infoBackground = juce::Colour(0xFF262B30);
    style.fontName = "Roboto-Regular.ttf";
    style.titleFontSize1 = style.titleFontSize2 = 18.0f;
    style.textFontSize = 15.0f;
    style.scrollbarWidth = 12.0f;
    style.lineHeight = 28.0f;
    style.special1 = juce::Colour(0xFFFFFFFF);
    style.special2 = juce::Colour(0xFF4FC3F7);
    style.special3 = juce::Colour(0xFF1F5F86);
    style.special4 = juce::Colour(0xFF232A31);
    style.greyText = juce::Colour(0xFF7D8A94);
    return style;
}

// Somewhere to start drags from.
struct DragHolder : juce::Component, juce::DragAndDropContainer
{
};

// Turns the callbacks of both listener interfaces into text lines in one log, so a single
// ElementsAre checks which calls came, with what values, and in which order across the two
// interfaces.
struct Recorder : ResultList::IListener, PresetBrowserResultList::IListener
{
    void OnRowActivated(int row, bool single) override
    {
        log.push_back("activated " + std::to_string(row) + (single ? " single" : " double"));
    }
    void OnDeleteRequested(const std::vector<int>& rows) override
    {
        log.push_back("removed " + ResultListTest::Recorder::Join(rows));
    }
    // The target row comes first in the parameters but last in the log: "moved 1->3" is a call
    // with target 3 and source 1. " swap" is added when the target slot was occupied.
    void OnRowMoved(int target, int source, bool occupied) override
    {
        log.push_back("moved " + std::to_string(source) + "->" + std::to_string(target) + (occupied ? " swap" : ""));
    }
    void OnFavouriteToggled(int row, const SBrowserRow& after) override
    {
        log.push_back("favourite " + std::to_string(row) + (after.favourite ? " on" : " off"));
    }
    std::vector<std::string> log;
};

// Owns a list inside a drag container and drives it by calling its mouse, timer and drop handlers
// directly. What comes out is checked through mRecorder for callbacks and mSignals for drag
// signals.
class ListTest : public WidgetTest::WidgetFixture
{
protected:
    // Builds the list in the order the tests rely on: bounds before rows, and RowsChanged after
    // SetRows. The listener and the signal recorders are attached last, so the logs hold what a
    // test does after the setup.
    void Make(int count, int width = 560)
    {
        mList = std::make_unique<PresetBrowserResultList>("PRL Body", Style());
        std::vector<SBrowserRow> rows;
        // Types cycle through three values, and the fourth field is true for rows 1, 5, 9 and so
        // on. Rows 2 and 3, which the favourite test clicks, have it false.
        for (int i = 0; i < count; ++i)
            rows.push_back({"Preset " + std::to_string(i), "Type " + std::to_string(i % 3), false, i % 4 == 1, false});
        mList->setBounds(0, 0, width, 100);
        mList->UpdateAfterChildrenLoading();
        mList->SetRows(rows);
        mList->RowsChanged();
        mList->AddListener(&mRecorder);
        mHolder.setSize(width + 10, 2000);
        mHolder.addAndMakeVisible(*mList);
        WidgetTest::Record(*mList, "StartDraggingPreset", mSignals);
        WidgetTest::Record(*mList, "StartDraggingPresetList", mSignals);
        // Moves the hand-driven clock on, so the first click of a test is well apart from the
        // setup.
        mClock.Advance(1000);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so mSignals and mRecorder would go before mList,
        // which still refers to them. Resetting the list here ends it while the recorders and the
        // holder are alive.
        mList.reset();
        WidgetFixture::TearDown();
    }
    // A click at x on the vertical middle of a row: with a row height of 28, row 3 is hit at y =
    // 98. The release alone is sent, without a mouseDown.
    void ClickAt(int x, int row)
    {
        const int h = mList->GetRowHeight();
        mList->mouseUp(WidgetTest::MouseAt(*mList, static_cast<float>(x), static_cast<float>(row * h + h / 2)));
        // The click is reported from this timer, so it is fired by hand instead of waiting for the
        // message loop. The clock then moves on 1000, which keeps the next ClickAt from pairing
        // with this one as a double click.
        mList->timerCallback(ResultList::kClickTimer);
        mClock.Advance(1000);
    }
    // Sends one mouseDrag whose event also carries the press point, at x 40 in the middle of the
    // row. The distance is purely vertical, so it can be compared directly with the drag
    // threshold.
    void DragRow(int row, int distance)
    {
        const int h = mList->GetRowHeight();
        const juce::Point<float> down(40.0f, static_cast<float>(row * h + h / 2));
        mList->mouseDrag(WidgetTest::MouseFrom(*mList, down, down.translated(0.0f, static_cast<float>(distance))));
    }
    // Drag details as if the list's own rows hover over it at height y, in the list's coordinates.
    // Both the description and the source component have to match for the list to take them.
    SourceDetails Over(int y) { return SourceDetails(PresetBrowserResultList::kDragDescription, mList.get(), {40, y}); }

    ResultListTest::HandClock mClock;
    DragHolder mHolder;
    std::unique_ptr<PresetBrowserResultList> mList;
    Recorder mRecorder;
    std::vector<std::string> mSignals;
};

TEST_F(ListTest, TheFavouriteColumnStartsOnePixelRightOfItsEdge)
{
    Make(6);
    const int s = mList->GetFavouriteColumnX();
    const int w = mList->getWidth();
    const int h = mList->GetRowHeight();
    // The edge is worked out in float and truncated once at the end. With a row height of 28 the
    // column takes 27.16 pixels, so a right limit of 550 gives 522.84 and an edge at 522.
    EXPECT_EQ(s, static_cast<int>(static_cast<float>(w - mList->GetMargin()) - static_cast<float>(h) * 0.97f));
    // The edge pixel itself still belongs to the row, so this click selects row 2. That selection
    // is what the star click on row 3 must leave alone.
    ClickAt(s, 2);
    EXPECT_THAT(mRecorder.log, ElementsAre("activated 2 single"));
    mRecorder.log.clear();
    ClickAt(s + 1, 3);
    EXPECT_THAT(mRecorder.log, ElementsAre("favourite 3 on"));
    EXPECT_TRUE(mList->GetRows()[3].favourite);
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{2}) << "the star leaves the selection";
    // In the store view there is no star: the same click selects.
    mRecorder.log.clear();
    // The view changes what the same pixel means; the rows and their favourite flags stay as they
    // are.
    mList->SetStoreView(true);
    ClickAt(s + 1, 3);
    EXPECT_THAT(mRecorder.log, ElementsAre("activated 3 single"));
}

TEST_F(ListTest, ThePlaylistCrossEmptiesTheSlot)
{
    Make(5);
    mList->SetPlaylistView(true);
    const int h = mList->GetRowHeight();
    // The cross fills a square as wide as the row is high at the right end, so this x lies just
    // inside its left edge.
    ClickAt(mList->getWidth() - h + 1, 1);
    EXPECT_THAT(mRecorder.log, ElementsAre("removed {1}"));
    EXPECT_EQ(mList->GetRows()[1].name, "");
    // Removing clears the row in place and keeps the slot count, so the rows behind it keep their
    // indices.
    EXPECT_EQ(mList->GetRows().size(), 5u);
}

TEST_F(ListTest, ADragStartsBeyondSixPixels)
{
    Make(8);
    // Six pixels is the last distance that still counts as a press; neither a signal nor the
    // dragging state may appear yet.
    DragRow(0, 6);
    EXPECT_TRUE(mSignals.empty());
    EXPECT_FALSE(mList->IsDragging());
    DragRow(0, 7);
    EXPECT_TRUE(mList->IsDragging());
    // The list signal carries the number of dragged rows and comes first. The second signal
    // belongs to the drag of a single row: the 300-row drag in the next test does not send it.
    EXPECT_THAT(mSignals, ElementsAre("StartDraggingPresetList(1)", "StartDraggingPreset(0)"));
    // No row was selected beforehand, so the pressed row itself becomes the dragged one.
    EXPECT_THAT(mList->GetDraggedRows(), ElementsAre(0u));
    // The release that ends the drag is no click.
    mList->mouseUp(WidgetTest::MouseAt(*mList, 40.0f, 10.0f));
    // Fired by hand so that a click wrongly left pending by the release would show up in the log.
    mList->timerCallback(ResultList::kClickTimer);
    EXPECT_TRUE(mRecorder.log.empty());
    EXPECT_FALSE(mList->IsDragging());
}

TEST_F(ListTest, TheDragImageStaysSmallHoweverManyRowsAreDragged)
{
    Make(300);
    std::vector<int> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(i);
    mList->SetSelectedRows(all);
    const int h = mList->GetRowHeight();
    DragRow(250, 10);
    ASSERT_EQ(mList->GetDraggedRows().size(), 300u);
    EXPECT_THAT(mSignals, ElementsAre("StartDraggingPresetList(300)"));
    juce::Point<int> offset;
    const juce::Image image = mList->CreateDragImage({40, 250 * h + 3}, offset);
    // The height is capped at a fixed number of rows; 300 full rows would make an image thousands
    // of pixels high.
    EXPECT_EQ(image.getHeight(), PresetBrowserResultList::kMaxDragImageRows * h);
    // A margin of 5 percent is truncated first and then taken off both sides: at width 560 that is
    // 28 on each side, leaving 504.
    EXPECT_EQ(image.getWidth(), mList->getWidth() - 2 * static_cast<int>(mList->getWidth() * 0.05f));
    // The pointer stays on the image.
    EXPECT_EQ(offset, juce::Point<int>(-40, h / 2 - h * PresetBrowserResultList::kMaxDragImageRows));
    // Two rows: the press row's place among them.
    mList->SetSelectedRows({2, 4});
    // Ends the 300-row drag, so that the next DragRow starts a new one and picks up the selection
    // of rows 2 and 4.
    mList->mouseUp(WidgetTest::MouseAt(*mList, 40.0f, 10.0f));
    DragRow(4, 10);
    ASSERT_THAT(mList->GetDraggedRows(), ElementsAre(2u, 4u));
    const juce::Image two = mList->CreateDragImage({40, 4 * h + 3}, offset);
    EXPECT_EQ(two.getHeight(), 2 * h);
    // The offset is the pointer's place in the image, negated. Row 4 is the second of two image
    // rows, so with a row height of 28 its middle is at 42 and the offset is 14 - 56 = -42. The 3
    // pixels within the row do not count.
    EXPECT_EQ(offset, juce::Point<int>(-40, h / 2 - 2 * h));
    WidgetTest::SaveReference(two, "result_list_drag_image.png");
}

TEST_F(ListTest, PlaylistDropsMoveSwapAndStayInside)
{
    Make(5);
    mList->SetPlaylistView(true);
    std::vector<SBrowserRow> rows = mList->GetRows();
    // A default-built row is an empty slot. The rows are edited in a local vector, so they have to
    // be handed back with SetRows and announced with RowsChanged.
    rows[3] = SBrowserRow{};
    mList->SetRows(rows);
    mList->RowsChanged();
    const int h = mList->GetRowHeight();
    DragRow(1, 10);
    ASSERT_TRUE(mList->isInterestedInDragSource(Over(0)));
    // Onto the empty slot 3: a move, the origin emptied.
    mList->itemDragMove(Over(3 * h + 2));
    // Hovering already changes what the list shows, before anything is dropped: the focus follows
    // the target and the origin is drawn with what it would receive.
    EXPECT_EQ(mList->GetFocusedRow(), 3);
    EXPECT_EQ(mList->GetRows()[1].name, "") << "the origin previews the empty slot";
    mList->itemDropped(Over(3 * h + 2));
    // A move onto an empty slot is reported as two steps, first the move and then the removal at
    // the origin. A swap, further down, is reported by the move alone, since no slot becomes
    // empty.
    EXPECT_THAT(mRecorder.log, ElementsAre("moved 1->3", "removed {1}"));
    EXPECT_EQ(mList->GetRows()[3].name, "Preset 1");
    // Into the spare row below the last: a drop on the last row, a swap.
    mRecorder.log.clear();
    // Ends the finished drag before row 0 is picked up; otherwise its state would carry over into
    // the second drop.
    mList->mouseUp(WidgetTest::MouseAt(*mList, 40.0f, 10.0f));
    DragRow(0, 10);
    // With five rows the valid indices are 0 to 4. At a row height of 28 this y is 143, which
    // divides to 5 and has to be held at 4, the occupied last slot.
    mList->itemDragMove(Over(5 * h + 3));
    mList->itemDropped(Over(5 * h + 3));
    EXPECT_THAT(mRecorder.log, ElementsAre("moved 0->4 swap"));
    EXPECT_EQ(mList->GetRows()[4].name, "Preset 0");
    EXPECT_EQ(mList->GetRows()[0].name, "Preset 4");
    // Outside the playlist view the list refuses its own rows.
    mList->SetPlaylistView(false);
    EXPECT_FALSE(mList->isInterestedInDragSource(Over(0)));
}

// A list without width: its row height still divides every hit test.
TEST_F(ListTest, AListWithoutWidthTakesClicksDragsAndDrops)
{
    // The drag starts at normal width and the width is taken away while it is under way, so the
    // later drop meets rows laid out for a list of width 0.
    Make(5);
    mList->SetPlaylistView(true);
    DragRow(1, 10);
    ASSERT_EQ(mList->GetDraggedRows().size(), 1u);
    mList->setSize(0, mList->getHeight());
    mList->RowsChanged();
    // The height follows the width but stops at 1, so a hit test such as y 30 divides by 1 and not
    // by zero. It then gives row 30, which must still be kept within the five rows.
    EXPECT_EQ(mList->GetRowHeight(), 1);
    mList->itemDragMove(Over(30));
    mList->itemDropped(Over(30));
    juce::Point<int> offset;
    // Taking the margins off a width of 0 would leave an image of width 0, so at least one pixel
    // is asked for.
    EXPECT_GE(mList->CreateDragImage({0, 30}, offset).getWidth(), 1);
    mList->mouseUp(WidgetTest::MouseAt(*mList, 0.0f, 2.0f));
    // From here on there is nothing to compare; the calls just have to come back without a crash,
    // at a row height of 1.
    ClickAt(0, 2);
    DragRow(2, 10);
    // The Graphics and its image are temporaries that live until paint returns.
    mList->paint(*std::make_unique<juce::Graphics>(juce::Image(juce::Image::ARGB, 10, 10, true)));
}

// Names in Chinese, Japanese and Korean draw with a system family that has them, not as the
// text font's boxes: no row's name is drawn as the last row's, whose characters no font has.
TEST_F(ListTest, NamesInScriptsTheTextFontLacksDrawTheirCharacters)
{
    Make(0);
    // The names are UTF-8 bytes. The blank after the last escape matters: a hex digit directly
    // behind it would be read as part of the escape.
    const std::vector<std::string> names = {"\xe6\xbc\xa2\xe5\xad\x97 Pad", "\xe3\x81\x8b\xe3\x81\xaa Pad",
                                            "\xed\x95\x9c\xea\xb8\x80 Pad", "\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd Pad"};
    std::vector<SBrowserRow> rows;
    for (const std::string& name : names)
        rows.push_back({name, "Pad", false, false, false});
    mList->SetRows(rows);
    mList->RowsChanged();
    const juce::Image image = GuiTest::PaintToImage(*mList);
    WidgetTest::SaveReference(image, "result_list_cjk_names.png");
    const int h = mList->GetRowHeight();
    // The first two characters of each name, where the rows differ only by their script.
    auto glyphs = [&](int row) {
        // A crop two row heights wide from the left end of the row, which leaves out the type
        // column.
        return image.getClippedImage({0, row * h, h * 2, h}).createCopy();
    };
    // Stops at the first differing pixel. The loops run over the size of a, so both images must be
    // equally large, as two crops of the same size are.
    auto same = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    for (int row = 0; row < 3; ++row)
    {
        // Row 3 serves as the sample of how missing characters look; the other three rows are each
        // compared with it.
        EXPECT_FALSE(same(glyphs(row), glyphs(3))) << names[static_cast<size_t>(row)] << " draws as boxes";
    }
}

TEST(HeaderTexts, CountTextAndSecondColumnOptions)
{
    PresetBrowserResultListHeader header("PRL Header", Style(), kHalxInstrumentIndex);
    // Zero takes the plural, and the singular is used for exactly 1.
    const std::pair<int, const char*> counts[] = {{0, "0 presets"}, {1, "1 preset"}, {2, "2 presets"}, {52, "52 presets"}};
    for (const auto& [count, text] : counts)
    {
        header.SetResultCount(count);
        EXPECT_EQ(header.GetInfoText(), text);
    }
    EXPECT_EQ(header.GetColumns()[0].label, "Featured");
    EXPECT_EQ(header.GetColumns()[1].label, "Type");
    // The choices depend on the instrument: all four for index 1, just the first two for 30, and
    // three for the instrument this header was made for.
    EXPECT_THAT(PresetBrowserResultListHeader::SecondColumnOptions(1), ElementsAre("Type", "Designer", "Bank", "Instrument"));
    EXPECT_THAT(PresetBrowserResultListHeader::SecondColumnOptions(30), ElementsAre("Type", "Designer"));
    EXPECT_THAT(PresetBrowserResultListHeader::SecondColumnOptions(kHalxInstrumentIndex),
                ElementsAre("Type", "Designer", "Bank"));
    header.SetPlaylistView(true, "Live");
    // In the playlist view the playlist's name holds the info text, so a new count must not
    // replace it.
    header.SetResultCount(3);
    EXPECT_EQ(header.GetInfoText(), "Live");
    header.SetPlaylistView(false, "");
    // The count is set again after leaving the view, and the text returns to the counted form.
    header.SetResultCount(3);
    EXPECT_EQ(header.GetInfoText(), "3 presets");
}

// A label longer than its limit is shortened to at most the limit, never grown.
TEST(EditableButtonText, ShortensOnlyLongTextsAndNeverBeyondTheLimit)
{
    // The dots take 3 of the limit and the rest is split, with the odd character going to the
    // front: limit 12 leaves 9, so 5 in front and 4 behind; limit 4 leaves 1 and no tail. Limits
    // of 3 or less cut without dots, and 0 or a negative limit means no shortening.
    const struct
    {
        const char* text;
        int limit;
        const char* shown;
    } table[] = {
        {"abcdefghijklmnopqrst", 12, "abcde...qrst"},
        {"abcdefghijklm", 12, "abcde...jklm"},
        {"abcdefghijklmn", 12, "abcde...klmn"},
        {"abcdefghijkl", 12, "abcdefghijkl"},
        {"abcdefgh", 0, "abcdefgh"},
        {"abcdefgh", -3, "abcdefgh"},
        {"abcdefgh", 4, "a..."},
        {"abcdefgh", 5, "a...h"},
        {"abcdefgh", 3, "abc"},
        {"abcdefgh", 1, "a"},
        {"", 2, ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(ShortenForDisplay(row.text, row.limit), row.shown) << row.text << " " << row.limit;
    const std::string long40(40, 'x');
    // Starts at 1 because limit 0 means no limit, where the size check below would not hold. All
    // lengths from 0 to 40 are tried with each limit, so every case around the dots is met.
    for (int limit = 1; limit <= 40; ++limit)
        for (size_t length = 0; length <= long40.size(); ++length)
        {
            const std::string shown = ShortenForDisplay(long40.substr(0, length), limit);
            EXPECT_LE(shown.size(), static_cast<size_t>(limit)) << length << " " << limit;
            if (length <= static_cast<size_t>(limit))
                EXPECT_EQ(shown.size(), length);
        }
}

class EditableButtonTest : public WidgetTest::WidgetFixture
{
};

TEST_F(EditableButtonTest, ReturnWritesTheTextEscapeKeepsIt)
{
    EditableButton button("Item", true);
    button.setBounds(0, 0, 200, 30);
    button.SetEditable(true);
    button.SetMaxDisplayLength(12);
    button.SetText("abcdefghijklmnopqrst");
    EXPECT_EQ(button.GetShownText(), "abcde...qrst");
    // Shortening concerns the shown text alone; the full text is kept and is what editing works
    // on.
    EXPECT_EQ(button.GetText(), "abcdefghijklmnopqrst");
    button.StartEditing();
    ASSERT_NE(button.GetEditor(), nullptr);
    EXPECT_TRUE(button.IsEditing());
    EXPECT_EQ(button.GetEditor()->GetName(), "Item_textEditor");
    juce::TextEditor& editor = button.GetEditor()->GetTextEditor();
    // At most 32 characters of the name set.
    editor.setText("");
    // insertTextAtCaret goes through the editor's input limits, which setText does not. The editor
    // is emptied first, so the whole length is available and the 42 characters are cut to 32.
    editor.insertTextAtCaret(juce::String(std::string(40, 'a')) + "%*");
    EXPECT_EQ(editor.getText().length(), 32);
    editor.setText("Warm Pad");
    // Chooses the state the button takes once editing ends with Return; it is checked below.
    button.SetStateAfterEdit(true);
    button.textEditorReturnKeyPressed(editor);
    EXPECT_EQ(button.GetText(), "Warm Pad");
    EXPECT_FALSE(button.IsEditing());
    EXPECT_TRUE(button.GetState());
    // Return with an empty editor empties the text.
    button.StartEditing();
    // The reference taken during the first edit is used again, so the button has to keep the same
    // editor from one edit to the next.
    editor.setText("");
    button.textEditorReturnKeyPressed(editor);
    EXPECT_EQ(button.GetText(), "");
    // Escape leaves the text and switches the button off.
    button.SetText("Keep");
    button.StartEditing();
    editor.setText("Changed");
    // The key handlers are called directly, so no keyboard focus is needed. The state was on after
    // Return, which makes the switch to off visible.
    button.textEditorEscapeKeyPressed(editor);
    EXPECT_EQ(button.GetText(), "Keep");
    EXPECT_FALSE(button.GetState());
    EXPECT_FALSE(button.IsEditing());
}

// At a GUI size smaller than the one the font was given at, the editor writes at the height the
// label is drawn at, inside the row.
TEST_F(EditableButtonTest, TheEditorWritesAtTheSizeTheLabelIsDrawnAt)
{
    EditableButton button("Item", true);
    button.setBounds(0, 0, 400, 60);
    button.SetFont(juce::Font(40.0f));
    button.SetEditable(true);
    // The font was given at twice this size. An editor that took over the 40 unscaled would be
    // taller than the 30 pixel row and fail the checks below.
    button.setBounds(0, 0, 200, 30);
    button.StartEditing();
    ASSERT_NE(button.GetEditor(), nullptr);
    const float drawn = button.GetScaledFont().getHeight();
    const float written = button.GetEditor()->GetTextEditor().getFont().getHeight();
    EXPECT_NEAR(written, drawn, 0.5f);
    EXPECT_LT(written, 30.0f) << "the text is taller than its row";
    // The editor is still open here, so a resize has to give it a new font along with the label.
    button.setBounds(0, 0, 400, 60);
    EXPECT_NEAR(button.GetEditor()->GetTextEditor().getFont().getHeight(), button.GetScaledFont().getHeight(), 0.5f);
}

TEST_F(EditableButtonTest, ADragEndsWithoutTogglingAndAClickOpensTheEditor)
{
    // A JUCE drag needs a DragAndDropContainer among the parents of the dragged component. The
    // holder is declared first so that it outlives the button.
    DragHolder holder;
    holder.setSize(300, 100);
    EditableButton button("Item", true);
    button.setBounds(0, 0, 200, 30);
    holder.addAndMakeVisible(button);
    button.SetDraggable(true);
    button.SetDragDescription("DRAG_PLAYLIST");
    button.SetEditable(true);
    // No real pointer is over the button in a test, so the hover state is forced. It is set again
    // before the click below.
    button.SetForcedHover(true);
    // The press point is 20 pixels to the left, far enough for a drag, so the release that follows
    // must neither toggle the button nor open the editor.
    button.mouseDrag(WidgetTest::MouseFrom(button, {10.0f, 10.0f}, {30.0f, 12.0f}));
    button.mouseUp(WidgetTest::MouseAt(button, 30.0f, 12.0f));
    EXPECT_FALSE(button.GetState());
    EXPECT_FALSE(button.IsEditing());
    // A plain click toggles and, editable, opens the editor over the label.
    button.SetForcedHover(true);
    button.mouseDown(WidgetTest::MouseAt(button, 10.0f, 10.0f));
    button.mouseUp(WidgetTest::MouseAt(button, 10.0f, 10.0f));
    EXPECT_TRUE(button.GetState());
    ASSERT_TRUE(button.IsEditing());
    EXPECT_EQ(button.GetEditor()->getBounds(), juce::Rectangle<int>(0, 0, 200, 30));
    EXPECT_EQ(button.GetEditor()->getParentComponent(), &button) << "the editor shows over the label";
    // Withdrawing the permission to edit also closes an editor that is open at that moment.
    button.SetEditable(false);
    EXPECT_FALSE(button.IsEditing());
}

TEST_F(EditableButtonTest, ActionButtonsAndExtraTextShowWhileThePointerIsOver)
{
    EditableButton button("Item", true);
    button.setBounds(0, 0, 200, 40);
    button.SetText("Warm Pads");
    const juce::Colour off(0xff20262c), on(0xff1f5f86);
    button.SetStateBackgroundColours(off, on);
    button.SetStateTextColours(juce::Colour(0xffd7e0e6), juce::Colours::white);
    // Ownership passes in with the unique_ptr, and the returned pointer is a plain view of the
    // stored button. There is room for two; a third is turned down with nullptr.
    Button* first = button.ConfigureActionButton(std::make_unique<Button>("Item delete", false), "x");
    Button* second = button.ConfigureActionButton(std::make_unique<Button>("Item edit", false), "e");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(button.ConfigureActionButton(std::make_unique<Button>("Item third", false), "t"), nullptr);
    EXPECT_EQ(first->getParentComponent(), &button);
    EXPECT_FALSE(first->isVisible());
    button.ShowOptionalText("12");
    SmartComponent* extra = button.GetOptionalText();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetName(), "Item_optionalText");
    EXPECT_EQ(extra->GetText(), "12");
    ASSERT_NE(button.GetOptionalTextFlasher(), nullptr);
    EXPECT_TRUE(button.GetOptionalTextFlasher()->isTimerRunning());
    // The flasher keeps its entries by component, so the text must be registered exactly once.
    EXPECT_EQ(button.GetOptionalTextFlasher()->GetEntries().count(extra), 1u);
    button.ShowOptionalText("34");
    EXPECT_EQ(button.GetOptionalText(), extra) << "only the first call shows a text";
    EXPECT_EQ(extra->GetText(), "12");
    // Height 40: action buttons of 30 with margins of 5 from the right, the text left of them.
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(165, 5, 30, 30));
    EXPECT_EQ(second->getBounds(), juce::Rectangle<int>(130, 5, 30, 30));
    EXPECT_EQ(extra->getBounds(), juce::Rectangle<int>(60, 5, 60, 30));

    struct Case
    {
        const char* what;
        bool state;
        bool entered;
        juce::Colour background;
        bool actionsShown;
    };
    // The cases run in order on one button, each setting the state before the pointer moves. The
    // hover colour appears just when the button is off; when on, its colour wins, while the action
    // buttons follow the pointer in both states.
    for (const Case& c : {Case{"entered, off: the hover colour", false, true, button.GetHoverColour(), true},
                          Case{"left, off: the off colour", false, false, off, false},
                          Case{"entered, on: the on colour", true, true, on, true},
                          Case{"left, on: the on colour", true, false, on, false}})
    {
        button.SetState(c.state);
        // Over a child counts as over the button.
        button.NoteMouse(c.entered, WidgetTest::MouseAt(*second, 2.0f, 2.0f));
        // A noted enter or leave stays pending until it is flushed; without this the checks would
        // see the previous case.
        button.FlushPendingReport();
        EXPECT_EQ(button.GetBackgroundColour(), c.background) << c.what;
        EXPECT_EQ(first->isVisible(), c.actionsShown) << c.what;
        EXPECT_EQ(second->isVisible(), c.actionsShown) << c.what;
    }
    button.SetState(false);
    button.NoteMouse(true, WidgetTest::MouseAt(button, 2.0f, 2.0f));
    button.FlushPendingReport();
    WidgetTest::SaveReference(GuiTest::PaintToImage(button), "editable_button_hover.png");
}

TEST(DropTargetFlash, AlphaFadesInTenSteps)
{
    const juce::Colour opaque(0xFF4FC3F7);
    EXPECT_EQ(DropPresetComponent::FlashAlpha(opaque, 10), 255);
    // The step is a tenth of the colour's alpha, scaled by 255.996 and truncated: 0.6 gives 153.6
    // and so 153, 0.1 gives 25, and the full step gives 255. A transparent colour stays at 0 at
    // any step.
    EXPECT_EQ(DropPresetComponent::FlashAlpha(opaque, 6), 153);
    EXPECT_EQ(DropPresetComponent::FlashAlpha(opaque, 1), static_cast<int>(0.1 * 255.996));
    EXPECT_EQ(DropPresetComponent::FlashAlpha(opaque, 0), 0);
    EXPECT_EQ(DropPresetComponent::FlashAlpha(opaque.withAlpha(static_cast<juce::uint8>(0)), 10), 0);

    DropPresetComponent target("Slot", nullptr, 2, false, opaque);
    // The target stands for slot 2, so value 1 leaves its timer idle, while 0 starts the flash.
    target.StartDraggingPreset(1);
    EXPECT_FALSE(target.isTimerRunning()) << "a host multi goes to slot 0 only";
    target.StartDraggingPreset(0);
    ASSERT_TRUE(target.isTimerRunning());
    std::vector<int> alphas;
    // The first tick shows step 10 and the tenth shows step 1. The two extra ticks check that the
    // fade ends there, without reaching 0 or starting over.
    for (int i = 0; i < 12; ++i)
    {
        target.timerCallback();
        alphas.push_back(target.GetBackgroundColour().getAlpha());
    }
    EXPECT_EQ(alphas[0], 255);
    EXPECT_EQ(alphas[4], 153);
    EXPECT_EQ(alphas[9], static_cast<int>(0.1 * 255.996));
    EXPECT_EQ(alphas[11], alphas[9]) << "stays at the last step";
    EXPECT_FALSE(target.isTimerRunning());
}

// On the panel: dragging a result row onto slot targets, and the combo boxes.
class PanelWidgetTest : public PanelFixture
{
protected:
    // Adds slot targets, a drag-only target and a combo box to the panel. On failure it returns
    // false with the holder untouched, and the caller prints the builder's last error.
    bool BuildWithExtras()
    {
        // The first target has no slot attribute and is expected to act as slot 0.
        const std::string extra = R"(
      <droppresetcomponent title="Slot 0" x="620" y="140" w="300" h="60" bg-color="ff262b30" fg_drag_color="ff4fc3f7"/>
      <droppresetcomponent title="Slot 2" x="620" y="210" w="300" h="60" bg-color="ff262b30" slot="2"
                           fg_drag_color="ff4fc3f7"/>
      <droppresetcomponent title="Drag only" x="620" y="280" w="300" h="60" drag_only="1"/>
      <browsercombobox title="Preset Pack Selector" x="620" y="360" w="300" h="36" item-type="Packs">
        <textbox title="Pack text" x="0" y="0" w="264" h="36" font="Roboto-Regular.ttf" fontsize="15"
                 text-color="ffd7e0e6" bg-color="ff111417" editable="1"/>
        <button title="Pack button" x="264" y="0" w="36" h="36" text="v" monostable="1"/>
      </browsercombobox>)";
        const bool built = BuildPanel(extra);
        if (built)
        {
            mHolder.setSize(960, 640);
            // Dragging needs a container above the list, so the panel's root is placed in the
            // holder. This links the component without passing its ownership.
            mHolder.addAndMakeVisible(mRoot);
        }
        return built;
    }
    template <class T>
    T* Find(const std::string& name)
    {
        // Gives nullptr both for an unknown name and for a component of another type, so callers
        // check the result before use.
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    // Selects the rows and then drags from the first one given, by 12 pixels, which is beyond the
    // threshold of six. The vector must not be empty, because front() is read.
    void DragRows(std::vector<int> rows)
    {
        PresetBrowserResultList* list = List();
        list->SetSelectedRows(rows);
        const int h = list->GetRowHeight();
        const juce::Point<float> down(40.0f, static_cast<float>(rows.front() * h + h / 2));
        list->mouseDrag(WidgetTest::MouseFrom(*list, down, down.translated(0.0f, 12.0f)));
    }
    SourceDetails FromList() { return SourceDetails(PresetBrowserResultList::kDragDescription, List(), {5, 5}); }

    DragHolder mHolder;
};

TEST_F(PanelWidgetTest, ADroppedRowAsksToLoadItsFileIntoTheSlot)
{
    ASSERT_TRUE(BuildWithExtras()) << mBuilder->GetLastError();
    auto* slot0 = Find<DropPresetComponent>("Slot 0");
    auto* slot2 = Find<DropPresetComponent>("Slot 2");
    auto* dragOnly = Find<DropPresetComponent>("Drag only");
    ASSERT_TRUE(slot0 != nullptr && slot2 != nullptr && dragOnly != nullptr);
    EXPECT_EQ(slot2->GetSlot(), 2);
    std::vector<std::string> signals;
    WidgetTest::Record(*dragOnly, "DragEnteredOnDragOnly", signals);
    std::vector<std::pair<std::string, int>> loads;
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(slot0->GetSignal("SlotToLoad", entry));
    // The entry holds the signal as a boost::any, and the cast throws if its type is not exactly
    // this pointer type.
    boost::any_cast<DirovirarizOV::SignalStringInt*>(entry.mValue)->connect(
        [&](const std::string& path, int slot) { loads.emplace_back(path, slot); });

    DragRows({3});
    ASSERT_THAT(List()->GetDraggedRows(), ElementsAre(3u));
    EXPECT_TRUE(slot0->isInterestedInDragSource(FromList()));
    EXPECT_TRUE(slot2->isInterestedInDragSource(FromList()));
    slot0->itemDragEnter(FromList());
    // The drag colour is shown while the row hovers, and the drop brings back the bg-color from
    // the XML.
    EXPECT_EQ(slot0->GetBackgroundColour(), juce::Colour(0xFF4FC3F7));
    slot0->itemDropped(FromList());
    EXPECT_EQ(slot0->GetBackgroundColour(), juce::Colour(0xFF262B30));
    ASSERT_EQ(loads.size(), 1u);
    // The list row and the controller's result row share their index, which is how the dropped row
    // leads to a file path.
    EXPECT_EQ(loads.front().first, mController->GetResultRows()[3].path);
    EXPECT_EQ(loads.front().second, 0);
    // Other descriptions and other sources are not taken.
    EXPECT_FALSE(slot0->isInterestedInDragSource(SourceDetails("DRAG_PLAYLIST", List(), {5, 5})));
    EXPECT_FALSE(slot0->isInterestedInDragSource(SourceDetails(PresetBrowserResultList::kDragDescription, slot2, {5, 5})));

    // Two rows: refused by a slot, reported by the drag-only target.
    List()->mouseUp(WidgetTest::MouseAt(*List(), 40.0f, 10.0f));
    // The earlier drag has been ended by the release above, so this one carries rows 1 and 2 and
    // not row 3.
    DragRows({1, 2});
    EXPECT_FALSE(slot0->isInterestedInDragSource(FromList()));
    EXPECT_TRUE(dragOnly->isInterestedInDragSource(FromList()));
    dragOnly->itemDragEnter(FromList());
    EXPECT_THAT(signals, ElementsAre("DragEnteredOnDragOnly(1)"));
}

TEST_F(PanelWidgetTest, ThePackMenuFillsTheTextAndConfirms)
{
    ASSERT_TRUE(BuildWithExtras()) << mBuilder->GetLastError();
    auto* combo = Find<BrowserCombobox>("Preset Pack Selector");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetKind(), BrowserCombobox::kPacks);
    ASSERT_NE(combo->GetTextBox(), nullptr);
    ASSERT_NE(combo->GetButton(), nullptr);
    mController->SetSoundDesignMode(true); // every pack, factory ones included
    // Records the validations alone; clicks are passed over because the test sends them itself.
    struct Validated : DirovirarizOV::ISmartComponentListener
    {
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
        void onSmartComponentTextValidated(SmartComponent*, bool validated) override { log.push_back(validated); }
        std::vector<bool> log;
    } listener;
    combo->AddSmartComponentListener(&listener);
    int shownItems = 0;
    std::function<void(int)> answer;
    // Takes the place of showing the menu: it notes the item count and keeps the callback, so the
    // test can choose an item later by calling answer.
    combo->SetMenuRunner([&](juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void(int)> done) {
        shownItems = menu.getNumItems();
        answer = std::move(done);
    });
    // Calls the combo box as the listener of its own button, which is the path a real click on the
    // arrow takes.
    combo->onSmartComponentClicked(combo->GetButton(), WidgetTest::MouseAt(*combo, 1, 1));
    const std::vector<std::string> packs = combo->GetItems();
    ASSERT_GE(packs.size(), 3u);
    EXPECT_EQ(shownItems, static_cast<int>(packs.size()));
    // Zero is the result of a menu closed without a choice; it must change neither the text nor
    // notify the listener.
    answer(0);
    EXPECT_EQ(combo->GetComboText(), "");
    EXPECT_TRUE(listener.log.empty());
    combo->onSmartComponentClicked(combo->GetButton(), WidgetTest::MouseAt(*combo, 1, 1));
    // Item ids start at 1 because 0 is taken by the dismissed menu, so answer 3 is index 2. This
    // is why at least three packs are required above.
    answer(3);
    EXPECT_EQ(combo->GetComboText(), packs[2]);
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_THAT(listener.log, ElementsAre(true));
    // Set in code: the index follows a known name, the text box shows it.
    combo->SetText(packs[0]);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(combo->GetComboText(), packs[0]);
    // The listener is a local object and the combo box belongs to the fixture, so it has to be
    // removed before it goes out of scope.
    combo->RemoveSmartComponentListener(&listener);
}

TEST_F(PanelWidgetTest, AComboBoxWithoutTextChildIsRefused)
{
    // The button child is present, so the refusal comes from the absent text box alone.
    EXPECT_FALSE(BuildPanel(R"(<browsercombobox title="Preset Type Selector" x="620" y="360" w="300" h="36"
        item-type="Types"><button title="Type button" x="264" y="0" w="36" h="36"/></browsercombobox>)"));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("TextBox is nullptr"));
}

} // namespace
