#pragma once

#include "wrapperlib/src/actions/actionsxml.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

struct ParamInfoEntry
{
    std::string mName;
    float mDefaultValue = 0.5f;
};

// One (name, default value) per value of a discrete source; every change of the source renames
// the destination parameter and sets its default normalized value.
class ParamInfoModifier : public IParamAction
{
public:
    static std::unique_ptr<ParamInfoModifier> Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                     IParamActionHost& host);
    ~ParamInfoModifier() override;

    void OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t kind) override;

    const std::vector<ParamInfoEntry>& GetEntries() const { return mEntries; }
    std::uint32_t GetSourceId() const { return mSourceId; }
    std::uint32_t GetDestId() const { return mDestId; }

private:
    ParamInfoModifier(IParamActionHost& host, std::uint32_t sourceId, std::uint32_t destId,
                      std::vector<ParamInfoEntry> entries);

    IParamActionHost& mHost;
    std::uint32_t mSourceId;
    std::uint32_t mDestId;
    std::vector<ParamInfoEntry> mEntries;
};

} // namespace Velmora::WrapperLib
