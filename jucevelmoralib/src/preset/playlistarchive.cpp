/*
 * Stores the exported playlists as nested records in a text archive and reads them back. The
 * stream functions build the archive around a stream and hand it to the archive functions, which
 * do the field work. The writer and the loader walk playlists and their presets in the same
 * sequence, and that sequence is the format, so a change to one needs the same change in the
 * other.
 */
#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/preset/textarchive.h"

namespace Velmora::JuceVelmoraLib {

void WritePlaylistsToArchive(TextOArchive& archive, const SPlaylists& playlists)
{
    archive.SaveClassPreamble<SPlaylists>(kPlaylistRecordVersion);
    // The vector itself is class version 0, while the collection header below carries the version
    // of its elements.
    archive.SaveClassPreamble<std::vector<SPlaylistInfo>>(0);
    archive.SaveCollectionHeader(playlists.playlists.size(), kPlaylistRecordVersion);
    for (const SPlaylistInfo& playlist : playlists.playlists)
    {
        archive.SaveClassPreamble<SPlaylistInfo>(kPlaylistRecordVersion);
        // The name goes before the index, the reverse of the struct's declaration order; the
        // loader relies on this.
        archive.SaveString(playlist.name);
        archive.SaveInt(playlist.idx);
        archive.SaveClassPreamble<std::vector<SPresetInfo>>(0);
        archive.SaveCollectionHeader(playlist.presets.size(), kPlaylistRecordVersion);
        for (const SPresetInfo& preset : playlist.presets)
        {
            archive.SaveClassPreamble<SPresetInfo>(kPlaylistRecordVersion);
            archive.SaveString(preset.path);
            archive.SaveInt(preset.idx);
        }
    }
}

void LoadPlaylistsFromArchive(TextIArchive& archive, SPlaylists& playlists)
{
    // Old content is dropped first, so after an exception the caller holds only the playlists
    // completed before it.
    playlists.playlists.clear();
    archive.LoadClassPreamble<SPlaylists>();
    archive.LoadClassPreamble<std::vector<SPlaylistInfo>>();
    const std::uint64_t count = archive.LoadCollectionHeader(4);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        SPlaylistInfo playlist;
        archive.LoadClassPreamble<SPlaylistInfo>();
        archive.LoadString(playlist.name);
        playlist.idx = archive.LoadInt32();
        archive.LoadClassPreamble<std::vector<SPresetInfo>>();
        const std::uint64_t entries = archive.LoadCollectionHeader(4);
        for (std::uint64_t j = 0; j < entries; ++j)
        {
            SPresetInfo preset;
            archive.LoadClassPreamble<SPresetInfo>();
            archive.LoadString(preset.path);
            preset.idx = archive.LoadInt32();
            playlist.presets.push_back(std::move(preset));
        }
        // A playlist is added only once all its presets are read, so a half-read one never reaches
        // the result.
        playlists.playlists.push_back(std::move(playlist));
    }
}

void SavePlaylistsToStream(std::ostream& stream, const SPlaylists& playlists)
{
    TextOArchive archive(stream);
    WritePlaylistsToArchive(archive, playlists);
    // Ends the archive after the object is complete; an exception during writing skips this step.
    archive.Close();
}

void LoadPlaylistsFromStream(std::istream& stream, SPlaylists& playlists)
{
    TextIArchive archive(stream);
    LoadPlaylistsFromArchive(archive, playlists);
}

} // namespace Velmora::JuceVelmoraLib
