/*
 * Checks the mixer through the registry: the mapping between values and pixels, the edits made by
 * a drag, hit testing, highlighting and the refusal of short id lists. The fixture puts points 1
 * to 4 on the corners of the square and point 5 in its centre, and writes blue Off and orange On
 * images so that one pixel tells which was drawn. Make returns a mixer of 200 x 200 pixels, and
 * each test then drives it with mouse events, slots or direct calls.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/envelopes/envelopemixer.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::HasSubstr;

// Points on parameters 1 to 10, corner weights on 11 to 14.
class EnvelopeMixerTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // In pairs of X and Y; on screen the points lie left, top, right, bottom and centre.
        const float values[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.5f};
        for (std::uint32_t id = 1; id <= 10; ++id)
            mParams.values[id] = values[id - 1];
        for (int point = 0; point < 5; ++point)
        {
            Png("mix" + std::to_string(point) + "Off.png", 20, 20, juce::Colour(0xff2080ff));
            Png("mix" + std::to_string(point) + "On.png", 20, 20, juce::Colour(0xffffa000));
        }
    }
    // The weights are on by default; a test that passes its own attributes has to ask for them
    // again.
    std::unique_ptr<EnvelopeMixer> Make(const std::string& attributes = "compute-coeff='1'", int nbParams = 14)
    {
        std::string params;
        for (int id = 1; id <= nbParams; ++id)
            params += "<multiple_params param='" + std::to_string(id) + "'/>";
        GuiTest::XmlFragment fragment("<envelopemixer img-path='mix' line-color='ffffffff' hl-line-color='ffff0000' "
                                      + attributes + ">" + params + "</envelopemixer>");
        auto created =
            DirovirarizOV::ComponentRegistry::Instance().Create("envelopemixer", fragment.Root(), "mx", mContext);
        std::unique_ptr<EnvelopeMixer> mixer(dynamic_cast<EnvelopeMixer*>(created.release()));
        mixer->setBounds(0, 0, 200, 200);
        // Must follow setBounds, because the image ratios are taken from the current size: 20 /
        // 200 = 0.1.
        mixer->UpdateAfterChildrenLoading();
        return mixer;
    }
    // Looks a slot up by name and calls it. The cast has to name the exact stored type,
    // std::function<void()>, or boost::any_cast throws. A failed ASSERT leaves only this helper,
    // not the calling test.
    void CallSlot(SmartComponent& component, const std::string& name)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
};

TEST_F(EnvelopeMixerTest, TheSquareIsADiamond)
{
    auto mixer = Make();
    // The four corners of the square; y grows downwards, so the top corner has the smaller y.
    const juce::Point<int> left = mixer->ValueToPixel(0, 0);
    const juce::Point<int> top = mixer->ValueToPixel(1, 0);
    const juce::Point<int> right = mixer->ValueToPixel(1, 1);
    const juce::Point<int> bottom = mixer->ValueToPixel(0, 1);
    EXPECT_LT(left.x, top.x);
    EXPECT_LT(top.y, left.y);
    EXPECT_GT(right.x, top.x);
    EXPECT_GT(bottom.y, right.y);
    for (const juce::Point<float> value : {juce::Point<float>(0.2f, 0.7f), juce::Point<float>(0.9f, 0.1f)})
    {
        const juce::Point<int> pixel = mixer->ValueToPixel(value.x, value.y);
        const juce::Point<float> back = mixer->PixelToValue(pixel.x, pixel.y);
        // One pixel is 1.16 / 200 = 0.0058 units, and the rounding errors of both pixel axes add
        // up in each value, hence the tolerance of 0.02.
        EXPECT_NEAR(back.x, value.x, 0.02f);
        EXPECT_NEAR(back.y, value.y, 0.02f);
    }
}

TEST_F(EnvelopeMixerTest, DraggingWritesXThenYAndWeightsSummingToOne)
{
    auto mixer = Make();
    const juce::Point<int> p5 = mixer->ValueToPixel(0.5f, 0.5f);
    mixer->mouseDown(MouseAt(*mixer, static_cast<float>(p5.x), static_cast<float>(p5.y)));
    ASSERT_EQ(mixer->GetSelectedPoint(), 5);
    // The first target moves u by 0.174 and v by 0.058, giving X = 0.5 + 0.174 - 0.058 = 0.616 and
    // Y = 0.5 + 0.174 + 0.058 = 0.732. The last two lie on the screen diagonal, which changes Y
    // alone: X stays near 0.5 and Y is held at 0, then at 1.
    const juce::Point<int> targets[] = {{p5.x + 30, p5.y + 10}, {p5.x - 25, p5.y + 30}, {-500, -500}, {900, 900}};
    for (const juce::Point<int> target : targets)
    {
        // Removes the begin entries and the previous step, so that exactly one drag step is
        // counted.
        mParams.edits.clear();
        mixer->mouseDrag(MouseAt(*mixer, static_cast<float>(target.x), static_cast<float>(target.y)));
        // Two writes for the point and four for the weights.
        ASSERT_EQ(mParams.edits.size(), 6u);
        EXPECT_THAT(mParams.edits[0], HasSubstr("perform 9 "));
        EXPECT_THAT(mParams.edits[1], HasSubstr("perform 10 "));
        const float x = mParams.values[9];
        const float y = mParams.values[10];
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
        // Holds at the limits too, since the weights are computed from the clamped X and Y.
        EXPECT_NEAR(mParams.values[11] + mParams.values[12] + mParams.values[13] + mParams.values[14], 1.0f, 1e-5);
        EXPECT_NEAR(mParams.values[12], x * (1 - y), 1e-6);
        EXPECT_NEAR(mParams.values[13], x * y, 1e-6);
    }
    mixer->mouseUp(MouseAt(*mixer, 0, 0));
    EXPECT_EQ(mixer->GetSelectedPoint(), -1);
    EXPECT_THAT(mParams.edits, ::testing::Contains("end 9"));

    // At X = Y = 0 the whole weight is on the first corner.
    mixer->SetPointParameters(1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(mParams.values[11], 1.0f);
    EXPECT_FLOAT_EQ(mParams.values[12] + mParams.values[13] + mParams.values[14], 0.0f);
}

TEST_F(EnvelopeMixerTest, HitsTiesAndTheSelectedImage)
{
    auto mixer = Make();
    // The squared distance to point 1 is 0.01 + 0.0025 = 0.0125, just under the limit of 0.013.
    EXPECT_TRUE(mixer->HitTestPoint(0.1f, 0.05f));
    EXPECT_EQ(mixer->GetSelectedPoint(), 1);
    // Ends the edit that the successful hit test began.
    mixer->mouseUp(MouseAt(*mixer, 0, 0));
    // Points 1 and 5 are equally near, but 0.125 is far over the limit, so neither is chosen.
    EXPECT_FALSE(mixer->HitTestPoint(0.25f, 0.25f));
    EXPECT_EQ(mixer->GetSelectedPoint(), -1);

    // The pressed point shows its On image until the release.
    const juce::Point<int> p3 = mixer->ValueToPixel(1.0f, 1.0f);
    mixer->mouseDown(MouseAt(*mixer, static_cast<float>(p3.x), static_cast<float>(p3.y)));
    juce::Image pressed = GuiTest::PaintToImage(*mixer);
    // The image is centred on the point, so this pixel shows the image and not a line.
    EXPECT_EQ(pressed.getPixelAt(p3.x, p3.y), juce::Colour(0xffffa000));
    mixer->mouseUp(MouseAt(*mixer, static_cast<float>(p3.x), static_cast<float>(p3.y)));
    juce::Image released = GuiTest::PaintToImage(*mixer);
    EXPECT_EQ(released.getPixelAt(p3.x, p3.y), juce::Colour(0xff2080ff));
}

TEST_F(EnvelopeMixerTest, OnlyTheLowestHighlightedSegmentIsDrawnHighlighted)
{
    auto mixer = Make();
    CallSlot(*mixer, "segment-3-hl");
    // Segment 3 is flagged first and segment 2 second; the test after this one on the picture
    // shows that the lower number wins, while the flag of segment 3 stays set.
    CallSlot(*mixer, "segment-2-hl");
    EXPECT_TRUE(mixer->IsSegmentHighlighted(3));
    for (const int scale : {1, 2})
    {
        // The image ratios are not taken again, so at scale 2 the point images are drawn at 40
        // pixels.
        mixer->setBounds(0, 0, 200 * scale, 200 * scale);
        const juce::Image image = GuiTest::PaintToImage(*mixer);
        WidgetTest::SaveReference(image, "envelopemixer_x" + std::to_string(scale) + ".png");
        // The midpoint of a segment lies about 43 pixels from either end on both axes at scale 1,
        // clear of the point images that reach only 10 pixels.
        auto middle = [&](int a, int b) {
            const juce::Point<float> pa = mixer->GetPoint(a);
            const juce::Point<float> pb = mixer->GetPoint(b);
            return mixer->ValueToPixel((pa.x + pb.x) / 2, (pa.y + pb.y) / 2);
        };
        const juce::Colour segment2 = image.getPixelAt(middle(2, 3).x, middle(2, 3).y);
        const juce::Colour segment3 = image.getPixelAt(middle(3, 4).x, middle(3, 4).y);
        EXPECT_GT(segment2.getRed(), 200) << scale;
        EXPECT_LT(segment2.getGreen(), 80) << scale;
        // White has full green and the highlight red has none, so green alone tells the two apart.
        EXPECT_GT(segment3.getGreen(), 200) << "drawn in the line colour";
        const juce::Point<int> p1 = mixer->ValueToPixel(0, 0);
        EXPECT_EQ(image.getPixelAt(p1.x, p1.y), juce::Colour(0xff2080ff)) << scale;
        // The corners of the widget lie outside the diamond and stay transparent.
        EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0) << scale;
    }
    CallSlot(*mixer, "segment-2-no-hl");
    EXPECT_FALSE(mixer->IsSegmentHighlighted(2));
}

TEST_F(EnvelopeMixerTest, ShortListsAreRefused)
{
    struct Case
    {
        std::string attributes;
        int nbParams;
        std::string message;
    };
    // Nine ids fail at index 9, which is Y4, and one id fails at index 1, which is Y0. Thirteen
    // ids cover the points but not the four weights, and the value 2 is refused as a boolean.
    const Case cases[] = {
        {"", 9, "unable to find parameter attached to Y4"},
        {"", 1, "unable to find parameter attached to Y0"},
        {"compute-coeff='1'", 13, "compute-coeff needs the four corner weight parameters"},
        {"compute-coeff='2'", 14, "compute-coeff"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Make(c.attributes, c.nbParams);
            ADD_FAILURE() << c.nbParams;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.nbParams;
        }
    }
    // Without the weights the ten point parameters are enough.
    EXPECT_NO_THROW(Make("", 10));
    GuiTest::XmlFragment missing("<envelopemixer img-path='none'><multiple_params param='1'/></envelopemixer>");
}

} // namespace
