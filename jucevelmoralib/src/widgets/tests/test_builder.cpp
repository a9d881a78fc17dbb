/*
 * Builds user interfaces from XML descriptions through the real builder and factories, then checks
 * the widgets, listeners, tooltips and MIDI bindings that come out. The fixture writes each
 * description to a file, hands it to a builder whose parameter calls go to the fake parameter
 * manager, and looks components up by title. Other tests skip the file and call the factories
 * directly for every name in the vocabulary, or inspect the registry of widget families. That
 * registry is a singleton, so tests that compare its contents reset it and register the families
 * again first.
 */
#include "widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/indicators/led.h"
#include "jucevelmoralib/src/widgets/buttons/circularbutton.h"
#include "jucevelmoralib/src/widgets/selectors/clickanddragselector.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <typeinfo>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;

// Parameters named "p<N>" are id N, served by the fake parameter manager.
class Builder : public UIBuilder
{
public:
    // The root is passed as a pointer and stays owned by the caller. The generator keeps the fake
    // parameter manager, so edits made by built widgets show up in the fixture's mParams.
    Builder(SmartComponent* root, WidgetTest::FakeParameterManager& parameters,
            IMidiAssignmentManager* midiAssignmentManager = nullptr)
        : UIBuilder(nullptr, midiAssignmentManager, root, 0)
        , mGenerator(parameters)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner, IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        // "p12" gives 12, while "p" alone or a text with another first letter gives 0xFFFFFFFF.
        // Text after the p that does not start with a number makes std::stoi throw.
        return text.size() > 1 && text[0] == 'p' ? static_cast<std::uint32_t>(std::stoi(text.substr(1))) : 0xFFFFFFFFu;
    }

private:
    WidgetTest::FakeGenerator mGenerator;
};

class BuilderTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The look-and-feel services are global state. The previous set is kept here so that
        // TearDown can put it back for the tests that follow.
        mSaved = WidgetTest::StubLookAndFeelServices();
        mRoot.setSize(400, 300);
    }
    void TearDown() override
    {
        // The builder has to go first, while the stubbed services and the base fixture it was
        // built with are still in place.
        mBuilder.reset();
        UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    bool Build(const std::string& xml)
    {
        const std::string file = mDir / "gui/editor_gui.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before BuildUI reads it.
        std::ofstream(file, std::ios::binary) << xml;
        // A second call in one test constructs the new builder before the old one is destroyed.
        // The MIDI manager is read at this point, so setting the member after Build has no effect
        // on this builder.
        mBuilder = std::make_unique<Builder>(&mRoot, mParams, mMidiAssignmentManager);
        return mBuilder->BuildUI(file, "", false);
    }
    // A component of another type comes back as null, so callers check the result before they use
    // it.
    template <class T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }

    SmartComponent mRoot{"root"};
    std::unique_ptr<Builder> mBuilder;
    UIBuilderServices mSaved;
    IMidiAssignmentManager* mMidiAssignmentManager = nullptr;
};

