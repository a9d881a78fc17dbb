// The result list: deferred single and double clicks with the timer fired by hand, Ctrl and
// Shift selection, arrow keys that wrap, Delete, the visible-row range inside a zoomable view,
// degenerate sizes, painting at two widths and a font that cannot be found.

#include "resultlisttestsupport.h"

#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <gmock/gmock.h>

namespace {

using namespace ResultListTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kCtrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kShift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

class ListTest : public WidgetTest::WidgetFixture
{
protected:
    void Make(int count = 20, int width = 400, const ResultListAttributes& attributes = Attributes())
    {
        FillRows(mRows, count);
        mList = MakeList(&mRows, width, attributes);
        mList->AddListener(&mRecorder);
        WidgetTest::Record(*mList, "ListDoubleClicked", mSignals);
        mClock.Advance(1000); // well past the construction time
    }
    void TearDown() override
    {
        mList.reset();
        WidgetFixture::TearDown();
    }
    void ReleaseAtY(int y, juce::ModifierKeys mods = kLeft) { mList->mouseUp(WidgetTest::MouseAt(*mList, 30.0f, static_cast<float>(y), mods)); }
    void Release(int row, juce::ModifierKeys mods = kLeft)
    {
        const int h = mList->GetRowHeight();
        ReleaseAtY(row * h + h / 2, mods);
    }
    // The deferred click as the timer would apply it; false when no click is pending.
    bool Fire()
    {
        if (!mList->isTimerRunning(ResultList::kClickTimer))
            return false;
        EXPECT_EQ(mList->getTimerInterval(ResultList::kClickTimer), 400);
        mList->timerCallback(ResultList::kClickTimer);
        return true;
    }
    // A click whose timer fires: the next one comes half a second later.
    void Click(int row, juce::ModifierKeys mods = kLeft)
    {
        Release(row, mods);
        EXPECT_TRUE(Fire()) << "row " << row;
        mClock.Advance(500);
    }

