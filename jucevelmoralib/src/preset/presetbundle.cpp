/*
 * Packs presets into a zip bundle and unpacks them again, with one entry per preset named
 * pack/name and an optional entry for the playlists. In each preset entry the preset's text
 * archive comes first, and a second archive with its additional files may follow. On import, the
 * stream position after the first archive tells whether there is a second one. Callbacks let the
 * caller collect files on export, and look at or change a preset and its files on import. Export
 * gives up at the first entry it cannot build, while Import drops a bad entry and goes on with the
 * next.
 */
#include "jucevelmoralib/src/preset/presetbundle.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/safefile.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include "basictools/clog.h"
#include "ziptool/src/zipfile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// Export names each preset entry pack + "/" + name, so none of them can collide with this name,
// which has no slash.
constexpr const char* kPlaylistEntry = "PLAYLIST";

void RemoveTrailingBlanks(std::string& text)
{
    const size_t end = text.find_last_not_of(' ');
    // For "Pad  " the last other character is at 2 and the erase starts at 3. A text that is empty
    // or all blanks gives npos and is erased from 0.
    text.erase(end == std::string::npos ? 0 : end + 1);
}

bool AddEntry(zip::ZipFile& container, const std::string& name, const std::string& content)
{
    std::istringstream stream(content);
    return container.AddFile(name, stream);
}

// Writes one additional file, only inside the data folder.
void WriteAdditionalFile(const FileToImport& file, const fs::path& dataFolder)
{
    // A relative path is taken from the data folder. An absolute one is kept as it is, but has to
    // pass the same inside test.
    const fs::path target = file.path.is_absolute() ? file.path : dataFolder / file.path;
    if (dataFolder.empty() || !SafeFile::IsInsideFolder(target, dataFolder))
    {
        VLOG_LOC("preset", kLogError, "Couldn't import additional file: ", file.path.string());
        return;
    }
    // The error_code form matters: an exception from here would reach Import and cost the whole
    // preset, not just this file.
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // The created folders are plain ones; check again in case one of them was a link.
    std::string failure;
    // The order of the tests counts: the file is replaced only when the folders exist and the
    // second inside test has passed.
    if (error || !SafeFile::IsInsideFolder(target, dataFolder) || !SafeFile::ReplaceFile(target, file.data, failure))
        VLOG_LOC("preset", kLogError, "Couldn't import additional file: ", file.path.string());
}

// The texts of an imported identifier as well-formed UTF-8: the database and the screens hold
// text, and a name becomes a file name.
void RepairTexts(PresetDataId& id)
{
    // Has to run before the name checks in ImportPresetEntry. These refuse malformed UTF-8, so an
    // unrepaired name would cost the entry.
    for (std::string* text : {&id.mName, &id.mPack, &id.mType, &id.mSoundDesigner, &id.mComment})
        *text = RepairUtf8(*text);
    for (std::string& characteristic : id.mCharacteristics)
        characteristic = RepairUtf8(characteristic);
}

// False when the entry holds no preset that can be stored.
bool ImportPresetEntry(const std::string& name, const std::string& content, std::vector<PresetData>& presets,
                       const ImportFileHandler& handler, const fs::path& dataFolder)
{
    std::istringstream stream(content);
    PresetData preset;
    PresetData::LoadFromStream(preset, stream);
    // Blanks are cut first so that a name made only of blanks counts as empty in the tests below.
    RemoveTrailingBlanks(preset.mId.mName);
    RemoveTrailingBlanks(preset.mId.mPack);
    RepairTexts(preset.mId);
    // Only an entry with both texts empty is dropped without a log line. If just one is empty, the
    // next test refuses it and logs it.
    if (preset.mId.mName.empty() && preset.mId.mPack.empty())
        return false;
    // The name and the pack become folder and file names of the presets folder.
    if (!IsValidPresetName(preset.mId.mName) || !IsValidPresetFileName(preset.mId.mPack))
    {
        VLOG_LOC("preset", kLogError, "Couldn't import file: ", name,
                 " : its preset name or pack cannot be used as a file name");
        return false;
    }

    std::vector<FileToImport> files;
    // The preset record ended here. A single byte after it, such as its final newline, does not
    // count as a second archive: with 500 bytes of content, position 499 gives 500 < 500 and
    // nothing is read, while position 300 gives 301 < 500 and the file list is read.
    const std::streampos position = stream.tellg();
    if (position != std::streampos(-1) && stream.good() &&
        static_cast<std::uint64_t>(position) + 1 < content.size())
    {
        try
        {
            // An error here does not cost the preset. The files read before it stay in the list
            // and are still handed on and written.
            LoadFilesToImport(stream, files);
        }
        catch (const std::exception& error)
        {
            VLOG_LOC("preset", kLogError, "Failed to read additional files in imported archive. With error : ",
                     error.what());
        }
    }
    // Runs before anything is written, and gets both arguments by reference, so a handler can
    // still change, add or remove files.
    if (handler)
        handler(preset, files);
    for (const FileToImport& file : files)
    {
        // A bare "a.wav" is skipped here, while "Samples/a.wav" goes on to be written.
        if (!file.path.has_parent_path() || file.path.parent_path().empty())
        {
            VLOG_LOC("preset", kLogError, "Additional file: ", file.path.string(), " has an empty parent directory");
            continue;
        }
        WriteAdditionalFile(file, dataFolder);
    }
    // Comes last, so an entry that throws earlier adds no preset. Refused additional files do not
    // prevent it.
    presets.push_back(std::move(preset));
    return true;
}

} // namespace

