#pragma once

// Attribute access of the GUI description: the node's own attribute first, then its predefined
// style's; texts resolved through the string constants, numbers evaluated over the number
// constants.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

using StringConstants = std::map<std::string, std::string>;
using NumberConstants = std::map<std::string, double>;

// The constant's value when the text is exactly a constant name, else the text with every
// constant name inside it replaced by its value (keys walked once in ascending order).
std::string ResolveConstants(const std::string& text, const StringConstants& constants);

// The node's attribute of that exact name, else the style's, else null; a null node throws.
XmlAttribute* GetNodeAttribute(const std::string& name, const XmlNode* node, const XmlNode* style);

// The style named by the attribute (as written, then resolved); null for a null attribute;
// throws "Style <value> not existing" for an unknown name.
XmlNode* GetPredefinedStyleNode(const XmlAttribute* styleAttribute, const std::map<std::string, XmlNode*>& styles,
                                const StringConstants& constants);
// The node's own "predefined-style" resolved through the context.
XmlNode* GetPredefinedStyleNode(const XmlNode* node, const UIBuilderContext& context);

// The attribute resolved through the constants; a missing one raises the required-attribute
// error with the context text in front (when not empty).
std::string GetRequiredAttributeString(const std::string& name, const XmlNode* node, const XmlNode* style,
                                       const StringConstants& constants, const std::string& context);

std::string GetAttributeStringOrDefault(const std::string& name, const XmlNode* node, const XmlNode* style,
                                        const std::string& defaultValue, const StringConstants& constants);

struct OptionalNumber
{
    bool mPresent = false;
    double mValue = 0.0;
};
OptionalNumber GetOptionalNumberAttribute(const std::string& name, const XmlNode* node, const XmlNode* style,
                                          const NumberConstants& constants);

// The attribute's number, 1.0 when absent; a value above the maximum throws.
double GetAttributeNumberWithMax(const std::string& name, const XmlNode* node, const XmlNode* style,
                                 const NumberConstants& constants, double maximum);

// Largest magnitude of a number that the readers below turn into an int.
constexpr double kMaxAttributeInteger = 10000000.0;

// The value truncated toward zero to an int; CException "Value out of range for <what>: <value>"
// when it is not finite or beyond kMaxAttributeInteger.
int ToBoundedInt(double value, const std::string& what);

// The attribute's whole text as a decimal number ("250", "-3", "2.5", blanks around allowed);
// CException "Attribute <name> is not a number: <text>" for any other text ("fast", "12ms", "").
double ReadDecimalAttribute(const XmlAttribute* attribute);
// The same, truncated with ToBoundedInt.
int ReadIntegerAttribute(const XmlAttribute* attribute);
// The decimal integer the attribute's text starts with, as strtol reads it, held within the
// range of an int: "12ms" reads 12, a text without one ("fast", "") reads 0.
int ReadLeadingIntegerAttribute(const XmlAttribute* attribute);
// The same reading when the text starts with an integer within [low, high]; nothing otherwise
// (the caller keeps its default).
std::optional<int> ReadLeadingIntegerWithin(const XmlAttribute* attribute, int low, int high);
// std::stoi of the text; CException "invalid stoi argument" or "stoi argument out of range" at
// that location.
int StoiOrThrow(const std::string& text, const char* location);

// The value of a string constant of exactly that name; a missing one throws.
std::string GetConstStringAlias(const UIBuilderContext& context, const std::string& name);
// The number constant of exactly that name as a float; a missing one throws.
float GetConstFloatAlias(const UIBuilderContext& context, const std::string& name);

// The attribute as a number truncated to unsigned 64 bits, or the default when absent; a value
// above the maximum throws.
std::uint64_t ParseAttributeWithMax(const std::string& name, const XmlNode* node, const XmlNode* style,
                                    std::uint64_t defaultValue, const NumberConstants& constants, std::uint64_t maximum);

// Bounded numeric readers: the attribute evaluated over the number constants, converted to the
// target type and refused above the bound with "attribute <name> too big: <value> (max <bound>)"
// (the required forms put "<owner>: " in front). A value that is not finite is refused. The
// optional forms look on the node, then on its predefined style, and give the default when the
// attribute is absent; the required forms raise "Attribute (<name>) required not defined".
float GetBoundedFloatAttribute(const std::string& name, const XmlNode* node, const UIBuilderContext& context,
                               float bound, float defaultValue);
// Compared as unsigned: a negative value counts as too big.
int GetBoundedUIntAttribute(const std::string& name, const XmlNode* node, const UIBuilderContext& context,
                            unsigned bound, int defaultValue);
// The node only, not its style.
float GetRequiredBoundedFloatAttribute(const std::string& name, const XmlNode* node, const UIBuilderContext& context,
                                       float bound, const std::string& owner);
// The bound is checked before the value is narrowed to 8 bits.
std::uint8_t GetRequiredBoundedUInt8Attribute(const std::string& name, const XmlNode* node,
                                              const UIBuilderContext& context, std::uint8_t bound,
                                              const std::string& owner);

// A copy of source named elementName in the document (appended to parent when given), every
// attribute value passed through ResolveConstants when constants are given, children copied
// the same way.
XmlNode* CopyNodeResolvingConstants(XmlDocument* document, const std::string& elementName, XmlNode* parent,
                                    const XmlNode* source, StringConstants constants);

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV

namespace Velmora::XmlTools {

// "0" false, "1" true; otherwise the value resolved through the substitution constants names a
// number constant (rounded, then read as "0"/"1"), or the text as written is read as a boolean.
bool ReadBoolAttributeResolved(const XmlAttribute* attribute, const std::string& nodeName,
                               const JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context,
                               const std::map<std::string, std::string>& substitutions);

} // namespace Velmora::XmlTools
