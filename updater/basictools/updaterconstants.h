#pragma once

namespace Velmora::Updater
{
inline constexpr const char* ProductTypeSoft = "soft";
inline constexpr const char* ProductTypeFirmware = "firmware";
inline constexpr const char* ProductTypeManual = "manual";
inline constexpr const char* PlatformName = "windows";
inline constexpr const char* HttpScheme = "http";
inline constexpr const char* VersionUnknown = "unknown";
inline constexpr const char* VersionNotInstalled = "not_installed";

#ifndef UPDATER_DEFAULT_RESOURCES_SERVER
#define UPDATER_DEFAULT_RESOURCES_SERVER "resources.velmora.invalid"
#endif
// Host of the maker's resources server, set by the deployment (CMake cache
// variable UPDATER_DEFAULT_RESOURCES_SERVER).
inline constexpr const char* kDefaultResourcesServer = UPDATER_DEFAULT_RESOURCES_SERVER;
} // namespace Velmora::Updater
