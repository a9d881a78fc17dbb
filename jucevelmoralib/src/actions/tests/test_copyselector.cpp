/*
 * Drives CopySelector and MultiEnvAutoZoom with components that record what is done to them. The
 * fixture registers icons in mContext by name, Make builds a selector from XML that refers to
 * those names and to parameter ids, and Click plays the mouse. Results are read back from the
 * parameters in mStore, the fields of the icons and the signals the actions emit. The auto zoom
 * test shares the context and adds its own envelopes to it.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/copyselector.h"
#include "jucevelmoralib/src/actions/multienvautozoom.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives CopySelector both things it looks for, a SmartComponent and the ICopyIcon interface. A
// bare SmartComponent such as mPlain lacks the second and is refused.
class Icon : public SmartComponent, public ICopyIcon
{
public:
    using SmartComponent::SmartComponent;
    void SetCopyText(const std::string& value) override { text = value; }
    void SetCopyMode(int value) override { mode = value; }
    void Flash(int) override { ++flashes; }
    int GetCopyStatus() const override { return status; }
    std::string text;
    int mode = -1;
    int flashes = 0;
    int status = 0;
};

class CopySelectors : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mContext.mParamControllerGenerator = &mStore;
        // Xml declares three components; the fourth icon lets the test for too many components
        // fail on the count and not on an unknown name. The icons are held by unique_ptr, so the
        // raw pointers in mComponents stay valid when the vector grows.
        for (int i = 1; i <= 4; ++i)
        {
            mIcons.push_back(std::make_unique<Icon>("icon" + std::to_string(i)));
            mContext.mComponents["icon" + std::to_string(i)] = mIcons.back().get();
        }
        mPlain = std::make_unique<SmartComponent>("plain");
        mContext.mComponents["plain"] = mPlain.get();
        // Four values: no selection plus three icons, stored as 0, 1/3, 2/3 and 1.
        P(1).discreteCount = 4;
    }
    void TearDown() override
    {
        // JUCE components must be gone before the initialiser shuts the GUI down, so mInit goes
        // last.
        mIcons.clear();
        mPlain.reset();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    // The order of the ids gives them their roles: 1 is the selection, 11 to 13 light the icons
    // and 21 to 23 are the paste mask. params takes a prefix of the list, so it must not exceed
    // its 9 entries.
    static std::string Xml(const std::string& attributes, int params = 7, int icons = 3)
    {
        std::string text = "<copyselector nb-components=\"3\" " + attributes + ">";
        const std::uint32_t ids[] = {1, 11, 12, 13, 21, 22, 23, 24, 25};
        for (int i = 0; i < params; ++i)
            text += "<multiple_params param=\"" + std::to_string(ids[i]) + "\"/>";
        for (int i = 1; i <= icons; ++i)
            text += "<component name=\"icon" + std::to_string(i) + "\"/>";
        return text + "</copyselector>";
    }
    std::unique_ptr<CopySelector> Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        return CopySelector::Create(node.Root(), "cs", mContext);
    }
    void Click(CopySelector& selector, int icon)
    {
        // Icon numbers start at 1, as in the names and in Selection(). The event itself carries
        // mPlain for every click, so only the first argument tells the icons apart.
        selector.onSmartComponentClicked(mIcons[static_cast<std::size_t>(icon - 1)].get(), Event());
    }
    juce::MouseEvent Event()
    {
        const juce::Time time = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, juce::ModifierKeys(),
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, mPlain.get(), mPlain.get(), time, {1.0f, 1.0f}, time, 1,
                                false);
    }
    // The step between values is 1/3, so 2/3 * 3 gives 2. Rounding absorbs the float error that a
    // plain cast would cut down to the index below.
    int Selection() { return mStore.params[1].value == 0.0f ? 0 : static_cast<int>(std::lround(mStore.params[1].value * 3)); }
    std::vector<float> Lit() { return {P(11).value, P(12).value, P(13).value}; }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
    ParamStore mStore;
    UIBuilderContext mContext;
    std::vector<std::unique_ptr<Icon>> mIcons;
    std::unique_ptr<SmartComponent> mPlain;
};

TEST_F(CopySelectors, CopyThenPasteThenDone)
{
    auto selector = Make(Xml(R"(copy-text="Copy" copied-text="Copied" paste-text="Paste")"));
    int copies = 0;
    int pastes = 0;
    SignalSlotEntry entry;
    selector->GetSignal("TrigCopy", entry);
    boost::any_cast<SignalVoid*>(entry.mValue)->connect([&] { ++copies; });
    selector->GetSignal("TrigPaste", entry);
    boost::any_cast<SignalVoid*>(entry.mValue)->connect([&] { ++pastes; });
    EXPECT_EQ(mIcons[0]->text, "Copy");

    Click(*selector, 2);
    EXPECT_EQ(Selection(), 2);
    EXPECT_EQ(Lit(), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(mIcons[1]->text, "Copied");
    EXPECT_EQ(mIcons[0]->text, "Paste");
    EXPECT_EQ(mIcons[1]->flashes, 1);
    // With a copy pending, a click on another icon pastes: the selection moves from source 2 to
    // target 3.
    Click(*selector, 3);
    EXPECT_EQ(Selection(), 3);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(pastes, 1);
    // The paste stays open until this slot is called, which clears selection and lights and brings
    // the texts back to Copy.
    EXPECT_TRUE(CallSlot<void()>(*selector, "PasteDone"));
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(Lit(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(selector->GetState(), 0);
    EXPECT_EQ(mIcons[2]->text, "Copy");
}

TEST_F(CopySelectors, PasteMaskLightsAndFlashesTheMaskedIcons)
{
    auto selector = Make(Xml(""));
    P(22).value = 1.0f;
    selector->UpdateViewFromModel(22);
    P(23).value = 1.0f;
    selector->UpdateViewFromModel(23);
    Click(*selector, 1);
    // Icon 2 is clicked, yet 13 lights up too, because the mask set through 22 and 23 covers icons
    // 2 and 3. The source, icon 1, is not in the mask and ends up dark.
    Click(*selector, 2);
    EXPECT_EQ(Lit(), (std::vector<float>{0.0f, 1.0f, 1.0f}));
    selector->OnPasteDone();
    EXPECT_EQ(mIcons[1]->flashes, 1);
    EXPECT_EQ(mIcons[2]->flashes, 1);
    // Without all three texts the icons keep empty texts.
    EXPECT_EQ(mIcons[0]->text, "");
}

TEST_F(CopySelectors, ParameterAndIconCountsMatchTheComponents)
{
    // Three components need 1 + 2 * 3 = 7 parameters.
    EXPECT_THAT(ErrorOf([&] { Make(Xml("", 5)); }),
                HasSubstr("[Copy Selector] cs: 5 parameters given, 7 expected for 3 components."));
    EXPECT_THAT(ErrorOf([&] { Make(Xml("", 7, 4)); }), HasSubstr("[Copy Selector] cs: more components than nb-components (3)."));
    // With nb-components 0 a single parameter is the right count, so the lookup of the component
    // is reached. Its errors come before the check for too many components, which this XML would
    // also fail.
    EXPECT_THAT(ErrorOf([&] { Make(R"(<copyselector nb-components="0"><multiple_params param="1"/><component name="nope"/></copyselector>)"); }),
                HasSubstr("[Copy Selector] Component nope does not exist."));
    EXPECT_THAT(ErrorOf([&] { Make(R"(<copyselector nb-components="0"><multiple_params param="1"/><component name="plain"/></copyselector>)"); }),
                HasSubstr("[Copy Selector] Component plain is not an CopyIcon."));
}

class Envelope : public SmartComponent, public ILastPointOwner
{
public:
    Envelope(const std::string& name, double last) : SmartComponent(name), mLast(last) {}
    double GetLastPointPosition() const override { return mLast; }

private:
    double mLast;
};

TEST_F(CopySelectors, AutoZoomAnswersTheLastPointOverAllEditors)
{
    Envelope first("env1", 0.25);
    Envelope second("env2", 0.75);
    mContext.mComponents["env1"] = &first;
    mContext.mComponents["env2"] = &second;
    std::vector<double> sent;
    // ASSERT_TRUE needs a function returning void and leaves only that function, so a missing
    // signal ends the lambda while the test goes on.
    const auto listen = [&](MultiEnvAutoZoom& zoom) {
        SignalSlotEntry entry;
        ASSERT_TRUE(zoom.GetSignal("SendLastPtPosition", entry));
        boost::any_cast<SignalDouble*>(entry.mValue)->connect([&](double v) { sent.push_back(v); });
    };
    GuiTest::XmlFragment none("<multienvautozoom/>");
    auto empty = MultiEnvAutoZoom::Create(none.Root(), "z", mContext);
    listen(*empty);
    EXPECT_TRUE(CallSlot<void()>(*empty, "LastPtPositionAsked"));
    GuiTest::XmlFragment two(R"(<multienvautozoom><comp name="env1"/><comp name="env2"/></multienvautozoom>)");
    auto zoom = MultiEnvAutoZoom::Create(two.Root(), "z", mContext);
    listen(*zoom);
    zoom->OnLastPtPositionAsked();
    // The zoom without editors still answers, with 0.0. The other sends one value for both
    // editors, the larger of 0.25 and 0.75.
    EXPECT_EQ(sent, (std::vector<double>{0.0, 0.75}));

    const auto error = [&](const std::string& xml) {
        return ErrorOf([&] {
            GuiTest::XmlFragment node(xml);
            MultiEnvAutoZoom::Create(node.Root(), "z", mContext);
        });
    };
    EXPECT_THAT(error(R"(<multienvautozoom><comp/></multienvautozoom>)"),
                HasSubstr("[MultiEnvAutoZoom] Unknown node comp, or missing name attribute"));
    EXPECT_THAT(error(R"(<multienvautozoom><comp name="none"/></multienvautozoom>)"),
                HasSubstr("The component none has not been found."));
    EXPECT_THAT(error(R"(<multienvautozoom><comp name="plain"/></multienvautozoom>)"),
                HasSubstr("[MultiEnvAutoZoom] Node comp is not a DraggablePoint::Owner"));
}

} // namespace
