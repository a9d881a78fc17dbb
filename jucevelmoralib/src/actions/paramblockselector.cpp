/*
 * Moves the parameter bindings of a group of widgets and actions from one block of parameters to
 * another when a selector parameter changes. Create measures each kind of block by resolving its
 * start parameter for two consecutive block numbers, then CheckBlockParams ties every binding of
 * every target to one kind. UpdateViewFromModel turns the selector's index into a block number,
 * and SelectBlock shifts the bindings by the distance from mCurrentBlock. Targets therefore have
 * to be bound to the first block when they are added, and are kept as plain pointers.
 */
#include "jucevelmoralib/src/actions/paramblockselector.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <limits>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ParamBlockSelector::Create";
constexpr const char* kMacro = "BLOCK_IDX";

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Uses the context's lookup when there is one. Otherwise the name itself must be a non-negative
// number read to its last character: "12" gives 12, while "12a" stops after two characters and
// gives kNoParam.
std::uint32_t LookupParam(UIBuilderContext& context, const std::string& owner, const std::string& name)
{
    bool internal = false;
    if (context.mParamIdLookup)
        return context.mParamIdLookup(owner, name, internal);
    // stoll throws both on text that is no number and on a number out of range; the empty handler
    // lets either case fall through to kNoParam.
    try
    {
        std::size_t used = 0;
        const long long value = std::stoll(name, &used);
        if (used == name.size() && value >= 0)
            return static_cast<std::uint32_t>(value);
    }
    catch (const std::exception&)
    {
    }
    return IViewControlled::kNoParam;
}

// Counts matches that do not overlap, resuming after the end of each one. The searched text must
// not be empty, or the search would never advance.
std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

ParamBlockSelector::ParamBlockSelector(const std::string& name, IParameterControllerGenerator* generator,
                                       std::uint32_t selectorId, std::vector<BlockKind> kinds)
    : ISmartComponentListener(name)
    , IViewControlled(generator, selectorId, nullptr)
    , mSelectorId(selectorId)
    , mKinds(std::move(kinds))
{
    RegisterSignal("BlockUpdated", &mBlockUpdated);
    // The base class was given the selector id alone, so the front entry is the selector. Without
    // a controller the count is 0 and the size check below passes for every kind.
    IParameterController* selector = GetEntries().front().mController.get();
    const std::int64_t values = selector != nullptr ? selector->GetNbDiscreteValues() : 0;
    // SelectBlock narrows its shift to 32 bits, so the number of selector values times the block
    // size must fit. 128 values of size 100 give 12800 and pass; 65536 values of size 32768 give
    // 2147483648, one too many. The loop reads mKinds because the kinds argument has already been
    // moved from.
    for (const BlockKind& kind : mKinds)
        if (values * kind.size > std::numeric_limits<std::int32_t>::max() || values * kind.size < 0)
            throw CException(name + ": Block size is way too big, there must be a problem in the parameters you gave.",
                             kLocation, __LINE__);
}

