// The result list header: sort buttons that flip their direction glyph and colour the sort
// column, option popups through the menu seam, the layout against the list's scrollbar
// (also before the reference width is known), and painting at two widths.

#include "resultlisttestsupport.h"

#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlistheader.h"

#include <gmock/gmock.h>

namespace {

using namespace ResultListTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns both callbacks into strings in a single log, so a test checks their order and arguments
// together. In "sort 1 2 ascending" the 1 is the column and the 2 its chosen option, both counted
// from 0.
struct HeaderRecorder : ResultListHeader::IListener
{
    void OnColumnOptionChosen(int column, int option) override
    {
        log.push_back("option " + std::to_string(column) + " " + std::to_string(option));
    }
    void OnSortRequested(int column, std::int64_t option, bool descending) override
    {
        log.push_back("sort " + std::to_string(column) + " " + std::to_string(option) +
                      (descending ? " descending" : " ascending"));
    }
    std::vector<std::string> log;
};

// Drives a header with real buttons: Press sends mouse events to a button, the header reacts, and
// the recorder shows what reached the listener. Make may be called again within one test. It then
// replaces the header but leaves the recorder's log as it was.
class HeaderTest : public WidgetTest::WidgetFixture
{
protected:
    // Three columns; the third has no option button.
    void Make(int width = 1000, bool loadAll = true)
    {
        mHeader = std::make_unique<ResultListHeader>("Hdr", Attributes());
        auto& columns = mHeader->GetColumns();
        columns.resize(3);
        const float ratios[] = {0.5f, 0.3f, 0.2f};
        const char* labels[] = {"Name", "Designer", "Bank"};
        for (size_t j = 0; j < 3; ++j)
        {
            columns[j].widthRatio = ratios[j];
            columns[j].indentRatio = 0.01f;
            columns[j].label = labels[j];
        }
        // Only column 1 has options. It starts with option 1, "Type", chosen while its label still
        // reads "Designer", so a label change can only come from a later choice.
        columns[1].options = {"Designer", "Type", "Bank"};
        columns[1].chosenOption = 1;
        mHeader->setBounds(0, 0, width, 40);
        for (int n = 1; n <= 3; ++n)
        {
            // Button names count from 1 while column indices count from 0, so "Hdr Sort Button 2"
            // becomes the sortButton of column 1. At width 1000 the sort buttons sit at x 820, 880
            // and 940, and the option buttons at 850 and 910.
            AddButton("Hdr Sort Button " + std::to_string(n), width - 60 * (4 - n));
            if (n < 3)
                AddButton("Hdr Sel Button " + std::to_string(n), width - 60 * (4 - n) + 30);
        }
        // Runs after the columns are filled and the buttons added, because the tests expect the
        // column's button pointers to be set once loading is done.
        mHeader->UpdateAfterChildrenLoading();
        if (loadAll)
            mHeader->InitAfterAllGUILoaded(nullptr);
        // Added last, so the log holds nothing from loading.
        mHeader->AddListener(&mRecorder);
    }
    void TearDown() override
    {
        // The header is declared before the recorder and would be destroyed after it. Resetting it
        // here ends it while its listener still exists.
        mHeader.reset();
        WidgetFixture::TearDown();
    }
    void AddButton(const std::string& name, int x)
    {
        // Not deleted here: AddSmartChild passes the button to the header, and RemoveSmartChild
        // hands it back as a smart pointer in the last test.
        auto* button = new Button(name, false);
        mHeader->addAndMakeVisible(button);
        button->setBounds(x, 20, 20, 20);
        button->SetForcedHover(true);
        mHeader->AddSmartChild(button);
        button->UpdateAfterChildrenLoading();
    }
    // Dereferences without a check, so it needs a loaded header and a column whose button was
    // added.
    Button& Sort(size_t j) { return *mHeader->GetColumns()[j].sortButton; }
    void Press(Button& button)
    {
        // Both events fall at (5, 5), inside the 20 by 20 button, and so make one complete click.
        button.mouseDown(WidgetTest::MouseAt(button, 5.0f, 5.0f));
        button.mouseUp(WidgetTest::MouseAt(button, 5.0f, 5.0f));
    }

