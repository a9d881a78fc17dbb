#include "updatemanager/src/scanner/scanner.h"

#include <algorithm>
#include <optional>
#include <fstream>

#include <boost/property_tree/json_parser.hpp>

#include "updatemanager/src/jsontext.h"
#include "updater/basictools/cexception.h"
#include "updater/basictools/clog.h"
#include "updater/basictools/platform.h"
#include "updater/basictools/updaterconstants.h"

namespace Velmora::UpdateManager
{
namespace fs = std::filesystem;
namespace pt = boost::property_tree;

namespace
{
void Log(int level, const std::string& message)
{
    CLog::GetInstance()->Log("update_manager", level, message);
}

// A member name taken literally (names may hold dots).
pt::ptree::path_type Name(const std::string& name)
{
    return pt::ptree::path_type(name, '\0');
}

const pt::ptree* Child(const pt::ptree& tree, const std::string& name)
{
    const auto child = tree.get_child_optional(Name(name));
    return child ? &*child : nullptr;
}
} // namespace

Scanner::Scanner(const fs::path& definitionPath, std::string platform) : mPlatform(std::move(platform))
{
    Open(definitionPath);
}

bool Scanner::Open(const fs::path& definitionPath)
{
    mLoaded = false;
    if (!definitionPath.empty())
        mLoaded = Load(definitionPath);
    return mLoaded;
}

bool Scanner::Load(const fs::path& definitionPath)
{
    try
    {
        if (!fs::exists(definitionPath))
        {
            Log(kLogWarning, "Could not find scanner definition file: " + definitionPath.string());
            return false;
        }
    }
    catch (const fs::filesystem_error&)
    {
        return false;
    }

    mProducts.clear();
    mFinders.clear();
    mSelf = {};
    mVersion.clear();
    mMacros.clear();

    pt::ptree root;
    try
    {
        std::ifstream in(definitionPath);
        if (!in)
            throw pt::json_parser_error("cannot open file", definitionPath.string(), 0);
        ReadJson(in, root, definitionPath.string());
    }
    catch (const pt::json_parser_error& e)
    {
        Log(kLogError, " Caught exception while parsing json file " + definitionPath.string() + ": " + e.message());
        return false;
    }

    try
    {
        mVersion = root.get<std::string>(Name("version"), "");
        if (const pt::ptree* self = Child(root, "self"))
            mSelf = ReadProductKey(*self, pt::ptree());
        if (const pt::ptree* macros = Child(root, "macros"))
        {
            for (const auto& [name, macro] : *macros)
                mMacros[name] = macro;
        }
        for (const auto& item : root.get_child(Name("scanner")))
        {
            const pt::ptree& entry = item.second;
            try
            {
                Parse(entry);
            }
            catch (const pt::ptree_error& e)
            {
                Log(kLogWarning, "Bad scanner definition for product '" + entry.get<std::string>(Name("name"), "") +
                                     "': " + e.what());
            }
            catch (const CException&)
            {
                // Already logged; the entry is left out.
            }
        }
    }
    catch (const pt::ptree_error& e)
    {
        Log(kLogError, std::string("'scanner' node not found in scanner definition file: ") + e.what());
    }

    std::sort(mProducts.begin(), mProducts.end(),
              [](const ProductInfo& a, const ProductInfo& b) { return a.mKey < b.mKey; });
    for (size_t i = 1; i < mProducts.size(); ++i)
    {
        if (mProducts[i - 1].mKey == mProducts[i].mKey)
        {
            Log(kLogError, "Duplicate product in scanner file! sku: " + mProducts[i].mKey.id +
                               " type: " + mProducts[i].mKey.type);
            break;
        }
    }
    return true;
}

ProductKey Scanner::ReadProductKey(const pt::ptree& entry, const pt::ptree& base) const
{
    std::optional<int> productId;
    if (auto v = entry.get_optional<int>(Name("product_id")))
        productId = *v;
    else if (auto b = base.get_optional<int>(Name("product_id")))
        productId = *b;
    // A "product_id" that is no integer counts as given, so that it cannot be
    // mistaken for an entry that names only a SKU.
    const bool idGiven = productId.has_value() || Child(entry, "product_id") != nullptr ||
                         Child(base, "product_id") != nullptr;

    std::optional<std::string> sku;
    if (const pt::ptree* s = Child(entry, "sku"))
        sku = s->data();
    else if (const pt::ptree* b = Child(base, "sku"))
        sku = b->data();

    if (idGiven == sku.has_value() || (idGiven && !productId))
        throw pt::ptree_error("product requires product_id (int) OR sku (string).");

    ProductKey key;
    key.id = productId ? std::to_string(*productId) : *sku;
    if (const pt::ptree* t = Child(entry, "type"))
        key.type = t->data();
    else if (const pt::ptree* bt = Child(base, "type"))
        key.type = bt->data();
    else
        key.type = Updater::ProductTypeSoft;
    return key;
}

void Scanner::Parse(const pt::ptree& entry)
{
    static const pt::ptree kEmpty;
    const std::string macro = entry.get<std::string>(Name("macro"), "");
    const pt::ptree* base = &kEmpty;
    if (!macro.empty())
    {
        const auto it = mMacros.find(macro);
        if (it == mMacros.end())
        {
            const std::string text = "Scanner definition file: Unknown macro " + macro;
            Log(kLogError, text);
            throw CException(text, __FILE__, __LINE__);
        }
        base = &it->second;
    }

    ProductInfo record(ReadProductKey(entry, *base), "", Updater::VersionNotInstalled);
    if (const pt::ptree* name = Child(entry, "name"))
        record.mName = name->data();
    else
        record.mName = base->get<std::string>(Name("name"));

    if (auto own = entry.get_optional<bool>(Name("get_resources")))
        record.mGetResources = *own;
    else if (auto inherited = base->get_optional<bool>(Name("get_resources")))
        record.mGetResources = *inherited;
    else
        record.mGetResources = true;
    record.mVersion = Updater::VersionNotInstalled;

    if (const pt::ptree* props = Child(*base, "properties"))
        record.mProperties = *props;
    if (const pt::ptree* props = Child(entry, "properties"))
    {
        for (const auto& [name, value] : *props)
            record.mProperties.put_child(Name(name), value);
    }

    record.mInstallDir = GetPath("install_dir", entry, *base, record);
    record.mUninstaller = GetPath("uninstaller", entry, *base, record);
    record.mUninstallerMinVersion = GetPath("uninstaller_min_version", entry, *base, record);
    record.RefreshUninstaller();

    mProducts.push_back(record);
    VersionFinderSet& set = mFinders[record.mKey];

    auto addRules = [&](const std::string& name) {
        const pt::ptree* rules = Child(entry, name);
        if (rules == nullptr)
            rules = Child(*base, name);
        if (rules == nullptr)
            return;
        for (const auto& rule : *rules)
            AddRule(set, rule.second, record);
    };
    if (!mPlatform.empty())
        addRules("rules_" + mPlatform);
    addRules("rules");

    Log(kLogInfo, std::to_string(set.GetCount()) + " scan rules to find (" + record.mKey.id + "," +
                      record.mKey.type + ")");
}

void Scanner::AddRule(VersionFinderSet& set, const pt::ptree& rule, const ProductInfo& record)
{
    if (rule.empty())
        return;
    const std::string& kind = rule.front().first;
    const pt::ptree& value = rule.front().second;
    if (kind == "file")
        set.Add(std::make_unique<FileVersionFinder>(ExpandPlaceholders(value.data(), record)));
    else if (kind == "json")
        set.Add(std::make_unique<JsonVersionFinder>(ExpandPlaceholders(value.data(), record)));
    else if (kind == "regkey")
    {
        std::vector<std::string> strings;
        bool valid = value.size() == 2 || value.size() == 3;
        for (const auto& item : value)
        {
            if (!item.first.empty() || !item.second.empty())
                valid = false;
            strings.push_back(item.second.data());
        }
        if (!valid)
        {
            Log(kLogWarning, "Missing a string in RegkeyVersionFinder definition in json '" + kind + "'");
            return;
        }
        set.Add(std::make_unique<RegKeyVersionFinder>(Utf8ToWide(strings[0]), Utf8ToWide(strings[1]),
                                                      strings.size() == 3 ? Utf8ToWide(strings[2]) : std::wstring()));
    }
    else
        Log(kLogWarning, "Could not add Unknown Rule '" + kind + "'");
}

std::string Scanner::GetPath(const std::string& key, const pt::ptree& entry, const pt::ptree& base,
                             const ProductInfo& record) const
{
    const pt::ptree* node = Child(entry, key);
    if (node == nullptr)
        node = Child(base, key);
    if (node == nullptr)
        return {};
    std::string text = node->data();
    if (const pt::ptree* platform = Child(*node, mPlatform))
        text = platform->data();
    return ExpandPlaceholders(ExpandMacros(text), record);
}

std::string Scanner::ExpandMacros(const std::string& text)
{
    if (text.empty() || text.front() != '<')
        return text;
    const size_t close = text.find('>');
    if (close == std::string::npos)
        return text;
    const std::string token = text.substr(0, close + 1);

    KnownFolder folder;
    if (token == "<pf86>")
        folder = KnownFolder::ProgramFilesX86;
    else if (token == "<pf64>")
        folder = KnownFolder::ProgramFilesX64;
    else if (token == "<data>")
        folder = KnownFolder::ProgramData;
    else if (token == "<user>")
        folder = KnownFolder::Profile;
    else
        return text;

    std::string path;
    if (!GetKnownFolderPath(folder, path))
        return text;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path + text.substr(close + 1);
}

std::string Scanner::ExpandPlaceholders(const std::string& text, const ProductInfo& record)
{
    std::string result = text;
    size_t pos = 0;
    while (true)
    {
        const size_t open = result.find('<', pos);
        if (open == std::string::npos)
            break;
        const size_t close = result.find('>', open + 1);
        if (close == std::string::npos)
            break;
        const std::string word = result.substr(open + 1, close - open - 1);
        std::optional<std::string> replacement;
        if (word == "name")
            replacement = record.mName;
        else if (word == "sku" || word == "product_id")
            replacement = record.mKey.id;
        else if (word == "type")
            replacement = record.mKey.type;
        else if (record.mProperties.count(word) == 1)
            replacement = record.mProperties.find(word)->second.data();

        if (replacement)
        {
            result.replace(open, close - open + 1, *replacement);
            pos = open + replacement->size();
        }
        else
            pos = close + 1;
    }
    return result;
}

bool Scanner::HasProduct(const ProductKey& key) const
{
    return std::any_of(mProducts.begin(), mProducts.end(), [&](const ProductInfo& p) { return p.mKey == key; });
}

size_t Scanner::GetRuleCount(const ProductKey& key) const
{
    const auto it = mFinders.find(key);
    return it == mFinders.end() ? 0 : it->second.GetCount();
}

ProductInfo Scanner::ScanProduct(const ProductKey& key)
{
    Log(kLogInfo, "Searching for (" + key.id + ", " + key.type + ")");
    const auto it = std::find_if(mProducts.begin(), mProducts.end(),
                                 [&](const ProductInfo& p) { return p.mKey == key; });
    if (it == mProducts.end())
        return ProductInfo(key, "", Updater::VersionNotInstalled);

    it->mVersion = Updater::VersionNotInstalled;
    const auto finders = mFinders.find(key);
    if (finders != mFinders.end())
    {
        bool exists = false;
        finders->second.FindVersion(it->mVersion, exists);
        Log(kLogInfo, "Searching for " + key.id + ", Found " + it->mName + "/" + it->mVersion);
    }
    it->RefreshUninstaller();
    return *it;
}
} // namespace Velmora::UpdateManager
