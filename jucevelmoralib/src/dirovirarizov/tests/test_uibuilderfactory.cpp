#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/discreteconverter.h"
#include "jucevelmoralib/src/dirovirarizov/layout.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <filesystem>
#include <fstream>
#include <typeinfo>
#include <utility>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;
using Velmora::XmlNode;

// The process-wide preset manager of the default builders, released at the end of a test.
struct BasicPresetManagerHolder
{
    // Runs when the holder leaves its scope, so a holder must be declared before the builders that
    // are given its manager; they are then destroyed first.
    ~BasicPresetManagerHolder() { BasicPresetManager::DestroyInstance(); }
    IPresetManager* Get() { return BasicPresetManager::GetInstance(); }
};

// Parameters "p<N>" are id N; every controller answers "nothing".
class FactoryBuilder : public UIBuilder
{
public:
    // The preset manager comes last here so that it can default to null, while the base class
    // takes it first.
    FactoryBuilder(SmartComponent* root, int slot, IPresetManager* presets = nullptr)
        : UIBuilder(presets, nullptr, root, slot)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new GuiTest::InertParameterController(id, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        // "p12" gives 12. A name without the leading p, or a lone "p", gives 0xFFFFFFFF. A p
        // followed by a non-digit makes std::stoi throw, so test names starting with p need a
        // number after it. The bool output is left as the caller set it.
        return text.size() > 1 && text[0] == 'p' ? static_cast<std::uint32_t>(std::stoi(text.substr(1))) : 0xFFFFFFFFu;
    }
    SmartComponent* CreateCustomComponent(XmlNode*, const std::string& name) override
    {
        // Counted before the name is looked at, so a refused name counts too. A test can therefore
        // prove with a zero that the hook was not reached at all.
        ++mCustomCalls;
        // Null tells the builder that the name is unknown here as well, which ends in the "Node
        // not existing" error checked below.
        return name == "custom" ? new SmartComponent(name) : nullptr;
    }
    int mCustomCalls = 0;
};

// Fixture for the tests that build components. Both registries are process-wide, so whatever a
// test registers would be seen by the next one without the resets on either side of the test body.
class FactoryTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since it prepares what the rest of the fixture relies on,
        // and TearDown mirrors this by calling the base last.
        GuiTest::LoggedTest::SetUp();
        // The factory's dispatch over every name is checked against the stand-ins; the real
        // widgets (registered with the registry's construction) have their own build tests.
        ComponentRegistry::Instance().ResetToStandIns();
        ListenerRegistry::Instance().ResetToStandIns();
        // A fresh root for each test. Tests that build several descriptions make local roots
        // instead, so that titles from one build cannot be found in the next.
        mRoot = std::make_unique<SmartComponent>("root");
        mRoot->setSize(800, 600);
    }
    void TearDown() override
    {
        // Several creators registered by the tests capture local counters by reference. Those
        // locals are gone once the test body has returned, so these creators must not be called
        // from here on.
        ComponentRegistry::Instance().ResetToStandIns();
        ListenerRegistry::Instance().ResetToStandIns();
        GuiTest::LoggedTest::TearDown();
    }
    // Builds a description whose components and actions sections hold the texts.
    bool Build(FactoryBuilder& builder, const std::string& components, const std::string& actions = {},
               const std::string& instrument = {})
    {
        // The file name is fixed, so a second Build in the same test overwrites the first
        // description. That works because each one is loaded before the next is written.
        const std::string path = mDir / "gui.xml";
        // The stream is a temporary that closes at the end of this statement, so the text is
        // completely on disk before BuildUI opens the file. A named stream would still be open at
        // that point.
        std::ofstream(path, std::ios::binary)
            << "<rootnode><components x='0' y='0' w='800' h='600'>" << components << "</components><actions>"
            << actions << "</actions></rootnode>";
        // A false result is not a test failure in itself: callers compare it with what they expect
        // and read the reason from GetLastError.
        return builder.BuildUI(path, instrument, false);
    }
    // Box("label", "A") gives a label element titled A at 0,0 with size 10 by 10. Texts are pasted
    // in unescaped between single quotes, so a title must not contain a quote or markup
    // characters. The extra text holds whole attributes, and children holds finished markup that
    // goes between the tags.
    static std::string Box(const std::string& element, const std::string& title, const std::string& extra = {},
                           const std::string& children = {})
    {
        return "<" + element + " title='" + title + "' x='0' y='0' w='10' h='10' " + extra + ">" + children + "</" +
               element + ">";
    }
    // Belongs to the fixture, so it outlives the builders, which are locals of the test bodies and
    // point to it.
    std::unique_ptr<SmartComponent> mRoot;
};

// A creator of a plain component under the element's title, for a test's own registrations.
std::unique_ptr<SmartComponent> PlainWidget(const XmlNode*, const std::string& name, UIBuilderContext&)
{
    // The component takes the title as its name and ignores the node, so nothing but the
    // registered build flags can make two names behave differently.
    return std::make_unique<SmartComponent>(name);
}

