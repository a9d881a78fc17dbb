/*
 * Keeps a group of internal parameters at one value while a link parameter is on. Create reads the
 * ids from XML and registers the action on the link and on the linked parameters; after that the
 * work is driven by OnParamValueChanged, which tracks the link state, stores the common value in
 * mSharedValue and hands it out through Give. Since Give can cause further notifications on the
 * same object, mNotifying and mNotifyingId keep a change from running in circles.
 */
#include "wrapperlib/src/actions/paramlinked.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include <cstring>

namespace Velmora::WrapperLib {

namespace {
constexpr const char* kLocation = "Velmora::WrapperLib::ParamLinked::Create";
}

std::unique_ptr<ParamLinked> ParamLinked::Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                 IParamActionHost& host, ActionBuildContext& context)
{
    const std::uint32_t linkId = lookup(ResolveConstants(RequiredAttribute(node, "link"), context.mStringConstants));
    // OnParamValueChanged reads a non-float value as -1, so a link of another type could never
    // switch on.
    if (host.GetDescriptors().GetDescriptor(linkId).mData.GetType() != ParamValue::kType_Float)
        throw CException("[ParamLinked] Link param must be a float param", kLocation, __LINE__);
    std::vector<std::uint32_t> linked;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (std::strcmp(child->name(), "param") != 0)
            throw CException(std::string("[ParamLinked] Unknown node ") + child->name(), kLocation, __LINE__);
        const std::uint32_t id = lookup(ResolveConstants(RequiredAttribute(*child, "name"), context.mStringConstants));
        if ((id & kInternalParamFlag) == 0)
            throw CException("ParamLinked must be used with internal parameters only", kLocation, __LINE__);
        linked.push_back(id);
    }
    // Switching on takes its value from mLinkedIds.front(), which needs at least one id.
    if (linked.empty())
        throw CException("[ParamLinked] Found no parameters to link ", kLocation, __LINE__);
    std::unique_ptr<ParamLinked> action(new ParamLinked(host, linkId, std::move(linked)));
    action->Register(); // on failure the destructor leaves what was registered
    return action;
}

ParamLinked::ParamLinked(IParamActionHost& host, std::uint32_t linkId, std::vector<std::uint32_t> linkedIds)
    : mHost(host), mLinkId(linkId), mLinkedIds(std::move(linkedIds))
{
}

ParamLinked::~ParamLinked()
{
    Unregister();
}

void ParamLinked::Register()
{
    IParamManager& params = mHost.GetParamManager();
    params.GetParamInterface(mLinkId)->AddListener(this);
    // Noted after AddListener has returned, so a throw part way leaves a list of just the
    // parameters to leave again.
    mRegistered.push_back(mLinkId);
    for (std::uint32_t id : mLinkedIds)
    {
        params.GetParamInterface(id)->AddListener(this);
        mRegistered.push_back(id);
    }
}

void ParamLinked::Unregister()
{
    for (std::uint32_t id : mRegistered)
    {
        try
        {
            mHost.GetParamManager().GetParamInterface(id)->RemoveListener(this);
        }
        catch (const std::exception&)
        {
        }
    }
    mRegistered.clear();
}

void ParamLinked::Give(std::uint32_t id)
{
    IParamManager& params = mHost.GetParamManager();
    params.BeginEdit(kActionChangeKind, id);
    if ((id & kInternalParamFlag) != 0)
        mHost.SetInternalValue(id, &mSharedValue, sizeof mSharedValue, kActionChangeKind);
    else
        mHost.SetVstValue(id, mSharedValue, kActionChangeKind);
    params.EndEdit(kActionChangeKind, id);
}

void ParamLinked::OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t /*kind*/)
{
    // Values given below notify again at once: only the id being handled gets through (and
    // stops at the equality test). A flag, not id 0, marks "none": 0 is a valid id.
    if ((mNotifying && mNotifyingId != id) || value == nullptr)
        return;
    // Clears the flag on leaving, by return or by exception, but only in the outermost call: a
    // nested call for the same id must not open the gate while the outer one is still giving
    // values.
    struct Guard
    {
        bool& flag;
        bool outer;
        ~Guard()
        {
            if (outer)
                flag = false;
        }
    } guard{mNotifying, !mNotifying};
    mNotifying = true;
    mNotifyingId = id;
    const float f = value->IsFloat() ? value->GetFloat() : -1.0f;
    JuceVelmoraLib::IPresetManager* presets = mHost.GetPresetManager();
    // A preset brings its own values for the linked parameters, so during loading just the link
    // state is followed and nothing is given.
    if (presets != nullptr && presets->IsPresetLoading())
    {
        if (id == mLinkId)
            mLinkOn = f > 0.0f;
    }
    else if (id == mLinkId)
    {
        const bool on = f > 0.0f;
        if (on != mLinkOn)
        {
            mLinkOn = on;
            if (on)
            {
                mSharedValue = mHost.GetParamValueAsFloat(mLinkedIds.front());
                for (std::uint32_t linked : mLinkedIds)
                    Give(linked);
            }
            else
            {
                mSharedValue = -1.0f;
            }
        }
    }
    else if (mLinkOn && value->IsFloat() && !value->EqualsFloat(mSharedValue))
    {
        // With a group at 0.2, setting the second parameter to 0.7 stores 0.7 and gives it to the
        // others; the second is left out as it has the value already.
        mSharedValue = f;
        for (std::uint32_t linked : mLinkedIds)
            if (linked != id)
                Give(linked);
    }
}

} // namespace Velmora::WrapperLib
