#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Velmora::UpdateManager
{
// File version of the fixed version information in a PE file's version
// resource: the most and least significant 32-bit halves.
struct PeFileVersion
{
    uint32_t mFileVersionMS = 0;
    uint32_t mFileVersionLS = 0;
};

// Reads the version resource of a Windows executable or library. False when the
// file is not a PE image or has no readable fixed version information. The
// walk of the resource tree follows one path (type 16, first name, first
// language) and reads no more entries than the resource section holds; the
// number read is given in entriesVisited when asked for.
bool ReadPeFileVersion(const std::string& path, PeFileVersion& version, size_t* entriesVisited = nullptr);
} // namespace Velmora::UpdateManager