    std::unique_ptr<ResultListHeader> mHeader;
    HeaderRecorder mRecorder;
};

TEST_F(HeaderTest, SortButtonsFlipTheSortColumnsGlyphAndColourTheSortColumn)
{
    Make();
    const ResultListAttributes a = Attributes();
    ASSERT_EQ(mHeader->GetColumns()[2].optionButton, nullptr); // a missing button leaves the gesture out
    EXPECT_EQ(Sort(0).GetTextColour(), a.textColour);
    EXPECT_EQ(Sort(1).GetTextColour(), a.secondaryTextColour);

    // Column 0 is the sort column from the start: the first click flips it.
    Press(Sort(0));
    EXPECT_TRUE(mHeader->GetColumns()[0].descending);
    EXPECT_EQ(Sort(0).GetIcon().iconText, "\xEE\xA4\x86"); // U+E906
    Press(Sort(0));
    // This is the ascending glyph; the one before stands for descending, as the matching log
    // entries below show.
    EXPECT_EQ(Sort(0).GetIcon().iconText, "\xEE\xA4\x93"); // U+E913

    // Another column keeps its direction and becomes the sort column.
    Press(Sort(1));
    EXPECT_FALSE(mHeader->GetColumns()[1].descending);
    EXPECT_EQ(Sort(1).GetIcon().iconText, "\xEE\xA4\x93");
    EXPECT_EQ(mHeader->GetSortColumn(), 1);
    EXPECT_EQ(Sort(1).GetTextColour(), a.textColour);
    EXPECT_EQ(Sort(0).GetTextColour(), a.secondaryTextColour);
    EXPECT_EQ(Sort(2).GetTextColour(), a.secondaryTextColour);
    Press(Sort(1));
    // The second number is the chosen option: 0 for column 0, which has no options, and 1 for
    // column 1 as Make set it.
    EXPECT_THAT(mRecorder.log, ElementsAre("sort 0 0 descending", "sort 0 0 ascending", "sort 1 1 ascending",
                                           "sort 1 1 descending"));

    // Out-of-range sort columns change nothing.
    mHeader->SetSortColumn(3);
    // Three columns allow 0 to 2, so 3 and -1 are the nearest values outside on either side.
    mHeader->SetSortColumn(-1);
    EXPECT_EQ(mHeader->GetSortColumn(), 1);
}

TEST_F(HeaderTest, TheOptionPopupListsTheOptionsAndAChoiceRenamesTheColumn)
{
    Make();
    std::vector<std::string> items;
    int choice = 3;
    juce::Component* target = nullptr;
    // Stands in for showing the menu, so the test does not block on a popup. The result is the
    // chosen item's id, where 0 means dismissed; choice is captured by reference and can be
    // changed between presses.
    mHeader->SetMenuRunner([&](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
        items.clear();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            items.push_back(std::to_string(item.itemID) + " " + item.text.toStdString() + (item.isTicked ? " *" : ""));
        }
        target = options.getTargetComponent();
        return choice;
    });
    Button& options = *mHeader->GetColumns()[1].optionButton;
    Press(options);
    EXPECT_THAT(items, ElementsAre("1 Designer", "2 Type *", "3 Bank"));
    EXPECT_EQ(target, &options);
    // Item ids start at 1 because 0 is taken by dismissal, so id 3 is reported as option 2.
    EXPECT_THAT(mRecorder.log, ElementsAre("option 1 2"));
    EXPECT_EQ(mHeader->GetColumns()[1].label, "Bank");
    EXPECT_EQ(mHeader->GetColumns()[1].chosenOption, 2);

