/*
 * Checks a selector that takes its value from the pressed button or slider and applies it to the
 * siblings the pointer is dragged over. The fixture supplies a parent component; tests add toggles
 * or faders to it, register them with the selector, and send mouseDown, mouseDrag and mouseUp to
 * the pressed child alone. Toggles count the calls made on them, while the faders write to a
 * shared Parameters object that counts gesture begins and ends. The last tests build the selector
 * from XML and destroy a child under it.
 */
#include "slidertestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/selectors/clickanddragselector.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"

namespace {

using namespace SliderTest;
using Velmora::CException;
using Velmora::JuceVelmoraLib::ClickAndDragSelector;
using Velmora::JuceVelmoraLib::IDragSelectableButton;
using Velmora::JuceVelmoraLib::Slider;
using Velmora::JuceVelmoraLib::SliderAttributes;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
using ::testing::HasSubstr;
namespace K = Velmora::JuceVelmoraLib;

// A toggle that flips on press, then tells its listeners.
class Toggle : public SmartComponent, public IDragSelectableButton
{
public:
    // Passing false for onDown gives a toggle that does not act on the press, which
    // ClickAndDragSelector::Create refuses.
    explicit Toggle(const std::string& name, bool onDown = true) : SmartComponent(name) { SetClickOnMouseDown(onDown); }
    bool GetButtonState() const override { return state; }
    // Counts each call, even one that changes nothing, so a test can prove that a button already
    // in the right state was not touched.
    void SetButtonState(bool s) override
    {
        state = s;
        ++sets;
    }
    void ApplyStateToParameter() override { ++applied; }
    void mouseDown(const juce::MouseEvent& event) override
    {
        // The flip comes before the base call because the base notifies the listeners: the
        // selector reads the state during that call and would otherwise take the old one.
        state = !state;
        SmartComponent::mouseDown(event);
    }
    bool state = false;
    int sets = 0;
    int applied = 0;
};

class ClickAndDragTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        parent.setBounds(0, 0, 400, 300);
        parent.setVisible(true);
    }
    // Places the child in the parent's coordinates and enters it both as a JUCE child and as a
    // smart child. The returned pointer is borrowed; the test must not delete it.
    template <class T>
    T* Add(std::unique_ptr<T> child, int x, int y, int w, int h)
    {
        T* raw = child.release();
        raw->setBounds(x, y, w, h);
        parent.addAndMakeVisible(raw);
        parent.AddSmartChild(raw);
        return raw;
    }
    // Adds a vertical fader bound to one parameter. It covers parent y 50 to 150, so a pointer at
    // height y stands for (150 - y) / 100, limited to 0 and 1.
    Slider* AddFader(const std::string& name, std::uint32_t id, int x)
    {
        SliderAttributes attributes;
        attributes.mKind = K::kVerticalFader;
        auto fader = std::make_unique<Slider>(name, attributes, &generator, std::vector<std::uint32_t>{id});
        fader->SetClickOnMouseDown(true);
        Slider* raw = Add(std::move(fader), x, 50, 30, 100);
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    // A drag of the pressed component to a point of the parent.
    juce::MouseEvent DragTo(SmartComponent& pressed, int x, int y, juce::ModifierKeys mods = {}, juce::Point<float> down = {5, 5})
    {
        // JUCE sends drags to the pressed component in its own coordinates, so the parent point is
        // converted. The down point is passed on as given, already local to the pressed component.
        const juce::Point<int> local = pressed.getLocalPoint(&parent, juce::Point<int>(x, y));
        return Mouse(pressed, static_cast<float>(local.x), static_cast<float>(local.y), mods, down);
    }

    // The parameters outlive the row's sliders, whose controllers end open edits in them.
    Parameters parameters;
    // Members are destroyed in reverse order: the parent with its faders first, then the generator
    // they point to, then the parameters it refers to. Reordering these three would leave dangling
    // pointers.
    Generator generator{parameters};
    SmartComponent parent{"row"};
};

