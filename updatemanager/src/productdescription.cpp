#include "updatemanager/src/productdescription.h"

#include <array>
#include <climits>
#include <optional>

#include "updatemanager/src/platform/osversion.h"
#include "updater/basictools/clog.h"
#include "updater/basictools/resources.h"

namespace Velmora::UpdateManager
{
namespace pt = boost::property_tree;

namespace
{
uint64_t ReadSize(const std::string& text)
{
    if (text.empty())
        return 0;
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return pieces;
        start = dot + 1;
    }
}

// Leading blanks skipped, digits up to the first other character. Empty when
// the piece does not begin with a digit or does not fit an unsigned long.
std::optional<unsigned long> ReadPiece(const std::string& piece)
{
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t' || piece[i] == '\n' || piece[i] == '\r' ||
                                piece[i] == '\f' || piece[i] == '\v'))
        ++i;
    if (i < piece.size() && piece[i] == '+')
        ++i;
    if (i >= piece.size() || piece[i] < '0' || piece[i] > '9')
        return std::nullopt;
    unsigned long value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
    {
        const unsigned long digit = static_cast<unsigned long>(piece[i] - '0');
        if (value > (ULONG_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The three parts of a bound; empty when a piece cannot be read.
std::optional<std::array<uint16_t, 3>> ReadBound(const std::string& text, bool upper)
{
    const std::vector<std::string> pieces = Split(text);
    std::array<uint16_t, 3> parts{};
    for (size_t k = 0; k < 3; ++k)
    {
        if (k >= pieces.size())
        {
            parts[k] = upper ? 65535 : 0;
            continue;
        }
        const auto value = ReadPiece(pieces[k]);
        if (!value)
            return std::nullopt;
        parts[k] = static_cast<uint16_t>(upper && k == 2 ? *value + 1 : *value);
    }
    return parts;
}
} // namespace

std::string BuildResourceUrl(const std::string& server, const std::string& type, const std::vector<std::string>& ids,
                             const std::string& platform, const std::string& versionSelector)
{
    std::string joined;
    for (size_t i = 0; i < ids.size(); ++i)
        joined += (i == 0 ? "" : ";") + ids[i];
    return server + "/api/resources/" + type + "/" + joined + "/" + platform + "/" + versionSelector;
}

bool ProductDescription::AddResourceServerInfo(const pt::ptree& element)
{
    try
    {
        const std::string sku = element.get<std::string>("product_sku");
        const std::string pid = element.get<std::string>("product_id", "");
        if (sku != mKey.id && pid != mKey.id)
            return false;

        std::string name = mName;
        if (name.empty())
            name = element.get<std::string>("name");
        const std::string permalink = element.get<std::string>("permalink");
        const std::string version = element.get<std::string>("version");
        std::string page = element.get<std::string>("links.product_page.href", "");
        if (page.empty())
            page = element.get<std::string>("resources_site_link");

        if (!element.get<std::string>("release_notes_html", "").empty())
            (void)Resources::GetInstance()->GetResourcesFolder();

        mPlatformMinVersion = element.get<std::string>("platform_min_version", "");
        mPlatformMaxVersion = element.get<std::string>("platform_max_version", "");
        mPlatformDisplayVersion = element.get<std::string>("platform_display_version", "");
        mSize = ReadSize(element.get<std::string>("size", ""));
        mChecksum = element.get<std::string>("checksum", "");

        mName = name;
        mPermalink = permalink;
        mLatestVersion = version;
        mProductPage = page;
        return true;
    }
    catch (const pt::ptree_error& e)
    {
        CLog::GetInstance()->Log("description", kLogError,
                                 std::string("Velmora::UpdateManager::ProductDescription::AddResourceServerInfo") +
                                     "Parse error: " + e.what());
        return false;
    }
}

bool ProductDescription::IsPlatformSupported() const
{
    bool supported = true;
    if (!mPlatformMinVersion.empty())
    {
        const auto bound = ReadBound(mPlatformMinVersion, false);
        supported = bound && IsWindowsVersionOrGreater((*bound)[0], (*bound)[1], (*bound)[2]);
    }
    if (!mPlatformMaxVersion.empty())
    {
        const auto bound = ReadBound(mPlatformMaxVersion, true);
        const bool below = bound && !IsWindowsVersionOrGreater((*bound)[0], (*bound)[1], (*bound)[2]);
        if (supported)
            supported = below;
    }
    return supported;
}
} // namespace Velmora::UpdateManager
