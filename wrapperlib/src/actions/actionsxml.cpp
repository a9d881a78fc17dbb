/*
 * Turns an actions XML file into the action objects and the samples manager of one slot.
 * ReadParamActionsFile parses the document and hands its root to ForEachActionChild, which passes
 * plain elements to a callback that picks the Create function by element name. For and if elements
 * are expanded during the walk; ExpandFor and ForEachActionChild call each other, so these
 * elements can nest. They share one ActionBuildContext, whose constant maps hold a loop's current
 * values while its body is walked. Errors travel as exceptions up to the reader, which logs and
 * rethrows them.
 */
#include "wrapperlib/src/actions/actionsxml.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "basictools/resources.h"
#include "wrapperlib/src/actions/paraminfomodifier.h"
#include "wrapperlib/src/actions/paramlinked.h"
#include "wrapperlib/src/actions/paramreseter.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/xmldataloader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace Velmora::WrapperLib {

namespace {

constexpr const char* kRefusedTemplates = "<array> and <replace> nodes are not supported in this context. Use <for> instead.";

bool IsName(const XmlNode& node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// One src of a for element with its two end points. Letters are held as their character codes, so
// counting and stepping work the same way for letters and numbers.
struct LoopVariable
{
    std::string name;
    bool letters = false;
    int from = 0;
    int to = 0;
    // Counts both ends and ignores direction: 5 to 3 gives |3 - 5| + 1 = 3 values.
    int Count() const { return std::abs(to - from) + 1; }
    std::string ValueAt(int step) const
    {
        // A range may run downwards: from 5 to 3, steps 0, 1 and 2 give 5, 4 and 3. With letters,
        // step 2 from A gives C.
        const int value = to < from ? from - step : from + step;
        return letters ? std::string(1, static_cast<char>(value)) : std::to_string(value);
    }
};

bool IsSingleLetter(const char* text)
{
    // The test of text[0] has to come before text[1], or an empty string would be read past its
    // terminator. The cast keeps isalpha defined for bytes above 127.
    return text != nullptr && text[0] != '\0' && text[1] == '\0' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// Collects src, src2, src3 and so on up to the first number without a src, so a gap ends the list.
// The result holds at least one variable, which ExpandFor relies on when it calls front().
std::vector<LoopVariable> ReadLoopVariables(const XmlNode& node, ActionBuildContext& context)
{
    std::vector<LoopVariable> variables;
    for (int n = 1;; ++n)
    {
        const std::string suffix = n == 1 ? std::string() : std::to_string(n);
        const std::string srcName = "src" + suffix, fromName = "from" + suffix, toName = "to" + suffix;
        const char* src = OptionalAttribute(node, srcName.c_str());
        if (src == nullptr)
        {
            if (n == 1)
                VTHROW("<for>: requires at least one src.");
            return variables;
        }
        const char* from = OptionalAttribute(node, fromName.c_str());
        const char* to = OptionalAttribute(node, toName.c_str());
        if (from == nullptr || to == nullptr)
            VTHROW("<for>: " + srcName + " needs " + fromName + " and " + toName + ".");
        LoopVariable variable;
        variable.name = src;
        // Two single letters are taken as a letter range before constants are looked at, so a
        // one-letter constant name cannot serve as an end point when the other end is a single
        // letter too.
        if (IsSingleLetter(from) && IsSingleLetter(to))
        {
            variable.letters = true;
            variable.from = from[0];
            // The end takes the case of the start: a to D runs a, b, c, d and does not cross the
            // codes that lie between upper and lower case.
            const bool upper = std::isupper(static_cast<unsigned char>(from[0])) != 0;
            variable.to = upper ? std::toupper(static_cast<unsigned char>(to[0])) : std::tolower(static_cast<unsigned char>(to[0]));
        }
        else
        {
            // Constants go in as text first and the result is then evaluated, so an end point can
            // be an expression over an outer loop's name. With N = 4, N+1 gives 5. The cast cuts
            // off a fraction.
            variable.from = static_cast<int>(ArithmeticExpression::evaluate(ResolveConstants(from, context.mStringConstants), context.mNumberConstants));
            variable.to = static_cast<int>(ArithmeticExpression::evaluate(ResolveConstants(to, context.mStringConstants), context.mNumberConstants));
        }
        // The variables advance together on one step index, so their counts must agree: 1 to 3
        // pairs with A to C but not with A to D.
        if (!variables.empty() && variable.Count() != variables.front().Count())
            VTHROW("<for>: All src must have the same number of values (" + std::to_string(variable.Count()) +
                   " values for " + variable.name + " conflicts with " + std::to_string(variables.front().Count()) +
                   " for previous srcs.");
        variables.push_back(variable);
    }
}

void ExpandFor(const XmlNode& node, ActionBuildContext& context, const std::function<void(const XmlNode&)>& callback,
               unsigned flags)
{
    const std::vector<LoopVariable> variables = ReadLoopVariables(node, context);
    bool inclusive = true;
    if (const XmlAttribute* attribute = node.first_attribute("inclusive"))
        inclusive = XmlTools::ReadBoolAttributeWithConstants(attribute, "for", context.mNumberConstants);
    // Without inclusive the last step is dropped: 1 to 4 gives 1, 2, 3, and 2 to 2 runs no step.
    const int steps = variables.front().Count() - (inclusive ? 0 : 1);
    // Names are erased, not set back to an earlier value, so a nested for needs src names of its
    // own.
    auto clear = [&] {
        for (const LoopVariable& variable : variables)
        {
            context.mStringConstants.erase(variable.name);
            if ((flags & kPreprocessNumberConstants) != 0 && !variable.letters)
                context.mNumberConstants.erase(variable.name);
        }
    };
    try
    {
        for (int step = 0; step < steps; ++step)
        {
            for (const LoopVariable& variable : variables)
            {
                const std::string value = variable.ValueAt(step);
                context.mStringConstants[variable.name] = value;
                // A letter has no numeric value, so letter variables stay out of the number
                // constants; clear applies the same test.
                if ((flags & kPreprocessNumberConstants) != 0 && !variable.letters)
                    context.mNumberConstants[variable.name] = Velmora::Stod(value);
            }
            ForEachActionChild(node, context, callback, flags);
        }
    }
    catch (...)
    {
        // The context belongs to the caller and outlives the exception, so the loop's names must
        // be removed before it is passed on.
        clear();
        throw;
    }
    clear();
}

} // namespace

std::string ResolveConstants(const std::string& text, const std::map<std::string, std::string>& constants)
{
    const auto exact = constants.find(text);
    if (exact != constants.end())
        return exact->second;
    std::vector<const std::pair<const std::string, std::string>*> ordered;
    // An empty name would match at every position without advancing, and the loop below would not
    // end.
    for (const auto& entry : constants)
        if (!entry.first.empty())
            ordered.push_back(&entry);
    // A name that begins with a shorter one must be tried first: with N = 3 and NN = 7, aNN
    // becomes a7 and not a33.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->first.size() > b->first.size(); });
    std::string out;
    std::size_t position = 0;
    while (position < text.size())
    {
        bool replaced = false;
        for (const auto* entry : ordered)
        {
            if (text.compare(position, entry->first.size(), entry->first) == 0)
            {
                // The scan resumes after the name in the input, so inserted values are not
                // searched again and a value containing a constant name cannot cause endless
                // replacement.
                out += entry->second;
                position += entry->first.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[position++];
    }
    return out;
}

void ForEachActionChild(const XmlNode& node, ActionBuildContext& context,
                        const std::function<void(const XmlNode&)>& callback, unsigned flags)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (IsName(*child, "array") || IsName(*child, "replace") || IsName(*child, "group"))
            VTHROW(kRefusedTemplates);
        if (IsName(*child, "for"))
        {
            ExpandFor(*child, context, callback, flags);
        }
        else if (IsName(*child, "if"))
        {
            XmlTools::RequireAttribute(child->first_attribute("constant"), __FILE__, __LINE__, "constant", "if");
            const std::string text = ResolveConstants(child->first_attribute("constant")->value(), context.mStringConstants);
            // The cast cuts off fractions before the test, so 0.5 counts as 0 and 1.5 as 1.
            const int value = static_cast<int>(ArithmeticExpression::evaluate(text, context.mNumberConstants));
            if (value == 1)
                ForEachActionChild(*child, context, callback, flags);
            else if (value != 0)
                VTHROW("<if>: constant " + text + " must give 0 or 1, not " + std::to_string(value));
        }
        else
        {
            // The element is passed with its attribute text as written; a callback that needs loop
            // values has to resolve them during this call.
            callback(*child);
        }
    }
}

std::string RequiredAttribute(const XmlNode& node, const char* name)
{
    const XmlAttribute* attribute = node.first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return std::string(attribute->value(), attribute->value_size());
}

const char* OptionalAttribute(const XmlNode& node, const char* name)
{
    const XmlAttribute* attribute = node.first_attribute(name);
    // The pointer refers to text held by the XML document, so it must be copied if it is to
    // outlive the document. An attribute that is present but empty gives an empty string, not
    // null.
    return attribute != nullptr ? attribute->value() : nullptr;
}

// Defined here because the header only declares SamplesManager, and the unique_ptr member needs
// the complete type to destroy it.
SlotParamActions::SlotParamActions() = default;

SlotParamActions::~SlotParamActions()
{
    Clear();
}

void SlotParamActions::Clear()
{
    // The samples manager goes before the actions. They are then popped from the back one by one,
    // because clearing a vector does not promise an order of destruction.
    mSamplesManager.reset();
    while (!mActions.empty())
        mActions.pop_back();
}

std::string FindParamActionsFile(std::uint32_t slot, const std::string& productActionsPath,
                                 const std::string& instrumentName)
{
    if (slot == 0)
        return productActionsPath;
    if (instrumentName.empty())
        return {};
    const std::string fileName = instrumentName + "_actions.xml";
    std::string folder;
    if (!Resources::GetInstance()->FindFile(fileName, folder, false))
        return {};
    // The two parts are joined without adding a separator, so the folder from FindFile has to end
    // with one.
    return folder + fileName;
}

bool ReadParamActionsFile(const std::string& path, std::uint32_t slot, IParamActionHost& host,
                          std::int32_t instrumentIndex, SlotParamActions& out)
{
    if (slot >= InstrumentParamDescProxy::kSlotCount)
    {
        VLOG_LOC("internal", kLogError, "Bad slot id ", slot);
        return false;
    }
    if (path.empty())
        return false;
    CLog* log = CLog::GetInstance();
    try
    {
        XmlDocument document;
        // Rapidxml nodes point into the text they were parsed from, so the buffer must stay alive
        // and unchanged for the whole walk.
        std::string buffer;
        XmlNode* root = nullptr;
        // A failed parse leaves root null, so an unreadable file and a missing root node both end
        // in the RequireNode error below.
        if (XmlTools::ParseFile(path, document, buffer, false))
            root = document.first_node(XmlTools::kRootNodeName);
        XmlTools::RequireNode(root, __FILE__, __LINE__, XmlTools::kRootNodeName);
        ActionBuildContext context;
        context.mResourcesFolder = Resources::GetInstance()->GetResourcesFolder();
        // The lookup and the context are local to this call, so an action must not keep a
        // reference to either.
        const ParamIdLookup lookup(host.GetDescriptors(), slot);
        ForEachActionChild(
            *root, context,
            [&](const XmlNode& element) {
                if (IsName(element, "param_info_modifier"))
                    out.mActions.push_back(ParamInfoModifier::Create(element, lookup, host));
                else if (IsName(element, "param_reseter"))
                    out.mActions.push_back(ParamReseter::Create(element, lookup, host, context));
                else if (IsName(element, "param_linked"))
                    out.mActions.push_back(ParamLinked::Create(element, lookup, host, context));
                else if (IsName(element, "samplesmanager"))
                {
                    // The old manager is destroyed before its successor is built, so the two do
                    // not exist side by side. With several such elements the last one stays; if
                    // Create throws, the slot has none.
                    out.mSamplesManager.reset();
                    out.mSamplesManager = SamplesManager::Create(element, lookup, host, instrumentIndex);
                }
                else if (IsName(element, "xml_data_loader"))
                    out.mActions.push_back(XMLDataLoader::Create(element, lookup, host, context));
            },
            kPreprocessNumberConstants | kPreprocessForOnly);
    }
    catch (const std::exception& error)
    {
        log->LogXmlParseError(path, error);
        throw;
    }
    catch (...)
    {
        log->LogXmlParseFailure(path);
        throw;
    }
    return true;
}

} // namespace Velmora::WrapperLib
