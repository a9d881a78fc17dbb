/*
 * Checks that layouts slide, resize and toggle their components at the right pixels for a given
 * elapsed time. The fixture replaces the library's timer factory and clock, so no real time
 * passes: RunFor advances mNowMs and fires the captured timer by hand. The components come from an
 * XML fragment and are registered in mContext, where each layout's own XML names them by title.
 * mTimer stays null until the library asks the factory for a timer, so a test creates its layout
 * before it runs time.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/animatedlayout.h"

#include <optional>

namespace {

using Velmora::CException;
using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;

using StepTimer = GuiTest::HandTimer;

class Sliding : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        // The library owns the timer and mTimer merely observes it: the pointer is valid while
        // that owner lives, and a second timer from the factory would replace it.
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<StepTimer>();
            mTimer = timer.get();
            return std::unique_ptr<AnimTimer>(std::move(timer));
        });
        // The clock counts in nanoseconds, so 1000 ms is returned as 1000000000.
        SetAnimClock([this] { return mNowMs * 1000000; });
        mRoot.setBounds(0, 0, 1000, 500);
        mContext.mRootComponent = &mRoot;
        // The three widths add up to the box's 230 (100 + 50 + 80).
        mParts.emplace(R"(<root><c title="box" x="0" y="0" w="230" h="40"><c title="a" x="0" y="0" w="100" h="40"/>)"
                       R"(<c title="b" x="0" y="0" w="50" h="40"/><c title="c" x="0" y="0" w="80" h="40"/></c></root>)");
        GuiTest::BuildChildren(mRoot, mParts->Root(), mContext);
    }
    void TearDown() override
    {
        // The layout goes first, while its components still exist. The factory and the clock
        // capture this, so both must be cleared before the fixture dies.
        mLayout.reset();
        SetAnimTimerFactory({});
        SetAnimClock({});
        GuiTest::LoggedTest::TearDown();
    }
    // Time moves before each tick, in whole steps, and stops early once the timer does: 250 ms
    // makes five ticks of 50, while 120 ms would advance the clock by 150.
    void RunFor(std::int64_t ms, std::int64_t stepMs = 50)
    {
        const std::int64_t until = mNowMs + ms;
        while (mTimer->IsRunning() && mNowMs < until)
        {
            mNowMs += stepMs;
            mTimer->FireNow();
        }
    }
    // An unknown name yields null and also leaves a null entry in the map.
    SmartComponent* C(const std::string& name) { return mContext.mComponents[name]; }

    SmartComponent mRoot{"root"};
    UIBuilderContext mContext;
    std::optional<GuiTest::XmlFragment> mParts;
    std::unique_ptr<MovingLayout> mLayout;
    StepTimer* mTimer = nullptr;
    std::int64_t mNowMs = 1000;
};

TEST_F(Sliding, HiddenItemLetsTheOthersSlideThenTheLayoutShrinks)
{
    GuiTest::XmlFragment xml(R"(<animated-layout component="box" horizontal="1"><smartcomponent title="a"/>)"
                             R"(<smartcomponent title="b"/><smartcomponent title="c"/></animated-layout>)");
    mLayout.reset(AnimatedLayout::Create(xml.Root(), "slide", &mContext));
    mLayout->InitAfterAllGUILoaded();
    EXPECT_EQ(C("c")->getX(), 150);
    EXPECT_EQ(C("box")->getWidth(), 230);
    EXPECT_GE(CountMessages("update width of layout 230 by adding component c"), 1);

    // With b gone, c's goal moves from 150 (100 + 50) to 100, so 125 is the halfway point and 180
    // (100 + 80) the final width.
    C("b")->CloseComponent("");
    ASSERT_TRUE(mTimer->IsRunning());
    mTimer->FireNow(); // first tick takes the start time
    RunFor(250);
    EXPECT_EQ(C("c")->getX(), 125);
    EXPECT_EQ(C("box")->getWidth(), 230); // shrinks after the move
    RunFor(1000);
    EXPECT_EQ(C("c")->getX(), 100);
    EXPECT_EQ(C("box")->getWidth(), 180);
    EXPECT_FALSE(C("b")->isVisible());
    EXPECT_FALSE(mTimer->IsRunning());
}

TEST_F(Sliding, AnimatorTogglesAnItemBetweenItsPositionsAndReverses)
{
    // The goal is 0.5 of the box's 230, so 115; half of that is 57.5, read back as the whole pixel
    // 57.
    GuiTest::XmlFragment xml(R"(<component-animator component="box" horizontal="1" fixed-width="1">)"
                             R"(<smartcomponent title="a" time-ms="400" nb-step="8" initial-pos-x="0" final-pos-x="0.5"/>)"
                             R"(</component-animator>)");
    auto* animator = ComponentAnimator::Create(xml.Root(), "toggle", &mContext);
    mLayout.reset(animator);
    mLayout->InitAfterAllGUILoaded();
    EXPECT_EQ(C("box")->getWidth(), 230);
    C("a")->setTopLeftPosition(0, 0);
    SignalSlotEntry slot;
    ASSERT_TRUE(animator->GetSlot("animate", slot));
    auto animate = boost::any_cast<std::function<void()>>(slot.mValue);
    animate();
    mTimer->FireNow();
    RunFor(200);
    EXPECT_EQ(C("a")->getX(), 57); // half of 115 after 200 of 400 ms
    animate(); // reversed from where it is
    RunFor(1000);
    EXPECT_EQ(C("a")->getX(), 0);
    EXPECT_GE(CountMessages("[ Velmora::JuceVelmoraLib::ComponentAnimator::AnimateLayout ] update width of layout 100"), 1);
}

TEST_F(Sliding, ZeroDurationJumpsToTheEnd)
{
    GuiTest::XmlFragment xml(R"(<component-animator component="box" horizontal="1">)"
                             R"(<smartcomponent title="a" time-ms="0" nb-step="0" initial-pos-x="0" final-pos-x="0.5"/>)"
                             R"(</component-animator>)");
    auto* animator = ComponentAnimator::Create(xml.Root(), "jump", &mContext);
    mLayout.reset(animator);
    C("a")->setTopLeftPosition(0, 0);
    animator->AnimateLayout();
    // This tick may already finish the jump; RunFor then does nothing, because its loop needs a
    // running timer.
    mTimer->FireNow();
    RunFor(100);
    EXPECT_EQ(C("a")->getX(), 115);
    EXPECT_FALSE(mTimer->IsRunning());
}

TEST_F(Sliding, UnknownChildren)
{
    GuiTest::XmlFragment layout(R"(<animated-layout component="box"><knob title="a"/></animated-layout>)");
    GuiTest::XmlFragment animator(R"(<component-animator component="box"><knob title="a"/></component-animator>)");
    try
    {
        // ADD_FAILURE reports a Create that does not throw and, being non-fatal, still lets the
        // second check run.
        AnimatedLayout::Create(layout.Root(), "x", &mContext);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("[LAYOUT] Unknown node knob(Velmora::JuceVelmoraLib::AnimatedLayout::Create"));
    }
    try
    {
        ComponentAnimator::Create(animator.Root(), "x", &mContext);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("[ComponentAnimator] Unknown node knob"));
    }
}

} // namespace
