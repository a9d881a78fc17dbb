/*
 * Turns the parameter attributes and child nodes of a widget node into parameter ids, and binds
 * those ids to a controlled view. GetParametersAttributes gathers ids from a "multi-param" range
 * and from nested children, and passes each single attribute to GetRequiredParametersAttributes,
 * which resolves constants and asks the build context's lookup for the id.
 * ApplyParametersAttributes then hands the collected list to the view along with an optional macro
 * controller and display name. The build context is shared and is changed on the way: a range
 * writes its bounds and running index into the constants that later lookups read.
 */
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <cstdlib>
#include <memory>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

// As a signed 32-bit id this is -1, the same value ParametersAttributes starts with.
constexpr std::uint32_t kUnknownParam = 0xFFFFFFFFu;

// The length comes from value_size(), so the attribute's text does not have to end in a zero byte.
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Leading decimal digits (after white space and a sign); false when there are none.
bool LeadingInt(const std::string& text, long long& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtoll(begin, &end, 10);
    return end != begin;
}

// Without a lookup function the text itself has to begin with the id: "12" gives 12, and "abc"
// gives kUnknownParam. With one, the flag goes in by reference, so the function can change the
// caller's "internal" as well as read it.
std::uint32_t Lookup(UIBuilderContext& context, const std::string& owner, const std::string& text, bool& internal)
{
    if (!context.mParamIdLookup)
    {
        long long value = 0;
        return LeadingInt(text, value) ? static_cast<std::uint32_t>(value) : kUnknownParam;
    }
    return context.mParamIdLookup(owner, text, internal);
}

// Walks the children in document order. Each "multiple_params" must carry a "param" and adds one
// id, while a "params" node is only a group whose children are read by recursion into the same
// lists. A child without a "title" adds an id but no title, so the two lists can differ in length.
void CollectChildren(const XmlNode* node, const std::string& componentName, UIBuilderContext& context,
                     std::vector<std::uint32_t>& ids, std::vector<std::string>& titles)
{
    ForEachChildNode(
        node, context,
        [&](const XmlNode& child) {
            const std::string name(child.name(), child.name_size());
            if (name == "multiple_params")
            {
                const XmlAttribute* param = child.first_attribute("param");
                XmlTools::RequireAttribute(param, __FILE__, __LINE__, "param");
                const ParametersAttributes one = GetRequiredParametersAttributes(&child, componentName, param, context);
                ids.push_back(static_cast<std::uint32_t>(one.id));
                if (const XmlAttribute* title = child.first_attribute("title"))
                    titles.push_back(ResolveConstants(Value(title), context.mStringConstants));
            }
            else if (name == "params")
            {
                CollectChildren(&child, componentName, context, ids, titles);
            }
        },
        0);
}

} // namespace

// Resolves one attribute to one id. The "internal" flag is read before the lookup because the
// lookup takes it as input, and a missing attribute throws.
ParametersAttributes GetRequiredParametersAttributes(const XmlNode* node, const std::string& componentName,
                                                     const XmlAttribute* parameterAttribute, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    ParametersAttributes result;
    if (parameterAttribute == nullptr)
        VTHROW("No parameter attribute for node " + componentName);
    result.name = ResolveConstants(Value(parameterAttribute), context.mStringConstants);
    if (const XmlAttribute* internal = node->first_attribute("internal"))
    {
        long long value = 0;
        result.internal = LeadingInt(Value(internal), value) && value > 0;
    }
    const std::uint32_t id = Lookup(context, componentName, result.name, result.internal);
    result.id = static_cast<std::int32_t>(id);
    if (id == kUnknownParam)
    {
        // A strict context refuses unknown names. Otherwise a name the lookup did not know may
        // still be a literal id: "42" becomes 42, while "abc" or a number outside the 32-bit range
        // leaves the id at -1.
        if (context.mStrictParamIds)
            VTHROW("Param id not found " + result.name);
        long long value = 0;
        if (LeadingInt(result.name, value) && value >= INT32_MIN && value <= INT32_MAX)
            result.id = static_cast<std::int32_t>(value);
    }
    if (const XmlAttribute* tooltip = GetNodeAttribute("param-tooltip", node, style))
    {
        long long value = 0;
        result.paramTooltip = LeadingInt(ResolveConstants(Value(tooltip), context.mStringConstants), value) && value > 0;
    }
    return result;
}

