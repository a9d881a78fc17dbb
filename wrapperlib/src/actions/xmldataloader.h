#pragma once

#include "wrapperlib/src/actions/actionsxml.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// 48 routing bits: dest D (0..7) and src S (1..6) set bit (S - 1) + 6 * D.
constexpr std::size_t kRoutingMatrixBytes = 6;
using RoutingMatrix = std::array<std::uint8_t, kRoutingMatrixBytes>;

// Keeps one routing data file per value of a discrete source; when the source changes, reads
// the value's file and sends its matrix as the 6-byte value of the destination parameter.
class XMLDataLoader : public IParamAction
{
public:
    static std::unique_ptr<XMLDataLoader> Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                 IParamActionHost& host, ActionBuildContext& context);
    ~XMLDataLoader() override;

    void OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t kind) override;

    const std::vector<std::string>& GetPaths() const { return mPaths; }

private:
    XMLDataLoader(IParamActionHost& host, std::uint32_t sourceId, std::uint32_t destId, std::vector<std::string> paths);
    // False (logged) when the file cannot be turned into a matrix.
    bool ReadMatrix(const std::string& path);

    IParamActionHost& mHost;
    std::uint32_t mSourceId;
    std::uint32_t mDestId;
    std::vector<std::string> mPaths;
    RoutingMatrix mMatrix{};
    float mLastValue = -1.0f;
};

} // namespace Velmora::WrapperLib
