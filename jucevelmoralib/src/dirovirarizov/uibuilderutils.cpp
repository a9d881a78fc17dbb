#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

int ToBoundedInt(double value, const std::string& what)
{
    if (!std::isfinite(value) || std::fabs(value) > kMaxAttributeInteger)
    {
        char text[64];
        Velmora::SnprintfC(text, sizeof(text), "%g", value);
        VTHROW("Value out of range for " + what + ": " + (std::isnan(value) ? "nan" : text));
    }
    return static_cast<int>(value);
}

double ReadDecimalAttribute(const XmlAttribute* attribute)
{
    const std::string name(attribute->name(), attribute->name_size());
    const std::string text(attribute->value(), attribute->value_size());
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    double value = 0.0;
    if (first != std::string::npos)
    {
        const char* begin = text.data() + first;
        const char* end = text.data() + last + 1;
        const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
        if (error == std::errc() && stop == end && std::isfinite(value))
            return value;
    }
    VTHROW("Attribute " + name + " is not a number: " + text);
}

int ReadIntegerAttribute(const XmlAttribute* attribute)
{
    return ToBoundedInt(ReadDecimalAttribute(attribute), std::string(attribute->name(), attribute->name_size()));
}

namespace {

// The leading decimal integer of the attribute's text, as strtol reads it; nothing when the text
// does not start with one.
std::optional<long> LeadingInteger(const XmlAttribute* attribute)
{
    const std::string text(attribute->value(), attribute->value_size());
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return std::nullopt;
    return value;
}

} // namespace

int ReadLeadingIntegerAttribute(const XmlAttribute* attribute)
{
    const long value = LeadingInteger(attribute).value_or(0);
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> ReadLeadingIntegerWithin(const XmlAttribute* attribute, int low, int high)
{
    const std::optional<long> value = LeadingInteger(attribute);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return static_cast<int>(*value);
}

int StoiOrThrow(const std::string& text, const char* location)
{
    try
    {
        return std::stoi(text);
    }
    catch (const std::out_of_range&)
    {
        throw CException("stoi argument out of range", location, __LINE__);
    }
    catch (const std::exception&)
    {
        throw CException("invalid stoi argument", location, __LINE__);
    }
}

std::string ResolveConstants(const std::string& text, const StringConstants& constants)
{
    if (const auto exact = constants.find(text); exact != constants.end())
        return exact->second;
    std::string result = text;
    bool replaced = false;
    for (const auto& [key, value] : constants)
    {
        if (key.empty())
            continue;
        std::size_t position = result.find(key);
        while (position != std::string::npos)
        {
            result.replace(position, key.size(), value);
            replaced = true;
            position = result.find(key, position + value.size());
        }
    }
    if (replaced)
        if (const auto exact = constants.find(result); exact != constants.end())
            return exact->second;
    return result;
}

XmlAttribute* GetNodeAttribute(const std::string& name, const XmlNode* node, const XmlNode* style)
{
    if (node == nullptr)
        VTHROW("Node null when accessing to attribute " + name);
    if (XmlAttribute* attribute = node->first_attribute(name.c_str(), name.size()))
        return attribute;
    if (style != nullptr)
        return style->first_attribute(name.c_str(), name.size());
    return nullptr;
}

XmlNode* GetPredefinedStyleNode(const XmlAttribute* styleAttribute, const std::map<std::string, XmlNode*>& styles,
                                const StringConstants& constants)
{
    if (styleAttribute == nullptr)
        return nullptr;
    const std::string value(styleAttribute->value(), styleAttribute->value_size());
    if (const auto it = styles.find(value); it != styles.end())
        return it->second;
    if (const auto it = styles.find(ResolveConstants(value, constants)); it != styles.end())
        return it->second;
    VTHROW("Style " + value + " not existing");
}

XmlNode* GetPredefinedStyleNode(const XmlNode* node, const UIBuilderContext& context)
{
    if (node == nullptr)
        return nullptr;
    return GetPredefinedStyleNode(node->first_attribute("predefined-style"), context.mPredefinedStyles,
                                  context.mStringConstants);
}

std::string GetRequiredAttributeString(const std::string& name, const XmlNode* node, const XmlNode* style,
                                       const StringConstants& constants, const std::string& context)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, context);
    return ResolveConstants(std::string(attribute->value(), attribute->value_size()), constants);
}

