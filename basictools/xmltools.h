#pragma once

#include <map>
#include <memory>
#include <string>

#include <rapidxml/rapidxml.hpp>

namespace Velmora {

using XmlDocument = rapidxml::xml_document<char>;
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// Helpers over the rapidxml DOM for the plug-in's XML files (root element "rootnode").
// Documents are parsed in place: the buffer must outlive the document.
namespace XmlTools {

constexpr const char* kRootNodeName = "rootnode";
// Deepest element nesting a file may have; deeper text is refused before it is parsed, since
// the parser recurses once per level.
constexpr int kMaxElementDepth = 256;

// Reads the file's text as it is into buffer and parses it into document (full: keep
// declaration, comments, doctype and processing instructions, check closing tags).
// False when the file cannot be opened or is empty; parse errors (and nesting deeper than
// kMaxElementDepth) are raised as rapidxml::parse_error.
bool ParseFile(const std::string& path, XmlDocument& document, std::string& buffer, bool full);

// Raises rapidxml::parse_error "elements nested too deeply" when the text (zero-terminated)
// opens more than maxDepth elements inside each other. Comments, CDATA sections, processing
// instructions, declarations and quoted attribute values are skipped; the parser reports any
// other malformation.
void CheckNestingDepth(char* text, int maxDepth = kMaxElementDepth);

// The document's first "rootnode" element, or null (file missing, empty or without one).
XmlNode* OpenRootNode(const std::string& path, XmlDocument& document, std::string& buffer, bool full);

// Raise CException (location and line given by the caller) when the item is null; a
// non-empty context is put in front of the message followed by ": ".
void RequireAttribute(const XmlAttribute* attribute, const char* location, int line, const std::string& name,
                      const std::string& context = {});
void RequireNode(const XmlNode* node, const char* location, int line, const std::string& name,
                 const std::string& context = {});

// Value of the node's first attribute of that name; CException when there is none.
std::string GetRequiredAttributeValue(const XmlNode* node, const std::string& name);

// 0 "item", 1 "path", 2 "id", 3 "name"; CException for any other kind.
std::string GetIdAttributeName(int kind);

// "0" -> false, "1" -> true; CException for anything else.
bool StringToBool(const std::string& value, const std::string& nodeName, const std::string& attributeName);
bool ReadBoolAttribute(const XmlAttribute* attribute, const std::string& nodeName);
// A value naming a constant uses the constant rounded to the nearest integer.
bool ReadBoolAttributeWithConstants(const XmlAttribute* attribute, const std::string& nodeName,
                                    const std::map<std::string, double>& constants);

// Reads the "version" attribute "major.minor.bugfix"; true (errors are raised).
bool ReadVersionAttribute(const XmlNode* node, int& major, int& minor, int& bugfix);

// Appends the declaration (version 1.0, encoding utf-8) and a "rootnode" element; returns the
// element, or null without a document.
XmlNode* CreateDocument(XmlDocument* document);
// Creates an element (name copied into the document) and appends it to parent when given.
XmlNode* AppendNode(XmlDocument* document, const std::string& name, XmlNode* parent);
// Appends an attribute (both texts copied into the document).
XmlAttribute* AppendAttribute(XmlDocument* document, XmlNode* node, const std::string& name,
                              const std::string& value);
// Prints the document into the file (emptied first, '\n' line ends, tab indents). False
// without a document or when the file cannot be written.
bool SaveDocument(const std::string& path, const XmlDocument* document);
// True when the file at path already holds exactly the text SaveDocument would write.
bool FileHoldsDocument(const std::string& path, const XmlDocument* document);

} // namespace XmlTools

// One parsed file and its root element, kept open for the reader's lifetime.
class XMLReader
{
public:
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();

    bool IsValid() const { return mValid; }
    XmlNode* GetRootNode() const { return mRootNode; }
    XmlDocument* GetDocument() const { return mDocument.get(); }

private:
    bool mValid = false;
    std::unique_ptr<XmlDocument> mDocument;
    std::string mBuffer;
    XmlNode* mRootNode = nullptr;
};

} // namespace Velmora
