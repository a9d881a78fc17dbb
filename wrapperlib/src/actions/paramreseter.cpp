/*
 * Sets groups of parameters to fixed values when a discrete source parameter takes another value.
 * Create checks the source's descriptor, reads the lists of the value names and the shared entries
 * through ReadEntries, and registers the finished action on the source. OnParamValueChanged then
 * turns the normalized value into a name, finds the list of that name and sends its entries,
 * followed by the shared ones, through Apply. mLastValue remembers the value last handled, so
 * repeats do nothing.
 */
#include "wrapperlib/src/actions/paramreseter.h"

#include "basictools/cexception.h"

#include <algorithm>
#include <cstring>

namespace Velmora::WrapperLib {

namespace {

constexpr const char* kLocation = "Velmora::WrapperLib::ParamReseter::Create";

// Elements other than param are passed over here, while Create throws on names it does not know.
// Entries stay in document order and duplicates are kept, so a later entry for the same id is
// applied last.
std::vector<ParamResetEntry> ReadEntries(const XmlNode& parent, const ParamIdLookup& lookup, IParamActionHost& host,
                                         ActionBuildContext& context)
{
    std::vector<ParamResetEntry> entries;
    ForEachActionChild(
        parent, context,
        [&](const XmlNode& param) {
            if (std::strcmp(param.name(), "param") != 0)
                return;
            const std::uint32_t id = lookup(ResolveConstants(RequiredAttribute(param, "name"), context.mStringConstants));
            ParamResetEntry entry;
            entry.mId = id;
            const char* value = OptionalAttribute(param, "defaultvalnorm");
            // The attribute wins over the descriptor's own reset value.
            entry.mValue = value != nullptr ? ReadLeadingFloat(value) : host.GetDescriptors().GetDescriptor(id).mResetValueNorm;
            entries.push_back(entry);
        },
        kPreprocessNumberConstants);
    return entries;
}

} // namespace

std::unique_ptr<ParamReseter> ParamReseter::Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                   IParamActionHost& host, ActionBuildContext& context)
{
    const std::uint32_t sourceId = lookup(ResolveConstants(RequiredAttribute(node, "src"), context.mStringConstants));
    const ParamDescriptor& source = host.GetDescriptors().GetDescriptor(sourceId);
    if (!source.mIsDiscrete)
        throw CException("[ParamReseter] SrcParam must be discrete: " + source.mName, kLocation, __LINE__);
    if (source.mDiscreteValues.empty())
        throw CException("[ParamReseter] SrcParam has no values: " + source.mName, kLocation, __LINE__);
    const std::vector<std::string> names = source.mDiscreteValues;

    std::vector<ValueList> lists;
    std::vector<ParamResetEntry> shared;
    ForEachActionChild(
        node, context,
        [&](const XmlNode& child) {
            if (std::strcmp(child.name(), "child") == 0)
            {
                const std::string name = RequiredAttribute(child, "name");
                // OnParamValueChanged finds a list by this name, so a spelling that differs from
                // the descriptor's would never be used.
                if (std::find(names.begin(), names.end(), name) == names.end())
                    throw CException("[ParamReseter] Child name:  " + name + " not in params names.", kLocation, __LINE__);
                lists.push_back({name, ReadEntries(child, lookup, host, context)});
            }
            else if (std::strcmp(child.name(), "all") == 0)
            {
                // Several all elements add up to one shared list.
                const std::vector<ParamResetEntry> entries = ReadEntries(child, lookup, host, context);
                shared.insert(shared.end(), entries.begin(), entries.end());
            }
            else
            {
                throw CException(std::string("[ParamReseter] Unknown node ") + child.name(), kLocation, __LINE__);
            }
        },
        kPreprocessNumberConstants);
    if (lists.size() != names.size())
        throw CException("[ParamReseter] Number of child:  " + std::to_string(lists.size()) +
                             " != Numbers of param values: " + std::to_string(names.size()),
                         kLocation, __LINE__);
    std::unique_ptr<ParamReseter> action(new ParamReseter(host, sourceId, std::move(lists), std::move(shared)));
    host.GetParamManager().GetParamInterface(sourceId)->AddListener(action.get());
    return action;
}

ParamReseter::ParamReseter(IParamActionHost& host, std::uint32_t sourceId, std::vector<ValueList> lists,
                           std::vector<ParamResetEntry> shared)
    : mHost(host), mSourceId(sourceId), mValueLists(std::move(lists)), mSharedList(std::move(shared))
{
}

ParamReseter::~ParamReseter()
{
    try
    {
        mHost.GetParamManager().GetParamInterface(mSourceId)->RemoveListener(this);
    }
    catch (const std::exception&)
    {
    }
}

void ParamReseter::Apply(const ParamResetEntry& entry)
{
    // The top bit of the id picks the call: internal parameters take the 4 bytes of the float,
    // host parameters the float itself.
    if ((entry.mId & kInternalParamFlag) != 0)
        mHost.SetInternalValue(entry.mId, &entry.mValue, sizeof entry.mValue, kActionChangeKind);
    else
        mHost.SetVstValue(entry.mId, entry.mValue, kActionChangeKind);
}

void ParamReseter::OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t /*kind*/)
{
    if (id != mSourceId || value == nullptr || !value->IsFloat() || value->EqualsFloat(mLastValue))
        return;
    // Stored before anything is applied, so a notification of the source with the same value,
    // caused by the sets below, ends at the test above.
    mLastValue = value->GetFloat();
    const std::vector<std::string>& names = mHost.GetDescriptors().GetDescriptor(mSourceId).mDiscreteValues;
    if (names.empty())
        return;
    // With 3 names, 0.5 gives round(2 * 0.5) = 1 and so the second name.
    const std::string& name = names[NormalizedToListIndex(mLastValue, names.size())];
    // Searched by name, not by index, so the child elements may stand in another order than the
    // descriptor's values.
    const auto list = std::find_if(mValueLists.begin(), mValueLists.end(),
                                   [&](const ValueList& candidate) { return candidate.mName == name; });
    if (list != mValueLists.end())
        for (const ParamResetEntry& entry : list->mEntries)
            Apply(entry);
    // Coming last, a shared entry overrides one for the same id in the value's list.
    for (const ParamResetEntry& entry : mSharedList)
        Apply(entry);
}

} // namespace Velmora::WrapperLib
