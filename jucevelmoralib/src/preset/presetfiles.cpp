/*
 * Saves and reads preset files, and keeps the favourite marks of factory presets in separate info
 * files. A save goes to a temporary file, is read back and compared, and replaces the target only
 * if it matches. Reading loads the record, can bring its name and pack in line with the file's
 * name and folder, and then applies the info file for a factory preset. The public functions
 * report failure as false, except CheckPresetDataAgainstFileSystem, which throws and is called
 * inside the try blocks of both read functions.
 */
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/safefile.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include "basictools/clog.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// Path in double quotes, with '&' before every '"' and '&' inside.
std::string Quoted(const std::string& path)
{
    std::string text = "\"";
    for (char c : path)
    {
        // The path a&b"c comes out as "a&&b&"c" with its outer quotes.
        if (c == '"' || c == '&')
            text += '&';
        text += c;
    }
    return text + "\"";
}

// Builds the whole record in memory, so an error while serialising shows up before any of it is
// written to a file.
std::string ArchiveBytes(const PresetData& preset)
{
    std::ostringstream stream;
    PresetData::SaveToStream(stream, preset);
    return std::move(stream).str();
}

using SafeFile::TemporaryFile;

} // namespace

bool PresetData::SaveToFile(const std::string& root) const
{
    // The next test would refuse empty texts as well; this one comes first to give them their own
    // message.
    if (mId.mName.empty() || mId.mPack.empty())
    {
        VLOG_LOC("preset", kLogError, "can not save a preset that has no pack nor preset name : ", mId.ToDebugString());
        return false;
    }
    if (!IsValidPresetName(mId.mName) || !IsValidPresetFileName(mId.mPack))
    {
        VLOG_LOC("preset", kLogError, "can not save a preset whose name or pack is not a valid file name : ",
                 mId.ToDebugString());
        return false;
    }
    // WritePresetFile takes any path and does not look at the names, so the tests above have to
    // come before it.
    return WritePresetFile(mId.GetFilePath(root), *this);
}

bool PresetData::WritePresetFile(const std::string& path, const PresetData& preset)
{
    // A link is written through: the link stays, its target gets the new content.
    const fs::path target = SafeFile::ResolveLinks(fs::path(path));
    // This test and the following ones look at the resolved target, while the log lines show the
    // path the caller gave.
    if (SafeFile::IsNameTooLong(target))
    {
        VLOG_LOC("preset", kLogError, "can not save a preset whose file name is longer than the file system allows: ",
                 Quoted(path));
        return false;
    }
    if (SafeFile::IsReadOnly(target))
    {
        VLOG_LOC("preset", kLogError, "can not save a preset over a read-only file: ", Quoted(path));
        return false;
    }
    if (fs::exists(target))
        VLOG_LOC("preset", kLogInfo, "Writing preset to a file that already exists.", Quoted(path));

    // Declared outside the try blocks because the same temporary file is written, read back and
    // committed in three separate ones. It is created only after the target's folder exists.
    std::optional<TemporaryFile> temporary;
    try
    {
        // A bare file name has no parent, so there is no folder to create.
        if (target.has_parent_path())
            fs::create_directories(target.parent_path());
        temporary.emplace(SafeFile::TemporaryPathFor(target));
        const std::string bytes = ArchiveBytes(preset);
        try
        {
            SafeFile::WriteDurably(temporary->Path(), bytes, SafeFile::ExistingMode(target));
        }
        catch (const ArchiveException&)
        {
            VLOG_LOC("preset", kLogError, "could not reopen preset for save for error checking permissions: ", path);
            // Goes on to the handlers below, which add their own log line and return false.
            throw;
        }
        VLOG("preset", kLogNotice, "save preset to file : ", path);
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("preset", kLogError, "Failed to write data to ", Quoted(path), " with error : ", error.what());
        return false;
    }
    catch (...)
    {
        VLOG_LOC("preset", kLogError, "Failed to write data to ", Quoted(path));
        return false;
    }

    try
    {
        // Reads the temporary file, not the target, so a bad write is found while the previous
        // preset is still in place.
        std::ifstream stream(temporary->Path(), std::ios::binary);
        // Only logs; refusing the save is left to the load and the comparison that follow.
        if (stream.fail())
            VLOG_LOC("preset", kLogError, "could not reopen preset after save for error checking: ", path);
        PresetData written;
        LoadFromStream(written, stream);
        stream.close();
        // The values have been through a text archive, which is why the comparison allows a small
        // difference instead of asking for equal bits.
        if (!written.HasSameContent(preset))
        {
            VLOG_LOC("preset", kLogError, "error while writing preset ", preset.mId.ToDebugString());
            return false;
        }
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("preset", kLogError, "Failed to check for errors in file ", Quoted(path), " with error : ",
                 error.what());
        return false;
    }
    catch (...)
    {
        VLOG_LOC("preset", kLogError, "Failed to check for errors in file ", Quoted(path));
        return false;
    }

    try
    {
        // The only step here that changes the target. Each return above leaves it as it was.
        temporary->CommitTo(target);
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("preset", kLogError, "Failed to write data to ", Quoted(path), " with error : ", error.what());
        return false;
    }
    return true;
}

