/*
 * Tests how a flasher fades component colours towards a flash colour and back. The fixture builds
 * each flasher from XML through the listener registry, with two components that the XML can refer
 * to by title. The tests then call timerCallback by hand instead of waiting for the timer, so
 * every step of a fade can be compared with an exact colour. The last test covers descriptions and
 * settings that must not yield a flasher.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

const juce::Colour kBase(0xff000000);
const juce::Colour kWhite(0xffffffff);

class FlasherTest : public WidgetTest::WidgetFixture
{
protected:
    // Both components get known colours before a flasher exists, since the expected blends start
    // from them. The map keys are the titles that the XML children use.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mBox.SetBackgroundColour(kBase);
        mLabel.SetTextColour(juce::Colour(0xff102030));
        mContext.mComponents["box"] = &mBox;
        mContext.mComponents["label"] = &mLabel;
    }
    std::unique_ptr<ComponentFlasher> Make(const std::string& attributes,
                                           const std::string& children = "<smartcomponent title='box' "
                                                                         "flash-type='bg-color'/>")
    {
        GuiTest::XmlFragment fragment("<component-flasher " + attributes + ">" + children + "</component-flasher>");
        auto listener = DirovirarizOV::ListenerRegistry::Instance().Create("component-flasher", fragment.Root(),
                                                                           "flasher", mContext);
        auto* flasher = dynamic_cast<ComponentFlasher*>(listener.get());
        EXPECT_NE(flasher, nullptr);
        // The cast only looks at the listener, so ownership has to be given up here before the
        // returned pointer takes it; otherwise two owners would delete the same object.
        listener.release();
        return std::unique_ptr<ComponentFlasher>(flasher);
    }
    // Folds both outcomes into one string: the exception text, or "built" when nothing was thrown.
    // A flasher that does get built is destroyed at once.
    std::string Refusal(const std::string& attributes, const std::string& children = "")
    {
        try
        {
            Make(attributes, children);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // Proportion 0 gives base and 1 gives the target colour.
    static juce::Colour Blend(juce::Colour base, float proportion, juce::Colour to = kWhite)
    {
        return base.interpolatedWith(to, proportion);
    }

    SmartComponent mBox{"box"};
    SmartComponent mLabel{"label"};
};

TEST_F(FlasherTest, FadesInAndOutOverTheTimerTicks)
{
    // 100 ms in and out at 20 Hz: two steps each way, one tick every 50 ms.
    auto flasher = Make("fade-in='100' fade-out='100'");
    EXPECT_EQ(flasher->GetSettings().fadeInSteps, 2);
    EXPECT_EQ(flasher->GetSettings().fadeOutSteps, 2);
    flasher->FlashComponents();
    EXPECT_TRUE(flasher->isTimerRunning());
    EXPECT_EQ(flasher->getTimerInterval(), 50);
    // Taken before the first tick: with a fade-in, FlashComponents alone leaves the colour at the
    // base.
    std::vector<juce::Colour> seen = {mBox.GetBackgroundColour()};
    for (int tick = 0; tick < 4; ++tick)
    {
        flasher->timerCallback();
        seen.push_back(mBox.GetBackgroundColour());
    }
    const std::vector<juce::Colour> expected = {kBase, Blend(kBase, 0.5f), kWhite, Blend(kBase, 0.5f), kBase};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(flasher->isTimerRunning());
    // The fourth tick has already restored the base colour, but the timer is stopped only by the
    // tick after it.
    flasher->timerCallback();
    EXPECT_FALSE(flasher->isTimerRunning());
    EXPECT_EQ(mBox.GetBackgroundColour(), kBase);
}

TEST_F(FlasherTest, WithoutFadeInItStartsAtTheFlashColour)
{
    // The defaults: 20 Hz, no fade-in, 1000 ms out: 20 steps down from the full colour.
    auto flasher = Make("");
    EXPECT_EQ(flasher->GetSettings().fadeOutSteps, 20);
    // FlashComponentsInt ignores its argument.
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(flasher->GetSlot("FlashComponentsInt", entry));
    // The cast must name the exact function type stored in the entry; boost::any_cast throws on
    // any other, even a compatible one.
    boost::any_cast<std::function<void(int)>>(entry.mValue)(7);
    // With no fade-in steps the full flash colour is there before any tick.
    EXPECT_EQ(mBox.GetBackgroundColour(), kWhite);
    flasher->timerCallback();
    EXPECT_EQ(mBox.GetBackgroundColour(), Blend(kBase, 19.0f / 20.0f));
    // Ticks 2 to 20 complete the 20 steps, so the proportion falls from 19/20 to 0; tick 21 below
    // then stops the timer.
    for (int tick = 2; tick <= 20; ++tick)
        flasher->timerCallback();
    EXPECT_EQ(mBox.GetBackgroundColour(), kBase);
    EXPECT_TRUE(flasher->isTimerRunning());
    flasher->timerCallback();
    EXPECT_FALSE(flasher->isTimerRunning());
}

TEST_F(FlasherTest, AColoursAlphaIsHowFarItGoes)
{
    // At the default 20 Hz a fade-out of 50 ms is a single step. The label names no flash colour
    // and so goes all the way to white.
    auto flasher = Make("fade-out='50'", "<smartcomponent title='box' flash-type='bg-color' flash-color='80FF0000'/>"
                                         "<smartcomponent title='label' flash-type='text-color'/>");
    const auto& entries = flasher->GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Alpha 0x80 is 128, so the box goes 128/255, about half, of the way to red. The colour itself
    // is kept opaque, or the alpha would count twice.
    EXPECT_NEAR(entries.at(&mBox).amount, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(entries.at(&mBox).colour, juce::Colour(0xffff0000));
    flasher->FlashComponents();
    EXPECT_EQ(mBox.GetBackgroundColour(), Blend(kBase, 128.0f / 255.0f, juce::Colour(0xffff0000)));
    EXPECT_EQ(mLabel.GetTextColour(), kWhite);
}

TEST_F(FlasherTest, AColourChangedMeanwhileIsKeptAndADestroyedComponentForgotten)
{
    auto flasher = Make("fade-out='200'", "<smartcomponent title='box' flash-type='bg-color'/>"
                                          "<smartcomponent title='label' flash-type='text-color'/>");
    flasher->FlashComponents();
    const juce::Colour other(0xff00ff00);
    // Stands for other code that recolours the box in mid-flash. The next tick must not overwrite
    // that colour: it ends the box's flash, while the label's goes on.
    mBox.SetBackgroundColour(other);
    flasher->timerCallback();
    EXPECT_EQ(mBox.GetBackgroundColour(), other);
    EXPECT_FALSE(flasher->GetEntries().at(&mBox).active);
    EXPECT_TRUE(flasher->GetEntries().at(&mLabel).active);

    {
        // The inner scope destroys this component while the flasher still lists it. Its entry has
        // to vanish without any call from the test, as the entries are keyed by component pointer.
        SmartComponent temporary("temporary");
        flasher->AddComponent(&temporary, ComponentFlasher::kForeground, juce::Colour(0x00ffffff));
        EXPECT_EQ(flasher->GetEntries().size(), 3u);
    }
    EXPECT_EQ(flasher->GetEntries().size(), 2u);
    // Nothing is compared after these two calls; they run a flash and a tick to show that neither
    // reaches for the destroyed component.
    flasher->FlashComponents();
    flasher->timerCallback();
}

TEST_F(FlasherTest, BadDescriptionsAreRefused)
{
    // A valid child, so that in the rows using it only the attributes can be the cause of the
    // error.
    const std::string box = "<smartcomponent title='box' flash-type='bg-color'/>";
    struct Case
    {
        std::string attributes;
        std::string children;
        std::string error;
    };
    const std::vector<Case> cases = {
        // The timer interval is 1000 / rate and the fades divide by their steps.
        {"refresh-rate='0'", box, "refresh-rate must be at least 1, not 0"},
        {"refresh-rate='-20'", box, "refresh-rate must be at least 1"},
        {"fade-in='-100'", box, "fade-in and fade-out must not be negative"},
        {"fade-out='-1'", box, "fade-in and fade-out must not be negative"},
        {"", "<smartcomponent flash-type='bg-color'/>", "Attribute (title) required not defined"},
        {"", "<smartcomponent title='nobody' flash-type='bg-color'/>", "[ComponentFlasher] Unknown component nobody"},
        {"", "<smartcomponent title='box'/>", "Attribute (flash-type) required not defined"},
        {"", "<smartcomponent title='box' flash-type='border'/>",
         "Unknown flash-type in component-flasher flasher: border"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Refusal(c.attributes, c.children), HasSubstr(c.error)) << c.attributes << c.children;
    // The constructor checks its settings too, so a flasher made directly in code, without XML, is
    // held to the same kind of limits.
    EXPECT_THROW(ComponentFlasher("direct", ComponentFlasher::FlashSettings{juce::Colour(0xffffffff), 1.0f, 0, 4, 0}),
                 Velmora::CException);
}

} // namespace
