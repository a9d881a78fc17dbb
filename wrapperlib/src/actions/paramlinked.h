#pragma once

#include "wrapperlib/src/actions/actionsxml.h"

#include <memory>
#include <vector>

namespace Velmora::WrapperLib {

// Ties internal parameters together while a link parameter is on (> 0): switching it on gives
// them all the first one's value; while on, a change of one is given to the others.
class ParamLinked : public IParamAction
{
public:
    static std::unique_ptr<ParamLinked> Create(const XmlNode& node, const ParamIdLookup& lookup,
                                               IParamActionHost& host, ActionBuildContext& context);
    ~ParamLinked() override;

    void OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t kind) override;

    bool IsLinkOn() const { return mLinkOn; }
    const std::vector<std::uint32_t>& GetLinkedIds() const { return mLinkedIds; }

private:
    ParamLinked(IParamActionHost& host, std::uint32_t linkId, std::vector<std::uint32_t> linkedIds);
    void Register();
    void Unregister();
    void Give(std::uint32_t id);

    IParamActionHost& mHost;
    std::uint32_t mLinkId;
    std::vector<std::uint32_t> mLinkedIds;
    float mSharedValue = -1.0f;
    bool mLinkOn = false;
    std::uint32_t mNotifyingId = 0;
    bool mNotifying = false;
    std::vector<std::uint32_t> mRegistered;
};

} // namespace Velmora::WrapperLib
