#pragma once

// A parameter binding whose parameters each play a named role. The component class declares its
// role names once, in its own order; the GUI description gives each attached parameter the title
// of the role it plays, so parameters may come in any order and optional roles may be left out.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

struct ParametersAttributes;

// Construction record: the class's role names, and per attached parameter its title and id.
struct ParamListAttributes
{
    ParamListAttributes() = default;
    // Takes the titles and ids of a widget's parameter attributes; role names stay empty, the
    // widget class inserts its own at the front.
    explicit ParamListAttributes(ParametersAttributes&& attributes);

    std::vector<std::string> roleNames;
    std::vector<std::string> titles;
    std::vector<std::uint32_t> ids;
};

class IViewControlledWithParamList : public IViewControlled
{
public:
    static constexpr std::int32_t kUnbound = -1;

    // Throws CException when roleCount differs from the role names, when titles and ids differ in
    // number, or when a title names no role. A role named by two titles keeps the later parameter.
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner,
                                 std::size_t roleCount, const std::vector<std::string>& roleNames,
                                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles);
    // The record is moved in and freed with the call, also when construction throws.
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner,
                                 ParamListAttributes attributes);
    ~IViewControlledWithParamList() override = default;

    // The id of role k, or kUnbound; and its position in the attached parameters (0 while unbound).
    std::int32_t GetParamIdOfRole(std::size_t role) const;
    std::size_t GetParamIdxOfRole(std::size_t role) const;
    bool HasRole(std::size_t role) const { return GetParamIdOfRole(role) != kUnbound; }
    std::size_t GetRoleCount() const { return mParamIdByRole.size(); }

    // Throws CException "<name>: Missing required parameter ." when role k is unbound.
    void CheckRequiredParam(std::size_t role, const std::string& componentName) const;
    // The same for the first role.
    void CheckRequiredParam(const std::string& componentName) const { CheckRequiredParam(0, componentName); }

    // The attached parameter at index now has another id: the role using that index follows.
    void OnParamIdChanged(int index, std::uint32_t newParamId) override;

protected:
    std::vector<std::int32_t> mParamIdByRole;
    std::vector<std::uint64_t> mParamIdxByRole;

private:
    std::string OwnerName() const;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
