/*
 * Builds pads from XML text through the component registry and checks them from outside: frame
 * shown, pixels painted, parameter values and recorded edits. The fixture swaps in a generator
 * whose fake controllers have defaults, so double clicks have something to write. Values are set
 * straight in the fake parameter store, without telling the pad, so a test that reads the frame
 * must call UpdateViewFromModel first. Mouse events are built by hand and passed to the handlers
 * in the order press, drag, release.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/joystick/joystick.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

constexpr std::uint32_t kX = 1, kY = 2;

// Fake parameters that can be reset to a default of their own.
class ResetableController : public WidgetTest::FakeController
{
public:
    ResetableController(std::uint32_t id, IViewControlled* view, WidgetTest::FakeParameterManager& manager,
                        float defaultValue)
        : FakeController(id, view, manager)
        , mDefault(defaultValue)
    {
    }
    bool IsResetable() const override { return true; }
    float GetDefaultValue() override { return mDefault; }

private:
    float mDefault;
};

class ResetableGenerator : public IParameterControllerGenerator
{
public:
    explicit ResetableGenerator(WidgetTest::FakeParameterManager& manager) : mManager(manager) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The two axes get different defaults, 0.8 for X and 0.3 for Y, so a reset that swapped
        // them would show. The object is returned as a raw pointer and nothing in this class
        // deletes it.
        return new ResetableController(id, view, mManager, id == kX ? 0.8f : 0.3f);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    WidgetTest::FakeParameterManager& mManager;
};

juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    // JUCE takes the current position early and the press position after the event time, the
    // reverse of this helper's own argument order. The component is both target and originator, so
    // positions are relative to it.
    return juce::MouseEvent(source, now, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down,
                            juce::Time::getCurrentTime(), 1, false);
}

// The colour of frame n of the test strip.
juce::Colour FrameColour(int n)
{
    // Red alone tells the frames apart. Frame 49 gives 245; from frame 52 on, 260 would wrap in
    // the 8-bit cast and could repeat a colour.
    return juce::Colour::fromRGB(static_cast<juce::uint8>(n * 5), 40, 200);
}

class JoystickTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mContext.mParamControllerGenerator = &mResetable;
        // Each frame is a file whose number follows the stem with no separator: pad_491.png is
        // frame 1 and pad_4949.png is frame 49. The attribute value pad_49.png names the set, not
        // a file written by this loop.
        for (int n = 1; n <= 49; ++n)
            Png("pad_49" + std::to_string(n) + ".png", 20, 20, FrameColour(n));
    }
    std::unique_ptr<Joystick> Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<joystick " + attributes + "><multiple_params param='1'/>"
                                      "<multiple_params param='2'/></joystick>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("joystick", fragment.Root(), "pad", mContext);
        std::unique_ptr<Joystick> pad(dynamic_cast<Joystick*>(component.get()));
        EXPECT_NE(pad, nullptr);
        // The object moves from the base-class pointer to the typed one. Without release() both
        // would delete it.
        component.release();
        return pad;
    }
    std::string Refusal(const std::string& attributes)
    {
        try
        {
            Make(attributes);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        // An accepted description comes back as this word, so a failed substring match prints a
        // readable reason.
        return "accepted";
    }
    void Drag(Joystick& pad, float dx, float dy,
              juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        pad.mouseDown(Event(pad, {10, 10}, {10, 10}, mods));
        pad.mouseDrag(Event(pad, {10, 10}, {10 + dx, 10 + dy}, mods));
        pad.mouseUp(Event(pad, {10, 10}, {10 + dx, 10 + dy}, mods));
    }
    void Set(float x, float y)
    {
        mParams.values[kX] = x;
        mParams.values[kY] = y;
    }

    // Holds a reference to the inherited mParams, which exists by then because base members are
    // built first.
    ResetableGenerator mResetable{mParams};
};

TEST_F(JoystickTest, SevenBySevenFramesFollowTheValues)
{
    auto pad = Make("image='pad_49.png'");
    EXPECT_EQ(pad->GetFrameCount(), 49);
    EXPECT_EQ(pad->getWidth(), 20) << "the size of a frame";
    struct Case
    {
        float x, y;
        int frame;
    };
    // Expected frames count along rows from the top left, and rows go down as Y falls. For 0.5,
    // 0.5 that is row 3, column 3, counted from 0: 3 * 7 + 3 + 1 = 25. The last case, just past
    // one seventh on both axes, gives 1 * 7 + 1 + 1 = 9.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 0, 49}, Case{1, 1, 7}, Case{0, 0, 43}, Case{0.5f, 0.5f, 25},
                          Case{0.99f, 1, 7}, Case{0.143f, 0.857f, 9}})
    {
        Set(c.x, c.y);
        // Only X is announced although Y changed too: one notice must be enough to show both
        // values.
        pad->UpdateViewFromModel(kX);
        EXPECT_EQ(pad->GetCurrentFrame(), c.frame) << c.x << ", " << c.y;
        const juce::Image image = GuiTest::PaintToImage(*pad);
        EXPECT_EQ(image.getPixelAt(10, 10), FrameColour(c.frame)) << c.frame;
    }
    // In the diamond the centre is still the middle frame.
    auto diamond = Make("image='pad_49.png' rotate='1'");
    Set(0.5f, 0.5f);
    diamond->UpdateViewFromModel(kX);
    EXPECT_EQ(diamond->GetCurrentFrame(), 25);
}

TEST_F(JoystickTest, DragsMoveFromThePressWithScreenUpRaisingY)
{
    auto pad = Make("image='pad_49.png'");
    struct Case
    {
        const char* what;
        float dx, dy;
        bool fine;
        float x, y;
    };
    // Coarse drags divide by 250 pixels and fine ones by 4000: 125 / 250 adds 0.5, and 400 / 4000
    // adds 0.1. A move of 1000 pixels would be 4 whole ranges, so it ends at the limit.
    const std::vector<Case> cases = {
        {"at rest nothing moves", 0, 0, false, 0.5f, 0.5f},
        {"right moves X only", 125, 0, false, 1.0f, 0.5f},
        {"up raises Y", 0, -125, false, 0.5f, 1.0f},
        {"down lowers Y", 0, 50, false, 0.5f, 0.3f},
        {"fine steps take 4000 pixels", 400, 0, true, 0.6f, 0.5f},
        {"clamped at the ends", -1000, 1000, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Set(0.5f, 0.5f);
        Drag(*pad, c.dx, c.dy,
             c.fine ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)
                    : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        EXPECT_NEAR(mParams.values[kX], c.x, 1e-5f) << c.what;
        EXPECT_NEAR(mParams.values[kY], c.y, 1e-5f) << c.what;
    }
    EXPECT_THAT(mParams.edits, ::testing::Contains("begin 1"));
    EXPECT_THAT(mParams.edits, ::testing::Contains("end 2"));
}

TEST_F(JoystickTest, DiamondDragsTurnTheDisplacementAboutTheOrigin)
{
    auto pad = Make("image='pad_49.png' rotate='1'");
    Set(0.5f, 0.5f);
    Drag(*pad, 0, 0);
    EXPECT_FLOAT_EQ(mParams.values[kX], 0.5f) << "at rest nothing moves";
    EXPECT_FLOAT_EQ(mParams.values[kY], 0.5f);
    // A step right in the diamond is a step along both axes.
    Set(0.25f, 0.25f);
    // 25 pixels are 25 / 250 = 0.1, added in full to both axes: 0.25 becomes 0.35. The turn
    // therefore also stretches by the square root of two, as the check below shows: a length of 10
    // becomes about 14.1.
    Drag(*pad, 25, 0);
    EXPECT_NEAR(mParams.values[kX], 0.35f, 1e-4f);
    EXPECT_NEAR(mParams.values[kY], 0.35f, 1e-4f);
    const juce::Point<float> turned = pad->TransformDelta({0, 10});
    EXPECT_NEAR(turned.x, -10.0f, 1e-3f);
    EXPECT_NEAR(turned.y, 10.0f, 1e-3f);
}

TEST_F(JoystickTest, DoubleClickWritesTheDefaults)
{
    auto pad = Make("image='pad_49.png'");
    Set(0.1f, 0.9f);
    pad->mouseDoubleClick(Event(*pad, {5, 5}, {5, 5}));
    EXPECT_FLOAT_EQ(mParams.values[kX], 0.8f);
    EXPECT_FLOAT_EQ(mParams.values[kY], 0.3f);
    mParams.edits.clear();
    // The values already stand at their defaults here, yet both writes must appear, X first.
    // ElementsAre allows no further edits, which is why the list is cleared before this click.
    pad->mouseDoubleClick(Event(*pad, {5, 5}, {5, 5},
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_THAT(mParams.edits, ::testing::ElementsAre("perform 1 0.8000", "perform 2 0.3000")) << "written back";
}

TEST_F(JoystickTest, BadDescriptionsAreRefusedClearly)
{
    Png("plain.png", 20, 20, juce::Colours::red);
    EXPECT_THAT(Refusal("image='plain.png'"), HasSubstr("does not end with an underscore and its frame count"));
    EXPECT_THAT(Refusal("image='gone_9.png'"), HasSubstr("Can't find image gone_9.png for joystick pad"));
    EXPECT_THAT(Refusal("image='pad_49.png' mapping-min='0'"), HasSubstr("Attribute (mapping-max) required not defined"));
    EXPECT_THAT(Refusal("image='pad_49.png' mapping='linear' mapping-max='2'"),
                HasSubstr("Attribute (mapping-min) required not defined"));
    EXPECT_THAT(Refusal("image='pad_49.png' rotate='yes'"), HasSubstr("required 0 or 1"));
    // Make writes two parameters into each description, so the case with a single one has to be
    // built by hand.
    GuiTest::XmlFragment single("<joystick image='pad_49.png' param='1'/>");
    EXPECT_THROW(DirovirarizOV::ComponentRegistry::Instance().Create("joystick", single.Root(), "pad", mContext),
                 std::exception);
    auto mapped = Make("image='pad_49.png' mapping-min='-50' mapping-max='50' mapping-precision='1'");
    Set(0.75f, 0.5f);
    // 0.75 of the range from -50 to 50 is 0.75 * 100 - 50 = 25, shown with one decimal.
    EXPECT_EQ(mapped->GetValueAsText(0), "25.0");
}

TEST_F(JoystickTest, PaintedAtTwoSizes)
{
    for (int side : {20, 60})
    {
        auto pad = Make("image='pad_49.png'");
        pad->setSize(side, side);
        Set(0.5f, 0.5f);
        pad->UpdateViewFromModel(kX);
        const juce::Image image = GuiTest::PaintToImage(*pad);
        WidgetTest::SaveReference(image, "joystick_" + std::to_string(side) + ".png");
        // At side 60 the sample lies at 45, 45, outside a 20-pixel frame drawn unscaled, so this
        // fails unless the frame is stretched.
        EXPECT_EQ(image.getPixelAt(side * 3 / 4, side * 3 / 4), FrameColour(25)) << "the frame fills the pad";
    }
    auto empty = Make("");
    // With no image there is no frame to take a size from, so the test sets one.
    empty->setSize(20, 20);
    EXPECT_EQ(GuiTest::PaintToImage(*empty).getPixelAt(10, 10).getAlpha(), 0) << "no frames: nothing drawn";
}

} // namespace
