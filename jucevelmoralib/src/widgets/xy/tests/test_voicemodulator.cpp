/*
 * Checks how VoiceModulator lights its children, first with one parameter per child and then with
 * a single parameter that picks the child. Each test sets up its XML through Make, which creates
 * the modulator through the component registry and shows it on a desktop window. Values then
 * arrive through mParams.SetFromHost, and the tests read the result from IsLit and the foreground
 * colours. Time never has to pass, because the fixture swaps the animation timer for a HandTimer
 * that is fired by a call.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/xy/voicemodulator.h"

namespace {

using namespace Velmora::JuceVelmoraLib;

const juce::Colour kActive(0xffffc020);
const juce::Colour kIdle(0xff303030);

// Eight indicator children on a desktop window; the hold timer fires by hand.
class VoiceModulatorTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<GuiTest::HandTimer>();
            // Ownership leaves with the return value; mTimer only borrows the timer made last, so
            // it must not be used once that timer's owner is gone.
            mTimer = timer.get();
            return timer;
        });
    }
    void TearDown() override
    {
        mWindow.removeFromDesktop();
        mWindow.removeAllChildren();
        // The modulator goes while the timer factory is still installed and the base fixture still
        // stands; after that the factory, which captures this fixture, is removed.
        mModulator.reset();
        SetAnimTimerFactory({});
        WidgetFixture::TearDown();
    }
    // mChildParams is written into the XML here, so a test has to fill it before calling. A second
    // call replaces the modulator of the first.
    VoiceModulator& Make(const std::string& parameters, int children = 8)
    {
        GuiTest::XmlFragment fragment("<voicemodulator " + parameters + " active-color='ffffc020'>" + mChildParams +
                                      "</voicemodulator>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("voicemodulator", fragment.Root(), "vm",
                                                                            mContext);
        mModulator.reset(dynamic_cast<VoiceModulator*>(created.release()));
        // Eight children of 16 pixels plus one give 129, the smaller width of the reference
        // images.
        mModulator->setBounds(0, 0, 16 * children + 1, 16);
        for (int k = 0; k < children; ++k)
        {
            auto* child = new SmartComponent("voice" + std::to_string(k));
            child->setBounds(16 * k, 0, 16, 16);
            child->SetForegroundColour(kIdle);
            mModulator->addAndMakeVisible(child);
            // The child enters the component tree and also the smart child list, which is the one
            // that Colour and LitChildren index.
            mModulator->AddSmartChild(child);
        }
        mModulator->UpdateAfterChildrenLoading();
        mWindow.setBounds(0, 0, 200, 40);
        mWindow.addAndMakeVisible(mModulator.get());
        mWindow.setVisible(true);
        mWindow.addToDesktop(0);
        return *mModulator;
    }
    juce::Colour Colour(int child) const
    {
        return mModulator->GetSmartChildren()[static_cast<std::size_t>(child)].mChild->GetForegroundColour();
    }
    // Walks the children by index, so the result is in ascending order, whatever order they were
    // lit in.
    std::vector<int> LitChildren() const
    {
        std::vector<int> lit;
        for (std::size_t k = 0; k < mModulator->GetSmartChildren().size(); ++k)
            if (mModulator->IsLit(k))
                lit.push_back(static_cast<int>(k));
        return lit;
    }

    juce::Component mWindow;
    std::unique_ptr<VoiceModulator> mModulator;
    GuiTest::HandTimer* mTimer = nullptr;
    std::string mChildParams;
};

// Ids 100 to 107, one per child.
std::string EightParams()
{
    std::string xml;
    for (int id = 100; id < 108; ++id)
        xml += "<multiple_params param='" + std::to_string(id) + "'/>";
    return xml;
}

TEST_F(VoiceModulatorTest, ActivityLightsAChildForThreeHundredMilliseconds)
{
    mChildParams = EightParams();
    Make("");
    // Id 103 is the fourth of 100 to 107 and so belongs to child 3.
    mParams.SetFromHost(103, 1.0f);
    EXPECT_EQ(LitChildren(), std::vector<int>{3});
    EXPECT_EQ(Colour(3), kActive);
    ASSERT_NE(mTimer, nullptr);
    EXPECT_TRUE(mTimer->mRunning);
    EXPECT_EQ(mTimer->mInterval, 300);

    // Inactivity of the last lit child holds it for another 300 ms.
    mTimer->mRunning = false;
    mParams.SetFromHost(103, 0.0f);
    EXPECT_EQ(LitChildren(), std::vector<int>{3});
    EXPECT_TRUE(mTimer->mRunning) << "the hold restarts";
    mTimer->FireNow();
    EXPECT_TRUE(LitChildren().empty());
    EXPECT_EQ(Colour(3), kIdle) << "the saved colour comes back";
    EXPECT_FALSE(mTimer->mRunning);

    // Another lit child that goes inactive darkens at once.
    mParams.SetFromHost(105, 1.0f);
    // Child 2 is now the one lit last, so child 5 no longer has the hold and goes dark without the
    // timer firing.
    mParams.SetFromHost(102, 1.0f);
    EXPECT_EQ(LitChildren(), (std::vector<int>{2, 5}));
    mParams.SetFromHost(105, 0.0f);
    EXPECT_EQ(LitChildren(), std::vector<int>{2});
    EXPECT_EQ(Colour(5), kIdle);
}

TEST_F(VoiceModulatorTest, OneParameterPicksTheLitChild)
{
    Make("param='9'");
    mParams.SetFromHost(9, 0.5f);
    // 7 x 0.5 is 3.5, which has to round up. The factor is the highest index, not the number of
    // children, so 1.0 gives child 7 and 0.0 still lights child 0.
    EXPECT_EQ(LitChildren(), std::vector<int>{4}) << "7 x 0.5 rounds to 4";
    mParams.SetFromHost(9, 1.0f);
    EXPECT_EQ(LitChildren(), std::vector<int>{7});
    mParams.SetFromHost(9, 0.0f);
    EXPECT_EQ(LitChildren(), std::vector<int>{0});
    for (int width : {129, 258})
    {
        mModulator->setBounds(0, 0, width, width / 8);
        // Multiplying before dividing spreads the remainder: at width 258 child 7 starts at 1806 /
        // 8 = 225, not at 7 x 32 = 224.
        for (int k = 0; k < 8; ++k)
            mModulator->GetSmartChildren()[static_cast<std::size_t>(k)].mChild->setBounds(k * width / 8, 0, width / 8,
                                                                                         width / 8);
        WidgetTest::SaveReference(GuiTest::PaintToImage(*mModulator), "voicemodulator_" + std::to_string(width) + ".png");
    }
}

TEST_F(VoiceModulatorTest, AHiddenModulatorOrOneWithoutChildrenIgnoresChanges)
{
    mChildParams = EightParams();
    Make("");
    mModulator->setVisible(false);
    mParams.SetFromHost(101, 1.0f);
    EXPECT_TRUE(LitChildren().empty());

    mWindow.removeAllChildren();
    // Eight parameters but no children: id 101 has no child to light, and the change must pass
    // without an exception.
    Make("", 0);
    EXPECT_NO_THROW(mParams.SetFromHost(101, 1.0f));
    // Without the list the next modulator depends on param 9 alone, which covers picking a child
    // from an empty set.
    mChildParams.clear();
    Make("param='9'", 0);
    EXPECT_NO_THROW(mParams.SetFromHost(9, 0.5f));
    EXPECT_FALSE(mTimer->mRunning);
}

} // namespace