// Builds one description holding every element name, each with a label as its child. A widget must
// appear under its title directly below the root, and its child must appear unless the name was
// registered as childless.
TEST_F(FactoryTest, EveryElementNameBuildsItsWidgetAndTheChildrenItAllows)
{
    // The stand-ins carry the default build rules: a family gives its names their rules. The
    // rules are registered here with this test's own creators.
    for (std::string_view name : Vocabulary::ElementNames::kAll)
        EXPECT_EQ(ComponentRegistry::Instance().GetBuild(std::string(name)), kBuildDefault) << name;
    // These names are registered again with kBuildNoChildren. The same set later gives the
    // expectation for the child lookup, so adding a name here changes both sides together.
    const std::set<std::string> childless = {"double_fader", "double_knob", "envelopeeditor", "fader", "knob",
                                             "hoverable_knob", "modulation-curve", "multibandeq", "opengl_knob"};
    for (const std::string& name : childless)
        ComponentRegistry::Instance().Register(name, &PlainWidget, kBuildNoChildren);
    // This flag is what the GetSampleMissingPopup check at the end depends on: the builder has to
    // remember the component built under this name.
    ComponentRegistry::Instance().Register("sample-missing-popup", &PlainWidget, kBuildSampleMissingPopup);

    std::string components;
    for (std::string_view name : Vocabulary::ElementNames::kAll)
    {
        const std::string element(name);
        // For the name "fader" this gives a box titled fader_T around a label titled fader_child,
        // so parent and child can be looked up separately. Only cpumeter gets a parameter, p3,
        // which the test builder resolves to id 3.
        components += Box(element, element + "_T", element == "cpumeter" ? "param='p3'" : "",
                          Box("label", element + "_child"));
    }
    // Data of a parent, not components: no title needed.
    components += "<submenu/><graphics/><multiple_params/>";
    FactoryBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(Build(builder, components)) << builder.GetLastError();

    for (std::string_view name : Vocabulary::ElementNames::kAll)
    {
        const std::string element(name);
        // Lookup goes by title, which is why the suffix _T matters: it keeps the title apart from
        // the bare element name.
        SmartComponent* built = builder.FindComponent(element + "_T");
        ASSERT_NE(built, nullptr) << element;
        EXPECT_EQ(built->getParentComponent(), mRoot.get()) << element;
        // Both sides are booleans: the child was found, and the name is not childless. A child
        // that is built where it should be dropped fails just as a missing one does.
        EXPECT_EQ(builder.FindComponent(element + "_child") != nullptr, childless.count(element) == 0) << element;
        // Loading times are keyed by element name, not by title. The extra label children
        // therefore share the entry of the label element itself.
        EXPECT_EQ(builder.GetComponentLoadingTimes().count(element), 1u) << element;
    }
    // The UI core's own components keep their types.
    EXPECT_NE(dynamic_cast<IViewControlled*>(builder.FindComponent("cpumeter_T")), nullptr);
    EXPECT_NE(dynamic_cast<SmartComponentOver*>(builder.FindComponent("smartcomponentover_T")), nullptr);
    EXPECT_NE(dynamic_cast<SmartComponentMouseGroup*>(builder.FindComponent("smartcomponentmousegroup_T")), nullptr);
    // typeid compares the exact type, where a dynamic_cast would also accept a subclass. A plain
    // label must be a bare SmartComponent.
    EXPECT_EQ(typeid(*builder.FindComponent("label_T")), typeid(SmartComponent));
    EXPECT_EQ(builder.GetSampleMissingPopup(), builder.FindComponent("sample-missing-popup_T"));
    // Every name was served by the registry, so the builder had no reason to fall back on the
    // custom hook.
    EXPECT_EQ(builder.mCustomCalls, 0);
}

// Uses names outside the vocabulary: softknob goes to the creator registered as slider factory,
// custom to the builder's own hook, and gizmo is refused by both. An error names the nesting
// depth, 0 for a component directly below the root and 1 for a child of that, with four more
// blanks of indentation.
TEST_F(FactoryTest, UnknownNamesReachTheHooksAndReportTheirDepth)
{
    // Shared by all cases through the reference capture, so the check after the loop sees the
    // total. Only the softknob case may raise it.
    int sliders = 0;
    ComponentRegistry::Instance().Register(ComponentRegistry::kSliderFactory,
                                           [&](const XmlNode*, const std::string& name, UIBuilderContext&) {
                                               ++sliders;
                                               return std::make_unique<SmartComponent>(name);
                                           });
    struct Case
    {
        std::string components;
        std::string error; // empty: builds
    };
    const Case cases[] = {
        {Box("softknob", "S", "", Box("label", "under")), ""},
        {Box("custom", "custom"), ""},
        {Box("gizmo", "G"), "[XML] (0) Node not existing gizmo title = G"},
        {Box("label", "L", "", Box("gizmo", "G")), "[XML]     (1) Node not existing gizmo title = G"},
        {"<label x='0' y='0' w='1' h='1'/>", "label: Attribute (title) required not defined. Parent: root"},
    };
    for (const Case& c : cases)
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        FactoryBuilder builder(&root, 0);
        const bool ok = Build(builder, c.components);
        // An empty error text doubles as the expectation that the build succeeds, so a single
        // field drives both checks.
        EXPECT_EQ(ok, c.error.empty()) << c.components;
        if (!c.error.empty())
        {
            EXPECT_THAT(builder.GetLastError(), HasSubstr(c.error));
        }
    }
    // The slider kept its child for itself; the custom hook was asked only after the slider hook.
    EXPECT_EQ(sliders, 1);
}

