#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/paramblockselector.h"

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A target whose bound ids can be read back. It also notes each id it is asked to refresh, in
// order.
class Knobs : public ISmartComponentListener, public IViewControlled
{
public:
    Knobs(const std::string& name, IParameterControllerGenerator* generator, std::vector<std::uint32_t> ids)
        : ISmartComponentListener(name)
        , IViewControlled(generator, ids, nullptr)
    {
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::uint32_t id) override { refreshed.push_back(id); }
    std::vector<std::uint32_t> Ids()
    {
        std::vector<std::uint32_t> ids;
        for (ParamEntry& entry : GetEntries())
            ids.push_back(entry.mParamId);
        return ids;
    }
    std::vector<std::uint32_t> refreshed;
};

class BlockSelectors : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mContext.mParamControllerGenerator = &mStore;
        // The gaps between neighbours are the strides: 30 from amp1 to amp2, 10 from env1 to env2
        // and 50 from amp9 to amp10. An unknown name gives ~0u.
        mContext.mParamIdLookup = [](const std::string&, const std::string& name, bool&) -> std::uint32_t {
            static const std::map<std::string, std::uint32_t> kIds = {
                {"amp1", 100}, {"amp2", 130}, {"env1", 200}, {"env2", 210}, {"amp9", 400}, {"amp10", 450}};
            const auto found = kIds.find(name);
            return found != kIds.end() ? found->second : ~0u;
        };
        mContext.mListeners["one"] = &mOne;
        mContext.mListeners["two"] = &mTwo;
        // Five values give blocks 0 to 4, which is why Select divides by 4.
        P(1).discreteCount = 5;
    }
    std::unique_ptr<ParamBlockSelector> Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        return ParamBlockSelector::Create(node.Root(), "pbs", mContext);
    }
    void Select(ParamBlockSelector& selector, int block)
    {
        P(1).value = static_cast<float>(block) / 4.0f;
        selector.UpdateViewFromModel(1);
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    ParamStore mStore;
    UIBuilderContext mContext;
    Knobs mOne{"one", &mStore, {100, 101}};
    // Mixes both kinds: 105 lies in the first amp block and 203 in the first env block, so its two
    // ids must move by different strides.
    Knobs mTwo{"two", &mStore, {105, 203}};
};

TEST_F(BlockSelectors, TargetsMoveByTheirKindsStride)
{
    auto selector = Make(R"(<param_block_selector param="1" block-start-param="ampBLOCK_IDX" block-start-param="envBLOCK_IDX"
        max-block="4"><action title="one"/><action title="two"/></param_block_selector>)");
    int updates = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(selector->GetSignal("BlockUpdated", entry));
    // The entry holds the signal as a SignalVoid pointer; any_cast throws if the type is another
    // one.
    boost::any_cast<SignalVoid*>(entry.mValue)->connect([&] { ++updates; });

    Select(*selector, 3);
    // Amp ids move by 3 x 30 = 90, so 100 becomes 190 and 105 becomes 195. The env id moves by 3 x
    // 10 = 30, so 203 becomes 233.
    EXPECT_THAT(mOne.Ids(), ElementsAre(190, 191));
    EXPECT_THAT(mTwo.Ids(), ElementsAre(195, 233));
    EXPECT_THAT(mOne.refreshed, ElementsAre(190, 191));
    // The controller must be replaced together with the id, or the widget would go on driving the
    // old parameter.
    EXPECT_EQ(mOne.GetEntries()[0].mController->GetParamId(), 190u);
    EXPECT_EQ(updates, 1);
    Select(*selector, 1);
    // Going from block 3 back to 1 must give 105 + 30 and 203 + 10, so the shifts do not add up.
    EXPECT_THAT(mTwo.Ids(), ElementsAre(135, 213));
    Select(*selector, 1);
    // Choosing the current block again sends no signal.
    EXPECT_EQ(updates, 2);
    Select(*selector, 4); // beyond max-block 4 (blocks 0 to 3)
    // An index out of range is ignored and block 1 stays current.
    EXPECT_EQ(selector->GetCurrentBlock(), 1);
}

TEST_F(BlockSelectors, StartValueNamesTheFirstBlock)
{
    // With start value 9 the two names looked up are amp9 and amp10, so the stride is 450 - 400 =
    // 50.
    auto selector = Make(R"(<param_block_selector param="1" start-value="9" block-start-param="ampBLOCK_IDX">
        </param_block_selector>)");
    // The macro is only needed while the names are resolved and must not stay in the shared
    // context.
    EXPECT_EQ(mContext.mStringConstants.count("BLOCK_IDX"), 0u);
    Knobs knob{"k", &mStore, {420}};
    // Adds the target directly, without an action element. Its id 420 lies between 400 and 450, so
    // it is accepted, and block 2 gives 420 + 2 x 50 = 520.
    selector->CheckBlockParams("k", &knob);
    Select(*selector, 2);
    EXPECT_THAT(knob.Ids(), ElementsAre(520));
}

TEST_F(BlockSelectors, DescriptionErrors)
{
    // The fifth case uses env names for a target on parameter 100, which is outside 200 to 210, so
    // the message must name the target and both limits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<param_block_selector param="1" block-start-param="amp1"/>)",
         "pbs: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute the block size."},
        {R"(<param_block_selector param="1" block-start-param="BLOCK_IDXampBLOCK_IDX"/>)",
         "pbs: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        {R"(<param_block_selector param="1"/>)", "pbs: param_block_selector needs at least one block-start-param attribute."},
        {R"(<param_block_selector param="1" block-start-param="ampBLOCK_IDX"><action title="nope"/></param_block_selector>)",
         "pbs: action nope not found."},
        {R"(<param_block_selector param="1" block-start-param="envBLOCK_IDX"><action title="one"/></param_block_selector>)",
         "ParamBlockSelector 'pbs': Bad parameter in target \"one\":\n  Got param  (id 100).\n  But expected a param "
         "between env1 (id 200) and env2 (id 210).\n  You might want to add \"one\" to the exclude list, or check the "
         "block-start-param attributes.\n"},
        {R"(<param_block_selector param="1" block-start-param="ampBLOCK_IDX"><action title="one" include-children="1"/></param_block_selector>)",
         "pbs: include-children is not accepted on actions."},
    };
    for (const auto& [xml, message] : cases)
    {
        SCOPED_TRACE(xml);
        EXPECT_THAT(ErrorOf([&] { Make(xml); }), HasSubstr(message));
    }
    // This comes after the loop because the context is shared: with the macro already defined, the
    // descriptions above would be refused for that reason instead of their own.
    mContext.mStringConstants.emplace(std::string("BLOCK_IDX"), std::string(1, '1'));
    EXPECT_THAT(ErrorOf([&] { Make(R"(<param_block_selector param="1" block-start-param="ampBLOCK_IDX"/>)"); }),
                HasSubstr("pbs: macro BLOCK_IDX is already defined. Can't use param_block_selector :("));
}

} // namespace
