#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }

const XmlAttribute* Attr(const XmlNode* node, const std::string& name)
{
    return node->first_attribute(name.c_str(), name.size());
}

std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

std::string Numbered(const char* base, int n) { return n <= 1 ? std::string(base) : base + std::to_string(n); }

bool IsLetterText(const std::string& text) { return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])) != 0; }

int EvaluateInt(const std::string& text, const UIBuilderContext& context)
{
    const double value = ArithmeticExpression::evaluate(text, context.mNumberConstants);
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0)
        VTHROW("Value out of range in expression " + text);
    return static_cast<int>(value);
}

std::string TitleOf(const XmlNode* node)
{
    const XmlAttribute* title = Attr(node, "title");
    return title != nullptr ? Value(title) : std::string();
}

// A timer for a titled "for" or "array" when timing is asked for.
std::unique_ptr<CTiming> MaybeTime(const XmlNode* child, const XmlNode* parent, PreprocessFlags flags)
{
    if ((flags & kPreprocessTiming) == 0 || Attr(child, "title") == nullptr)
        return nullptr;
    return std::make_unique<CTiming>("Build Array " + TitleOf(child) + " - parent : " + TitleOf(parent), kLogNotice,
                                     true);
}

std::string FormatValue(int value, int mode) // 0 number, 1 lower letter, 2 upper letter
{
    if (mode == 1)
        return std::string(1, static_cast<char>('a' + value));
    if (mode == 2)
        return std::string(1, static_cast<char>('A' + value));
    return std::to_string(value);
}

void RemoveLoopVariable(const ForLoopEntry& entry, std::map<std::string, std::string>& constants,
                        UIBuilderContext* numberContext, bool numeric)
{
    constants.erase(entry.name);
    if (numberContext != nullptr && numeric)
        numberContext->mNumberConstants.erase(entry.name);
}

} // namespace

ExpansionDepthGuard::ExpansionDepthGuard(UIBuilderContext& context)
    : mContext(context)
{
    if (mContext.mExpansionDepth >= mContext.mMaxExpansionDepth)
        throw DescriptionBoundExceeded("GUI description nested too deeply (more than " +
                                           std::to_string(mContext.mMaxExpansionDepth) + " levels)",
                                       __FILE__, __LINE__);
    ++mContext.mExpansionDepth;
}

ExpansionDepthGuard::~ExpansionDepthGuard() { --mContext.mExpansionDepth; }

void CheckExpansionCount(UIBuilderContext& context, long long count, const std::string& what)
{
    if (count > context.mMaxLoopValues)
        throw DescriptionBoundExceeded(what + ": too many copies (" + std::to_string(count) + ", at most " +
                                           std::to_string(context.mMaxLoopValues) + ")",
                                       __FILE__, __LINE__);
    context.mExpansionCount += count;
    if (context.mExpansionCount > context.mMaxTotalExpansions)
        throw DescriptionBoundExceeded(what + ": the description expands to more than " +
                                           std::to_string(context.mMaxTotalExpansions) + " copies",
                                       __FILE__, __LINE__);
}

void CountBuildStep(UIBuilderContext& context)
{
    if (++context.mBuildSteps > context.mMaxBuildSteps)
        throw DescriptionBoundExceeded(
            "The GUI description needs more than " + std::to_string(context.mMaxBuildSteps) + " build steps",
            __FILE__, __LINE__);
}

void OverrideConstants(const std::map<std::string, std::string>& source, std::map<std::string, std::string>& target)
{
    for (const auto& [name, value] : source)
    {
        auto it = target.find(name);
        if (it == target.end())
            VTHROW("Constants " + name + " has not be defined in constants");
        it->second = ResolveConstants(value, target);
    }
}

void ForEachChildNode(const XmlNode* node, UIBuilderContext& context, ChildNodeCallback callback, PreprocessFlags flags)
{
    ExpandChildNodes(node, context, std::string(), std::move(callback), flags);
}

