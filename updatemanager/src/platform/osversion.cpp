#include "updatemanager/src/platform/osversion.h"

#include <mutex>
#include <tuple>

namespace Velmora::UpdateManager
{
namespace
{
std::mutex gMutex;
std::shared_ptr<const IOsVersionProvider> gProvider;

std::shared_ptr<const IOsVersionProvider> DefaultProvider()
{
    return std::make_shared<FixedOsVersion>(OsVersion{10, 0, 0});
}
} // namespace

std::shared_ptr<const IOsVersionProvider> GetOsVersionProvider()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gProvider == nullptr)
        gProvider = DefaultProvider();
    return gProvider;
}

void SetOsVersionProvider(std::shared_ptr<const IOsVersionProvider> provider)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gProvider = provider != nullptr ? std::move(provider) : DefaultProvider();
}

bool IsWindowsVersionOrGreater(uint16_t major, uint16_t minor, uint16_t servicePackMajor)
{
    const OsVersion v = GetOsVersionProvider()->GetOsVersion();
    return std::tie(v.mMajor, v.mMinor, v.mServicePackMajor) >= std::tie(major, minor, servicePackMajor);
}
} // namespace Velmora::UpdateManager
