/*
 * Checks a level meter, a mouse group, an overlay panel and a colour selector by driving them
 * through their own methods and reading back levels, pixels, signals or a file on disk. The meter
 * is fed by a generator whose controllers all read one float, so a test changes that float and
 * asks for an update. Signals are connected to a local Slots object whose lambdas record the
 * calls. The colour test redirects the data folders through environment variables before it
 * creates the selector.
 */
#include "guitestsupport.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;

// The component serves as both event component and originator; the event sits at (1, 1) with one
// click, no modifiers and no drag.
juce::MouseEvent EventOn(juce::Component& component)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, juce::ModifierKeys(), 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {1.0f, 1.0f}, now, 1, false);
}

// Controllers keep a reference to the generator's value, not a copy, so a later change shows up at
// the next GetValue. The generator must therefore outlive them, which is why the test declares it
// before the meter.
class Generator : public IParameterControllerGenerator
{
public:
    class Controller : public GuiTest::InertParameterController
    {
    public:
        Controller(std::uint32_t id, IViewControlled* view, float& value) : InertParameterController(id, view), mValue(value) {}
        float GetValue() override { return mValue; }
        std::string GetName() const override { return "cpu"; }
        std::string GetDisplayName() override { return "cpu"; }

    private:
        float& mValue;
    };
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(id, view, value);
    }
    void Rebind(IParameterController*, std::uint32_t) override {}
    float value = 0.0f;
};

using Utilities = GuiTest::LoggedTest;

TEST_F(Utilities, MeterLevelsAndBars)
{
    Generator generator;
    CpuMeter meter("cpu", &generator, 5);
    meter.setBounds(0, 0, 63, 20);
    meter.SetBackgroundColour(juce::Colours::black);
    meter.SetForegroundColour(juce::Colours::lime);
    // 0.04 and 0.05 lie on either side of the step from level 0 to level 1. Each change needs an
    // update with the same 5 the meter was built with before GetLevel is read.
    generator.value = 0.04f;
    meter.UpdateViewFromModel(5);
    EXPECT_EQ(meter.GetLevel(), 0);
    generator.value = 0.05f;
    meter.UpdateViewFromModel(5);
    EXPECT_EQ(meter.GetLevel(), 1);
    // a = 2: bars at x 3..4 and 7..8, from y 3 to 16.
    const juce::Image image = GuiTest::PaintToImage(meter);
    // The level is still 1 here, and that lights two bars. Bars repeat every 4 pixels, so x 11 is
    // where a third would start and must stay background; y 17 is the first row below the bars.
    EXPECT_EQ(image.getPixelAt(3, 10), juce::Colours::lime);
    EXPECT_EQ(image.getPixelAt(5, 10), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(8, 10), juce::Colours::lime);
    EXPECT_EQ(image.getPixelAt(11, 10), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(3, 17), juce::Colours::black);
}

TEST_F(Utilities, MouseGroupReportsTheGroupOnly)
{
    SmartComponentMouseGroup group("group");
    std::vector<std::string> seen;
    Slots sink;
    sink.RegisterSlot("Enter", std::function<void()>([&] { seen.push_back("enter"); }));
    sink.RegisterSlot("Exit", std::function<void()>([&] { seen.push_back("exit"); }));
    ASSERT_TRUE(SignalConnector(&group, &sink).Connect("MouseEnterVoid", "Enter"));
    ASSERT_TRUE(SignalConnector(&group, &sink).Connect("MouseExitVoid", "Exit"));
    group.NoteMouse(true, EventOn(group));
    group.FlushPendingReport();
    // NoteMouse only records the state and FlushPendingReport sends it. A leave followed by an
    // enter before the flush cancels out, so moving between children reports nothing and the list
    // holds one enter and one exit.
    group.NoteMouse(false, EventOn(group)); // from one child to another
    group.NoteMouse(true, EventOn(group));
    group.FlushPendingReport();
    group.NoteMouse(false, EventOn(group));
    group.FlushPendingReport();
    EXPECT_THAT(seen, ElementsAre("enter", "exit"));
}

TEST_F(Utilities, OverPanelPaintsOnTopOfItsChildren)
{
    SmartComponentOver over("over");
    over.setBounds(0, 0, 20, 20);
    over.ADrawable::SetSize(20, 20);
    over.SetBackgroundColour(juce::Colours::red);
    SmartComponent child("child");
    // The child covers the whole panel, and JUCE normally paints children over their parent, so a
    // panel painting in the usual order would give blue at (10, 10).
    over.addAndMakeVisible(child);
    child.setBounds(0, 0, 20, 20);
    child.ADrawable::SetSize(20, 20);
    child.SetBackgroundColour(juce::Colours::blue);
    EXPECT_EQ(GuiTest::PaintToImage(over).getPixelAt(10, 10), juce::Colours::red);
}

TEST_F(Utilities, ColourSelectorWritesIntoTheProductsDataFolder)
{
    BtTest::ScopedEnv data("VELMORA_PROGRAMDATA_DIR", mDir.Path());
    BtTest::ScopedEnv desktop("VELMORA_DESKTOP_DIR", mDir / "desktop");
    ColorSelector selector;
    selector.GetEntries() = {{juce::Colours::red, "MyColor"}, {juce::Colours::blue, "b"}, {juce::Colours::green, "c"}};
    selector.SetIndex(0);
    // Stepping back from index 0 wraps to the last of the three entries, and the component name
    // follows the selection.
    selector.StepEntry(-1);
    EXPECT_EQ(selector.GetIndex(), 2);
    EXPECT_EQ(selector.getName(), "Color Selector : c");
    int changes = 0;
    Slots sink;
    sink.RegisterSlot("Count", std::function<void()>([&] { ++changes; }));
    ASSERT_TRUE(SignalConnector(&selector, &sink).Connect("ColorChanged", "Count"));
    // The picker is set silently and the callback is then called by hand, so exactly one change is
    // counted. The selected entry c takes the colour with its alpha forced to full: 80123456 is
    // written as ff123456.
    selector.GetPicker().setCurrentColour(juce::Colour(0x80123456u), juce::dontSendNotification);
    selector.changeListenerCallback(&selector.GetPicker());
    EXPECT_EQ(changes, 1);
    const std::string product = Velmora::Resources::GetInstance()->GetProductName();
    ASSERT_FALSE(product.empty());
    EXPECT_EQ(BtTest::ReadFile(mDir / ("Velmora/" + product + "/color.txt")),
              "MyColor : ffff0000\nb : ff0000ff\nc : ff123456\n");
    EXPECT_FALSE(std::filesystem::exists(mDir / "color.txt")) << "not in the root of the user data folder";
    EXPECT_FALSE(std::filesystem::exists(mDir / "desktop/color.txt"));
}

} // namespace