std::unique_ptr<ParamBlockSelector> ParamBlockSelector::Create(const XmlNode* node, const std::string& title,
                                                               UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context);
    // The number that the macro takes for the first block in parameter names. It affects names
    // only: the selector's index still counts blocks from 0.
    long long start = 1;
    if (const XmlAttribute* startValue = node->first_attribute("start-value"))
    {
        try
        {
            start = std::stoll(Value(startValue));
        }
        catch (const std::exception&)
        {
            throw CException(title + ": invalid start-value " + Value(startValue), kLocation, __LINE__);
        }
    }
    std::vector<BlockKind> kinds;
    // The attribute may be repeated on the node, and each occurrence adds one kind of block.
    for (const XmlAttribute* templ = node->first_attribute("block-start-param"); templ != nullptr;
         templ = templ->next_attribute("block-start-param"))
    {
        const std::string text = Value(templ);
        const std::size_t count = Occurrences(text, kMacro);
        if (count == 0)
            throw CException(title + ": block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to "
                                     "compute the block size.",
                             kLocation, __LINE__);
        if (count > 1)
            throw CException(title + ": block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE.",
                             kLocation, __LINE__);
        // The macro is written into the shared constants and erased again below, which would
        // destroy a definition made elsewhere.
        if (context.mStringConstants.count(kMacro) != 0 || context.mNumberConstants.count(kMacro) != 0)
            throw CException(title + ": macro BLOCK_IDX is already defined. Can't use param_block_selector :(",
                             kLocation, __LINE__);
        // Resolves the same text for two neighbouring blocks. With a start of 1 the macro becomes
        // "1" and then "2"; if the two names have ids 40 and 52, the kind gets firstId 40 and size
        // 12, and covers ids 40 to 51.
        context.mStringConstants[kMacro] = std::to_string(start);
        const std::string first = ResolveConstants(text, context.mStringConstants);
        context.mStringConstants[kMacro] = std::to_string(start + 1);
        const std::string next = ResolveConstants(text, context.mStringConstants);
        // Erased before the checks below can throw, and so that the next block-start-param passes
        // the test for an existing definition.
        context.mStringConstants.erase(kMacro);
        const std::uint32_t a = LookupParam(context, title, first);
        const std::uint32_t b = LookupParam(context, title, next);
        // Has to come before the order check, which would otherwise compare kNoParam as if it were
        // an id.
        if (a == kNoParam || b == kNoParam)
            throw CException(title + ": unknown parameter '" + (a == kNoParam ? first : next) + "'", kLocation,
                             __LINE__);
        // Equal ids are refused as well, so each kind has a size of at least 1 and a range that
        // can hold a parameter.
        if (a >= b)
            throw CException(title + ": bad parameter. '" + first + "' is greater than '" + next + "'", kLocation,
                             __LINE__);
        kinds.push_back({a, static_cast<std::int32_t>(b - a), first, next});
    }
    if (kinds.empty())
        throw CException(title + ": param_block_selector needs at least one block-start-param attribute.", kLocation,
                         __LINE__);
    // Built before the children are read because CheckBlockParams records targets on the instance.
    // If a later child throws, the unique_ptr discards the half-filled selector.
    auto selector = std::make_unique<ParamBlockSelector>(title, context.mParamControllerGenerator,
                                                         static_cast<std::uint32_t>(parameters.id), std::move(kinds));
    if (const XmlAttribute* maxBlock = node->first_attribute("max-block"))
    {
        // max-block is a count while the limit is an index, so 8 allows blocks 0 to 7. Text that
        // atoi reads as 0, or a negative number, leaves the limit at -1, which means none.
        const int max = std::atoi(Value(maxBlock).c_str());
        if (max > 0)
            selector->SetLastAllowedBlock(max - 1);
    }
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = Name(child);
        if (childName != "smartcomponent" && childName != "action")
            continue;
        const XmlAttribute* titleAttr = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttr, kLocation, __LINE__, "title");
        const std::string targetName = ResolveConstants(Value(titleAttr), context.mStringConstants);
        const XmlAttribute* include = child->first_attribute("include-children");
        if (childName == "action")
        {
            // Targets are looked up by title among what the context already holds, so they must be
            // registered before this selector is created.
            const auto found = context.mListeners.find(targetName);
            if (found == context.mListeners.end() || found->second == nullptr)
                throw CException(title + ": action " + targetName + " not found.", kLocation, __LINE__);
            auto* controlled = dynamic_cast<IViewControlled*>(found->second);
            if (controlled == nullptr)
                throw CException(title + ": action \"" + targetName + "\" is not a IViewControlled.", kLocation,
                                 __LINE__);
            if (include != nullptr)
                throw CException(title + ": include-children is not accepted on actions.", kLocation, __LINE__);
            selector->CheckBlockParams(targetName, controlled);
            continue;
        }
        const auto found = context.mComponents.find(targetName);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException(title + ": smartcomponent " + targetName + " not found.", kLocation, __LINE__);
        const bool includeChildren =
            include != nullptr && XmlTools::ReadBoolAttributeWithConstants(include, title, context.mNumberConstants);
        auto* controlled = dynamic_cast<IViewControlled*>(found->second);
        std::vector<std::string> excluded;
        for (const XmlAttribute* exclude = child->first_attribute("exclude"); exclude != nullptr;
             exclude = exclude->next_attribute("exclude"))
            excluded.push_back(ResolveConstants(Value(exclude), context.mStringConstants));
        if (includeChildren)
        {
            // With include-children the named component may have no parameters of its own. The
            // exclude list is not applied to it, only to its descendants.
            if (controlled != nullptr && !controlled->GetEntries().empty())
                selector->CheckBlockParams(targetName, controlled);
            selector->AddChildrenTargets(found->second, excluded);
            continue;
        }
        // Without its children, a component that has no bindings would leave nothing to shift, so
        // that is reported as an error.
        if (controlled == nullptr || controlled->GetEntries().empty())
            throw CException(title + ": if include-children is false, smartcomponent \"" + targetName +
                                 "\" must be a IViewControlled.",
                             kLocation, __LINE__);
        if (!excluded.empty())
            throw CException(title + ": exclude is accepted only if include-children is true", kLocation, __LINE__);
        selector->CheckBlockParams(targetName, controlled);
    }
    return selector;
}

