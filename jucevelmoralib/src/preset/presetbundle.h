#pragma once

// Preset bundles: zip files of preset archives, each followed by the additional files the
// preset needs, and optionally the user's playlists (entry "PLAYLIST").

#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// One additional file inside a bundle entry: where it goes on import and its content.
struct FileToImport
{
    std::filesystem::path path;
    std::string data;
};

constexpr unsigned kFileToImportVersion = 1;

// (source path, stored path) of one additional file to export.
using FileToExport = std::pair<std::filesystem::path, std::filesystem::path>;

using ExportFileCollector = std::function<void(PresetData&, std::vector<FileToExport>&)>;
using ImportFileHandler = std::function<void(PresetData&, std::vector<FileToImport>&)>;

// The list archive of additional files (header, collection, final newline).
void SaveFilesToImport(std::ostream& stream, const std::vector<FileToImport>& files);
// Reads into files; what was read before an error stays. Throws ArchiveException.
void LoadFilesToImport(std::istream& stream, std::vector<FileToImport>& files);

// Writes the bundle to a temporary file beside path and puts it in place only once it is
// complete; an existing file at path stays untouched on failure. Presets whose pack and name
// were exported already are left out. A host-player single is turned into the plain preset of
// its slot 1 in the caller's list. False, with an error line, when an entry is refused or the
// file cannot be written.
bool Export(const std::string& path, std::vector<PresetData>& presets, const SPlaylists& playlists,
            const ExportFileCollector& collector);

// Reads a bundle and appends its presets to presets. Entries are taken one by one: an entry
// with an unsafe or damaged record, an unreadable archive, or a name or pack that cannot be a
// file name is left out (its entry name goes to leftOut when given) and the others are read.
// Texts that are not well-formed UTF-8 are repaired. Additional files are written only inside
// dataFolder (empty: the folder that holds the presets folder); relative paths are taken from
// there. False, with an error line, for a path that is not a regular file or a bundle whose
// directory is damaged (error then receives the reason when given).
bool Import(const std::string& path, std::vector<PresetData>& presets, SPlaylists& playlists,
            const ImportFileHandler& handler, const std::string& dataFolder = {}, std::string* error = nullptr,
            std::vector<std::string>* leftOut = nullptr);

// Appends the readable files of pairs, as one list archive, to stream.
void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& pairs);

// The whole content of a seekable stream. Throws std::runtime_error "Failed to read file." on
// a short read.
std::string ReadWholeStream(std::istream& stream);

} // namespace Velmora::JuceVelmoraLib