// Builds the same four elements in three editor situations. Whether a child label can be found
// tells a full build from a placeholder, and the two counters tell which creator made the
// param-eq.
TEST_F(FactoryTest, SlotViewsGetPlaceholdersAndTheLegacyEditorsTheirVariants)
{
    int legacy = 0;
    int modern = 0;
    ComponentRegistry& registry = ComponentRegistry::Instance();
    // The legacy creator is stored under a name of its own, derived from param-eq, so both
    // creators stay registered side by side and the builder picks one while building.
    registry.Register(UIBuilder::LegacyCreatorName("param-eq"),
                      [&](const XmlNode*, const std::string& name, UIBuilderContext&) {
                          ++legacy;
                          return std::make_unique<SmartComponent>(name);
                      });
    registry.Register(
        "param-eq",
        [&](const XmlNode*, const std::string& name, UIBuilderContext&) {
            ++modern;
            return std::make_unique<SmartComponent>(name);
        },
        kBuildLegacyVariant);
    // The three flags differ in when they drop the children: the first two do so in both slot rows
    // of the table, the legacy placeholder only in the row with slot 2 and Tolvane.
    registry.Register("presetbrowser", &PlainWidget, kBuildSlotPlaceholder);
    registry.Register("browser_toolbar_preset", &PlainWidget, kBuildSlotNoChildren);
    registry.Register("preset-save-popup", &PlainWidget, kBuildLegacyPlaceholder);
    const std::string components = Box("presetbrowser", "Browser", "", Box("label", "BrowserChild")) +
                                   Box("browser_toolbar_preset", "Toolbar", "", Box("label", "ToolbarChild")) +
                                   Box("preset-save-popup", "Save", "", Box("label", "SaveChild")) +
                                   Box("param-eq", "EQ");
    struct Case
    {
        int slot;
        std::string instrument;
        bool placeholders, savePlaceholder;
        int legacy, modern;
    };
    // Slot 0 builds everything in full with the modern creator. Slot 1 with another instrument
    // drops the children of the two slot-flagged elements but keeps the modern param-eq. Slot 2
    // with Tolvane also drops the child of the save popup and uses the legacy creator instead of
    // the modern one.
    for (const Case& c : {Case{0, "", false, false, 0, 1}, Case{1, "Other", true, false, 0, 1},
                          Case{2, "Tolvane", true, true, 1, 0}})
    {
        // The lambdas hold references to these counters, so they must go back to zero for each
        // case or the counts would add up over the loop.
        legacy = modern = 0;
        SmartComponent root("root");
        root.setSize(100, 100);
        FactoryBuilder builder(&root, c.slot);
        ASSERT_TRUE(Build(builder, components, {}, c.instrument)) << builder.GetLastError();
        // A placeholder still answers to its title; only its content is absent.
        EXPECT_NE(builder.FindComponent("Browser"), nullptr);
        EXPECT_EQ(builder.FindComponent("BrowserChild") == nullptr, c.placeholders) << c.slot;
        EXPECT_EQ(builder.FindComponent("ToolbarChild") == nullptr, c.placeholders) << c.slot;
        EXPECT_EQ(builder.FindComponent("SaveChild") == nullptr, c.savePlaceholder) << c.slot;
        EXPECT_EQ(legacy, c.legacy) << c.slot;
        EXPECT_EQ(modern, c.modern) << c.slot;
    }
}