// Walks the component tree depth first. A child with no bindings is not a target itself but is
// still searched for targets further down.
void ParamBlockSelector::AddChildrenTargets(juce::Component* component, const std::vector<std::string>& excluded)
{
    for (int i = 0; i < component->getNumChildComponents(); ++i)
    {
        juce::Component* child = component->getChildComponent(i);
        const std::string childName = child->getName().toStdString();
        // Skips the recursion too, so excluding a name removes the whole subtree below it. Names
        // must match exactly.
        if (std::find(excluded.begin(), excluded.end(), childName) != excluded.end())
            continue;
        auto* controlled = dynamic_cast<IViewControlled*>(child);
        if (controlled != nullptr && !controlled->GetEntries().empty())
            CheckBlockParams(childName, controlled);
        AddChildrenTargets(child, excluded);
    }
}

// Both validates and records a target. It stores one kind index per binding, in the order of
// GetEntries, and SelectBlock relies on that order to find the shift of each binding. Since it
// throws before the final push_back, a rejected target is never added.
void ParamBlockSelector::CheckBlockParams(const std::string& targetName, IViewControlled* target)
{
    TargetEntry entry{target, {}};
    for (ParamEntry& param : target->GetEntries())
    {
        std::vector<std::size_t> matching;
        for (std::size_t k = 0; k < mKinds.size(); ++k)
        {
            // Computed in 64 bits so that first plus size cannot wrap around near the top of the
            // 32-bit id range. The end is exclusive: firstId 40 with size 12 accepts 51 and
            // refuses 52.
            const std::uint64_t first = mKinds[k].firstId;
            if (param.mParamId >= first && param.mParamId < first + static_cast<std::uint64_t>(mKinds[k].size))
                matching.push_back(k);
        }
        // Overlapping kinds are noticed only when a target has a parameter in the shared part,
        // because the ranges are not compared with each other.
        if (matching.size() > 1)
            throw CException(GetListenerName() + ": blocks managed by the same param_block_selector can't overlap !",
                             kLocation, __LINE__);
        if (matching.empty())
        {
            // Lists each accepted range for the error text. The second id printed is that of the
            // next block's first parameter, so it lies just outside the range.
            std::string ranges;
            for (std::size_t k = 0; k < mKinds.size(); ++k)
            {
                if (k > 0)
                    ranges += "  or ";
                ranges += "between " + mKinds[k].firstName + " (id " + std::to_string(mKinds[k].firstId) + ") and " +
                          mKinds[k].nextName + " (id " +
                          std::to_string(static_cast<std::uint64_t>(mKinds[k].firstId) +
                                         static_cast<std::uint64_t>(mKinds[k].size)) +
                          ").\n";
            }
            const std::string paramName = param.mController != nullptr ? param.mController->GetName() : std::string();
            throw CException("ParamBlockSelector '" + GetListenerName() + "': Bad parameter in target \"" + targetName +
                                 "\":\n  Got param " + paramName + " (id " + std::to_string(param.mParamId) +
                                 ").\n  But expected a param " + ranges + "  You might want to add \"" + targetName +
                                 "\" to the exclude list, or check the block-start-param attributes.\n",
                             kLocation, __LINE__);
        }
        entry.kinds.push_back(matching.front());
    }
    mTargets.push_back(std::move(entry));
}

void ParamBlockSelector::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId != mSelectorId)
        return;
    IParameterController* selector = GetEntries().front().mController.get();
    if (selector == nullptr)
        return;
    const int block = selector->GetDiscreteIndex();
    // An index beyond the limit is ignored, which leaves the targets on the block they already
    // show. With max-block 8, index 8 changes nothing. An unchanged index is dropped as well, so
    // BlockUpdated is not sent for it.
    if (block == mCurrentBlock || (mLastAllowedBlock >= 0 && block > mLastAllowedBlock) || block < 0)
        return;
    SelectBlock(block);
}

// Shifts are relative, so mCurrentBlock must match where the bindings stand. Going from block 1 to
// block 3 with size 12 adds 24 to an id, and going back adds -24. The allowed limit is not tested
// here but in UpdateViewFromModel.
void ParamBlockSelector::SelectBlock(int block)
{
    const std::int64_t steps = static_cast<std::int64_t>(block) - mCurrentBlock;
    for (TargetEntry& entry : mTargets)
        entry.target->ShiftParamIds([&](int index) {
            // One target may mix bindings of several kinds, each with its own block size. An index
            // with no recorded kind falls back to the first kind.
            const std::size_t kind = static_cast<std::size_t>(index) < entry.kinds.size()
                                         ? entry.kinds[static_cast<std::size_t>(index)]
                                         : 0;
            return static_cast<std::int32_t>(steps * mKinds[kind].size);
        });
    // Updated before the signal goes out, so that a receiver calling GetCurrentBlock sees the new
    // block.
    mCurrentBlock = block;
    mBlockUpdated();
}

} // namespace Velmora::JuceVelmoraLib
