/*
 * Pins down the XML template language, in which loops, conditions and arrays with replacements are
 * expanded into a sequence of node callbacks. Trace turns that sequence into one comparable
 * string, resolving constants while each callback runs because loop values exist only during their
 * loop. Tables of fragments then fix the expected expansions and the exact error texts, with a new
 * context per case so that no constants carry over. The remaining tests cover filters, number
 * constants, size and depth limits, and constant overrides.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

namespace {

using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;

using XmlPreprocess = GuiTest::LoggedTest;

// The exception's text without its "(location::Line N)" tail.
std::string MessageOf(const std::exception& error)
{
    const std::string text = error.what();
    const std::size_t line = text.rfind("::Line ");
    const std::size_t open = line == std::string::npos ? std::string::npos : text.rfind('(', line);
    return open == std::string::npos ? text : text.substr(0, open);
}

// The callback trace: each node reached as name, or name:value of its "v" attribute resolved
// through the string constants, joined by ",".
std::string Trace(const std::string& xml, UIBuilderContext& context, PreprocessFlags flags = 0,
                  const std::string& filter = {})
{
    GuiTest::XmlFragment fragment(xml);
    std::string trace;
    ExpandChildNodes(fragment.Root(), context, filter,
                     [&](const Velmora::XmlNode& node) {
                         if (!trace.empty())
                             trace += ",";
                         // The name is built with its explicit length, so it does not depend on a
                         // terminating zero.
                         trace += std::string(node.name(), node.name_size());
                         if (const auto* v = node.first_attribute("v"))
                             trace += ":" + ResolveConstants(v->value(), context.mStringConstants);
                     },
                     flags);
    return trace;
}

TEST_F(XmlPreprocess, GoldenTracesOfTheTemplateLanguage)
{
    struct Case
    {
        const char* xml;
        const char* trace;
    };
    // In an array, a second source has only a start. With PA running 5, 4, 3 and from2 at 10, PB
    // runs 8, 9, 10, so the start value pairs with the low end. Each <item> makes its own copy,
    // and PB set by the first item still holds in the second, hence "C_1 B". Group nodes are
    // reported before their expanded contents, and an <if> directly inside an array is passed on
    // unevaluated, once per copy.
    const Case cases[] = {
        {"<n/>", ""},
        {"<n><for src='I' from='1' to='3'><t v='I'/></for></n>", "t:1,t:2,t:3"},
        {"<n><for src='I' from='3' to='1'><t v='I'/></for></n>", "t:3,t:2,t:1"},
        {"<n><for src='I' from='1' to='3' inclusive='0'><t v='I'/></for></n>", "t:1,t:2"},
        {"<n><for src='I' from='2' to='2' inclusive='0'><t v='I'/></for></n>", ""},
        {"<n><for src='L' from='a' to='C'><t v='L'/></for></n>", "t:a,t:b,t:c"},
        {"<n><for src='L' from='D' to='b'><t v='L'/></for></n>", "t:D,t:C,t:B"},
        {"<n><for src='I' from='1' to='2' src2='K' from2='b' to2='c'><t v='I-K'/></for></n>", "t:1-b,t:2-c"},
        {"<n><for src='I' from='1' to='2'><for src='J' from='1' to='2'><t v='IJ'/></for></for></n>",
         "t:11,t:12,t:21,t:22"},
        {"<n><if constant='1.5'><a/></if><if constant='0.9'><b/></if><c/></n>", "a,c"},
        {"<n><if constant='ONE'><a/></if></n>", "a"},
        {"<n><array><replace src='PA' from='5' to='3' src2='PB' from2='10'/><t v='PA/PB'/></array></n>",
         "t:5/8,t:4/9,t:3/10"},
        {"<n><array><replace from='1' to='3'/><t/></array></n>", "t,t,t"},
        {"<n><array><replace/><t/></array></n>", "t"},
        {"<n><array><replace src='PA' from='a' to='c' src2='PB' from2='x'/><t v='PA PB'/></array></n>",
         "t:a x,t:b y,t:c z"},
        {"<n><array><replace src='PA' from='1' to='2'><item src='NM' dest='OSC_PA'/></replace>"
         "<t v='NM'/></array></n>",
         "t:OSC_1,t:OSC_2"},
        {"<n><array><replace src='PA' from='1' to='1'><item src='NM' dest='A_PA' src2='PB' dest2='B'/>"
         "<item src='NM' dest='C_PA'/></replace><t v='NM PB'/></array></n>",
         "t:A_1 B,t:C_1 B"},
        {"<n><array><group><replace src='PA' from='1' to='2'/><g1/></group>"
         "<group><replace src='PB' from='1' to='2'/><g2/></group></array></n>",
         "group,group,g1,g1,g2,g2"},
        {"<n><array><replace src='PA' from='1' to='2'/><if constant='0'><x/></if></array></n>", "if,if"},
        {"<n><replace src='PA' from='7' to='8'/><t v='PA'/></n>", "t:7,t:8"},
    };
    for (const Case& c : cases)
    {
        UIBuilderContext context;
        context.mNumberConstants["ONE"] = 1;
        for (const char* alias : {"PA", "PB", "NM"})
            context.mStringConstants[alias] = "";
        EXPECT_EQ(Trace(c.xml, context), c.trace) << c.xml;
        EXPECT_EQ(context.mStringConstants.count("I"), 0u) << "loop variables end with their loop: " << c.xml;
    }
}

TEST_F(XmlPreprocess, FiltersNumbersAndTheCountLine)
{
    UIBuilderContext context;
    // The filter applies inside and outside the loop alike, so neither b node is reported.
    EXPECT_EQ(Trace("<n><for src='I' from='1' to='2'><a v='I'/><b/></for><b/></n>", context, 0, "a"), "a:1,a:2");

    // With number publishing a loop value serves arithmetic attributes; without, only texts.
    GuiTest::XmlFragment fragment("<n><for src='I' from='2' to='3'><t/></for></n>");
    std::vector<double> seen;
    ExpandChildNodes(fragment.Root(), context, {},
                     [&](const Velmora::XmlNode&) { seen.push_back(context.mNumberConstants.at("I")); },
                     kPreprocessNumberConstants);
    EXPECT_EQ(seen, (std::vector<double>{2, 3}));
    EXPECT_EQ(context.mNumberConstants.count("I"), 0u);

    context.mStringConstants["IDX"] = "";
    Trace("<n><array><group><replace src='IDX' from='1' to='2'/><g1/></group>"
          "<group><replace src='IDX' from='1' to='2'/><g2/></group></array></n>",
          context);
    // The message is expected once for the whole array, although it contains two groups that each
    // run from 1 to 2.
    EXPECT_EQ(CountMessages("[XML] Array - Duplicate node 5 times."), 1);
}

TEST_F(XmlPreprocess, ErrorsReadAsWritten)
{
    struct Case
    {
        const char* label;
        const char* xml;
        PreprocessFlags flags;
        // Compared character for character, spelling and spaces included, down to the trailing
        // space in case L. Changing a message in the preprocessor means changing it here too.
        const char* message;
    };
    const Case cases[] = {
        {"A", "<n><array><replace/><t/></array></n>", kPreprocessForOnly,
         "<array> and <replace> nodes are not supported in this context. Use <for> instead."},
        {"B", "<n><replace/><for src='I' from='1' to='2'/></n>", 0, "Can't mix <for> and <replace> inside the same node"},
        {"C", "<n><if/></n>", 0, "if: Attribute (constant) required not defined"},
        {"D", "<n><if constant='2'/></n>", 0, "<if>: constant must evaluate to 0 or 1."},
        {"E", "<n><array><group/><t/></array></n>", 0,
         "Group failed in array: as soon as there is a group, we cant have different children - move it to a group "
         "wihtout replace"},
        {"F", "<n><array><replace src='IDX' from='a' to='c' src2='JDX' from2='y'/></array></n>", 0,
         "Can't use letters in array node because it would go after Z."},
        {"G", "<n><array><replace src='IDX' from='1' to='1'><item src='IDX' dest='x' src2='JDX'/></replace></array></n>",
         0, "Attribute (dest2) required not defined"},
        {"G", "<n><array><replace src='IDX'><item dest='x'/></replace></array></n>", 0,
         "Attribute (src) required not defined"},
        {"H", "<n><for from='1' to='2'/></n>", 0, "<for>: requires at least one src."},
        {"I", "<n><for src='I' from='1' to='2' src2='J' from2='1'/></n>", 0, "<for>: src2 needs from2 and to2."},
        {"J", "<n><for src='I' from='1' to='3' src2='J' from2='1' to2='4'/></n>", 0,
         "<for>: All src must have the same number of values (4 values for J conflicts with 3 for previous srcs."},
        {"K1", "<n><for src='Q' from='1' to='2'><for src='Q' from='1' to='2'/></for></n>", 0,
         "<for>: constant Q must not exist !!"},
        {"K2", "<n><for src='NUM' from='1' to='2'/></n>", kPreprocessNumberConstants,
         "<for>: constant NUM must not exist !"},
        {"L", "<n><for src='X' from='1' to='2'/></n>", 0,
         "Conflict in constant names in <for> node (one is a substring of the other): X vs IDX "},
    };
    for (const Case& c : cases)
    {
        UIBuilderContext context;
        // X in case L clashes because it is contained in IDX. IDX and JDX also serve as the
        // replacement names of the array cases.
        context.mStringConstants = {{"IDX", ""}, {"JDX", ""}, {"INDEX", "0"}};
        context.mNumberConstants["NUM"] = 1;
        try
        {
            Trace(c.xml, context, c.flags);
            ADD_FAILURE() << c.label << " did not fail";
        }
        catch (const Velmora::CException& error)
        {
            EXPECT_EQ(MessageOf(error), c.message) << c.label;
        }
    }
}

TEST_F(XmlPreprocess, RangesAndNestingAreLimited)
{
    UIBuilderContext context;
    // The limit has to reject the range itself; both ends fit a 32-bit integer, so number parsing
    // alone would not stop it.
    EXPECT_THROW(Trace("<n><for src='I' from='1' to='100000000'><t/></for></n>", context), Velmora::CException);
    context.mStringConstants["IDX"] = "";
    EXPECT_THROW(Trace("<n><array><replace src='IDX' from='0' to='2000000000'/><t/></array></n>", context),
                 Velmora::CException);

    std::string nested;
    // Each condition is 1, so expansion has to descend through all the levels; a 0 would cut the
    // tree off before the limit is reached.
    for (int i = 0; i < 200; ++i)
        nested += "<if constant='1'>";
    nested += "<t/>";
    for (int i = 0; i < 200; ++i)
        nested += "</if>";
    UIBuilderContext deep;
    try
    {
        Trace("<n>" + nested + "</n>", deep);
        ADD_FAILURE() << "deep nesting accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(MessageOf(error), HasSubstr("nested too deeply"));
    }
    // The depth counter must return to 0 even when the expansion ends in an exception, or the
    // context would start its next expansion with part of the limit used up.
    EXPECT_EQ(deep.mExpansionDepth, 0);
}

TEST_F(XmlPreprocess, OverrideConstantsSeesEarlierOverrides)
{
    std::map<std::string, std::string> target{{"A", "0"}, {"B", "0"}};
    // B is overridden with the text A, which is resolved against the target after A has become x.
    // Without that order B would end up as 0.
    OverrideConstants({{"A", "x"}, {"B", "A"}}, target);
    EXPECT_EQ(target.at("A"), "x");
    EXPECT_EQ(target.at("B"), "x");
    try
    {
        // Overriding can only replace constants the target already has; an unknown name is an
        // error, not a new entry.
        OverrideConstants({{"C", "1"}}, target);
        ADD_FAILURE();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_EQ(MessageOf(error), "Constants C has not be defined in constants");
    }
}

} // namespace
