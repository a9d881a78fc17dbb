/*
 * Renames a destination parameter and changes its default value when a discrete source parameter
 * moves. Create turns the XML element's child nodes into a list of entries, builds the action and
 * registers it on the source; from then on OnParamValueChanged picks an entry by the source's
 * position and passes it to the host. The destructor undoes the registration, so the parameter
 * manager behind the host has to live longer than the action.
 */
#include "wrapperlib/src/actions/paraminfomodifier.h"

#include "basictools/cexception.h"

#include <cstring>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {
constexpr const char* kLocation = "Velmora::WrapperLib::ParamInfoModifier::Create";
}

std::unique_ptr<ParamInfoModifier> ParamInfoModifier::Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                             IParamActionHost& host)
{
    const std::uint32_t sourceId = lookup(RequiredAttribute(node, "src"));
    const std::uint32_t destId = lookup(RequiredAttribute(node, "dest"));
    std::vector<ParamInfoEntry> entries;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (std::strcmp(child->name(), "child") != 0)
            throw CException(std::string("[DISCRETE PARAM CONVERTER] Unknown node ") + child->name(), kLocation, __LINE__);
        ParamInfoEntry entry;
        entry.mName = RequiredAttribute(*child, "name");
        // Without the attribute the entry keeps the 0.5 set by its type.
        if (const char* value = OptionalAttribute(*child, "defaultvalnorm"))
            entry.mDefaultValue = ReadLeadingFloat(value);
        entries.push_back(entry);
    }
    std::unique_ptr<ParamInfoModifier> action(new ParamInfoModifier(host, sourceId, destId, std::move(entries)));
    host.GetParamManager().GetParamInterface(sourceId)->AddListener(action.get());
    return action;
}

ParamInfoModifier::ParamInfoModifier(IParamActionHost& host, std::uint32_t sourceId, std::uint32_t destId,
                                     std::vector<ParamInfoEntry> entries)
    : mHost(host), mSourceId(sourceId), mDestId(destId), mEntries(std::move(entries))
{
}

ParamInfoModifier::~ParamInfoModifier()
{
    // The lookup or the removal may throw, and an exception leaving a destructor would end the
    // program.
    try
    {
        mHost.GetParamManager().GetParamInterface(mSourceId)->RemoveListener(this);
    }
    catch (const std::exception&)
    {
    }
}

void ParamInfoModifier::OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t /*kind*/)
{
    // The empty test also guards mEntries.size() - 1 below, which would wrap around for an empty
    // list.
    if (id != mSourceId || value == nullptr || !value->IsFloat() || mEntries.empty())
        return;
    std::size_t n = 0;
    try
    {
        n = mHost.GetParamManager().GetParamInterface(mSourceId)->GetNbValueNames();
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    // An entry list shorter than the source's values uses its last entry for the values beyond.
    std::size_t index = NormalizedToListIndex(value->GetFloat(), n);
    // With 4 source values and 2 entries, a value of 1.0 gives round(3 * 1.0) = 3, which is cut to
    // entry 1.
    if (index >= mEntries.size())
        index = mEntries.size() - 1;
    const ParamInfoEntry& entry = mEntries[index];
    mHost.SetParamName(mDestId, entry.mName);
    mHost.SetParamDefaultValue(mDestId, entry.mDefaultValue);
}

} // namespace Velmora::WrapperLib
