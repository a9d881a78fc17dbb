/*
 * Tests the chain of 40 nodes behind a cable and the style that paints it. A cable reads its
 * settings through a pointer, so a test can change the finger position after construction and the
 * next Simulate sees it. Time is passed in as milliseconds, which makes sub-step counts and fades
 * repeatable without a real clock. Simulate moves the nodes, while RefreshIfMoved carries them
 * over to the points the style draws.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/cables/cable.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;

TEST(CableTest, ResetLaysAStraightChainAndOneSubStepSagsOnlyTheInterior)
{
    CablePhysicsSettings settings;
    // The 40 nodes have 39 gaps between them, so a length of 390 puts node i at exactly x = 10 *
    // i.
    Cable cable("c", 0, 0, 390, 0, &settings);
    const auto& nodes = cable.GetNodes();
    ASSERT_EQ(nodes.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_DOUBLE_EQ(nodes[static_cast<std::size_t>(i)].x, 10.0 * i) << i;
        EXPECT_DOUBLE_EQ(nodes[static_cast<std::size_t>(i)].y, 0.0) << i;
    }
    EXPECT_FALSE(nodes.front().movable);
    EXPECT_FALSE(nodes.back().movable);
    // Far from the pointer: the first call at 5 ms runs a single sub-step.
    EXPECT_EQ(cable.Simulate(5), 1);
    EXPECT_DOUBLE_EQ(nodes.front().y, 0.0);
    EXPECT_DOUBLE_EQ(nodes.back().y, 0.0);
    EXPECT_DOUBLE_EQ(nodes.back().x, 390.0);
    for (int i = 1; i < 39; ++i)
        EXPECT_GT(nodes[static_cast<std::size_t>(i)].y, 0.0) << i;
}

TEST(CableTest, SubStepsFollowTheClockDrivenByHand)
{
    CablePhysicsSettings settings;
    Cable cable("c", 0, 0, 100, 0, &settings);
    struct Tick
    {
        int now;
        int steps;
    };
    // A gap of 25 ms gives 2 sub-steps and one of 5 ms gives 1. A repeated time still runs 1, and
    // the jumps of 100000 and 2000 ms both give 100, so a long pause cannot cause an unbounded
    // catch-up.
    const Tick ticks[] = {{100000, 100}, {100025, 2}, {100030, 1}, {100030, 1}, {102030, 100}, {102055, 2}};
    for (const Tick& tick : ticks)
        EXPECT_EQ(cable.Simulate(tick.now), tick.steps) << tick.now;
}

TEST(CableTest, APointerExactlyOnANodeGivesItNoPush)
{
    CablePhysicsSettings pushed;
    CablePhysicsSettings away;
    // The second cable is the control: it sags in the same way with the finger out of reach, so a
    // difference between the two comes from the push alone.
    away.fingerX = away.fingerY = -10000;
    Cable a("a", 0, 0, 390, 0, &pushed);
    Cable b("b", 0, 0, 390, 0, &away);
    pushed.fingerX = 200; // on node 20
    pushed.fingerY = 0;
    a.Simulate(5);
    b.Simulate(5);
    EXPECT_DOUBLE_EQ(a.GetNodes()[20].x, b.GetNodes()[20].x);
    EXPECT_DOUBLE_EQ(a.GetNodes()[20].y, b.GetNodes()[20].y);
    // Its neighbours are pushed away from the pointer.
    EXPECT_GT(a.GetNodes()[21].x, b.GetNodes()[21].x);
    EXPECT_LT(a.GetNodes()[19].x, b.GetNodes()[19].x);
}

TEST(CableTest, AWeightlessChainNeverMoves)
{
    CablePhysicsSettings settings;
    settings.mass = 1e-26;
    Cable cable("c", 0, 0, 390, 0, &settings);
    cable.Simulate(1000000);
    for (const CableNode& node : cable.GetNodes())
        EXPECT_DOUBLE_EQ(node.y, 0.0);
}

TEST(CableTest, HoverFadesOverTheMiddleButNeverNearTheEnds)
{
    CablePhysicsSettings settings;
    settings.fingerActive = false;
    // Without gravity the chain stays on y = 0, so a finger at y = 0 remains over it for the whole
    // test.
    settings.gravity = 0;
    Cable cable("c", 0, 0, 390, 0, &settings);
    CableStyle& style = cable.GetStyle();
    settings.fingerX = 10; // within 20 px of the first node
    settings.fingerY = 0;
    int now = 1000;
    for (int i = 0; i < 20; ++i, now += 25)
        cable.Simulate(now);
    EXPECT_NEAR(style.getAlpha(), 0.8f, 0.005f);

    settings.fingerX = 200; // over the middle
    cable.Simulate(now);
    EXPECT_NEAR(style.getAlpha(), 0.8f, 0.005f) << "not before 300 ms";
    // The finger has now been over the middle for 325 ms, past the 300 ms delay, and this call
    // takes the first step from 0.8 to 0.7.
    now += 325;
    cable.Simulate(now);
    EXPECT_NEAR(style.getAlpha(), 0.7f, 0.005f);
    // Steps of 0.1 reach 0.2 after five calls; the other five show that the fade stops there.
    for (int i = 0; i < 10; ++i)
        cable.Simulate(now += 25);
    EXPECT_NEAR(style.getAlpha(), 0.2f, 0.005f);

    settings.fingerY = 500; // away
    cable.Simulate(now += 25);
    EXPECT_NEAR(style.getAlpha(), 0.3f, 0.005f);

    cable.SetHoverFadeSuppressed(true);
    settings.fingerY = 0;
    // These calls span 500 ms, longer than the hover delay, so only the suppression can keep the
    // alpha at 0.3.
    for (int i = 0; i < 20; ++i)
        cable.Simulate(now += 25);
    EXPECT_NEAR(style.getAlpha(), 0.3f, 0.005f) << "suppressed";
}

TEST(CableTest, RedrawsOnlyWhenTheSummedMovementExceedsTen)
{
    CablePhysicsSettings settings;
    Cable cable("c", 0, 0, 390, 0, &settings);
    EXPECT_TRUE(cable.RefreshIfMoved()) << "drawn points start at 0";
    EXPECT_FALSE(cable.RefreshIfMoved());
    cable.MoveFreeEnd(390, 0);
    EXPECT_FALSE(cable.RefreshIfMoved());
    // Writing to the nodes directly gives exact movements, without a simulation step adding its
    // own.
    auto& nodes = const_cast<std::vector<CableNode>&>(cable.GetNodes());
    nodes[5].y += 0.4;
    EXPECT_FALSE(cable.RefreshIfMoved());
    for (int i = 1; i <= 10; ++i)
        nodes[static_cast<std::size_t>(i)].y += 3;
    EXPECT_FALSE(cable.RefreshIfMoved()) << "ten nodes sum to 10";
    // A node moved by 3 counts as 1, so this one raises the sum from 10 to 11. The ten earlier
    // moves still count after a call that returned false, because movement is measured against the
    // points last drawn.
    nodes[11].y += 3;
    EXPECT_TRUE(cable.RefreshIfMoved());
    EXPECT_EQ(cable.GetStyle().GetDrawnPoints()[11].y, 3);
}

TEST(CableTest, MoveFreeEndStretchesTheChainTowardsThePoint)
{
    CablePhysicsSettings settings;
    Cable cable("c", 0, 0, 390, 0, &settings);
    // The displacement is shared out along the chain: node i moves down by 78 * i / 39, which
    // gives 26 at node 13 and nothing at the fixed first node. The drawn points follow at once,
    // without RefreshIfMoved.
    cable.MoveFreeEnd(390, 78);
    const auto& nodes = cable.GetNodes();
    EXPECT_DOUBLE_EQ(nodes.back().y, 78.0);
    EXPECT_DOUBLE_EQ(nodes[13].y, 78.0 * 13 / 39);
    EXPECT_DOUBLE_EQ(nodes.front().y, 0.0);
    EXPECT_EQ(cable.GetStyle().GetDrawnPoints()[39], juce::Point<int>(390, 78));
}

TEST(CableStyleTest, GradientRunsFromTheDarkToTheLightEnd)
{
    CableStyle style("s");
    // Black has no brightness to scale, so every tested entry stays black.
    style.SetCableColour(juce::Colour(0xff000000));
    for (int i : {0, 100, 255})
        EXPECT_EQ(style.GetGradient(i), juce::Colour(0xff000000)) << i;
    const juce::Colour base(0xff804020);
    style.SetCableColour(base);
    const juce::Colour dark = base.withBrightness(std::min(0.5f * base.getBrightness(), 1.0f));
    EXPECT_EQ(style.GetGradient(0).getARGB(), dark.getARGB());
    EXPECT_GT(style.GetGradient(255).getBrightness(), style.GetGradient(128).getBrightness());
    EXPECT_GT(style.GetGradient(128).getBrightness(), style.GetGradient(0).getBrightness());
}

TEST(CableStyleTest, StrokesPerWidth)
{
    struct Case
    {
        int width;
        // Pairs of gradient entry and thickness. The first stroke is two thirds of the width, 10/3
        // at width 5, and the later ones are 1 thinner and lighter in turn.
        std::vector<std::pair<int, float>> strokes;
    };
    const Case cases[] = {
        {5, {{0, 10.0f / 3}, {170, 7.0f / 3}, {255, 4.0f / 3}}},
        {2, {{255, 4.0f / 3}}}, // 0 / (w - 2): the lightest entry
        {1, {{0, 2.0f / 3}}},
        {0, {}},
        {-3, {}},
    };
    for (const Case& c : cases)
    {
        const auto strokes = CableStyle::StrokesForWidth(c.width);
        ASSERT_EQ(strokes.size(), c.strokes.size()) << c.width;
        for (std::size_t i = 0; i < strokes.size(); ++i)
        {
            EXPECT_EQ(strokes[i].entry, c.strokes[i].first) << c.width << " " << i;
            EXPECT_NEAR(strokes[i].thickness, c.strokes[i].second, 1e-5) << c.width << " " << i;
        }
    }
}

TEST(CableStyleTest, PaintsTheSaggedCableAtTwoWidths)
{
    CablePhysicsSettings settings;
    for (const int width : {5, 12})
    {
        Cable cable("c", 20, 20, 300, 20, &settings);
        cable.GetStyle().SetCableColour(juce::Colour(0xffd03030));
        cable.GetStyle().SetWidth(width);
        int now = 1000;
        cable.Simulate(now);
        for (int i = 0; i < 40; ++i)
            cable.Simulate(now += 25);
        // RefreshIfMoved stands first so that it runs in any case and brings the drawn points up
        // to date. If it reports no redraw, the points must already sag.
        ASSERT_TRUE(cable.RefreshIfMoved() || cable.GetStyle().GetDrawnPoints()[20].y > 20);
        CableStyle& style = cable.GetStyle();
        const juce::Image image = GuiTest::PaintToImage(style);
        WidgetTest::SaveReference(image, "cable_width" + std::to_string(width) + ".png");
        // Drawn points are in the parent's coordinates and the image starts at the style's corner,
        // hence the subtraction.
        const juce::Point<int> middle = style.GetDrawnPoints()[20] - style.getPosition();
        EXPECT_GT(middle.y, 20 - style.getY()) << "sags";
        const juce::Colour core = image.getPixelAt(middle.x, middle.y);
        EXPECT_GT(core.getRed(), 150) << width;
        EXPECT_LT(core.getGreen(), core.getRed());
        // Looks 14 pixels above the middle at width 5 and 21 at width 12. The clamp keeps the
        // lookup inside the image, since a pixel outside would read as transparent and prove
        // nothing.
        EXPECT_EQ(image.getPixelAt(middle.x, std::max(0, middle.y - 9 - width)).getAlpha(), 0) << "above the cable";
    }
}

} // namespace
