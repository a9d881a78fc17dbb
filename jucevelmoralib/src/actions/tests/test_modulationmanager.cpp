#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/modulationmanager.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <stdexcept>

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Stands in for a button that selects a source or a destination. The manager reads its parameter
// id and value count, and what it sets in return is kept in public fields.
class SelectButton : public SmartComponent, public IModulationSelectButton
{
public:
    SelectButton(const std::string& name, std::uint32_t param, int count)
        : SmartComponent(name), paramId(param), valueCount(count)
    {
    }
    std::uint32_t GetSelectParamId() override { return paramId; }
    int GetSelectParamValueCount() override { return valueCount; }
    void SetStateOnValue(float value) override { stateOn = value; }
    bool IsButtonOn() const override { return on; }
    void SwitchOn() override { on = true; }
    // Throws before the colour is stored, so a refused call leaves the old colour in place.
    void ApplyOffColour(juce::Colour value) override
    {
        if (failing)
            throw std::runtime_error("colour refused");
        colour = value;
    }
    std::uint32_t paramId;
    int valueCount;
    // Starts at -1, outside the range of normalised values, so a button that never got its value
    // is noticed.
    float stateOn = -1.0f;
    bool on = false;
    bool failing = false;
    juce::Colour colour;
};

// A destination that begins on parameter 900, which lies outside the amount block, so that a
// change of binding is visible.
class DestWidget : public SmartComponent, public IViewControlled, public ModulationManagerDest
{
public:
    DestWidget(const std::string& name, IParameterControllerGenerator* generator)
        : SmartComponent(name), IViewControlled(generator, std::vector<std::uint32_t>{900}, nullptr)
    {
    }
    void UpdateViewFromModel(std::uint32_t) override {}
    int GetAmountParamIdx() override { return 0; }
    int GetActivatedParamIdx() override { return -1; }
    float GetNeutralAmount() override { return 0.0f; }
    void ShowModulation(bool value) override
    {
        if (failing)
            throw std::runtime_error("modulation refused");
        shown = value;
    }
    // Reads the id of the first entry, the one GetAmountParamIdx points to.
    std::uint32_t Bound() { return GetEntries().front().mParamId; }
    bool shown = false;
    bool failing = false;
};

// An amount control that is a listener and not a component, so the context finds it under
// mListeners.
class AmountWidget : public ISmartComponentListener, public IViewControlled
{
public:
    AmountWidget(const std::string& name, IParameterControllerGenerator* generator)
        : ISmartComponentListener(name), IViewControlled(generator, std::vector<std::uint32_t>{901}, nullptr)
    {
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::uint32_t) override {}
};

// These two must match the src-color attributes written in Make.
const juce::Colour kAssigned = juce::Colour(0xFFFF0000);
const juce::Colour kDefault = juce::Colour(0xFF202020);

