#include "jucevelmoralib/src/presetbrowser/playlistfile.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/safefile.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/pathtools.h"
#include "basictools/xmltools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <rapidxml/rapidxml_print.hpp>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlaylistFileName = "plugin.playlist.xml";

// True when the file holds exactly these bytes.
bool FileHolds(const std::string& path, const std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return !file.bad() && stored == text;
}

// The canonical presets folder in generic form (the folder itself when it cannot be resolved).
std::string PresetsPrefix()
{
    const std::string& folder = PlaylistFilePaths().presetsFolder;
    if (folder.empty())
        return {};
    std::error_code error;
    const fs::path canonical = fs::canonical(fs::path(folder), error);
    std::string prefix = error ? fs::path(folder).generic_string() : canonical.generic_string();
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    return prefix;
}

bool IsReadableFile(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    std::ifstream probe(path, std::ios::binary);
    return probe.is_open();
}

// Paths written by the preset-player host's version 2 name its version 3 folder now.
std::string MigratePlaylistPath(const std::string& path)
{
    const std::string host = GetInstrumentName(kSonariumInstrumentIndex);
    if (host.empty())
        return path;
    return ReplaceAll(path, host + " 2", host + " 3");
}

const XmlAttribute* RequiredAttribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return attribute;
}

} // namespace

PlaylistFileLocation& PlaylistFilePaths()
{
    // Never destroyed: a browser destroyed from a host's exit handler or static destructor
    // still saves its playlists.
    static PlaylistFileLocation& location = *new PlaylistFileLocation;
    return location;
}

void GetPlaylistFilePath()
{
    const std::string presets = GetPresetsFolder();
    // The user folder sits beside the presets folder in the user's data folder: the bundle's
    // own folder may be read-only or shared.
    std::string folder = GetFolderOfPath(presets);
    folder = (folder.empty() ? std::string(".") : folder) + "/" + fs::path(UserFolderName()).string();
    std::error_code error;
    if (!fs::exists(folder, error))
        fs::create_directory(folder, error);
    // Every instance's controller finds the same paths while the browsers of the others read
    // them on their own threads: what already stands is not written again.
    const std::string file = folder + "/" + kPlaylistFileName;
    PlaylistFileLocation& location = PlaylistFilePaths();
    if (location.file != file)
        location.file = file;
    if (location.presetsFolder != presets)
        location.presetsFolder = presets;
}

std::string PlaylistFile::StoredPath(const std::string& path)
{
    const std::string prefix = PresetsPrefix();
    if (!prefix.empty() && path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0
        && path[prefix.size()] == '/')
        return path.substr(prefix.size());
    return path;
}

std::string PlaylistFile::ResolveStoredPath(const std::string& stored)
{
    std::string relative = stored;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const std::string prefix = PresetsPrefix();
    const std::string below = prefix + (relative.empty() || relative.front() != '/' ? "/" : "") + relative;
    if (IsReadableFile(below))
        return below;
    // A path kept whole (outside the presets folder when it was written).
    if (!relative.empty() && relative.front() == '/' && IsReadableFile(relative))
        return relative;
    return below;
}

bool PlaylistFile::ParseFromFile(SPlaylists& out)
{
    out.playlists.clear();
    out.playlists.reserve(128);
    const std::string& path = PlaylistFilePaths().file;
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
    {
        VLOG_LOC("gui", kLogInfo, " File not found : ", path);
        return false;
    }
    try
    {
        XmlDocument document;
        std::string buffer;
        const XmlNode* root = XmlTools::OpenRootNode(path, document, buffer, false);
        if (root == nullptr)
        {
            VLOG_LOC("gui", kLogError, " Error on opening playlist XML file : ", path);
            return false;
        }
        for (const XmlNode* node = root->first_node("playlist"); node != nullptr; node = node->next_sibling("playlist"))
        {
            const XmlAttribute* idx = RequiredAttribute(node, "idx");
            const XmlAttribute* name = RequiredAttribute(node, "name");
            PlaylistFileEntry entry;
            entry.idx = std::atoi(idx->value());
            entry.name = name->value();
            entry.presets.reserve(128);
            for (const XmlNode* item = node->first_node("item"); item != nullptr; item = item->next_sibling("item"))
            {
                const XmlAttribute* slot = RequiredAttribute(item, "idx");
                const XmlAttribute* itemPath = RequiredAttribute(item, "path");
                entry.presets.push_back({std::atoi(slot->value()), MigratePlaylistPath(itemPath->value())});
            }
            out.playlists.push_back(std::move(entry));
        }
        return true;
    }
    catch (const std::exception& exception)
    {
        VLOG_LOC("gui", kLogError, "[XML] Error on parse playlist file ", path, " : ", exception.what());
    }
    catch (...)
    {
        VLOG_LOC("gui", kLogError, "[XML] Error on parse playlist file ", path);
    }
    return false;
}

