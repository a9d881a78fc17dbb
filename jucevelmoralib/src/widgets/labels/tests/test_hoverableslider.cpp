#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/hoverableslider.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::HasSubstr;
using WidgetTest::MouseAt;

// A disc of the colour inside a square image, transparent around it.
std::function<juce::Colour(int, int)> Disc(int size, juce::Colour colour)
{
    return [size, colour](int x, int y) {
        const float d = static_cast<float>(size) / 2.0f;
        const float dx = static_cast<float>(x) + 0.5f - d;
        const float dy = static_cast<float>(y) + 0.5f - d;
        return dx * dx + dy * dy < d * d ? colour : juce::Colours::transparentBlack;
    };
}

// A normal strip of 4 frames 64 px wide, a hover strip 80 px wide (4 frames, or 2 for "short").
class HoverableSliderTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        for (int frame = 1; frame <= 4; ++frame)
        {
            Png("knob" + std::to_string(frame) + ".png", 64, 64, Disc(64, juce::Colour(0xff3080f0)));
            Png("knobhover" + std::to_string(frame) + ".png", 80, 80, Disc(80, juce::Colour(0xfff08030)));
            if (frame <= 2)
                Png("short" + std::to_string(frame) + ".png", 80, 80, Disc(80, juce::Colour(0xfff08030)));
        }
    }
    std::unique_ptr<HoverableSlider> Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<hoverable_knob param='1' image='knob.png' image-nb='4' " + attributes + "/>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("hoverable_knob", fragment.Root(), "knob",
                                                                            mContext);
        return std::unique_ptr<HoverableSlider>(dynamic_cast<HoverableSlider*>(created.release()));
    }
};

TEST_F(HoverableSliderTest, TheHoverStripSizesTheKnobAndFramesTheNormalOne)
{
    auto knob = Make("hover-image='knobhover.png'");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getWidth(), 80);
    // 0.8 of the component, centred; the offset 80 x (1 - 64 / 80) / 2 falls just short of 8.
    EXPECT_EQ(knob->ImageArea(), juce::Rectangle<int>(7, 7, 64, 64));
    const juce::Image normal = GuiTest::PaintToImage(*knob);
    WidgetTest::SaveReference(normal, "hoverknob_normal.png");
    EXPECT_EQ(GuiTest::Pixel(normal, 40, 40), 0xff3080f0u);
    EXPECT_EQ(GuiTest::Pixel(normal, 40, 4) >> 24, 0u) << "outside the smaller image";

    knob->mouseEnter(MouseAt(*knob, 40, 40));
    EXPECT_EQ(knob->GetCurrentImageName(), "hover-image");
    EXPECT_EQ(knob->ImageArea(), knob->getLocalBounds());
    const juce::Image hovered = GuiTest::PaintToImage(*knob);
    WidgetTest::SaveReference(hovered, "hoverknob_hover.png");
    EXPECT_EQ(GuiTest::Pixel(hovered, 40, 4), 0xfff08030u);
    knob->mouseExit(MouseAt(*knob, 90, 90));
    EXPECT_EQ(knob->GetCurrentImageName(), "image");

    knob->setSize(160, 160); // a second size
    EXPECT_EQ(knob->ImageArea(), juce::Rectangle<int>(15, 15, 128, 128));
    WidgetTest::SaveReference(GuiTest::PaintToImage(*knob), "hoverknob_160.png");
}

TEST_F(HoverableSliderTest, AHoverStripWithoutTheFrameDrawsTheNormalOneWhole)
{
    auto knob = Make("hover-image='short.png'");
    mParams.SetFromHost(1, 1.0f);
    ASSERT_GT(knob->GetFrame(), 2);
    EXPECT_EQ(knob->ImageArea(), knob->getLocalBounds()) << "no hover frame: nothing to divide by";
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(*knob), 40, 40), 0xff3080f0u);
}

TEST_F(HoverableSliderTest, TheHitAreaIsACircleScaledByTheHitRadius)
{
    auto knob = Make("hover-image='knobhover.png' hit-radius='0.81'");
    EXPECT_FLOAT_EQ(knob->GetHitRadius(), 0.81f);
    EXPECT_FALSE(knob->hitTest(40 + 38, 40)) << "0.95 of the half width";
    EXPECT_TRUE(knob->hitTest(40 + 34, 40)) << "0.85 of the half width";
    EXPECT_FALSE(knob->hitTest(40 + 34, 40 + 34)) << "outside the circle";
    EXPECT_FLOAT_EQ(Make("hover-image='knobhover.png' hit-radius='-2'")->GetHitRadius(), 1.0f);
    knob->setSize(0, 0);
    EXPECT_FALSE(knob->hitTest(0, 0));
}

TEST_F(HoverableSliderTest, MissingStripsAreReported)
{
    struct Case
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<hoverable_knob param='1' image='knob.png' image-nb='4'/>", "Attribute (hover-image) required not defined"},
        {"<hoverable_knob param='1' image='none.png' image-nb='4' hover-image='knobhover.png'/>",
         "Can't find image strip none.png for slider knob"},
        {"<hoverable_knob param='1' image='knob.png' image-nb='4' hover-image='none.png'/>",
         "Can't find image strip none.png for slider knob"},
    };
    for (const Case& c : cases)
    {
        GuiTest::XmlFragment fragment(c.xml);
        try
        {
            HoverableSlider::Create(fragment.Root(), "knob", mContext);
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

} // namespace
