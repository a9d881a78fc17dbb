/*
 * Checks that widgets bound to a parameter without a controller keep the resulting exceptions
 * inside, and that the icon font draws its glyphs. The first test takes four widgets through
 * update, mouse, paint and timer callbacks and expects log entries instead of exceptions. The
 * second loads the font through AFont, draws each glyph into an image and counts the pixels.
 */
#include "widgettestsupport.h"

#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/buttons/circularbutton.h"
#include "jucevelmoralib/src/widgets/indicators/led.h"
#include "jucevelmoralib/src/widgets/sliders/ribbon.h"

#include <filesystem>

namespace {

using namespace Velmora::JuceVelmoraLib;
using WidgetTest::MouseAt;

// Makes bindings without controllers: every read of the parameter throws.
class NullGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(std::uint32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void Rebind(IParameterController*, std::uint32_t) override {}
};

class RobustnessTest : public WidgetTest::WidgetFixture
{
protected:
    // A fixture member outlives the widgets, which are local to the test and hold bindings made by
    // it.
    NullGenerator mNull;
};

TEST_F(RobustnessTest, NoExceptionLeavesAMousePaintOrTimerCallback)
{
    std::vector<std::unique_ptr<SmartComponent>> widgets;
    widgets.push_back(std::make_unique<ButtonControlled>("bc", false, &mNull, 1));
    widgets.push_back(std::make_unique<CircularButton>("cb", &mNull, 1, 1));
    widgets.push_back(std::make_unique<Led>("led", &mNull, 1));
    widgets.push_back(std::make_unique<Ribbon>("rb", &mNull, 1));
    for (auto& widget : widgets)
    {
        widget->setSize(30, 20);
        SCOPED_TRACE(widget->GetName());
        // The binding and the timer are bases beside SmartComponent, so they are reached by a
        // cast, and a widget without one skips that step.
        if (auto* binding = dynamic_cast<IViewControlled*>(widget.get()))
            EXPECT_NO_THROW(binding->UpdateViewFromModel(1)) << "the LED and ribbon only note the change";
        EXPECT_NO_THROW(widget->mouseDown(MouseAt(*widget, 2, 2)));
        EXPECT_NO_THROW(widget->mouseDrag(MouseAt(*widget, 8, 2)));
        EXPECT_NO_THROW(widget->mouseUp(MouseAt(*widget, 2, 2)));
        EXPECT_NO_THROW(GuiTest::PaintToImage(*widget));
        if (auto* timer = dynamic_cast<juce::Timer*>(widget.get()))
            EXPECT_NO_THROW(timer->timerCallback());
    }
    // This is a total over all four widgets and a lower bound, not a count for each.
    EXPECT_GE(CountMessages("Exception in "), 4);
}

TEST_F(RobustnessTest, TheGeneratedIconFontCarriesTheCloseAndInfoGlyphs)
{
    if (!std::filesystem::exists(HALX_ICON_FONT))
        GTEST_SKIP() << "the icon font was not built (no python3 with fonttools)";
    std::filesystem::create_directories(mRes + "fonts");
    // LoadFont below gets just the file name, so the font must already be in the fonts folder.
    // copy_file throws if the target exists.
    std::filesystem::copy_file(HALX_ICON_FONT, mRes + "fonts/Velmora.ttf");
    const juce::Font font = AFont::GetInstance()->LoadFont("Velmora.ttf").withHeight(40.0f);
    for (const char* glyph : {"\xEE\xA4\x85", "\xEE\xA4\x8E", "\xEE\xA4\x80", "\xEE\xA7\x87"})
    {
        juce::Image image(juce::Image::ARGB, 48, 48, true);
        {
            // The inner scope ends the Graphics object before the pixels are read.
            juce::Graphics g(image);
            g.setColour(juce::Colours::white);
            g.setFont(font);
            g.drawText(juce::String::fromUTF8(glyph), image.getBounds(), juce::Justification::centred, false);
        }
        int lit = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                lit += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        // The image starts transparent, so lit pixels come from the glyph. More than 40 excludes
        // an empty glyph, and fewer than 48 * 48 / 2 = 1152 excludes a nearly solid block.
        EXPECT_GT(lit, 40) << "glyph drawn from the font";
        EXPECT_LT(lit, 48 * 48 / 2);
        if (std::string(glyph) == "\xEE\xA4\x85")
            WidgetTest::SaveReference(image, "icon_close.png");
    }
}

} // namespace