// Covers a connection by exact name, one by part of a name, and a group connection, then sends
// text through them. With subname='1' the destination Osc matches both Osc1_Knob and Osc2_Knob, so
// one connect element makes two connections.
TEST_F(FactoryTest, ConnectionsDeliverEmissions)
{
    const std::string components = Box("label", "Osc1_Knob") + Box("label", "Osc2_Knob") + Box("label", "Filter") +
                                   Box("label", "Src") + Box("label", "A") + Box("label", "B");
    const std::string actions =
        "<connect title='c1' src='Src' signal='TextChanged' dest='Filter' slot='SetText'/>"
        "<connect title='c2' src='Src' signal='TextChanged' dest='Osc' subname='1' slot='SetText'/>"
        "<discrete_signal_converter title='Conv' type='string'><child value='zero'/><child value='one'/>"
        "</discrete_signal_converter>"
        "<multi_connect title='m1' signal='TextChanged' slot='SetText' self_connection='0'>"
        "<src name='A'/><src name='B'/><dest name='A'/><dest name='B'/></multi_connect>";
    FactoryBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(Build(builder, components, actions)) << builder.GetLastError();
    builder.FindComponent("Src")->SetText("hello");
    EXPECT_EQ(builder.FindComponent("Filter")->GetText(), "hello");
    EXPECT_EQ(builder.FindComponent("Osc1_Knob")->GetText(), "hello");
    EXPECT_EQ(builder.FindComponent("Osc2_Knob")->GetText(), "hello");
    // A takes part in the multi_connect only, so text set on Src must not arrive there.
    EXPECT_EQ(builder.FindComponent("A")->GetText(), "");
    // A and B are each listed as source and destination, so B also feeds back into A. The call
    // returns only because that round trip comes to an end.
    builder.FindComponent("A")->SetText("ping");
    EXPECT_EQ(builder.FindComponent("B")->GetText(), "ping");
    // Actions are registered by title, connections with no listener.
    EXPECT_EQ(builder.GetContext().mListeners.count("c1"), 1u);
    // The title c1 is present in the map but has no listener behind it. Keeping the entry reserves
    // the title, so that a second action using it can be refused.
    EXPECT_EQ(builder.FindListener("c1"), nullptr);
    EXPECT_NE(dynamic_cast<DiscreteSignalConverter*>(builder.FindListener("Conv")), nullptr);
}

// A destination pattern is matched against listener names as well as component names, and a slot
// that no match owns makes the build fail. The first description resolves Conv to the converter
// ConvA; the second finds only the component Out, which has no Convert slot.
TEST_F(FactoryTest, PatternConnectReachesListenersThatHaveTheSlotOnly)
{
    // "*" reaches every component (all own SetText) and the converters, which own "Convert".
    const std::string actions =
        "<discrete_signal_converter title='ConvA' type='int' dest='Out' slot='SetWidth'><child value='7'/>"
        "</discrete_signal_converter>"
        "<layout title='Lay' component='Out'/>"
        "<connect title='c' src='Out' signal='HeightChanged' dest='Conv' subname='1' slot='Convert'/>";
    FactoryBuilder builder(mRoot.get(), 0);
    // The component "Out" has no slot named Convert, but only listener names contain "Conv".
    ASSERT_TRUE(Build(builder, Box("label", "Out"), actions)) << builder.GetLastError();
    // Height 0 -> the converter's entry 0 (7) -> the width.
    builder.FindComponent("Out")->setSize(10, 0);
    // Out was built with height 10, so setting height 0 is a real change and emits the signal. Its
    // width was set to 10 in the same call, so 7 can only have come from the converter.
    EXPECT_EQ(builder.FindComponent("Out")->getWidth(), 7);
    // This description has no converter, so the pattern meets nothing that owns Convert. Reaching
    // some component is not enough for a connect to succeed.
    const std::string failing = "<connect title='c' src='Out' signal='TextChanged' dest='*' slot='Convert'/>";
    SmartComponent root("root");
    root.setSize(100, 100);
    FactoryBuilder other(&root, 0);
    EXPECT_FALSE(Build(other, Box("label", "Out"), failing));
    EXPECT_THAT(other.GetLastError(), HasSubstr("Cannot connect signal TextChanged from component  (Out) to slot Convert "
                                                "for component (Out)"));
}

