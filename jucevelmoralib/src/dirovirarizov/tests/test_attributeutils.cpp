/*
 * Checks how attribute values are read from XML: constants replaced inside text, booleans and
 * numbers resolved, styles used as a fallback and maxima enforced. Most cases call the helpers
 * directly on small parsed fragments, with constants and styles supplied by the test. The last one
 * builds a whole component through GuiTest::BuildChildren, where the same rules work together. A
 * fragment must outlive the nodes taken from it, since they belong to its document.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace {

using Velmora::CException;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;

using AttributeUtils = GuiTest::LoggedTest;

TEST_F(AttributeUtils, ResolveConstantsWalksKeysOnceInOrder)
{
    // Keys are applied in sorted order, one pass each. For "xA", key A gives "xB" and the later
    // key B turns that into "xc". Within a pass the search goes on behind the inserted text, so
    // "aSELFb" ends as "axSELFxb".
    const StringConstants constants = {{"A", "B"}, {"B", "c"}, {"COL", "ff0000"}, {"SELF", "xSELFx"}, {"ZZ", ""}};
    struct Case
    {
        const char* text;
        const char* resolved;
    };
    const Case cases[] = {
        {"A", "B"},            // exact name: its value, not resolved further
        {"xA", "xc"},          // "B" sorts after "A" and sees the inserted text
        {"0xCOL", "0xff0000"}, // inside a text
        {"SELF", "xSELFx"},    // a value holding its own key does not loop
        {"aSELFb", "axSELFxb"},
        {"plain", "plain"},
        {"ZZ-ZZ", "-"}, // an empty value deletes its key
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveConstants(c.text, constants), c.resolved) << c.text;
}

TEST_F(AttributeUtils, BooleansThatMayNameConstants)
{
    UIBuilderContext context;
    // 0.6 counts as true, so the value is not cut down to 0, while 2.0 is refused with an
    // exception. ALIAS takes two lookups: the substitution gives HALF, and the number constant
    // gives 0.6.
    context.mNumberConstants = {{"1", 0.0}, {"HALF", 0.6}, {"TWO", 2.0}, {"OFF", 0.0}};
    const StringConstants substitutions = {{"ALIAS", "HALF"}};
    GuiTest::XmlFragment xml(R"(<n one="1" half="HALF" alias="ALIAS" two="TWO" off="OFF" word="yes"/>)");
    auto read = [&](const char* name) {
        return Velmora::XmlTools::ReadBoolAttributeResolved(xml.Root()->first_attribute(name), "n", context, substitutions);
    };
    EXPECT_TRUE(read("one")); // never looked up, even with a constant named "1"
    EXPECT_TRUE(read("half"));
    EXPECT_TRUE(read("alias"));
    EXPECT_FALSE(read("off"));
    EXPECT_THROW(read("two"), CException);
    EXPECT_THROW(read("word"), CException);
    try
    {
        // first_attribute returns null for this name, so the error can name just the node, "n".
        read("missing");
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute empty for node n(basictools/xml_tools"));
    }
}

TEST_F(AttributeUtils, CopyingAnElementResolvesItsValues)
{
    GuiTest::XmlFragment xml(R"(<style a="W" b="x-W"><inner c="W"/></style>)");
    Velmora::XmlDocument* document = xml.Document();
    // With W set to 12, "x-W" becomes "x-12", and the nested element is resolved too. The null
    // parent leaves the copy detached; an empty map copies the values as they are.
    Velmora::XmlNode* resolved = CopyNodeResolvingConstants(document, "copy", nullptr, xml.Root(), {{"W", "12"}});
    Velmora::XmlNode* unchanged = CopyNodeResolvingConstants(document, "same", nullptr, xml.Root(), {});
    EXPECT_STREQ(resolved->name(), "copy");
    EXPECT_STREQ(resolved->first_attribute("a")->value(), "12");
    EXPECT_STREQ(resolved->first_attribute("b")->value(), "x-12");
    ASSERT_NE(resolved->first_node("inner"), nullptr);
    EXPECT_STREQ(resolved->first_node("inner")->first_attribute("c")->value(), "12");
    EXPECT_STREQ(unchanged->first_attribute("b")->value(), "x-W");
    EXPECT_EQ(resolved->parent(), nullptr);
}

TEST_F(AttributeUtils, StylesAndNumbersWithMaxima)
{
    GuiTest::XmlFragment styleXml(R"(<predefined-style title="big" w="100" color="red"/>)");
    GuiTest::XmlFragment node(R"(<c predefined-style="STYLE" color="blue" n="2+3" neg="-1"/>)");
    UIBuilderContext context;
    context.mPredefinedStyles["big"] = styleXml.Root();
    // The node's attribute holds STYLE, which must resolve to "big" before the style is looked up.
    context.mStringConstants["STYLE"] = "big";
    Velmora::XmlNode* style = GetPredefinedStyleNode(node.Root(), context);
    ASSERT_EQ(style, styleXml.Root());
    // The node's own value wins over the style's, and a name found in neither gives null. A null
    // node throws even though the style has the attribute.
    EXPECT_STREQ(GetNodeAttribute("color", node.Root(), style)->value(), "blue");
    EXPECT_STREQ(GetNodeAttribute("w", node.Root(), style)->value(), "100");
    EXPECT_EQ(GetNodeAttribute("h", node.Root(), style), nullptr);
    EXPECT_THROW(GetNodeAttribute("w", nullptr, style), CException);

    EXPECT_EQ(ParseAttributeWithMax("n", node.Root(), style, 9, {}, 10), 5u);
    // The maximum applies to parsed values, not to the default: 99 is returned although the limit
    // is 10.
    EXPECT_EQ(ParseAttributeWithMax("absent", node.Root(), style, 99, {}, 10), 99u);
    // -1 wraps to the largest 64-bit value, so it passes because the maximum is that same value.
    EXPECT_EQ(ParseAttributeWithMax("neg", node.Root(), style, 0, {}, ~std::uint64_t{0}), ~std::uint64_t{0});
    try
    {
        ParseAttributeWithMax("w", node.Root(), style, 0, {}, 50);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("attribute w too big: 100 (max 50)"));
    }
    GuiTest::XmlFragment unknown(R"(<c predefined-style="nothing"/>)");
    EXPECT_THROW(GetPredefinedStyleNode(unknown.Root(), context), CException);
}

TEST_F(AttributeUtils, ComponentReadsItsStyleAndGraphicsLeavesOnlyItsSize)
{
    GuiTest::XmlFragment styleXml(R"(<predefined-style title="panel" w="120" h="40" bg-color="00ff00" disable="OFF"/>)");
    UIBuilderContext context;
    context.mPredefinedStyles["panel"] = styleXml.Root();
    // Despite its name, OFF is 1 here, so disable="OFF" resolves to true and the component ends up
    // disabled.
    context.mNumberConstants["OFF"] = 1.0;
    SmartComponent root("root");
    root.setBounds(0, 0, 400, 300);
    GuiTest::XmlFragment xml(R"(<root><c title="a" predefined-style="panel" x="5" y="6">)"
                             R"(<graphics><drawable title="d" w="PW/2" bg-color="ff0000"/></graphics></c></root>)");
    // BuildChildren skips the graphics element, so the drawable has to come from reading the
    // attributes of "a".
    GuiTest::BuildChildren(root, xml.Root(), context);
    SmartComponent* a = root.FindSmartChild("a", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(5, 6, 120, 40));
    // Six hex digits carry no alpha, so the colour comes out opaque.
    EXPECT_EQ(a->GetBackgroundColour().getARGB(), 0xFF00FF00u);
    EXPECT_FALSE(a->isEnabled());
    ASSERT_EQ(a->GetDrawables().size(), 1u);
    // PW and PH keep the size of "a" after the build, so PW/2 in the drawable stands for 60.
    EXPECT_DOUBLE_EQ(context.mNumberConstants["PW"], 120.0);
    EXPECT_DOUBLE_EQ(context.mNumberConstants["PH"], 40.0);
    for (const char* gone : {"PXB", "PXE", "PYB", "PYE", "FILL"})
        EXPECT_EQ(context.mNumberConstants.count(gone), 0u) << gone;
}

} // namespace
