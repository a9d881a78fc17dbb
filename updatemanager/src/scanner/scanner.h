#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "updatemanager/src/productkey.h"
#include "updatemanager/src/scanner/productinfo.h"
#include "updatemanager/src/scanner/versionfinder.h"

namespace Velmora::UpdateManager
{
// Finds the installed products that a JSON definition file lists, and their
// versions.
class Scanner
{
public:
    using Tree = boost::property_tree::ptree;

    Scanner(const std::filesystem::path& definitionPath, std::string platform);

    bool Open(const std::filesystem::path& definitionPath);
    bool Load(const std::filesystem::path& definitionPath);

    bool HasProduct(const ProductKey& key) const;
    ProductInfo ScanProduct(const ProductKey& key);

    // A leading "<pf86>", "<pf64>", "<data>" or "<user>" becomes its folder.
    static std::string ExpandMacros(const std::string& text);
    // "<name>", "<sku>", "<product_id>", "<type>" and property names.
    static std::string ExpandPlaceholders(const std::string& text, const ProductInfo& record);

    bool IsLoaded() const { return mLoaded; }
    const std::vector<ProductInfo>& GetProducts() const { return mProducts; }
    const ProductKey& GetSelf() const { return mSelf; }
    const std::string& GetVersion() const { return mVersion; }
    size_t GetRuleCount(const ProductKey& key) const;

private:
    void Parse(const Tree& entry);
    ProductKey ReadProductKey(const Tree& entry, const Tree& base) const;
    void AddRule(VersionFinderSet& set, const Tree& rule, const ProductInfo& record);
    std::string GetPath(const std::string& key, const Tree& entry, const Tree& base, const ProductInfo& record) const;

    std::string mPlatform;
    std::vector<ProductInfo> mProducts;
    std::map<ProductKey, VersionFinderSet> mFinders;
    bool mLoaded = false;
    ProductKey mSelf;
    std::string mVersion;
    std::map<std::string, Tree> mMacros;
};
} // namespace Velmora::UpdateManager