void ExpandChildNodes(const XmlNode* node, UIBuilderContext& context, const std::string& nameFilter,
                      ChildNodeCallback callback, PreprocessFlags flags)
{
    if (node->first_node("replace") != nullptr || node->first_node("group") != nullptr)
    {
        if ((flags & kPreprocessForOnly) != 0)
            VTHROW("<array> and <replace> nodes are not supported in this context. Use <for> instead.");
        if (node->first_node("for") != nullptr)
            VTHROW("Can't mix <for> and <replace> inside the same node");
        ExpandReplaceNode(node, context, nameFilter, callback, (flags & kPreprocessNumberConstants) != 0);
        return;
    }
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name = Name(child);
        if (name == "for")
        {
            const auto timing = MaybeTime(child, node, flags);
            std::vector<ForLoopEntry> entries = ExpandForNode(child, context);
            UIBuilderContext* numbers = (flags & kPreprocessNumberConstants) != 0 ? &context : nullptr;
            for (;;)
            {
                bool ended = false;
                for (ForLoopEntry& entry : entries)
                    if (!AdvanceForLoopEntry(entry, context.mStringConstants, numbers))
                        ended = true;
                if (ended)
                    break;
                CountBuildStep(context);
                const ExpansionDepthGuard depth(context);
                ExpandChildNodes(child, context, nameFilter, callback, flags);
            }
        }
        else if (name == "if")
        {
            const XmlAttribute* constant = Attr(child, "constant");
            XmlTools::RequireAttribute(constant, __FILE__, __LINE__, "constant", "if");
            const std::string resolved = ResolveConstants(Value(constant), context.mStringConstants);
            const double value = ArithmeticExpression::evaluate(resolved, context.mNumberConstants);
            const int truncated = std::isfinite(value) && std::fabs(value) < 2.0e9 ? static_cast<int>(value) : 2;
            if (truncated == 1)
            {
                const ExpansionDepthGuard depth(context);
                ExpandChildNodes(child, context, nameFilter, callback, flags);
            }
            else if (truncated != 0)
                VTHROW("<if>: constant must evaluate to 0 or 1.");
        }
        else if (name == "array")
        {
            if ((flags & kPreprocessForOnly) != 0)
                VTHROW("<array> and <replace> nodes are not supported in this context. Use <for> instead.");
            const auto timing = MaybeTime(child, node, flags);
            const ExpansionDepthGuard depth(context);
            ExpandReplaceNode(child, context, nameFilter, callback, (flags & kPreprocessNumberConstants) != 0);
        }
        else if (nameFilter.empty() || nameFilter == name)
        {
            CountBuildStep(context);
            callback(*child);
        }
    }
}

void ExpandReplaceNode(const XmlNode* node, UIBuilderContext& context, const std::string& nameFilter,
                       ChildNodeCallback callback, bool publishNumbers)
{
    const std::vector<AliasMapEntry> entries = ReplaceNodeGetListOfAliasMap(node, context);
    for (const AliasMapEntry& entry : entries)
    {
        OverrideConstants(entry.aliases, context.mStringConstants);
        if (publishNumbers)
            for (const auto& [name, value] : entry.aliases)
            {
                try
                {
                    std::size_t used = 0;
                    const double number = Velmora::Stod(value, &used);
                    if (used == value.size())
                        context.mNumberConstants[name] = number;
                }
                catch (const std::exception&)
                {
                }
            }
        for (const XmlNode* child = entry.node->first_node(); child != nullptr; child = child->next_sibling())
        {
            const std::string name = Name(child);
            if (name == "replace")
                continue;
            if (nameFilter.empty() || nameFilter == name)
            {
                CountBuildStep(context);
                callback(*child);
            }
        }
    }
}

