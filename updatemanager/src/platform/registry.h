#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Velmora::UpdateManager
{
enum class RegistryHive
{
    CurrentUser,
    LocalMachine,
    ClassesRoot,
};

enum RegistryValueType : uint32_t
{
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
};

struct RegistryValue
{
    uint32_t mType = kRegNone;
    std::vector<uint8_t> mData; // raw bytes; strings as UTF-16LE with their terminator
};

// Read access to the system registry. The 64-bit view or the process's own
// view is chosen per call.
class IRegistry
{
public:
    virtual ~IRegistry() = default;
    virtual bool OpenKey(RegistryHive hive, const std::wstring& subKey, bool view64) const = 0;
    virtual bool QueryValue(RegistryHive hive, const std::wstring& subKey, bool view64,
                            const std::wstring& valueName, RegistryValue& value) const = 0;
};

// There is no registry here: every key is absent.
class NoRegistry : public IRegistry
{
public:
    bool OpenKey(RegistryHive, const std::wstring&, bool) const override { return false; }
    bool QueryValue(RegistryHive, const std::wstring&, bool, const std::wstring&, RegistryValue&) const override
    {
        return false;
    }
};

// Registry held in a map; key and value names compare without letter case.
class MapRegistry : public IRegistry
{
public:
    void SetString(RegistryHive hive, const std::wstring& subKey, const std::wstring& name,
                   const std::wstring& text, uint32_t type = kRegSz, bool view64 = true);
    void SetValue(RegistryHive hive, const std::wstring& subKey, const std::wstring& name, RegistryValue value,
                  bool view64 = true);

    bool OpenKey(RegistryHive hive, const std::wstring& subKey, bool view64) const override;
    bool QueryValue(RegistryHive hive, const std::wstring& subKey, bool view64, const std::wstring& valueName,
                    RegistryValue& value) const override;

private:
    using KeyId = std::tuple<RegistryHive, std::wstring, bool>;
    std::map<KeyId, std::map<std::wstring, RegistryValue>> mKeys;
};

// The registry used by the version finders (NoRegistry unless replaced).
std::shared_ptr<const IRegistry> GetRegistry();
void SetRegistry(std::shared_ptr<const IRegistry> registry);
} // namespace Velmora::UpdateManager
