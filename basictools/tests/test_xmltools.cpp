/*
 * Exercises the XML helpers built on rapidxml: parsing files into a document, reading required,
 * boolean and version attributes, building and saving documents, and the reader class on top. Most
 * tests write a small file or build nodes in memory, call one helper and compare the result or the
 * exact exception text. ExceptionText turns a throw into a string, and MessageOf cuts off the
 * source location where it would depend on a line number. Documents and their text buffers are
 * passed as a pair and reused between parses.
 */
#include "testutil.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"

#include <gmock/gmock.h>

using namespace BtTest;
using namespace Velmora;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Returns a marker when nothing is thrown, so a missing exception shows up as a readable text
// mismatch and success can be checked with the same comparison.
std::string ExceptionText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "<no exception>";
}

// Message part of a CException text (before the location).
std::string MessageOf(const std::string& text)
{
    const size_t open = text.rfind('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

// Adds a scratch folder to the logger fixture. The reader test needs its recording sink, the
// others mainly the folder.
class XmlToolsTest : public LoggerTest
{
protected:
    TempDir mDir;
};

} // namespace

TEST(CExceptionText, ComposedFromMessageLocationAndLine)
{
    EXPECT_STREQ(CException("Attribute (id) required not defined", "basictools/xml_tools", 187).what(),
                 "Attribute (id) required not defined(basictools/xml_tools::Line 187)");
    EXPECT_STREQ(CException("m", "loc", -5).what(), "m(loc::Line -5)");
    // Paths relative to a build folder read as repository paths.
    EXPECT_STREQ(CException("m", "../basictools/x.cpp", 2).what(), "m(basictools/x.cpp::Line 2)");
    // Leading ./ and ../ parts are dropped, so the text is the same whichever build folder the
    // compiler was started in.
    EXPECT_STREQ(CException("m", "./../ziptool/src/zipfile.cpp", 3).what(), "m(ziptool/src/zipfile.cpp::Line 3)");
    EXPECT_STREQ(CException("", std::string("Velmora::X::Y"), 0).what(), "(Velmora::X::Y::Line 0)");
    const CException original("copy me", "here", 1);
    const CException copy = original;
    EXPECT_STREQ(copy.what(), original.what());
    // Must stay directly above the VTHROW line, since the expected number is this line plus one.
    const int line = __LINE__ + 1;
    const std::string text = ExceptionText([] { VTHROW("thrown"); });
    EXPECT_EQ(text, "thrown(basictools/tests/test_xmltools.cpp::Line " + std::to_string(line) + ")");
}

TEST_F(XmlToolsTest, ParseFileKeepsLineBreaks)
{
    WriteFile(mDir / "gui.xml", "<rootnode>\n<knob\ntitle=\"a\"\r\n  id=\"k1\"/>\n<text>one\ntwo</text>\n</rootnode>\n");
    XmlDocument document;
    // rapidxml parses in place, and its nodes point into the text, so the buffer has to live as
    // long as the nodes are used.
    std::string buffer;
    XmlNode* root = XmlTools::OpenRootNode(mDir / "gui.xml", document, buffer, false);
    ASSERT_NE(root, nullptr);
    XmlNode* knob = root->first_node("knob");
    ASSERT_NE(knob, nullptr);
    // Only a line break separates knob from title in the file. If breaks were removed while
    // reading, the two would merge into one element name.
    EXPECT_EQ(root->first_node("knobtitle"), nullptr);
    EXPECT_STREQ(knob->first_attribute("title")->value(), "a");
    EXPECT_STREQ(knob->first_attribute("id")->value(), "k1");
    EXPECT_STREQ(root->first_node("text")->value(), "one\ntwo");
}

TEST_F(XmlToolsTest, ParseFileEmptyWhitespaceMissingAndErrors)
{
    XmlDocument document;
    std::string buffer;
    // An empty file and a missing file give the same result, false, without a throw. A file of
    // blanks parses successfully but has no root node.
    WriteFile(mDir / "empty.xml", "");
    EXPECT_FALSE(XmlTools::ParseFile(mDir / "empty.xml", document, buffer, false));
    EXPECT_FALSE(XmlTools::ParseFile(mDir / "missing.xml", document, buffer, false));

    WriteFile(mDir / "blank.xml", " \n\t\n");
    EXPECT_TRUE(XmlTools::ParseFile(mDir / "blank.xml", document, buffer, false));
    EXPECT_EQ(XmlTools::OpenRootNode(mDir / "blank.xml", document, buffer, false), nullptr);

    WriteFile(mDir / "bad.xml", "garbage");
    // The text is that of the rapidxml parse error, without a location appended.
    EXPECT_EQ(ExceptionText([&] { XmlTools::ParseFile(mDir / "bad.xml", document, buffer, false); }), "expected <");

    // The three leading bytes are a UTF-8 byte order mark, which must be skipped and not be taken
    // for text before the root.
    WriteFile(mDir / "bom.xml", "\xEF\xBB\xBF<rootnode a=\"1\"/>");
    ASSERT_NE(XmlTools::OpenRootNode(mDir / "bom.xml", document, buffer, false), nullptr);

    WriteFile(mDir / "other.xml", "<notroot/>");
    // A root element with another name is reported as a null pointer, not as an exception.
    EXPECT_EQ(XmlTools::OpenRootNode(mDir / "other.xml", document, buffer, false), nullptr);
}

TEST_F(XmlToolsTest, FullParseKeepsDeclarationAndChecksClosingTags)
{
    WriteFile(mDir / "doc.xml", "<?xml version=\"1.0\"?>\n<!-- note -->\n<rootnode><a></a></rootnode>");
    XmlDocument document;
    std::string buffer;
    // The last argument selects the full parse, which keeps the declaration and comments and
    // checks closing tags. With false, both nodes are left out and the first node is the root
    // element.
    ASSERT_TRUE(XmlTools::ParseFile(mDir / "doc.xml", document, buffer, true));
    EXPECT_EQ(document.first_node()->type(), rapidxml::node_declaration);
    EXPECT_EQ(document.first_node()->next_sibling()->type(), rapidxml::node_comment);
    // The same document is parsed into again. Finding an element first also shows that the nodes
    // of the previous parse are gone.
    ASSERT_TRUE(XmlTools::ParseFile(mDir / "doc.xml", document, buffer, false));
    EXPECT_EQ(document.first_node()->type(), rapidxml::node_element);

    WriteFile(mDir / "mismatch.xml", "<rootnode><a></b></rootnode>");
    // The quick parse accepts </b> as the end of <a>, so a mismatched file is found only by the
    // full parse.
    EXPECT_NO_THROW(XmlTools::ParseFile(mDir / "mismatch.xml", document, buffer, false));
    EXPECT_EQ(ExceptionText([&] { XmlTools::ParseFile(mDir / "mismatch.xml", document, buffer, true); }),
              "invalid closing tag name");
}

TEST_F(XmlToolsTest, RequiredItemsAndIdNames)
{
    XmlDocument present;
    XmlNode* holder = XmlTools::AppendNode(&present, "n", nullptr);
    // Present items must pass without effect; the null pointers below stand for a lookup that
    // found nothing.
    EXPECT_NO_THROW(XmlTools::RequireAttribute(XmlTools::AppendAttribute(&present, holder, "id", "1"), "loc", 1, "id"));
    EXPECT_NO_THROW(XmlTools::RequireNode(holder, "loc", 1, "n"));
    EXPECT_EQ(ExceptionText([] { XmlTools::RequireAttribute(nullptr, "here/file", 12, "id"); }),
              "Attribute (id) required not defined(here/file::Line 12)");
    // The optional last argument is put in front of the message, followed by a colon and a blank.
    EXPECT_EQ(ExceptionText([] { XmlTools::RequireAttribute(nullptr, "f", 3, "id", "param knob"); }),
              "param knob: Attribute (id) required not defined(f::Line 3)");
    // The node message has a blank before the location bracket and the attribute message has none.
    // The texts are compared exactly, so the difference has to be kept.
    EXPECT_EQ(ExceptionText([] { XmlTools::RequireNode(nullptr, "f", 4, "block"); }),
              "Node (block) required not defined (f::Line 4)");
    EXPECT_EQ(ExceptionText([] { XmlTools::RequireNode(nullptr, "f", 5, "block", "ctx"); }),
              "ctx: Node (block) required not defined (f::Line 5)");

    XmlDocument document;
    XmlNode* node = XmlTools::AppendNode(&document, "param", nullptr);
    XmlTools::AppendAttribute(&document, node, "name", "Cutoff");
    // A second attribute of the same name is allowed in the document, and the lookup must return
    // the first, Cutoff.
    XmlTools::AppendAttribute(&document, node, "name", "Second");
    XmlTools::AppendAttribute(&document, node, "empty", "");
    XmlTools::AppendAttribute(&document, node, "namex", "prefix only");
    EXPECT_EQ(XmlTools::GetRequiredAttributeValue(node, "name"), "Cutoff");
    // An empty value counts as present; only a missing attribute throws.
    EXPECT_EQ(XmlTools::GetRequiredAttributeValue(node, "empty"), "");
    // nam is a prefix of name and namex, so a comparison by prefix would wrongly find one. The
    // location names the helper's own source file, not the caller's.
    const std::string missing = ExceptionText([&] { XmlTools::GetRequiredAttributeValue(node, "nam"); });
    EXPECT_THAT(missing, StartsWith("Attribute (nam) required not defined(basictools/xmltools.cpp::Line "));

    EXPECT_EQ(XmlTools::GetIdAttributeName(0), "item");
    EXPECT_EQ(XmlTools::GetIdAttributeName(1), "path");
    EXPECT_EQ(XmlTools::GetIdAttributeName(2), "id");
    EXPECT_EQ(XmlTools::GetIdAttributeName(3), "name");
    // Ids run from 0 to 3, and a number on either side of that range throws instead of returning
    // an empty name.
    EXPECT_EQ(MessageOf(ExceptionText([] { XmlTools::GetIdAttributeName(4); })), "Attribute name not defined for id 4");
    EXPECT_EQ(MessageOf(ExceptionText([] { XmlTools::GetIdAttributeName(-1); })), "Attribute name not defined for id -1");
}

TEST_F(XmlToolsTest, BooleanAttributes)
{
    EXPECT_FALSE(XmlTools::StringToBool("0", "n", "a"));
    EXPECT_TRUE(XmlTools::StringToBool("1", "n", "a"));
    // Exactly "0" and "1" are accepted: no trimming, no words, no leading zeros. The offending
    // value ends the message, so for the empty string the text stops after the colon and blank.
    for (const char* bad : {"00", "1 ", " 1", "", "true", "2"})
        EXPECT_EQ(MessageOf(ExceptionText([&] { XmlTools::StringToBool(bad, "knob", "visible"); })),
                  std::string("Invalid argument for attribute visible in node knob: required 0 or 1 instead of : ") + bad)
            << bad;

    XmlDocument document;
    XmlNode* node = XmlTools::AppendNode(&document, "knob", nullptr);
    XmlAttribute* one = XmlTools::AppendAttribute(&document, node, "visible", "1");
    EXPECT_TRUE(XmlTools::ReadBoolAttribute(one, "knob"));
    EXPECT_EQ(MessageOf(ExceptionText([] { XmlTools::ReadBoolAttribute(nullptr, "knob"); })),
              "Attribute empty for node knob");

    // A constant is rounded to the nearest whole number before the 0 or 1 check: 0.5 becomes 1 and
    // true, -0.4 becomes 0 and false, while 2.0 stays 2 and is refused.
    const std::map<std::string, double> constants = {{"HALF", 0.5}, {"NEG", -0.4}, {"TWO", 2.0}, {"ZERO", 0.0}};
    // Each call appends another flag attribute to the same node. The returned pointer is used
    // directly, so the earlier ones do not disturb the result.
    auto withValue = [&](const char* value) { return XmlTools::AppendAttribute(&document, node, "flag", value); };
    EXPECT_TRUE(XmlTools::ReadBoolAttributeWithConstants(withValue("HALF"), "knob", constants));
    EXPECT_FALSE(XmlTools::ReadBoolAttributeWithConstants(withValue("NEG"), "knob", constants));
    EXPECT_FALSE(XmlTools::ReadBoolAttributeWithConstants(withValue("ZERO"), "knob", constants));
    // A value that is no constant name is still read as a literal.
    EXPECT_TRUE(XmlTools::ReadBoolAttributeWithConstants(withValue("1"), "knob", constants));
    EXPECT_EQ(MessageOf(ExceptionText([&] { XmlTools::ReadBoolAttributeWithConstants(withValue("TWO"), "knob", constants); })),
              "Invalid argument for attribute flag in node knob: required 0 or 1 instead of : 2");
    EXPECT_EQ(MessageOf(ExceptionText([&] { XmlTools::ReadBoolAttributeWithConstants(nullptr, "knob", constants); })),
              "Attribute empty for node knob");
}

TEST_F(XmlToolsTest, VersionAttribute)
{
    XmlDocument document;
    // A null version builds the node without the attribute, which differs from an empty version
    // text.
    auto nodeWith = [&](const char* version) {
        XmlNode* node = XmlTools::AppendNode(&document, "rootnode", nullptr);
        if (version != nullptr)
            XmlTools::AppendAttribute(&document, node, "version", version);
        return node;
    };
    int major = -1, minor = -1, bugfix = -1;
    // Three parts are read and the fourth is ignored without an error.
    EXPECT_TRUE(XmlTools::ReadVersionAttribute(nodeWith("1.2.3.4"), major, minor, bugfix));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(bugfix, 3);
    // Each part follows the rules of Stoi: the blank before 10 is skipped and the text after 7 is
    // dropped.
    EXPECT_TRUE(XmlTools::ReadVersionAttribute(nodeWith(" 3. 10.7beta"), major, minor, bugfix));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 10);
    EXPECT_EQ(bugfix, 7);

    // At least two dots are required, and the message tells whether the first or the second one is
    // missing.
    EXPECT_EQ(MessageOf(ExceptionText([&] { XmlTools::ReadVersionAttribute(nodeWith("12"), major, minor, bugfix); })),
              "Version without . : 12");
    EXPECT_EQ(MessageOf(ExceptionText([&] { XmlTools::ReadVersionAttribute(nodeWith("1.2"), major, minor, bugfix); })),
              "Version without 2 . : 1.2");
    EXPECT_EQ(MessageOf(ExceptionText([&] { XmlTools::ReadVersionAttribute(nodeWith(nullptr), major, minor, bugfix); })),
              "Attribute (version) required not defined");
    EXPECT_THROW(XmlTools::ReadVersionAttribute(nodeWith("a.b.c"), major, minor, bugfix), std::invalid_argument);
    // Conversion errors pass through unchanged and have no location, so the text is compared
    // without MessageOf.
    EXPECT_EQ(ExceptionText([&] { XmlTools::ReadVersionAttribute(nodeWith("a.b.c"), major, minor, bugfix); }),
              "invalid stoi argument");
    EXPECT_EQ(ExceptionText([&] { XmlTools::ReadVersionAttribute(nodeWith("1.99999999999.0"), major, minor, bugfix); }),
              "stoi argument out of range");
}