double GetAttributeNumberWithMax(const std::string& name, const XmlNode* node, const XmlNode* style,
                                 const NumberConstants& constants, double maximum)
{
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, style, constants);
    if (!number.mPresent)
        return 1.0;
    if (number.mValue > maximum)
    {
        char text[128];
        Velmora::SnprintfC(text, sizeof(text), "%f (max %f)", number.mValue, maximum);
        VTHROW("attribute " + name + " too big: " + text);
    }
    return number.mValue;
}

std::string GetConstStringAlias(const UIBuilderContext& context, const std::string& name)
{
    const auto it = context.mStringConstants.find(name);
    if (it == context.mStringConstants.end())
        throw CException("String constant is missing : " + name, "Velmora::JuceVelmoraLib::GetConstStringAlias",
                         __LINE__);
    return it->second;
}

float GetConstFloatAlias(const UIBuilderContext& context, const std::string& name)
{
    const auto it = context.mNumberConstants.find(name);
    if (it == context.mNumberConstants.end())
        throw CException("Font size constant is missing : " + name, "Velmora::JuceVelmoraLib::GetConstFloatAlias",
                         __LINE__);
    return static_cast<float>(it->second);
}

std::string GetAttributeStringOrDefault(const std::string& name, const XmlNode* node, const XmlNode* style,
                                        const std::string& defaultValue, const StringConstants& constants)
{
    if (const XmlAttribute* attribute = GetNodeAttribute(name, node, style))
        return ResolveConstants(std::string(attribute->value(), attribute->value_size()), constants);
    return defaultValue;
}

OptionalNumber GetOptionalNumberAttribute(const std::string& name, const XmlNode* node, const XmlNode* style,
                                          const NumberConstants& constants)
{
    if (const XmlAttribute* attribute = GetNodeAttribute(name, node, style))
        return {true, ArithmeticExpression::evaluate(std::string(attribute->value(), attribute->value_size()), constants)};
    return {};
}

std::uint64_t ParseAttributeWithMax(const std::string& name, const XmlNode* node, const XmlNode* style,
                                    std::uint64_t defaultValue, const NumberConstants& constants, std::uint64_t maximum)
{
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, style, constants);
    if (!number.mPresent)
        return defaultValue;
    const double truncated = std::trunc(number.mValue);
    std::uint64_t value = 0;
    if (std::isnan(truncated))
        VTHROW("attribute " + name + " is not a number");
    if (truncated < -9223372036854775808.0)
        value = std::uint64_t{1} << 63; // the wrapped value of the most negative 64-bit integer
    else if (truncated < 0.0)
        value = static_cast<std::uint64_t>(static_cast<std::int64_t>(truncated));
    else if (truncated >= 18446744073709551615.0)
        value = ~std::uint64_t{0};
    else
        value = static_cast<std::uint64_t>(truncated);
    if (value > maximum)
        VTHROW("attribute " + name + " too big: " + std::to_string(value) + " (max " + std::to_string(maximum) + ")");
    return value;
}

namespace {

std::string FloatText(double value)
{
    char text[64];
    Velmora::SnprintfC(text, sizeof(text), "%f", value);
    return text;
}

[[noreturn]] void ThrowTooBig(const std::string& owner, bool required, const std::string& name,
                              const std::string& value, const std::string& bound)
{
    const std::string prefix = required ? owner + ": attribute " : std::string("attribute ");
    VTHROW(prefix + name + " too big: " + value + " (max " + bound + ")");
}

void RequireFinite(const std::string& name, double value)
{
    if (!std::isfinite(value))
        VTHROW("attribute " + name + " is not a finite number");
}

OptionalNumber ReadBounded(const std::string& name, const XmlNode* node, bool withStyle, bool required,
                           const UIBuilderContext& context, const std::string& owner)
{
    const XmlNode* style = withStyle ? GetPredefinedStyleNode(node, context) : nullptr;
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, style, context.mNumberConstants);
    if (!number.mPresent && required)
        VTHROW((owner.empty() ? std::string() : owner + ": ") + "Attribute (" + name + ") required not defined");
    if (number.mPresent)
        RequireFinite(name, number.mValue);
    return number;
}

