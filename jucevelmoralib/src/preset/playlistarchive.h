#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class TextOArchive;
class TextIArchive;

// One filled position of an exported playlist.
struct SPresetInfo
{
    std::int32_t idx = 0;
    std::string path; // relative to the presets folder
};

// One exported playlist.
struct SPlaylistInfo
{
    std::int32_t idx = 0;
    std::string name;
    std::vector<SPresetInfo> presets;
};

// Every exported playlist (the "PLAYLIST" entry of a preset bundle).
struct SPlaylists
{
    std::vector<SPlaylistInfo> playlists;
};

constexpr unsigned kPlaylistRecordVersion = 1;

void WritePlaylistsToArchive(TextOArchive& archive, const SPlaylists& playlists);
void LoadPlaylistsFromArchive(TextIArchive& archive, SPlaylists& playlists);

// Whole archives (header, the one object, final newline). Errors are ArchiveException.
void SavePlaylistsToStream(std::ostream& stream, const SPlaylists& playlists);
void LoadPlaylistsFromStream(std::istream& stream, SPlaylists& playlists);

} // namespace Velmora::JuceVelmoraLib
