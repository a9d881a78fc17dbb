#pragma once

#include <cstdint>
#include <memory>

namespace Velmora::UpdateManager
{
struct OsVersion
{
    uint16_t mMajor = 0;
    uint16_t mMinor = 0;
    uint16_t mServicePackMajor = 0;
};

// Tells which version of the installers' platform this computer counts as.
class IOsVersionProvider
{
public:
    virtual ~IOsVersionProvider() = default;
    virtual OsVersion GetOsVersion() const = 0;
};

// A fixed version.
class FixedOsVersion : public IOsVersionProvider
{
public:
    explicit FixedOsVersion(OsVersion version) : mVersion(version) {}
    OsVersion GetOsVersion() const override { return mVersion; }

private:
    OsVersion mVersion;
};

// The provider in use; by default a fixed 10.0 with no service pack.
std::shared_ptr<const IOsVersionProvider> GetOsVersionProvider();
void SetOsVersionProvider(std::shared_ptr<const IOsVersionProvider> provider);

// Whether the running version is at least major.minor with at least the given
// service pack (each part decides when the parts before it are equal).
bool IsWindowsVersionOrGreater(uint16_t major, uint16_t minor, uint16_t servicePackMajor);
} // namespace Velmora::UpdateManager
