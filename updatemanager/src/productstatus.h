#pragma once

#include <cstdint>
#include <string>

namespace Velmora::UpdateManager
{
enum ProductStatus : int
{
    kStatusUnknown = 0,
    kStatusUpToDate = 1,
    kStatusUpdateNeeded = 2,
    kStatusWaitingForDownloads = 3,
    kStatusDownloadInProgress = 4,
    kStatusDownloadPaused = 5,
    kStatusDownloadError = 6,
    kStatusInstallerAvailable = 7,
    kStatusInstallerStart = 8,
    kStatusInstallInProgress = 9,
    kStatusInstallComplete = 10,
    kStatusUninstallerStart = 11,
    kStatusUninstallInProgress = 12,
    kStatusUninstallComplete = 13,
    kStatusOsNotSupported = 14,
    kStatusError = 15,
};

// Name of a status; "<error state unknown>" outside 0 to 15.
std::string GetStatusName(int status);

// A version text as four 16-bit parts split at dots; 0 when it is not a version.
uint64_t ParseVersion(const std::string& text);
} // namespace Velmora::UpdateManager