std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(const XmlNode* node, UIBuilderContext& context)
{
    std::vector<const XmlNode*> groups{node};
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (Name(child) == "group")
            groups.push_back(child);
        else if (groups.size() > 1)
            throw CException("Group failed in " + Name(node) +
                                 ": as soon as there is a group, we cant have different children - move it to a "
                                 "group wihtout replace",
                             "Velmora::JuceVelmoraLib::DirovirarizOV::ReplaceNodeGetListOfAliasMap", __LINE__);
    }

    std::vector<AliasMapEntry> result;
    for (const XmlNode* group : groups)
    {
        if (group->first_node("replace") == nullptr)
        {
            result.push_back({{}, group});
            continue;
        }
        for (const XmlNode* replace = group->first_node("replace"); replace != nullptr;
             replace = replace->next_sibling("replace"))
        {
            const XmlAttribute* srcAttr = Attr(replace, "src");
            const std::string src = srcAttr != nullptr ? Value(srcAttr) : std::string();
            const XmlAttribute* fromAttr = Attr(replace, "from");
            const XmlAttribute* toAttr = Attr(replace, "to");
            int mainMode = 0;
            int fromIndex = 0;
            int toIndex = 0;
            if (fromAttr != nullptr && toAttr != nullptr && IsLetterText(Value(fromAttr)) && IsLetterText(Value(toAttr)))
            {
                const char f = Value(fromAttr)[0];
                mainMode = std::islower(static_cast<unsigned char>(f)) != 0 ? 1 : 2;
                fromIndex = std::tolower(static_cast<unsigned char>(f)) - 'a';
                toIndex = std::tolower(static_cast<unsigned char>(Value(toAttr)[0])) - 'a';
            }
            else
            {
                fromIndex = fromAttr != nullptr ? EvaluateInt(Value(fromAttr), context) : 0;
                toIndex = toAttr != nullptr ? EvaluateInt(Value(toAttr), context) : 0;
            }

            struct Further
            {
                std::string name;
                int offset;
                int mode;
            };
            std::vector<Further> further;
            for (int n = 2;; ++n)
            {
                const XmlAttribute* s = Attr(replace, Numbered("src", n));
                if (s == nullptr)
                    break;
                const XmlAttribute* f = Attr(replace, Numbered("from", n));
                Further alias{Value(s), -fromIndex, 0};
                if (f != nullptr && IsLetterText(Value(f)))
                {
                    const char letter = Value(f)[0];
                    const int k = std::tolower(static_cast<unsigned char>(letter)) - 'a';
                    if (k - fromIndex + toIndex >= 26)
                        VTHROW("Can't use letters in array node because it would go after Z.");
                    alias.offset = k - fromIndex;
                    alias.mode = std::islower(static_cast<unsigned char>(letter)) != 0 ? 1 : 2;
                }
                else if (f != nullptr)
                {
                    alias.offset = EvaluateInt(Value(f), context) - fromIndex;
                }
                further.push_back(alias);
            }
            std::sort(further.begin(), further.end(), [](const Further& a, const Further& b) { return a.name < b.name; });

            const bool descending = toIndex < fromIndex;
            const int low = std::min(fromIndex, toIndex);
            const int high = std::max(fromIndex, toIndex);
            const XmlNode* firstItem = replace->first_node("item");
            long long copies = static_cast<long long>(high) - low + 1;
            if (firstItem != nullptr)
            {
                long long items = 0;
                for (const XmlNode* item = firstItem; item != nullptr; item = item->next_sibling("item"))
                    ++items;
                copies *= items;
            }
            CheckExpansionCount(context, copies, "<replace>");
            for (int m = low; m <= high; ++m)
            {
                std::map<std::string, std::string> aliases;
                if (!src.empty())
                    aliases[src] = FormatValue(descending ? fromIndex + toIndex - m : m, mainMode);
                for (const Further& alias : further)
                    aliases[alias.name] = FormatValue(m + alias.offset, alias.mode);
                if (firstItem == nullptr)
                {
                    VLOG("gui", kLogNotice, "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ", src,
                         " Dest = ", std::to_string(m));
                    result.push_back({aliases, group});
                    continue;
                }
                for (const XmlNode* item = firstItem; item != nullptr; item = item->next_sibling("item"))
                {
                    const XmlAttribute* itemSrc = Attr(item, "src");
                    XmlTools::RequireAttribute(itemSrc, __FILE__, __LINE__, "src");
                    const XmlAttribute* itemDest = Attr(item, "dest");
                    XmlTools::RequireAttribute(itemDest, __FILE__, __LINE__, "dest");
                    aliases[Value(itemSrc)] = ResolveConstants(Value(itemDest), aliases);
                    for (int n = 2;; ++n)
                    {
                        const XmlAttribute* s = Attr(item, Numbered("src", n));
                        if (s == nullptr)
                            break;
                        const XmlAttribute* d = Attr(item, Numbered("dest", n));
                        XmlTools::RequireAttribute(d, __FILE__, __LINE__, Numbered("dest", n));
                        aliases[Value(s)] = ResolveConstants(Value(d), aliases);
                    }
                    VLOG("gui", kLogNotice, "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ",
                         Value(itemSrc), " Dest = ", Value(itemDest));
                    result.push_back({aliases, group});
                }
            }
        }
    }
    VLOG("gui", kLogNotice, "[XML] Array - Duplicate node ", std::to_string(result.size()), " times.");
    return result;
}

