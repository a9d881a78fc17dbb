#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/cursors/draghandcursor.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::JuceVelmoraLib;

class RulerCursorTest : public WidgetTest::WidgetFixture
{
};

// The rulers set the dragging hand in their constructors, where JUCE makes the platform cursor
// at once: its own hand, decoded from a GIF that its reader indexes out of bounds, stopped every
// undefined-behaviour build of a ruler.
TEST_F(RulerCursorTest, RulersShowOurOwnDraggingHand)
{
    for (const char* element : {"timeruler", "syncedtimeruler"})
    {
        SCOPED_TRACE(element);
        GuiTest::XmlFragment fragment(std::string("<") + element + " max_time='10' ruler_height='30' resolution='16' length='16' x='0' y='0' w='300' h='40'/>");
        auto ruler = DirovirarizOV::ComponentRegistry::Instance().Create(element, fragment.Root(), "ruler", mContext);
        ASSERT_NE(ruler, nullptr);
        EXPECT_FALSE(ruler->getMouseCursor() == juce::MouseCursor());
    }

    // A white fist outlined in black around the hot spot, transparent in the corners.
    const juce::Image hand = DraggingHandImage();
    ASSERT_EQ(hand.getWidth(), 16);
    WidgetTest::SaveReference(hand.rescaled(128, 128, juce::Graphics::lowResamplingQuality), "draghandcursor.png");
    EXPECT_EQ(hand.getPixelAt(8, 10).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(hand.getPixelAt(8, 1).getAlpha(), 0);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{0, 15}, std::pair{15, 15}})
        EXPECT_EQ(hand.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
    int outline = 0;
    for (int x = 0; x < 16; ++x)
        outline += hand.getPixelAt(x, 13).getBrightness() < 0.3f && hand.getPixelAt(x, 13).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT(outline, 6);
}

} // namespace
