#include "updatemanager/src/scanner/versionfinder.h"

#include <cwctype>
#include <fstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "updatemanager/src/jsontext.h"
#include "updatemanager/src/platform/peversion.h"
#include "updatemanager/src/platform/registry.h"
#include "updatemanager/src/scanner/scanner.h"
#include "updater/basictools/clog.h"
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

bool FileExists(const fs::path& path, bool& exists)
{
    try
    {
        exists = fs::exists(path);
        return true;
    }
    catch (const fs::filesystem_error&)
    {
        exists = false;
        return false;
    }
}

// Whether a relative name holds a ".." piece (either separator).
bool HasParentPiece(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::towupper(static_cast<wint_t>(text[i])) != std::towupper(static_cast<wint_t>(prefix[i])))
            return false;
    }
    return true;
}
} // namespace

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t extra = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
        {
            cp = c & 0x1F;
            extra = 1;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            cp = c & 0x0F;
            extra = 2;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        for (size_t k = 0; k < extra; ++k, ++i)
        {
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text)
    {
        const uint32_t cp = static_cast<uint32_t>(wc);
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool ReadFileVersion(const fs::path& path, std::string& version)
{
    PeFileVersion info;
    if (!ReadPeFileVersion(path.string(), info))
        return false;
    version = std::to_string((info.mFileVersionMS >> 16) & 0xFF) + "." + std::to_string(info.mFileVersionMS & 0xFF) +
              "." + std::to_string(info.mFileVersionLS >> 16) + "." + std::to_string(info.mFileVersionLS & 0xFFFF);
    return true;
}

FileVersionFinder::FileVersionFinder(const std::string& path) : mPath(Scanner::ExpandMacros(path)) {}

bool FileVersionFinder::FindVersion(std::string& version, bool& exists)
{
    if (!FileExists(mPath, exists) || !exists)
        return false;
    if (!ReadFileVersion(mPath, version))
        return false;
    Log(kLogDebug, "FileVersion: Found version " + version + " for item " + mPath.string());
    return true;
}

bool JsonVersionFinder::FindVersion(std::string& version, bool& exists)
{
    if (!FileExists(mPath, exists) || !exists)
        return false;
    std::error_code error;
    if (!fs::is_regular_file(mPath, error) || fs::file_size(mPath, error) > kMaxSize || error)
    {
        Log(kLogWarning, "Version file '" + mPath.string() + "' is not a regular file of at most " +
                             std::to_string(kMaxSize) + " bytes");
        return false;
    }
    try
    {
        std::ifstream in(mPath);
        if (!in)
            throw pt::ptree_error("cannot open file");
        pt::ptree tree;
        ReadJson(in, tree, mPath.string());
        version = tree.get<std::string>(pt::ptree::path_type("version", '\0'));
    }
    catch (const pt::ptree_error& e)
    {
        Log(kLogWarning, "Bad json syntax in file '" + mPath.string() + "': " + e.what());
        return false;
    }
    catch (const std::exception& e) // a read error of the file
    {
        Log(kLogWarning, "Cannot read file '" + mPath.string() + "': " + e.what());
        return false;
    }
    if (version.empty())
        return false;
    Log(kLogDebug, "JsonVersion: Found version " + version + " for item " + mPath.string());
    return true;
}

RegKeyVersionFinder::RegKeyVersionFinder(const std::wstring& key, const std::wstring& fileName,
                                         const std::wstring& subFolder)
    : mFileName(fileName), mSubFolder(subFolder)
{
    const size_t sep = key.find_last_of(L"/\\");
    if (sep == std::wstring::npos)
    {
        mKeyPath = key;
        mValueName = key;
    }
    else
    {
        mKeyPath = key.substr(0, sep);
        mValueName = key.substr(sep + 1);
    }
}

bool RegKeyVersionFinder::ReadRegistryString(const std::wstring& keyPath, const std::wstring& valueName,
                                             std::string& value) const
{
    RegistryHive hive;
    if (StartsWithNoCase(keyPath, L"HKEY_CURRENT_USER"))
        hive = RegistryHive::CurrentUser;
    else if (StartsWithNoCase(keyPath, L"HKEY_LOCAL_MACHINE"))
        hive = RegistryHive::LocalMachine;
    else if (StartsWithNoCase(keyPath, L"HKEY_CLASSES_ROOT"))
        hive = RegistryHive::ClassesRoot;
    else
    {
        CLog::GetInstance()->Log("external", kLogError,
                                 "Reg Key is none of {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}\n"
                                 " The registrykey could not be resolved.");
        return false;
    }
    const size_t slash = keyPath.find(L'\\');
    const std::wstring subKey = slash == std::wstring::npos ? keyPath : keyPath.substr(slash + 1);

    const std::shared_ptr<const IRegistry> registry = GetRegistry();
    bool view64 = true;
    if (!registry->OpenKey(hive, subKey, view64))
    {
        view64 = false;
        if (!registry->OpenKey(hive, subKey, view64))
            return false;
    }
    constexpr size_t kBufferBytes = 4096;
    constexpr size_t kMaxTextBytes = 2048;
    RegistryValue raw;
    if (!registry->QueryValue(hive, subKey, view64, valueName, raw) || raw.mType != kRegSz ||
        raw.mData.size() > kBufferBytes)
        return false;

    // UTF-16LE: a character outside the basic plane comes as a surrogate pair.
    // A lone surrogate has no equivalent and ends the text there.
    std::wstring text;
    const auto unit = [&](size_t i) { return static_cast<uint32_t>(raw.mData[i] | (raw.mData[i + 1] << 8)); };
    for (size_t i = 0; i + 1 < raw.mData.size(); i += 2)
    {
        const uint32_t c = unit(i);
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < raw.mData.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF)
        {
            text.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00)));
            i += 2;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            break;
        text.push_back(static_cast<wchar_t>(c));
    }
    std::string narrow = WideToUtf8(text);
    if (narrow.size() > kMaxTextBytes)
    {
        size_t cut = kMaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80)
            --cut;
        narrow.resize(cut);
    }
    value = narrow;
    return true;
}