// Follows one click through the whole chain: from the XML to a real button inside a window, and
// from its controller to the recorded edits. The button and the lamp share p7, so two kinds of
// widget are bound to the same parameter.
TEST_F(BuilderTest, TheBuilderCreatesTheRealWidgetsAndTheyWork)
{
    ASSERT_TRUE(Build(R"(<rootnode>
  <components x="0" y="0" w="400" h="300">
    <window title="Win" window-title="Settings" x="50" y="50" w="200" h="100" close-on-escape="1">
      <buttoncontrolled title="Power" param="p7" x="10" y="40" w="40" h="20"/>
    </window>
    <led title="Lamp" param="p7" x="0" y="200" w="20" h="20"/>
  </components>
  <sharedcomponents><messagemanager/></sharedcomponents>
</rootnode>)"));
    auto* window = dynamic_cast<AWindow*>(mBuilder->FindComponent("Win"));
    auto* power = dynamic_cast<ButtonControlled*>(mBuilder->FindComponent("Power"));
    auto* lamp = dynamic_cast<Led*>(mBuilder->FindComponent("Lamp"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(power, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_NE(dynamic_cast<MessageManager*>(mBuilder->GetMessageManager()), nullptr);
    // The window's panel is attached straight to the root, not to the element that encloses the
    // window in the description.
    EXPECT_EQ(window->GetTransparentPanel()->getParentComponent(), &mRoot);

    window->OpenComponent({});
    // The window is 200 by 100 in a 400 by 300 root, so centring gives (400 - 200) / 2 = 100 and
    // (300 - 100) / 2 = 100. The 50, 50 of the description is replaced on opening.
    EXPECT_EQ(window->getPosition(), juce::Point<int>(100, 100)) << "centred on opening";
    // No real pointer is over the button, and a release only toggles while the button counts as
    // hovered, so the hover is forced.
    power->SetForcedHover(true);
    power->mouseDown(MouseAt(*power, 2, 2));
    power->mouseUp(MouseAt(*power, 2, 2));
    // The exact list matters: one click has to make one gesture with a single write in it, with
    // 1.0000 for the switched-on state.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 7", "perform 7 1.0000", "end 7"));
    EXPECT_TRUE(power->GetState());
    // A true result means the window consumed the key, which close-on-escape asks for.
    EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(window->isVisible());
}

// With a message manager as the display, two tooltip managers share one message area: one shows
// the live value of a bound parameter, the other fixed tooltip text.
TEST_F(BuilderTest, WithTheMessageManagerParameterHelpShowsTheParametersNameAndValue)
{
    ASSERT_TRUE(Build(R"(<rootnode>
  <sharedcomponents><messagemanager/></sharedcomponents>
  <components x="0" y="0" w="400" h="300">
    <buttoncontrolled title="Power" param="p7" x="10" y="10" w="40" h="20"/>
    <label title="Hint" tooltip="Opens the settings" x="10" y="40" w="40" h="20"/>
  </components>
</rootnode>)")) << mBuilder->GetLastError();
    auto* power = Find<ButtonControlled>("Power");
    auto* hint = mBuilder->FindComponent("Hint");
    auto* messages = dynamic_cast<MessageManager*>(mBuilder->GetMessageManager());
    ParamTooltipManager* help = mBuilder->GetParamTooltipManager();
    ASSERT_NE(power, nullptr);
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(mBuilder->GetContext().mParamTooltipManager, help);
    EXPECT_EQ(help->GetDisplay(), messages);
    // Each component belongs to the manager that has something to show for it: Power has a
    // parameter and no text, Hint has a text and no parameter.
    EXPECT_TRUE(help->IsRecorded(power));
    EXPECT_FALSE(help->IsRecorded(hint));
    EXPECT_TRUE(mBuilder->GetTextTooltipManager()->IsRecorded(hint));
    EXPECT_FALSE(mBuilder->GetTextTooltipManager()->IsRecorded(power)) << "no tooltip text";

    mParams.values[7] = 0.25f;
    power->mouseEnter(MouseAt(*power, 1, 1));
    EXPECT_EQ(messages->GetNotification()->GetText(), "Param 7: 0.25");
    EXPECT_TRUE(messages->GetNotification()->isVisible());
    EXPECT_EQ(help->getTimerInterval(), ParamTooltipManager::kTimerMs);
    // The value is changed behind the widget's back, without any notification, so only the
    // periodic refresh can bring it to the display.
    mParams.values[7] = 0.5f;
    // Calling the callback directly keeps the test independent of real time and of a running
    // message loop.
    help->timerCallback(); // the 50 ms refresh
    EXPECT_EQ(messages->GetNotification()->GetText(), "Param 7: 0.50");
    power->mouseExit(MouseAt(*power, 1, 1));
    // Leaving has to stop the timer as well as hide the text; a refresh that kept running would go
    // on working for a component no longer hovered.
    EXPECT_FALSE(help->isTimerRunning());
    EXPECT_FALSE(messages->GetNotification()->isVisible());

    // A component's own tooltip text goes to the same message area.
    hint->mouseEnter(MouseAt(*hint, 1, 1));
    EXPECT_EQ(messages->GetNotification()->GetText(), "Opens the settings");
    hint->mouseExit(MouseAt(*hint, 1, 1));
    EXPECT_FALSE(messages->GetNotification()->isVisible());
}

// With a text tooltip as the only shared display, the builder sets up no parameter help at all,
// and a component with a parameter but no text shows nothing.
TEST_F(BuilderTest, WithTheBubbleOnlyTooltipTextsAreShownAndNoParameterHelp)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE(Build(R"(<rootnode>
  <sharedcomponents><text_tooltip/></sharedcomponents>
  <components x="0" y="0" w="400" h="300">
    <buttoncontrolled title="Power" param="p7" x="10" y="10" w="40" h="20"/>
    <label title="Hint" tooltip="Opens the settings" x="10" y="40" w="40" h="20"/>
  </components>
</rootnode>)")) << mBuilder->GetLastError();
    EXPECT_EQ(mBuilder->GetParamTooltipManager(), nullptr);
    EXPECT_EQ(mBuilder->GetContext().mParamTooltipManager, nullptr);
    TextTooltipManager* text = mBuilder->GetTextTooltipManager();
    ASSERT_NE(text, nullptr);
    auto* bubble = dynamic_cast<Tooltip*>(text->GetDisplay());
    ASSERT_NE(bubble, nullptr);
    // Keeps the bubble off the desktop, and the replaced clock returns the local variable, so the
    // hide time can be compared exactly instead of within a tolerance.
    bubble->mUseDesktop = false;
    juce::uint32 now = 1000;
    bubble->mClock = [&now] { return now; };

    auto* power = mBuilder->FindComponent("Power");
    power->mouseEnter(MouseAt(*power, 1, 1));
    // Power is bound to p7 but has no tooltip text, so entering it must leave the bubble hidden.
    EXPECT_FALSE(bubble->isVisible());
    auto* hint = mBuilder->FindComponent("Hint");
    hint->mouseEnter(MouseAt(*hint, 1, 1));
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->GetText(), "Opens the settings");
    hint->mouseExit(MouseAt(*hint, 1, 1));
    // Leaving does not hide the bubble at once but schedules it: the clock stands at 1000, so the
    // hide time is 1050.
    EXPECT_EQ(bubble->GetHideTime(), now + 50);
}

TEST_F(BuilderTest, BoundButtonsAreMidiLearnableThroughTheBuildersManager)
{
    BasicMidiAssignmentManager midi;
    // Has to be set before Build, which passes the pointer to the builder's constructor.
    mMidiAssignmentManager = &midi;
    ASSERT_TRUE(Build(R"(<rootnode>
  <components x="0" y="0" w="400" h="300">
    <buttoncontrolled title="Power" param="p7" x="10" y="10" w="40" h="20"/>
    <circularbutton title="Mode" param="p8" x="10" y="40" w="40" h="40"/>
  </components>
</rootnode>)")) << mBuilder->GetLastError();
    EXPECT_EQ(mBuilder->GetContext().mMidiAssignmentManager, &midi);
    for (const char* name : {"Power", "Mode"})
    {
        auto* binding = Find<IViewControlled>(name);
        ASSERT_NE(binding, nullptr) << name;
        // Without this check a widget with no entries would pass, as the loop below would have
        // nothing to look at.
        ASSERT_FALSE(binding->GetEntries().empty()) << name;
        for (const auto& entry : binding->GetEntries())
        {
            EXPECT_EQ(entry.mMidiAssignable.mManager, &midi) << name;
            // The owner has to be the widget itself, so that an assignment made through the entry
            // leads back to the component that was clicked.
            EXPECT_EQ(entry.mMidiAssignable.mOwner, mBuilder->FindComponent(name)) << name;
        }
    }
}

// Mixes a plain button and a parameter-bound one as tabs, to show that the group works with either
// kind.
TEST_F(BuilderTest, RealButtonsControlTabbedGroups)
{
    ASSERT_TRUE(Build(R"(<rootnode>
  <components x="0" y="0" w="400" h="300">
    <button title="TabA" x="10" y="10" w="40" h="20"/>
    <buttoncontrolled title="TabB" param="p3" x="60" y="10" w="40" h="20"/>
    <label title="PageA" x="0" y="40" w="400" h="200"/>
    <label title="PageB" x="0" y="40" w="400" h="200"/>
  </components>
  <actions>
    <tabbed_group title="Tabs"><controller control="TabA" component="PageA"/>
      <controller control="TabB" component="PageB"/></tabbed_group>
  </actions>
</rootnode>)")) << mBuilder->GetLastError();
    auto* group = dynamic_cast<TabbedGroup*>(mBuilder->FindListener("Tabs"));
    ASSERT_NE(group, nullptr);
    // Asserted, not just expected, because the lines below index both connections. They come in
    // the order of the controller elements.
    ASSERT_EQ(group->GetConnections().size(), 2u);
    EXPECT_EQ(group->GetConnections()[0].button, mBuilder->FindComponent("TabA"));
    EXPECT_EQ(group->GetConnections()[0].page, mBuilder->FindComponent("PageA"));
    EXPECT_EQ(group->GetConnections()[1].page, mBuilder->FindComponent("PageB"));
    // The first tab starts on with its page shown.
    EXPECT_TRUE(Find<Button>("TabA")->GetState());
    EXPECT_FALSE(Find<Button>("TabB")->GetState());
    EXPECT_TRUE(Find<SmartComponent>("PageA")->isVisible());
    EXPECT_FALSE(Find<SmartComponent>("PageB")->isVisible());
}

// The selector is a listener and not a component, so it is found through FindListener while its
// parent and children are looked up among the components.
TEST_F(BuilderTest, TheActionsDescriptionBuildsARealClickAndDragSelector)
{
    ASSERT_TRUE(Build(R"(<rootnode>
  <components x="0" y="0" w="400" h="300">
    <component title="Row" x="0" y="0" w="200" h="40">
      <button title="StepA" istrigonmousedown="1" x="0" y="0" w="40" h="40"/>
      <button title="StepB" istrigonmousedown="1" x="50" y="0" w="40" h="40"/>
    </component>
  </components>
  <actions>
    <click_and_drag_selector title="Paint" parent-name="Row"><children component="StepA"/>
      <children component="StepB"/></click_and_drag_selector>
  </actions>
</rootnode>)")) << mBuilder->GetLastError();
    auto* selector = dynamic_cast<ClickAndDragSelector*>(mBuilder->FindListener("Paint"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetParent(), mBuilder->FindComponent("Row"));
    // ElementsAre also checks the order, which has to follow the children elements of the
    // description.
    EXPECT_THAT(selector->GetChildren(), ElementsAre(mBuilder->FindComponent("StepA"), mBuilder->FindComponent("StepB")));
}

// Every element and action name of the vocabulary, built bare through the real factories: a
// creator that exists either builds its object or refuses the bare element; only names whose
// class is not written yet may still get a stand-in.
TEST_F(BuilderTest, NoNameOfTheVocabularyWithAClassBuildsAStandIn)
{
    // The widgets of the other widget families that are not written yet.
    const std::set<std::string> notWrittenYet = {};
    // Elements that are a plain component by design.
    const std::set<std::string> plain = {"label", "smartcomponent"};
    // No description is built here: the builder only supplies the context that its factory methods
    // need.
    mBuilder = std::make_unique<Builder>(&mRoot, mParams);
    std::set<std::string> standIns;
    for (std::string_view view : Vocabulary::ListenerNames::kAll)
    {
        const std::string name(view);
        GuiTest::XmlFragment fragment("<" + name + " title=\"t_" + name + "\"/>");
        ISmartComponentListener* listener = nullptr;
        try
        {
            listener = mBuilder->CreateListener(fragment.Root(), name, "t_" + name);
        }
        catch (const std::exception&)
        {
            // An exception means that a real creator ran and refused the bare element, which is as
            // good as a built object for this test.
            continue;
        }
        if (dynamic_cast<StandInListener*>(listener) != nullptr)
            standIns.insert(name);
        // Prefixed with "t_" like the title, so each listener gets its own key. Components need no
        // such entry, as their unique_ptr deletes them at the end of each round.
        if (listener != nullptr)
            mBuilder->GetContext().mListeners["t_" + name] = listener; // the builder deletes it
    }
    for (std::string_view view : Vocabulary::ElementNames::kAll)
    {
        const std::string name(view);
        if (plain.count(name) != 0)
            continue;
        GuiTest::XmlFragment fragment("<" + name + " title=\"t_" + name + "\"/>");
        std::unique_ptr<SmartComponent> component;
        try
        {
            bool buildChildren = true;
            component.reset(mBuilder->CreateWidget(fragment.Root(), name, "t_" + name, buildChildren));
        }
        catch (const std::exception&)
        {
            continue;
        }
        if (component == nullptr)
            continue;
        // The text of a type name depends on the compiler and may be decorated, so the name is
        // searched for within it instead of compared as a whole.
        const std::string type = typeid(*component).name();
        if (typeid(*component) == typeid(SmartComponent) || type.find("StandInButton") != std::string::npos)
            standIns.insert(name);
    }
    for (const std::string& name : standIns)
        EXPECT_EQ(notWrittenYet.count(name), 1u) << name << " builds a stand-in";
    for (const std::string& name : notWrittenYet)
        EXPECT_EQ(standIns.count(name), 1u) << name << " has its class now: take it off the list";
}

// The families register themselves from their own files: each is there in this program's link
// (a registration the linker dropped is missing), and no element name has two families, so the
// order they run in changes nothing.
TEST_F(BuilderTest, EveryWidgetFamilyRegistersItselfAndNoTwoShareAName)
{
    const std::vector<std::string> families = ComponentRegistry::GetFamilies();
    // ElementsAre wants exactly these names in this order, which is alphabetical, so a new family
    // has to be added at its sorted place.
    EXPECT_THAT(families,
                ElementsAre("adsr", "browser columns", "browser panel", "buttons", "cables", "clocks", "containers",
                            "curves", "dialogs", "drawables", "envelopes", "eq", "filedrop", "graduation", "icons",
                            "indicators", "joystick", "keyboards", "labels", "lfo", "midi", "modulation", "mseg",
                            "opengl", "partials", "pedals", "pianoroll", "preset toolbar", "presets", "rulers",
                            "samples", "scopes", "screens", "selectors", "sliders", "sound store", "steps",
                            "tolvane1", "waveforms", "xy"));
    // The empty function would register nothing, so a second "buttons" that replaced the first
    // would also lose the button elements in the rebuild below.
    EXPECT_FALSE(ComponentRegistry::AddFamily("buttons", [](ComponentRegistry&) {})) << "a family is added once";

    ComponentRegistry& registry = ComponentRegistry::Instance();
    // Taken before the reset, so the comparison shows that registering again yields the same names
    // as the first registration did.
    const std::vector<std::string> built = registry.GetNames();
    registry.ResetToStandIns();
    registry.RegisterFamilies();
    EXPECT_EQ(registry.GetNames(), built);
    // Equal name lists alone would not reveal a clash, as two families sharing a name still give
    // one entry; the logged message does.
    EXPECT_EQ(CountMessages("both register the element name"), 0) << ::testing::PrintToString(
        MessagesWith("both register the element name"));
}

// The families declare the build rules of their elements where they register them: after they
// registered, every element of the vocabulary carries exactly the rules below (any other, the
// default ones), so a family that forgets or misplaces a rule fails here.
TEST_F(BuilderTest, EveryElementCarriesTheBuildRulesOfItsFamily)
{
    // Flags are combined with |, and a name missing from this table is expected to have
    // kBuildDefault. Changing a family's rule therefore means changing its row here too.
    const std::map<std::string, unsigned> rules = {
        {"aboutpanel", kBuildSlotPlaceholder},
        {"browser_toolbar_preset", kBuildSlotNoChildren},
        {"double_fader", kBuildNoChildren},
        {"double_knob", kBuildNoChildren},
        {"envelopeeditor", kBuildNoChildren | kBuildParamTooltip},
        {"fader", kBuildNoChildren},
        {"knob", kBuildNoChildren},
        {"hoverable_knob", kBuildNoChildren},
        {"joystick", kBuildParamTooltip | kBuildMidiLearn},
        {"label", kBuildDefault},          // the UI core's plain component
        {"smartcomponent", kBuildDefault}, // the UI core's plain component
        {"modulation-curve", kBuildNoChildren | kBuildParamTooltip},
        {"multibandeq", kBuildNoChildren},
        {"opengl_knob", kBuildNoChildren | kBuildParamTooltip | kBuildMidiLearn},
        {"param-eq", kBuildLegacyVariant | kBuildLegacyParamTooltip},
        {"param-label", kBuildParamTooltip},
        {"preset-save-popup", kBuildLegacyPlaceholder},
        {"preset-viewer", kBuildSlotPlaceholder},
        {"presetbrowser", kBuildSlotPlaceholder},
        {"sample-missing-popup", kBuildSampleMissingPopup},
        {"step-sequencer", kBuildParamTooltip | kBuildMidiLearn},
        {"toolbar_midiconfig", kBuildSlotPlaceholder},
        {"velocitycurveeditor", kBuildLegacyVariant},
    };
    ComponentRegistry& registry = ComponentRegistry::Instance();
    // Starts from a known registry, so that the result does not depend on what earlier tests did
    // to the singleton.
    registry.ResetToStandIns();
    registry.RegisterFamilies();
    // Guards the table itself: the next loop walks the vocabulary, so a misspelled row would never
    // be looked up and its rule would go unchecked.
    for (const auto& [name, build] : rules)
        EXPECT_TRUE(Vocabulary::IsElementName(name)) << name;
    for (std::string_view view : Vocabulary::ElementNames::kAll)
    {
        const std::string name(view);
        const auto row = rules.find(name);
        EXPECT_EQ(registry.GetBuild(name), row != rules.end() ? row->second : kBuildDefault) << name;
    }

    // The UI core's own elements keep their types, whatever the families register.
    mBuilder = std::make_unique<Builder>(&mRoot, mParams);
    struct Core
    {
        const char* name;
        const char* attributes;
        // A reference, because std::type_info cannot be copied; the objects live until the program
        // ends.
        const std::type_info& type;
    };
    const Core core[] = {
        {"label", "", typeid(SmartComponent)},
        {"smartcomponent", "", typeid(SmartComponent)},
        {"smartcomponentover", "", typeid(SmartComponentOver)},
        {"smartcomponentmousegroup", "", typeid(SmartComponentMouseGroup)},
        {"cpumeter", " param=\"p3\"", typeid(CpuMeter)},
    };
    for (const Core& c : core)
    {
        GuiTest::XmlFragment fragment(std::string("<") + c.name + " title=\"t\"" + c.attributes + "/>");
        bool buildChildren = true;
        std::unique_ptr<SmartComponent> built(mBuilder->CreateWidget(fragment.Root(), c.name, "t", buildChildren));
        ASSERT_NE(built, nullptr) << c.name;
        // typeid of the dereferenced pointer gives the dynamic type, so a family that replaced a
        // core element by a derived class would fail here.
        EXPECT_TRUE(typeid(*built) == c.type) << c.name << " is " << typeid(*built).name();
        // It went in as true, so this shows that the creator did not switch off the building of
        // child elements.
        EXPECT_TRUE(buildChildren) << c.name;
    }
}

} // namespace