std::vector<ForLoopEntry> ExpandForNode(const XmlNode* forNode, UIBuilderContext& context)
{
    std::vector<ForLoopEntry> entries;
    const bool inclusive = Attr(forNode, "inclusive") == nullptr ||
                           XmlTools::ReadBoolAttributeWithConstants(Attr(forNode, "inclusive"), "for",
                                                                    context.mNumberConstants);
    long long expected = -1;
    for (int n = 1;; ++n)
    {
        const std::string srcName = Numbered("src", n);
        const std::string fromName = Numbered("from", n);
        const std::string toName = Numbered("to", n);
        const XmlAttribute* src = Attr(forNode, srcName);
        if (src == nullptr)
        {
            if (n == 1)
                VTHROW("<for>: requires at least one src.");
            return entries;
        }
        const XmlAttribute* from = Attr(forNode, fromName);
        const XmlAttribute* to = Attr(forNode, toName);
        if (from == nullptr || to == nullptr)
            VTHROW("<for>: " + srcName + " needs " + fromName + " and " + toName + ".");
        ForLoopEntry entry;
        entry.name = Value(src);
        entry.inclusive = inclusive;
        long long count = 0;
        if (IsLetterText(Value(from)) && IsLetterText(Value(to)))
        {
            const char f = Value(from)[0];
            const char t0 = Value(to)[0];
            const char t = std::isupper(static_cast<unsigned char>(f)) != 0
                               ? static_cast<char>(std::toupper(static_cast<unsigned char>(t0)))
                               : static_cast<char>(std::tolower(static_cast<unsigned char>(t0)));
            entry.from = std::string(1, f);
            entry.to = std::string(1, t);
            entry.descending = f > t;
            count = std::abs(t - f) + 1;
        }
        else
        {
            const int d = EvaluateInt(Value(from), context);
            const int c = EvaluateInt(Value(to), context);
            entry.from = std::to_string(d);
            entry.to = std::to_string(c);
            entry.descending = c < d;
            count = std::llabs(static_cast<long long>(c) - d) + 1;
        }
        if (expected < 0)
        {
            expected = count;
            CheckExpansionCount(context, count, "<for>");
        }
        else if (count != expected)
        {
            VTHROW("<for>: All src must have the same number of values (" + std::to_string(count) + " values for " +
                   entry.name + " conflicts with " + std::to_string(expected) + " for previous srcs.");
        }
        entries.push_back(entry);
    }
}

bool AdvanceForLoopEntry(ForLoopEntry& entry, std::map<std::string, std::string>& constants,
                         UIBuilderContext* numberContext)
{
    const bool numeric = !IsLetterText(entry.from);
    if (entry.current == entry.to)
    {
        RemoveLoopVariable(entry, constants, numberContext, numeric);
        return false;
    }
    if (entry.current.empty())
    {
        entry.current = entry.from;
        for (const auto& [key, value] : constants)
            if (key.find(entry.name) != std::string::npos || entry.name.find(key) != std::string::npos)
            {
                if (key == entry.name)
                    VTHROW("<for>: constant " + entry.name + " must not exist !!");
                VTHROW("Conflict in constant names in <for> node (one is a substring of the other): " + entry.name +
                       " vs " + key + " ");
            }
        if (numberContext != nullptr)
        {
            for (const auto& [key, value] : numberContext->mNumberConstants)
                if (key.find(entry.name) != std::string::npos || entry.name.find(key) != std::string::npos)
                {
                    if (key == entry.name)
                        VTHROW("<for>: constant " + entry.name + " must not exist !");
                    VTHROW("Conflict in constant names in <for> node (one is a substring of the other): " + entry.name +
                           " vs " + key + " ");
                }
            if (numeric)
                numberContext->mNumberConstants[entry.name] = Velmora::Stod(entry.current);
        }
    }
    else if (numeric)
    {
        const int value = std::stoi(entry.current) + (entry.descending ? -1 : 1);
        entry.current = std::to_string(value);
        if (numberContext != nullptr)
            numberContext->mNumberConstants[entry.name] = value;
    }
    else
    {
        entry.current[0] = static_cast<char>(entry.current[0] + (entry.descending ? -1 : 1));
    }
    if (!entry.inclusive && entry.current == entry.to)
    {
        RemoveLoopVariable(entry, constants, numberContext, numeric);
        return false;
    }
    constants[entry.name] = entry.current;
    return true;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