// Each case is an actions section together with the error it must give, or none. Slot 0 stands for
// the main editor, and the cases with slot 1 show which connections a slot view leaves out without
// complaint.
TEST_F(FactoryTest, ActionFailuresAndSlotViewSkips)
{
    struct Case
    {
        int slot;
        std::string actions;
        std::string error; // empty: builds
    };
    // A valid connection that comes first in the two duplicate cases, so that their second element
    // is the one refused, once for its title and once for its pair.
    const std::string two = "<connect title='x' src='A' signal='TextChanged' dest='B' slot='SetText'/>";
    // Action titles share one name space with component titles, so an action called A is refused.
    // In slot view 1 a connect from Toolbar_Preset_Lib passes even with an unknown signal, slot
    // and destination, because it is dropped before these are looked at. In the last case the
    // source A comes first and already fails on Nope, before the skipped source is reached.
    const Case cases[] = {
        {0, two + "<connect title='x' src='B' signal='TextChanged' dest='A' slot='SetText'/>",
         "ComponentListener x already found."},
        // The same pair twice is no new connection.
        {0, two + "<connect title='y' src='A' signal='TextChanged' dest='B' slot='SetText'/>",
         "Cannot connect signal TextChanged from component  (A) to slot SetText for component (B)"},
        {0, "<connect title='A' src='A' signal='TextChanged' dest='B' slot='SetText'/>", "Name already used for component A."},
        {0, "<connect title='x' src='Nope' signal='TextChanged' dest='B' slot='SetText'/>",
         "Connector src (Nope) not found on component or listener"},
        {0, "<connect title='x' src='A' signal='TextChanged' dest='Nope' slot='SetText'/>",
         "Component dest (Nope) not found on component or listener"},
        {0, "<connect title='x' src='A' signal='TextChanged' dest='B' slot='OpenComponentVoid'/>",
         "Cannot connect signal TextChanged from component  (A) to slot OpenComponentVoid for component (B)"},
        {0, "<wobble title='w'/>", "Actions - Node not existing wobble title = w"},
        {0, "<animation title='an' component='Nobody'/>", "Widget (Nobody) not found on node animation"},
        {0, "<multi_connect title='m' signal='TextChanged' slot='SetText'><src name='A'/></multi_connect>",
         "[multi_connect] Missing sources or destinations"},
        {0, "<multi_connect title='m' signal='TextChanged' slot='SetText'><src/></multi_connect>",
         "[multi_connect] Unknown node src, or missing name attribute"},
        {0, "<discrete_signal_converter title='d' type='string' signal='TextChanged'/>",
         "[discrete converter] can't have attribute src without attribute signal."},
        {0, "<discrete_signal_converter title='d' type='string_int' dest='B' slot='SetText'/>",
         "Cannot connect discrete converter (d) to slot SetText for component (B)"},
        {0, "<discrete_signal_converter title='d' type='colour'/>", "[discrete_signal_converter] Unknown type colour"},
        {1, "<connect title='x' src='Toolbar_Preset_Lib' signal='Gone' dest='Nope' slot='Gone'/>", ""},
        {1, "<multi_connect title='m' signal='TextChanged' slot='SetText'><src name='A'/><src name='Toolbar_Preset_Lib'/>"
            "<dest name='B'/><dest name='Nope'/></multi_connect>",
         "[multi_connect] Component dest (Nope) not found on component or listener"},
    };
    for (const Case& c : cases)
    {
        // A new root and builder for every case, since the titles A, B and x come back in nearly
        // all of them and would collide.
        SmartComponent root("root");
        root.setSize(100, 100);
        FactoryBuilder builder(&root, c.slot);
        const bool ok = Build(builder, Box("label", "A") + Box("label", "B"), c.actions, c.slot != 0 ? "Inst" : "");
        EXPECT_EQ(ok, c.error.empty()) << c.actions << " : " << builder.GetLastError();
        if (!c.error.empty())
        {
            EXPECT_THAT(builder.GetLastError(), HasSubstr(c.error)) << c.actions;
        }
    }
    // In a slot view, a multi_connect stops at the main-editor-only source; the pairs of the
    // first source are connected.
    SmartComponent root("root");
    root.setSize(100, 100);
    FactoryBuilder builder(&root, 1);
    // Unlike in the cases above, Toolbar_Preset_Lib exists here as a component. B keeping its text
    // at the end therefore shows that the connection was skipped, not that the source was absent.
    ASSERT_TRUE(Build(builder, Box("label", "A") + Box("label", "B") + Box("label", "Toolbar_Preset_Lib"),
                      "<multi_connect title='m' signal='TextChanged' slot='SetText'><src name='A'/>"
                      "<src name='Toolbar_Preset_Lib'/><dest name='B'/></multi_connect>",
                      "Inst"))
        << builder.GetLastError();
    builder.FindComponent("A")->SetText("t");
    EXPECT_EQ(builder.FindComponent("B")->GetText(), "t");
    builder.FindComponent("Toolbar_Preset_Lib")->SetText("u");
    // B still holds the text it got from A; the "u" set on the toolbar label did not reach it.
    EXPECT_EQ(builder.FindComponent("B")->GetText(), "t");
}

// Drives a string converter from a visibility signal and checks the default of
// signal_on_param_changed. The converter uses the incoming value as an index into its child
// values: hidden is entry 0 and shown is entry 1.
TEST_F(FactoryTest, ConvertersWireTheirInputAndOutput)
{
    const std::string actions =
        "<discrete_signal_converter title='Names' type='string' src='Sel' signal='VisibilityChanged' dest='Out' "
        "slot='SetText'><child value='hidden'/><child value='shown'/></discrete_signal_converter>"
        "<discrete_param_converter title='P0' type='int' param='p1' signal_on_param_changed='0'><child value='3'/>"
        "</discrete_param_converter>"
        "<discrete_param_converter title='P1' type='int' param='p2'><child value='3'/></discrete_param_converter>";
    FactoryBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(Build(builder, Box("label", "Sel") + Box("label", "Out"), actions)) << builder.GetLastError();
    // Closing first leaves Sel hidden, so the open that follows is a real change of visibility and
    // emits again.
    builder.FindComponent("Sel")->CloseComponent({});
    EXPECT_EQ(builder.FindComponent("Out")->GetText(), "hidden");
    builder.FindComponent("Sel")->OpenComponent({});
    EXPECT_EQ(builder.FindComponent("Out")->GetText(), "shown");
    EXPECT_FALSE(dynamic_cast<DiscreteParamConverter*>(builder.FindListener("P0"))->mSignalOnParamChanged);
    // P1 leaves the attribute out, so this pins the default to true, while P0 turns it off
    // explicitly with '0'.
    EXPECT_TRUE(dynamic_cast<DiscreteParamConverter*>(builder.FindListener("P1"))->mSignalOnParamChanged);
}

