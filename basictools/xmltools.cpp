#include "basictools/xmltools.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

#include <rapidxml/rapidxml_print.hpp>

namespace Velmora {

namespace {

std::string WithContext(const std::string& context, const std::string& message)
{
    return context.empty() ? message : context + ": " + message;
}

std::string ReadWholeFile(std::ifstream& file)
{
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

bool XmlTools::ParseFile(const std::string& path, XmlDocument& document, std::string& buffer, bool full)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return false;
    buffer = ReadWholeFile(file);
    file.close();
    if (buffer.empty())
        return false;
    document.clear();
    CheckNestingDepth(buffer.data());
    if (full)
        document.parse<rapidxml::parse_full>(buffer.data());
    else
        document.parse<rapidxml::parse_default>(buffer.data());
    return true;
}

namespace {

// The position after the first occurrence of the terminator at or after p, or the end.
char* SkipPast(char* p, const char* terminator)
{
    char* found = std::strstr(p, terminator);
    return found != nullptr ? found + std::strlen(terminator) : p + std::strlen(p);
}

} // namespace

void XmlTools::CheckNestingDepth(char* text, int maxDepth)
{
    int depth = 0;
    char* p = text;
    while (*p != '\0')
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (p[1] == '/')
        {
            --depth;
            p = SkipPast(p, ">");
        }
        else if (p[1] == '?')
            p = SkipPast(p, "?>");
        else if (std::strncmp(p, "<!--", 4) == 0)
            p = SkipPast(p, "-->");
        else if (std::strncmp(p, "<![CDATA[", 9) == 0)
            p = SkipPast(p, "]]>");
        else if (p[1] == '!')
        {
            // A declaration; its internal subset may hold '>' inside brackets.
            int brackets = 0;
            for (++p; *p != '\0'; ++p)
            {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']')
                    --brackets;
                else if (*p == '>' && brackets <= 0)
                    break;
            }
            if (*p != '\0')
                ++p;
        }
        else
        {
            // An element's opening tag: up to its '>' outside quotes.
            char* tagStart = p;
            char quote = '\0';
            for (++p; *p != '\0'; ++p)
            {
                if (quote != '\0')
                {
                    if (*p == quote)
                        quote = '\0';
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '>')
                    break;
            }
            if (*p == '\0')
                return;
            if (p[-1] != '/' && ++depth > maxDepth)
                throw rapidxml::parse_error("elements nested too deeply", tagStart);
            ++p;
        }
    }
}

XmlNode* XmlTools::OpenRootNode(const std::string& path, XmlDocument& document, std::string& buffer, bool full)
{
    if (!ParseFile(path, document, buffer, full))
        return nullptr;
    return document.first_node(kRootNodeName);
}

void XmlTools::RequireAttribute(const XmlAttribute* attribute, const char* location, int line,
                                const std::string& name, const std::string& context)
{
    if (attribute == nullptr)
        throw CException(WithContext(context, "Attribute (" + name + ") required not defined"), location, line);
}

void XmlTools::RequireNode(const XmlNode* node, const char* location, int line, const std::string& name,
                           const std::string& context)
{
    if (node == nullptr)
        throw CException(WithContext(context, "Node (" + name + ") required not defined "), location, line);
}

std::string XmlTools::GetRequiredAttributeValue(const XmlNode* node, const std::string& name)
{
    const XmlAttribute* attribute = node != nullptr ? node->first_attribute(name.c_str(), name.size()) : nullptr;
    if (attribute == nullptr)
        VTHROW("Attribute (" + name + ") required not defined");
    return std::string(attribute->value(), attribute->value_size());
}

std::string XmlTools::GetIdAttributeName(int kind)
{
    switch (kind)
    {
    case 0: return "item";
    case 1: return "path";
    case 2: return "id";
    case 3: return "name";
    default: VTHROW("Attribute name not defined for id " + std::to_string(kind));
    }
}

bool XmlTools::StringToBool(const std::string& value, const std::string& nodeName, const std::string& attributeName)
{
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    VTHROW("Invalid argument for attribute " + attributeName + " in node " + nodeName +
           ": required 0 or 1 instead of : " + value);
}

