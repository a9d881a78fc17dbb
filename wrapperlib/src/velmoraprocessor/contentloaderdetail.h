#pragma once

// Small helpers shared by the content loader's source files.

#include "basictools/cexception.h"
#include "basictools/xmltools.h"

#include <cstdint>
#include <map>
#include <string>

namespace Velmora::WrapperLib::ContentLoaderDetail {

// Location of the loader's own errors.
constexpr const char* kLocation = "wrapperlib/src/velmoraprocessor/contentloader";
constexpr const char* kCategory = "description";

constexpr const char* kDontTransmit = "DONT_TRANSMIT_TO_ENGINE";
constexpr const char* kSameAsVstName = "SAME_AS_VST_NAME";

[[noreturn]] inline void Raise(const std::string& message, int line)
{
    throw CException(message, kLocation, line);
}

#define HALX_CONTENT_RAISE(message) ::Velmora::WrapperLib::ContentLoaderDetail::Raise((message), __LINE__)

inline const XmlAttribute* Attr(const XmlNode* node, const char* name)
{
    return node != nullptr ? node->first_attribute(name) : nullptr;
}

inline std::string Text(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

inline std::string NodeName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

inline bool IsNamed(const XmlNode* node, const char* name)
{
    return NodeName(node) == name;
}

// The attribute's text; "Attribute (<name>) required not defined" when it is absent.
inline std::string RequiredText(const XmlNode* node, const char* name, int line)
{
    const XmlAttribute* attribute = Attr(node, name);
    if (attribute == nullptr)
        Raise(std::string("Attribute (") + name + ") required not defined", line);
    return Text(attribute);
}

// Lenient conversions: leading blanks skipped, conversion stops at the first character that
// does not belong to the number, text without a number gives 0 (locale independent).
double ToNumber(const std::string& text);
std::int32_t ToInteger(const std::string& text);

// Strict conversions; errors read "invalid stoul argument" / "stoul argument out of range".
std::uint32_t StrictUnsigned(const std::string& text);

// Expression over the file's constants.
double Evaluate(const std::string& text, const std::map<std::string, double>& constants);

} // namespace Velmora::WrapperLib::ContentLoaderDetail