    HandClock mClock;
    SRows<SBrowserRow> mRows;
    Recorder mRecorder;
    std::vector<std::string> mSignals;
    std::unique_ptr<ResultList> mList;
};

TEST_F(ListTest, ReleasesWithinTheDelayAreOneDoubleClickOnTheFirstRow)
{
    Make();
    Release(4);
    EXPECT_THAT(mRecorder.log, IsEmpty()); // nothing before the timer fires
    EXPECT_EQ(mList->GetClickedRow(), 4);
    mClock.Advance(300);
    Release(7);
    EXPECT_EQ(mList->GetClickedRow(), 4);
    ASSERT_TRUE(Fire());
    EXPECT_THAT(mRecorder.log, ElementsAre("selection {4}", "activated 4 double"));
    EXPECT_THAT(mSignals, ElementsAre("ListDoubleClicked"));
    EXPECT_THAT(mList->GetSelection(), ElementsAre(4));
    EXPECT_FALSE(mList->isTimerRunning(ResultList::kClickTimer));
    EXPECT_EQ(mList->GetClickedRow(), -1);

    // 500 ms later a release is a single click again.
    mClock.Advance(500);
    mRecorder.log.clear();
    Click(7);
    EXPECT_THAT(mRecorder.log, ElementsAre("selection {7}", "activated 7 single"));
    EXPECT_THAT(mSignals, ElementsAre("ListDoubleClicked"));

    // A double click on a row whose first cell is empty changes nothing but is still signalled.
    mRows.mRows[3].name.clear();
    mRecorder.log.clear();
    Release(3);
    mClock.Advance(100);
    Release(3);
    ASSERT_TRUE(Fire());
    EXPECT_THAT(mRecorder.log, IsEmpty());
    EXPECT_THAT(mList->GetSelection(), ElementsAre(7));
    EXPECT_THAT(mSignals, ElementsAre("ListDoubleClicked", "ListDoubleClicked"));
}

TEST_F(ListTest, CtrlAndShiftClicksKeepTheModifiersOfTheRelease)
{
    // The keys are up when the timer fires 400 ms later (no key is held on this display).
    Make();
    Click(5);
    mRecorder.log.clear();
    Click(2, kCtrl);
    EXPECT_THAT(mList->GetSelection(), ElementsAre(5, 2));
    Click(8, kShift); // from the last selected row, ascending
    EXPECT_THAT(mList->GetSelection(), ElementsAre(2, 3, 4, 5, 6, 7, 8));
    Click(5, kCtrl); // a Ctrl-click on a selected row removes it
    EXPECT_THAT(mList->GetSelection(), ElementsAre(2, 3, 4, 6, 7, 8));
    EXPECT_THAT(mRecorder.log, ElementsAre("selection {5,2}", "selection {2,3,4,5,6,7,8}", "selection {2,3,4,6,7,8}"));

    // Without multi-selection a Ctrl-click is a plain click.
    mList->SetMultiSelectionEnabled(false);
    mRecorder.log.clear();
    Click(9, kCtrl);
    EXPECT_THAT(mRecorder.log, ElementsAre("selection {9}", "activated 9 single"));
}

TEST_F(ListTest, ReleasesOutsideTheRowsAreIgnored)
{
    struct Case
    {
        const char* what;
        int y;
        int row; // -1: ignored
    };
    Make(20);
    const int h = mList->GetRowHeight();
    const std::vector<Case> cases = {
        {"first row", 1, 0},
        {"less than a row above", -(h - 1), 0}, // the division truncates toward zero
        {"a row above", -h, -1},
        {"spare row", 20 * h + 2, -1},
        {"below the spare row", 25 * h, -1},
        {"last row", 19 * h + 1, 19},
    };
    for (const Case& c : cases)
    {
        mRecorder.log.clear();
        ReleaseAtY(c.y);
        EXPECT_EQ(Fire(), c.row >= 0) << c.what;
        if (c.row >= 0)
        {
            EXPECT_THAT(mRecorder.log, ElementsAre("selection {" + std::to_string(c.row) + "}",
                                                   "activated " + std::to_string(c.row) + " single"))
                << c.what;
        }
        mClock.Advance(500);
    }
    // A right click is taken and applied as nothing by the plain list.
    mRecorder.log.clear();
    Click(3, kRight);
    EXPECT_THAT(mRecorder.log, IsEmpty());
}

TEST_F(ListTest, ArrowKeysWrapAndDeleteAsksForTheSelection)
{
    Make(20);
    EXPECT_FALSE(mList->keyPressed(juce::KeyPress(juce::KeyPress::downKey))); // nothing selected
    mList->SetSelectedRows({19});
    EXPECT_TRUE(mList->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_THAT(mList->GetSelection(), ElementsAre(0));
    EXPECT_THAT(mRecorder.log, IsEmpty());
    ASSERT_TRUE(Fire()); // 400 ms after the key the row is activated
    EXPECT_THAT(mRecorder.log, ElementsAre("selection {0}", "activated 0 single"));
    EXPECT_TRUE(mList->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_THAT(mList->GetSelection(), ElementsAre(19));
    EXPECT_TRUE(mList->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_THAT(mList->GetSelection(), ElementsAre(18));
    EXPECT_EQ(mList->GetClickedRow(), 18); // the pending click follows the last key
    EXPECT_FALSE(mList->keyPressed(juce::KeyPress('a')));

    mRecorder.log.clear();
    mList->SetSelectedRows({3, 5});
    EXPECT_TRUE(mList->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    mList->ClearSelection();
    EXPECT_TRUE(mList->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    mList->SetDeleteKeyEnabled(false);
    EXPECT_FALSE(mList->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_THAT(mRecorder.log, ElementsAre("delete {3,5}", "delete {}"));
}

// Counts the cells the list reads.
class CountingRows : public ISRows
{
public:
    int GetRowCount() const override { return count; }
    std::string GetCellText(int row, int column) const override
    {
        ++reads;
        rowsRead.insert(row);
        return "Row " + std::to_string(row) + "." + std::to_string(column);
    }
    void OnRowsChanged() override {}

    int count = 1000;
    mutable int reads = 0;
    mutable std::set<int> rowsRead;
};

TEST_F(ListTest, InsideAZoomableViewOnlyVisibleRowsArePaintedAndTheSelectionIsScrolledTo)
{
    CountingRows rows;
    GuiTest::XmlFragment fragment("<zoomablecomponent attached_comp='List'/>");
    auto zoom = ZoomableComponent::Create(fragment.Root(), "Zoom", mContext);
    zoom->setBounds(0, 0, 400, 200);
    auto list = MakeList(&rows, 400);
    zoom->addAndMakeVisible(list.get());
    zoom->AddSmartChild(list.get());
    ResultList* owned = list.release();
    zoom->UpdateAfterChildrenLoading();
    owned->InitAfterAllGUILoaded(nullptr);
    ASSERT_NE(owned->GetViewportHolder(), nullptr);
    owned->resizedChildren();
    EXPECT_EQ(owned->getHeight(), 1001 * 20); // one spare row below the rows

    VelmoraViewport& viewport = dynamic_cast<ZoomableComponent&>(*zoom).GetViewport();
    auto visibleRange = [&] {
        const int top = viewport.getViewPositionY();
        const int last = (top + viewport.getViewHeight() - 1) / 20;
        EXPECT_EQ(owned->GetFirstVisibleRow(), std::max(0, top / 20 - 1));
        EXPECT_EQ(owned->GetLastVisibleRow(), last + 1);
    };
    visibleRange();
    GuiTest::PaintToImage(*zoom);
    EXPECT_GT(rows.reads, 0);
    EXPECT_LE(*rows.rowsRead.rbegin(), viewport.getViewHeight() / 20 + 1);

    // A selection far down is scrolled into view with three rows of margin.
    owned->SetSelectedRows({500});
    EXPECT_LE(viewport.getViewPositionY(), 500 * 20 - 60);
    EXPECT_GE(viewport.getViewPositionY() + viewport.getViewHeight(), 500 * 20 + 60);
    visibleRange();
    rows.rowsRead.clear();
    GuiTest::PaintToImage(*zoom);
    EXPECT_GE(*rows.rowsRead.begin(), owned->GetFirstVisibleRow());
    EXPECT_LE(*rows.rowsRead.rbegin(), owned->GetLastVisibleRow());

    // An arrow key scrolls at most a row and a half; a wrap jumps to the other end.
    owned->SetSelectedRows({viewport.getViewPositionY() / 20 + viewport.getViewHeight() / 20 - 3});
    const int before = viewport.getViewPositionY();
    owned->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    owned->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_GT(viewport.getViewPositionY(), before);
    EXPECT_LE(viewport.getViewPositionY() - before, 60);
    owned->SetSelectedRows({999});
    owned->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    owned->stopTimer(ResultList::kClickTimer);
}

TEST_F(ListTest, RowsAreAtLeastOnePixelHigh)
{
    ResultListAttributes attributes = Attributes();
    attributes.rowHeight = 0.4f; // int(W x ratio) is 0 at any width below 1000
    Make(20, 400, attributes);
    EXPECT_EQ(mList->GetRowHeight(), 1);
    EXPECT_EQ(mList->GetRowAtY(5), 5);
    EXPECT_EQ(mList->getHeight(), 21);
    ReleaseAtY(5);
    ASSERT_TRUE(Fire());
    EXPECT_THAT(mRecorder.log, ElementsAre("selection {5}", "activated 5 single"));
    GuiTest::PaintToImage(*mList);
}

TEST_F(ListTest, SizesBecomeRatiosOnlyFromAPositiveWidth)
{
    FillRows(mRows, 10);
    ResultList list("List", Attributes(), &mRows);
    list.setBounds(0, 0, 0, 0);
    list.UpdateAfterChildrenLoading(); // loaded with no width yet
    EXPECT_EQ(list.GetRowHeight(), 20);
    list.setBounds(0, 0, 400, 10); // the first layout with a width fixes the ratios
    EXPECT_EQ(list.GetRowHeight(), 20);
    EXPECT_EQ(list.getHeight(), 11 * 20);
    list.setBounds(0, 0, 800, 10);
    EXPECT_EQ(list.GetRowHeight(), 40);
    EXPECT_EQ(list.getHeight(), 11 * 40);
}

// A list whose row 6 is disabled.
class DimmingList : public ResultList
{
public:
    using ResultList::ResultList;
    bool IsRowEnabled(int row) override { return row != 6; }
};

int CountPixels(const juce::Image& image, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test(image.getPixelAt(x, y)) ? 1 : 0;
    return n;
}

TEST_F(ListTest, PaintsSelectionHoverSeparatorsAndDimmedRowsAtTwoWidths)
{
    FillRows(mRows, 10);
    const ResultListAttributes a = Attributes();
    for (int width : {400, 800})
    {
        DimmingList list("List", a, &mRows);
        list.GetColumns().resize(2);
        list.GetColumns()[0].widthRatio = 0.6f;
        list.GetColumns()[0].indentRatio = 0.02f;
        list.GetColumns()[1].widthRatio = 0.4f;
        list.GetColumns()[1].justification = juce::Justification::centredRight;
        list.setBounds(0, 0, 400, 10);
        list.UpdateAfterChildrenLoading();
        list.setBounds(0, 0, width, 10);
        list.SetSelectedRows({2});
        list.mouseMove(WidgetTest::MouseAt(list, 50.0f, 4.5f * static_cast<float>(list.GetRowHeight())));
        ASSERT_EQ(list.GetHoveredRow(), 4);
        const juce::Image image = GuiTest::PaintToImage(list);
        WidgetTest::SaveReference(image, "resultlist_" + std::to_string(width) + ".png");

        const int h = width / 20;
        const int m = width / 20;
        ASSERT_EQ(list.GetRowHeight(), h);
        EXPECT_EQ(image.getHeight(), 11 * h);
        EXPECT_EQ(image.getPixelAt(m + 1, 2 * h + 1), a.selectedBackgroundColour) << width;
        EXPECT_EQ(image.getPixelAt(m + 1, 4 * h + 1), a.hoverBackgroundColour) << width;
        EXPECT_EQ(image.getPixelAt(m + 1, 3 * h + 1), a.backgroundColour) << width;
        EXPECT_EQ(image.getPixelAt(m / 2, 2 * h + 1), a.backgroundColour) << width; // margins stay clear
        EXPECT_EQ(image.getPixelAt(m + 1, 10 * h + 1), a.backgroundColour) << width; // spare row

        // Texts: each row's name in the text colour, the selected row's in the selected colour,
        // the details in the secondary colour; the disabled row is dimmed.
        const int detailX = m + static_cast<int>(0.6f * static_cast<float>(width - 2 * m));
        auto brightest = [&](int row, int x0, int x1) {
            float best = 0.0f;
            for (int y = row * h; y < (row + 1) * h - 1; ++y)
                for (int x = x0; x < x1; ++x)
                    best = std::max(best, image.getPixelAt(x, y).getBrightness());
            return best;
        };
        EXPECT_GT(CountPixels(image, {m, 0, detailX - m, h - 1}, [&](juce::Colour c) { return c == a.textColour; }), 0);
        EXPECT_GT(CountPixels(image, {m, 2 * h, detailX - m, h - 1},
                              [&](juce::Colour c) { return c == a.selectedTextColour; }),
                  0);
        EXPECT_GT(CountPixels(image, {detailX, 0, width - m - detailX, h - 1},
                              [&](juce::Colour c) { return c == a.secondaryTextColour; }),
                  0);
        EXPECT_LT(brightest(6, m, detailX), 0.6f * brightest(5, m, detailX)) << width;
    }
}

TEST_F(ListTest, AFontThatCannotBeFoundIsToldOnceAndTheRowsStillShow)
{
    ResultListAttributes attributes = Attributes();
    attributes.fontName = "no-such-font.ttf";
    Make(5, 400, attributes);
    const juce::Image image = GuiTest::PaintToImage(*mList);
    GuiTest::PaintToImage(*mList);
    EXPECT_EQ(CountMessages("Result list List: "), 1);
    EXPECT_GT(CountPixels(image, {20, 0, 200, 19}, [&](juce::Colour c) { return c == attributes.textColour; }), 0);
    EXPECT_EQ(mRows.GetRowCount(), 5);
}

TEST_F(ListTest, WithoutRowsTheListIsOneRowHighAndOnlyDeleteAnswers)
{
    ResultList list("Empty", Attributes(), nullptr);
    list.AddListener(&mRecorder);
    list.setBounds(0, 0, 400, 300);
    list.UpdateAfterChildrenLoading();
    list.resizedChildren();
    EXPECT_EQ(list.getHeight(), 20);
    mClock.Advance(1000);
    list.mouseUp(WidgetTest::MouseAt(list, 10.0f, 5.0f));
    EXPECT_FALSE(list.isTimerRunning(ResultList::kClickTimer));
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_THAT(mRecorder.log, ElementsAre("delete {}"));
    const juce::Image image = GuiTest::PaintToImage(list);
    EXPECT_EQ(image.getPixelAt(200, 10), Attributes().backgroundColour);
}

TEST_F(ListTest, ThePresetBrowserRowsTellTheirOwnerWhenTheyChange)
{
    int relaid = 0;
    FillRows(mRows, 3);
    mRows.OnRowsChanged(); // no owner yet
    mRows.mOnRowsChanged = [&] { ++relaid; };
    mRows.OnRowsChanged();
    EXPECT_EQ(relaid, 1);
    EXPECT_EQ(mRows.GetCellText(1, 1), "Designer 1");
    EXPECT_EQ(mRows.GetCellText(1, 2), "");
}

} // namespace
