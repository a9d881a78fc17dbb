/*
 * Binds the parameters attached to a component to the component's roles by matching each title
 * against the role names. Construction fills two parallel vectors, both indexed by role, with the
 * parameter's id and its position; the getters and CheckRequiredParam read them. OnParamIdChanged
 * later replaces an id in place and finds the role through the stored position, so the position is
 * what links role and parameter after construction.
 */
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolledwithparamlist.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <algorithm>
#include <utility>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

ParamListAttributes::ParamListAttributes(ParametersAttributes&& attributes)
    : titles(std::move(attributes.titles))
    , ids(std::move(attributes.ids))
{
    // What remains of the attributes is moved into a local and destroyed as the constructor ends,
    // so it does not linger in the caller's object. Titles and ids are already taken by then.
    ParametersAttributes rest = std::move(attributes);
    (void)rest;
}

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, std::size_t roleCount,
                                                           const std::vector<std::string>& roleNames,
                                                           const std::vector<std::uint32_t>& ids,
                                                           const std::vector<std::string>& titles)
    : IViewControlled(generator, ids, owner)
{
    if (roleCount != roleNames.size())
        VTHROW(OwnerName() + " : param count and param name incompatible");
    mParamIdByRole.assign(roleCount, kUnbound);
    mParamIdxByRole.assign(roleCount, 0);
    // Titles pair with ids by position; an untitled parameter would shift every later role.
    if (titles.size() != ids.size())
        VTHROW(OwnerName() + " : every parameter needs a title (" + std::to_string(ids.size()) + " parameters, " +
               std::to_string(titles.size()) + " titles)");
    // With role names {"x", "y", "mode"}, titles {"mode", "x"} and ids {12, 7}, the ids by role
    // become {7, -1, 12} and the positions {1, 0, 0}.
    for (std::size_t i = 0; i < titles.size(); ++i)
    {
        const auto role = std::find(roleNames.begin(), roleNames.end(), titles[i]);
        if (role == roleNames.end())
            VTHROW(OwnerName() + " : unsupported parameter " + titles[i]);
        const auto k = static_cast<std::size_t>(role - roleNames.begin());
        mParamIdByRole[k] = static_cast<std::int32_t>(ids[i]);
        mParamIdxByRole[k] = i;
    }
}

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, ParamListAttributes attributes)
    : IViewControlledWithParamList(generator, owner, attributes.roleNames.size(), attributes.roleNames,
                                   attributes.ids, attributes.titles)
{
}

std::int32_t IViewControlledWithParamList::GetParamIdOfRole(std::size_t role) const
{
    // A role past the end reads as unbound, so CheckRequiredParam throws for it as well.
    return role < mParamIdByRole.size() ? mParamIdByRole[role] : kUnbound;
}

std::size_t IViewControlledWithParamList::GetParamIdxOfRole(std::size_t role) const
{
    // 0 is also the position of the first parameter; HasRole tells the two cases apart.
    return role < mParamIdxByRole.size() ? static_cast<std::size_t>(mParamIdxByRole[role]) : 0;
}

void IViewControlledWithParamList::CheckRequiredParam(std::size_t role, const std::string& componentName) const
{
    if (GetParamIdOfRole(role) == kUnbound)
        VTHROW(componentName + ": Missing required parameter .");
}

void IViewControlledWithParamList::OnParamIdChanged(int index, std::uint32_t newParamId)
{
    // Rejected before the cast below, which would turn -1 into a huge unsigned position.
    if (index < 0)
        return;
    for (std::size_t k = 0; k < mParamIdxByRole.size(); ++k)
    {
        // An unbound role also has index 0: only a bound role follows the attached parameter.
        if (mParamIdByRole[k] != kUnbound && mParamIdxByRole[k] == static_cast<std::uint64_t>(index))
        {
            // Construction writes each position to one role, so at most one bound role matches and
            // the search can end here.
            mParamIdByRole[k] = static_cast<std::int32_t>(newParamId);
            return;
        }
    }
}

std::string IViewControlledWithParamList::OwnerName() const
{
    return mOwner != nullptr ? mOwner->GetName() : std::string("IViewControlledWithParamList");
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
