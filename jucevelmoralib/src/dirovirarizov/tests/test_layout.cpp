/*
 * Layouts are read from XML fragments and then driven by resizing, hiding or destroying
 * components, with the resulting pixel sizes checked. The components are built into a context by
 * title first, the layout description is resolved against that context next, and the layout places
 * its items last. From then on a test acts on the components, and the layout reacts to them by
 * itself unless UpdateLayout is called directly. Bad descriptions are expected to throw while the
 * attributes are read, before a layout exists.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/layout.h"

#include <optional>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::GLClipStack;
using Velmora::JuceVelmoraLib::Layout;
using Velmora::JuceVelmoraLib::LayoutAttributes;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A layout whose item lengths a test may set.
class TestLayout : public Layout
{
public:
    using Layout::Layout;
    // mItems is indexed without a check, so the list may be shorter than the items but not longer.
    // Widths change at the next UpdateLayout, not here.
    void SetLengths(const std::vector<float>& lengths)
    {
        for (std::size_t i = 0; i < lengths.size(); ++i)
            mItems[i].mLength = lengths[i];
    }
};

// The members are declared so that mLayout is destroyed first, while the components, the XML and
// the context it was made from still exist.
class Layouts : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        mRoot.setBounds(0, 0, 1000, 500);
        mContext.mRootComponent = &mRoot;
    }
    // Components from the fragment, then the layout element (its own fragment).
    TestLayout& Make(const std::string& components, const std::string& layout, bool init = true)
    {
        mComponentsXml.emplace("<root>" + components + "</root>");
        GuiTest::BuildChildren(mRoot, mComponentsXml->Root(), mContext);
        mLayoutXml.emplace(layout);
        // Titles are looked up in mContext here, so the components must have been built before
        // this line; otherwise the description fails as naming an unknown child.
        const LayoutAttributes attributes = Layout::GetLayoutAttribute(mLayoutXml->Root(), &mContext);
        mLayout.emplace("layout", attributes);
        // Passing init as false leaves the items unplaced, so that a test can set a scale or
        // lengths before the first pass.
        if (init)
            mLayout->InitAfterAllGUILoaded();
        return *mLayout;
    }
    std::string LayoutError(const std::string& components, const std::string& layout)
    {
        try
        {
            Make(components, layout, false);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return {};
    }
    // The names must have been built by Make, as the looked-up pointer is used unchecked.
    std::vector<int> Widths(const std::vector<std::string>& names)
    {
        std::vector<int> widths;
        for (const std::string& name : names)
            widths.push_back(mContext.mComponents[name]->getWidth());
        return widths;
    }
    SmartComponent* C(const std::string& name) { return mContext.mComponents[name]; }

    SmartComponent mRoot{"root"};
    UIBuilderContext mContext;
    std::optional<GuiTest::XmlFragment> mComponentsXml;
    std::optional<GuiTest::XmlFragment> mLayoutXml;
    std::optional<TestLayout> mLayout;
};

// The widths 100, 100 and 200 add up to 400, less than the 600 of the box, which shows whether the
// box follows its items or the items follow the box.
const char* kThree = R"(<c title="box" x="0" y="0" w="600" h="100">)"
                     R"(<c title="a" x="0" y="0" w="100" h="50"/><c title="b" x="0" y="0" w="100" h="50"/>)"
                     R"(<c title="c" x="0" y="0" w="200" h="50"/></c>)";
const char* kThreeLayout = R"(<layout component="box" horizontal="1"><smartcomponent title="a"/>)"
                           R"(<smartcomponent title="b"/><smartcomponent title="c"/></layout>)";

TEST_F(Layouts, FlexibleItemsShareTheMainSize)
{
    Make(kThree, kThreeLayout);
    // Without fixed-width the box takes the sum of its items, 100 + 100 + 200 = 400, in place of
    // the 600 in its description.
    EXPECT_EQ(C("box")->getWidth(), 400);
    EXPECT_THAT(Widths({"a", "b", "c"}), ElementsAre(100, 100, 200));
    C("box")->setSize(600, 100);
    // Growing the box from 400 to 600 scales the items by 1.5, which keeps their 1:1:2 shares, and
    // c then starts at 150 + 150 = 300.
    EXPECT_THAT(Widths({"a", "b", "c"}), ElementsAre(150, 150, 300));
    EXPECT_EQ(C("c")->getX(), 300);
    EXPECT_EQ(C("a")->getHeight(), 100); // stretched across
    EXPECT_EQ(C("box")->getWidth(), 600);
}

TEST_F(Layouts, RoundingCarryKeepsTheTotal)
{
    TestLayout& layout = Make(R"(<c title="box" x="0" y="0" w="100" h="20"><c title="a" x="0" y="0" w="1" h="1"/>)"
                              R"(<c title="b" x="0" y="0" w="1" h="1"/><c title="c" x="0" y="0" w="1" h="1"/></c>)",
                              R"(<layout component="box" horizontal="1" fixed-width="1"><smartcomponent title="a"/>)"
                              R"(<smartcomponent title="b"/><smartcomponent title="c"/></layout>)");
    // Rounding alone would give 33, 33 and 33, one pixel short of 100. With the remainder carried
    // on, 33.3 gives 33 and leaves 0.3, 33.6 gives 34 and leaves -0.4, and 33.0 gives 33.
    layout.SetLengths({33.3f, 33.3f, 33.4f});
    layout.UpdateLayout(true);
    EXPECT_THAT(Widths({"a", "b", "c"}), ElementsAre(33, 34, 33));
}

TEST_F(Layouts, FixedKeepRatioAndMinimumItems)
{
    GLClipStack rootView;
    rootView.mScale = 2.0f;
    TestLayout& layout =
        Make(R"(<c title="box" x="0" y="0" w="400" h="30"><c title="fix" x="0" y="0" w="50" h="30"/>)"
             R"(<c title="ratio" x="0" y="0" w="40" h="20"/><c title="min" x="0" y="0" w="10" h="30"/></c>)",
             R"(<layout component="box" horizontal="1" fixed-width="1"><smartcomponent title="fix" fixed-length="1"/>)"
             R"(<smartcomponent title="ratio" keep-ratio="1"/><smartcomponent title="min" min-length="40"/></layout>)",
             false);
    // The scale of 2 must be known before the first placement, hence the false passed to Make. The
    // fixed length of 50 then becomes 100 pixels. The ratio item is 40 by 20, so at the box height
    // of 30 it becomes 60 wide.
    C("fix")->SetRootView(&rootView);
    // Placed before anything stretched the items across.
    layout.UpdateLayout(true);
    EXPECT_EQ(C("fix")->getWidth(), 100);
    EXPECT_EQ(C("ratio")->getWidth(), 60);
    EXPECT_EQ(C("ratio")->getHeight(), 30);
    // A length of 0 for the last item lets its min-length take over, giving 40 pixels.
    layout.SetLengths({100.0f, 60.0f, 0.0f});
    layout.UpdateLayout(true);
    EXPECT_EQ(C("min")->getWidth(), 40);
    // rootView is local to this test while the component lives on in the fixture, so the pointer
    // is taken back before rootView goes.
    C("fix")->SetRootView(nullptr);
}

TEST_F(Layouts, HidingAnItemShrinksTheLayoutComponent)
{
    Make(kThree, kThreeLayout);
    // Closing b removes its 100 pixels from the total, 400 - 100 = 300, and c moves up to where b
    // began. Opening it again restores both.
    C("b")->CloseComponent("");
    EXPECT_EQ(C("box")->getWidth(), 300);
    EXPECT_EQ(C("c")->getX(), 100);
    C("b")->OpenComponent("");
    EXPECT_EQ(C("box")->getWidth(), 400);
    EXPECT_EQ(C("c")->getX(), 200);
    // The total reaches 400 at c once in the first layout and once after b is reopened; while b is
    // closed it ends at 300.
    EXPECT_EQ(CountMessages("update width of layout 400 by adding component c"), 2);
}

TEST_F(Layouts, FrozenMainSizeRedistributesAndSurvivesAnEmptyRest)
{
    Make(kThree, R"(<layout component="box" horizontal="1" fixed-width="1"><smartcomponent title="a"/>)"
                 R"(<smartcomponent title="b"/><smartcomponent title="c"/></layout>)");
    // With fixed-width the box keeps its 600 and the items are stretched to fill it, the reverse
    // of the default.
    EXPECT_EQ(C("box")->getWidth(), 600);
    EXPECT_THAT(Widths({"a", "b", "c"}), ElementsAre(150, 150, 300));
    // The 350 pixels left beside a are shared by b and c in their former proportion of 150 to 300:
    // 116.67 and 233.33, rounded to 117 and 233, so the total stays 600.
    C("a")->setSize(250, 100);
    EXPECT_THAT(Widths({"a", "b", "c"}), ElementsAre(250, 117, 233));
    C("a")->setSize(5000, 100); // limited to the total minus one
    EXPECT_EQ(C("a")->getWidth(), 599);

    // Only one item: nothing else can give length; no division by zero.
    SmartComponent root("root2");
    root.setBounds(0, 0, 300, 300);
    UIBuilderContext context;
    GuiTest::XmlFragment parts(R"(<root><c title="solo" x="0" y="0" w="100" h="10"/></root>)");
    GuiTest::BuildChildren(root, parts.Root(), context);
    GuiTest::XmlFragment xml(R"(<layout horizontal="1" fixed-width="1"><smartcomponent title="solo"/></layout>)");
    context.mRootComponent = &root;
    Layout solo("solo-layout", Layout::GetLayoutAttribute(xml.Root(), &context));
    solo.InitAfterAllGUILoaded();
    context.mComponents["solo"]->setSize(50, 10);
    EXPECT_EQ(CountMessages("nothing redistributed"), 1);
    // Sharing by proportion divides by the length of the other items, which is zero here; an
    // unguarded division would leave infinity or NaN in the length.
    EXPECT_TRUE(std::isfinite(solo.GetItems()[0].mLength));
}

TEST_F(Layouts, ResizeEndChecksItsIndex)
{
    TestLayout& layout = Make(kThree, kThreeLayout);
    SignalSlotEntry slot;
    ASSERT_TRUE(layout.GetSlot("resize-end", slot));
    auto resizeEnd = boost::any_cast<std::function<void(int)>>(slot.mValue);
    // Three items make 0 to 2 the valid indexes. One index past the end and one negative index are
    // each logged and otherwise ignored.
    EXPECT_NO_THROW(resizeEnd(7));
    EXPECT_NO_THROW(resizeEnd(-1));
    EXPECT_EQ(CountMessages("resize-end index"), 2);
    // No item was resized before this valid call, so the box keeps its 400.
    resizeEnd(2);
    EXPECT_EQ(C("box")->getWidth(), 400);
}

TEST_F(Layouts, ItemDestroyedFirstLeavesAnInertLayout)
{
    TestLayout& layout = Make(kThree, kThreeLayout);
    // RemoveSmartChild hands over ownership, so the reset destroys b while the layout still lists
    // it. The layout must then let go of all its items and of the box, not just of b, and resizing
    // the box afterwards moves nothing.
    std::unique_ptr<SmartComponent> b = C("box")->RemoveSmartChild("b");
    b.reset();
    EXPECT_TRUE(layout.GetItems().empty());
    EXPECT_EQ(layout.GetLayoutComponent(), nullptr);
    EXPECT_NO_THROW(C("box")->setSize(800, 100));
}

TEST_F(Layouts, DescriptionErrors)
{
    const char* parts = R"(<c title="box" x="0" y="0" w="100" h="100"><c title="a" x="0" y="0" w="10" h="10"/></c>)";
    struct Case
    {
        const char* layout;
        const char* message;
    };
    // A layout without the horizontal attribute is vertical, so width limits are refused there and
    // height limits in a horizontal one. An item with keep-ratio takes its length from its size
    // across, which leaves no room for a fixed or minimum length.
    const Case cases[] = {
        {R"(<layout component="nobox"/>)", "The layout component nobox has not been found."},
        {R"(<layout tabbed-group="tabs"/>)", "The layout component tabs has not been found."},
        {R"(<layout><smartcomponent/></layout>)", "Attribute (title) required not defined"},
        {R"(<layout><smartcomponent title="zz"/></layout>)", "The layout child component zz has not been found."},
        {R"(<layout><smartcomponent title="a" fixed-width="1"/></layout>)", "Can't have items with fixed-width in a vertical layout."},
        {R"(<layout horizontal="1"><smartcomponent title="a" fixed-height="1"/></layout>)",
         "Can't have items with fixed-height in an horizontal layout."},
        {R"(<layout><smartcomponent title="a" min-width="3"/></layout>)", "Can't have items with min-width in a vertical layout."},
        {R"(<layout horizontal="1"><smartcomponent title="a" min-height="3"/></layout>)",
         "Can't have items with min-height in an horizontal layout."},
        {R"(<layout><smartcomponent title="a" keep-ratio="1" min-length="2"/></layout>)",
         "Layout item  a: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
        {R"(<layout><button title="a"/></layout>)", "[LAYOUT] Unknown node button"},
    };
    for (const Case& c : cases)
    {
        mRoot.removeAllChildren();
        SmartComponent root("root");
        root.setBounds(0, 0, 500, 500);
        // A context of its own for each case keeps titles registered by an earlier case from
        // satisfying a later lookup.
        UIBuilderContext context;
        context.mRootComponent = &root;
        GuiTest::XmlFragment components(std::string("<root>") + parts + "</root>");
        GuiTest::BuildChildren(root, components.Root(), context);
        GuiTest::XmlFragment xml(c.layout);
        try
        {
            Layout::GetLayoutAttribute(xml.Root(), &context);
            ADD_FAILURE() << c.layout;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.layout;
        }
    }
    // Ignored when hosted, unknown names and all.
    UIBuilderContext hosted;
    // The hosted check has to come before any name lookup: this context holds no components, so
    // resolving nobox or zz would throw.
    hosted.mHosted = true;
    GuiTest::XmlFragment ignored(R"(<layout ignore-if-hosted="1" component="nobox"><smartcomponent title="zz"/></layout>)");
    const LayoutAttributes attributes = Layout::GetLayoutAttribute(ignored.Root(), &hosted);
    EXPECT_EQ(attributes.mLayoutComponent, nullptr);
    EXPECT_TRUE(attributes.mItems.empty());
}

} // namespace
