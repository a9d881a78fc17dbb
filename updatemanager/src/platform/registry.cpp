#include "updatemanager/src/platform/registry.h"

#include <cwctype>
#include <mutex>

namespace Velmora::UpdateManager
{
namespace
{
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

std::mutex gRegistryMutex;
std::shared_ptr<const IRegistry> gRegistry = std::make_shared<NoRegistry>();
} // namespace

void MapRegistry::SetString(RegistryHive hive, const std::wstring& subKey, const std::wstring& name,
                            const std::wstring& text, uint32_t type, bool view64)
{
    RegistryValue value;
    value.mType = type;
    // Stored as the system stores it: UTF-16LE, with surrogate pairs above the basic plane.
    const auto put = [&value](uint32_t unit) {
        value.mData.push_back(static_cast<uint8_t>(unit & 0xFF));
        value.mData.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    };
    for (wchar_t c : text)
    {
        const uint32_t cp = static_cast<uint32_t>(c);
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        else
            put(cp);
    }
    value.mData.push_back(0);
    value.mData.push_back(0);
    SetValue(hive, subKey, name, std::move(value), view64);
}

void MapRegistry::SetValue(RegistryHive hive, const std::wstring& subKey, const std::wstring& name,
                           RegistryValue value, bool view64)
{
    mKeys[KeyId(hive, Lower(subKey), view64)][Lower(name)] = std::move(value);
}

bool MapRegistry::OpenKey(RegistryHive hive, const std::wstring& subKey, bool view64) const
{
    return mKeys.count(KeyId(hive, Lower(subKey), view64)) != 0;
}

bool MapRegistry::QueryValue(RegistryHive hive, const std::wstring& subKey, bool view64,
                             const std::wstring& valueName, RegistryValue& value) const
{
    const auto key = mKeys.find(KeyId(hive, Lower(subKey), view64));
    if (key == mKeys.end())
        return false;
    const auto it = key->second.find(Lower(valueName));
    if (it == key->second.end())
        return false;
    value = it->second;
    return true;
}

std::shared_ptr<const IRegistry> GetRegistry()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return gRegistry;
}

void SetRegistry(std::shared_ptr<const IRegistry> registry)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gRegistry = registry != nullptr ? std::move(registry) : std::make_shared<NoRegistry>();
}
} // namespace Velmora::UpdateManager