TEST_F(XmlToolsTest, CreateAndSaveDocument)
{
    // A null document is answered with null or false instead of a crash.
    EXPECT_EQ(XmlTools::CreateDocument(nullptr), nullptr);
    EXPECT_FALSE(XmlTools::SaveDocument(mDir / "x.xml", nullptr));

    XmlDocument document;
    XmlNode* root = XmlTools::CreateDocument(&document);
    ASSERT_NE(root, nullptr);
    // rapidxml itself stores just the pointer to a name. Changing the string after the call shows
    // that AppendNode made its own copy; without it the saved element would not be called preset.
    std::string name = "preset";
    XmlNode* child = XmlTools::AppendNode(&document, name, root);
    name = "overwritten"; // names are copied into the document
    XmlTools::AppendAttribute(&document, child, "id", "a&b");
    XmlTools::AppendNode(&document, "empty", child);
    // The old content is longer than the new, so a save that did not truncate would leave its tail
    // behind.
    WriteFile(mDir / "out.xml", "previous content that is longer than the new document........................");
    ASSERT_TRUE(XmlTools::SaveDocument(mDir / "out.xml", &document));
    // Fixes the layout as well: declaration first, one tab per level, a childless element closed
    // in place, & escaped, and an extra line break at the end.
    EXPECT_EQ(ReadFile(mDir / "out.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                          "<rootnode>\n"
                                          "\t<preset id=\"a&amp;b\">\n"
                                          "\t\t<empty/>\n"
                                          "\t</preset>\n"
                                          "</rootnode>\n\n");

    XmlDocument reread;
    std::string buffer;
    XmlNode* again = XmlTools::OpenRootNode(mDir / "out.xml", reread, buffer, false);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->first_node("preset")->first_attribute("id")->value(), "a&b");

    // Saving does not create missing folders.
    EXPECT_FALSE(XmlTools::SaveDocument(mDir / "no/such/dir/out.xml", &document));
    // /dev/full can be opened on Linux but refuses written data for lack of space, so the failure
    // appears only when writing or flushing, not on opening.
    EXPECT_FALSE(XmlTools::SaveDocument("/dev/full", &document)); // write error is reported
}

