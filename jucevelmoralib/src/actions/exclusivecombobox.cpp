/*
 * Disables in the attached comboboxes the item a parameter has just chosen, and enables again the
 * item it held before. Create reads the parameters and the exempt values, then attaches the
 * comboboxes named by the child nodes. UpdateExclusions does the work for one changed parameter,
 * using mLastIndex to remember the item last chosen by each. An item index must mean the same
 * thing for every parameter, so the constructor refuses parameters with differing numbers of
 * values.
 */
#include "jucevelmoralib/src/actions/exclusivecombobox.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ExclusiveComboboxValue::Create";
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<std::uint32_t>& paramIds, std::set<int> nonExclusive)
    : IViewControlled(generator, paramIds, nullptr)
    , ISmartComponentListener(name)
    , mNonExclusive(std::move(nonExclusive))
{
    int count = -1;
    for (ParamEntry& entry : GetEntries())
    {
        // A missing controller counts as 0 values, so mixing it with a parameter that has values
        // raises the error below.
        const int values = entry.mController != nullptr ? entry.mController->GetNbDiscreteValues() : 0;
        if (count != -1 && values != count)
            throw CException("[ExclusiveComboboxValue] Not all the parameters have the same number of items", kLocation,
                             __LINE__);
        count = values;
        // -1 means that no item has been chosen yet, so the first update has nothing to enable
        // again.
        mLastIndex[entry.mParamId] = -1;
    }
}

std::unique_ptr<ExclusiveComboboxValue> ExclusiveComboboxValue::Create(const XmlNode* node, const std::string& title,
                                                                       UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    std::set<int> nonExclusive;
    if (const XmlAttribute* values = GetNodeAttribute("non-excl-values", node, nullptr))
    {
        const std::string text = Value(values);
        std::size_t start = 0;
        while (start < text.size())
        {
            // Without a further comma find returns npos, which min turns into the end of the text.
            // For "1,3" the pieces are "1" and "3"; an empty piece, as in "1,,3", makes stoi throw
            // and ends in the error below.
            const std::size_t end = std::min(text.find(',', start), text.size());
            try
            {
                nonExclusive.insert(std::stoi(text.substr(start, end - start)));
            }
            catch (const std::exception&)
            {
                throw CException("[ExclusiveComboboxValue] Bad value in non-excl-values: " + text, kLocation, __LINE__);
            }
            start = end + 1;
        }
    }
    auto action = std::make_unique<ExclusiveComboboxValue>(title, context.mParamControllerGenerator, ids,
                                                           std::move(nonExclusive));
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = Name(child);
        // This child is allowed but names no combobox, so it must not reach the unknown-node
        // error.
        if (childName == "multiple_params")
            continue;
        if (childName != "combobox")
            throw CException("[ExclusiveComboboxValue] Unknown node " + childName, kLocation, __LINE__);
        const XmlAttribute* titleAttr = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttr, kLocation, __LINE__, "title");
        const std::string name = ResolveConstants(Value(titleAttr), context.mStringConstants);
        const auto found = context.mComponents.find(name);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException("The ExclusiveComboboxValue target component " + name + " has not been found.", kLocation,
                             __LINE__);
        // A component that exists but does not offer IExclusiveItems is passed over without an
        // error.
        if (dynamic_cast<IExclusiveItems*>(found->second) != nullptr)
            action->AddCombobox(found->second);
    }
    return action;
}

void ExclusiveComboboxValue::AddCombobox(SmartComponent* combobox)
{
    mComboboxes.push_back(combobox);
    combobox->AddSmartComponentListener(this);
}

void ExclusiveComboboxValue::UpdateExclusions(std::uint32_t paramId)
{
    // Ids that are not among this action's parameters have no entry here and are ignored.
    const auto last = mLastIndex.find(paramId);
    if (last == mLastIndex.end() || GetEntries().empty())
        return;
    IParameterController* first = GetEntries().front().mController.get();
    IParameterController* changed = nullptr;
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == paramId)
            changed = entry.mController.get();
    if (first == nullptr || changed == nullptr)
        return;
    const int count = first->GetNbDiscreteValues();
    if (count < 1)
        return;
    // Turns the 0 to 1 value into an index: with 5 values, 0.5 gives 2. A value of 1 gives 5, one
    // past the end, which the clamp brings back to 4.
    const int index = std::clamp(static_cast<int>(static_cast<float>(count) * changed->GetValue()), 0, count - 1);
    for (SmartComponent* component : mComboboxes)
    {
        auto* items = component != nullptr ? dynamic_cast<IExclusiveItems*>(component) : nullptr;
        if (items == nullptr)
            continue;
        const int itemCount = items->GetExclusiveItemCount();
        // The old item is enabled before the new one is disabled. When both are the same index,
        // the reverse order would leave the chosen item enabled. The bounds tests allow for
        // comboboxes with fewer items than the parameters have values.
        if (last->second >= 0 && last->second < itemCount)
            items->SetExclusiveItemEnabled(last->second, true);
        // Indices listed in non-excl-values stay enabled even while chosen.
        if (index < itemCount)
            items->SetExclusiveItemEnabled(index, mNonExclusive.count(index) != 0);
    }
    // Stored after the loop, because each combobox still needs the former index.
    last->second = index;
}

void ExclusiveComboboxValue::onSmartComponentDeleted(SmartComponent* component)
{
    // The slot is set to null instead of being erased, and UpdateExclusions skips null entries.
    std::replace(mComboboxes.begin(), mComboboxes.end(), component, static_cast<SmartComponent*>(nullptr));
}

} // namespace Velmora::JuceVelmoraLib