void SaveFilesToImport(std::ostream& stream, const std::vector<FileToImport>& files)
{
    TextOArchive archive(stream);
    // LoadFilesToImport reads in exactly this order: list preamble, count, then preamble, path and
    // data for each file. A change on one side needs the same change on the other.
    archive.SaveClassPreamble<std::vector<FileToImport>>(0);
    archive.SaveCollectionHeader(files.size(), kFileToImportVersion);
    for (const FileToImport& file : files)
    {
        archive.SaveClassPreamble<FileToImport>(kFileToImportVersion);
        archive.SaveString(file.path.string());
        archive.SaveString(file.data);
    }
    archive.Close();
}

void LoadFilesToImport(std::istream& stream, std::vector<FileToImport>& files)
{
    TextIArchive archive(stream);
    archive.LoadClassPreamble<std::vector<FileToImport>>();
    const std::uint64_t count = archive.LoadCollectionHeader(4);
    // The stored count only limits the loop. Nothing is reserved from it, so the list grows only
    // with items that were really read.
    for (std::uint64_t i = 0; i < count; ++i)
    {
        archive.LoadClassPreamble<FileToImport>();
        std::string path;
        FileToImport file;
        archive.LoadString(path);
        archive.LoadString(file.data);
        file.path = fs::path(path);
        // Added once both strings are complete, so an error in the middle of an item leaves no
        // half-filled one in the list.
        files.push_back(std::move(file));
    }
}

std::string ReadWholeStream(std::istream& stream)
{
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    // Covers an empty stream and also one that cannot tell its position, where tellg gives -1.
    // Both return an empty string without an exception.
    if (size <= 0)
        return {};
    std::string data(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (stream.good() && done < data.size())
    {
        // A stream of 20000 bytes is read in blocks of 8192, 8192 and 3616.
        const size_t chunk = std::min<size_t>(8192, data.size() - done);
        stream.read(data.data() + done, static_cast<std::streamsize>(chunk));
        if (static_cast<size_t>(stream.gcount()) != chunk)
            throw std::runtime_error("Failed to read file.");
        done += chunk;
    }
    // Reached with bytes still missing when the stream was not good before a block, for example
    // from the very start.
    if (done < data.size())
        throw std::runtime_error("Failed to read file.");
    return data;
}

void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& pairs)
{
    // No archive is written for an empty list, so the entry ends after the preset record and
    // import finds nothing more to read.
    if (pairs.empty())
        return;
    std::vector<FileToImport> files;
    for (const auto& [source, stored] : pairs)
    {
        std::error_code error;
        // Only logs. A missing file is then skipped below because it cannot be opened.
        if (!fs::exists(source, error))
            VLOG_LOC("preset", kLogError, "Couldn't find file to export: ", source.string());
        std::ifstream input(source, std::ios::binary);
        if (!input)
            continue;
        try
        {
            // The stored path goes into the bundle; the source path is used only for reading.
            files.push_back(FileToImport{stored, ReadWholeStream(input)});
        }
        catch (const std::runtime_error&)
        {
            VLOG_LOC("preset", kLogError, "Failed to read file for export: ", source.string());
        }
    }
    if (!files.empty())
        SaveFilesToImport(stream, files);
}

