#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "updatemanager/src/scanner/productinfo.h"

namespace Velmora::UpdateManager
{
// The local record of a product and what the resources server says about it.
class ProductDescription : public ProductInfo
{
public:
    ProductDescription() = default;
    ProductDescription(const ProductDescription&) = default;
    ProductDescription& operator=(const ProductDescription&) = default;

    // Replaces the local part; the server part stays.
    ProductDescription& operator=(const ProductInfo& info)
    {
        static_cast<ProductInfo&>(*this) = info;
        return *this;
    }

    // Reads one element of the server's answer; false when it is for another
    // product or cannot be read (then nothing changes).
    bool AddResourceServerInfo(const boost::property_tree::ptree& element);

    // Whether the running platform lies within the platform range.
    bool IsPlatformSupported() const;

    // The server gave what verifying the download needs.
    bool CanVerifyDownload() const { return !mChecksum.empty() && mSize > 0; }

    std::string mLatestVersion;
    std::string mPermalink;
    std::string mProductPage;
    std::string mPlatformMinVersion;
    std::string mPlatformMaxVersion;
    std::string mPlatformDisplayVersion;
    uint64_t mSize = 0;
    std::string mChecksum;
};

std::string BuildResourceUrl(const std::string& server, const std::string& type, const std::vector<std::string>& ids,
                             const std::string& platform, const std::string& versionSelector);
} // namespace Velmora::UpdateManager