TEST_F(XmlToolsTest, ReaderStatesAndLogLines)
{
    WriteFile(mDir / "ok.xml", "<rootnode><a/></rootnode>");
    WriteFile(mDir / "blank.xml", "   ");
    XMLReader ok(mDir / "ok.xml");
    EXPECT_TRUE(ok.IsValid());
    ASSERT_NE(ok.GetRootNode(), nullptr);
    EXPECT_NE(ok.GetRootNode()->first_node("a"), nullptr);

    // A missing or blank file does not throw from the constructor. The object stays usable,
    // IsValid returns false and one error is logged, with a different text for each case.
    XMLReader missing(mDir / "missing.xml");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetRootNode(), nullptr);
    XMLReader blank(mDir / "blank.xml");
    EXPECT_FALSE(blank.IsValid());

    const auto messages = mSink.Messages();
    // The good file must log nothing, so entry 0 belongs to the missing file and entry 1 to the
    // blank one.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[0], ::testing::MatchesRegex("xmltools\\.cpp:[0-9]+ \\[ Velmora::XMLReader::XMLReader \\]  "
                                                     "File not found : .*/missing\\.xml"));
    EXPECT_THAT(messages[1], ::testing::MatchesRegex("xmltools\\.cpp:[0-9]+ \\[ Velmora::XMLReader::XMLReader \\]  "
                                                     "Error on opening XML file : .*/blank\\.xml"));
    EXPECT_THAT(mSink.Lines()[0], HasSubstr("| gui             | error  | "));

    WriteFile(mDir / "broken.xml", "<rootnode><a></rootnode");
    // Malformed XML is different from a missing root: the parse error leaves the constructor and
    // no reader object exists.
    EXPECT_THROW(XMLReader broken(mDir / "broken.xml"), std::exception);
}