class Modulations : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        // JUCE has to be initialised before the components are built, and TearDown releases them
        // in the opposite order.
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mContext.mParamControllerGenerator = &mStore;
        mSrcA = std::make_unique<SelectButton>("srcA", 1, 3);
        // Both source buttons belong to parameter 1, and both destination buttons to parameter 2.
        // The count of 3 is two entries plus the value for none.
        mSrcB = std::make_unique<SelectButton>("srcB", 1, 3);
        mSelX = std::make_unique<SelectButton>("selX", 2, 3);
        mSelY = std::make_unique<SelectButton>("selY", 2, 3);
        mDestX = std::make_unique<DestWidget>("destX", &mStore);
        mDestY = std::make_unique<DestWidget>("destY", &mStore);
        for (SmartComponent* c : std::initializer_list<SmartComponent*>{mSrcA.get(), mSrcB.get(), mSelX.get(), mSelY.get(),
                                                                        mDestX.get(), mDestY.get()})
            mContext.mComponents[c->GetName()] = c;
        mContext.mListeners["amountC"] = &mAmountC;
        P(1).discreteCount = 3;
        // The first name belongs to value 0, so source 0 is called LFO and source 1 is called Env
        // in the menu.
        P(1).names = {"None", "LFO", "Env"};
        P(2).discreteCount = 3;
    }
    void TearDown() override
    {
        // The components go before mInit, since they must not outlive JUCE's initialisation. The
        // manager is a local of each test and is already gone by now.
        mSrcA.reset();
        mSrcB.reset();
        mSelX.reset();
        mSelY.reset();
        mDestX.reset();
        mDestY.reset();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    // The extra text lands in the opening tag and the children follow the three parameters. Their
    // order counts: first amount, current source, current destination.
    std::unique_ptr<ModulationManager> Make(const std::string& extra = "", const std::string& children = kChildren)
    {
        GuiTest::XmlFragment node(R"(<modulationmanager src-color-assigned="FFFF0000" src-color-default="FF202020" )" +
                                  extra + R"(><multiple_params param="100" title="first-amount"/>
            <multiple_params param="1" title="current-mod-src"/><multiple_params param="2" title="current-mod-dest"/>)" +
                                  children + "</modulationmanager>");
        return ModulationManager::Create(node.Root(), "mm", mContext);
    }
    // Three discrete values lie at 0, 0.5 and 1, hence the division by 2. The store only holds the
    // value, so the manager is told of the change by hand.
    void Select(ModulationManager& manager, std::uint32_t id, int index)
    {
        P(id).value = static_cast<float>(index) / 2.0f;
        manager.UpdateViewFromModel(id);
    }
    juce::MouseEvent RightClick(juce::Component& component)
    {
        const juce::Time time = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f},
                                juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, time, {1.0f, 1.0f}, time, 1, false);
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    static constexpr const char* kChildren = R"(<src title="srcA"/><src title="srcB"/>
        <dest title="destX" select="selX"/><dest title="destY" select="selY"/>)";

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
    ParamStore mStore;
    UIBuilderContext mContext;
    std::unique_ptr<SelectButton> mSrcA, mSrcB, mSelX, mSelY;
    std::unique_ptr<DestWidget> mDestX, mDestY;
    AmountWidget mAmountC{"amountC", &mStore};
};

TEST_F(Modulations, SelectionsAreExclusiveAndBindTheDestinations)
{
    auto manager = Make();
    // With three values, the second entry sits at 2 / 2 = 1 and the first at 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(mSrcB->stateOn, 1.0f);
    EXPECT_FLOAT_EQ(mSelX->stateOn, 0.5f);
    Select(*manager, 1, 2); // source 1
    EXPECT_EQ(manager->GetSelectedSource(), 1);
    EXPECT_EQ(mDestX->Bound(), 101u); // 100 + dest 0 x 2 + source 1
    // Destination 1 with source 1 gives 100 + 1 x 2 + 1 = 103.
    EXPECT_EQ(mDestY->Bound(), 103u);
    EXPECT_TRUE(mDestX->shown);

    Select(*manager, 2, 1); // destination 0: the source is deselected
    EXPECT_EQ(manager->GetSelectedDest(), 0);
    // The manager itself writes 0 to the source parameter; the test only changed parameter 2.
    EXPECT_FLOAT_EQ(P(1).value, 0.0f);
    EXPECT_EQ(manager->GetSelectedSource(), -1);
    EXPECT_FALSE(mDestX->shown);

    Select(*manager, 1, 1); // source 0: the destination is deselected
    EXPECT_FLOAT_EQ(P(2).value, 0.0f);
    EXPECT_EQ(manager->GetSelectedDest(), -1);
    // The slot is fetched by name and must leave no source selected, just as value 0 does.
    EXPECT_TRUE(CallSlot<void()>(*manager, "UnselectModSrc"));
    EXPECT_EQ(manager->GetSelectedSource(), -1);
}

TEST_F(Modulations, SourceButtonsColouredByWhatModulatesTheDestination)
{
    auto manager = Make();
    // A very small amount still counts as a modulation, so the comparison with the neutral amount
    // must not round it away.
    P(101).value = 1e-6f; // source 1 -> destination 0
    manager->ShowDestination(0);
    EXPECT_EQ(mSrcA->colour, kDefault);
    EXPECT_EQ(mSrcB->colour, kAssigned);
    // The amount comes with the call and the store is left alone, so the button follows the slot's
    // arguments.
    CallSlot<void(int, float)>(*manager, "SrcAmountChanged", 100, 0.4f);
    EXPECT_EQ(mSrcA->colour, kAssigned);
    // The block ends at 103, so 104 belongs to no source and must be ignored.
    CallSlot<void(int, float)>(*manager, "SrcAmountChanged", 104, 0.4f); // outside the block
    // -1 means no destination, and the buttons return to the default colour.
    manager->ShowDestination(-1);
    EXPECT_EQ(mSrcB->colour, kDefault);
}

