/*
 * Checks the matrix rows and the highlight over them, from XML attributes to painted pixels. A row
 * stores its cells as bits of one parameter, so the tests press at pixel positions and compare the
 * written number, or set the number as the host would and paint. The highlight is tested with real
 * rows as children, whose mouse moves have to arrive as a hovered column and row. The geometry is
 * chosen to give round numbers: with 20 px cells, both 24 columns in 480 px and 8 columns in 160
 * px are spaced 20 px apart.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/modulation/matrixhighlight.h"
#include "jucevelmoralib/src/widgets/modulation/matrixline.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::HasSubstr;
using WidgetTest::MouseAt;

// Two clearly different colours, so one pixel tells whether a cell was painted on or off.
const juce::Colour kOn(0xff20d040);
const juce::Colour kOff(0xff402020);

// Rows of 20 px cells ("cellOn.png", "cellOff.png") under a highlight.
class MatrixTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Png("cellOn.png", 20, 20, kOn);
        Png("cellOff.png", 20, 20, kOff);
    }

    // Goes through the registry, so the element name's registration is tested along with the
    // factory.
    template <typename T>
    std::unique_ptr<T> Build(const std::string& element, const std::string& xml, const std::string& name)
    {
        GuiTest::XmlFragment fragment(xml);
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create(element, fragment.Root(), name, mContext);
        auto* typed = dynamic_cast<T*>(created.get());
        EXPECT_NE(typed, nullptr) << element;
        // The typed pointer refers to the same object, so ownership passes to the returned
        // pointer.
        created.release();
        return std::unique_ptr<T>(typed);
    }

    // The default width suits the default of 24 columns: (480 - 20) / 23 = 20 px spacing.
    std::unique_ptr<MatrixLine> Line(const std::string& attributes, std::uint32_t id = 1, int width = 480)
    {
        auto line = Build<MatrixLine>("matrixline", "<matrixline param='" + std::to_string(id) +
                                                        "' img-path='cell' " + attributes + "/>",
                                      "line" + std::to_string(id));
        line->setBounds(0, 0, width, 20);
        line->resizedChildren();
        return line;
    }

    // A highlight of `columns` columns over `rows` rows (params 1..rows), all cells existing.
    MatrixHighlight* Matrix(int columns, int rows, int width, const std::string& lineAttributes = {})
    {
        mHighlight = Build<MatrixHighlight>(
            "matrixhighlight",
            "<matrixhighlight columns='" + std::to_string(columns) + "' color='ff808080' hl-color='ffffffff'/>", "hl");
        // Leaves 10 px on either side of the rows and gives each row a 30 px band, with its 20 px
        // cells starting 5 px down.
        mHighlight->setBounds(0, 0, width + 20, rows * 30);
        for (int row = 0; row < rows; ++row)
        {
            auto line = Line("nb-column='" + std::to_string(columns) + "' mask='0xFFFFFF' " + lineAttributes,
                             static_cast<std::uint32_t>(row + 1), width);
            line->setBounds(10, row * 30 + 5, width, 20);
            line->resizedChildren();
            // The highlight takes over the row below, so these pointers are valid only as long as
            // it lives. Rows are appended, so mLines must be empty before a second call.
            mLines.push_back(line.get());
            mHighlight->addAndMakeVisible(line.get());
            mHighlight->AddSmartChild(line.release());
        }
        for (MatrixLine* line : mLines)
            line->UpdateAfterChildrenLoading();
        mHighlight->UpdateAfterChildrenLoading();
        return mHighlight.get();
    }

    std::unique_ptr<MatrixHighlight> mHighlight;
    std::vector<MatrixLine*> mLines;
};

TEST_F(MatrixTest, TheMaskKeepsTheLowColumnBits)
{
    // The expected mask is the parsed number cut to the column count: 8 columns keep the low 8
    // bits, so 511 becomes 255, and one column keeps only bit 0. A leading 0 means octal, so 017
    // is 15.
    struct Case
    {
        const char* what;
        const char* attributes;
        int mask;
    } cases[] = {
        {"hexadecimal", "mask='0x0F'", 0x0F},
        {"eight columns cut 511", "nb-column='8' mask='511'", 255},
        {"octal", "mask='017'", 15},
        {"one column", "nb-column='1' mask='0xFF'", 1},
        {"all 24", "mask='0xFFFFFFFF'", 0xFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Line(c.attributes)->GetMask(), c.mask) << c.what;
    // An unreadable mask is not fatal: it leaves no cells and logs one message.
    EXPECT_EQ(Line("mask='zero'")->GetMask(), 0);
    EXPECT_EQ(CountMessages("unknown mask :zero"), 1);
}

TEST_F(MatrixTest, AColumnCountPastTwentyFourOrBelowOneIsRefused)
{
    for (const char* columns : {"25", "100", "0", "-3"})
    {
        GuiTest::XmlFragment fragment(std::string("<matrixline param='1' nb-column='") + columns + "' mask='1'/>");
        // Caught by hand rather than with EXPECT_THROW, because the message has to name the row
        // and the refused count.
        try
        {
            MatrixLine::Create(fragment.Root(), "row", mContext);
            ADD_FAILURE() << columns;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr("matrixline row: nb-column " + std::string(columns) + " out of range"));
        }
    }
    GuiTest::XmlFragment fragment("<matrixhighlight columns='30'/>");
    EXPECT_THROW(MatrixHighlight::Create(fragment.Root(), "hl", mContext), CException);
}

TEST_F(MatrixTest, AClickTogglesAnExistingCellOnly)
{
    auto line = Line("mask='0x0F'"); // 24 columns over 480 px: spacing 20
    std::vector<std::string> downs;
    struct Recorder : DirovirarizOV::ISmartComponentListener
    {
        std::vector<std::string>* log;
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
        void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) override { log->push_back("down"); }
    } recorder;
    recorder.log = &downs;
    line->AddSmartComponentListener(&recorder);

    // x = 65 lies in column 3 (60 to 79), whose bit is worth 8.
    line->mouseDown(MouseAt(*line, 3 * 20 + 5, 10));
    EXPECT_FLOAT_EQ(mParams.values[1], 8.0f);
    // Column 0 adds 1 to the 8 already set, giving 9; writing just the clicked bit would give 1.
    line->mouseDown(MouseAt(*line, 0 + 2, 10));
    EXPECT_FLOAT_EQ(mParams.values[1], 9.0f) << "the whole bit field is written";
    line->mouseDown(MouseAt(*line, 3 * 20 + 5, 10));
    EXPECT_FLOAT_EQ(mParams.values[1], 1.0f) << "a second click restores the bit";
    mParams.edits.clear();
    // The mask 0x0F has columns 0 to 3; these presses hit columns 5 and 23.
    line->mouseDown(MouseAt(*line, 5 * 20 + 5, 10));
    line->mouseDown(MouseAt(*line, 479, 10));
    EXPECT_TRUE(mParams.edits.empty()) << "columns outside the mask do not exist";
    // Three presses on cells and two beside them.
    EXPECT_EQ(downs.size(), 5u) << "every press reaches the base handler";
    // The recorder is destroyed before the row, which must not keep a pointer to it.
    line->RemoveSmartComponentListener(&recorder);

    // The value is 1 by now: column 0 is on, column 1 is off, and column 5 stays fully
    // transparent.
    const juce::Image image = GuiTest::PaintToImage(*line);
    EXPECT_EQ(GuiTest::Pixel(image, 10, 10), kOn.getARGB());
    EXPECT_EQ(GuiTest::Pixel(image, 30, 10), kOff.getARGB());
    EXPECT_EQ(GuiTest::Pixel(image, 110, 10) >> 24, 0u) << "no cell at column 5";
}

TEST_F(MatrixTest, HostValuesOutsideTheBitFieldAreCut)
{
    auto line = Line("mask='0xFF'", 1, 480);
    // Not a number, far too large, negative, and 2^24, which is one more than 24 bits can hold.
    for (float value : {std::nanf(""), 1e30f, -5.0f, 16777216.0f})
    {
        mParams.SetFromHost(1, value);
        EXPECT_NO_THROW(GuiTest::PaintToImage(*line)) << value;
    }
    mParams.SetFromHost(1, -5.0f);
    // Toggling column 0 gives exactly 1 only if the stored -5 was read as 0.
    line->mouseDown(MouseAt(*line, 5, 10));
    EXPECT_FLOAT_EQ(mParams.values[1], 1.0f) << "a negative value reads as no bit set";
}

TEST_F(MatrixTest, OneColumnHasACellAndNoDivisionByZero)
{
    // With one column and a row as wide as its cell, (20 - 20) / (1 - 1) would be 0 / 0.
    auto line = Line("nb-column='1' mask='1'", 1, 20); // as wide as its cell
    EXPECT_TRUE(std::isfinite(line->GetSpacing()));
    EXPECT_EQ(line->ColumnAt(5), 0);
    EXPECT_EQ(line->ColumnAt(25), -1);
    line->mouseDown(MouseAt(*line, 5, 10));
    EXPECT_FLOAT_EQ(mParams.values[1], 1.0f);
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(*line), 10, 10), kOn.getARGB());

    MatrixHighlight* matrix = Matrix(1, 2, 20);
    ASSERT_EQ(matrix->GetColumnCentres().size(), 1u);
    // The row's 10 px offset plus half a cell.
    EXPECT_EQ(matrix->GetColumnCentres()[0], 10 + 10);
    mLines[1]->mouseMove(MouseAt(*mLines[1], 8, 10));
    EXPECT_EQ(matrix->GetHoveredColumn(), 0);
    EXPECT_NO_THROW(GuiTest::PaintToImage(*matrix));
}

TEST_F(MatrixTest, TheHighlightFollowsTheHoveredCell)
{
    MatrixHighlight* matrix = Matrix(8, 3, 160); // spacing (160 - 20) / 7 = 20
    EXPECT_EQ(matrix->GetRowTops(), (std::vector<int>{5, 35, 65}));
    // Row offset 10, three spacings of 20, and half a cell: 80.
    EXPECT_EQ(matrix->GetColumnCentres()[3], 10 + 60 + 10);
    // The position is relative to the row, so x = 70 falls in column 3 and the row itself supplies
    // the top of 65.
    mLines[2]->mouseMove(MouseAt(*mLines[2], 3 * 20 + 10, 10));
    EXPECT_EQ(matrix->GetHoveredColumn(), 3);
    EXPECT_EQ(matrix->GetHoveredRowTop(), 65);
    mLines[0]->mouseMove(MouseAt(*mLines[0], 200, 10));
    EXPECT_EQ(matrix->GetHoveredColumn(), -1) << "past the last column";

    // Hover shows the crosshair in the highlight colour, its absence in transparent white.
    mLines[1]->mouseMove(MouseAt(*mLines[1], 5 * 20 + 10, 10));
    // Bits 1, 3, 5 and 7 are set, so the row paints on and off cells in turn.
    mParams.SetFromHost(2, static_cast<float>(0b10101010));
    // The enter handler is called directly, since no real pointer moves over the component.
    matrix->onSmartComponentMouseEnter(mLines[1], MouseAt(*mLines[1], 0, 0));
    for (int width : {160, 320})
    {
        matrix->setBounds(0, 0, width + 20, 90);
        // The rows get their new bounds before the highlight is laid out, and the column centres
        // are read only after both.
        for (std::size_t row = 0; row < mLines.size(); ++row)
        {
            mLines[row]->setBounds(10, static_cast<int>(row) * 30 + 5, width, 20);
            mLines[row]->resizedChildren();
        }
        matrix->resizedChildren();
        const juce::Image image = GuiTest::PaintToImage(*matrix);
        WidgetTest::SaveReference(image, "matrix_" + std::to_string(width) + ".png");
        // Lines thinner than a pixel: compared by how much of the highlight colour they carry.
        const juce::Colour hovered(GuiTest::Pixel(image, matrix->GetColumnCentres()[5], 2));
        const juce::Colour grid(GuiTest::Pixel(image, matrix->GetColumnCentres()[2], 2));
        EXPECT_GT(grid.getAlpha(), 0) << width;
        EXPECT_GT(hovered.getAlpha(), grid.getAlpha()) << "the crosshair is twice as thick, " << width;
        EXPECT_GT(hovered.getRed(), 0xd0) << "in the highlight colour, " << width;
        EXPECT_EQ(grid.getRed(), 0x7f) << width;
    }
    matrix->onSmartComponentMouseExit(mLines[1], MouseAt(*mLines[1], 0, 0));
    const juce::Image hidden = GuiTest::PaintToImage(*matrix);
    EXPECT_EQ(GuiTest::Pixel(hidden, matrix->GetColumnCentres()[5], 2),
              GuiTest::Pixel(hidden, matrix->GetColumnCentres()[2], 2))
        << "without hover the crosshair is transparent";
}

TEST_F(MatrixTest, RowsWithoutMouseToParentDoNotReachTheHighlight)
{
    Matrix(8, 2, 160, "mouse-to-parent='0'");
    EXPECT_TRUE(mLines[0]->GetListeners().empty());
    // The raw pointers are dropped before the highlight that owns the rows, and the next Matrix
    // call starts from an empty list.
    mLines.clear();
    mHighlight.reset();
    Matrix(8, 2, 160);
    EXPECT_EQ(mLines[0]->GetListeners().count(mHighlight.get()), 1u);
    // A word in place of a number is refused with an exception, not read as false.
    GuiTest::XmlFragment bad("<matrixline param='1' mouse-to-parent='yes'/>");
    EXPECT_THROW(MatrixLine::Create(bad.Root(), "row", mContext), CException);
}

} // namespace
