/*
 * Checks how the pin turns two parameter values into a position and a drag back into values, how
 * it glides, and which attributes it refuses. The fixture builds the pin through the component
 * registry, puts it in an area and swaps in its own animation timer and clock, so a test first
 * moves time with Advance and then fires the timer. A 20 x 20 pin in the 200 x 100 area leaves 180
 * x 80 pixels of room, from which the numbers in the placing, dragging and gliding tests follow.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/xy/xyparameterpin.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::HasSubstr;

// A drag of the pin from `down` to `now` (its own coordinates).
juce::MouseEvent Drag(juce::Component& component, juce::Point<float> down, juce::Point<float> now)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    // The pin's own drag code reads just the current and the pressed position; the other arguments
    // only complete the event.
    return juce::MouseEvent(source, now, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), down,
                            juce::Time::getCurrentTime(), 1, false);
}

// A 20 x 20 pin in a 200 x 100 area; timers fire and the clock moves by hand.
class PinTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Must be in place before Make, because the pin asks for its timer while "time-ms" is
        // read. The pin owns the timer; mTimer only observes it and is valid while the pin lives.
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<GuiTest::HandTimer>();
            mTimer = timer.get();
            return timer;
        });
        SetAnimClock([this] { return mNowNs; });
        mParams.values[1] = 0.5f;
        mParams.values[2] = 0.25f;
    }
    void TearDown() override
    {
        // The pin goes first, since its destructor still stops its timer. The factory and the
        // clock capture this fixture, so both are replaced before it ends.
        mArea.reset();
        SetAnimTimerFactory({});
        SetAnimClock({});
        WidgetFixture::TearDown();
    }
    XYParameterPin& Make(const std::string& attributes = {}, int size = 20)
    {
        GuiTest::XmlFragment fragment("<xyparameterpin " + attributes +
                                      "><multiple_params param='1'/><multiple_params param='2'/></xyparameterpin>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("xyparameterpin", fragment.Root(), "pin",
                                                                            mContext);
        mPin = dynamic_cast<XYParameterPin*>(created.get());
        mArea = std::make_unique<SmartComponent>("area");
        mArea->setBounds(0, 0, 200, 100);
        mPin->setSize(size, size);
        mArea->addAndMakeVisible(mPin);
        // The area takes over the pin here, so mPin stays usable until mArea is reset.
        mArea->AddSmartChild(created.release());
        // Places the pin now that it has a parent and a size; this counts as the first placement,
        // so later host changes may glide.
        mPin->resizedChildren();
        return *mPin;
    }
    // Widened before the multiplication, as 2148 ms in nanoseconds would already overflow a 32-bit
    // int.
    void Advance(int ms) { mNowNs += static_cast<std::int64_t>(ms) * 1000000; }

    std::unique_ptr<SmartComponent> mArea;
    XYParameterPin* mPin = nullptr;
    GuiTest::HandTimer* mTimer = nullptr;
    std::int64_t mNowNs = 1000000000;
};

TEST_F(PinTest, TheValuesPlaceThePin)
{
    // x is 180 x 0.5 = 90; y is 100 - 80 x 0.25 - 20 = 60.
    EXPECT_EQ(Make().getPosition(), juce::Point<int>(90, 60));
    mParams.SetFromHost(1, 1.0f);
    mParams.SetFromHost(2, 1.0f);
    EXPECT_EQ(mPin->getPosition(), juce::Point<int>(180, 0)) << "y = 1 is the top";
    mParams.SetFromHost(1, std::nanf(""));
    mParams.SetFromHost(2, 1e30f);
    EXPECT_EQ(mPin->getPosition(), juce::Point<int>(0, 0)) << "values outside 0..1 are brought into it";
}

TEST_F(PinTest, ADragWritesBothValuesWithinRange)
{
    XYParameterPin& pin = Make(); // at (90, 60)
    pin.mouseDown(Drag(pin, {5, 5}, {5, 5}));
    // The x offset of -90.4 rounds to -90. The y of 100 lies beyond the 80 pixels of room, so the
    // value is clamped and the pin stops at 80.
    pin.mouseDrag(Drag(pin, {5, 5}, {-85.4f, 45.0f})); // to (0, 100): x 0, y 1 - 100 / 80
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f);
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(0, 80));
    // The offset (-45, -30) counts from where the pin was at the press, (90, 60), not from where
    // the previous drag left it.
    pin.mouseDrag(Drag(pin, {5, 5}, {-40.0f, -25.0f})); // to (45, 30): x 0.25, y 1 - 30 / 80
    EXPECT_FLOAT_EQ(mParams.values[1], 0.25f);
    EXPECT_FLOAT_EQ(mParams.values[2], 0.625f);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(45, 30));
}

TEST_F(PinTest, APinAsLargeAsItsParentKeepsItsValues)
{
    XYParameterPin& pin = Make({}, 20);
    // Leaves no room on either axis, so a division by the room must not happen.
    mPin->setSize(200, 100);
    pin.mouseDown(Drag(pin, {5, 5}, {5, 5}));
    pin.mouseDrag(Drag(pin, {5, 5}, {50, 30}));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.5f);
    EXPECT_FLOAT_EQ(mParams.values[2], 0.25f);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(0, 0));
}

TEST_F(PinTest, ChangesGlideInTwentyMillisecondSteps)
{
    XYParameterPin& pin = Make("time-ms='200'");
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(90, 60)) << "the first placement is immediate";
    // Only x has a distance to cover; y glides from 60 to 60.
    mParams.SetFromHost(1, 0.0f);
    ASSERT_NE(mTimer, nullptr);
    EXPECT_TRUE(mTimer->mRunning);
    EXPECT_EQ(mTimer->mInterval, 20);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(90, 60));
    std::vector<int> xs;
    // The count ends the loop even if the timer never stops, and the running check keeps a stopped
    // timer from firing.
    for (int tick = 0; tick < 10 && mTimer->mRunning; ++tick)
    {
        Advance(20);
        mTimer->FireNow();
        xs.push_back(pin.getX());
    }
    // 90 x (1 - t), truncated (0.7 and 0.2 are a little short in binary).
    EXPECT_EQ(xs, (std::vector<int>{81, 72, 62, 54, 45, 36, 27, 17, 8, 0}));
    EXPECT_FALSE(mTimer->mRunning) << "the target is reached after 200 ms";
}

TEST_F(PinTest, AnUnreadableTimeIsRefused)
{
    for (auto [text, message] : {std::pair{"fast", "invalid stoi argument"},
                                 std::pair{"99999999999999", "stoi argument out of range"}})
    {
        GuiTest::XmlFragment fragment(std::string("<xyparameterpin time-ms='") + text +
                                      "'><multiple_params param='1'/><multiple_params param='2'/></xyparameterpin>");
        try
        {
            XYParameterPin::Create(fragment.Root(), "pin", mContext);
            ADD_FAILURE() << text;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
    // One parameter gives a single id, which the constructor refuses.
    GuiTest::XmlFragment single("<xyparameterpin param='1'/>");
    EXPECT_THROW(XYParameterPin::Create(single.Root(), "pin", mContext), CException);
}

} // namespace