bool XmlTools::ReadBoolAttribute(const XmlAttribute* attribute, const std::string& nodeName)
{
    if (attribute == nullptr)
        VTHROW("Attribute empty for node " + nodeName);
    return StringToBool(std::string(attribute->value(), attribute->value_size()), nodeName,
                        std::string(attribute->name(), attribute->name_size()));
}

bool XmlTools::ReadBoolAttributeWithConstants(const XmlAttribute* attribute, const std::string& nodeName,
                                              const std::map<std::string, double>& constants)
{
    if (attribute == nullptr)
        VTHROW("Attribute empty for node " + nodeName);
    std::string value(attribute->value(), attribute->value_size());
    const auto constant = constants.find(value);
    if (constant != constants.end())
    {
        const double rounded = std::round(constant->second); // halves away from zero
        if (std::fabs(rounded) < 9.0e18)
            value = std::to_string(static_cast<long long>(rounded));
        else
        {
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text << rounded;
            value = text.str();
        }
    }
    return StringToBool(value, nodeName, std::string(attribute->name(), attribute->name_size()));
}

bool XmlTools::ReadVersionAttribute(const XmlNode* node, int& major, int& minor, int& bugfix)
{
    const std::string value = GetRequiredAttributeValue(node, "version");
    const size_t first = value.find('.');
    if (first == std::string::npos)
        VTHROW("Version without . : " + value);
    const size_t second = value.find('.', first + 1);
    if (second == std::string::npos)
        VTHROW("Version without 2 . : " + value);
    major = Stoi(value.substr(0, first));
    minor = Stoi(value.substr(first + 1, second - first - 1));
    bugfix = Stoi(value.substr(second + 1));
    return true;
}

XmlNode* XmlTools::CreateDocument(XmlDocument* document)
{
    if (document == nullptr)
        return nullptr;
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    XmlNode* root = document->allocate_node(rapidxml::node_element, kRootNodeName);
    document->append_node(root);
    return root;
}

XmlNode* XmlTools::AppendNode(XmlDocument* document, const std::string& name, XmlNode* parent)
{
    if (document == nullptr)
        return nullptr;
    const char* nameCopy = document->allocate_string(name.c_str(), name.size() + 1);
    XmlNode* node = document->allocate_node(rapidxml::node_element, nameCopy, nullptr, name.size());
    if (parent != nullptr)
        parent->append_node(node);
    return node;
}

XmlAttribute* XmlTools::AppendAttribute(XmlDocument* document, XmlNode* node, const std::string& name,
                                        const std::string& value)
{
    if (document == nullptr || node == nullptr)
        return nullptr;
    const char* nameCopy = document->allocate_string(name.c_str(), name.size() + 1);
    const char* valueCopy = document->allocate_string(value.c_str(), value.size() + 1);
    XmlAttribute* attribute = document->allocate_attribute(nameCopy, valueCopy, name.size(), value.size());
    node->append_attribute(attribute);
    return attribute;
}

bool XmlTools::SaveDocument(const std::string& path, const XmlDocument* document)
{
    if (document == nullptr)
        return false;
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open())
        return false;
    rapidxml::print(std::ostream_iterator<char>(file), *document, 0);
    file.flush();
    file.close();
    return !file.fail();
}

bool XmlTools::FileHoldsDocument(const std::string& path, const XmlDocument* document)
{
    if (document == nullptr)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    std::string text;
    text.reserve(stored.size());
    rapidxml::print(std::back_inserter(text), *document, 0);
    return text == stored;
}

XMLReader::XMLReader(const std::string& path)
{
    {
        std::ifstream probe(path);
        if (!probe.is_open())
        {
            VLOG_LOC("gui", kLogError, " File not found : ", path);
            return;
        }
    }
    mDocument = std::make_unique<XmlDocument>();
    mRootNode = XmlTools::OpenRootNode(path, *mDocument, mBuffer, false);
    if (mRootNode != nullptr)
        mValid = true;
    else
        VLOG_LOC("gui", kLogError, " Error on opening XML file : ", path);
}

XMLReader::~XMLReader() = default;

} // namespace Velmora