    // A dismissed menu changes nothing.
    choice = 0;
    Press(options);
    EXPECT_THAT(items, ElementsAre("1 Designer", "2 Type", "3 Bank *"));
    EXPECT_THAT(mRecorder.log, ElementsAre("option 1 2"));

    // The sort request carries the chosen option; an out-of-range option keeps the label.
    Press(Sort(1));
    // Still ascending, because this is the first press on column 1 and only a press on the current
    // sort column flips the direction.
    EXPECT_EQ(mRecorder.log.back(), "sort 1 2 ascending");
    // The index is stored as given, but with three options there is no text at 7 to become the
    // label.
    mHeader->SelectColumnOption(1, 7);
    EXPECT_EQ(mHeader->GetColumns()[1].chosenOption, 7);
    EXPECT_EQ(mHeader->GetColumns()[1].label, "Bank");
    mHeader->SelectColumnOption(5, 0); // not a column
}

TEST_F(HeaderTest, ColumnsLeaveTheScrollbarWidthFreeAlsoBeforeTheReferenceWidthIsKnown)
{
    struct Case
    {
        const char* what;
        bool reference; // InitAfterAllGUILoaded at 1000 pixels
        int width;
        int allowance;
    };
    // The allowance is 12 pixels at the reference width and scales with it: 12 x 500 / 1000 = 6.
    // Without a reference there is nothing to scale by, so it stays 12 at both widths.
    const std::vector<Case> cases = {
        {"before the reference width: as given", false, 1000, 12},
        {"before the reference width, narrower", false, 500, 12},
        {"at the reference width", true, 1000, 12},
        {"half the reference width", true, 500, 6},
    };
    for (const Case& c : cases)
    {
        Make(1000, c.reference);
        mHeader->setBounds(0, 0, c.width, 40);
        EXPECT_EQ(mHeader->GetScrollbarAllowance(), c.allowance) << c.what;
        const int u = c.width - c.allowance;
        // Truncated as the header does it. In the last case u = 500 - 6 = 494 and 5% of it is
        // 24.7, so m = 24 and the first column gets half of 446, which is 223.
        const int m = static_cast<int>(static_cast<float>(u) * 0.05f);
        EXPECT_EQ(mHeader->GetMargin(), m) << c.what;
        const auto& columns = mHeader->GetColumns();
        EXPECT_EQ(columns[0].x, m) << c.what;
        EXPECT_EQ(columns[0].width, static_cast<int>(static_cast<float>(u - 2 * m) * 0.5f)) << c.what;
        EXPECT_EQ(columns[1].x, columns[0].x + columns[0].width) << c.what;
        // An upper bound rather than equality, since truncating widths to whole pixels can leave a
        // few unused at the right.
        EXPECT_LE(columns[2].x + columns[2].width, u - m) << c.what;
        GuiTest::PaintToImage(*mHeader);
    }
    // 1000 pixels, 12 for the scrollbar, two margins of 49.
    Make(1000, true);
    mHeader->resizedChildren();
    EXPECT_EQ(mHeader->GetMargin(), 49);
    EXPECT_EQ(mHeader->GetContentWidth(), 890);
}