bool PresetData::ReadPresetFile(const std::string& path, PresetData& preset, bool checkFileSystem, bool refreshSlots)
{
    std::ifstream stream(path, std::ios::binary);
    if (stream.fail())
    {
        VLOG_LOC("preset", kLogError, "Could not read preset. File not found: ", path);
        return false;
    }
    try
    {
        // Loads straight into the caller's object, so after a false result it may be partly
        // filled.
        LoadFromStream(preset, stream);
        stream.close();
        if (checkFileSystem)
            CheckPresetDataAgainstFileSystem(path, preset.mId);
        // The mark in the info file replaces the one in the record. The result is ignored: without
        // a readable info file the record's own mark stays.
        if (preset.mId.mIsFactory)
            ReadInfoFile(path, preset.mId);
        // -1 is the field's initial value and means that no variation has been worked out yet.
        if (preset.mId.mVariationIndex == -1)
            ComputeVariation(preset);
        if (refreshSlots)
            RefreshAllSlots(preset);
    }
    catch (...)
    {
        // The message uses the file's name and folder, since the record's own name may not have
        // been read.
        const fs::path file(path);
        VLOG_LOC("preset", kLogError, "Invalid preset : could not read data ", file.parent_path().filename().string(),
                 " ", file.filename().string());
        return false;
    }
    VLOG("preset", kLogInfo, "+ preset ", preset.mId.mName, " in bank ", preset.mId.mPack, " from file ", path);
    return true;
}

bool PresetData::ReadPresetIdFromFile(const std::string& path, PresetDataId& id)
{
    try
    {
        PresetData preset;
        {
            // The inner scope closes the file before CheckPresetDataAgainstFileSystem may open it
            // again and replace it.
            std::ifstream stream(path, std::ios::binary);
            LoadFromStream(preset, stream);
        }
        // Assigned before the check, so if that throws, id already holds the stored identity
        // although the result is false.
        id = preset.mId;
        CheckPresetDataAgainstFileSystem(path, id);
        if (id.mIsFactory)
            ReadInfoFile(path, id);
        // Changes only the returned identity; the file keeps the type name it has.
        id.NormaliseType();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void PresetData::CheckPresetDataAgainstFileSystem(const std::string& path, PresetDataId& id)
{
    const fs::path file(path);
    // For ".../User/Pads/Warm" the name is "Warm" and the pack is "Pads".
    const std::string name = file.filename().string();
    const std::string pack = file.parent_path().filename().string();
    if (id.mName == name && id.mPack == pack)
        return;

    // The caller passes only the identity, but a rewrite needs the full record, so the file is
    // loaded again here.
    PresetData stored;
    {
        std::ifstream stream(path, std::ios::binary);
        LoadFromStream(stored, stream);
    }
    stored.mId.mName = name;
    stored.mId.mPack = pack;

    // A read-only file (a factory preset) is never rewritten: the record is corrected in memory.
    if (SafeFile::IsReadOnly(SafeFile::ResolveLinks(file)))
    {
        VLOG("preset", kLogInfo, "read-only preset keeps its stored name and pack : ", path);
        id.mName = name;
        id.mPack = pack;
        return;
    }

    // The corrected record goes to a new file that replaces the old one only once complete.
    std::string error;
    if (!SafeFile::ReplaceFile(file, ArchiveBytes(stored), error))
    {
        VLOG_LOC("preset", kLogError, "could not reopen preset for save for error checking permissions: ", path);
        throw std::runtime_error("could not rewrite preset " + path + ": " + error);
    }
    VLOG("preset", kLogNotice, "save preset to file : ", path);
    // Set only after the file was replaced, so id is unchanged when this function throws.
    id.mName = name;
    id.mPack = pack;
}

std::string PresetData::GetInfoFilePath(const std::string& presetPath)
{
    const fs::path file(presetPath);
    std::vector<std::string> names; // name, pack, kind, instrument
    fs::path folder = file;
    // "/P/Synth/Factory/Pads/Warm" gives the names Warm, Pads, Factory and Synth and leaves "/P"
    // as the folder. The result is "/P/FactoryEdit/Synth/Factory/Pads/Warm.info".
    for (int level = 0; level < 4; ++level)
    {
        const std::string name = folder.filename().string();
        // A path with fewer than four parts, or one that ends in a slash, has no info file.
        // Callers have to test for the empty result.
        if (name.empty())
            return {};
        names.push_back(name);
        folder = folder.parent_path();
    }
    // A relative path of exactly four parts ends here, as no folder is left to hold "FactoryEdit".
    if (folder.empty())
        return {};
    const fs::path info = folder / "FactoryEdit" / names[3] / names[2] / names[1] / names[0];
    // Appended as text, so a dot in the name survives: "Warm 1.2" becomes "Warm 1.2.info".
    return info.string() + ".info";
}

bool PresetData::ReadInfoFile(const std::string& presetPath, PresetDataId& id)
{
    try
    {
        const std::string infoPath = GetInfoFilePath(presetPath);
        if (infoPath.empty())
            return false;
        std::ifstream stream(infoPath, std::ios::binary);
        // A missing info file is an ordinary case: id keeps its mark and nothing is logged.
        if (stream.fail())
            return false;
        TextIArchive archive(stream);
        PresetDataFactoryModified mark;
        LoadPresetDataFactoryModifiedFromArchive(archive, mark);
        id.mIsFavorite = mark.mIsFavorite;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool PresetData::WriteInfoFile(const std::string& presetPath, const PresetDataId& id)
{
    try
    {
        const std::string infoPath = GetInfoFilePath(presetPath);
        if (infoPath.empty())
            return false;
        std::ostringstream stream;
        {
            TextOArchive archive(stream);
            // mIsFactory is not tested here, so the caller decides which presets get an info file.
            WritePresetDataFactoryModifiedToArchive(archive, PresetDataFactoryModified{id.mIsFavorite});
            // The archive is closed and its scope left before stream.str() is taken, so the bytes
            // hold the complete record.
            archive.Close();
        }
        std::string error;
        if (!SafeFile::ReplaceFile(fs::path(infoPath), stream.str(), error))
        {
            VLOG_LOC("preset", kLogError, "could not write favourite mark ", Quoted(infoPath), " : ", error);
            return false;
        }
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace Velmora::JuceVelmoraLib
