#pragma once

// Small in-memory zip container: named byte strings written as a single-disk
// archive of stored (uncompressed) entries, and read back from such archives.
// Contents are handed out exactly as stored; nothing is compressed or
// decompressed.

#include <cstdint>
#include <ctime>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Velmora::zip {

class ZipFile
{
public:
    // One central directory record.
    struct DirectoryEntry
    {
        std::uint16_t versionMadeBy = 0;
        std::uint16_t versionNeeded = 0;
        std::uint16_t flags = 0;
        std::uint16_t compressionMethod = 0; // 0 = stored
        std::uint16_t modificationTime = 0;  // MS-DOS time
        std::uint16_t modificationDate = 0;  // MS-DOS date
        std::uint32_t crc32 = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        std::uint16_t diskNumberStart = 0;
        std::uint16_t internalAttributes = 0;
        std::uint32_t externalAttributes = 0;
        std::uint32_t localHeaderOffset = 0;
        std::string fileName;
        std::string extraField;
        std::string comment;
    };

    using DataMap = std::map<std::string, std::string>;

    static constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
    static constexpr std::uint32_t kCentralDirectorySignature = 0x02014b50;
    static constexpr std::uint32_t kEndOfCentralDirectorySignature = 0x06054b50;

    // Adds an entry with the whole content of data (read from its start).
    // False, with a log line, for a duplicate or unsafe name, an unreadable
    // stream, or an entry that the format cannot hold; the archive is then
    // unchanged.
    bool AddFile(const std::string& name, std::istream& data);

    // Writes the whole archive from position 0. Raises CException when the
    // archive is inconsistent or the stream fails.
    static std::ostream& Write(std::ostream& out, const ZipFile& archive);

    // Fills a new archive from a seekable stream. A stream that does not start
    // with a local header leaves the archive empty (with a warning). Damaged
    // archives (bad records, sizes or offsets beyond the stream, CRC-32
    // mismatch, unsafe entry names) raise CException; the archive is then
    // not to be used.
    ZipFile& Read(std::istream& in);
    // The same, except that an entry with an unsafe name or a damaged local record is left out
    // (and logged) instead of failing the whole archive; the names left out are returned.
    // Damage to the archive's directory still raises CException.
    std::vector<std::string> ReadSkippingBadEntries(std::istream& in);

    // One central directory record at the stream's position.
    static DirectoryEntry ReadCentralDirectoryEntry(std::istream& in);
    // The stored bytes of an entry, after checking its local header and CRC-32.
    static std::string ReadLocalHeader(const DirectoryEntry& entry, std::istream& in);
    static void WriteCentralDirectoryEntry(std::ostream& out, const DirectoryEntry& entry);

    // The zip format's CRC-32.
    static std::uint32_t ComputeCrc32(const std::string& data);
    // MS-DOS time and date fields of a local time.
    static std::uint16_t DosTime(const std::tm& local);
    static std::uint16_t DosDate(const std::tm& local);
    // A name that can become a relative path inside a folder: not empty, no
    // NUL, not absolute (no leading '/' or '\', no drive letter) and no ".."
    // component.
    static bool IsSafeEntryName(const std::string& name);

    // Entries by name (byte-wise order).
    const DataMap& GetDataMap() const { return mDataMap; }
    // Directory records in archive order.
    const std::vector<DirectoryEntry>& GetDirectoryEntries() const { return mDirectoryEntries; }

private:
    // Read; with skipped, bad entries are collected there instead of raising.
    ZipFile& ReadEntries(std::istream& in, std::vector<std::string>* skipped);

    DataMap mDataMap;
    std::vector<DirectoryEntry> mDirectoryEntries;
};

} // namespace Velmora::zip