ParametersAttributes GetParametersAttributes(const XmlNode* node, const std::string& componentName,
                                             UIBuilderContext& context)
{
    ParametersAttributes result;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> titles;
    if (const XmlAttribute* multi = node->first_attribute("multi-param"))
    {
        const XmlAttribute* minAttr = node->first_attribute("param-idx-min");
        XmlTools::RequireAttribute(minAttr, __FILE__, __LINE__, "param-idx-min");
        const XmlAttribute* maxAttr = node->first_attribute("param-idx-max");
        XmlTools::RequireAttribute(maxAttr, __FILE__, __LINE__, "param-idx-max");
        long long low = 0;
        long long high = 0;
        LeadingInt(Value(minAttr), low);
        LeadingInt(Value(maxAttr), high);
        // The bounds are published as constants before the loop, so constant expressions evaluated
        // during the expansion can use them.
        context.mNumberConstants["PARAM_MIN"] = static_cast<double>(low);
        context.mNumberConstants["PARAM_MAX"] = static_cast<double>(high);
        if (context.mStringConstants.find("PARAM_IDX") == context.mStringConstants.end())
            VTHROW(std::string("PARAM_IDX") + " need to be defined as string when using multi-param");
        // The count is checked before the first lookup. With bounds 3 and 5 it is 5 - 3 + 1 = 3;
        // when the upper bound is below the lower one, neither the check nor the loop runs.
        if (high >= low)
            CheckExpansionCount(context, high - low + 1, "multi-param");
        for (long long i = low; i <= high; ++i)
        {
            // PARAM_IDX is set anew on each pass, and the attribute's text is resolved again with
            // it. With bounds 3 and 5 a text that uses PARAM_IDX therefore names three different
            // parameters.
            OverrideConstants({{"PARAM_IDX", std::to_string(i)}}, context.mStringConstants);
            result = GetRequiredParametersAttributes(node, componentName, multi, context);
            ids.push_back(static_cast<std::uint32_t>(result.id));
            titles.push_back(result.name);
        }
    }
    CollectChildren(node, componentName, context, ids, titles);
    // A "param" on the node decides the main id even when a list was collected, and its own id is
    // not added to that list. A widget with only a "param" so ends with empty ids, and
    // ApplyParametersAttributes then leaves the view's entries alone.
    if (const XmlAttribute* param = node->first_attribute("param"))
    {
        result = GetRequiredParametersAttributes(node, componentName, param, context);
    }
    else
    {
        if (ids.empty())
            VTHROW("No parameter passed to component: " + componentName);
        result.id = static_cast<std::int32_t>(ids.front());
    }
    result.ids = std::move(ids);
    result.titles = std::move(titles);
    return result;
}

void ApplyParametersAttributes(const XmlNode* node, const std::string& componentName, UIBuilderContext& context,
                               const ParametersAttributes& attributes, IViewControlled* controlled, bool resetIds)
{
    if (resetIds && !attributes.ids.empty())
    {
        // Read before Init() replaces the entries. The 0 for an empty list could also be a real
        // id, so hadAny tells the two apart.
        const std::uint32_t previous = controlled->GetEntries().empty() ? 0u : controlled->GetParamIdFromIdx(0);
        const bool hadAny = !controlled->GetEntries().empty();
        controlled->Init(attributes.ids);
        // Keeps the former first parameter active if the new list still has it. If that was id 12
        // and the new ids are 10, 11 and 12, index 2 becomes active; if 12 is gone, the negative
        // index falls back to 0.
        int index = hadAny ? controlled->GetParamIdxFromId(previous) : 0;
        if (index < 0)
            index = 0;
        controlled->SetActiveParamIdx(index);
    }
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* macro = node->first_attribute("macro-param-id"))
    {
        bool internal = false;
        const std::uint32_t id = Lookup(context, componentName, Value(macro), internal);
        // Without a generator no macro controller is set. The created controller goes straight
        // into a unique_ptr, whose ownership is passed to the view.
        if (IParameterControllerGenerator* generator = controlled->GetGenerator())
            controlled->SetMacroController(std::unique_ptr<IParameterController>(
                generator->CreateParameterController(id, controlled->GetOwnerComponent(), controlled)));
    }
    if (const XmlAttribute* name = GetNodeAttribute("param-tooltip-name", node, style))
        controlled->SetCustomParamName(ResolveConstants(Value(name), context.mStringConstants));
}

// Returns the first match when the list has duplicates, and -1 when the text is not there.
int FindStringIndex(const std::vector<std::string>& list, const std::string& text)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