TEST_F(ClickAndDragTest, ButtonsPassedOverTakeThePressedButtonsNewState)
{
    std::vector<Toggle*> row;
    // The toggles start at x 10, 60, 110 and 160 and are 40 wide, so the drag points 70, 120 and
    // 170 each hit one of the last three.
    for (int i = 0; i < 4; ++i)
        row.push_back(Add(std::make_unique<Toggle>("b" + std::to_string(i)), 10 + 50 * i, 10, 40, 40));
    row[2]->state = true; // already on: left alone
    ClickAndDragSelector selector("paint", &parent);
    for (Toggle* t : row)
        selector.AddChild(t);

    row[0]->mouseDown(Mouse(*row[0], 5, 5));
    ASSERT_TRUE(row[0]->state);
    EXPECT_EQ(selector.GetValue(), 1.0f);
    for (int x : {70, 120, 170})
        row[0]->mouseDrag(DragTo(*row[0], x, 20));
    for (Toggle* t : row)
        EXPECT_TRUE(t->state) << t->SmartComponent::GetName();
    // The passed button gets its state once and writes it to its parameter once, through two
    // separate calls.
    EXPECT_EQ(row[1]->sets, 1);
    EXPECT_EQ(row[1]->applied, 1);
    // The button was already on, so it gets no call, and the next check expects no log message for
    // it either.
    EXPECT_EQ(row[2]->sets, 0);
    EXPECT_EQ(CountMessages("Drag on button b0->b2"), 0);
    row[0]->mouseUp(DragTo(*row[0], 170, 20));
    // -1 means that no press is active; 0 and 1 are both real values.
    EXPECT_EQ(selector.GetValue(), -1.0f);

    // Pressing an on button turns the passed ones off.
    row[3]->mouseDown(Mouse(*row[3], 5, 5));
    // The first drag left this button on, so the press flips it off and the selector takes 0.
    EXPECT_EQ(selector.GetValue(), 0.0f);
    // No event lands on the third button, which therefore stays on although it lies between the
    // two.
    row[3]->mouseDrag(DragTo(*row[3], 70, 20));
    EXPECT_FALSE(row[1]->state);
    EXPECT_TRUE(row[2]->state);
}

TEST_F(ClickAndDragTest, AFaderDraggedAcrossARowFindsTheNeighboursAtThePressHeight)
{
    Slider* first = AddFader("f1", 1, 10);
    Slider* second = AddFader("f2", 2, 60);
    Slider* third = AddFader("f3", 3, 110);
    ClickAndDragSelector selector("paint", &parent);
    for (Slider* s : {first, second, third})
        selector.AddChild(s);

    first->mouseDown(Mouse(*first, 15, 50)); // pressed at parent y 100
    // Below the row (parent y 200), over the third fader's column: found by the press's height.
    first->mouseDrag(DragTo(*first, 125, 200, {}, {15, 50}));
    EXPECT_TRUE(selector.IsSwitchedSlider());
    EXPECT_EQ(selector.GetLastSlider(), third);
    // The pressed fader still receives the mouse events, so its own dragging and its binding are
    // switched off; otherwise it would go on moving its parameter while another fader follows the
    // pointer.
    EXPECT_TRUE(first->IsDragDisabled());
    EXPECT_FALSE(first->IsBindingEnabled());
    // The third fader jumped to the pointer: far below its bottom, so 0 ... then above its top.
    first->mouseDrag(DragTo(*first, 125, 40, {}, {15, 50}));
    // Parent y 40 is above the fader's top at 50, so the value stops at 1.
    EXPECT_NEAR(parameters.values[3], 1.0f, 1e-5f);
    first->mouseDrag(DragTo(*first, 75, 125, {}, {15, 50}));
    EXPECT_EQ(selector.GetLastSlider(), second);
    // y 125 gives (150 - 125) / 100 = 0.25.
    EXPECT_NEAR(parameters.values[2], 0.25f, 1e-5f);
    // With Shift the last fader keeps the pointer, wherever it goes.
    first->mouseDrag(DragTo(*first, 300, 75, Shift(), {15, 50}));
    EXPECT_EQ(selector.GetLastSlider(), second);
    // x 300 lies beside all three faders, but the height still counts: (150 - 75) / 100 = 0.75.
    EXPECT_NEAR(parameters.values[2], 0.75f, 1e-5f);
    first->mouseUp(DragTo(*first, 300, 75));
    // Every gesture opened by a press, real or synthetic, is ended.
    for (std::uint32_t id : {1u, 2u, 3u})
    {
        // The second and third faders never got a mouseDown from the test, so their begins come
        // from the selector, which also has to end them.
        EXPECT_GE(parameters.begins[id], 1) << id;
        EXPECT_EQ(parameters.begins[id], parameters.ends[id]) << id;
    }
    EXPECT_TRUE(first->IsBindingEnabled());
    EXPECT_FALSE(selector.IsSwitchedSlider());
}