// Builds each kind of listener once and checks the state a tabbed group has directly after the
// build, before any click. A for element replaces N by each number including the last, so from 0
// to 1 yields the controllers B0 with P0 and B1 with P1.
TEST_F(FactoryTest, ListenerKindsLayoutsAndTabbedGroupDefaults)
{
    const std::string components = Box("button", "Btn") + Box("label", "PageOn") + Box("label", "PageOff") +
                                   Box("button", "B0") + Box("button", "B1") + Box("label", "P0") + Box("label", "P1");
    const std::string actions =
        "<layout title='L1' component='PageOn'/>"
        "<tabbed_group title='Single'><controller control='Btn' component='PageOn' component_off='PageOff'/>"
        "<default component='PageOff'/></tabbed_group>"
        "<tabbed_group title='Two' set-active-on-show='1'>"
        "<for src='N' from='0' to='1'><controller control='BN' component='PN'/></for><default idx='1'/></tabbed_group>"
        "<tabbed_group title='Bound' set-active-on-show='0'><default param='p4' idx='0'/></tabbed_group>"
        "<signal_dispatcher title='Disp'/>";
    FactoryBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(Build(builder, components, actions)) << builder.GetLastError();
    ASSERT_EQ(builder.GetLayouts().size(), 1u);
    // GetLayouts and FindListener must give the same object, not two layouts built from one node.
    EXPECT_EQ(builder.GetLayouts()[0], builder.FindListener("L1"));
    // One toggle whose default is the off page: the button off, the off page shown.
    auto* single = dynamic_cast<TabbedGroup*>(builder.FindListener("Single"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetOffComponent(), builder.FindComponent("PageOff"));
    EXPECT_FALSE(dynamic_cast<ITabToggle*>(builder.FindComponent("Btn"))->GetTabToggleState());
    EXPECT_FALSE(builder.FindComponent("PageOn")->isVisible());
    EXPECT_TRUE(builder.FindComponent("PageOff")->isVisible());
    // Controllers from a "for" loop; the default index shows page 1.
    auto* two = dynamic_cast<TabbedGroup*>(builder.FindListener("Two"));
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetConnections().size(), 2u);
    // Connections keep the order of the description, so a default idx of 1 means the second page.
    EXPECT_EQ(two->GetConnections()[1].page, builder.FindComponent("P1"));
    EXPECT_FALSE(builder.FindComponent("P0")->isVisible());
    EXPECT_TRUE(builder.FindComponent("P1")->isVisible());
    EXPECT_TRUE(dynamic_cast<ITabToggle*>(builder.FindComponent("B1"))->GetTabToggleState());
    // The default element decides the class: Two gives only an index and stays a plain
    // TabbedGroup, while Bound names the parameter p4 and becomes a TabbedGroupControlled.
    EXPECT_EQ(dynamic_cast<TabbedGroupControlled*>(two), nullptr);
    EXPECT_NE(dynamic_cast<TabbedGroupControlled*>(builder.FindListener("Bound")), nullptr);
    EXPECT_NE(builder.FindListener("Disp"), nullptr);

    SmartComponent root("root");
    root.setSize(100, 100);
    FactoryBuilder bad(&root, 0);
    EXPECT_FALSE(Build(bad, Box("label", "NotAButton"),
                       "<tabbed_group title='G'><controller control='NotAButton'/></tabbed_group>"));
    EXPECT_THAT(bad.GetLastError(), HasSubstr("Controller (NotAButton) on group G should be a toggle button"));
}

// The children of a layout are expanded before they become items. The loop from 1 to 3 turns IN
// into I1, I2 and I3, and the if with constant 0 drops its content.
TEST_F(FactoryTest, LayoutItemsGoThroughTheTemplateLanguage)
{
    const std::string components = Box("label", "Row", "w='300'") + Box("label", "I1") + Box("label", "I2") +
                                   Box("label", "I3") + Box("label", "Extra");
    const std::string actions = "<layout title='L' component='Row' horizontal='1'>"
                                "<for src='N' from='1' to='3'><smartcomponent title='IN'/></for>"
                                "<if constant='0'><smartcomponent title='Extra'/></if></layout>";
    FactoryBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(Build(builder, components, actions)) << builder.GetLastError();
    auto* layout = dynamic_cast<Layout*>(builder.FindListener("L"));
    ASSERT_NE(layout, nullptr);
    // Extra does exist as a component, so a count of 3 shows that the condition removed it and not
    // a failed lookup.
    ASSERT_EQ(layout->GetItems().size(), 3u);
    EXPECT_EQ(layout->GetItems()[2].mComponent, builder.FindComponent("I3"));
}