TEST_F(Modulations, MenuRemovesModulations)
{
    auto manager = Make(R"(allow-rm-popup="1")");
    std::vector<std::string> menu;
    int answer = 0;
    // The runner replaces the real popup: it notes the items and returns the id of the chosen one.
    // The answer is captured by reference, so it must be set before the click.
    manager->SetMenuRunner([&](const std::vector<ModulationManager::MenuItem>& items, SmartComponent*) {
        menu.clear();
        for (const auto& item : items)
            menu.push_back(item.separator ? "|" : item.text + "#" + std::to_string(item.id));
        return answer;
    });
    P(100).value = 0.2f;
    P(101).value = 0.7f;
    answer = 3; // "Remove All"
    manager->onSmartComponentClicked(mSelX.get(), RightClick(*mSelX));
    // A right click on a destination button also switches that button on.
    EXPECT_TRUE(mSelX->on);
    // The heading has id 0 and the entries count up from 1, so with two modulators "Remove All"
    // gets 3.
    EXPECT_THAT(menu, ElementsAre("Modulators#0", "Remove LFO#1", "Remove Env#2", "|", "Remove All#3"));
    EXPECT_FLOAT_EQ(P(100).value, 0.0f);
    EXPECT_FLOAT_EQ(P(101).value, 0.0f);

    P(103).value = 0.5f;
    answer = 1;
    manager->onSmartComponentClicked(mSelY.get(), RightClick(*mSelY));
    // Only source 1 modulates destination 1. It still gets id 1, because ids follow the menu's
    // entries and not the source index, and with one modulator there is no "Remove All".
    EXPECT_THAT(menu, ElementsAre("Modulators#0", "Remove Env#1"));
    EXPECT_FLOAT_EQ(P(103).value, 0.0f);
    manager->onSmartComponentClicked(mSelY.get(), RightClick(*mSelY));
    // The answer is still 1, but this menu offers no such id, so nothing is removed.
    EXPECT_THAT(menu, ElementsAre("No mod assigned#0"));
}

TEST_F(Modulations, AmountOnlySourcesHaveNoButtonToCheck)
{
    // The amount attribute is given twice on purpose: srcB takes one and the other is left over.
    auto manager = Make("", R"(<src title="srcA"/><src title="srcB" amount="amountC" amount="amountC"/>
        <dest title="destX" select="selX"/><dest title="destY" select="selY"/>)");
    // The leftover amount makes a source entry without a select button.
    CallSlot<void(int, float)>(*manager, "SrcAmountChanged", 101, 0.4f);
    EXPECT_EQ(mSrcB->colour, kAssigned);
    manager->ShowDestination(0);
    // Source 1 of destination 0 gives 100 + 0 x 2 + 1 = 101, in place of the initial 901.
    EXPECT_EQ(mAmountC.GetEntries().front().mParamId, 101u);
}

TEST_F(Modulations, HoverShowsAfterTheTimer)
{
    auto manager = Make(R"(hover-on-src="1")");
    Select(*manager, 1, 1); // source 0 selected
    EXPECT_EQ(mDestX->Bound(), 100u);
    const juce::MouseEvent event = RightClick(*mSrcB);
    // Entering only prepares the change; the binding stays until the timer fires. Timer 0 serves
    // the sources and timer 1 the destinations, and the test calls them directly instead of
    // waiting.
    manager->onSmartComponentMouseEnter(mSrcB.get(), event);
    EXPECT_EQ(mDestX->Bound(), 100u);
    manager->timerCallback(0);
    EXPECT_EQ(mDestX->Bound(), 101u);
    manager->onSmartComponentMouseExit(mSrcB.get(), event);
    manager->timerCallback(0);
    // After the mouse has left, the binding falls back to the selected source 0.
    EXPECT_EQ(mDestX->Bound(), 100u);

    // Hovering a destination shows what modulates it, unless one is selected.
    P(101).value = 0.5f;
    manager->onSmartComponentMouseEnter(mDestX.get(), event);
    manager->timerCallback(1);
    EXPECT_EQ(mSrcB->colour, kAssigned);
    Select(*manager, 2, 2); // destination 1
    // Clears the colours first, so that a hover which wrongly took effect would show up as the
    // assigned colour.
    manager->ShowDestination(-1);
    manager->onSmartComponentMouseEnter(mDestX.get(), event);
    manager->timerCallback(1);
    EXPECT_EQ(mSrcB->colour, kDefault);
}