TEST_F(HeaderTest, FontSizesBecomeRatiosOnlyFromAPositiveWidth)
{
    // Bright pixels of the title and info text.
    auto ink = [](const juce::Image& image) {
        // Counts only the upper half, because the title ends at half the height and the labels and
        // buttons lie below it. Button positions, which differ between the two headers, therefore
        // do not affect the count.
        int n = 0;
        for (int y = 0; y < image.getHeight() / 2; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return n;
    };
    Make(1000, true);
    mHeader->SetInfoText("128 presets");
    const int loadedWide = ink(GuiTest::PaintToImage(*mHeader));

    // Loaded with no width: the sizes stay pixels until the first layout with a width, and
    // then read as they would have at that width.
    Make(0, true);
    mHeader->SetInfoText("128 presets");
    EXPECT_EQ(mHeader->GetScrollbarAllowance(), 12);
    mHeader->setBounds(0, 0, 1000, 40);
    EXPECT_EQ(ink(GuiTest::PaintToImage(*mHeader)), loadedWide);
    // Without this the equality above would also hold for two images with no text at all.
    EXPECT_GT(loadedWide, 0);
}

TEST_F(HeaderTest, PaintsTitleLabelsAndBottomLineAtTwoWidths)
{
    const ResultListAttributes a = Attributes();
    for (int width : {500, 1000})
    {
        Make(1000, true);
        mHeader->SetInfoText("128 presets");
        // A fixed 25 to 1 shape gives heights of 20 and 40, so both passes check the same layout
        // at two scales.
        mHeader->setBounds(0, 0, width, width / 25);
        const juce::Image image = GuiTest::PaintToImage(*mHeader);
        WidgetTest::SaveReference(image, "resultlistheader_" + std::to_string(width) + ".png");
        const int h = image.getHeight();
        const int m = mHeader->GetMargin();
        EXPECT_EQ(image.getPixelAt(m + 5, h - 1), a.lineColour) << width;
        EXPECT_EQ(image.getPixelAt(m / 2, h - 1), a.backgroundColour) << width;
        // Pixels nearer the colour than the background (small texts are all antialiased).
        auto distance = [](juce::Colour p, juce::Colour c) {
            return std::abs(p.getRed() - c.getRed()) + std::abs(p.getGreen() - c.getGreen()) +
                   std::abs(p.getBlue() - c.getBlue());
        };
        auto count = [&](juce::Rectangle<int> area, juce::Colour colour) {
            int n = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const juce::Colour p = image.getPixelAt(x, y);
                    // The strict comparison leaves out pure background pixels, whose distance to
                    // the background is 0.
                    n += distance(p, colour) < distance(p, a.backgroundColour) ? 1 : 0;
                }
            return n;
        };
        // The title takes the second quarter of the height, rows 10 to 19 at height 40. The labels
        // follow from 2 * q, and their area stops one row early to keep the bottom line out of the
        // count.
        const int q = h / 4;
        EXPECT_GT(count({m, q, mHeader->GetContentWidth() / 4, q}, a.titleColour), 0) << width;
        EXPECT_GT(count({m, 2 * q, mHeader->GetColumns()[0].width, h - 2 * q - 1}, a.hoverTextColour), 0) << width;
        EXPECT_EQ(mHeader->GetTitleBottom(), 2 * q);
    }
    // Without a title the labels start a quarter down.
    mHeader->SetTitle("");
    // The header left by the last pass is 40 high, so the value drops from 20 to 10.
    EXPECT_EQ(mHeader->GetTitleBottom(), mHeader->getHeight() / 4);
}

TEST_F(HeaderTest, ClicksOnOtherComponentsAndMissingButtonsAreIgnored)
{
    Make();
    SmartComponent other("Other");
    mHeader->onSmartComponentClicked(&other, WidgetTest::MouseAt(other, 1.0f, 1.0f));
    // A null sender must be accepted as well as a foreign one.
    mHeader->onSmartComponentClicked(nullptr, WidgetTest::MouseAt(other, 1.0f, 1.0f));
    EXPECT_THAT(mRecorder.log, IsEmpty());
    // A button taken out of the header is forgotten by it.
    auto removed = mHeader->RemoveSmartChild("Hdr Sort Button 2");
    // Leaving the smart children does not end the JUCE parent link made by addAndMakeVisible, so
    // that is removed separately before the button is destroyed.
    mHeader->removeChildComponent(removed.get());
    removed.reset();
    EXPECT_EQ(mHeader->GetColumns()[1].sortButton, nullptr);
    // A column without a button can still be the sort column; recolouring has to skip the null
    // pointer.
    mHeader->SetSortColumn(1);
    EXPECT_EQ(mHeader->GetSortColumn(), 1);
}

} // namespace
