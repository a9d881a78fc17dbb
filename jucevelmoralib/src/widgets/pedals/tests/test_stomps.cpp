/*
 * Checks how a Stomps panel keeps three effect slots consistent: swapping when an effect is chosen
 * twice, filling empty slots when loading stops, resetting unused effects and sorting children
 * into slots. Make builds the panel from XML, adds one component per slot and item, and calls
 * UpdateAfterChildrenLoading; the tests then act as the host through Set and read parameter values
 * and visible components back. Changes made between parameters 23 and 24 form one batch.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/indicators/led.h"
#include "jucevelmoralib/src/widgets/pedals/stomps.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::HasSubstr;

// Slots 20 to 22 (items 0 empty and effects 1 to 4), start 23 and stop 24; every effect
// component of slot 1 holds a control bound to parameter 100 + its index.
class StompsTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        for (std::uint32_t id = 20; id <= 22; ++id)
            mParams.discrete[id] = 5;
        mParams.names[23] = "Start Loading Stomps";
        mParams.names[24] = "Stop Loading Stomps";
    }

    // effectsPerSlot may be smaller than the five values of a slot parameter, which gives indices
    // without a component.
    std::unique_ptr<Stomps> Make(int nbEffects = 3, int effectsPerSlot = 5)
    {
        GuiTest::XmlFragment fragment("<stomps nb-effects='" + std::to_string(nbEffects)
                                      + "' empty-index='0'><multiple_params param='20'/><multiple_params param='21'/>"
                                        "<multiple_params param='22'/><multiple_params param='23'/>"
                                        "<multiple_params param='24'/></stomps>");
        std::unique_ptr<Stomps> stomps(dynamic_cast<Stomps*>(Stomps::Create(fragment.Root(), "st", mContext).release()));
        stomps->setBounds(0, 0, 300, 100);
        for (int slot = 1; slot <= 3; ++slot)
            for (int i = 0; i < effectsPerSlot; ++i)
            {
                // The last digit of the name carries the slot, counted from 1, whereas
                // GetSlotLists counts from 0.
                auto* effect = new SmartComponent("Effect " + std::to_string(i) + " slot " + std::to_string(slot));
                if (slot == 1)
                {
                    const auto id = static_cast<std::uint32_t>(100 + i);
                    auto* control = new Led("control", &mGenerator, id);
                    effect->AddSmartChild(control);
                    // A value other than 0, so that a reset to 0 can be told from an effect left
                    // alone.
                    mParams.values[id] = 0.7f;
                }
                stomps->AddSmartChild(effect);
                stomps->addChildComponent(effect);
            }
        stomps->UpdateAfterChildrenLoading();
        return stomps;
    }
    // The 4 is the five items of a slot less one: index 3 becomes 0.75.
    void Set(std::uint32_t id, int index) { mParams.SetFromHost(id, static_cast<float>(index) / 4.0f); }
    // Adding 0.5 before the cast rounds to the nearest index, so a small float error cannot drop
    // it by one.
    int Index(std::uint32_t id) { return static_cast<int>(mParams.values[id] * 4.0f + 0.5f); }
    static int Shown(const std::vector<SmartComponent*>& list)
    {
        // Stays -1 when nothing is visible, holds the index of a single visible component and
        // turns to -2 from the second one on, so comparing with an index also proves that no other
        // is shown.
        int shown = -1;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->isVisible())
                shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown;
    }
};

TEST_F(StompsTest, ChoosingAnEffectHeldElsewhereSwapsTheSlots)
{
    auto stomps = Make();
    EXPECT_EQ(stomps->GetStartLoadingId(), 23);
    EXPECT_EQ(stomps->GetStopLoadingId(), 24);
    // The three choices are made as one batch, and they fill every slot with a different effect,
    // so stopping has nothing to fill.
    Set(23, 0); // start loading
    Set(20, 1);
    Set(21, 2);
    Set(22, 3);
    Set(24, 0); // stop loading
    mParams.edits.clear();
    // Slots 1 and 3 held 1 and 3. Slot 3 now asks for 1, so slot 1 receives the 3 that slot 3
    // gives up.
    Set(22, 1); // slot 3 takes slot 1's effect
    EXPECT_EQ(Index(20), 3) << "slot 1 gets slot 3's previous effect";
    EXPECT_EQ(Index(22), 1);
    EXPECT_EQ(Index(21), 2);
    EXPECT_EQ(mParams.edits.size(), 1u) << "the swap is written without notification";
    EXPECT_EQ(Shown(stomps->GetSlotLists()[0]), 3);
    EXPECT_EQ(Shown(stomps->GetSlotLists()[2]), 1);

    // Both slots end up empty at the same time, which a swap on equal indices would prevent.
    Set(21, 0);
    Set(20, 0);
    EXPECT_EQ(Index(21), 0) << "the empty index never swaps";
    EXPECT_EQ(Index(20), 0);
    EXPECT_EQ(Index(22), 1);
}

TEST_F(StompsTest, StopLoadingFillsEmptySlotsAndResetsUnusedEffects)
{
    auto stomps = Make();
    Set(23, 0);
    EXPECT_TRUE(stomps->IsLoading());
    Set(20, 0);
    Set(21, 0);
    // Effect 1 is taken, so the empty slots get 2 and 3 in slot order, and effect 4 is left over.
    Set(22, 1);
    Set(24, 0);
    EXPECT_FALSE(stomps->IsLoading());
    EXPECT_EQ(Index(20), 2) << "lowest effect no slot holds";
    EXPECT_EQ(Index(21), 3);
    EXPECT_EQ(Index(22), 1);
    EXPECT_FLOAT_EQ(mParams.values[102], 0.0f) << "newly placed effect reset";
    // Effect 3 went to slot 2, yet its control sits in the component of slot 1, so the reset
    // reaches effects beyond the slot that now holds them.
    EXPECT_FLOAT_EQ(mParams.values[103], 0.0f);
    EXPECT_FLOAT_EQ(mParams.values[104], 0.0f) << "effect in no slot reset";
    EXPECT_FLOAT_EQ(mParams.values[101], 0.7f) << "effect in use kept";
    EXPECT_EQ(Shown(stomps->GetSlotLists()[0]), 2);
    EXPECT_EQ(Shown(stomps->GetSlotLists()[1]), 3);
}

TEST_F(StompsTest, IndicesPastTheSlotListsShowNothing)
{
    // Three effect components per slot for five items.
    auto stomps = Make(3, 3);
    Set(23, 0);
    // Index 4 has no component here, since each slot has components 0 to 2. The slot shows nothing
    // but still counts as holding effect 4.
    Set(20, 4);
    Set(21, 0);
    Set(22, 0);
    EXPECT_NO_THROW(Set(24, 0));
    EXPECT_EQ(Shown(stomps->GetSlotLists()[0]), -1);
    EXPECT_EQ(Index(21), 1);
    EXPECT_EQ(Index(22), 2);
    EXPECT_EQ(Shown(stomps->GetSlotLists()[2]), 2);
}

TEST_F(StompsTest, ChildrenJoinTheSlotOfTheirLastDigit)
{
    GuiTest::XmlFragment fragment("<stomps nb-effects='2'><multiple_params param='20'/><multiple_params param='21'/>"
                                  "</stomps>");
    std::unique_ptr<Stomps> stomps(dynamic_cast<Stomps*>(Stomps::Create(fragment.Root(), "st", mContext).release()));
    // Effect A joins slot 2 and Effect C slot 1. Effect B names slot 7 of two and Other lacks the
    // Effect prefix, so neither is listed.
    for (const char* name : {"Effect A 2", "Effect B 7", "Other 1", "Effect C 1"})
        stomps->AddSmartChild(new SmartComponent(name));
    stomps->UpdateAfterChildrenLoading();
    EXPECT_EQ(stomps->GetSlotLists()[0].size(), 1u);
    EXPECT_EQ(stomps->GetSlotLists()[1].size(), 1u);
    EXPECT_EQ(stomps->GetSlotLists()[1][0]->GetName(), "Effect A 2");
    EXPECT_EQ(stomps->GetStartLoadingId(), -1);

    std::unique_ptr<Stomps> bad(dynamic_cast<Stomps*>(Stomps::Create(fragment.Root(), "st", mContext).release()));
    // A last character that is not a digit raises an exception instead of being passed over.
    bad->AddSmartChild(new SmartComponent("Effect X"));
    try
    {
        bad->UpdateAfterChildrenLoading();
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("invalid stoi argument"));
    }
}

TEST_F(StompsTest, RefusedDescriptions)
{
    // Three slots are asked for with two parameters listed, so creation must fail.
    GuiTest::XmlFragment tooMany("<stomps nb-effects='3'><multiple_params param='20'/><multiple_params param='21'/>"
                                 "</stomps>");
    try
    {
        Stomps::Create(tooMany.Root(), "st", mContext);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("nb-effects 3 does not fit its 2 parameters"));
    }
    GuiTest::XmlFragment missing("<stomps><multiple_params param='20'/></stomps>");
    EXPECT_THROW(Stomps::Create(missing.Root(), "st", mContext), CException);
}

} // namespace