float BoundedFloat(const std::string& name, double value, float bound, bool required, const std::string& owner)
{
    const float converted = static_cast<float>(value);
    if (!std::isfinite(converted) || converted > bound)
        ThrowTooBig(owner, required, name, FloatText(value), FloatText(bound));
    return converted;
}

// Truncated toward zero; beyond the 64-bit range the value keeps its sign as a saturated number.
std::int64_t Truncated(double value)
{
    const double t = std::trunc(value);
    if (t >= 9223372036854775807.0)
        return INT64_MAX;
    if (t <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(t);
}

} // namespace

float GetBoundedFloatAttribute(const std::string& name, const XmlNode* node, const UIBuilderContext& context,
                               float bound, float defaultValue)
{
    const OptionalNumber number = ReadBounded(name, node, true, false, context, {});
    return number.mPresent ? BoundedFloat(name, number.mValue, bound, false, {}) : defaultValue;
}

int GetBoundedUIntAttribute(const std::string& name, const XmlNode* node, const UIBuilderContext& context,
                            unsigned bound, int defaultValue)
{
    const OptionalNumber number = ReadBounded(name, node, true, false, context, {});
    if (!number.mPresent)
        return defaultValue;
    const std::int64_t value = Truncated(number.mValue);
    // The result is an int: a bound beyond its range does not let a larger value through.
    if (value < 0 || value > static_cast<std::int64_t>(bound) || value > INT32_MAX)
        ThrowTooBig({}, false, name, std::to_string(value), std::to_string(bound));
    return static_cast<int>(value);
}

float GetRequiredBoundedFloatAttribute(const std::string& name, const XmlNode* node, const UIBuilderContext& context,
                                       float bound, const std::string& owner)
{
    const OptionalNumber number = ReadBounded(name, node, false, true, context, owner);
    return BoundedFloat(name, number.mValue, bound, true, owner);
}

std::uint8_t GetRequiredBoundedUInt8Attribute(const std::string& name, const XmlNode* node,
                                              const UIBuilderContext& context, std::uint8_t bound,
                                              const std::string& owner)
{
    const OptionalNumber number = ReadBounded(name, node, true, true, context, owner);
    const std::int64_t value = Truncated(number.mValue);
    if (value < 0 || value > static_cast<std::int64_t>(bound))
        ThrowTooBig(owner, true, name, std::to_string(value), std::to_string(bound));
    return static_cast<std::uint8_t>(value);
}

XmlNode* CopyNodeResolvingConstants(XmlDocument* document, const std::string& elementName, XmlNode* parent,
                                    const XmlNode* source, StringConstants constants)
{
    XmlNode* copy = XmlTools::AppendNode(document, elementName, parent);
    for (const XmlAttribute* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string value(attribute->value(), attribute->value_size());
        XmlTools::AppendAttribute(document, copy, std::string(attribute->name(), attribute->name_size()),
                                  constants.empty() ? value : ResolveConstants(value, constants));
    }
    for (const XmlNode* child = source->first_node(); child != nullptr; child = child->next_sibling())
        CopyNodeResolvingConstants(document, std::string(child->name(), child->name_size()), copy, child, constants);
    return copy;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV

namespace Velmora::XmlTools {

bool ReadBoolAttributeResolved(const XmlAttribute* attribute, const std::string& nodeName,
                               const JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context,
                               const std::map<std::string, std::string>& substitutions)
{
    if (attribute == nullptr)
        throw CException("Attribute empty for node " + nodeName, "basictools/xml_tools", __LINE__);
    const std::string value(attribute->value(), attribute->value_size());
    const std::string attributeName(attribute->name(), attribute->name_size());
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    const std::string resolved = JuceVelmoraLib::DirovirarizOV::ResolveConstants(value, substitutions);
    if (const auto it = context.mNumberConstants.find(resolved); it != context.mNumberConstants.end())
        return StringToBool(std::to_string(static_cast<long long>(std::llround(it->second))), nodeName, attributeName);
    return StringToBool(value, nodeName, attributeName);
}

} // namespace Velmora::XmlTools
