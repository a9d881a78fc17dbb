// Magnetic zones: the two mappings between travel and value, the drag through them, zone
// tooltips and the build errors.

#include "sliderframeworksupport.h"

#include "jucevelmoralib/src/widgets/sliders/withmagnetism.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

MagnetismZones Tiled()
{
    // Linear 0..0.45 onto 0..0.5, holding 0.45..0.55 at 0.5, linear 0.55..1 onto 0.5..1, written
    // out of order.
    return MagnetismZones({{0.55f, 1.0f, 0.5f, 1.0f, ""}, {0.0f, 0.45f, 0.0f, 0.5f, ""}, {0.45f, 0.55f, 0.5f, 0.5f, ""}});
}

TEST(MagnetismZones, TravelAndValue)
{
    const MagnetismZones tiled = Tiled();
    const MagnetismZones holding({{0.4f, 0.6f, 0.5f, 0.5f, ""}});
    const MagnetismZones gap({{0.0f, 0.2f, 0.0f, 0.2f, "low"}, {0.8f, 1.0f, 0.8f, 1.0f, "high"}});
    struct Case
    {
        const char* what;
        const MagnetismZones& zones;
        bool toTravel; // value -> travel, else travel -> value
        float in;
        float out;
    };
    const Case cases[] = {
        {"value 0.75 lies at travel 0.775", tiled, true, 0.75f, 0.775f},
        {"value 0.5 starts in the holding zone", tiled, true, 0.5f, 0.5f},
        {"the holding zone keeps 0.5", tiled, false, 0.46f, 0.5f},
        {"up to just below its end", tiled, false, 0.549f, 0.5f},
        {"travel 0.6", tiled, false, 0.6f, 0.5f + 0.05f / 0.45f * 0.5f},
        {"beyond every zone: the travel itself", tiled, false, 1.2f, 1.2f},
        {"single holding zone, from a value in it", holding, true, 0.5f, 0.5f},
        {"from a value outside: the nearest zone's middle", holding, true, 0.8f, 0.5f},
        {"a travel at the zone's end is outside it", holding, false, 0.6f, 0.6f},
        {"below the zone", holding, false, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.toTravel ? c.zones.TravelOf(c.in) : c.zones.ValueOf(c.in), c.out, 1e-5f) << c.what;
    // Halfway between two zones: the one below.
    EXPECT_EQ(gap.FindZone(0.5f)->tooltip, "low");
    EXPECT_EQ(gap.FindZone(0.51f)->tooltip, "high");
}

TEST(MagnetismZones, TooltipTemplates)
{
    const Velmora::MappingTools::Mapping automatic;
    EXPECT_EQ(MagnetismZones::FillTemplate("at {nval*100} %", 0.25, 0.0, automatic), "at 25.0 %");
    EXPECT_EQ(MagnetismZones::FillTemplate("{zval}", 0.5, 1.0, automatic), "1.00");
    EXPECT_EQ(MagnetismZones::FillTemplate("plain", 0.5, 1.0, automatic), "plain");
    EXPECT_EQ(MagnetismZones::FillTemplate("open {nval", 0.5, 1.0, automatic), "open {nval");
}

class MagnetismTest : public GuiTest::LoggedTest
{
protected:
    std::string Error(const std::string& xml)
    {
        try
        {
            b.Make(xml);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return {};
    }
    Build b;
};

TEST_F(MagnetismTest, DragThroughAHoldingZone)
{
    b.parameters.values[1] = 0.5f;
    auto slider = b.Make(R"(<slider param="1" type="magnetic"><zone from="0.4" to="0.6" val="0.5"/></slider>)", 40, 200);
    const juce::Point<float> down(20.0f, 150.0f);
    slider->mouseDown(SliderTest::Mouse(*slider, down.x, down.y, {}, down));
    slider->mouseDrag(SliderTest::Mouse(*slider, down.x, down.y - 20.0f, {}, down)); // +0.08: travel 0.58
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.5f);
    slider->mouseDrag(SliderTest::Mouse(*slider, down.x, down.y - 30.0f, {}, down)); // +0.12: travel 0.62
    EXPECT_NEAR(b.parameters.values[1], 0.62f, 1e-5f);
    slider->mouseUp(SliderTest::Mouse(*slider, down.x, down.y - 30.0f, {}, down));
    EXPECT_TRUE(b.Balanced(1));
}

TEST_F(MagnetismTest, ZoneTooltipReplacesTheStandardText)
{
    b.parameters.values[1] = 0.25f;
    auto slider = b.Make(R"(<slider param="1" type="magnetic" show-standard-tooltip="1">
        <zone from="0" to="0.5" val-from="0" val-to="0.5" tooltip="at {nval*100}"/>
        <zone from="0.5" to="1" val-from="0.5" val-to="1"/></slider>)");
    auto& view = static_cast<IViewControlled&>(*slider);
    EXPECT_EQ(view.GetTooltip(), view.GetParamName(IViewControlled::kNoParam) + ": at 25.0");
    b.parameters.values[1] = 0.75f;
    EXPECT_EQ(view.GetTooltip(), view.IViewControlled::GetTooltip());
}

TEST_F(MagnetismTest, BuildErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<slider param="1" type="magnetic"><other/></slider>)", "(s) WithMagnetism: need at least one <zone>."},
        {R"(<slider param="1" type="magnetic"><zone from="0.5" to="0.5" val-from="0" val-to="1"/></slider>)",
         "(s) WithMagnetism: punctual zone can't have a val-from and a val-to"},
        {R"(<slider param="1" type="magnetic"><zone from="0.6" to="0.5" val="0.5"/></slider>)",
         "(s) WithMagnetism: zone attribute 'to' must be greater than attribute 'from'."},
        {R"(<slider param="1" type="magnetic"><zone from="0.1" to="0.5" val="-100"/></slider>)",
         "zone (s): Attribute (val-from) required not defined"},
        {R"(<slider param="1" type="magnetic"><zone to="0.5" val="0.2"/></slider>)",
         "zone (s): Attribute (from) required not defined"},
        {R"(<slider param="1" type="magnetic"><zone from="0" to="0.5" val="0.2" tooltip="{nval$}"/></slider>)",
         "Unknown character in expression"},
        {R"(<slider param="1" type="magnetic" value-wrap="1"><zone from="-1" to="0" val="0.2"/></slider>)",
         "(s) WithMagnetism: value-wrap needs a last zone ending above 0"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Error(c.xml);
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.xml << " -> " << error;
    }
}

TEST_F(MagnetismTest, ValueWrapAroundTheLastZone)
{
    b.parameters.values[1] = 0.9f;
    auto slider = b.Make(R"(<slider param="1" type="magnetic" value-wrap="1"><zone from="0.3" to="0.3" val="0.3"/><zone from="0.9" to="1" val-from="0.9" val-to="1"/></slider>)");
    EXPECT_NEAR(slider->ComputeDraggedValue(0.9f, 0.3f, 1), 0.2f, 1e-5f);
    EXPECT_NEAR(slider->ComputeDraggedValue(0.9f, -1.0f, 1), 0.9f, 1e-5f);
}

} // namespace
