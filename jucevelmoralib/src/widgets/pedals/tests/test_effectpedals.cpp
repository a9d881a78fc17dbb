/*
 * Builds an EffectPedals board from XML with generated cable pictures and checks which pedals,
 * effects and cables it shows as parameter values change. The fixture fixes the number of discrete
 * values per parameter and draws the pictures; Make then creates the board, gives it named
 * children and calls UpdateAfterChildrenLoading, after which Set plays the host. The chain has
 * five positions: position 0 is parameter 11, positions 1 to 4 are parameters 12 to 15, and index
 * 0 means an empty position.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/pedals/effectpedals.h"
#include "jucevelmoralib/src/widgets/pedals/stompcable.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Output mode 10, head pedal 11 (three pedals), slots 12 to 15 (five effects each).
class EffectPedalsTest : public WidgetTest::WidgetFixture
{
protected:
    // The discrete counts must be in place before Set is used, because Set divides by the count
    // minus one.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mParams.discrete[10] = 2;
        mParams.discrete[11] = 3;
        for (std::uint32_t id = 12; id <= 15; ++id)
            mParams.discrete[id] = 5;
        // One plain colour per kind of cable, so that a single painted pixel tells which picture
        // was drawn; PaintedAtTwoSizes looks for this red.
        Png("cin1.png", 30, 20, juce::Colour(0xffff0000));
        for (int k = 1; k <= 5; ++k)
        {
            // The pictures are numbered from 1 while the chain positions count from 0.
            Png("cout" + std::to_string(k) + ".png", 30, 20, juce::Colour(0xff00ff00));
            Png("cdirect" + std::to_string(k) + ".png", 30, 20, juce::Colour(0xff0000ff));
        }
        // Two of the five positions lie one to four apart, hence four link pictures, widening with
        // their number: clink3 is 120 pixels wide.
        for (int d = 1; d <= 4; ++d)
            Png("clink" + std::to_string(d) + ".png", 40 * d, 10, juce::Colour(0xffffff00));
        Png("nostomp.png", 100, 10, juce::Colour(0xff00ffff));
        Png("nostompd.png", 100, 10, juce::Colour(0xffff00ff));
    }

    // The board takes six parameters: the output mode and five chain positions. nbPedals may be 0
    // or less than the head pedal's number of values, which the tests of short lists use.
    std::unique_ptr<EffectPedals> Make(int nbSlots = 5, int nbPedals = 3, const std::string& images = kImages)
    {
        GuiTest::XmlFragment fragment("<effect-pedals nb-slots='" + std::to_string(nbSlots) + "' slot-width='100' "
                                      + images
                                      + "><multiple_params param='10'/><multiple_params param='11'/>"
                                        "<multiple_params param='12'/><multiple_params param='13'/>"
                                        "<multiple_params param='14'/><multiple_params param='15'/></effect-pedals>");
        std::unique_ptr<EffectPedals> board(
            dynamic_cast<EffectPedals*>(EffectPedals::Create(fragment.Root(), "fx", mContext).release()));
        // Five slots of 100 pixels leave the last 100 pixels of the width free of pedals and
        // effects.
        board->setBounds(0, 0, 600, 200);
        auto add = [&](const std::string& name, juce::Rectangle<int> bounds) {
            auto* child = new SmartComponent(name);
            child->setBounds(bounds);
            child->SetBackgroundColour(juce::Colour(0xff404040));
            board->AddSmartChild(child);
            // addChildComponent leaves the child hidden, so a piece found visible later was shown
            // by the board.
            board->addChildComponent(child);
        };
        for (int p = 0; p < nbPedals; ++p)
            add("Pedal " + std::to_string(p), {10, 100, 60, 80});
        for (int e = 0; e < 5; ++e)
            add("Effect " + std::to_string(e), {0, 100, 60, 80});
        // Has to follow the loops above, since the children must exist when the board looks for
        // its pedals and effects.
        board->UpdateAfterChildrenLoading();
        return board;
    }
    void Set(std::uint32_t id, int index)
    {
        // Turns an index into the normalised host value: index 3 of 5 values gives 3 / 4 = 0.75.
        // The count must be at least 2, otherwise this divides by zero.
        mParams.SetFromHost(id, static_cast<float>(index) / static_cast<float>(mParams.discrete[id] - 1));
    }
    // Accepts null, so a false result covers both a hidden piece and one that was not created.
    static bool Shown(const SmartComponent* piece) { return piece != nullptr && piece->isVisible(); }

    static inline const std::string kImages =
        "cable-in-img-path='cin' cable-out-img-path='cout' cable-direct-out-img-path='cdirect' "
        "cable-link-img-path='clink' cable-nostomp-img-path='nostomp' cable-nostomp-direct-img-path='nostompd'";
};

TEST_F(EffectPedalsTest, TheChainJoinsTheOccupiedPositions)
{
    auto board = Make();
    Set(10, 1);
    Set(11, 2);
    Set(12, 0);
    Set(13, 3);
    Set(14, 0);
    Set(15, 1);
    // Parameters 12 and 14 are at index 0, so positions 1 and 3 drop out and 0, 2 and 4 remain.
    // Links then join neighbours in this list, 0 to 2 and 2 to 4, not neighbouring slots.
    EXPECT_THAT(board->GetChain(), ElementsAre(0, 2, 4));
    EXPECT_TRUE(Shown(board->GetInCable(0)));
    EXPECT_FALSE(Shown(board->GetInCable(2)));
    EXPECT_TRUE(Shown(board->GetLinkCable(0, 2)));
    EXPECT_TRUE(Shown(board->GetLinkCable(2, 4)));
    EXPECT_FALSE(Shown(board->GetLinkCable(0, 1)));
    EXPECT_TRUE(Shown(board->GetOutCable(4)));
    EXPECT_FALSE(Shown(board->GetDirectOutCable(4)));
    EXPECT_FALSE(Shown(board->GetNoStompCable()));
    EXPECT_TRUE(board->GetPedals()[2]->isVisible());
    EXPECT_FALSE(board->GetPedals()[0]->isVisible());
    EXPECT_TRUE(board->GetEffects()[3]->isVisible());
    // The effect was created at x 0, so the board has moved it: 2 * 100 + 10 = 210.
    EXPECT_EQ(board->GetEffects()[3]->getX(), 210) << "slot 2 of width 100";

    // The output mode swaps the last cable between its two kinds and leaves the chain as it is.
    Set(10, 0);
    EXPECT_TRUE(Shown(board->GetDirectOutCable(4)));
    EXPECT_FALSE(Shown(board->GetOutCable(4)));

    // With every position empty one cable replaces the whole chain. The mode is still 0 here, so
    // the direct kind is expected first.
    for (std::uint32_t id = 11; id <= 15; ++id)
        Set(id, 0);
    EXPECT_TRUE(board->GetChain().empty());
    EXPECT_TRUE(Shown(board->GetNoStompDirectCable()));
    EXPECT_FALSE(Shown(board->GetNoStompCable()));
    Set(10, 1);
    EXPECT_TRUE(Shown(board->GetNoStompCable()));
    EXPECT_FALSE(Shown(board->GetInCable(0)));
}

TEST_F(EffectPedalsTest, AnEffectSitsInOneSlotOnly)
{
    auto board = Make();
    Set(12, 3);
    // Forgets the edits made so far, so that the list below holds just what the second choice
    // caused.
    mParams.edits.clear();
    Set(14, 3);
    EXPECT_FLOAT_EQ(mParams.values[12], 0.0f);
    EXPECT_THAT(mParams.edits, ElementsAre("perform 12 0.0000")) << "without notification";
    EXPECT_FLOAT_EQ(mParams.values[14], 0.75f);
}

TEST_F(EffectPedalsTest, IndicesPastTheListsShowNothing)
{
    // Six values for two pedals: the host value 1.0 means index 5, which is past the end of the
    // list.
    mParams.discrete[11] = 6;
    auto board = Make(5, 2);
    mParams.SetFromHost(11, 1.0f); // pedal 5 of 2
    for (const SmartComponent* pedal : board->GetPedals())
        EXPECT_FALSE(pedal->isVisible());
    for (std::uint32_t id = 12; id <= 15; ++id)
    {
        mParams.discrete[id] = 9;
        // Gives parameters 12 to 15 the indices 8, 7, 6 and 5. They differ from each other, so no
        // slot is emptied as a duplicate, and they lie past the last effect, 4.
        Set(id, static_cast<int>(20 - id)); // effects 8 to 5 of 5
    }
    for (const SmartComponent* effect : board->GetEffects())
        EXPECT_FALSE(effect->isVisible());
    EXPECT_TRUE(Shown(board->GetInCable(0))) << "the chain still follows the indices";
}

TEST_F(EffectPedalsTest, MissingPiecesAreLoggedAndNeverShown)
{
    auto board = Make(5, 3, "cable-in-img-path='missing' cable-nostomp-img-path='nostomp'");
    // The IN picture is looked for once per chain position, hence five messages for one missing
    // file.
    EXPECT_EQ(CountMessages("There is no background image for the IN cable missing1.png"), 5);
    Set(11, 1);
    EXPECT_EQ(board->GetInCable(0), nullptr);
    EXPECT_THAT(board->GetChain(), ElementsAre(0));
    // The second board uses the default pictures and has no pedal children, which is logged and
    // does not stop its creation.
    auto none = Make(5, 0);
    EXPECT_EQ(CountMessages("The list of pedals is empty "), 1);
}

TEST_F(EffectPedalsTest, RefusedDescriptions)
{
    struct Case
    {
        std::string attributes;
        std::string message;
    };
    const Case cases[] = {
        {"nb-slots='4' slot-width='100'", "nb-slots 4 does not match the 5 chain positions"},
        {"nb-slots='6' slot-width='100'", "nb-slots 6 does not match the 5 chain positions"},
        {"slot-width='100'", "Attribute (nb-slots) required not defined"},
        {"nb-slots='5'", "Attribute (slot-width) required not defined"},
        {"nb-slots='x' slot-width='100'", "invalid stoi argument"},
    };
    for (const Case& c : cases)
    {
        GuiTest::XmlFragment fragment("<effect-pedals " + c.attributes
                                      + "><multiple_params param='10'/><multiple_params param='11'/>"
                                        "<multiple_params param='12'/><multiple_params param='13'/>"
                                        "<multiple_params param='14'/><multiple_params param='15'/></effect-pedals>");
        try
        {
            EffectPedals::Create(fragment.Root(), "fx", mContext);
            // Reached when Create accepts the description, which fails the case.
            ADD_FAILURE() << c.attributes;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.attributes;
        }
    }
    GuiTest::XmlFragment cable("<stomp-cable from-slot='1'/>");
    EXPECT_THROW(StompCable::Create(cable.Root(), "c", mContext), CException);
    GuiTest::XmlFragment good("<stomp-cable from-slot='1' to-slot='3'/>");
    auto built = DirovirarizOV::ComponentRegistry::Instance().Create("stomp-cable", good.Root(), "c", mContext);
    // An ASSERT rather than an EXPECT, because the next line dereferences the result of the same
    // cast.
    ASSERT_NE(dynamic_cast<StompCable*>(built.get()), nullptr);
    EXPECT_EQ(dynamic_cast<StompCable*>(built.get())->GetToSlot(), 3);
}

TEST_F(EffectPedalsTest, PaintedAtTwoSizes)
{
    auto board = Make();
    Set(10, 1);
    Set(11, 1);
    Set(13, 2);
    for (const int scale : {1, 2})
    {
        board->setBounds(0, 0, 600 * scale, 200 * scale);
        // Lays the children out for the new bounds before painting; the positions read below
        // depend on it.
        board->resizedChildren();
        juce::Image image(juce::Image::ARGB, board->getWidth(), board->getHeight(), true);
        {
            juce::Graphics graphics(image);
            board->paintEntireComponent(graphics, true);
        }
        WidgetTest::SaveReference(image, "effectpedals_x" + std::to_string(scale) + ".png");
        const juce::Rectangle<int> in = board->GetInCable(0)->getBounds();
        EXPECT_EQ(image.getPixelAt(in.getX() + 3, in.getY() + 3), juce::Colour(0xffff0000)) << scale;
        // Parameter 13 is the last occupied one, so the OUT cable starts at position 2.
        const juce::Rectangle<int> out = board->GetOutCable(2)->getBounds();
        EXPECT_TRUE(board->GetOutCable(2)->isVisible());
        EXPECT_GT(out.getWidth(), 0);
        const juce::Rectangle<int> pedal = board->GetPedals()[1]->getBounds();
        EXPECT_EQ(image.getPixelAt(pedal.getCentreX(), pedal.getCentreY()), juce::Colour(0xff404040)) << scale;
        // The image starts out transparent, so alpha 0 near the top right corner shows that the
        // board paints no background there.
        EXPECT_EQ(image.getPixelAt(board->getWidth() - 2, 2).getAlpha(), 0) << scale;
    }
}

} // namespace