// A parameter-bound widget of the table (a stand-in for the widget library's).
class BoundWidget : public SmartComponent, public IViewControlled
{
public:
    // SmartComponent has to stay the first base: bases are constructed in the order of
    // declaration, so the component is complete when this is handed to IViewControlled.
    BoundWidget(const std::string& name, IParameterControllerGenerator* generator)
        : SmartComponent(name)
        , IViewControlled(generator, 1u, this)
    {
    }
    // Left without effect because the tests look only at whether the widget is registered with the
    // tooltips, not at what it displays.
    void UpdateViewFromModel(std::uint32_t) override {}
};

// All widgets here are bound to p1, so being recorded by the tooltip manager depends on the build
// flags, on the param-tooltip attribute and on the kind of editor, not on having a parameter.
TEST_F(FactoryTest, ParameterRowsRegisterWithTheParameterTooltips)
{
    // The joystick has the tooltip flag and the knob has not. With the same creator behind both,
    // the flag is the only difference between the two rows.
    const std::pair<const char*, unsigned> rows[] = {{"joystick", kBuildParamTooltip | kBuildMidiLearn},
                                                     {"knob", kBuildNoChildren}};
    for (const auto& [name, build] : rows)
        ComponentRegistry::Instance().Register(
            name,
            [](const XmlNode*, const std::string& title, UIBuilderContext& c) {
                return std::unique_ptr<SmartComponent>(std::make_unique<BoundWidget>(title, c.mBuilder));
            },
            build);
    // Written by hand because Build produces no sharedcomponents section, which this description
    // has.
    const std::string path = mDir / "tips.xml";
    std::ofstream(path) << "<rootnode><sharedcomponents><messagemanager/></sharedcomponents>"
                           "<components x='0' y='0' w='100' h='100'>"
                        << Box("joystick", "Joy", "param='p1'") << Box("joystick", "Quiet", "param='p1' param-tooltip='0'")
                        << Box("knob", "Knob", "param='p1'") << "</components></rootnode>";
    FactoryBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    ASSERT_NE(builder.GetParamTooltipManager(), nullptr);
    EXPECT_TRUE(builder.GetParamTooltipManager()->IsRecorded(builder.FindComponent("Joy")));
    // The attribute param-tooltip='0' overrides the flag for this one element, although Joy with
    // the same element name is recorded.
    EXPECT_FALSE(builder.GetParamTooltipManager()->IsRecorded(builder.FindComponent("Quiet")));
    EXPECT_FALSE(builder.GetParamTooltipManager()->IsRecorded(builder.FindComponent("Knob")));

    // A legacy variant that registers with the tooltips does so in the legacy editor only.
    const auto bound = [](const XmlNode*, const std::string& title, UIBuilderContext& c) {
        // Captures nothing and serves both registrations below, so the legacy and the modern
        // param-eq are the same kind of widget and only the flags can explain a difference.
        return std::unique_ptr<SmartComponent>(std::make_unique<BoundWidget>(title, c.mBuilder));
    };
    ComponentRegistry::Instance().Register("param-eq", bound, kBuildLegacyVariant | kBuildLegacyParamTooltip);
    ComponentRegistry::Instance().Register(UIBuilder::LegacyCreatorName("param-eq"), bound);
    const std::string eqPath = mDir / "eq.xml";
    std::ofstream(eqPath) << "<rootnode><sharedcomponents><messagemanager/></sharedcomponents>"
                             "<components x='0' y='0' w='100' h='100'>"
                          << Box("param-eq", "EQ", "param='p1'") << "</components></rootnode>";
    struct Case
    {
        int slot;
        const char* instrument;
        bool recorded;
    };
    // Only the row with slot 2 and Tolvane builds the legacy variant, so only there does
    // kBuildLegacyParamTooltip take effect. Slot 1 alone is not enough.
    for (const Case& c : {Case{0, "", false}, Case{1, "Other", false}, Case{2, "Tolvane", true}})
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        FactoryBuilder eq(&root, c.slot);
        ASSERT_TRUE(eq.BuildUI(eqPath, c.instrument, false)) << eq.GetLastError();
        // The manager must exist in all three cases; otherwise a missing record would say nothing
        // about the flag.
        ASSERT_NE(eq.GetParamTooltipManager(), nullptr) << c.slot;
        EXPECT_EQ(eq.GetParamTooltipManager()->IsRecorded(eq.FindComponent("EQ")), c.recorded) << c.slot;
    }
}