void PlaylistFile::CleaningPlaylistDB(PresetBrowserController& controller, const SPlaylists& parsed)
{
    for (const PlaylistSummary& playlist : controller.GetPlaylists())
    {
        const PlaylistFileEntry* entry = nullptr;
        for (const PlaylistFileEntry& candidate : parsed.playlists)
            if (candidate.idx == playlist.idx)
            {
                entry = &candidate;
                break;
            }
        if (entry == nullptr)
        {
            VLOG_LOC("preset", kLogError, "[Playlist Cleaning] Playlist ", playlist.name, " [idx:", playlist.idx,
                     "] on db not found on file : Delete");
            controller.DeletePlaylist(playlist.idx, false);
            continue;
        }
        for (const PlaylistEntry& slot : controller.GetPlaylistEntries(playlist.idx))
        {
            if (slot.filePath.empty())
                continue;
            bool listed = false;
            for (const PlaylistFileItem& item : entry->presets)
                listed = listed || item.idx == slot.idx;
            if (!listed)
            {
                VLOG_LOC("preset", kLogError, "[Playlist Cleaning] Preset ", slot.filePath,
                         " [playlist idx:", playlist.idx, "] on db not found on file : Delete");
                controller.RemovePresetFromPlaylist(slot.filePath, playlist.idx);
            }
            else if (!IsReadableFile(slot.filePath))
            {
                VLOG_LOC("preset", kLogError, "[Playlist Cleaning] Preset ", slot.filePath,
                         " [playlist idx:", playlist.idx, "] on db not found filesystem : Delete");
                controller.RemovePresetFromPlaylist(slot.filePath, playlist.idx);
            }
        }
    }
}

bool PlaylistFile::LoadFromFileIntoDB(PresetBrowserController& controller, const SPlaylists& parsed)
{
    for (const PlaylistFileEntry& entry : parsed.playlists)
    {
        controller.UpdatePlaylist(entry.name, entry.idx, false);
        for (const PlaylistFileItem& item : entry.presets)
        {
            const std::string path = ResolveStoredPath(item.path);
            if (!IsReadableFile(path))
            {
                VLOG_LOC("preset", kLogError, "[Playlist] Preset ", path, " not found on filesystem for playlist ",
                         entry.name);
                continue;
            }
            controller.SetPlaylistEntry(path, entry.idx, item.idx, false);
        }
    }
    return true;
}

std::string PlaylistFile::PrintPlaylists(PresetBrowserController& controller)
{
    XmlDocument document;
    XmlNode* root = XmlTools::CreateDocument(&document);
    if (root == nullptr)
        throw std::runtime_error("Error on opening playlist XML document.");
    for (const PlaylistSummary& playlist : controller.GetPlaylists())
    {
        XmlNode* node = XmlTools::AppendNode(&document, "playlist", root);
        XmlTools::AppendAttribute(&document, node, "idx", std::to_string(playlist.idx));
        XmlTools::AppendAttribute(&document, node, "name", playlist.name);
        for (const PlaylistEntry& slot : controller.GetPlaylistEntries(playlist.idx))
        {
            if (slot.filePath.empty())
                continue;
            XmlNode* item = XmlTools::AppendNode(&document, "item", node);
            XmlTools::AppendAttribute(&document, item, "idx", std::to_string(slot.idx));
            XmlTools::AppendAttribute(&document, item, "path", StoredPath(slot.filePath));
        }
    }
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);
    return text;
}

bool PlaylistFile::SaveToFile(PresetBrowserController& controller)
{
    const std::string& path = PlaylistFilePaths().file;
    if (path.empty())
    {
        VLOG_LOC("gui", kLogError, " Cannot save playlist to file because sPlaylistConfFile is empty");
        return false;
    }
    try
    {
        const std::string text = PrintPlaylists(controller);
        // A file that already holds these playlists is left as it is (every browser writes
        // the file as it goes).
        if (FileHolds(path, text))
            return true;
        std::string error;
        if (!SafeFile::ReplaceFile(path, text, error))
        {
            VLOG_LOC("gui", kLogError, " Failed to save playlist on file ", path, " ", error);
            return false;
        }
        return true;
    }
    catch (const std::exception& exception)
    {
        VLOG_LOC("gui", kLogError, "[XML] Error on write playlist file ", path, " : ", exception.what());
    }
    catch (...)
    {
        VLOG_LOC("gui", kLogError, "[XML] Error on write playlist file ", path);
    }
    return false;
}

PlaylistFileHooks PlaylistFile::MakeHooks()
{
    PlaylistFileHooks hooks;
    hooks.parseFromFile = [](SPlaylists& list) { return ParseFromFile(list); };
    hooks.cleanDatabase = [](PresetBrowserController& c, const SPlaylists& list) { CleaningPlaylistDB(c, list); };
    hooks.loadIntoDatabase = [](PresetBrowserController& c, const SPlaylists& list) { LoadFromFileIntoDB(c, list); };
    hooks.saveToFile = [](PresetBrowserController& c) { SaveToFile(c); };
    return hooks;
}

} // namespace Velmora::JuceVelmoraLib
