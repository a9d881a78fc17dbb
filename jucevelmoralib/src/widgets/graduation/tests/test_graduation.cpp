/*
 * Checks the ruler by building it from XML attribute strings through the component registry and
 * comparing its marks and drawn pixels with expected results. Make creates, sizes and loads a
 * ruler, Positions and Values reduce its marks to plain lists, and Refusal turns a failed build
 * into its message. The tests cover mark spacing, mark values, rejected descriptions, and sizes
 * that change after loading.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/graduation/graduationcomponent.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class GraduationTest : public WidgetTest::WidgetFixture
{
protected:
    // The size given here is the one the ruler has while loading. Tests that call setSize
    // afterwards therefore exercise rescaling from that size.
    std::unique_ptr<GraduationComponent> Make(const std::string& attributes, int width, int height)
    {
        GuiTest::XmlFragment fragment("<graduation " + attributes + "/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("graduation", fragment.Root(), "ruler", mContext);
        std::unique_ptr<GraduationComponent> ruler(dynamic_cast<GraduationComponent*>(component.get()));
        EXPECT_NE(ruler, nullptr);
        // The typed pointer already owns the object, so the registry's pointer must let go of it
        // or it would be deleted twice.
        component.release();
        ruler->setSize(width, height);
        ruler->UpdateAfterChildrenLoading();
        return ruler;
    }
    // Returns the text of the exception, or "accepted" when the ruler was built. Comparing strings
    // lets one helper serve both refused and accepted descriptions.
    std::string Refusal(const std::string& attributes)
    {
        try
        {
            Make(attributes, 40, 100);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    static std::vector<int> Positions(const GraduationComponent& ruler)
    {
        std::vector<int> positions;
        for (const auto& mark : ruler.GetMarks())
            positions.push_back(mark.position);
        return positions;
    }
    static std::vector<float> Values(const GraduationComponent& ruler)
    {
        std::vector<float> values;
        for (const auto& mark : ruler.GetMarks())
            values.push_back(mark.value);
        return values;
    }
};

TEST_F(GraduationTest, MarksAreThinnedByTheLeastDistance)
{
    struct Case
    {
        const char* what;
        std::string attributes;
        std::vector<int> positions;
    };
    // The first row fits marks every 10 pixels on a length of 100: with a distance of 25, 30 is
    // the first far enough from 0, then 60. The mark at 90 passes that test too, but is only 10
    // from the end at 100, and the end mark wins. With a padding of 5 the length is 90 and marks
    // are 9 apart, which gives 95, 68, 41 and then the end at 5.
    const std::vector<Case> cases = {
        {"inner marks closer than the distance are skipped", "style='top-to-bottom' min-distance='25'", {0, 30, 60, 100}},
        {"the end mark is kept at exactly the distance", "style='top-to-bottom' graduation-step='0.3' min-distance='10'",
         {0, 30, 60, 90, 100}},
        {"the last inner mark goes when closer than that", "style='top-to-bottom' graduation-step='0.3' min-distance='11'",
         {0, 30, 60, 100}},
        {"bottom-to-top starts at the bottom, less the padding", "padding='5' min-distance='25'", {95, 68, 41, 5}},
        {"right-to-left on the width", "style='right-to-left' min-distance='25'", {100, 70, 40, 0}},
    };
    for (const Case& c : cases)
    {
        // The long side is 100 in either direction, so the expected positions are comparable
        // between rows.
        const bool horizontal = c.attributes.find("right-to-left") != std::string::npos;
        auto ruler = Make(c.attributes, horizontal ? 100 : 40, horizontal ? 20 : 100);
        EXPECT_THAT(Positions(*ruler), ElementsAreArray(c.positions)) << c.what;
    }
}

TEST_F(GraduationTest, ValuesOfStepsFactorsAndDecreasingMappings)
{
    // A step of 0.3 does not divide the range evenly: the marks are 0, 0.3, 0.6, 0.9 and then the
    // end at 1, which is five values.
    auto uneven = Make("style='top-to-bottom' graduation-step='0.3' min-distance='1'", 40, 100);
    const std::vector<float> values = Values(*uneven);
    // The size must be asserted, not just expected, because fixed indices are read next.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_NEAR(values[1], 0.3f, 1e-6f);
    EXPECT_NEAR(values[3], 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(values.back(), 1.0f) << "the end mark carries the exact end";

    // The factor changes the values shown but must leave the positions alone.
    auto percent = Make("style='top-to-bottom' graduation-step='0.3' min-distance='1' factor='100'", 40, 100);
    EXPECT_EQ(Positions(*percent), Positions(*uneven));
    EXPECT_FLOAT_EQ(Values(*percent).back(), 100.0f);

    auto down = Make("style='top-to-bottom' mapping-min='1' mapping-max='0' min-distance='1'", 40, 100);
    const std::vector<float> falling = Values(*down);
    EXPECT_FLOAT_EQ(falling.front(), 1.0f);
    EXPECT_FLOAT_EQ(falling.back(), 0.0f);
    // Ascending order seen through reverse iterators means that the values never rise from front
    // to back.
    EXPECT_TRUE(std::is_sorted(falling.rbegin(), falling.rend())) << "steps downwards";

    auto mapped = Make("mapping-min='-24' mapping-max='24' graduation-step='12' mapping-precision='1'", 40, 100);
    EXPECT_EQ(mapped->GetMapping().GetPrecision(), 1);
    EXPECT_THAT(Values(*mapped), ElementsAreArray({-24.0f, -12.0f, 0.0f, 12.0f, 24.0f}));

    // A precision may accompany a param, unlike the mapping's type and limits, and it has to reach
    // the fine-tune precision too.
    auto fromParam = Make("param='7' mapping-precision='2'", 40, 100);
    EXPECT_EQ(fromParam->GetMapping().GetPrecision(), 2);
    EXPECT_EQ(fromParam->GetMapping().GetFineTunePrecision(), 2);
}

// The last check asks for a step of 0.0000001 on a range reaching 1000000, so a loop making one
// mark per step would run for about ten million million rounds.
TEST_F(GraduationTest, BadDescriptionsAreRefusedClearly)
{
    EXPECT_THAT(Refusal("param='3' mapping-min='0'"),
                HasSubstr("Graduation component ruler: can't define mapping-type, mapping-min or mapping-max if param is "
                          "defined."));
    EXPECT_THAT(Refusal("style='diagonal'"), HasSubstr("Graduation component ruler: unknown style 'diagonal'."));
    // Zero, negative zero and both divisions by zero must end in the same message about the step,
    // whichever way the expression produced them.
    for (const char* step : {"0", "0/0", "1/0", "-0"})
        EXPECT_THAT(Refusal(std::string("graduation-step='") + step + "'"), HasSubstr("graduation-step must be a finite"))
            << step;
    EXPECT_THAT(Refusal("graduation-step='x'"), HasSubstr("Unknown character in expression"));
    // A step far below the range is not refused but cannot hang.
    EXPECT_EQ(Refusal("mapping-max='1000000' graduation-step='0.0000001'"), "accepted");
}

TEST_F(GraduationTest, ZeroSizeAtLoadAndPicturesAtTwoSizes)
{
    // A ruler loaded at 0 by 0 has no size to derive a scale from, so the later resize to 200 must
    // place the end mark at 200 exactly.
    auto empty = Make("style='left-to-right' graduation-step='0.5'", 0, 0);
    empty->SetTextColour(juce::Colours::white);
    empty->setSize(200, 20);
    juce::Image first(juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g(first);
        empty->Paint(g);
    }
    EXPECT_EQ(Positions(*empty).back(), 200) << "a zero size at load scales by 1";
    // The step of 0.5 puts the middle mark at x 100, the centre of this 40 by 16 pixel window. The
    // bounds 10 and 400 out of 640 accept a readable label but neither a missing nor a hugely
    // enlarged one.
    int lit = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 80; x < 120; ++x)
            lit += first.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT(lit, 10) << "the middle label is drawn at the font's own size";
    EXPECT_LT(lit, 400);

    for (int scale : {1, 2})
    {
        auto ruler = Make("style='bottom-to-top' padding='6' graduation-step='0.25' min-distance='10'", 60, 160);
        ruler->SetTextColour(juce::Colours::white);
        ruler->setSize(60 * scale, 160 * scale);
        const std::vector<int> positions = Positions(*ruler);
        // The padding grows with the component: 160 - 6 = 154 at scale 1 and 320 - 12 = 308 at
        // scale 2.
        EXPECT_EQ(positions.front(), 160 * scale - 6 * scale);
        juce::Image image(juce::Image::ARGB, ruler->getWidth(), ruler->getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::black);
            ruler->Paint(g);
        }
        WidgetTest::SaveReference(image, "graduation_" + std::to_string(160 * scale) + ".png");
        // Half a tick in from the right edge lands inside a tick of 8 pixels per scale: x 56 of
        // 60, or 112 of 120.
        const int tick = static_cast<int>(8.0f * static_cast<float>(scale));
        EXPECT_EQ(image.getPixelAt(ruler->getWidth() - tick / 2, positions[1]), juce::Colours::white) << "a tick";
    }
}

} // namespace
