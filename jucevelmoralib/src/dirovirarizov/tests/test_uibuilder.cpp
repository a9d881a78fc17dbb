/*
 * Builds small XML interface descriptions into trees of SmartComponent and checks what comes out:
 * the components and their bounds, the builder's context, its last error text and the log. A
 * typical test writes its files below the test directory, gives a root component to a TestBuilder,
 * calls BuildUI and then looks things up by name. A failed BuildUI returns false and leaves its
 * reason in GetLastError, while helpers called directly throw CException. The fixture swaps the
 * process-wide UIBuilderServices for lambdas over its own fields, so tests can steer and observe
 * the image set, the display scale and the look and feel, and TearDown puts the saved services
 * back. The parameters are fakes that share one index, which a test may read or change while the
 * builder lives.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/animation.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A discrete parameter (the size parameter of the resolutions).
class SizeController : public GuiTest::InertParameterController
{
public:
    // The names are taken by value but the index by reference: a controller keeps the list it was
    // made with, yet sees each later change of the index. The referenced int must outlive the
    // controller; here it is a field of TestBuilder.
    SizeController(std::uint32_t id, std::vector<std::string> names, int& index)
        : InertParameterController(id, nullptr)
        , mNames(std::move(names))
        , mIndex(index)
    {
    }
    float GetValue() override
    {
        // Normalised position of the index, 0 to 1: with three names index 1 gives 1/2 = 0.5. A
        // list of one name or none answers 0, which avoids dividing by zero.
        return mNames.size() > 1 ? static_cast<float>(mIndex) / static_cast<float>(mNames.size() - 1) : 0.0f;
    }
    void GetData(const void*& data, std::uint32_t& size) override { data = nullptr, size = 0; }
    bool HasName() const override { return true; }
    bool IsDiscrete() const override { return true; }
    int GetNbDiscreteValues() const override { return static_cast<int>(mNames.size()); }
    int GetDiscreteIndex() override { return mIndex; }
    int GetProcessorParamId() const override { return static_cast<int>(mControllerParamId); }
    std::string GetName() const override { return "Size"; }
    std::string GetDisplayName() override { return "Size"; }
    std::string GetValueText() override
    {
        // An index outside the list reads as an empty text instead of indexing past the vector.
        return mIndex >= 0 && mIndex < static_cast<int>(mNames.size()) ? mNames[static_cast<std::size_t>(mIndex)] : "";
    }
    std::vector<std::string> GetDiscreteValues() const override { return mNames; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    void SetValue(float value, bool) override
    {
        // The inverse of GetValue, rounded to the nearest index. With three names 0.5 becomes 0.5
        // * 2 + 0.5 = 1.5, cut to 1, and 1.0 becomes 2.5, cut to 2. Without the added half, a
        // fraction that float arithmetic left just under a whole number would land one entry too
        // low.
        mIndex = static_cast<int>(value * static_cast<float>(mNames.size() - 1) + 0.5f);
    }

private:
    std::vector<std::string> mNames;
    // Refers to the builder's mSizeIndex, so a test can see which entry SetResolution chose after
    // the controller wrote it.
    int& mIndex;
};

// A builder whose parameters are named "p<N>" (id N) and whose size parameter has the given
// value names.
class TestBuilder : public UIBuilder
{
public:
    // Without a third argument the builder runs with no MIDI manager. ConstructionAndLookups
    // passes one, to reach the dimension check made during construction.
    TestBuilder(SmartComponent* root, int slot, IMidiAssignmentManager* midi = nullptr)
        : UIBuilder(nullptr, midi, root, slot)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t paramId, SmartComponent*, IViewControlled*) override
    {
        // The id makes no difference to the behaviour: p3 and p7 both give a controller over the
        // same names and the same index. The names are copied here, so a test must set mSizeNames
        // before the build, whereas mSizeIndex may still change afterwards.
        return new SizeController(paramId, mSizeNames, mSizeIndex);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        // "p7" gives 7 and "p30" gives 30. A lone "p" or a text with another first letter gives
        // the value below, which stands for an unknown parameter. What follows the p has to begin
        // with a number, or std::stoi throws.
        if (text.size() > 1 && text[0] == 'p')
            return static_cast<std::uint32_t>(std::stoi(text.substr(1)));
        return 0xFFFFFFFFu;
    }
    // Matches the three resolutions of the shared fixture. Tests of a mismatch replace the list
    // between constructing the builder and calling BuildUI.
    std::vector<std::string> mSizeNames{"50%", "75%", "100%"};
    int mSizeIndex = 0;
};

// Accepts exactly one pair of dimensions: the channel count it was built with, and 130
// controllers. The UIBuilder constructor asks for this check, so the channel count given here
// decides whether construction succeeds or throws.
class MidiManager : public IMidiAssignmentManager
{
public:
    explicit MidiManager(int channels)
        : mChannels(channels)
    {
    }
    bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllers) override
    {
        return channels == mChannels && controllers == 130;
    }
    bool IsMidiLearnActive() override { return false; }
    std::uint32_t GetMidiAssignmentParamId() override { return 0; }

private:
    int mChannels;
};

// Creates the folders first, because an output stream does not make them. Binary mode keeps the
// text byte for byte, which the comparisons of whole files rely on, and the temporary stream
// closes at the end of the statement, so the file is complete before a builder reads it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file unchanged, line ends included, so two results can be compared as strings to
// show that a file was not touched.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class UIBuilderTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        // The log is a singleton, so the old instance goes first and the new one is configured
        // from a file written just before. That file turns on the debug categories, and many tests
        // count messages by their exact text. The base SetUp has to run earlier because mDir is
        // used here.
        Velmora::CLog::DestroyInstance();
        BtTest::WriteFile(mDir / "log.conf", "internal debug\ndescription debug\ngui debug\ntiming debug\ninit debug\n");
        {
            // The braces end this capture right after Configure, so it covers that one call and
            // not the output of the test itself.
            BtTest::CoutCapture quiet;
            Velmora::CLog::GetInstance()->Configure(mDir / "log.conf", "");
        }
        // Set after Configure, on the new instance.
        // ARefusedDescriptionIsNamedInTheLogAndOnTheEditorsPanel reads the lines back through
        // mSink.
        Velmora::CLog::GetInstance()->SetOutput(&mSink);
        mRoot = std::make_unique<SmartComponent>("root");
        // The same size as the main fixture's components node and its 100% resolution, so bounds
        // in that description can be compared without scaling.
        mRoot->setSize(1000, 700);
        auto& services = UIBuilderServices::Get();
        // A reference to the shared services. The copy into mSaved must come before the first
        // assignment below, or TearDown would restore lambdas that capture a fixture already
        // destroyed.
        mSaved = services;
        services.initLookAndFeel = [this](Velmora::XmlNode*, UIBuilderContext& context) {
            ++mLookAndFeelCalls;
            // Notes whether COLW was already known at the time of the call, which tells a test
            // whether the constants section had been read before the look and feel.
            mConstantsSeenByLookAndFeel = context.mNumberConstants.count("COLW") != 0;
            return true;
        };
        // This getter and the setter below share mImageSize: the builder reads back what it set,
        // and a test can preset the field to act as an image set left by another GUI.
        services.getImageSize = [this] { return mImageSize; };
        services.setImageSize = [this](const std::string& size) { mImageSize = size; };
        // The same scale for every screen position, so the place of the root does not matter.
        services.getDisplayScale = [this](juce::Point<int>) { return mDisplayScale; };
        // Left empty on purpose of the tests: a builder also has to change resolution while this
        // service is unset.
        services.setPopupMenuScale = {};
        services.setSkin = [](const std::string&) {};
    }
    void TearDown() override
    {
        // The lambdas capture this fixture, so the shared services must let go of them before it
        // is destroyed.
        UIBuilderServices::Get() = mSaved;
        GuiTest::LoggedTest::TearDown();
    }
    std::string Gui(const std::string& relative) const { return mDir / relative; }

    // The main file (sections in an unusual order), two included files and a component
    // described in the second include.
    void WriteFixture()
    {
        // Sections stand in an order that reading from top to bottom could not build: Panel uses
        // COLW and PanelStyle, both defined further down. Footer takes FOOTER_W from toolbar.xml,
        // so that include has to be read before Footer is built. The loop replaces N in the title
        // and in x, giving Knob_1 at 1*10 = 10 and Knob_2 at 2*10 = 20.
        WriteFile(Gui("gui/editor_gui.xml"), R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <actions/>
  <components x="0" y="0" w="1000" h="700">
    <component title="Panel" x="10" y="20" w="COLW" h="100" predefined-style="PanelStyle">
      <for src="N" from="1" to="2"><component title="Knob_N" x="N*10" y="0" w="5" h="5"/></for>
    </component>
    <xmlfile_component title="Toolbar" filename="gui_xml/toolbar.xml"/>
    <xmlfile_component title="Pads" filename="gui_xml/pads.xml"/>
    <component title="Footer" x="0" y="600" w="FOOTER_W" h="20" tooltip="TIP"/>
    <component title="Host" x="0" y="650" w="50" h="20"/>
  </components>
  <sharedcomponents>
    <messagemanager parent="Host"/>
    <debugtoolbar/>
  </sharedcomponents>
  <predefined-styles>
    <predefined-style title="PanelStyle" tooltip="panel tip"/>
  </predefined-styles>
  <resolutions>
    <r name="50%" w="500" h="350"/>
    <r name="75%" w="750" h="525"/>
    <r name="100%" w="1000" h="700"/>
  </resolutions>
  <lookandfeel/>
  <constants>
    <double name="COLW" value="200"/>
    <string name="TIP" value="footer tip"/>
    <color name="GREEN" value="ff00ff00"/>
    <color name="LEAF" value="GREEN"/>
  </constants>
</rootnode>
)");
        // An include with its own constants and styles. Its components node has bounds, so a
        // Toolbar component is created to hold Save. Save has its attributes on two lines and
        // takes its width from the include's style.
        WriteFile(Gui("gui/gui_xml/toolbar.xml"), R"(<rootnode>
  <constants><double name="FOOTER_W" value="300"/></constants>
  <predefined-styles><predefined-style title="ToolStyle" w="40"/></predefined-styles>
  <components x="0" y="200" w="400" h="50">
    <component title="Save"
      x="0" y="0" h="10" predefined-style="ToolStyle"/>
  </components>
</rootnode>
)");
        // This components node has no bounds: no component named Pads appears, and Pad becomes a
        // child of the root itself.
        WriteFile(Gui("gui/gui_xml/pads.xml"), R"(<rootnode>
  <components>
    <component title="Pad"
               x="120" y="45" w="10" h="10"/>
  </components>
</rootnode>
)");
    }

    // A member, so it outlives the builders that tests declare as locals and that hold a pointer
    // to it.
    std::unique_ptr<SmartComponent> mRoot;
    UIBuilderServices mSaved;
    int mLookAndFeelCalls = 0;
    // Starts as true so that the check for false cannot pass when the look and feel service was
    // not called at all.
    bool mConstantsSeenByLookAndFeel = true;
    std::string mImageSize;
    float mDisplayScale = 1.0f;
};

TEST_F(UIBuilderTest, BuildsEverySectionInItsFixedOrder)
{
    WriteFixture();
    TestBuilder builder(mRoot.get(), 0);
    builder.SetBuildFlags(UIBuilder::kBuildFlagStrictParamIds | UIBuilder::kBuildFlagRecordNames);
    ASSERT_TRUE(builder.BuildUI(Gui("gui/editor_gui.xml"), "", true)) << builder.GetLastError();
    EXPECT_EQ(builder.GetLastError(), "");

    std::vector<std::string> names;
    for (const auto& entry : builder.GetContext().mComponents)
        names.push_back(entry.first);
    // The names come out of the map in sorted order, hence the fixed list. It holds ten entries,
    // counting the root under "View Component" and the shared "Message Manager". There is no entry
    // for Pads, and the debug toolbar shows up as a flag in the context instead of a component.
    EXPECT_THAT(names, ElementsAre("Footer", "Host", "Knob_1", "Knob_2", "Message Manager", "Pad", "Panel", "Save",
                                   "Toolbar", "View Component"));
    EXPECT_EQ(CountMessages("[XML] Parse file OK. (10 Components)"), 1);

    // Constants read before the components although written after them, look and feel first.
    EXPECT_EQ(mLookAndFeelCalls, 1);
    EXPECT_FALSE(mConstantsSeenByLookAndFeel);
    EXPECT_EQ(builder.FindComponent("Panel")->getWidth(), 200);
    EXPECT_EQ(builder.FindComponent("Knob_2")->getX(), 20);
    EXPECT_EQ(builder.FindComponent("Footer")->getWidth(), 300) << "a constant of an include serves later components";
    EXPECT_EQ(builder.FindComponent("Footer")->GetTooltip(), "footer tip");
    EXPECT_EQ(builder.FindComponent("Panel")->GetTooltip(), "panel tip");
    EXPECT_EQ(builder.FindComponent("Save")->getWidth(), 40) << "the include's own style";
    EXPECT_EQ(builder.FindComponent("Toolbar")->getParentComponent(), mRoot.get());
    EXPECT_EQ(builder.FindComponent("Save")->getParentComponent(), builder.FindComponent("Toolbar"));
    EXPECT_EQ(builder.FindComponent("Pad")->getParentComponent(), mRoot.get());
    EXPECT_EQ(builder.FindComponent("Message Manager")->getParentComponent(), builder.FindComponent("Host"));
    EXPECT_TRUE(builder.GetContext().mDebugToolbar);
    EXPECT_EQ(builder.GetResolutions().size(), 3u);
    EXPECT_EQ(builder.GetContext().mColourConstants.at("GREEN"), juce::Colour(0xff00ff00));
    // LEAF gives the name GREEN as its value and ends up with that constant's colour.
    EXPECT_EQ(builder.GetContext().mColourConstants.at("LEAF"), juce::Colour(0xff00ff00));
    // Footer has a tooltip attribute and Host has none, neither its own nor through a style, so
    // just the first is recorded.
    EXPECT_TRUE(builder.GetTextTooltipManager()->IsRecorded(builder.FindComponent("Footer")));
    EXPECT_FALSE(builder.GetTextTooltipManager()->IsRecorded(builder.FindComponent("Host")));

    // Styles pointed into the released documents: none is left.
    EXPECT_TRUE(builder.GetContext().mPredefinedStyles.empty());

    // The list of used node names lies beside the main description. It is one line with a comma
    // after each name, the last included, so the searches below can look for a name together with
    // its comma.
    const std::string csv = ReadFile(Gui("gui/usedcomponents_editor_gui.csv"));
    EXPECT_EQ(csv.back(), ',');
    EXPECT_THAT(csv, HasSubstr("color,"));
    EXPECT_THAT(csv, HasSubstr("component,"));
    EXPECT_THAT(csv, HasSubstr("messagemanager,"));
    EXPECT_THAT(csv, HasSubstr("xmlfile_component,"));
    EXPECT_EQ(csv.find('\n'), std::string::npos);
}

// Slot 1 stands for a view inside another one, here a host component. The same description that
// calls the look and feel service once in slot 0 must not call it here, so an inner view leaves
// the shared look alone.
TEST_F(UIBuilderTest, SlotBuilderSkipsTheLookAndFeel)
{
    WriteFixture();
    SmartComponent host("host");
    host.setSize(1000, 700);
    host.addChildComponent(mRoot.get());
    TestBuilder builder(mRoot.get(), 1);
    ASSERT_TRUE(builder.BuildUI(Gui("gui/editor_gui.xml"), "", true)) << builder.GetLastError();
    EXPECT_EQ(mLookAndFeelCalls, 0);
    // The host is a local while mRoot belongs to the fixture, so the child is taken out before the
    // host goes.
    host.removeChildComponent(mRoot.get());
}

// Each case first fails a build and then builds a good file with the same builder. The second step
// shows that the failure text is cleared and that a failed build leaves the builder usable.
TEST_F(UIBuilderTest, FailureTextsAndTheirClearing)
{
    WriteFile(Gui("empty.xml"), "");
    // The closing tag after the end of rootnode is the error: the parser looks for a new element
    // there and finds no name.
    WriteFile(Gui("brackets.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'/></rootnode></x>");
    WriteFile(Gui("nocomponents.xml"), "<rootnode><constants/></rootnode>");
    WriteFile(Gui("parent.xml"), "<rootnode><sharedcomponents><messagemanager parent='Nowhere'/></sharedcomponents>"
                                 "<components x='0' y='0' w='PW' h='PH'/></rootnode>");
    WriteFile(Gui("good.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'/></rootnode>");
    struct Case
    {
        std::string file;
        std::string error;
        std::string extraLine;
    };
    // The expected texts are beginnings. Several stop at an opening bracket because the real
    // message goes on after it, so the comparison below looks at the start alone.
    const std::vector<Case> cases = {
        {"missing.xml", "[XML] File not existing " + Gui("missing.xml"), ""},
        {"empty.xml", "[XML] Error on parse file " + Gui("empty.xml") + " : Node (rootnode) required not defined (",
         " Error on opening XML document " + Gui("empty.xml")},
        {"brackets.xml", "[XML] Error on parse file " + Gui("brackets.xml") + " : expected element name",
         " Error parsing the XML document, you might have too many closing brackets " + Gui("brackets.xml")},
        {"nocomponents.xml",
         "[XML] Error on parse file " + Gui("nocomponents.xml") + " : Node (components) required not defined (", ""},
        {"parent.xml",
         "[XML] Error on parse file " + Gui("parent.xml") +
             " : Couldn't find component Nowhere (parent of messagemanager)(",
         ""},
    };
    for (const Case& c : cases)
    {
        // A fresh root for each case, so nothing a failed build left in the tree can affect the
        // next one.
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 0);
        EXPECT_FALSE(builder.BuildUI(Gui(c.file), "", false)) << c.file;
        // rfind with position 0 can match at the very start and nowhere else, so a result of 0
        // means "begins with".
        EXPECT_EQ(builder.GetLastError().rfind(c.error, 0), 0u) << builder.GetLastError();
        if (!c.extraLine.empty())
        {
            EXPECT_EQ(CountMessages(c.extraLine), 1) << c.file;
        }
        // A good build afterwards leaves no stale failure text.
        EXPECT_TRUE(builder.BuildUI(Gui("good.xml"), "", false));
        EXPECT_EQ(builder.GetLastError(), "") << c.file;
    }
}

// The last entry, 1200 x 800, is the reference for the scale: 75% gives 0.75 and a root of 900 x
// 600. SetResolution changes scale and root size together in slot 0.
TEST_F(UIBuilderTest, ResolutionsAndRootSize)
{
    WriteFile(Gui("res.xml"), "<rootnode><resolutions><r name='50%' w='600' h='400'/><r name='75%' w='900' h='600'/>"
                              "<r name='100%' w='1200' h='800'/></resolutions><components x='0' y='0' w='PW' h='PH'/></rootnode>");
    TestBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(builder.BuildUI(Gui("res.xml"), "", false));

    struct Case
    {
        int width, height;
        float scale;
        const char* chosen;
    };
    // In 1000 x 700 the 900 x 600 entry fits and 1200 x 800 does not, so 75% is chosen. In 500 x
    // 300 not even 600 x 400 fits and the smallest is taken. A display scale of 1.5 leaves the
    // first choice as it was.
    for (const Case& c : {Case{1000, 700, 1.0f, "75%"}, Case{500, 300, 1.0f, "50%"}, Case{1000, 700, 1.5f, "75%"}})
    {
        builder.ChooseResolutionForScreen(c.width, c.height, c.scale);
        EXPECT_EQ(builder.GetContext().mCurrentResolution, c.chosen) << c.width << "x" << c.height;
    }
    builder.SetResolution("75%");
    EXPECT_FLOAT_EQ(builder.GetContext().mScale, 0.75f);
    EXPECT_EQ(mRoot->getWidth(), 900);
    EXPECT_EQ(mRoot->getHeight(), 600);

    // A name that is not in the list is logged, and the root takes the size of the 100% entry,
    // 1200 wide, instead of keeping the 900 it had.
    builder.SetResolution("huge");
    EXPECT_EQ(CountMessages("Resolution huge not found in UIBuilder"), 1);
    EXPECT_EQ(mRoot->getWidth(), 1200);

    // A builder with slot 1 leaves its root's size and its own scale as they are, although the
    // same name changed both in slot 0.
    SmartComponent slotRoot("slot");
    slotRoot.setSize(10, 10);
    TestBuilder slot(&slotRoot, 1);
    ASSERT_TRUE(slot.BuildUI(Gui("res.xml"), "", false));
    slot.SetResolution("75%");
    EXPECT_FLOAT_EQ(slot.GetContext().mScale, 1.0f);
    EXPECT_EQ(slotRoot.getWidth(), 10);
}

TEST_F(UIBuilderTest, BadResolutionNamesNeitherCrashNorThrow)
{
    struct Case
    {
        const char* entries;
        const char* apply;
        const char* logged;
    };
    // The scale divides the chosen percentage by that of the last entry. The rows cover a last
    // entry of 0, a chosen name with no number and a last name with no number. In each of them the
    // scale must stay at 1.0 and the log must name the entry that could not be used.
    const Case cases[] = {
        {"<r name='50%' w='5' h='5'/><r name='0%' w='1' h='1'/>", "50%", "Resolution 0% Invalid name"},
        {"<r name='large' w='5' h='5'/><r name='100%' w='1' h='1'/>", "large", "Resolution large Invalid name"},
        {"<r name='50%' w='5' h='5'/><r name='big' w='1' h='1'/>", "50%", "Resolution big Invalid name"},
    };
    for (const Case& c : cases)
    {
        WriteFile(Gui("bad.xml"), std::string("<rootnode><resolutions>") + c.entries + "</resolutions><components x='0' y='0' w='PW' h='PH'/></rootnode>");
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 0);
        ASSERT_TRUE(builder.BuildUI(Gui("bad.xml"), "", false));
        EXPECT_NO_THROW(builder.SetResolution(c.apply));
        EXPECT_NO_THROW(builder.ChooseResolutionForScreen(100, 100, 1.0f));
        EXPECT_FLOAT_EQ(builder.GetContext().mScale, 1.0f) << c.entries;
        // At least one message rather than exactly one, since two calls went over the same list.
        EXPECT_GE(CountMessages(c.logged), 1) << c.entries;
    }
}

TEST_F(UIBuilderTest, SizeParameterMustMatchTheResolutions)
{
    // A constant named __SIZE__ with a param attribute ties the size to a parameter: p7 is
    // resolved to id 7, and the names of its discrete values are compared with the resolutions,
    // first by number and then one by one.
    const std::string size = "<constants><string name='__SIZE__' param='p7'/></constants>";
    const std::string list = "<resolutions><r name='50%' w='5' h='5'/><r name='75%' w='6' h='6'/>"
                             "<r name='100%' w='7' h='7'/></resolutions><components x='0' y='0' w='PW' h='PH'/>";
    WriteFile(Gui("size.xml"), "<rootnode>" + size + list + "</rootnode>");
    {
        TestBuilder builder(mRoot.get(), 0);
        // Two values against three resolutions: the build stops at the count, before any names are
        // compared.
        builder.mSizeNames = {"50%", "100%"};
        EXPECT_FALSE(builder.BuildUI(Gui("size.xml"), "", false));
        EXPECT_THAT(builder.GetLastError(), HasSubstr("The resolutions node doesn't match the size parameter: The "
                                                      "number of resolutions is not the same."));
        // The parameter names an index the list never had.
        builder.mSizeIndex = 1;
        EXPECT_NO_THROW(builder.ChooseResolutionForScreen(100, 100, 1.0f));
    }
    {
        TestBuilder builder(mRoot.get(), 0);
        // The counts agree here, so the comparison reaches the second pair, where "80%" meets
        // "75%".
        builder.mSizeNames = {"50%", "80%", "100%"};
        EXPECT_FALSE(builder.BuildUI(Gui("size.xml"), "", false));
        EXPECT_THAT(builder.GetLastError(), HasSubstr("The resolutions node doesn't match the size parameter: Got "
                                                      "\"80%\" in param, \"75%\" in resolution node."));
    }
    {
        mImageSize.clear(); // no other GUI's image set stands
        TestBuilder builder(mRoot.get(), 0);
        builder.mSizeIndex = 0;
        ASSERT_TRUE(builder.BuildUI(Gui("size.xml"), "", false)) << builder.GetLastError();
        EXPECT_EQ(builder.GetContext().mSizeParamId, 7);
        EXPECT_EQ(builder.GetContext().mCurrentSize, "50%");
        // The image set goes to the largest entry although the parameter stands at 50%: with no
        // set in place beforehand, the images do not follow the parameter's size.
        EXPECT_EQ(mImageSize, "100%");
        // Each entry fits a screen of 1000 x 1000, as the largest is 7 x 7. By size alone 100%
        // would win, so the result shows that the parameter decides when its entry fits.
        builder.ChooseResolutionForScreen(1000, 1000, 1.0f);
        EXPECT_EQ(builder.GetContext().mCurrentResolution, "50%") << "the parameter's size fits and wins";
        builder.SetResolution("100%");
        // Choosing a resolution writes back to the parameter: the last of three names is value
        // 1.0, which SetValue turns into index 2.
        EXPECT_EQ(builder.mSizeIndex, 2);
    }
    // A GUI built while another's image set stands keeps that set (a change reloads every image
    // the other GUI holds); a set that is none of the list's is replaced by the largest.
    for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
             {"75%", "75%"}, {"50%", "50%"}, {"", "100%"}, {"150%", "100%"}})
    {
        SCOPED_TRACE(before);
        // Preset as if another GUI had loaded this set. "150%" is not in the list, and the empty
        // text means that no set is loaded.
        mImageSize = before;
        TestBuilder builder(mRoot.get(), 0);
        builder.mSizeIndex = 0;
        ASSERT_TRUE(builder.BuildUI(Gui("size.xml"), "", false)) << builder.GetLastError();
        EXPECT_EQ(mImageSize, after);
    }
}

TEST_F(UIBuilderTest, BoundsWriteBackGoesIntoTheDescribingFileSafely)
{
    WriteFixture();
    TestBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(builder.BuildUI(Gui("gui/editor_gui.xml"), "", true)) << builder.GetLastError();
    // Pad lies at 120, 45 on screen. Saving divides the position by the scale, since a description
    // holds unscaled values: 120 / 0.75 = 160 and 45 / 0.75 = 60. The width in the file stays 10.
    builder.GetContext().mScale = 0.75f;
    SmartComponent* pad = builder.FindComponent("Pad");
    ASSERT_NE(pad, nullptr);
    // Pad is described in pads.xml, but the main file is what gets passed in. The save has to
    // follow the includes to the file that describes the component, and must leave the main file
    // byte for byte the same.
    const std::string mainBefore = ReadFile(Gui("gui/editor_gui.xml"));
    ASSERT_TRUE(builder.SaveComponentBoundsInFile(pad, Gui("gui/editor_gui.xml")));
    EXPECT_EQ(ReadFile(Gui("gui/editor_gui.xml")), mainBefore);
    const std::string pads = ReadFile(Gui("gui/gui_xml/pads.xml"));
    EXPECT_THAT(pads, HasSubstr("x=\"160\""));
    EXPECT_THAT(pads, HasSubstr("y=\"60\""));
    EXPECT_THAT(pads, HasSubstr("w=\"10\""));
    // The new text goes through a temporary file in the same folder, and after a successful save
    // none may be left behind.
    for (const auto& entry : std::filesystem::directory_iterator(Gui("gui/gui_xml")))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    // The written file reads back whole; attributes on separate lines stayed apart.
    SmartComponent root2("root2");
    root2.setSize(1000, 700);
    TestBuilder again(&root2, 0);
    ASSERT_TRUE(again.BuildUI(Gui("gui/editor_gui.xml"), "", true)) << again.GetLastError();
    // A second builder with its own root reads the saved position, which proves the edited file is
    // still well formed. Save, described in the other include, keeps the width from its style.
    EXPECT_EQ(again.FindComponent("Pad")->getX(), 160);
    EXPECT_EQ(again.FindComponent("Save")->getWidth(), 40);

    // A component that no description file mentions cannot be written anywhere, so the call
    // returns false.
    SmartComponent stranger("Stranger");
    EXPECT_FALSE(builder.SaveComponentBoundsInFile(&stranger, Gui("gui/editor_gui.xml")));

    // A write that cannot complete leaves the file as it was.
    std::filesystem::create_directories(Gui("gui/gui_xml/pads.xml.tmp-write"));
    // The directory made above occupies the name that the temporary file needs, so the write fails
    // before pads.xml is replaced. The text kept here already holds the first save, and must be
    // what is still there after the failure.
    const std::string written = ReadFile(Gui("gui/gui_xml/pads.xml"));
    pad->setTopLeftPosition(30, 30);
    EXPECT_FALSE(builder.SaveComponentBoundsInFile(pad, Gui("gui/editor_gui.xml")));
    EXPECT_EQ(ReadFile(Gui("gui/gui_xml/pads.xml")), written);
}

// An instrument name, here "Inst", marks the description as coming from outside. Its includes are
// held to its own folders, its debug toolbar is ignored and bounds are not saved back into its
// files.
TEST_F(UIBuilderTest, OutsideDescriptionsStayInTheirFolderAndWriteNothing)
{
    // Lies directly in the test directory, next to Slots and so outside the folders of Inst. Its
    // component is named so that a lookup shows at once whether the file was read.
    WriteFile(Gui("secret.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'><component title='Stolen' x='0' y='0' w='1' h='1'/>"
                                 "</components></rootnode>");
    WriteFile(Gui("Slots/Inst/gui/Inst_gui.xml"),
              "<rootnode><sharedcomponents><debugtoolbar/></sharedcomponents><components x='0' y='0' w='10' h='10'>"
              "<xmlfile_component title='Part' filename='part.xml'/></components></rootnode>");
    WriteFile(Gui("Slots/Inst/gui/part.xml"),
              "<rootnode><components x='0' y='0' w='PW' h='PH'><component title='Inner' x='0' y='0' w='1' h='1'/></components></rootnode>");
    // Four steps up from a gui_xml folder below Slots/Inst/gui lead to the test directory, where
    // secret.xml does exist. The expected "File not found" therefore comes from refusing the path,
    // not from a file that is absent.
    WriteFile(Gui("Slots/Inst/gui/escape.xml"),
              "<rootnode><components x='0' y='0' w='PW' h='PH'><xmlfile_component title='Up' filename='../../../../secret.xml'/>"
              "</components></rootnode>");
    {
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 1);
        ASSERT_TRUE(builder.BuildUI(Gui("Slots/Inst/gui/Inst_gui.xml"), "Inst", false)) << builder.GetLastError();
        EXPECT_NE(builder.FindComponent("Inner"), nullptr);
        // The description asks for a debug toolbar in its shared components, and the build
        // succeeds without setting the flag.
        EXPECT_FALSE(builder.GetContext().mDebugToolbar);
        const std::string before = ReadFile(Gui("Slots/Inst/gui/part.xml"));
        // Inner is found in part.xml, yet nothing may be written for an outside description: the
        // call returns false and the file stays the same.
        EXPECT_FALSE(builder.SaveComponentBoundsInFile(builder.FindComponent("Inner"), Gui("Slots/Inst/gui/Inst_gui.xml")));
        EXPECT_EQ(ReadFile(Gui("Slots/Inst/gui/part.xml")), before);
    }
    {
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 1);
        EXPECT_FALSE(builder.BuildUI(Gui("Slots/Inst/gui/escape.xml"), "Inst", false));
        EXPECT_THAT(builder.GetLastError(), HasSubstr("File not found ../../../../secret.xml"));
        EXPECT_EQ(builder.FindComponent("Stolen"), nullptr);
    }
    {
        // The product's generated parts still come from the resources folders.
        WriteFile(Gui("Slots/Inst/gui/gen.xml"),
                  "<rootnode><components x='0' y='0' w='PW' h='PH'>"
                  "<xmlfile_component title='Bar' filename='gui_xml/gui-toolbar-generated.xml'/></components></rootnode>");
        // Written under resources and not beside gen.xml, so a successful build shows that the
        // include was found through the resources folder of the instrument.
        WriteFile(Gui("Slots/Inst/resources/gui_xml/gui-toolbar-generated.xml"),
                  "<rootnode><components><component title='Play' x='0' y='0' w='5' h='5'/></components></rootnode>");
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 1);
        ASSERT_TRUE(builder.BuildUI(Gui("Slots/Inst/gui/gen.xml"), "Inst", true)) << builder.GetLastError();
        EXPECT_NE(builder.FindComponent("Play"), nullptr);
    }
    // An instrument name must be a plain folder name. The list covers a step to the parent, both
    // kinds of path separator and the two dots alone. The description itself is the good one used
    // above, so the name is the sole reason for the failure.
    for (const char* name : {"../Other", "a/b", "..", "x\\y"})
    {
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 1);
        EXPECT_FALSE(builder.BuildUI(Gui("Slots/Inst/gui/Inst_gui.xml"), name, true)) << name;
        EXPECT_THAT(builder.GetLastError(), HasSubstr("Invalid instrument name")) << name;
    }
}

// Descriptions that would go on without end must stop with an error text, not exhaust the stack or
// the memory.
TEST_F(UIBuilderTest, RunawayDescriptionsFailCleanly)
{
    WriteFile(Gui("loop/main.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'>"
                                    "<xmlfile_component title='Again' filename='self.xml'/></components></rootnode>");
    WriteFile(Gui("loop/self.xml"), "<rootnode><components><xmlfile_component title='Again' filename='self.xml'/>"
                                    "</components></rootnode>");
    TestBuilder builder(mRoot.get(), 0);
    EXPECT_FALSE(builder.BuildUI(Gui("loop/main.xml"), "", true));
    EXPECT_THAT(builder.GetLastError(), HasSubstr("nested too deeply"));
    // Saving walks through the includes as well, in search of the component. For a component it
    // cannot find in a file that includes itself, this walk needs its own end, and the result is
    // false.
    SmartComponent stranger("Stranger");
    EXPECT_FALSE(builder.SaveComponentBoundsInFile(&stranger, Gui("loop/main.xml")));

    WriteFile(Gui("loop/range.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'><for src='Q' from='0' "
                                     "to='999999999'><component title='C_Q' x='0' y='0' w='1' h='1'/></for>"
                                     "</components></rootnode>");
    SmartComponent root("root");
    root.setSize(100, 100);
    TestBuilder ranged(&root, 0);
    EXPECT_FALSE(ranged.BuildUI(Gui("loop/range.xml"), "", false));
    // Both ends of the range count, so 0 to 999999999 makes 1000000000 copies. The number is
    // checked before the first copy is made, which is why C_0 does not exist.
    EXPECT_THAT(ranged.GetLastError(), HasSubstr("<for>: too many copies (1000000000, at most"));
    EXPECT_EQ(ranged.FindComponent("C_0"), nullptr);
}

TEST_F(UIBuilderTest, ConstructionAndLookups)
{
    MidiManager matching(16);
    TestBuilder plain(mRoot.get(), 0);
    // The root is registered under this name by the constructor; no build is needed first.
    EXPECT_EQ(plain.FindComponent("View Component"), mRoot.get());
    // 16 channels with 130 controllers is the pair the constructor asks for. The manager with 8
    // channels below answers false, and construction throws.
    EXPECT_NO_THROW(TestBuilder(mRoot.get(), 0, &matching));
    MidiManager other(8);
    try
    {
        TestBuilder refused(mRoot.get(), 0, &other);
        // Reached when nothing was thrown. The tests use this pattern instead of EXPECT_THROW
        // where the text of the exception matters too.
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(error.what(),
                    HasSubstr("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 "
                              "side(Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::UIBuilder"));
    }

    // The attribute holds the constant's name, so the lookup must resolve TARGET to "View
    // Component" first and then search for that component.
    plain.GetContext().mStringConstants["TARGET"] = "View Component";
    GuiTest::XmlFragment node("<n target='TARGET' other='Nobody'/>");
    EXPECT_EQ(plain.GetComponentFromAttribute(node.Root()->first_attribute("target"), "target", "n", true), mRoot.get());
    // A missing attribute gives null when the reference is optional and throws when it is
    // required. The last argument makes the difference.
    EXPECT_EQ(plain.GetComponentFromAttribute(nullptr, "target", "n", false), nullptr);
    EXPECT_THROW(plain.GetComponentFromAttribute(nullptr, "target", "n", true), Velmora::CException);
    try
    {
        plain.GetComponentFromAttribute(node.Root()->first_attribute("other"), "other", "n", true);
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Widget (Nobody) not found on node n"));
    }
    // A description without an about panel is allowed: opening it writes one log line and does
    // nothing else that the caller would notice.
    EXPECT_NO_THROW(plain.OpenAboutBox());
    EXPECT_EQ(CountMessages("No component called AboutPanel"), 1);
}

TEST_F(UIBuilderTest, WidgetsComeFromTheOneRegistry)
{
    WriteFile(Gui("knob.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'>"
                               "<knob title='K1' x='1' y='1' w='5' h='5'/></components></rootnode>");
    WriteFile(Gui("unknown.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'>"
                                  "<gizmo title='G1' x='1' y='1' w='5' h='5'/></components></rootnode>");
    {
        TestBuilder builder(mRoot.get(), 0);
        // An element name that the registry does not know fails the whole build, and the message
        // gives both the element and its title.
        EXPECT_FALSE(builder.BuildUI(Gui("unknown.xml"), "", false));
        EXPECT_THAT(builder.GetLastError(), HasSubstr("[XML] (0) Node not existing gizmo title = G1"));
    }
    int made = 0;
    ComponentRegistry::Instance().Register("knob", [&](const Velmora::XmlNode*, const std::string& name, UIBuilderContext&) {
        ++made;
        return std::make_unique<SmartComponent>(name);
    });
    SmartComponent root("root");
    root.setSize(100, 100);
    TestBuilder builder(&root, 0);
    // Must stay an EXPECT: an ASSERT that failed would leave the test before the reset below, and
    // the registry would keep a lambda that refers to a dead local.
    EXPECT_TRUE(builder.BuildUI(Gui("knob.xml"), "", false)) << builder.GetLastError();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(builder.FindComponent("K1")->getParentComponent(), &root);
    ComponentRegistry::Instance().ResetToStandIns();
    // The stand-in is back; the registered creator is gone.
    SmartComponent other("other");
    other.setSize(100, 100);
    TestBuilder again(&other, 0);
    EXPECT_TRUE(again.BuildUI(Gui("knob.xml"), "", false)) << again.GetLastError();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(ComponentRegistry::Instance().Has("knob"));
    EXPECT_TRUE(ComponentRegistry::Instance().Has("messagemanager"));
}

TEST_F(UIBuilderTest, ImageSetFollowsTheDisplayScale)
{
    WriteFile(Gui("img.xml"), "<rootnode><resolutions><r name='100%' w='100' h='100'/><r name='200%' w='200' h='200'/>"
                              "</resolutions><components x='0' y='0' w='PW' h='PH'/></rootnode>");
    // The image set is the chosen resolution times the display scale: 100% on a display of scale 2
    // needs the 200% images, and on a display of scale 1 the 100% images.
    for (const auto& [scale, expected] : {std::pair{2.0f, "200%"}, std::pair{1.0f, "100%"}})
    {
        mDisplayScale = scale;
        // A value outside the list, so the expected name can come from the builder alone.
        mImageSize = "none";
        TestBuilder builder(mRoot.get(), 0);
        ASSERT_TRUE(builder.BuildUI(Gui("img.xml"), "", false));
        builder.SetResolution("100%");
        EXPECT_EQ(mImageSize, expected) << scale;
        // The scale does not depend on the display: 100% measured against the last entry, 200%, is
        // 0.5 in both rounds.
        EXPECT_FLOAT_EQ(builder.GetContext().mScale, 0.5f);
    }
}

TEST_F(UIBuilderTest, GeneratedFilesInASlotViewKeepTheirActionsOut)
{
    WriteFile(Gui("slotgen/main.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'>"
                                       "<xmlfile_component title='Bar' filename='gui_xml/gui-toolbar-generated.xml'/>"
                                       "</components></rootnode>");
    WriteFile(Gui("slotgen/gui_xml/gui-toolbar-generated.xml"),
              "<rootnode><components><component title='Play' x='0' y='0' w='5' h='5'/></components>"
              "<actions/></rootnode>");
    // In both slots Play can be found by name and Bar cannot. In slot 1 the tree nevertheless
    // holds a child called Bar for the include, which the builder's lookup does not know, and in
    // slot 0 there is no such child.
    for (int slot : {0, 1})
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        TestBuilder builder(&root, slot);
        ASSERT_TRUE(builder.BuildUI(Gui("slotgen/main.xml"), "", true)) << builder.GetLastError();
        EXPECT_NE(builder.FindComponent("Play"), nullptr);
        EXPECT_EQ(builder.FindComponent("Bar"), nullptr);
        EXPECT_EQ(root.FindSmartChild("Bar", false) != nullptr, slot == 1) << slot;
    }
}

TEST_F(UIBuilderTest, UsedNamesFileSitsBesideTheGuiFile)
{
    TestBuilder builder(mRoot.get(), 0);
    // Neither path exists and both builds fail, yet the name of the list is already worked out
    // from the path. Slash and backslash both count as separators, the folder is kept as written,
    // and the new file name is joined on with a slash.
    EXPECT_FALSE(builder.BuildUI("C:\\R\\gui\\editor_gui.xml", "", false));
    EXPECT_EQ(builder.GetUsedNamesFilePath(), "C:\\R\\gui/usedcomponents_editor_gui.csv");
    EXPECT_FALSE(builder.BuildUI("/r/gui/editor_gui.xml", "", false));
    EXPECT_EQ(builder.GetUsedNamesFilePath(), "/r/gui/usedcomponents_editor_gui.csv");
}

TEST_F(UIBuilderTest, SharedComponentsLeaveNoDanglingReferences)
{
    WriteFile(Gui("mm.xml"), "<rootnode><sharedcomponents><messagemanager/><mywidget/></sharedcomponents>"
                             "<components x='0' y='0' w='PW' h='PH'/></rootnode>");
    TestBuilder builder(mRoot.get(), 0);
    ASSERT_TRUE(builder.BuildUI(Gui("mm.xml"), "", false)) << builder.GetLastError();
    // One messagemanager element fills two pointers in the context, one entry in the lookup and
    // one child of the root. These must come and go together.
    EXPECT_NE(builder.GetContext().mMessageManager, nullptr);
    EXPECT_NE(builder.GetContext().mParamTooltipManager, nullptr);
    EXPECT_NE(builder.FindComponent("Message Manager"), nullptr);

    // A null node removes the shared components. Both pointers turn null, the name is no longer
    // found and the root has no children left, so nothing refers to the deleted component.
    builder.BuildSharedComponentsNode(nullptr);
    EXPECT_EQ(builder.GetContext().mMessageManager, nullptr);
    EXPECT_EQ(builder.GetContext().mParamTooltipManager, nullptr);
    EXPECT_EQ(builder.FindComponent("Message Manager"), nullptr);
    EXPECT_EQ(mRoot->getNumChildComponents(), 0);

    // Each of the two elements is valid alone, as messagemanager showed above. Together they are
    // refused.
    GuiTest::XmlFragment both("<sharedcomponents><text_tooltip/><messagemanager/></sharedcomponents>");
    try
    {
        builder.BuildSharedComponentsNode(both.Root());
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Can't have both \"text_tooltip\" and \"messagemanager\"."));
    }
}

TEST_F(UIBuilderTest, ConstantsAndStyles)
{
    TestBuilder builder(mRoot.get(), 0);
    struct Case
    {
        const char* xml;
        const char* error; // empty: accepted
    };
    // Constants are replaced wherever their name appears in a text, so no name may be part of
    // another: with P defined, the builder's own PH would have its first letter replaced. An equal
    // name counts as a part too, as the S row shows, and IDX is refused because it lies inside the
    // macro BLOCK_IDX.
    const Case cases[] = {
        {"<c><double name='P' value='1'/></c>", "Conflict in constant names (one is a substring of the other): P vs PH "},
        {"<c><string name='S' value='a'/><string name='S' value='b'/></c>",
         "Conflict in constant names (one is a substring of the other): S vs S "},
        {"<c><string name='IDX' value='a'/></c>",
         "Constant IDX conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {"<c><double name='9A' value='1'/></c>", "Constants can't begin with a '-' or a number: 9A"},
        {"<c><double name='NOVALUE'/></c>", "Attribute (value) required not defined"},
    };
    for (const Case& c : cases)
    {
        GuiTest::XmlFragment fragment(c.xml);
        try
        {
            builder.BuildConstantsAndMacrosNode(fragment.Root(), false);
            ADD_FAILURE() << c.xml;
        }
        catch (const Velmora::CException& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << error.what();
        }
    }
    // XX appears twice, which ignore-if-exists allows, and the first value stays. The int element
    // is an unknown kind: it is logged and ends the reading with a result of false, so DBL and XX
    // are stored and AFTER is not.
    GuiTest::XmlFragment good("<c><double name='DBL' value='2*3'/><string name='XX' value='DARK'/>"
                              "<string name='DARK_BG' value='deep'/><string name='XX' value='other' ignore-if-exists='1'/>"
                              "<int name='SKIPPED' value='1'/><double name='AFTER' value='1'/></c>");
    EXPECT_FALSE(builder.BuildConstantsAndMacrosNode(good.Root(), false));
    const auto& context = builder.GetContext();
    EXPECT_EQ(context.mNumberConstants.at("DBL"), 2.0) << "a double's value is no expression";
    EXPECT_EQ(context.mStringConstants.at("XX"), "DARK");
    EXPECT_EQ(context.mNumberConstants.count("AFTER"), 0u);
    EXPECT_EQ(CountMessages("[XML] Constants Node not existing int title = SKIPPED"), 1);
    EXPECT_EQ(ResolveConstants("XX", context.mStringConstants), "DARK");
    // Two steps: XX becomes DARK, which gives DARK_BG, and that whole text is a constant with the
    // value "deep". In the bracketed text below, the result of the first step is no constant's
    // name, so the replacement stops there.
    EXPECT_EQ(ResolveConstants("XX_BG", context.mStringConstants), "deep");
    EXPECT_EQ(ResolveConstants("[XX_BG]", context.mStringConstants), "[DARK_BG]");

    // Styles: a loop of titles, duplicates refused, an array family, and the lookup order.
    builder.GetContext().mStringConstants["KIND"] = "";
    // The loop runs Q from 1 to 3 and makes Knob_1 to Knob_3, the array runs KIND from a to b and
    // makes Pad_a and Pad_b: five titles from two elements. KIND is entered as a string constant
    // before the array uses it.
    GuiTest::XmlFragment styles("<predefined-styles><for src='Q' from='1' to='3'><predefined-style title='Knob_Q' w='Q'/>"
                                "</for><array><replace src='KIND' from='a' to='b'/><predefined-styles>"
                                "<predefined-style title='Pad_KIND' x='7'/></predefined-styles></array>"
                                "</predefined-styles>");
    ASSERT_TRUE(builder.BuildPredefinedStylesNode(styles.Root()));
    std::vector<std::string> titles;
    for (const auto& entry : builder.GetContext().mPredefinedStyles)
        titles.push_back(entry.first);
    EXPECT_THAT(titles, ElementsAre("Knob_1", "Knob_2", "Knob_3", "Pad_a", "Pad_b"));
    GuiTest::XmlFragment node("<component x='5' predefined-style='Pad_a'/>");
    // The result points into the styles fragment, as do the entries of mPredefinedStyles. That
    // fragment has to stay alive as long as either is used.
    const Velmora::XmlNode* style = GetPredefinedStyleNode(node.Root(), builder.GetContext());
    EXPECT_STREQ(GetNodeAttribute("x", node.Root(), style)->value(), "5");
    GuiTest::XmlFragment bare("<component predefined-style='Pad_a'/>");
    // The component's own attribute comes first and the style fills the gap: x is 5 where the
    // component sets it, and 7 where it does not.
    EXPECT_STREQ(GetNodeAttribute("x", bare.Root(), style)->value(), "7");
    // Knob_2 came out of the loop above, so a title clashes no matter whether it was written out
    // or generated.
    GuiTest::XmlFragment duplicate("<predefined-styles><predefined-style title='Knob_2'/></predefined-styles>");
    EXPECT_THROW(builder.BuildPredefinedStylesNode(duplicate.Root()), Velmora::CException);
}

TEST_F(UIBuilderTest, ConstantsBoundToADiscreteParameter)
{
    TestBuilder builder(mRoot.get(), 0);
    // Index 1 selects the second value of each bound constant below.
    builder.mSizeIndex = 1;
    // BOUND evaluates the selected value as an expression: KNOBW*2 is 4*2 = 8. LABEL is a string,
    // so its selected value stays the word KNOBW, although a constant of that name exists.
    GuiTest::XmlFragment good("<c><double name='KNOBW' value='4'/><double name='BOUND' param='p3'><v val='1'/>"
                              "<v val='KNOBW*2'/><v val='3'/></double><string name='LABEL' param='p3'><v val='a'/>"
                              "<v val='KNOBW'/><v val='c'/></string></c>");
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(good.Root(), false));
    EXPECT_EQ(builder.GetContext().mNumberConstants.at("BOUND"), 8.0);
    EXPECT_EQ(builder.GetContext().mStringConstants.at("LABEL"), "KNOBW") << "a text is taken as written";

    // Two values against the three names of the parameter. A bound constant needs one value for
    // each discrete value, or some index would have nothing to select. "Size" in the message is
    // the controller's own name.
    GuiTest::XmlFragment shortList("<c><double name='SHORT' param='p3'><v val='1'/><v val='2'/></double></c>");
    try
    {
        builder.BuildConstantsAndMacrosNode(shortList.Root(), false);
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_EQ(std::string(error.what())
                      .rfind("Number of values node of constant SHORT doesn't match with nb of discrete values of param "
                             "Size : 2 vs 3 (",
                             0),
                  0u)
            << error.what();
    }
    // The number of values is right here, so it is the missing val attribute that makes the call
    // throw.
    GuiTest::XmlFragment noVal("<c><double name='NOVAL' param='p3'><v/><v/><v/></double></c>");
    EXPECT_THROW(builder.BuildConstantsAndMacrosNode(noVal.Root(), false), Velmora::CException);
}

TEST_F(UIBuilderTest, ParametersAttributes)
{
    TestBuilder builder(mRoot.get(), 0);
    UIBuilderContext& context = builder.GetContext();
    context.mStringConstants["PARAM_IDX"] = "";
    context.mStringConstants["OSC"] = "p4";
    // OSC is first replaced by "p4", and the resolved name then gives id 4. With a single
    // parameter the list of ids stays empty, so callers have to look at id.
    GuiTest::XmlFragment single("<w param='OSC' internal='1' param-tooltip='0'/>");
    ParametersAttributes one = GetParametersAttributes(single.Root(), "w", context);
    EXPECT_EQ(one.name, "p4");
    EXPECT_EQ(one.id, 4);
    EXPECT_TRUE(one.internal);
    EXPECT_FALSE(one.paramTooltip);
    EXPECT_TRUE(one.ids.empty());

    // PARAM_IDX is replaced inside the name for each index: 1 turns pPARAM_IDX0 into p10, then
    // come p20 and p30. The single id is that of the first one, and the constant keeps the last
    // index, 3, after the call.
    GuiTest::XmlFragment multi("<w multi-param='pPARAM_IDX0' param-idx-min='1' param-idx-max='3'/>");
    ParametersAttributes many = GetParametersAttributes(multi.Root(), "w", context);
    EXPECT_EQ(many.ids, (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_THAT(many.titles, ElementsAre("p10", "p20", "p30"));
    EXPECT_EQ(many.id, 10);
    EXPECT_EQ(context.mStringConstants.at("PARAM_IDX"), "3");

    // Entries are gathered in document order from the widget itself, from a params group and from
    // a loop inside it.
    GuiTest::XmlFragment grouped("<w><multiple_params param='p1' title='One'/><params><multiple_params param='p2'/>"
                                 "<for src='Q' from='3' to='4'><multiple_params param='pQ' title='TQ'/></for></params></w>");
    ParametersAttributes group = GetParametersAttributes(grouped.Root(), "w", context);
    EXPECT_EQ(group.ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    // p2 has no title and adds none, so titles can be shorter than ids and the two lists must not
    // be paired by position.
    EXPECT_THAT(group.titles, ElementsAre("One", "T3", "T4"));
    EXPECT_EQ(group.id, 1);

    // In strict mode a name that gives no id is an error. "Cutoff" does not start with p, so the
    // lookup of TestBuilder reports it as unknown.
    context.mStrictParamIds = true;
    GuiTest::XmlFragment unknown("<w param='Cutoff'/>");
    EXPECT_THROW(GetParametersAttributes(unknown.Root(), "w", context), Velmora::CException);
    GuiTest::XmlFragment none("<w/>");
    try
    {
        GetParametersAttributes(none.Root(), "w", context);
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("No parameter passed to component: w(", 0), 0u);
    }
    EXPECT_EQ(FindStringIndex({"a", "b"}, "b"), 1);
    // Minus one means "not found", and an empty list gives the same answer.
    EXPECT_EQ(FindStringIndex({}, "b"), -1);
}

// The readers work on a plain context without a builder. They look at the node first and then at
// the style, which may be null.
TEST_F(UIBuilderTest, AttributeReadersAndSingleConstants)
{
    UIBuilderContext context;
    context.mNumberConstants["W"] = 10;
    context.mStringConstants["NAME"] = "knob";
    GuiTest::XmlFragment style("<s x='7' label='NAME_style'/>");
    GuiTest::XmlFragment node("<n x='2*W' big='3.5' neg='-1'/>");
    // The label stands in the style alone, and the constant is replaced within the longer word:
    // NAME_style becomes knob_style.
    EXPECT_EQ(GetRequiredAttributeString("label", node.Root(), style.Root(), context.mStringConstants, ""), "knob_style");
    try
    {
        GetRequiredAttributeString("missing", node.Root(), style.Root(), context.mStringConstants, "Knob1");
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Knob1: Attribute (missing) required not defined(", 0), 0u);
    }
    // The node's own x wins over the 7 of the style, and the expression 2*W gives 2*10 = 20.
    EXPECT_EQ(GetAttributeNumberWithMax("x", node.Root(), style.Root(), context.mNumberConstants, 1e300), 20.0);
    // A missing attribute reads as 1.0 even where the maximum is 0.5: the limit applies to values
    // that are written down, not to the default.
    EXPECT_EQ(GetAttributeNumberWithMax("none", node.Root(), nullptr, context.mNumberConstants, 0.5), 1.0);
    try
    {
        GetAttributeNumberWithMax("big", node.Root(), nullptr, context.mNumberConstants, 3.0);
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("attribute big too big: 3.500000 (max 3.000000)(", 0), 0u);
    }
    EXPECT_EQ(GetConstStringAlias(context, "NAME"), "knob");
    // The alias lookup needs the exact name. NAM is part of NAME and still throws.
    EXPECT_THROW(GetConstStringAlias(context, "NAM"), Velmora::CException);
    EXPECT_FLOAT_EQ(GetConstFloatAlias(context, "W"), 10.0f);
    try
    {
        GetConstFloatAlias(context, "FONT");
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Font size constant is missing : FONT(", 0), 0u);
    }

    // A skin set by the constants is applied, never stored.
    TestBuilder builder(mRoot.get(), 0);
    std::string skin;
    // Catches the skin in a local variable in place of the fixture's empty function. TearDown
    // replaces the services, so the reference does not outlive this test in them.
    UIBuilderServices::Get().setSkin = [&](const std::string& s) { skin = s; };
    GuiTest::XmlFragment constants("<c><string name='__SKIN__' value='Dark'/></c>");
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(constants.Root(), true));
    EXPECT_EQ(skin, "Dark");
    EXPECT_EQ(builder.GetContext().mCurrentSkin, "Dark");
    // __SKIN__ acts as an instruction: it reaches the service and mCurrentSkin, but looking it up
    // as a constant fails.
    EXPECT_THROW(GetConstStringAlias(builder.GetContext(), "__SKIN__"), Velmora::CException);
    EXPECT_EQ(CountMessages("[XML] Set Current skin to Dark"), 1);
}

TEST_F(UIBuilderTest, NestingBoundCountsComponents)
{
    // Makes a chain in which each component contains the next, named C0 up to C(depth - 1). The
    // components fill their parents, so bounds cannot be the reason for a failure.
    const auto nested = [](int depth) {
        std::string text = "<rootnode><components x='0' y='0' w='PW' h='PH'>";
        for (int i = 0; i < depth; ++i)
            text += "<component title='C" + std::to_string(i) + "' x='0' y='0' w='PW' h='PH'>";
        for (int i = 0; i < depth; ++i)
            text += "</component>";
        return text + "</components></rootnode>";
    };
    WriteFile(Gui("nest/fits.xml"), nested(UIBuilderContext::kMaxNestingDepth));
    WriteFile(Gui("nest/over.xml"), nested(UIBuilderContext::kMaxNestingDepth + 1));
    {
        TestBuilder builder(mRoot.get(), 0);
        EXPECT_TRUE(builder.BuildUI(Gui("nest/fits.xml"), "", false)) << builder.GetLastError();
        // The innermost of 100 levels. It exists, so the limit itself is still allowed and one
        // level more is refused.
        EXPECT_NE(builder.FindComponent("C99"), nullptr);
    }
    SmartComponent root("root");
    root.setSize(100, 100);
    TestBuilder builder(&root, 0);
    EXPECT_FALSE(builder.BuildUI(Gui("nest/over.xml"), "", false));
    EXPECT_THAT(builder.GetLastError(), HasSubstr("GUI description nested too deeply (more than 100 levels)"));
}

TEST_F(UIBuilderTest, TheWorkOfADescriptionIsBounded)
{
    // 210 bytes: two nested loops of 15,000 passes each stay within the per-loop limit.
    WriteFile(Gui("work/nested.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'><for src='Q' from='1' to='15000'>"
                                      "<for src='K' from='1' to='15000'/></for></components></rootnode>");
    // A component beside each inner loop: the steps run out long before the components.
    WriteFile(Gui("work/filled.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'><for src='Q' from='1' to='15000'>"
                                      "<component title='C_Q' x='0' y='0' w='1' h='1'/><for src='K' from='1' "
                                      "to='15000'/></for></components></rootnode>");
    // Two loops side by side: 15,000 + 15,000 = 30,000 steps, as an empty pass also counts as one.
    // Nested in each other, the same loops would need 15,000 * 15,000 = 225,000,000 passes.
    WriteFile(Gui("work/two.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'><for src='Q' from='1' to='15000'/>"
                                   "<for src='K' from='1' to='15000'/></components></rootnode>");
    struct Case
    {
        const char* file;
        bool external;
        long long bound; // 0: the build succeeds
    };
    // The same two.xml passes as a description of our own and fails as an external one, so the
    // external bound lies below 30,000 steps and the ordinary one does not.
    const Case cases[] = {
        {"work/nested.xml", false, UIBuilderContext::kMaxBuildSteps},
        {"work/filled.xml", true, UIBuilderContext::kMaxExternalBuildSteps},
        {"work/two.xml", false, 0},
        {"work/two.xml", true, UIBuilderContext::kMaxExternalBuildSteps},
    };
    for (const Case& c : cases)
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        TestBuilder builder(&root, 0);
        // Has to be set before BuildUI, because the bound applies while the description is being
        // built.
        builder.SetExternalDescription(c.external);
        const bool built = builder.BuildUI(Gui(c.file), "", false);
        const std::string what = std::string(c.file) + (c.external ? " from outside" : "");
        if (c.bound == 0)
        {
            EXPECT_TRUE(built) << what << ": " << builder.GetLastError();
            EXPECT_EQ(builder.GetContext().mBuildSteps, 30000) << what;
            continue;
        }
        EXPECT_FALSE(built) << what;
        EXPECT_THAT(builder.GetLastError(),
                    HasSubstr("The GUI description needs more than " + std::to_string(c.bound) + " build steps"))
            << what;
        // The build stopped at the bound: one step past it, never more components than steps.
        EXPECT_EQ(builder.GetContext().mBuildSteps, c.bound + 1) << what;
        // Each component costs at least one step, so the step bound also limits how much a refused
        // build can leave below the root.
        EXPECT_LE(static_cast<long long>(root.GetSmartChildren().size()), c.bound) << what;
    }
}

// The components one description builds: the first paint visits each and, for each, its later
// siblings. 40,000 small siblings (within the work bound) stalled the first paint for 20 s.
TEST_F(UIBuilderTest, TheComponentsOfADescriptionAreBounded)
{
    // One loop that puts all its components directly under the same parent, the case the sibling
    // bound is about.
    const auto flat = [](int count) {
        return "<for src='K' from='1' to='" + std::to_string(count) +
               "'><component title='C_K' x='0' y='0' w='1' h='1'/></for>";
    };
    // Spreads the components over several parents: each group adds itself and its children, which
    // is count + 1 components, while no parent holds more than the sibling bound allows.
    const auto grouped = [](int groups, int count) {
        return "<for src='Q' from='1' to='" + std::to_string(groups) +
               "'><component title='G_Q' x='0' y='0' w='100' h='100'><components x='0' y='0' w='100' h='100'>"
               "<for src='K' from='1' to='" + std::to_string(count) +
               "'><component title='C_Q_K' x='0' y='0' w='1' h='1'/></for></components></component></for>";
    };
    const int siblings = UIBuilderContext::kMaxSiblingComponents;
    // The number of full groups that fit into the total. The division rounds down, so this many
    // stay within the bound and one more group must go over it.
    const int groups = static_cast<int>(UIBuilderContext::kMaxComponents) / (siblings + 1);
    struct Case
    {
        const char* what;
        std::string body;  // inside the root's <components>
        std::string error; // empty: the build succeeds
    };
    // Pairs at and just past each bound, so a limit that is off by one shows up. The row with two
    // loops has 20,000 components in each loop: siblings are counted per parent, not per loop.
    const std::vector<Case> cases = {
        {"siblings at the bound", flat(siblings), ""},
        {"one sibling more", flat(siblings + 1),
         "The GUI description puts more than " + std::to_string(siblings) + " components in "},
        {"40,000 siblings from two loops",
         flat(20000) + "<for src='K' from='1' to='20000'><component title='D_K' x='0' y='0' w='1' h='1'/></for>",
         "The GUI description puts more than " + std::to_string(siblings)},
        {"groups of full siblings within the total", grouped(groups, siblings), ""},
        {"one group more", grouped(groups + 1, siblings),
         "The GUI description builds more than " + std::to_string(UIBuilderContext::kMaxComponents) + " components"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(Gui("count/a.xml"), "<rootnode><components x='0' y='0' w='PW' h='PH'>" + c.body +
                                          "</components></rootnode>");
        SmartComponent root("root");
        root.setSize(1200, 780);
        TestBuilder builder(&root, 0);
        const bool built = builder.BuildUI(Gui("count/a.xml"), "", false);
        // Counting stops at the first component over the total, so the counter can be one past the
        // bound and no further.
        EXPECT_LE(builder.GetContext().mComponentCount, UIBuilderContext::kMaxComponents + 1);
        if (c.error.empty())
        {
            EXPECT_TRUE(built) << builder.GetLastError();
            // What the bound allows paints (its time is measured by the builder's benchmark).
            const juce::Image image = GuiTest::PaintToImage(root);
            EXPECT_EQ(image.getWidth(), 1200);
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_THAT(builder.GetLastError(), HasSubstr(c.error));
    }
}

// A description over a bound is refused whole: the log (an error, and the standard error stream
// while the log has no file) and the editor's panel name the file and the bound. The panel was a
// blank red veil and nothing was written anywhere.
TEST_F(UIBuilderTest, ARefusedDescriptionIsNamedInTheLogAndOnTheEditorsPanel)
{
    const int siblings = UIBuilderContext::kMaxSiblingComponents;
    struct Case
    {
        const char* file;
        std::string body;   // inside the root's <components>
        std::string reason; // the bound, as the log and the panel give it
    };
    // One description breaks the sibling bound while components are being made, the other is
    // refused by its loop range before the first copy. Both must be reported in the same form.
    const std::vector<Case> cases = {
        {"siblings.xml",
         "<for src='K' from='1' to='" + std::to_string(siblings + 1) +
             "'><component title='C_K' x='0' y='0' w='1' h='1'/></for>",
         "The GUI description puts more than " + std::to_string(siblings) + " components in "},
        {"copies.xml", "<for src='Q' from='0' to='999999999'><component title='C_Q' x='0' y='0' w='1' h='1'/></for>",
         "<for>: too many copies (1000000000, at most " + std::to_string(20000) + ")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteFile(Gui(c.file), "<rootnode><components x='0' y='0' w='PW' h='PH' bg-color='ff2a2a2a'>" + c.body +
                                   "</components></rootnode>");
        SmartComponent root("root");
        root.setSize(800, 500);
        TestBuilder builder(&root, 0);
        // A precondition of the check on the error stream below: the message goes there as long as
        // the log has no file.
        ASSERT_FALSE(Velmora::CLog::GetInstance()->IsLogFileOpen());
        ::testing::internal::CaptureStderr();
        const bool built = builder.BuildUI(Gui(c.file), "", false);
        // Also ends the capture, so it comes straight after the build and before anything can
        // leave the test.
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(built);
        const std::string said = "[XML] GUI description refused, over the builder's bound: " + Gui(c.file) + " : ";
        EXPECT_EQ(builder.GetLastError().rfind(said + c.reason, 0), 0u) << builder.GetLastError();
        // Counts the lines that hold the full text. There must be exactly one, and it must be at
        // error level.
        int errors = 0;
        for (const std::string& line : mSink.Lines())
            if (line.find(said + c.reason) != std::string::npos)
            {
                ++errors;
                EXPECT_THAT(line, HasSubstr("| error  |"));
            }
        EXPECT_EQ(errors, 1);
        EXPECT_THAT(stderrText, HasSubstr(said + c.reason));

        // The panel that stands for the GUI: the veil, and the reason in light text over it.
        BaseView panel("JUCE_BASE_VIEW", nullptr, &builder, false);
        panel.setSize(800, 500);
        panel.addAndMakeVisible(root);
        const juce::Image image = GuiTest::PaintToImage(panel);
        // The same view without a builder has no reason to show. Its picture is the baseline: the
        // veil alone.
        BaseView bare("JUCE_BASE_VIEW", nullptr, nullptr, false);
        bare.setSize(800, 500);
        const juce::Image veil = GuiTest::PaintToImage(bare);
        // Counts the pixels in an area that are brighter than 0.8. This finds light text without
        // tying the test to a font or to exact glyph shapes.
        const auto lightPixels = [](const juce::Image& picture, juce::Rectangle<int> area) {
            int light = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (picture.getPixelAt(x, y).getPerceivedBrightness() > 0.8f)
                        ++light;
            return light;
        };
        const juce::Rectangle<int> heading(24, 24, 400, 28), reason(24, 60, 752, 80);
        // The empty veil has no light pixel anywhere, so those counted in the other picture come
        // from the text. The picture is checked in two bands, one for the heading and one for the
        // reason.
        EXPECT_EQ(lightPixels(veil, {0, 0, 800, 500}), 0);
        EXPECT_GT(lightPixels(image, heading), 300);
        EXPECT_GT(lightPixels(image, reason), 300);
        EXPECT_EQ(lightPixels(image, {0, 300, 800, 200}), 0) << "the text keeps to the top";
        // The panel does not own the root, which is a separate local, so the link between them is
        // undone here.
        panel.removeChildComponent(&root);
        // The last four characters, ".xml", are cut off: siblings.xml becomes
        // uibuilder_refused_siblings.png.
        juce::File file = juce::File(HALX_TEST_OUTPUT_DIR)
                              .getChildFile("uibuilder_refused_" + std::string(c.file).substr(0, std::strlen(c.file) - 4) +
                                            ".png");
        // A juce::FileOutputStream appends to a file that already exists, so an older picture has
        // to go first.
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream));
    }
}

TEST_F(UIBuilderTest, LooseValuesAreRefused)
{
    // A 1 followed by 59 zeros, far beyond the range of an int. It appears as 1e+59 in the
    // messages.
    const std::string huge = "1" + std::string(59, '0');
    struct Case
    {
        const char* what;
        std::string body;       // inside <rootnode>
        std::string error;      // part of the failure text
    };
    // Wraps the attributes into a component that would be valid otherwise, so the attributes under
    // test decide the outcome.
    const auto component = [](const std::string& attributes) {
        return "<components x='0' y='0' w='PW' h='PH'><component title='C' " + attributes +
               "/></components>";
    };
    // In floating point 1/0 gives infinity and 0/0 gives "not a number", and neither can become an
    // int. A size that is not a number has its own message, while a position uses the one for the
    // range. The rows with check-bounds='0' expect these texts and not the one about leaving the
    // parent.
    const std::vector<Case> cases = {
        {"infinite width", component("x='0' y='0' w='1/0' h='5' check-bounds='0'"),
         "Value out of range for w of component C: inf"},
        {"huge width", component("x='0' y='0' w='" + huge + "' h='5' check-bounds='0'"),
         "Value out of range for w of component C: 1e+59"},
        {"width not a number", component("x='0' y='0' w='0/0' h='5' check-bounds='0'"),
         "Size is not a number for component C"},
        {"height not a number", component("x='0' y='0' w='5' h='0/0' check-bounds='0'"),
         "Size is not a number for component C"},
        {"infinite position", component("x='1/0' y='0' w='5' h='5' check-bounds='0'"),
         "Value out of range for x of component C: inf"},
        {"position not a number", component("x='0' y='0/0' w='5' h='5' check-bounds='0'"),
         "Value out of range for y of component C: nan"},
        {"infinite resolution", "<resolutions><r name='100%' w='1/0' h='10'/></resolutions>" + component("x='0' y='0' w='5' h='5'"),
         "Value out of range for w of resolution 100%: inf"},
        {"huge resolution", "<resolutions><r name='100%' w='10' h='-" + huge + "'/></resolutions>" + component("x='0' y='0' w='5' h='5'"),
         "Value out of range for h of resolution 100%: -1e+59"},
        {"text inside a component",
         "<components x='0' y='0' w='PW' h='PH'><component title='Panel' x='0' y='0' w='5' h='5'>stray words"
         "</component></components>",
         "[XML] Text inside component Panel: stray words"},
    };
    for (const Case& c : cases)
    {
        WriteFile(Gui("loose.xml"), "<rootnode>" + c.body + "</rootnode>");
        SmartComponent root("root");
        root.setSize(100, 100);
        TestBuilder builder(&root, 0);
        EXPECT_FALSE(builder.BuildUI(Gui("loose.xml"), "", false)) << c.what;
        EXPECT_THAT(builder.GetLastError(), HasSubstr(c.error)) << c.what;
    }

    // Whole-number attributes: the text must be a number, not a word that reads as 0.
    struct Number
    {
        const char* text;
        bool accepted;
        int value;
    };
    // Blanks around the number are allowed and a fraction is cut off, so "2.5" reads as 2. Letters
    // after the digits, an exponent, an empty text and a value beyond int are refused.
    for (const Number& n : {Number{"250", true, 250}, Number{" 7 ", true, 7}, Number{"2.5", true, 2},
                            Number{"-3", true, -3}, Number{"fast", false, 0}, Number{"12ms", false, 0},
                            Number{"", false, 0}, Number{"1e3", false, 0}, Number{"99999999999", false, 0}})
    {
        GuiTest::XmlFragment node(std::string("<n time-ms='") + n.text + "'/>");
        const Velmora::XmlAttribute* attribute = node.Root()->first_attribute("time-ms");
        if (n.accepted)
            EXPECT_EQ(ReadIntegerAttribute(attribute), n.value) << n.text;
        else
            EXPECT_THROW(ReadIntegerAttribute(attribute), Velmora::CException) << n.text;
    }
    // The two older readings some widgets keep: the leading integer (a word reads as 0), and
    // std::stoi with its own messages.
    struct Lenient
    {
        const char* text;
        int leading;
        std::optional<int> within; // the leading integer within 0 to 60000
        const char* stoiError;     // null: stoi reads `leading`
    };
    const std::optional<int> none;
    // The leading integer stops at the limits of int instead of failing. The variant with a range
    // returns no value where there is no number, so "fast" gives nothing rather than 0, although 0
    // lies in the range. "60001" is one past the upper end.
    for (const Lenient& n :
         {Lenient{"250", 250, 250, nullptr}, Lenient{" 7 ", 7, 7, nullptr}, Lenient{"2.5", 2, 2, nullptr},
          Lenient{"-3", -3, none, nullptr}, Lenient{"12ms", 12, 12, nullptr}, Lenient{"60001", 60001, none, nullptr},
          Lenient{"fast", 0, none, "invalid stoi argument"}, Lenient{"", 0, none, "invalid stoi argument"},
          Lenient{"99999999999", std::numeric_limits<int>::max(), none, "stoi argument out of range"},
          Lenient{"-99999999999", std::numeric_limits<int>::min(), none, "stoi argument out of range"}})
    {
        GuiTest::XmlFragment node(std::string("<n mouse-precision='") + n.text + "'/>");
        EXPECT_EQ(ReadLeadingIntegerAttribute(node.Root()->first_attribute("mouse-precision")), n.leading) << n.text;
        EXPECT_EQ(ReadLeadingIntegerWithin(node.Root()->first_attribute("mouse-precision"), 0, 60000), n.within)
            << n.text;
        try
        {
            const int value = StoiOrThrow(n.text, "here");
            // Arriving here means that nothing was thrown, so the row must not expect an error.
            // The handler below checks the opposite, and a wrong outcome is caught either way.
            EXPECT_EQ(n.stoiError, nullptr) << n.text;
            EXPECT_EQ(value, n.leading) << n.text;
        }
        catch (const Velmora::CException& error)
        {
            ASSERT_NE(n.stoiError, nullptr) << n.text;
            EXPECT_THAT(error.what(), HasSubstr(n.stoiError)) << n.text;
            // The second argument of StoiOrThrow names the caller, and the message has to carry it
            // so that the origin of a bad value can be found.
            EXPECT_THAT(error.what(), HasSubstr("(here::")) << n.text;
        }
    }
    UIBuilderContext context;
    GuiTest::XmlFragment animation(R"(<animation time-ms="fast" nb-step="4" type="show"/>)");
    try
    {
        Animation::GetAnimationAttributes(animation.Root(), &context);
        ADD_FAILURE() << "time-ms='fast' accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute time-ms is not a number: fast"));
    }
}

// The library's own services: the look and feel, the image set and the popup font follow the
// description and its resolution.
TEST_F(UIBuilderTest, LibraryServicesApplyTheLookAndFeelAndTheResolution)
{
    // Replaces the fixture's lambdas by the real services for this one test, so the shared look
    // and feel and the image manager really change. TearDown restores the saved services.
    UIBuilderServices::Get() = UIBuilderServices::Library();
    WriteFile(Gui("laf/good.xml"), "<rootnode><lookandfeel><colour name='combobox-bg' value='ff336699'/></lookandfeel>"
                                   "<resolutions><r name='50%' w='500' h='350'/><r name='100%' w='1000' h='700'/>"
                                   "</resolutions><components x='0' y='0' w='PW' h='PH'/></rootnode>");
    WriteFile(Gui("laf/bad.xml"), "<rootnode><lookandfeel><wobble/></lookandfeel><components x='0' y='0' w='PW' "
                                  "h='PH'/></rootnode>");
    ALookAndFeel* lookAndFeel = ALookAndFeel::GetInstance();
    {
        TestBuilder builder(mRoot.get(), 0);
        ASSERT_TRUE(builder.BuildUI(Gui("laf/good.xml"), "", false)) << builder.GetLastError();
        EXPECT_EQ(lookAndFeel->findColour(juce::ComboBox::backgroundColourId), juce::Colour(0xff336699));
        // 50% against the last entry, 100%, gives a scale of 0.5. The image set takes the name of
        // the resolution and the popup font has half the height of the text font. Going back to
        // 100% must undo both.
        builder.SetResolution("50%");
        EXPECT_EQ(VelmoraImageManager::GetInstance()->GetSize(), "50%");
        EXPECT_NEAR(lookAndFeel->getPopupMenuFont().getHeight(), 0.5f * lookAndFeel->GetTextFont().getHeight(), 1e-3);
        builder.SetResolution("100%");
        EXPECT_EQ(VelmoraImageManager::GetInstance()->GetSize(), "100%");
        EXPECT_NEAR(lookAndFeel->getPopupMenuFont().getHeight(), lookAndFeel->GetTextFont().getHeight(), 1e-3);
    }
    TestBuilder builder(mRoot.get(), 0);
    EXPECT_FALSE(builder.BuildUI(Gui("laf/bad.xml"), "", false));
    EXPECT_THAT(builder.GetLastError(), HasSubstr("[XML] Invalid Node in LookAndFeel: wobble"));
    // The look and feel is a singleton and still holds the colour set above. Destroying it gives
    // later tests a new one, and lookAndFeel must not be used after this line.
    ALookAndFeel::DestroyInstance();
}

// The scale of a resolution reaches the components through the root view's state: scaled
// children and fixed layout items take their size from it.
TEST_F(UIBuilderTest, EverySizeFollowsTheResolutionScale)
{
    // The provider is shared by every view, so the old one is kept and put back at the end. The
    // replacement area of 4000 x 3000 has room for the 2000 x 1400 of the largest resolution,
    // whatever screen the test runs on.
    const auto savedArea = ViewComp::UserAreaProvider();
    ViewComp::UserAreaProvider() = [](juce::Point<int>) { return juce::Rectangle<int>(0, 0, 4000, 3000); };
    // The last resolution is the reference of the scale.
    WriteFile(Gui("scale.xml"), R"(<rootnode>
  <resolutions><r name='50%' w='500' h='350'/><r name='200%' w='2000' h='1400'/><r name='100%' w='1000' h='700'/></resolutions>
  <components x='0' y='0' w='1000' h='700' bg-color='ff202020'>
    <component title='Panel' x='0' y='0' w='1000' h='700' is-resizing='1'>
      <component title='Box' x='100' y='100' w='400' h='100' is-resizing='1' bg-color='ff404040'>
        <component title='Fix' x='0' y='0' w='100' h='100' bg-color='ffff0000'/>
        <component title='Flex' x='0' y='0' w='50' h='100' bg-color='ff00ff00'/>
      </component>
    </component>
    <component title='Badge' x='600' y='400' w='200' h='100' is-resizing='1' using-scale='1' bg-color='ff0000ff'/>
  </components>
  <actions><layout title='BoxLayout' component='Box' horizontal='1'><smartcomponent title='Fix' fixed-length='1'/><smartcomponent title='Flex'/></layout></actions>
</rootnode>)");
    // The scale is passed on through the state of this root view, so a plain SmartComponent as
    // root would not do here.
    ViewComp view("View");
    view.setSize(1000, 700);
    TestBuilder builder(&view, 0);
    ASSERT_TRUE(builder.BuildUI(Gui("scale.xml"), "", false)) << builder.GetLastError();
    struct Case
    {
        const char* resolution;
        float scale;
        juce::Rectangle<int> badge;
        int fixWidth;
    };
    // The expected values are the unscaled ones times the scale: the badge at 600, 400 with 200 x
    // 100 becomes 300, 200 with 100 x 50. Going from 50% to 200% and then to 100% shows that each
    // size is worked out anew and not from the one before.
    for (const Case& c : {Case{"50%", 0.5f, {300, 200, 100, 50}, 50}, Case{"200%", 2.0f, {1200, 800, 400, 200}, 200},
                          Case{"100%", 1.0f, {600, 400, 200, 100}, 100}})
    {
        builder.SetResolution(c.resolution);
        SmartComponent* badge = builder.FindComponent("Badge");
        SmartComponent* fix = builder.FindComponent("Fix");
        EXPECT_FLOAT_EQ(badge->GetScale(), c.scale) << c.resolution;
        EXPECT_EQ(badge->getBounds(), c.badge) << c.resolution;
        EXPECT_EQ(fix->getWidth(), c.fixWidth) << c.resolution;
        EXPECT_EQ(builder.FindComponent("Box")->getWidth(), static_cast<int>(400 * c.scale)) << c.resolution;
        const juce::Image image = GuiTest::PaintToImage(view);
        EXPECT_EQ(image.getWidth(), static_cast<int>(1000 * c.scale)) << c.resolution;
        // Bounds alone do not prove what is drawn, so the centre pixel must have the badge's blue.
        // At 50% that is 300 + 50 = 350 and 200 + 25 = 225.
        EXPECT_EQ(GuiTest::Pixel(image, c.badge.getCentreX(), c.badge.getCentreY()), 0xff0000ffu) << c.resolution;
        // Fix lies in Box, and Box in Panel at 0, 0, so adding the position of Box gives the place
        // in the picture.
        const juce::Rectangle<int> fixArea = fix->getBoundsInParent() + builder.FindComponent("Box")->getPosition();
        EXPECT_EQ(GuiTest::Pixel(image, fixArea.getCentreX(), fixArea.getCentreY()), 0xffff0000u) << c.resolution;
        // Drops the percent sign for the file name: "50%" becomes "50".
        const std::string percent = std::string(c.resolution).substr(0, std::strlen(c.resolution) - 1);
        juce::File file = juce::File(HALX_TEST_OUTPUT_DIR).getChildFile("uibuilder_scale_" + percent + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream));
    }
    ViewComp::UserAreaProvider() = savedArea;
}

} // namespace

// A host that sets a decimal-comma locale changes nothing the builder reads or writes.
TEST_F(UIBuilderTest, FractionalAttributesReadTheSameUnderADecimalCommaLocale)
{
    // Each number needs its decimal point: HALF*20 is 10 with 0.5 and would be 0 if reading
    // stopped at the point. The file covers a constant, plain attributes, an expression with a
    // loop variable (2*0.5 = 1 for B_2) and an exponent (0.125e1 = 1.25).
    WriteFile(Gui("fractions.xml"), R"(<rootnode>
  <constants><double name="HALF" value="0.5"/></constants>
  <components x="0" y="0" w="PW" h="PH">
    <component title="A" x="HALF*20" y="1.5" w="20.25" h="5" alpha-hit-test-threshold="0.25"/>
    <for src="N" from="1" to="2">
      <component title="B_N" x="N*0.5" y="10" w="5" h="5" alpha-hit-test-threshold="0.125e1"/>
    </for>
  </components>
</rootnode>
)");
    // Meant to fail: 2.5 + 999.75 = 1002.25 goes past the width of 1000, and the error text then
    // shows how the builder writes fractions.
    WriteFile(Gui("outside.xml"), R"(<rootnode><components x="0" y="0" w="PW" h="PH">
  <component title="Wide" x="2.5" y="0" w="999.75" h="5"/>
</components></rootnode>
)");
    struct Built
    {
        float thresholdA = 0.0f;
        float thresholdB = 0.0f;
        juce::Rectangle<int> boundsA;
        juce::Rectangle<int> boundsB2;
        std::string failure;
    };
    // Runs both builds from scratch and returns plain values, so the results under two locales can
    // be compared after their components are gone.
    const auto build = [this] {
        Built built;
        SmartComponent root("root");
        root.setSize(1000, 700);
        TestBuilder builder(&root, 0);
        EXPECT_TRUE(builder.BuildUI(Gui("fractions.xml"), "", false)) << builder.GetLastError();
        if (SmartComponent* a = builder.FindComponent("A"))
        {
            built.thresholdA = a->GetAlphaHitTestThreshold();
            built.boundsA = a->getBounds();
        }
        if (SmartComponent* b = builder.FindComponent("B_2"))
        {
            built.thresholdB = b->GetAlphaHitTestThreshold();
            built.boundsB2 = b->getBounds();
        }
        SmartComponent other("other");
        other.setSize(1000, 700);
        TestBuilder failing(&other, 0);
        EXPECT_FALSE(failing.BuildUI(Gui("outside.xml"), "", false));
        built.failure = failing.GetLastError();
        return built;
    };

    // The first run takes place before the locale changes and is checked against fixed numbers.
    // Otherwise two runs that were wrong in the same way would still agree.
    const Built inC = build();
    EXPECT_EQ(inC.thresholdA, 0.25f);
    EXPECT_EQ(inC.thresholdB, 1.25f);
    // Fractions are cut when they become pixels: y 1.5 gives 1 and the width 20.25 gives 20.
    EXPECT_EQ(inC.boundsA, juce::Rectangle<int>(10, 1, 20, 5));
    EXPECT_EQ(inC.boundsB2, juce::Rectangle<int>(1, 10, 5, 5));
    EXPECT_THAT(inC.failure, HasSubstr("Horizontal Bounds Failure: Wide (x:2.500000,w:999.750000)"));

    // Stays alive to the end of the test, so the whole second run, reading and error text
    // included, happens under it.
    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    const Built inDe = build();
    EXPECT_EQ(inDe.thresholdA, inC.thresholdA);
    EXPECT_EQ(inDe.thresholdB, inC.thresholdB);
    EXPECT_EQ(inDe.boundsA, inC.boundsA);
    EXPECT_EQ(inDe.boundsB2, inC.boundsB2);
    // Compares the complete text. A comma in 2.500000 or 999.750000 would show up here.
    EXPECT_EQ(inDe.failure, inC.failure);
}