// Replaces the counting hook with fixed numbers and runs only the constants step, once for the
// main editor and once for a slot. The browser counts may appear in slot 0 only, while
// SOUND_DESIGN_MODE is set in both.
TEST_F(FactoryTest, BrowserCountMacrosComeFromTheHookInTheMainEditorOnly)
{
    // This must be a reference: changing a copy would leave the hook that the builder calls
    // untouched.
    auto& services = UIBuilderServices::Get();
    // A full copy, taken before the hook is replaced and written back at the end, since the
    // services are shared by the whole process.
    const UIBuilderServices saved = services;
    services.countBrowserEntries = [](IPresetManager*, int& instruments, int& variations) {
        instruments = 4;
        variations = 9;
        return true;
    };
    // Declared outside the loop so that both builders use the same manager and are gone before it
    // is released.
    BasicPresetManagerHolder presets;
    for (int slot : {0, 1})
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        FactoryBuilder builder(&root, slot, presets.Get());
        ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(nullptr, true));
        const auto& numbers = builder.GetContext().mNumberConstants;
        EXPECT_EQ(numbers.count("INSTRUMENTS_NB"), slot == 0 ? 1u : 0u) << slot;
        if (slot == 0)
        {
            // The instrument constant is one more than the hook's count, 4 becoming 5, whereas the
            // variation count of 9 is passed on unchanged.
            EXPECT_EQ(numbers.at("INSTRUMENTS_NB"), 5.0);
            EXPECT_EQ(numbers.at("VARIATIONS_NB"), 9.0);
        }
        EXPECT_EQ(numbers.at("SOUND_DESIGN_MODE"), 0.0);
    }
    services = saved;
}

// Needs no fixture, since it reads only constant tables and calls lookups. The exact sizes make
// adding or removing a name a deliberate change in two places.
TEST(Vocabulary, TablesAndLookups)
{
    namespace V = Vocabulary;
    EXPECT_EQ(V::ElementNames::kAll.size(), 122u);
    EXPECT_EQ(V::ListenerNames::kAll.size(), 31u);
    // Computed apart from the code: 64-bit DJB2 with signed bytes.
    EXPECT_EQ(V::Djb2("ms-component-animator"), 6198379692264648237ull);
    // The bytes C3 and A9 count as -61 and -87. From 5381 this gives 5381 * 33 - 61 = 177512, then
    // 177512 * 33 - 87 = 5857809. Read as unsigned they would give 5866513, so the result must not
    // depend on whether char is signed on the platform.
    EXPECT_EQ(V::Djb2("\xc3\xa9"), 5857809ull);
    EXPECT_EQ(V::Djb2(""), 5381ull);
    struct Lookup
    {
        std::string_view text;
        int easing;
    };
    // The component factory's vocabulary: element names only, spelled exactly.
    for (const auto& [text, element] : {std::pair<std::string_view, bool>{"knob", true}, {"param-eq", true},
                                        {"cpumeter", true}, {"icon-buttoncontrolled", true}, {"Knob", false},
                                        {"knob ", false}, {"slider", false}, {"component", false},
                                        {"ms-component-animator", false}, {"", false}})
        EXPECT_EQ(V::IsElementName(text), element) << text;
    // The opposite direction of the checks above: each name listed in the table must also be found
    // by the lookup, so the two cannot drift apart.
    for (std::string_view name : V::ElementNames::kAll)
        EXPECT_TRUE(V::IsElementName(name)) << name;
    // Code 0 is shared by Linear and by every name that is not recognised. "linear" in lower case
    // therefore gives 0 like "Nothing" does, and a caller cannot tell the two apart from the
    // result.
    for (const Lookup& l : {Lookup{"Linear", 0}, Lookup{"InQuad", 1}, Lookup{"BounceEaseInOut", 30},
                            Lookup{"linear", 0}, Lookup{"Nothing", 0}, Lookup{"ElasticEaseOut", 23}})
        EXPECT_EQ(V::EasingCodeFromName(l.text), l.easing) << l.text;
    EXPECT_EQ(V::SignatureTypeNames::kAll.size(), 10u);
    // Checking the first and the last entry pins the order of the table as well as its size.
    EXPECT_EQ(V::SignatureTypeNames::kAll[0], "e_void_void");
    EXPECT_EQ(V::SignatureTypeNames::kAll[9], "e_void_double_int");
    // Exact texts, odd spellings and blanks included.
    EXPECT_EQ(V::CableManager::kIn, " In ");
    // The blanks on both sides belong to the text, so trimming them would break a comparison with
    // it.
    EXPECT_EQ(V::CableManager::kOut, " Out ");
    EXPECT_EQ(V::ElementNames::kIconButtoncontrolled, "icon-buttoncontrolled");
    EXPECT_EQ(V::ListenerNames::kMsComponentAnimator, "ms-component-animator");
    EXPECT_EQ(V::SmartComponentSignalNames::kAll.size(), 15u);
    // A lower bound, unlike the exact sizes above, so the vocabulary may grow without a change
    // here.
    EXPECT_GT(V::kNameCount, 1200);
}

} // namespace