bool RegKeyVersionFinder::FindVersion(std::string& version, bool& exists)
{
    exists = false;
    std::string folder;
    if (!ReadRegistryString(mKeyPath, mValueName, folder))
        return false;
    // Joined as text: the names always follow the registry folder, even when
    // they begin with a separator; a ".." piece could leave it and is refused.
    const std::string subFolder = WideToUtf8(mSubFolder);
    const std::string fileName = WideToUtf8(mFileName);
    if (HasParentPiece(subFolder) || HasParentPiece(fileName))
    {
        Log(kLogWarning, "RegKeyVersion: refused \"..\" in " + subFolder + " / " + fileName + " for item " +
                             WideToUtf8(mKeyPath) + "/" + WideToUtf8(mValueName));
        return false;
    }
    std::string joined = folder;
    for (const std::string* piece : {&subFolder, &fileName})
    {
        if (piece->empty())
            continue;
        if (!joined.empty() && joined.back() != '/' && piece->front() != '/')
            joined += '/';
        joined += *piece;
    }
    const fs::path path(joined);

    bool found = false;
    if (!FileExists(path, found) || !found)
        return false;
    exists = true;
    if (!ReadFileVersion(path, version))
        return false;
    Log(kLogDebug, "RegKeyVersion: Found version " + version + " for item " + WideToUtf8(mKeyPath) + "/" +
                       WideToUtf8(mValueName));
    return true;
}

bool VersionFinderSet::FindVersion(std::string& version, bool& exists)
{
    version = Updater::VersionUnknown;
    exists = false;
    for (const auto& finder : mRules)
    {
        bool found = false;
        const bool ok = finder->FindVersion(version, found);
        exists = exists || found;
        if (ok)
            return true;
    }
    if (!exists)
        version = Updater::VersionNotInstalled;
    Log(kLogDebug, "VersionFinderSet: Didn't find any version number.");
    return false;
}
} // namespace Velmora::UpdateManager