TEST_F(ClickAndDragTest, APressOnASliderThenADragOverButtonsTurnsThemOnAboveZero)
{
    Slider* fader = AddFader("f", 1, 10);
    Toggle* button = Add(std::make_unique<Toggle>("b"), 100, 10, 40, 40);
    ClickAndDragSelector selector("paint", &parent);
    selector.AddChild(fader);
    selector.AddChild(button);
    parameters.values[1] = 0.4f;
    fader->mouseDown(Mouse(*fader, 15, 50));
    // The press is at the fader's mid-height, which would stand for 0.5. The selector holds the
    // parameter's 0.4, so the press itself does not move the value.
    EXPECT_FLOAT_EQ(selector.GetValue(), 0.4f);
    fader->mouseDrag(DragTo(*fader, 110, 20, {}, {15, 50}));
    // A button knows only on and off: 0.4 is above zero and turns it on.
    EXPECT_TRUE(button->state);
}

TEST_F(ClickAndDragTest, BuiltFromItsElement)
{
    Add(std::make_unique<Toggle>("a"), 10, 10, 40, 40);
    // Used by the last error case below: it is a child of the row, but does not trigger on the
    // press.
    Add(std::make_unique<Toggle>("late", false), 60, 10, 40, 40);
    UIBuilderContext context;
    // Only the parent is registered in the context; the children are found through it by name.
    context.mComponents["row"] = &parent;
    GuiTest::XmlFragment good("<click_and_drag_selector parent-name=\"row\"><children component=\"a\"/>"
                              "</click_and_drag_selector>");
    auto selector = ClickAndDragSelector::Create(good.Root(), "paint", context);
    ASSERT_EQ(selector->GetChildren().size(), 1u);

    struct Case
    {
        std::string xml;
        std::string message;
    };
    // Each message is matched as a part of the error text. The rows are an unknown parent, an
    // unknown child, a missing component attribute and a button that acts on release.
    const std::vector<Case> table = {
        {"<click_and_drag_selector parent-name=\"nowhere\"/>", "Parentcomponent nowhere not found for ClickAndDragSelector paint"},
        {"<click_and_drag_selector parent-name=\"row\"><children component=\"zz\"/></click_and_drag_selector>",
         "Child component zz not found for ClickAndDragSelector paint"},
        {"<click_and_drag_selector parent-name=\"row\"><children/></click_and_drag_selector>",
         "Attribute (component) required not defined"},
        {"<click_and_drag_selector parent-name=\"row\"><children component=\"late\"/></click_and_drag_selector>",
         "Button late should be trigonmousedown to be used on ClickAndDragSelector"},
    };
    for (const Case& c : table)
    {
        GuiTest::XmlFragment fragment(c.xml);
        try
        {
            ClickAndDragSelector::Create(fragment.Root(), "paint", context);
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST_F(ClickAndDragTest, ADestroyedComponentEndsTheSelectorsWork)
{
    Toggle* a = Add(std::make_unique<Toggle>("a"), 10, 10, 40, 40);
    Toggle* b = Add(std::make_unique<Toggle>("b"), 60, 10, 40, 40);
    ClickAndDragSelector selector("paint", &parent);
    selector.AddChild(a);
    selector.AddChild(b);
    // RemoveSmartChild returns the owner of the child, and reset destroys it at once, while the
    // selector still has it registered.
    parent.RemoveSmartChild("b").reset();
    // Losing one child ends the whole selection: the parent and the surviving toggle are dropped
    // as well.
    EXPECT_EQ(selector.GetParent(), nullptr);
    EXPECT_TRUE(selector.GetChildren().empty());
    // The selector has also left the listeners of the surviving toggle, so a later press on it no
    // longer reaches the selector.
    EXPECT_EQ(a->GetListeners().count(&selector), 0u);
}

} // namespace
