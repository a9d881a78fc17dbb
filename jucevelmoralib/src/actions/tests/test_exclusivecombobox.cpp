/*
 * Checks that ExclusiveComboboxValue disables, in its comboboxes, the items currently chosen by
 * its parameters. Choose sets a parameter and notifies the action, which then updates the Combo
 * objects found by title in mContext; the tests compare their enabled flags. Values listed in
 * non-excl-values may be chosen without being disabled. The parameters need equal item counts, so
 * SetUp gives both the five items that a Combo has.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/exclusivecombobox.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace {

using namespace ActionsTest;
using ::testing::HasSubstr;

class Combo : public SmartComponent, public IExclusiveItems
{
public:
    explicit Combo(const std::string& name) : SmartComponent(name), enabled(5, true) {}
    int GetExclusiveItemCount() const override { return static_cast<int>(enabled.size()); }
    // at() throws on an index outside the five items, so a wrong item number fails the test
    // instead of writing out of bounds.
    void SetExclusiveItemEnabled(int item, bool on) override { enabled.at(static_cast<std::size_t>(item)) = on; }
    std::vector<bool> enabled;
};

class ExclusiveCombos : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mContext.mParamControllerGenerator = &mStore;
        mA = std::make_unique<Combo>("A");
        mB = std::make_unique<Combo>("B");
        mPlain = std::make_unique<SmartComponent>("plain");
        mContext.mComponents["A"] = mA.get();
        mContext.mComponents["B"] = mB.get();
        mContext.mComponents["plain"] = mPlain.get();
        P(1).discreteCount = 5;
        P(2).discreteCount = 5;
    }
    void TearDown() override
    {
        // The components go before mInit, since JUCE must still be running when they are
        // destroyed.
        mA.reset();
        mB.reset();
        mPlain.reset();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    std::unique_ptr<ExclusiveComboboxValue> Make(const std::string& extra = R"(non-excl-values="0")")
    {
        // The title "plain" names a component without IExclusiveItems. Create accepts it, unlike a
        // title that is not registered at all.
        GuiTest::XmlFragment node("<exclusive_combobox " + extra + R"(><multiple_params param="1"/>
            <multiple_params param="2"/><combobox title="A"/><combobox title="B"/><combobox title="plain"/>
            </exclusive_combobox>)");
        return ExclusiveComboboxValue::Create(node.Root(), "ex", mContext);
    }
    void Choose(ExclusiveComboboxValue& action, std::uint32_t id, int index)
    {
        // Five items lie 1/4 apart, so index 2 is stored as 0.5.
        P(id).value = static_cast<float>(index) / 4.0f;
        action.UpdateViewFromModel(id);
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
    ParamStore mStore;
    UIBuilderContext mContext;
    std::unique_ptr<Combo> mA;
    std::unique_ptr<Combo> mB;
    std::unique_ptr<SmartComponent> mPlain;
};

TEST_F(ExclusiveCombos, ChosenItemsDisabledEverywhere)
{
    auto action = Make();
    Choose(*action, 1, 2);
    EXPECT_EQ(mA->enabled, (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(mB->enabled, mA->enabled);
    // Moving from 2 to 3 must free item 2 again as well as block item 3. Parameter 2 stays on item
    // 0, which is non-exclusive and so remains enabled.
    Choose(*action, 1, 3);
    EXPECT_EQ(mA->enabled, (std::vector<bool>{true, true, true, false, true}));
    Choose(*action, 1, 0);
    Choose(*action, 2, 0);
    EXPECT_EQ(mA->enabled, (std::vector<bool>(5, true)));
    EXPECT_EQ(mB->enabled, mA->enabled);

    // A destroyed combobox is left out from then on.
    mB.reset();
    Choose(*action, 2, 4);
    EXPECT_FALSE(mA->enabled[4]);
}

TEST_F(ExclusiveCombos, DescriptionErrors)
{
    P(2).discreteCount = 4;
    EXPECT_THAT(ErrorOf([&] { Make(); }),
                HasSubstr("[ExclusiveComboboxValue] Not all the parameters have the same number of items"));
    P(2).discreteCount = 5;
    const auto error = [&](const std::string& children) {
        return ErrorOf([&] {
            // One parameter is enough here: with nothing to compare, the item count check cannot
            // hide the errors of the child nodes.
            GuiTest::XmlFragment node(R"(<exclusive_combobox><multiple_params param="1"/>)" + children + "</exclusive_combobox>");
            ExclusiveComboboxValue::Create(node.Root(), "ex", mContext);
        });
    };
    EXPECT_THAT(error(R"(<combo title="A"/>)"), HasSubstr("[ExclusiveComboboxValue] Unknown node combo"));
    EXPECT_THAT(error(R"(<combobox title="Z"/>)"),
                HasSubstr("The ExclusiveComboboxValue target component Z has not been found."));
    EXPECT_THAT(error(R"(<combobox/>)"), HasSubstr("Attribute (title) required not defined"));
}

} // namespace
