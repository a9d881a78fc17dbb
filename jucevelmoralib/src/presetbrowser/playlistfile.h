#pragma once

// The user's playlists in "plugin.playlist.xml", the master copy of the playlists of the
// database: read back and reconciled at the complete database update, written again whole
// (temporary file, then rename) after every change.

#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <string>

namespace Velmora::JuceVelmoraLib {

// One "playlist" element of the file: idx, name and its occupied slots (idx, stored path).
using PlaylistFileEntry = SPlaylistInfo;
using PlaylistFileItem = SPresetInfo;

// Where the file lives and the presets folder its paths are relative to. Set once at start-up
// by GetPlaylistFilePath; tests set them directly.
struct PlaylistFileLocation
{
    std::string file;          // full path of "plugin.playlist.xml"
    std::string presetsFolder; // the folder stored paths are relative to
};
PlaylistFileLocation& PlaylistFilePaths();

// The folder "User" of the user's data folder (created, one level) and the presets folder.
void GetPlaylistFilePath();

struct PlaylistFile
{
    // True only when the whole file was read; a missing file, a parse error or a missing
    // attribute give false (entries read before an error stay in out).
    static bool ParseFromFile(SPlaylists& out);
    // Brings the database playlists in line with a list read whole from the file.
    static void CleaningPlaylistDB(PresetBrowserController& controller, const SPlaylists& parsed);
    static bool LoadFromFileIntoDB(PresetBrowserController& controller, const SPlaylists& parsed);
    // Writes the whole file from the database through a temporary file renamed over it, so a
    // failure or a kill at any moment leaves the previous file whole.
    static bool SaveToFile(PresetBrowserController& controller);

    // The document text of the database playlists (what SaveToFile writes).
    static std::string PrintPlaylists(PresetBrowserController& controller);
    // A preset path as it is stored: below the presets folder it is "/" + the relative path
    // with "/" separators; any other path is kept whole.
    static std::string StoredPath(const std::string& path);
    // The file path a stored path names: the relative form (with either separator, with or
    // without the leading separator) below the presets folder, else an existing absolute path.
    static std::string ResolveStoredPath(const std::string& stored);
    // The controller's hooks for these operations.
    static PlaylistFileHooks MakeHooks();
};

} // namespace Velmora::JuceVelmoraLib
