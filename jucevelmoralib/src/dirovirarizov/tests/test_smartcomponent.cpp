/*
 * Builds trees of SmartComponent from short XML fragments and checks their bounds, flags, pixels,
 * signals, listener events and log lines. The fixture holds a root, a builder context with
 * constants and switches, and the parsed XML; Build adds children to the root and Child finds them
 * by title. Tests then act on the children directly, by resizing the root, painting it to an
 * image, calling slots by name or passing in mouse events. The two table tests make a new root and
 * context for each row, so that rows do not affect one another. Order matters in many checks, so
 * callbacks are recorded as strings and compared as a sequence.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <optional>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::AColour;
using Velmora::JuceVelmoraLib::GLClipStack;
using Velmora::JuceVelmoraLib::VelmoraImageManager;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The component is both the target and the origin of the event. The default position 3, 4 turns up
// again in the log lines expected by the mouse test.
juce::MouseEvent MakeEvent(juce::Component& component, float x = 3.0f, float y = 4.0f)
{
    // One time serves as event time and press time, so the event describes a single click of no
    // duration and without a drag.
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, juce::ModifierKeys(), 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &component, &component, now, {x, y}, now, 1, false);
}

// Turns each callback into a word in one list. The component argument is not recorded, so a
// listener added to two components could not tell them apart.
class RecordingListener : public ISmartComponentListener
{
public:
    // The name appears in the log lines written when a listener is added or removed.
    explicit RecordingListener(const std::string& name = "recorder") : ISmartComponentListener(name) {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { events.push_back("clicked"); }
    void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) override { events.push_back("down"); }
    void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) override { events.push_back("up"); }
    void onSmartComponentResized(SmartComponent*) override { events.push_back("resized"); }
    // The one callback whose result matters: it answers whether the component may take the
    // visibility asked for.
    bool onSmartComponentVisibilityQuery(SmartComponent*, bool visible) override
    {
        events.push_back(visible ? "query-show" : "query-hide");
        return allowVisibility;
    }
    void onSmartComponentVisibilityChanged(SmartComponent*, bool) override { events.push_back("visibility"); }
    void onSmartComponentDeleted(SmartComponent*) override { events.push_back("deleted"); }

    std::vector<std::string> events;
    // Read at each query, so a test can set it at any time before the change it wants to refuse.
    bool allowVisibility = true;
};

// A root of 400 x 300 built from an XML fragment.
class Built : public GuiTest::LoggedTest
{
protected:
    // The added root element allows several siblings in one text. Children add up in mRoot over
    // repeated calls, because nothing here removes those of an earlier build.
    void Build(const std::string& text)
    {
        // emplace destroys the fragment of a previous build, so pointers to its elements must not
        // be kept across calls.
        mXml.emplace("<root>" + text + "</root>");
        GuiTest::BuildChildren(mRoot, mXml->Root(), mContext);
    }
    // Searches the whole tree. An unknown title gives null and a log line, and the tests mostly
    // use the result unchecked, so titles must match the XML.
    SmartComponent* Child(const std::string& name) { return mRoot.FindSmartChild(name, true); }
    // The what() of the exception the build throws, or "" when it builds.
    std::string BuildError(const std::string& text)
    {
        // Only CException becomes a text; an exception of another type leaves the function and
        // fails the test.
        try
        {
            Build(text);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return {};
    }

    SmartComponent mRoot{"root"};
    UIBuilderContext mContext;
    // Empty until Build runs, since each test supplies its own text.
    std::optional<GuiTest::XmlFragment> mXml;

    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        // These numbers are the base of the arithmetic below: PW is 400 and PH is 300 for direct
        // children of the root.
        mRoot.setBounds(0, 0, 400, 300);
    }
};

TEST_F(Built, BoundsFromExpressionsOffsetsAndConstants)
{
    struct Case
    {
        const char* xml;
        // Where a row has two elements, the first one only serves as the reference for the offset
        // of the second.
        juce::Rectangle<int> bounds; // of the last element
    };
    // PW-110 gives 290 and PH/2 gives 150. FILL takes what is left after the position: 400-50=350
    // and 300-10=290. offset-x counts from the right edge of the previous sibling, 10+100+5=115,
    // and offset-y from its bottom edge, 20+50+4=74; values not given come from that sibling. An
    // explicit x replaces the offset. Fractions are cut, not rounded: 10.99 becomes 10.
    const Case cases[] = {
        {R"(<c title="a" x="10" y="20" w="100" h="50"/>)", {10, 20, 100, 50}},
        {R"(<c title="a" x="PW-110" y="0" w="100" h="PH/2"/>)", {290, 0, 100, 150}},
        {R"(<c title="a" x="50" y="10" w="FILL" h="FILL"/>)", {50, 10, 350, 290}},
        {R"(<c title="a" x="10" y="20" w="100" h="50"/><c title="b" offset-x="5"/>)", {115, 20, 100, 50}},
        {R"(<c title="a" x="10" y="20" w="100" h="50"/><c title="b" offset-y="4" h="10"/>)", {10, 74, 100, 10}},
        {R"(<c title="a" x="10" y="20" w="100" h="50"/><c title="b" offset-x="5" x="0"/>)", {0, 20, 100, 50}},
        {R"(<c title="a" x="1.9" y="2.9" w="10.5" h="10.99"/>)", {1, 2, 10, 10}},
    };
    for (const Case& c : cases)
    {
        SmartComponent root("root");
        root.setBounds(0, 0, 400, 300);
        GuiTest::XmlFragment xml(std::string("<root>") + c.xml + "</root>");
        UIBuilderContext context;
        GuiTest::BuildChildren(root, xml.Root(), context);
        // The root remembers the title of the child added last, so the same code serves rows with
        // one and with two elements.
        const SmartComponent* last = root.FindSmartChild(root.GetLastChildName(), false);
        ASSERT_NE(last, nullptr) << c.xml;
        EXPECT_EQ(last->getBounds(), c.bounds) << c.xml;
        // Nothing has been resized yet, so the bounds kept from the XML equal the current ones.
        EXPECT_EQ(last->GetXmlBounds(), c.bounds) << c.xml;
        // The build stores the parent's width in the context, where expressions read it.
        EXPECT_DOUBLE_EQ(context.mNumberConstants["PW"], 400.0);
    }
}

TEST_F(Built, BoundsFailuresAndTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // Rows run from missing attributes through bad sizes and positions to faulty drawables. The
    // parent check is exact: 250+51=301 fails against a height of 300, by one pixel. The first row
    // also compares the source position printed after the text, so it changes when that check
    // moves in its file.
    const Case cases[] = {
        {R"(<c title="a" y="0" w="1" h="1"/>)", "a: Attribute (x) required not defined(jucevelmoralib/src/dirovirarizov/smartcomponent::Line 1277)"},
        {R"(<c title="a" x="0" w="1" h="1"/>)", "a: Attribute (y) required not defined"},
        // A new component has size 0, which stands for the missing size.
        {R"(<c title="a" x="0" y="0" h="1"/>)", "Width is negative or null for component a (w=0.000000)"},
        {R"(<c title="a" x="0" y="0" w="1"/>)", "Height is negative or null for component a (h=0.000000)"},
        {R"(<c title="a" x="0" y="0" w="1" h="0"/>)", "Height is negative or null for component a (h=0.000000)"},
        {R"(<c title="a" x="0" y="0" w="-5" h="2"/>)", "Width is negative or null for component a (w=-5.000000)"},
        {R"(<c title="a" x="0" y="0" w="scale" h="scale"/>)", "a: can't use 'scale' for both w and h."},
        {R"(<c title="a" x="0" y="0" w="10" h="scale"/>)", "a: 'scale' is available only when using an image to deduce the size."},
        {R"(<c title="a" x="-1" y="0" w="10" h="10"/>)", "Position X is negative for component a (x=-1.000000)"},
        {R"(<c title="a" x="0" y="-2" w="10" h="10"/>)", "Position Y is negative for component a (y=-2.000000)"},
        {R"(<c title="a" x="350" y="0" w="100" h="10"/>)",
         "Horizontal Bounds Failure: a (x:350.000000,w:100.000000) Parent : root (w:400)\n"},
        {R"(<c title="a" x="0" y="250" w="10" h="51"/>)",
         "Vertical Bounds Failure: a (y:250.000000,h:51.000000) Parent : root (h:300)\n"},
        {R"(<c title="a" x="0" y="0" w="10" h="10"><graphics><drawable/></graphics></c>)", "Attribute (title) required not defined"},
        {R"(<c title="a" x="0" y="0" w="10" h="10"><graphics><oval title="o"/></graphics></c>)", "Unknown drawable type : oval for drawable o"},
    };
    for (const Case& c : cases)
    {
        // A new root for each row keeps whatever a failed build leaves behind away from the next
        // one.
        SmartComponent root("root");
        root.setBounds(0, 0, 400, 300);
        GuiTest::XmlFragment xml(std::string("<root>") + c.xml + "</root>");
        UIBuilderContext context;
        try
        {
            GuiTest::BuildChildren(root, xml.Root(), context);
            // Reached only when the build does not throw; without it, a row that builds would pass
            // unnoticed.
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            // A part is enough, since most rows leave out what surrounds the text they are about.
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
        }
    }
}

TEST_F(Built, BoundsCheckSwitchesAndHiding)
{
    // With the check on, the first two elements would fail: 350+100=450 is beyond the root's 400,
    // and -5 is a negative position.
    mContext.mCheckPositions = false;
    Build(R"(<c title="out" x="350" y="0" w="100" h="10"/>)"
          R"(<c title="own" x="-5" y="0" w="10" h="10"/>)"
          R"(<c title="shown" x="0" y="0" w="10" h="10" hide="0"/>)"
          R"(<c title="hidden" x="0" y="0" w="10" h="10" hide="0.5"/>)");
    EXPECT_EQ(Child("out")->getBounds(), juce::Rectangle<int>(350, 0, 100, 10));
    EXPECT_TRUE(Child("shown")->isVisible());
    // A hide value of 0.5 hides the component, so the attribute is not cut to an integer first,
    // which would give 0 and leave it visible.
    EXPECT_FALSE(Child("hidden")->isVisible());

    // The check is on again, so it is the element's own check-bounds="0" that lets 40+20=60 pass
    // in a root 50 wide.
    mContext.mCheckPositions = true;
    SmartComponent root("root");
    root.setBounds(0, 0, 50, 50);
    GuiTest::XmlFragment xml(R"(<root><c title="free" x="40" y="0" w="20" h="10" check-bounds="0"/></root>)");
    GuiTest::BuildChildren(root, xml.Root(), mContext);
    EXPECT_EQ(root.FindSmartChild("free", false)->getWidth(), 20);
}

TEST_F(Built, SizeFromTheBackgroundImage)
{
    // Width and height are 4 to 1, so a size worked out from the wrong side would be clearly off.
    GuiTest::WritePng(mDir / "wide.png", 200, 50, juce::Colours::green);
    // The attribute names a constant and the context supplies the path, because the directory is
    // known only at run time.
    mContext.mStringConstants["IMG"] = mDir / "wide.png";
    Build(R"(<c title="natural" bg-image="IMG" x="0" y="0"/>)"
          R"(<c title="scaledh" bg-image="IMG" x="0" y="0" w="100" h="scale"/>)"
          R"(<c title="scaledw" bg-image="IMG" x="0" y="0" w="scale" h="10"/>)");
    EXPECT_EQ(Child("natural")->getBounds(), juce::Rectangle<int>(0, 0, 200, 50));
    // The given side sets the factor: 100/200 of the height 50 is 25. In the next check 10/50 of
    // the width 200 is 40.
    EXPECT_EQ(Child("scaledh")->getBounds(), juce::Rectangle<int>(0, 0, 100, 25));
    EXPECT_EQ(Child("scaledw")->getBounds(), juce::Rectangle<int>(0, 0, 40, 10));
    // A text that is not a known constant is used as the image name unchanged, which is why it
    // appears in the message.
    EXPECT_THAT(BuildError(R"(<c title="none" bg-image="nowhere.png" x="0" y="0"/>)"),
                HasSubstr("Can't find background image nowhere.png for component none"));

    // The image is painted stretched over the component.
    const juce::Image image = GuiTest::PaintToImage(mRoot);
    // The three components overlap at the origin. The scaled ones end at x 100 and x 40, so at x
    // 150 only the natural one can have been painted.
    EXPECT_EQ(GuiTest::Pixel(image, 150, 20), juce::Colours::green.getARGB());
}

TEST_F(Built, PaintsBackgroundBorderOverlayAndDrawableChildren)
{
    // Child positions are relative to the panel at 10, 20. The stripe starts at 10+50=60 in the
    // image, and the dimmed child at 90, 50.
    Build(R"(<c title="panel" x="10" y="20" w="100" h="50" bg-color="ff0000" border-color="00ff00" )"
          R"(border-resize="0" border-thickness="2">)"
          R"(<graphics><drawable title="stripe" x="50" y="0" w="10" h="PH" bg-color="0000ff"/></graphics>)"
          R"(<c title="dimmed" x="80" y="30" w="20" h="20" bg-color="ffffff" fg-color="80000000"/></c>)"
          R"(<c title="round" x="200" y="100" w="100" h="100" bg-color="ff0000" rounded-corners-size="30"/>)");
    const juce::Image image = GuiTest::PaintToImage(mRoot);
    EXPECT_EQ(GuiTest::Pixel(image, 5, 5), 0u);                  // root paints nothing
    // Row 40 lies above the dimmed child, which starts at y 50, so the checks along it see only
    // panel, border and stripe. The border is 2 thick and covers x 10 and 11 on the left, 108 and
    // 109 on the right.
    EXPECT_EQ(GuiTest::Pixel(image, 11, 40), 0xFF00FF00u);       // border
    EXPECT_EQ(GuiTest::Pixel(image, 108, 40), 0xFF00FF00u);
    EXPECT_EQ(GuiTest::Pixel(image, 30, 40), 0xFFFF0000u);       // background
    EXPECT_EQ(GuiTest::Pixel(image, 65, 40), 0xFF0000FFu);       // drawable child at x 50..60
    EXPECT_EQ(GuiTest::Pixel(image, 110, 40), 0u);               // right of the panel
    const juce::Colour dimmed = image.getPixelAt(95, 60); // white under a half-black overlay
    // The overlay is black with alpha 0x80, or 128 of 255, which leaves 255-128=127 of the white.
    // The tolerance of 2 allows for rounding in the blending.
    EXPECT_NEAR(dimmed.getRed(), 127, 2);
    EXPECT_EQ(dimmed.getRed(), dimmed.getBlue());
    // The pixel is inside the component's bounds but outside the curve of the corner, so the
    // background has to follow the rounded shape.
    EXPECT_EQ(GuiTest::Pixel(image, 201, 101), 0u);              // rounded corner left out
    EXPECT_EQ(GuiTest::Pixel(image, 250, 150), 0xFFFF0000u);

    // A frozen panel without snapshot paints nothing, nor do its children.
    Child("panel")->SetFrozen(true, false);
    const juce::Image frozen = GuiTest::PaintToImage(mRoot);
    EXPECT_EQ(GuiTest::Pixel(frozen, 30, 40), 0u);
    EXPECT_EQ(GuiTest::Pixel(frozen, 95, 60), 0u);
    EXPECT_TRUE(Child("dimmed")->IsAncestorFrozen());
    // Freezing stops at the panel and its children; the sibling goes on painting.
    EXPECT_EQ(GuiTest::Pixel(frozen, 250, 150), 0xFFFF0000u);
}

TEST_F(Built, FrozenComponentShowsItsSnapshotUntilReleased)
{
    Build(R"(<c title="panel" x="0" y="0" w="40" h="40" bg-color="ff0000"/>)");
    SmartComponent* panel = Child("panel");
    // The second argument asks for a snapshot, unlike the freeze in the painting test above. The
    // refresh called on the root then serves the panel, after which none is pending.
    panel->SetFrozen(true, true);
    mRoot.RefreshFrozenSnapshot();
    EXPECT_FALSE(panel->IsSnapshotPending());
    ASSERT_TRUE(panel->GetSnapshot().isValid());
    // Changed after the snapshot was taken, so red in the next paint can come only from the
    // snapshot and blue after the release only from live painting.
    panel->SetBackgroundColour(juce::Colours::blue);
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(mRoot), 20, 20), 0xFFFF0000u);
    panel->SetFrozen(false, true);
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(mRoot), 20, 20), 0xFF0000FFu);
    // Releasing also drops the image, so a later freeze cannot show this old one.
    EXPECT_FALSE(panel->GetSnapshot().isValid());
}

TEST_F(Built, FlagsAndTextsOfTheElement)
{
    // With this set, the two if-hosted attributes below take effect: b is hidden and c is
    // disabled.
    mContext.mSlotGui = true;
    mContext.mStringConstants["TIP"] = "Cutoff";
    Build(R"(<c title="a" x="0" y="0" w="40" h="40" tooltip="TIP" url="http://127.0.0.1/" intercept-mouse="0" )"
          R"(allow-click-on-children="1" alpha-hit-test="0" alpha-hit-test-threshold=" 0.5x" dropshadow="1" )"
          R"(hover-color="20ffffff" disable-color="ff112233" should-save-bounds="0" bg-gradient="1"/>)"
          R"(<c title="b" x="0" y="0" w="40" h="40" hide-if-hosted="1" intercept-mouse="1"/>)"
          R"(<c title="c" x="0" y="0" w="40" h="40" disable-if-hosted="1"/>)");
    SmartComponent* a = Child("a");
    EXPECT_EQ(a->GetTooltip(), "Cutoff");
    EXPECT_EQ(a->GetUrl(), "http://127.0.0.1/");
    // Both variables start as the opposite of what is expected, so a call that left them alone
    // would fail the checks.
    bool self = true;
    bool children = false;
    a->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_FALSE(a->IsAlphaHitTest());
    // The attribute text has a leading space and a trailing letter; reading takes the number
    // between them and ignores the rest.
    EXPECT_FLOAT_EQ(a->GetAlphaHitTestThreshold(), 0.5f);
    ASSERT_NE(a->GetDropShadow(), nullptr);
    // The shadow works as the component's effect in JUCE, so the two pointers must be the same
    // object.
    EXPECT_EQ(a->getComponentEffect(), a->GetDropShadow());
    // Eight digits start with the alpha value, here 0x20. The six-digit colours in the painting
    // test come out fully opaque.
    EXPECT_EQ(a->GetHoverColour().getARGB(), 0x20FFFFFFu);
    EXPECT_EQ(a->GetDisabledColour().getARGB(), 0xFF112233u);
    EXPECT_FALSE(a->GetShouldSaveBounds());
    EXPECT_TRUE(a->HasBackgroundGradient());
    EXPECT_FALSE(Child("b")->isVisible());
    Child("b")->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_FALSE(Child("c")->isEnabled());
}

TEST_F(Built, ResizeRestoresRatiosWithinOnePixel)
{
    Build(R"(<c title="a" x="13" y="7" w="101" h="37"/><c title="b" x="133" y="91" w="77" h="203"/>)"
          R"(<c title="c" x="301" y="1" w="99" h="299"><c title="d" x="3" y="17" w="55" h="61"/></c>)"
          R"(<c title="fixed" x="5" y="250" w="20" h="20" is-resizing="0"/>)"
          R"(<c title="absolute" x="5" y="280" w="20" h="10" is-resizing="1" using-scale="1"/>)");
    // Keeps the bounds as built. The components fixed and absolute are left out because they do
    // not follow the ratios.
    std::map<std::string, juce::Rectangle<int>> first;
    for (const char* name : {"a", "b", "c", "d"})
        first[name] = Child(name)->getBounds();
    GLClipStack rootView;
    // Used by the component with using-scale="1": 5, 280, 20, 10 becomes 10, 560, 40, 20.
    rootView.mScale = 2.0f;
    mRoot.SetRootView(&rootView);

    // The last size is the starting size again. If each step worked from the rounded result of the
    // one before, the errors would add up, most of all after 123 x 89; a limit of one pixel per
    // value shows that they do not.
    for (const auto& size : {std::pair{997, 611}, std::pair{123, 89}, std::pair{401, 299}, std::pair{400, 300}})
        mRoot.setSize(size.first, size.second);
    for (const auto& [name, bounds] : first)
    {
        const juce::Rectangle<int> now = Child(name)->getBounds();
        EXPECT_LE(std::abs(now.getX() - bounds.getX()), 1) << name;
        EXPECT_LE(std::abs(now.getY() - bounds.getY()), 1) << name;
        EXPECT_LE(std::abs(now.getWidth() - bounds.getWidth()), 1) << name;
        EXPECT_LE(std::abs(now.getHeight() - bounds.getHeight()), 1) << name;
    }
    mRoot.setSize(800, 600);
    // Twice the starting size gives exact doubles, 13 to 26 and 101 to 202, so no tolerance is
    // needed here.
    EXPECT_EQ(Child("a")->getBounds(), juce::Rectangle<int>(26, 14, 202, 74));
    EXPECT_EQ(Child("fixed")->getBounds(), juce::Rectangle<int>(5, 250, 20, 20));
    EXPECT_EQ(Child("absolute")->getBounds(), juce::Rectangle<int>(10, 560, 40, 20));
    // rootView is a local variable while mRoot belongs to the fixture and lives longer, so the
    // pointer must be taken back before the test ends.
    mRoot.SetRootView(nullptr);
}

TEST_F(Built, ResizeSignalsAndListenersRun)
{
    Build(R"(<c title="a" x="0" y="0" w="10" h="10"/>)");
    SmartComponent* a = Child("a");
    std::vector<int> sizes;
    Slots sink;
    sink.RegisterSlotInt("Record", [&](int v) { sizes.push_back(v); });
    // Both signals feed one slot, so the list shows the order of emission: height 100 comes before
    // width 200.
    ASSERT_TRUE(SignalConnector(&mRoot, &sink).Connect("HeightChanged", "Record"));
    ASSERT_TRUE(SignalConnector(&mRoot, &sink).Connect("WidthChanged", "Record"));
    RecordingListener listener;
    mRoot.AddSmartComponentListener(&listener);
    mRoot.setSize(200, 100);
    EXPECT_THAT(sizes, ElementsAre(100, 200));
    // Width and height both change in one call, yet the listener hears of it once.
    EXPECT_THAT(listener.events, ElementsAre("resized"));
    // The width halves, 10 to 5. The height goes to a third, 10*100/300=3.33, and ends as 3.
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(0, 0, 5, 3));
}

TEST_F(Built, ColourStyleOfAnUnknownSkinFallsBackOnSlotAndPaintPaths)
{
    Build(R"(<c title="label" x="0" y="0" w="50" h="20" text="x" text-color="00ff00" text-color-style="title"/>)");
    SmartComponent* label = Child("label");
    EXPECT_EQ(label->GetTextColour().getARGB(), 0xFF00FF00u);
    SignalSlotEntry slot;
    // The slot is fetched and called by name, the way a connection would use it, instead of
    // calling a method on the component.
    ASSERT_TRUE(label->GetSlot("SetSkin", slot));
    EXPECT_NO_THROW(boost::any_cast<std::function<void(const std::string&)>>(slot.mValue)("no-such-skin"));
    EXPECT_EQ(label->GetTextColour().getARGB(), 0xFF00FF00u);
    // At least one line, because the lookup may be repeated and logged again.
    EXPECT_GE(CountMessages("Skin no-such-skin has no palette"), 1);
    EXPECT_NO_THROW(GuiTest::PaintToImage(mRoot));
    // The manager is a shared instance, so the skin chosen through the slot would otherwise carry
    // over into tests that run later.
    VelmoraImageManager::GetInstance()->SetSkin("");
}

TEST_F(Built, BuiltInSlotsAndSignals)
{
    Build(R"(<c title="a" x="0" y="0" w="50" h="20"/>)");
    SmartComponent* a = Child("a");
    SignalSlotEntry first;
    SignalSlotEntry second;
    // The signal does not exist until it is first asked for. GetSignal creates it, and the equal
    // pointers below show that the second request returns the same one.
    EXPECT_FALSE(a->HasSignal("MouseDownVoid"));
    ASSERT_TRUE(a->GetSignal("MouseDownVoid", first));
    ASSERT_TRUE(a->GetSignal("MouseDownVoid", second));
    EXPECT_EQ(boost::any_cast<SignalVoid*>(first.mValue), boost::any_cast<SignalVoid*>(second.mValue));
    // Creating on demand is not an error, so the line about a signal that has not been created
    // must not appear.
    EXPECT_TRUE(mSink.Messages().empty());

    std::vector<std::string> texts;
    Slots sink;
    sink.RegisterSlotString("Text", [&](const std::string& t) { texts.push_back(t); });
    sink.RegisterSlot("Void", std::function<void()>([&] { texts.push_back("void"); }));
    ASSERT_TRUE(SignalConnector(a, &sink).Connect("TextChanged", "Text"));
    ASSERT_TRUE(SignalConnector(a, &sink).Connect("TextChangedVoid", "Void"));
    // Looks the slot up by name on each call and derives the function type from the arguments, so
    // any_cast gets the type that was stored: call("SetHeight", 7) casts to
    // std::function<void(int)>.
    auto call = [&](const char* name, auto... args) {
        SignalSlotEntry entry;
        // A failed ASSERT returns from the lambda only, so the test goes on with its next step.
        ASSERT_TRUE(a->GetSlot(name, entry)) << name;
        using Fn = std::function<void(decltype(args)...)>;
        // A string argument is deduced as std::string, while the slot is stored with a const
        // std::string& parameter. any_cast would throw for the wrong one of the two, so strings
        // need a branch of their own.
        if constexpr (sizeof...(args) == 1 && (std::is_same_v<decltype(args), std::string> && ...))
            boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(args...);
        else
            boost::any_cast<Fn>(entry.mValue)(args...);
    };
    call("SetText", std::string("one"));
    // The same text again is no change and emits nothing, so the list below holds one entry per
    // signal.
    call("SetText", std::string("one"));
    EXPECT_THAT(texts, ElementsAre("one", "void"));

    // Called twice to see both directions: the first call hides the component, the second shows it
    // again.
    call("OpenOrCloseVoid");
    EXPECT_FALSE(a->isVisible());
    call("OpenOrCloseVoid");
    EXPECT_TRUE(a->isVisible());
    call("SetDisabled", 1);
    EXPECT_FALSE(a->isEnabled());
    call("SetDisabled", 0);
    EXPECT_TRUE(a->isEnabled());
    call("SetHeight", 7);
    call("SetWidth", 9);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(0, 0, 9, 7));
    // The colour text may start with 0x, and its first two digits are again the alpha value.
    call("SetBackgroundColor", std::string("0x400000ff"));
    EXPECT_EQ(a->GetBackgroundColour().getARGB(), 0x400000FFu);
    // first still holds the signal from above; only the result of the lookup counts here.
    EXPECT_FALSE(a->GetSlot("NoSuchSlot", first));
    EXPECT_EQ(CountMessages("this slot has not been created: NoSuchSlot"), 1);
}

TEST_F(Built, OpenCloseSignalsAndListenerVeto)
{
    Build(R"(<c title="a" x="0" y="0" w="50" h="20"/>)");
    SmartComponent* a = Child("a");
    std::vector<std::string> seen;
    Slots sink;
    // name is copied into the lambda because the loop variable ends with each pass, while seen
    // outlives the slots' use.
    for (const char* name : {"IsVisible", "IsNotVisible", "SwitchToVisible", "SwitchToNotVisible"})
        sink.RegisterSlot(name, std::function<void()>([&seen, name] { seen.push_back(name); }));
    sink.RegisterSlotInt("Changed", [&](int v) { seen.push_back("Changed" + std::to_string(v)); });
    for (const char* name : {"IsVisible", "IsNotVisible", "SwitchToVisible", "SwitchToNotVisible"})
        ASSERT_TRUE(SignalConnector(a, &sink).Connect(name, name));
    ASSERT_TRUE(SignalConnector(a, &sink).Connect("VisibilityChanged", "Changed"));

    a->CloseComponent("");
    a->CloseComponent("");
    // The first close emits three signals, the second only two. The SwitchTo signal marks a change
    // of state, while the others repeat with each request.
    EXPECT_THAT(seen, ElementsAre("IsNotVisible", "Changed0", "SwitchToNotVisible", "IsNotVisible", "Changed0"));

    seen.clear();
    RecordingListener veto;
    // Refuses the change, which separates what was asked for from what is shown.
    veto.allowVisibility = false;
    a->AddSmartComponentListener(&veto);
    a->OpenComponent("");
    EXPECT_FALSE(a->isVisible());
    // The request is kept although the component stays hidden, and the signals follow the request,
    // not the result.
    EXPECT_TRUE(a->GetRequestedVisible());
    // Only the query arrives; as nothing changed on screen, there is no visibility event after it.
    EXPECT_THAT(veto.events, ElementsAre("query-show"));
    EXPECT_THAT(seen, ElementsAre("IsVisible", "Changed1", "SwitchToVisible"));
}

TEST_F(Built, MouseHooksLogLinesAndDisabledComponents)
{
    Build(R"(<c title="Knob1" x="0" y="0" w="50" h="20"/>)");
    SmartComponent* knob = Child("Knob1");
    RecordingListener listener;
    knob->AddSmartComponentListener(&listener);
    // Adding the same listener again keeps one entry in the list but still writes a log line,
    // hence the count of two below.
    knob->AddSmartComponentListener(&listener);
    EXPECT_EQ(knob->GetListeners().size(), 1u);
    EXPECT_EQ(CountMessages("Add Listeners for widget Knob1 : recorder"), 2);
    int downs = 0;
    Slots sink;
    sink.RegisterSlot("Count", std::function<void()>([&] { ++downs; }));
    ASSERT_TRUE(SignalConnector(knob, &sink).Connect("MouseDownVoid", "Count"));

    mSink.Clear();
    knob->mouseDown(MakeEvent(*knob));
    knob->mouseUp(MakeEvent(*knob));
    // By default the click is reported on release, just before the up event.
    EXPECT_THAT(listener.events, ElementsAre("down", "clicked", "up"));
    // Each line gives the position from MakeEvent, the component's size, its parent and the
    // parent's size. ElementsAre also means that one press and release write nothing else.
    EXPECT_THAT(mSink.Messages(),
                ElementsAre("Down Component Knob1 (x:3,y:4)(w:50,h:20) Parent root (w:400,h:300) on component Knob1",
                            "Up Component Knob1 (x:3,y:4)(w:50,h:20) Parent root (w:400,h:300) on component Knob1"));

    listener.events.clear();
    knob->SetClickOnMouseDown(true);
    knob->mouseDown(MakeEvent(*knob));
    knob->mouseUp(MakeEvent(*knob));
    // With the switch set, the click moves to the press and comes before the down event; the
    // release no longer reports one.
    EXPECT_THAT(listener.events, ElementsAre("clicked", "down", "up"));

    // Disabled: signals still go, hooks and the link do not.
    listener.events.clear();
    knob->setEnabled(false);
    // Set only after disabling, so that none of the earlier clicks had a link to open.
    knob->SetUrl("http://127.0.0.1:1/never-opened");
    knob->mouseDown(MakeEvent(*knob));
    EXPECT_TRUE(listener.events.empty());
    // Two presses while enabled and one while disabled make three, so the signal does not depend
    // on the enabled state.
    EXPECT_EQ(downs, 3);

    mSink.Clear();
    knob->RemoveSmartComponentListener(&listener);
    knob->RemoveSmartComponentListener(&listener);
    // Removing a listener that is no longer there writes nothing, unlike adding one twice.
    EXPECT_THAT(mSink.Messages(), ElementsAre("Remove Listeners for widget Knob1 : recorder"));
}

TEST_F(Built, FindChildLogsOnceFromTheSearchStart)
{
    Build(R"(<c title="p" x="0" y="0" w="100" h="100"><c title="q" x="0" y="0" w="10" h="10"/></c>)"
          R"(<c title="r" x="0" y="0" w="10" h="10"/>)");
    EXPECT_EQ(mRoot.FindSmartChild("q", true)->GetName(), "q");
    // q is a child of p, one level below the root, so a search that does not descend must miss it.
    EXPECT_EQ(mRoot.FindSmartChild("q", false), nullptr);
    EXPECT_EQ(mRoot.FindSmartChild("zz", true), nullptr);
    // Each failed search writes one line that names the component it started from, not each one
    // visited on the way. The digit at the end is the recursive flag.
    EXPECT_THAT(MessagesWith("not found for component"),
                ElementsAre("Child q not found for component root - recursive search : 0",
                            "Child zz not found for component root - recursive search : 1"));
}

TEST_F(Built, DestroyedDestinationsAndListenersAreNotCalled)
{
    Build(R"(<c title="button" x="0" y="0" w="50" h="20"/><c title="target" x="0" y="30" w="50" h="20"/>)");
    SmartComponent* button = Child("button");
    ASSERT_TRUE(SignalConnector(button, Child("target")).Connect("MouseDownVoid", "CloseComponentVoid"));
    auto listener = std::make_unique<RecordingListener>("gone");
    button->AddSmartComponentListener(listener.get());
    // Destroying the listener takes it off the button's list, so no explicit removal is needed
    // first.
    listener.reset();
    EXPECT_TRUE(button->GetListeners().empty());

    RecordingListener observer;
    Child("target")->AddSmartComponentListener(&observer);
    // Removal hands ownership to the caller, so the reset below is what destroys the component and
    // sends the deleted event.
    std::unique_ptr<SmartComponent> target = mRoot.RemoveSmartChild("target");
    target.reset();
    EXPECT_THAT(observer.events, ElementsAre("deleted"));
    // The slot's component is gone by now; the press must neither call it nor leave its record
    // behind.
    button->mouseDown(MakeEvent(*button));
    EXPECT_TRUE(button->GetConnections().empty());
}

// A component whose paint fails.
class FailingPaint : public SmartComponent
{
public:
    FailingPaint() : SmartComponent("failing") {}
    // Throws out of the paint step, to show that the caller catches it and logs the component's
    // name with the what() text.
    void Paint(juce::Graphics&) override { throw std::runtime_error("no paint"); }
    void onResizedThrow() {}
};

TEST_F(Built, ExceptionsStayInsideCallbacks)
{
    FailingPaint failing;
    failing.setBounds(0, 0, 10, 10);
    // An exception that left a paint callback would pass through JUCE code that does not expect
    // it.
    EXPECT_NO_THROW(GuiTest::PaintToImage(failing));
    EXPECT_EQ(CountMessages("Exception in paint of component failing: no paint"), 1);

    // Throws only from the click callback, which by default runs on release, so the message below
    // names mouseUp.
    class ThrowingListener : public RecordingListener
    {
    public:
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { throw std::logic_error("click"); }
    } thrower;
    failing.AddSmartComponentListener(&thrower);
    EXPECT_NO_THROW(failing.mouseUp(MakeEvent(failing)));
    EXPECT_EQ(CountMessages("Exception in mouseUp of component failing: click"), 1);
}

} // namespace