bool Export(const std::string& path, std::vector<PresetData>& presets, const SPlaylists& playlists,
            const ExportFileCollector& collector)
{
    zip::ZipFile container;
    for (PresetData& preset : presets)
    {
        // Built before the conversion below, so the entry is named after the pack and name the
        // preset had when it was passed in.
        const std::string name = preset.mId.mPack + "/" + preset.mId.mName;
        if (preset.mId.mInstrumentIndex == kSonariumInstrumentIndex && preset.mId.mMode == 0)
            PresetData::ConvertSonariumSlotToPluginSingle(preset, 1);
        std::vector<FileToExport> files;
        if (collector)
            collector(preset, files);
        // The first preset with a given pack and name wins. For a later one the conversion and the
        // collector have already run, but nothing is stored.
        if (container.GetDataMap().count(name) != 0)
            continue;
        std::ostringstream stream;
        try
        {
            PresetData::SaveToStream(stream, preset);
            AddFilesToStream(stream, files);
        }
        catch (const std::exception& error)
        {
            VLOG_LOC("preset", kLogError, "Couldn't export preset ", name, " : ", error.what());
            return false;
        }
        if (!AddEntry(container, name, stream.str()))
            return false;
    }
    // Without playlists there is no such entry, and Import then leaves the caller's playlists as
    // they are.
    if (!playlists.playlists.empty())
    {
        std::ostringstream stream;
        SavePlaylistsToStream(stream, playlists);
        if (!AddEntry(container, kPlaylistEntry, stream.str()))
            return false;
    }

    std::string failure;
    try
    {
        // The zip is built completely in memory, so an error while building it cannot touch an
        // existing file at path.
        std::ostringstream bytes;
        zip::ZipFile::Write(bytes, container);
        if (SafeFile::ReplaceFile(fs::path(path), bytes.str(), failure))
            return true;
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    VLOG_LOC("preset", kLogError, "Couldn't write the preset bundle ", path, " : ", failure);
    return false;
}

bool Import(const std::string& path, std::vector<PresetData>& presets, SPlaylists& playlists,
            const ImportFileHandler& handler, const std::string& dataFolder, std::string* error,
            std::vector<std::string>* leftOut)
{
    const auto leave = [leftOut](const std::string& entry) {
        // Entry names come from the zip and need not be well-formed text, so they are repaired
        // before they reach the caller.
        if (leftOut != nullptr)
            leftOut->push_back(RepairUtf8(entry));
    };
    std::error_code status;
    if (!fs::is_regular_file(path, status))
    {
        VLOG_LOC("preset", kLogError, "can only import regular files : ", path);
        if (error != nullptr)
            *error = "This is not a preset bundle file: " + path;
        return false;
    }
    zip::ZipFile container;
    try
    {
        std::ifstream input(path, std::ios::binary);
        // One bad entry costs that entry only.
        const std::vector<std::string> skipped = container.ReadSkippingBadEntries(input);
        for (const std::string& entry : skipped)
            leave(entry);
        // An empty container is an error only if nothing was skipped. A bundle whose entries were
        // all bad still returns true, with their names in leftOut.
        if (container.GetDataMap().empty() && skipped.empty())
            throw std::runtime_error("there is no data in this zip, or it is corrupted");
    }
    catch (const std::exception& failure)
    {
        VLOG_LOC("preset", kLogError, "Couldn't read the preset bundle ", path, " : ", failure.what());
        if (error != nullptr)
            *error = "The preset bundle " + fs::path(path).filename().string() + " is damaged: " + failure.what();
        return false;
    }

    fs::path folder = dataFolder;
    if (folder.empty())
        folder = fs::path(GetPresetsFolder()).parent_path();

    // The presets already in the list stay in front, and new ones are appended without a search
    // for duplicates.
    std::vector<PresetData> imported = presets;
    for (const auto& [name, content] : container.GetDataMap())
    {
        try
        {
            if (name == kPlaylistEntry)
            {
                std::istringstream stream(content);
                // Read into a local first, so a damaged playlist entry leaves the caller's
                // playlists unchanged.
                SPlaylists read;
                LoadPlaylistsFromStream(stream, read);
                playlists = std::move(read);
            }
            else if (!ImportPresetEntry(name, content, imported, handler, folder))
                leave(name);
        }
        catch (...)
        {
            VLOG_LOC("preset", kLogError, "Couldn't import file: ", name);
            leave(name);
        }
    }
    presets = std::move(imported);
    // True even when no entry could be used; leftOut is how the caller learns of that.
    return true;
}

} // namespace Velmora::JuceVelmoraLib
