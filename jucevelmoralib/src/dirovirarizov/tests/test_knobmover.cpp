/*
 * Plays the knob mover animation step by step with a hand-fired timer. The fixture places a
 * slider, a label and a container under one root and registers them by name, which is how the XML
 * titles find them. The mover then creates fake copies in the container, animates those and hides
 * them at the end. Further tests cover a step count of zero, faulty descriptions and the painting
 * of a single fake.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/knobmover.h"

#include <optional>

namespace {

using Velmora::CException;
using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using CountingTimer = GuiTest::HandTimer;

class TestSlider : public SmartComponent, public ISliderFace
{
public:
    explicit TestSlider(const std::string& name) : SmartComponent(name) {}
    // The position the fake knob has to turn towards; the test below derives its step size from
    // it.
    float GetSliderPosition() override { return position; }
    View GetView() const override { return View::FrameStrip; }
    int GetFrameCount() const override { return 0; }
    juce::Image GetFaceImage(int) override { return {}; }
    float position = 0.9f;
};

class Movers : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<CountingTimer>();
            mTimer = timer.get();
            return std::unique_ptr<AnimTimer>(std::move(timer));
        });
        mRoot.setBounds(0, 0, 300, 300);
        // The cast gives the list one common element type, since the slider is a derived class.
        for (SmartComponent* c : {static_cast<SmartComponent*>(&mKnob), &mLabel, &mContainer})
        {
            mRoot.addAndMakeVisible(c);
            mContext.mComponents[c->GetName()] = c;
        }
        mKnob.setBounds(10, 10, 40, 40);
        mLabel.setBounds(60, 10, 40, 20);
        // The container shares the root's origin, so a fake inside it can have the same bounds as
        // the real component.
        mContainer.setBounds(0, 0, 300, 300);
    }
    void TearDown() override
    {
        // The mover goes first, while its components, its context and the test environment still
        // exist.
        mMover.reset();
        SetAnimTimerFactory({});
        GuiTest::LoggedTest::TearDown();
    }
    KnobMover& Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        // Create hands over ownership. The returned reference stays valid until the next call or
        // the tear-down.
        mMover.reset(KnobMover::Create(node.Root(), "mover", &mContainer, &mContext));
        return *mMover;
    }

    SmartComponent mRoot{"root"};
    TestSlider mKnob{"knob1"};
    SmartComponent mLabel{"label1"};
    SmartComponent mContainer{"fakes"};
    UIBuilderContext mContext;
    std::unique_ptr<KnobMover> mMover;
    CountingTimer* mTimer = nullptr;
};

TEST_F(Movers, ShowTurnsTheFakesAndHidesThemAfterTheLastStep)
{
    KnobMover& mover = Make(R"(<knob-mover time-ms="500" nb-step="10" type="show"><knob title="knob1"/>)"
                            R"(<smartcomponent title="label1"/></knob-mover>)");
    EXPECT_FALSE(mContainer.isVisible());
    ASSERT_EQ(mover.GetFakeSliders().size(), 1u);
    FakeSlider& fake = *mover.GetFakeSliders()[0];
    EXPECT_EQ(fake.GetName(), "Fake knob1");
    EXPECT_EQ(fake.getBounds(), mKnob.getBounds());
    std::vector<std::string> events;
    Slots sink;
    // The handlers hold a reference to the event list, so the animation has to be fired within
    // this test.
    sink.RegisterSlot("Last", std::function<void()>([&] { events.push_back("last"); }));
    sink.RegisterSlot("End", std::function<void()>([&] { events.push_back("end"); }));
    ASSERT_TRUE(SignalConnector(&mover, &sink).Connect("AnimationLastStep", "Last"));
    ASSERT_TRUE(SignalConnector(&mover, &sink).Connect("AnimationEnded", "End"));

    SignalSlotEntry start;
    ASSERT_TRUE(mover.GetSlot("StartAnimation", start));
    // The slot is kept in a boost::any, so the cast must name exactly the stored function type or
    // it throws.
    boost::any_cast<std::function<void()>>(start.mValue)();
    // 500 ms over 10 steps gives 50 ms per step.
    EXPECT_EQ(mTimer->mInterval, 50);
    EXPECT_TRUE(mContainer.isVisible());
    EXPECT_FLOAT_EQ(fake.mValue, 0.5f);
    for (int tick = 1; tick <= 9; ++tick)
    {
        mTimer->FireNow();
        if (tick == 8)
        {
            EXPECT_TRUE(events.empty());
        }
    }
    EXPECT_THAT(events, ElementsAre("last"));
    // The fake starts at 0.5 and has to cover 0.9 - 0.5 = 0.4 in 10 steps, which is 0.04 per tick.
    EXPECT_NEAR(fake.mValue, 0.5f + 9 * 0.04f, 1e-5f);
    // JUCE keeps the alpha of a component in eight bits, so the expected value is rounded the same
    // way: 0.8 * 255 = 204. After nine ticks it stands at 8/10, one step behind the knob.
    EXPECT_NEAR(mover.GetFakeComponents()[0]->getAlpha(), std::round(8.0f / 10.0f * 255.0f) / 255.0f, 1e-6f);
    // The ninth tick announced the last step; the tenth ends the animation, hides the fakes and
    // stops the timer.
    mTimer->FireNow();
    EXPECT_THAT(events, ElementsAre("last", "end"));
    EXPECT_FALSE(fake.isVisible());
    EXPECT_FALSE(mContainer.isVisible());
    EXPECT_FALSE(mTimer->IsRunning());
}

TEST_F(Movers, NoStepsIsPlayedAsOne)
{
    KnobMover& mover = Make(R"(<knob-mover time-ms="500" nb-step="0" type="hide"><smartcomponent title="label1"/></knob-mover>)");
    // The count is raised to 1 with a single warning, so the whole 500 ms becomes one interval and
    // the first tick already ends the run.
    EXPECT_EQ(mover.GetNbStep(), 1);
    EXPECT_EQ(CountMessages("nb-step 0 is below 1"), 1);
    mover.Start();
    EXPECT_EQ(mTimer->mInterval, 500);
    mTimer->FireNow();
    EXPECT_FALSE(mTimer->IsRunning());
}

TEST_F(Movers, DescriptionErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The rows separate similar failures: label1 exists but is no slider, nobody does not exist,
    // and knob1 is a valid title under an unknown node name.
    const Case cases[] = {
        {R"(<knob-mover time-ms="5" nb-step="2" type="spin"/>)", "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        {R"(<knob-mover nb-step="2" type="show"/>)", "Attribute (time-ms) required not defined"},
        {R"(<knob-mover time-ms="5" nb-step="2" type="show"><knob title="label1"/></knob-mover>)",
         "The child component label1 is not a slider."},
        {R"(<knob-mover time-ms="5" nb-step="2" type="show"><knob title="nobody"/></knob-mover>)",
         "The child component nobody has not been found."},
        {R"(<knob-mover time-ms="5" nb-step="2" type="show"><slider title="knob1"/></knob-mover>)", "[Fake Animator] Unknown node slider"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Make(c.xml);
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
        }
    }
}

TEST_F(Movers, FakeComponentPaintsLikeItsRealOne)
{
    // The drawable size is set separately from the JUCE bounds, and the background is painted from
    // the real label. The pixel tested is the centre of the 40 by 20 area.
    mLabel.ADrawable::SetSize(40, 20);
    mLabel.SetBackgroundColour(juce::Colours::orange);
    FakeComponent fake(&mLabel);
    fake.setBounds(0, 0, 40, 20);
    EXPECT_EQ(GuiTest::PaintToImage(fake).getPixelAt(20, 10), juce::Colours::orange);
}

} // namespace
