#pragma once

#include <string>

#include <boost/property_tree/ptree.hpp>

#include "updatemanager/src/productkey.h"

namespace Velmora::UpdateManager
{
// What is known locally about one product.
class ProductInfo
{
public:
    ProductInfo() = default;
    ProductInfo(ProductKey key, std::string name, std::string version)
        : mKey(std::move(key)), mName(std::move(name)), mVersion(std::move(version))
    {
    }
    virtual ~ProductInfo() = default;
    ProductInfo(const ProductInfo&) = default;
    ProductInfo& operator=(const ProductInfo&) = default;

    // Whether the uninstaller may be run: it is named, exists, and the
    // installed version is not below its minimum version.
    void RefreshUninstaller();

    ProductKey mKey;
    std::string mName;
    std::string mVersion;
    std::string mUninstaller;
    bool mUninstallerUsable = false;
    std::string mUninstallerMinVersion;
    std::string mInstallDir;
    bool mGetResources = true;
    boost::property_tree::ptree mProperties;
};
} // namespace Velmora::UpdateManager
