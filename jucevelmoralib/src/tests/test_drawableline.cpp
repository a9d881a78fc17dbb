/*
 * Checks how a line element is read from XML into a DrawableLine and what the line then paints.
 * The tests parse a fragment, give the line its parent's size, read the attributes with the
 * fixture's builder context, and look at getters, at pixels of an off-screen image or at the text
 * of the exception. The parent size has to be set before the read, since coordinates become
 * fractions of it and a zero width or height makes the read throw.
 */
#include "../dirovirarizov/tests/guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dialogs/drawableline.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::DrawableLine;

class DrawableLineTest : public GuiTest::LoggedTest
{
protected:
    // A read that succeeds gives "no exception", which contains none of the expected messages, so
    // the substring match in ReadingErrors then fails.
    std::string ReadError(const std::string& xml, int w, int h)
    {
        GuiTest::XmlFragment fragment(xml);
        DrawableLine line("l");
        line.SetParentSize(w, h);
        try
        {
            DrawableLine::GetDrawableLineAttribute(fragment.Root(), &line, mContext);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return "no exception";
    }
    static juce::Image Draw(const DrawableLine& line, int w, int h)
    {
        // Cleared to transparent, so a pixel of 0 means that the line painted nothing there.
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        line.Draw(g);
        return image;
    }
    GuiTest::UIBuilderContext mContext;
};

TEST_F(DrawableLineTest, LineScalesWithItsParent)
{
    // MID is looked up while the expressions are read: 10 of a height of 20 gives the 0.5 expected
    // for y1.
    mContext.mNumberConstants["MID"] = 10.0;
    GuiTest::XmlFragment xml(R"(<line x1="0" x2="100" y1="MID" y2="MID" line-color="ffff0000" line-thickness="2"/>)");
    DrawableLine line("l");
    line.SetParentSize(200, 20);
    DrawableLine::GetDrawableLineAttribute(xml.Root(), &line, mContext);
    EXPECT_FLOAT_EQ(line.GetX2(), 0.5f);
    EXPECT_FLOAT_EQ(line.GetY1(), 0.5f);
    juce::Image image = Draw(line, 200, 20);
    EXPECT_EQ(GuiTest::Pixel(image, 50, 10), 0xffff0000u);
    EXPECT_EQ(GuiTest::Pixel(image, 150, 10), 0u);
    // Only the parent size changes, with no second read: 0.5 of 400 puts the end at x = 200, and
    // 0.5 of 40 moves y to 20.
    line.SetParentSize(400, 40);
    image = Draw(line, 400, 40);
    EXPECT_EQ(GuiTest::Pixel(image, 190, 20), 0xffff0000u); // still runs to the middle
    EXPECT_EQ(GuiTest::Pixel(image, 210, 20), 0u);
}

TEST_F(DrawableLineTest, WithoutColourNothingShowsAndArrowsAreRead)
{
    GuiTest::XmlFragment plain(R"(<line x1="0" x2="100" y1="10" y2="10" line-thickness="4"/>)");
    DrawableLine line("l");
    line.SetParentSize(100, 20);
    DrawableLine::GetDrawableLineAttribute(plain.Root(), &line, mContext);
    EXPECT_TRUE(Velmora::JuceVelmoraLib::IsImageTransparent(Draw(line, 100, 20)));

    GuiTest::XmlFragment arrow(R"(<line x1="0" x2="100" y1="10" y2="10" line-color="ff00ff00" arrow-width="10"
                                   arrow-length="4x"/>)");
    DrawableLine withArrow("a");
    withArrow.SetParentSize(100, 20);
    DrawableLine::GetDrawableLineAttribute(arrow.Root(), &withArrow, mContext);
    EXPECT_TRUE(withArrow.HasArrow());
    const juce::Image image = Draw(withArrow, 100, 20);
    // The mask compares alpha and green only; red and blue are left out.
    EXPECT_EQ(GuiTest::Pixel(image, 97, 10) & 0xff00ff00u, 0xff00ff00u); // the head at the end
    EXPECT_EQ(GuiTest::Pixel(image, 50, 14), 0u);
}

TEST_F(DrawableLineTest, ReadingErrors)
{
    // The WIDTH and HEIGHT cases use complete XML, so that only the zero parent size can make them
    // throw.
    const std::vector<std::tuple<std::string, int, int, std::string>> cases = {
        {R"(<line x1="0" x2="1" y1="0"/>)", 10, 10, "Attribute (y2) required not defined"},
        {R"(<line x2="1" y1="0" y2="0"/>)", 10, 10, "Attribute (x1) required not defined"},
        {R"(<line x1="0" x2="1" y1="0" y2="0"/>)", 0, 10, "WIDTH"},
        {R"(<line x1="0" x2="1" y1="0" y2="0"/>)", 10, 0, "HEIGHT"},
        {R"(<line x1="0" x2="1" y1="0" y2="$"/>)", 10, 10, "Unknown character in expression"},
    };
    for (const auto& [xml, w, h, message] : cases)
        EXPECT_THAT(ReadError(xml, w, h), testing::HasSubstr(message)) << xml;
}

} // namespace