TEST_F(XmlToolsTest, DeepNestingIsRefusedBeforeParsing)
{
    // Writes depth opening tags and the same number of closing ones. The closing tag is fixed, so
    // open must be a start tag of e, with or without attributes.
    const auto nested = [](int depth, const std::string& open) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    // 50,000 levels (350 KB) would exhaust the stack of a recursive parse.
    WriteFile(mDir / "deep.xml", "<rootnode>" + nested(50000, "<e>") + "</rootnode>");
    XmlDocument document;
    std::string buffer;
    // The depth error must come from a check made ahead of the recursive parser.
    EXPECT_EQ(ExceptionText([&] { XmlTools::ParseFile(mDir / "deep.xml", document, buffer, false); }),
              "elements nested too deeply");

    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };
    // The rootnode element counts as a level: bound - 1 elements inside it reach exactly the bound
    // and pass, while bound elements make bound + 1 levels and are refused.
    const int bound = XmlTools::kMaxElementDepth;
    const std::vector<Case> cases = {
        {"at the bound", "<rootnode>" + nested(bound - 1, "<e>") + "</rootnode>", true},
        {"one past the bound", "<rootnode>" + nested(bound, "<e>") + "</rootnode>", false},
        {"empty elements do not nest", "<rootnode>" + [] {
                                               // Five thousand siblings stay at the same level, so
                                               // a counter that forgot to step back after /> would
                                               // refuse this text.
                                               std::string s;
                                               for (int i = 0; i < 5000; ++i)
                                                   s += "<e a='1'/>";
                                               return s;
                                           }() + "</rootnode>",
         true},
        {"quoted '>' and '/>' are attribute text", "<rootnode>" + nested(bound - 1, "<e a='/>' b=\"x>\">") + "</rootnode>",
         true},
        {"comments, CDATA and declarations hold no elements",
         "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY x 'y'>]><rootnode><!-- <e><e> --><![CDATA[<e><e>]]>" +
             nested(bound - 1, "<e>") + "</rootnode>",
         true},
    };
    for (const Case& c : cases)
    {
        WriteFile(mDir / "case.xml", c.text);
        // Uses the full parse, so an accepted case must have matching closing tags as well as a
        // permitted depth. The four <e> tags inside the comment and CDATA would push the last case
        // past the bound if they were counted.
        const std::string error = ExceptionText([&] { XmlTools::ParseFile(mDir / "case.xml", document, buffer, true); });
        if (c.accepted)
            EXPECT_EQ(error, "<no exception>") << c.what;
        else
            EXPECT_EQ(error, "elements nested too deeply") << c.what;
    }
}
