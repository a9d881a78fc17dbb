/*
 * Checks animations that show or hide a component in timed steps, by opacity or by a sequence of
 * images. Make creates the animation on mTarget and connects its signals to slots that log the
 * event with the current mNow. Opening or closing the target then starts it, and RunToEnd ticks
 * the hand-driven timer and samples the opacity until the timer stops. The first visibility change
 * passes unanimated, so tests make one such change before the one they check.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/animation.h"

namespace {

using Velmora::CException;
using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A timer driven by the test: Advance runs it while it is running, on a clock of its own.
using ManualTimer = GuiTest::HandTimer;

class Animations : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<ManualTimer>();
            mTimer = timer.get();
            return std::unique_ptr<AnimTimer>(std::move(timer));
        });
        mRoot.setBounds(0, 0, 100, 100);
        mRoot.addAndMakeVisible(mTarget);
        mTarget.setBounds(0, 0, 10, 10);
    }
    void TearDown() override
    {
        mAnimation.reset();
        SetAnimTimerFactory({});
        GuiTest::LoggedTest::TearDown();
    }
    // The parsed fragment dies on return, so the animation must not depend on it afterwards. If
    // Create throws, no slot is registered and mAnimation keeps its old value.
    Animation& Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        mAnimation.reset(Animation::Create(node.Root(), "anim", &mTarget, &mContext));
        mSink_.RegisterSlot("Started", std::function<void()>([this] { mEvents.push_back("started@" + std::to_string(mNow)); }));
        mSink_.RegisterSlot("Last", std::function<void()>([this] { mEvents.push_back("last@" + std::to_string(mNow)); }));
        mSink_.RegisterSlot("Ended", std::function<void()>([this] { mEvents.push_back("ended@" + std::to_string(mNow)); }));
        SignalConnector(mAnimation.get(), &mSink_).Connect("AnimationStarted", "Started");
        SignalConnector(mAnimation.get(), &mSink_).Connect("AnimationLastStep", "Last");
        SignalConnector(mAnimation.get(), &mSink_).Connect("AnimationEnded", "Ended");
        return *mAnimation;
    }
    // Runs the timer to its end, recording the target's opacity at each step.
    void RunToEnd()
    {
        // Step 0 is already applied when the timer starts, so it is sampled before the first tick.
        mAlphas.push_back(mTarget.getAlpha());
        // The guard gives up after 100 ticks, so an animation that does not stop cannot hang the
        // run.
        for (int guard = 0; mTimer->IsRunning() && guard < 100; ++guard)
        {
            mNow += mTimer->mInterval;
            mTimer->FireNow();
            // The tick that stops the timer adds no sample, so four steps give four opacities.
            if (mTimer->IsRunning())
                mAlphas.push_back(mTarget.getAlpha());
        }
    }
    // Returns an empty text when nothing is thrown, which then fails the caller's substring match.
    std::string Error(const std::string& xml)
    {
        try
        {
            Make(xml);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return {};
    }

    SmartComponent mRoot{"root"};
    SmartComponent mTarget{"target"};
    UIBuilderContext mContext;
    ManualTimer* mTimer = nullptr;
    std::unique_ptr<Animation> mAnimation;
    Slots mSink_;
    std::vector<std::string> mEvents;
    std::vector<float> mAlphas;
    int mNow = 0;
};

TEST_F(Animations, FourStepsOverThreeHundredMilliseconds)
{
    // Four steps have three gaps, so the timer ticks every 300 / 3 = 100 ms and the opacity grows
    // by 1/3 each time. The last step is reached at 300; one more tick at 400 ends the animation
    // and sets the step back to -1.
    Make(R"(<animation time-ms="300" nb-step="4" type="show" alpha-fading="1"/>)");
    mTarget.CloseComponent(""); // first change passes unanimated
    EXPECT_FALSE(mTarget.isVisible());
    mTarget.OpenComponent("");
    EXPECT_TRUE(mTarget.isVisible());
    RunToEnd();
    EXPECT_THAT(mEvents, ElementsAre("started@0", "last@300", "ended@400"));
    ASSERT_EQ(mAlphas.size(), 4u);
    EXPECT_FLOAT_EQ(mAlphas[0], 0.0f);
    EXPECT_NEAR(mAlphas[1], 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(mAlphas[2], 2.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(mAlphas[3], 1.0f);
    EXPECT_EQ(mAnimation->GetStep(), -1);
    EXPECT_EQ(CountMessages("I'm visible 1 :target for animation anim"), 1);
}

TEST_F(Animations, HideFadesOutThenHides)
{
    // Two steps sample just the ends of the curve, where InQuad matches a linear fade, so the
    // easing does not change the expected 1 and 0.
    Make(R"(<animation time-ms="100" nb-step="2" type="hide" alpha-fading="1" easing="InQuad"/>)");
    mTarget.OpenComponent(""); // the first query
    mTarget.CloseComponent("");
    EXPECT_TRUE(mTarget.isVisible()); // still showing while it fades
    RunToEnd();
    EXPECT_THAT(mAlphas, ElementsAre(1.0f, 0.0f));
    EXPECT_FALSE(mTarget.isVisible());
}

TEST_F(Animations, ShowTypeIgnoresHidingAndWaitsForItsTrigger)
{
    Make(R"(<animation time-ms="100" nb-step="2" type="show" trig-on-signal="1"/>)");
    mTarget.CloseComponent("");
    mTarget.OpenComponent("");
    EXPECT_FALSE(mTarget.isVisible()); // waiting for the trigger
    EXPECT_TRUE(mEvents.empty());
    SignalSlotEntry trig;
    ASSERT_TRUE(mAnimation->GetSlot("TrigAnimation", trig));
    // mNow is still 0 here, because time advances in RunToEnd alone; hence started@0.
    boost::any_cast<std::function<void()>>(trig.mValue)();
    EXPECT_TRUE(mTarget.isVisible());
    RunToEnd();
    EXPECT_THAT(mEvents, ElementsAre("started@0", "last@100", "ended@200"));
    mTarget.CloseComponent(""); // hiding a "show" target is immediate
    EXPECT_FALSE(mTarget.isVisible());
}

TEST_F(Animations, StepImagesInReverseOrder)
{
    // Only the third file is red. In reverse, step i takes file 3 - i: step 0 shows step3.png and
    // step 2 shows step1.png, while the image names keep counting by step.
    for (int n = 1; n <= 3; ++n)
        GuiTest::WritePng(mDir / ("step" + std::to_string(n) + ".png"), 4, 4,
                          n == 3 ? juce::Colours::red : juce::Colours::blue);
    // Must be set before Make, because the images are loaded during creation.
    mContext.mStringConstants["P"] = mDir / "step";
    Animation& animation = Make(R"(<animation time-ms="100" nb-step="3" type="show" img-path="P" reverse="1"/>)");
    EXPECT_EQ(animation.StepImageName(2), "animimg-path2");
    EXPECT_EQ(mTarget.GetNamedImage("animimg-path0").getPixelAt(1, 1), juce::Colours::red);
    EXPECT_EQ(mTarget.GetNamedImage("animimg-path2").getPixelAt(1, 1), juce::Colours::blue);
    mTarget.CloseComponent("");
    mTarget.OpenComponent("");
    // Step 0 drew the third file into the target's drawing image.
    ASSERT_TRUE(mTarget.GetOffscreenImage().isValid());
    // Pixel (5, 5) lies outside a 4 x 4 file but inside the 10 x 10 target, so red here means the
    // image covers more than its own size.
    EXPECT_EQ(mTarget.GetOffscreenImage().getPixelAt(5, 5), juce::Colours::red);
    RunToEnd();
    EXPECT_FALSE(mTarget.GetOffscreenImage().isValid());
}

TEST_F(Animations, TooFewStepsArePlayedAsTwo)
{
    // Raised to two steps, the fade has a single gap of 100 ms and so just a first and a last
    // opacity.
    Make(R"(<animation time-ms="100" nb-step="0" type="show" alpha-fading="1"/>)");
    EXPECT_EQ(mAnimation->GetNbStep(), 2);
    EXPECT_EQ(CountMessages("nb-step 0 is below 2"), 1);
    mTarget.CloseComponent("");
    mTarget.OpenComponent("");
    RunToEnd();
    EXPECT_THAT(mAlphas, ElementsAre(0.0f, 1.0f));
}

TEST_F(Animations, DescriptionErrors)
{
    EXPECT_THAT(Error(R"(<animation nb-step="2" type="show"/>)"), HasSubstr("Attribute (time-ms) required not defined"));
    EXPECT_THAT(Error(R"(<animation time-ms="1" nb-step="2" type="slide"/>)"),
                HasSubstr("Type not known for animation anim. Enabled are show or hide"));
    EXPECT_THAT(Error(R"(<animation time-ms="1" nb-step="2" type="on"/>)"),
                HasSubstr("anim should be a button to have access to type on or off"));
    // Files are numbered from 1, so the first one missed is x1.png.
    EXPECT_THAT(Error(R"(<animation time-ms="1" nb-step="2" type="show" img-path="/nowhere/x"/>)"),
                HasSubstr("Can't find image /nowhere/x1.png for animation. "));
}

TEST_F(Animations, TargetDestroyedStopsTheAnimation)
{
    // Built without Make because this target must die before its animation; the factory still
    // hands the new timer to mTimer.
    auto target = std::make_unique<SmartComponent>("short-lived");
    GuiTest::XmlFragment node(R"(<animation time-ms="100" nb-step="3" type="show"/>)");
    std::unique_ptr<Animation> animation(Animation::Create(node.Root(), "a2", target.get(), &mContext));
    animation->Play(true);
    EXPECT_TRUE(mTimer->IsRunning());
    target.reset();
    EXPECT_FALSE(mTimer->IsRunning());
    EXPECT_EQ(animation->GetTarget(), nullptr);
    // A tick that comes after the target is gone must pass without touching it.
    EXPECT_NO_THROW(mTimer->FireNow());
}

} // namespace
