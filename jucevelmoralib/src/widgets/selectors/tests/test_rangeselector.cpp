/*
 * Checks the range selector from XML description to painted pixels and parameter edits. The
 * fixture's Make stores the start and stop values, creates the element through the component
 * registry, gives it a keyboard child and runs the two loading steps, so a test begins with a
 * selector ready for use. Tests then drive it with mouse events or model updates and read the
 * results from mParams, where values holds the model and edits the ordered begin, perform and end
 * calls. The last test skips Make, because it needs descriptions that fail while being built.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/selectors/rangeselector.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// These ids also appear as text in the XML attributes ('11' to '14') and in the expected edit
// strings such as "begin 11", so a changed number must be changed there too.
constexpr std::uint32_t kStart = 11, kStop = 12, kSplitStop = 13, kSplitStart = 14;

class RangeSelectorTest : public WidgetTest::WidgetFixture
{
protected:
    // A 701-pixel keyboard child at x = 0 below a 20-pixel marker band.
    std::unique_ptr<RangeSelector> Make(float start, float stop, const std::string& attributes = "")
    {
        // The values go into the model before the element exists, so every later building step
        // already finds them.
        mParams.values[kStart] = start;
        mParams.values[kStop] = stop;
        GuiTest::XmlFragment fragment("<rangeselector param-id-start='11' param-id-stop='12' " + attributes + "/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("rangeselector", fragment.Root(), "zone",
                                                                              mContext);
        // Ownership moves in two steps: the new pointer takes the cast object, then component
        // gives it up. Without the release both pointers would delete the same selector.
        std::unique_ptr<RangeSelector> selector(dynamic_cast<RangeSelector*>(component.get()));
        EXPECT_NE(selector, nullptr);
        component.release();
        selector->setSize(701, 100);
        auto* keyboard = new SmartComponent("zone_Child");
        keyboard->setBounds(0, 20, 701, 80);
        keyboard->SetBackgroundColour(juce::Colour(0xFFF0F0F0));
        // The child has to be attached before UpdateAfterChildrenLoading, which throws when there
        // is no keyboard named after the selector plus "_Child". The size is set earlier still, as
        // the later scaling checks compare against the size at loading.
        selector->AddSmartChild(keyboard);
        selector->addAndMakeVisible(keyboard);
        selector->UpdateAfterChildrenLoading();
        selector->InitAfterAllGUILoaded(nullptr);
        // Edits made while loading are dropped, so the exact lists compared in the tests hold only
        // what the test itself caused.
        mParams.edits.clear();
        return selector;
    }
};

TEST_F(RangeSelectorTest, MarkersShadingAndGrabbing)
{
    auto selector = Make(0.25f, 0.75f, "selector-color='FFFF0000'");
    // Positions run over width - 1, so that value 1 falls on the last pixel column: 0.25 * 700 =
    // 175 and 0.75 * 700 = 525.
    EXPECT_FLOAT_EQ(selector->MarkerX(selector->ShownStart()), 175.0f);
    EXPECT_FLOAT_EQ(selector->MarkerX(selector->ShownStop()), 525.0f);
    for (const auto& [w, h] : {std::pair{701, 100}, std::pair{1402, 200}})
    {
        selector->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*selector);
        WidgetTest::SaveReference(image, "rangeselector_" + std::to_string(w) + ".png");
        const int scale = w / 701;
        // Shaded outside, plain keyboard inside, the marker lines in the selector colour.
        EXPECT_NE(GuiTest::Pixel(image, 100 * scale, 60 * scale), 0xFFF0F0F0u);
        // In the second pass this is pixel (600, 120), below the bottom edge of 100 that the
        // keyboard had at loading, so it also checks that the child has grown with the selector.
        EXPECT_EQ(GuiTest::Pixel(image, 300 * scale, 60 * scale), 0xFFF0F0F0u);
        EXPECT_NE(GuiTest::Pixel(image, 600 * scale, 60 * scale), 0xFFF0F0F0u);
        EXPECT_EQ(GuiTest::Pixel(image, 175 * scale, 60 * scale), 0xFFFF0000u);
        EXPECT_EQ(GuiTest::Pixel(image, static_cast<int>(selector->MarkerX(0.75f)), 60 * scale), 0xFFFF0000u);
        // The triangle grows with the GUI: 14 wide and 10 high at the loaded size, twice that at
        // twice the size.
        const int start = static_cast<int>(selector->MarkerX(selector->ShownStart()));
        // Half the triangle's width is 7 pixels, so near its top edge an offset of 4 is inside and
        // 9 is outside; at twice the size the half width is 14 and the offsets are 8 and 18.
        EXPECT_EQ(GuiTest::Pixel(image, start + 4 * scale, 1), 0xFFFF0000u);
        EXPECT_EQ(GuiTest::Pixel(image, start, 8 * scale), 0xFFFF0000u);
        EXPECT_NE(GuiTest::Pixel(image, start + 9 * scale, 1), 0xFFFF0000u);
    }
    selector->setSize(1402, 200);
    EXPECT_FLOAT_EQ(selector->GetGrabTolerance(), 20.0f);
    // So does the band a press grabs a marker in.
    selector->mouseDown(WidgetTest::MouseAt(*selector, 352, 20));
    EXPECT_TRUE(selector->IsDragging()) << "20 pixels down at twice the size";
    selector->mouseUp(WidgetTest::MouseAt(*selector, 352, 20));
    selector->mouseDown(WidgetTest::MouseAt(*selector, 352, 21));
    EXPECT_FALSE(selector->IsDragging());
    selector->mouseUp(WidgetTest::MouseAt(*selector, 352, 21));
    selector->setSize(701, 100);

    // A press below the marker band goes to the keyboard; at y = 10 it grabs.
    selector->mouseDown(WidgetTest::MouseAt(*selector, 176, 11));
    EXPECT_FALSE(selector->IsDragging());
    selector->mouseDown(WidgetTest::MouseAt(*selector, 176, 10));
    ASSERT_TRUE(selector->IsDragging());
    EXPECT_EQ(selector->GetActiveParamId(), kStart);
    // Dragged past the stop marker, the start marker hands over to the stop marker.
    selector->mouseDrag(WidgetTest::MouseAt(*selector, 350, 5));
    selector->mouseDrag(WidgetTest::MouseAt(*selector, 630, 5));
    selector->mouseUp(WidgetTest::MouseAt(*selector, 630, 5));
    EXPECT_FLOAT_EQ(mParams.values[kStart], 0.5f);
    EXPECT_FLOAT_EQ(mParams.values[kStop], 0.9f);
    EXPECT_THAT(mParams.edits, ElementsAre("begin 11", "perform 11 0.5000", "end 11", "begin 12", "perform 12 0.9000",
                                           "end 12"));
}

TEST_F(RangeSelectorTest, SplitParametersAreMirrored)
{
    auto selector = Make(0.1f, 0.9f, "split-param-stop='13' split-param-start='14'");
    // The test writes the split value straight into the model and then announces it, as a change
    // from elsewhere would arrive. The selector answers with a complete edit of its own parameter,
    // 14 going to 11 and 13 to 12, and makes no edit of the split parameters.
    mParams.values[kSplitStart] = 0.3f;
    selector->UpdateViewFromModel(kSplitStart);
    mParams.values[kSplitStop] = 0.6f;
    selector->UpdateViewFromModel(kSplitStop);
    EXPECT_THAT(mParams.edits, ElementsAre("begin 11", "perform 11 0.3000", "end 11", "begin 12", "perform 12 0.6000",
                                           "end 12"));
}

TEST_F(RangeSelectorTest, StoredRangeThatCannotBeShownIsLoggedAndShownInOrder)
{
    struct Case
    {
        float start, stop, shownStart, shownStop;
        const char* log;
    };
    // A reversed pair is shown swapped, and values outside 0 to 1 are shown at the nearest limit.
    // For the second case only the message about the stop value, 1.5, is looked for.
    const Case cases[] = {
        {0.8f, 0.2f, 0.2f, 0.8f, "Value param 12 is lower than value param 11"},
        {-0.5f, 1.5f, 0.0f, 1.0f, "Param Value should be normalized 1.500000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.log);
        auto selector = Make(c.start, c.stop);
        EXPECT_FLOAT_EQ(selector->ShownStart(), c.shownStart);
        EXPECT_FLOAT_EQ(selector->ShownStop(), c.shownStop);
        EXPECT_FALSE(MessagesWith(c.log).empty());
        EXPECT_TRUE(GuiTest::PaintToImage(*selector).isValid());
    }
}

TEST_F(RangeSelectorTest, MalformedDescriptionsFailTheElement)
{
    GuiTest::XmlFragment noStop("<rangeselector param-id-start='11'/>");
    // The inner catch checks the message and rethrows, because EXPECT_THROW checks only the type
    // and needs the exception to reach it.
    EXPECT_THROW(
        {
            try
            {
                DirovirarizOV::ComponentRegistry::Instance().Create("rangeselector", noStop.Root(), "zone", mContext);
            }
            catch (const Velmora::CException& error)
            {
                EXPECT_THAT(error.what(), HasSubstr("Attribute (param-id-stop) required not defined"));
                throw;
            }
        },
        Velmora::CException);
    GuiTest::XmlFragment fragment("<rangeselector param-id-start='11' param-id-stop='12'/>");
    auto selector = DirovirarizOV::ComponentRegistry::Instance().Create("rangeselector", fragment.Root(), "zone", mContext);
    try
    {
        // Creation succeeds without a keyboard, since children are attached afterwards; the
        // missing child is noticed only in this step. ADD_FAILURE is reached only if nothing was
        // thrown.
        selector->UpdateAfterChildrenLoading();
        ADD_FAILURE() << "built without keyboard";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Midi Zone should have a keyboard child name zone_Child"));
    }
}

} // namespace