TEST_F(Modulations, AHoverStepThatThrowsIsLoggedAndTheNextOneWorks)
{
    auto manager = Make(R"(hover-on-src="1")");
    Select(*manager, 1, 1);
    const juce::MouseEvent event = RightClick(*mSrcB);
    manager->onSmartComponentMouseEnter(mSrcB.get(), event);
    // Showing the modulation now throws inside the timer step. The exception must be caught and
    // logged there, not passed to the caller.
    mDestX->failing = true;
    EXPECT_NO_THROW(manager->timerCallback(0));
    manager->onSmartComponentMouseEnter(mDestX.get(), event);
    // The second failure takes the other path: timer 1 recolours the source buttons.
    mSrcA->failing = true;
    EXPECT_NO_THROW(manager->timerCallback(1));
    EXPECT_EQ(CountMessages("ModulationManager::timerCallback"), 2);

    mDestX->failing = false;
    mSrcA->failing = false;
    // The hover has to be entered anew, and it must work as though nothing had failed.
    manager->onSmartComponentMouseEnter(mSrcB.get(), event);
    manager->timerCallback(0);
    EXPECT_EQ(mDestX->Bound(), 101u);
}

TEST_F(Modulations, DescriptionErrors)
{
    // The number of sources must equal the discrete count less one: 3 - 1 = 2, and one is given.
    EXPECT_THAT(ErrorOf([&] { Make("", R"(<src title="srcA"/><dest title="destX"/>)"); }),
                HasSubstr("mm: modulationmanager has 1 sources, but the param for current mod source has 3 discrete "
                          "values. It should have 2 values. (counting the value 0 for no src)"));
    // selX is a select button, but for parameter 2. Two sources are listed so that the count is
    // right and this check is the one reached.
    EXPECT_THAT(ErrorOf([&] { Make("", R"(<src title="selX"/><src title="srcB"/><dest title="destX"/><dest title="destY"/>)"); }),
                HasSubstr("mm: src 0: component selX should be a buttoncontrolled connected to the current-mod-src param."));
    EXPECT_THAT(ErrorOf([&] { Make("", R"(<src title="nope"/>)"); }), HasSubstr("mm: src: Component nope not found."));
    // destX exists but is not a select button, which is a different error from an unknown name.
    EXPECT_THAT(ErrorOf([&] { Make("", R"(<src title="destX"/>)"); }),
                HasSubstr("mm: src: Component destX not a buttoncontrolled."));
    // srcA is a component without a controlled parameter, so it cannot be a destination.
    EXPECT_THAT(ErrorOf([&] { Make("", R"(<dest title="srcA"/>)"); }),
                HasSubstr("mm: Component srcA doesn't control a parameter."));
    EXPECT_THAT(ErrorOf([&] {
                    GuiTest::XmlFragment node(R"(<modulationmanager><multiple_params param="100"/></modulationmanager>)");
                    ModulationManager::Create(node.Root(), "mm", mContext);
                }),
                HasSubstr("mm: ModulationManager requires at least 2 parameters: first mod amount and current mod src"));
    EXPECT_THAT(ErrorOf([&] { Make("", std::string(kChildren) + R"(<slot title="s" transfer_to_group="0" slot="v" type="float"/>)"); }),
                HasSubstr("mm: slot \"type\" must be \"string\", \"int\" or \"void\"."));
}

} // namespace
