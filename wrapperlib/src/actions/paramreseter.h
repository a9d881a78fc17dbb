/*
 * Declares the action that resets parameters when a discrete source changes, with the entry and
 * list types it works on. Instances come from Create, as the constructor is private, and stay
 * registered on the source until they are destroyed.
 */
#pragma once

#include "wrapperlib/src/actions/actionsxml.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

struct ParamResetEntry
{
    std::uint32_t mId = kUnknownParamId;
    // Normalized value, read from the XML or taken from the descriptor's mResetValueNorm.
    float mValue = 0.0f;
};

// Watches a discrete parameter; when it takes another value, sets the list of that value,
// then the shared list.
class ParamReseter : public IParamAction
{
public:
    struct ValueList
    {
        // One of the source's discrete value names; Create refuses others.
        std::string mName;
        std::vector<ParamResetEntry> mEntries;
    };

    static std::unique_ptr<ParamReseter> Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                IParamActionHost& host, ActionBuildContext& context);
    ~ParamReseter() override;

    void OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t kind) override;

    std::uint32_t GetSourceId() const { return mSourceId; }
    const std::vector<ValueList>& GetValueLists() const { return mValueLists; }
    const std::vector<ParamResetEntry>& GetSharedList() const { return mSharedList; }

private:
    ParamReseter(IParamActionHost& host, std::uint32_t sourceId, std::vector<ValueList> lists,
                 std::vector<ParamResetEntry> shared);
    void Apply(const ParamResetEntry& entry);

    IParamActionHost& mHost;
    std::uint32_t mSourceId;
    std::vector<ValueList> mValueLists;
    std::vector<ParamResetEntry> mSharedList;
    // Outside 0..1, so the first notified value counts as a change.
    float mLastValue = -1.0f;
};

} // namespace Velmora::WrapperLib
