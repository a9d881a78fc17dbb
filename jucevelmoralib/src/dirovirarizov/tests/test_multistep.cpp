/*
 * A three-step animation of one box runs on a hand-driven timer and a fake clock, so positions can
 * be checked to the pixel without waiting. The fixture installs both before it creates the
 * animator, and the tests start movement through the animator's slots. Run then advances the clock
 * by one interval, fires the timer and records the x position until the timer stops. Parameter
 * values come from a map which the tests fill before they ask for an update.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/multistepanimator.h"

#include <optional>

namespace {

using Velmora::CException;
using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;

using HandTimer = GuiTest::HandTimer;

// Controllers keep a reference to the generator's map, so a value changed later is seen at the
// next GetValue. The generator must therefore outlive any use of that call.
class ValueGenerator : public IParameterControllerGenerator
{
public:
    class Controller : public GuiTest::InertParameterController
    {
    public:
        Controller(std::uint32_t id, std::map<std::uint32_t, float>& values) : InertParameterController(id, nullptr), mValues(values) {}
        // An id that was never set reads as 0, because the map lookup inserts a zero value.
        float GetValue() override { return mValues[mControllerParamId]; }

    private:
        std::map<std::uint32_t, float>& mValues;
    };
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(id, values);
    }
    void Rebind(IParameterController*, std::uint32_t) override {}
    std::map<std::uint32_t, float> values;
};

// Positions and sizes are fractions of the 1000 pixel root, so 0.1 means 100 pixels. Each step
// begins where the one before it ends; the last has no duration at all and must still bring the
// box to its final position.
const char* kSteps = R"(<ms-component-animator><smartcomponent title="box" init-step="0">)"
                     R"(<step initial-pos-x="0" initial-width="0.1" initial-height="0.1" final-pos-x="0.1" final-width="0.1" final-height="0.1" time-ms="100"/>)"
                     R"(<step initial-pos-x="0.1" initial-width="0.1" initial-height="0.1" final-pos-x="0.2" final-width="0.1" final-height="0.1" time-ms="200" easing="InQuad"/>)"
                     R"(<step initial-pos-x="0.2" initial-width="0.1" initial-height="0.1" final-pos-x="0.3" final-width="0.1" final-height="0.1" time-ms="0"/>)"
                     R"(</smartcomponent></ms-component-animator>)";

class MultiStep : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        // The animator owns the timer, and the fixture keeps a plain pointer to fire it by hand.
        // The factory and the clock must be in place before Create and InitAfterAllGUILoaded run.
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<HandTimer>();
            mTimer = timer.get();
            return std::unique_ptr<AnimTimer>(std::move(timer));
        });
        // The clock is in nanoseconds while the tests count in milliseconds, hence the factor of
        // 1000000.
        SetAnimClock([this] { return mNowMs * 1000000; });
        mRoot.setBounds(0, 0, 1000, 1000);
        mRoot.addAndMakeVisible(mBox);
        mContext.mRootComponent = &mRoot;
        // Create finds the box by this title, so it has to be registered before the description is
        // read.
        mContext.mComponents["box"] = &mBox;
        mXml.emplace(kSteps);
        mAnimator.reset(MultipleStepComponentAnimator::Create(mXml->Root(), "ms", &mContext));
        mAnimator->InitAfterAllGUILoaded();
    }
    void TearDown() override
    {
        // The animator goes first, together with its timer. The factory and the clock are then
        // cleared because their lambdas hold this fixture, which is about to be destroyed.
        mAnimator.reset();
        SetAnimTimerFactory({});
        SetAnimClock({});
        GuiTest::LoggedTest::TearDown();
    }
    // Ticks every interval until the timer stops (or the time limit), returning the x positions.
    std::vector<int> Run(std::int64_t forMs = 10000)
    {
        const std::int64_t untilMs = mNowMs + forMs;
        // The first entry is the position before any tick, so entry n is the position after n
        // ticks.
        std::vector<int> xs{mBox.getX()};
        while (mTimer->IsRunning() && mNowMs < untilMs)
        {
            // Time moves before the timer fires, so the tick already sees the new time.
            mNowMs += mTimer->mInterval;
            mTimer->FireNow();
            xs.push_back(mBox.getX());
        }
        return xs;
    }
    // The cast must name the exact function type stored in the slot, or any_cast throws. A value
    // selects the form that takes an int, no value the one without arguments.
    void CallSlot(const char* name, std::optional<int> value = std::nullopt)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(mAnimator->GetSlot(name, entry));
        if (value)
            boost::any_cast<std::function<void(int)>>(entry.mValue)(*value);
        else
            boost::any_cast<std::function<void()>>(entry.mValue)();
    }

    SmartComponent mRoot{"root"};
    SmartComponent mBox{"box"};
    UIBuilderContext mContext;
    std::optional<GuiTest::XmlFragment> mXml;
    std::unique_ptr<MultipleStepComponentAnimator> mAnimator;
    // Not owned; it is valid while mAnimator is alive.
    HandTimer* mTimer = nullptr;
    std::int64_t mNowMs = 1000;
};

TEST_F(MultiStep, ElementHashAndInitialStep)
{
    EXPECT_EQ(Djb2Hash64(kMultipleStepAnimatorElement), kMultipleStepAnimatorHash);
    // With no characters to mix in, the hash is still at its starting value of 5381.
    EXPECT_EQ(Djb2Hash64(""), 5381u);
    // The initial step places the box as soon as the animator is initialised: 0.1 of 1000 gives
    // 100 pixels each way.
    EXPECT_EQ(mBox.getBounds(), juce::Rectangle<int>(0, 0, 100, 100));
}

TEST_F(MultiStep, ForwardThroughEveryStepWithItsTimeAndEasing)
{
    std::vector<int> ended;
    Slots sink;
    sink.RegisterSlot("End", std::function<void()>([&] { ended.push_back(static_cast<int>(mNowMs - 1000)); }));
    ASSERT_TRUE(SignalConnector(mAnimator.get(), &sink).Connect("mscompanim_ended", "End"));
    CallSlot("animateVoid");
    const std::vector<int> xs = Run();
    EXPECT_EQ(mBox.getBounds(), juce::Rectangle<int>(300, 0, 100, 100));
    // Step 0 is linear over 100 ms in 40 ms ticks: 0, 40, 80, 100 (held at its end).
    ASSERT_GE(xs.size(), 4u);
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(xs[1], 40);
    EXPECT_EQ(xs[2], 80);
    EXPECT_EQ(xs[3], 100);
    // Step 1 eases in: its first 40 ms cover 100 * (40/200)^2 = 4 pixels.
    const auto firstOfStep1 = std::find_if(xs.begin() + 4, xs.end(), [](int x) { return x > 100; });
    ASSERT_NE(firstOfStep1, xs.end());
    EXPECT_EQ(*firstOfStep1, 104);
    // The signal marks the end of the whole sequence, not of each of its three steps.
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_FALSE(mTimer->IsRunning());
}

TEST_F(MultiStep, ReversedFromWhereItIs)
{
    CallSlot("animate", 5); // treated as forwards
    // A limit of 40 ms allows one tick, which leaves the box 40 pixels into step 0. The reverse
    // run then starts there instead of at the far end.
    Run(40);
    EXPECT_EQ(mBox.getX(), 40);
    CallSlot("animate", 0);
    Run();
    EXPECT_EQ(mBox.getBounds(), juce::Rectangle<int>(0, 0, 100, 100));
}

TEST_F(MultiStep, DisableParameterJumpsToTheEnd)
{
    ValueGenerator generator;
    mAnimator->BindParameters(&generator, 7, IViewControlled::kNoParam);
    generator.values[7] = 1.0f;
    mAnimator->UpdateViewFromModel(7);
    EXPECT_TRUE(mAnimator->IsDisabled());
    CallSlot("animateVoid");
    // No timer is fired in this test: a disabled animator puts the box at the end of the movement
    // within the slot call, or back at the start for a reversed one.
    EXPECT_EQ(mBox.getBounds(), juce::Rectangle<int>(300, 0, 100, 100));
    CallSlot("animate", 0);
    EXPECT_EQ(mBox.getBounds(), juce::Rectangle<int>(0, 0, 100, 100));
}

TEST_F(MultiStep, PositionParameterChoosesTheDirectionOnce)
{
    ValueGenerator generator;
    mAnimator->BindParameters(&generator, IViewControlled::kNoParam, 9);
    std::vector<int> directions;
    Slots sink;
    sink.RegisterSlotInt("Dir", [&](int d) { directions.push_back(d); });
    ASSERT_TRUE(SignalConnector(mAnimator.get(), &sink).Connect("mscompanim_direction", "Dir"));
    generator.values[9] = 0.3f;
    mAnimator->UpdateViewFromModel(9); // first update always applies
    generator.values[9] = 0.4f;
    mAnimator->UpdateViewFromModel(9);
    generator.values[9] = 0.6f;
    mAnimator->UpdateViewFromModel(9);
    // 0.3 and 0.4 mean the same direction, so the second update sends nothing; 0.6 lies on the
    // other side and sends 1.
    EXPECT_EQ(directions, (std::vector<int>{0, 1}));
}

TEST_F(MultiStep, DescriptionErrors)
{
    GuiTest::XmlFragment unknown(R"(<ms-component-animator><smartcomponent title="ghost"/></ms-component-animator>)");
    EXPECT_THROW(MultipleStepComponentAnimator::Create(unknown.Root(), "x", &mContext), CException);
    GuiTest::XmlFragment root(R"(<ms-component-animator component="nobody"/>)");
    try
    {
        MultipleStepComponentAnimator::Create(root.Root(), "x", &mContext);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("The Animator root component nobody has not been found."));
    }
}

} // namespace
