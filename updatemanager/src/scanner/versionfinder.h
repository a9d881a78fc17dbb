#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::UpdateManager
{
// Reads an installed version from one place; also tells whether the item it
// looked at exists.
class VersionFinder
{
public:
    virtual ~VersionFinder() = default;
    virtual bool FindVersion(std::string& version, bool& exists) = 0;
};

// Version resource of an executable.
class FileVersionFinder : public VersionFinder
{
public:
    // The path's leading folder macro is expanded.
    explicit FileVersionFinder(const std::string& path);
    bool FindVersion(std::string& version, bool& exists) override;
    const std::filesystem::path& GetPath() const { return mPath; }

protected:
    std::filesystem::path mPath;
};

// Member "version" at the top level of a JSON file. Only a regular file of at most
// kMaxSize bytes is read: a definition may name a device or a pipe, which never ends.
class JsonVersionFinder : public FileVersionFinder
{
public:
    static constexpr std::uintmax_t kMaxSize = 16 << 20;

    using FileVersionFinder::FileVersionFinder;
    bool FindVersion(std::string& version, bool& exists) override;
};

// Version resource of a file in the folder that a registry value names.
class RegKeyVersionFinder : public VersionFinder
{
public:
    RegKeyVersionFinder(const std::wstring& key, const std::wstring& fileName, const std::wstring& subFolder);
    bool FindVersion(std::string& version, bool& exists) override;

    bool ReadRegistryString(const std::wstring& keyPath, const std::wstring& valueName, std::string& value) const;

    const std::wstring& GetKeyPath() const { return mKeyPath; }
    const std::wstring& GetValueName() const { return mValueName; }

private:
    std::wstring mKeyPath;
    std::wstring mValueName;
    std::wstring mFileName;
    std::wstring mSubFolder;
};

// Tries its finders in order until one finds a version.
class VersionFinderSet : public VersionFinder
{
public:
    bool FindVersion(std::string& version, bool& exists) override;
    void Add(std::unique_ptr<VersionFinder> finder) { mRules.push_back(std::move(finder)); }
    size_t GetCount() const { return mRules.size(); }

private:
    std::vector<std::unique_ptr<VersionFinder>> mRules;
};

// Version text of a file's version resource ("a.b.c.d").
bool ReadFileVersion(const std::filesystem::path& path, std::string& version);

// UTF-8 <-> wide text.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
} // namespace Velmora::UpdateManager
