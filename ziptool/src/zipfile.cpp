#include "ziptool/src/zipfile.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"

#include <boost/crc.hpp>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace Velmora::zip {

namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxU16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralRecordSize = 46;

// Logs the message under "common" and raises it.
[[noreturn]] void Fail(const std::string& message, int line)
{
    CLog::GetInstance()->LogError("common", message);
    throw CException(message, __FILE__, line);
}

#define ZIP_FAIL(message) Fail((message), __LINE__)

// Bounded little-endian reader over a seekable stream: every read and seek
// is checked against the stream's size first, so nothing is allocated or
// sought for a size or offset that the stream cannot hold.
class Reader
{
public:
    explicit Reader(std::istream& in) : mIn(in)
    {
        mIn.clear();
        const std::streamoff start = mIn.tellg();
        mIn.seekg(0, std::ios::end);
        const std::streamoff end = mIn.tellg();
        if (start < 0 || end < 0 || !mIn)
            ZIP_FAIL("error reading the zip file: the stream is not seekable");
        mSize = static_cast<std::uint64_t>(end);
        Seek(static_cast<std::uint64_t>(start), "start");
    }

    std::uint64_t Size() const { return mSize; }
    std::uint64_t Pos() const { return mPos; }

    void Need(std::uint64_t count, const char* what) const
    {
        if (count > mSize - mPos)
            ZIP_FAIL(std::string("incorrect file format, ") + what + " at offset " + std::to_string(mPos) +
                     " needs " + std::to_string(count) + " bytes but the zip file ends at " +
                     std::to_string(mSize));
    }

    void Seek(std::uint64_t pos, const char* what)
    {
        if (pos > mSize)
            ZIP_FAIL(std::string("incorrect file format, ") + what + " offset " + std::to_string(pos) +
                     " is beyond the end of the zip file (" + std::to_string(mSize) + " bytes)");
        mIn.seekg(static_cast<std::streamoff>(pos), std::ios::beg);
        if (!mIn)
            ZIP_FAIL("error reading the zip file at offset " + std::to_string(pos));
        mPos = pos;
    }

    void Skip(std::uint64_t count, const char* what)
    {
        Need(count, what);
        Seek(mPos + count, what);
    }

    std::uint16_t U16(const char* what)
    {
        unsigned char b[2];
        Raw(b, 2, what);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }

    std::uint32_t U32(const char* what)
    {
        unsigned char b[4];
        Raw(b, 4, what);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }

    std::string Bytes(std::uint64_t count, const char* what)
    {
        Need(count, what);
        std::string s(static_cast<std::size_t>(count), '\0');
        if (count > 0)
            Raw(s.data(), count, what);
        return s;
    }

private:
    void Raw(void* out, std::uint64_t count, const char* what)
    {
        Need(count, what);
        mIn.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        if (static_cast<std::uint64_t>(mIn.gcount()) != count)
            ZIP_FAIL("error reading the zip file at offset " + std::to_string(mPos));
        mPos += count;
    }

    std::istream& mIn;
    std::uint64_t mSize = 0;
    std::uint64_t mPos = 0;
};

void Put16(std::ostream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ostream& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

ZipFile::DirectoryEntry ReadCentralRecord(Reader& r)
{
    const std::uint32_t signature = r.U32("central directory record");
    if (signature != ZipFile::kCentralDirectorySignature)
        ZIP_FAIL("incorrect file format, signature of dir central in zip file is " + std::to_string(signature));

    const char* what = "central directory record";
    r.Need(kCentralRecordSize - 4, what);
    ZipFile::DirectoryEntry e;
    e.versionMadeBy = r.U16(what);
    e.versionNeeded = r.U16(what);
    e.flags = r.U16(what);
    e.compressionMethod = r.U16(what);
    e.modificationTime = r.U16(what);
    e.modificationDate = r.U16(what);
    e.crc32 = r.U32(what);
    e.compressedSize = r.U32(what);
    e.uncompressedSize = r.U32(what);
    const std::uint16_t nameLength = r.U16(what);
    const std::uint16_t extraLength = r.U16(what);
    const std::uint16_t commentLength = r.U16(what);
    e.diskNumberStart = r.U16(what);
    e.internalAttributes = r.U16(what);
    e.externalAttributes = r.U32(what);
    e.localHeaderOffset = r.U32(what);
    e.fileName = r.Bytes(nameLength, "central directory file name");
    e.extraField = r.Bytes(extraLength, "central directory extra field");
    e.comment = r.Bytes(commentLength, "central directory comment");
    return e;
}

// CRC-32 of a deflated entry's inflated bytes, inflating at most `limit`
// bytes. False when the data is not a valid deflate stream of exactly
// `limit` bytes.
bool DeflatedCrc32(const std::string& data, std::uint32_t limit, std::uint32_t& crc)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());

    boost::crc_32_type sum;
    unsigned char buffer[65536];
    std::uint64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK)
    {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - z.avail_out;
        total += produced;
        if (total > limit)
            break;
        sum.process_bytes(buffer, produced);
        if (status == Z_BUF_ERROR && produced > 0)
            status = Z_OK;
    }
    inflateEnd(&z);
    crc = sum.checksum();
    return status == Z_STREAM_END && total == limit;
}

void CheckCrc(const ZipFile::DirectoryEntry& entry, const std::string& data)
{
    std::uint32_t crc = 0;
    switch (entry.compressionMethod)
    {
    case 0:
        crc = ZipFile::ComputeCrc32(data);
        break;
    case 8:
        if (!DeflatedCrc32(data, entry.uncompressedSize, crc))
            ZIP_FAIL("incorrect file format, the deflated data of entry " + entry.fileName +
                     " is damaged or does not have its stated size " + std::to_string(entry.uncompressedSize));
        break;
    default:
        CLog::GetInstance()->Log("common", kLogWarning, "CRC-32 of zip entry ", entry.fileName,
                                 " not checked: compression method ", entry.compressionMethod);
        return;
    }
    if (crc != entry.crc32)
        ZIP_FAIL("incorrect file format, CRC-32 of entry " + entry.fileName + " is " + std::to_string(crc) +
                 " instead of " + std::to_string(entry.crc32));
}

std::string ReadLocalRecord(const ZipFile::DirectoryEntry& entry, Reader& r)
{
    r.Seek(entry.localHeaderOffset, "local header");
    const std::uint32_t signature = r.U32("local header");
    if (signature != ZipFile::kLocalHeaderSignature)
        ZIP_FAIL("incorrect file format, signature of local header in zip file is " + std::to_string(signature));

    const char* what = "local header";
    r.Need(kLocalHeaderSize - 4, what);
    r.U16(what); // version needed
    r.U16(what); // flags
    const std::uint16_t method = r.U16(what);
    r.U16(what); // time
    r.U16(what); // date
    const std::uint32_t crc = r.U32(what);
    const std::uint32_t compressedSize = r.U32(what);
    const std::uint32_t uncompressedSize = r.U32(what);
    const std::uint16_t nameLength = r.U16(what);
    const std::uint16_t extraLength = r.U16(what);
    const std::string name = r.Bytes(nameLength, "local header file name");
    r.Skip(extraLength, "local header extra field");

    if (crc != entry.crc32 || compressedSize != entry.compressedSize || uncompressedSize != entry.uncompressedSize ||
        method != entry.compressionMethod || name != entry.fileName)
    {
        auto line = [](const std::string& local, const std::string& directory) {
            return local + "[" + directory + "]\n";
        };
        ZIP_FAIL("incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ') +
                 "crc32, compressedsize, uncompressed, compressmethod, filename \n" +
                 line(std::to_string(crc), std::to_string(entry.crc32)) +
                 line(std::to_string(compressedSize), std::to_string(entry.compressedSize)) +
                 line(std::to_string(uncompressedSize), std::to_string(entry.uncompressedSize)) +
                 line(std::to_string(method), std::to_string(entry.compressionMethod)) +
                 line(name, entry.fileName));
    }

    std::string data = r.Bytes(compressedSize, "entry data");
    CheckCrc(entry, data);
    return data;
}

} // namespace

std::uint32_t ZipFile::ComputeCrc32(const std::string& data)
{
    boost::crc_32_type crc;
    crc.process_bytes(data.data(), data.size());
    return crc.checksum();
}

std::uint16_t ZipFile::DosTime(const std::tm& local)
{
    return static_cast<std::uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
}

std::uint16_t ZipFile::DosDate(const std::tm& local)
{
    // Modulo 65536 by the conversion.
    return static_cast<std::uint16_t>((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
}

bool ZipFile::IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    std::size_t begin = 0;
    while (begin <= name.size())
    {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(begin, end - begin, "..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

bool ZipFile::AddFile(const std::string& name, std::istream& data)
{
    CLog* log = CLog::GetInstance();
    if (mDataMap.count(name) != 0)
    {
        log->Log("common", kLogWarning, "This file ", name, " is already in the ZipFile");
        return false;
    }
    if (!IsSafeEntryName(name))
    {
        log->Log("common", kLogWarning, "This file name ", name, " cannot be stored in the ZipFile: it is empty, "
                 "absolute or contains '..'");
        return false;
    }
    if (name.size() > kMaxU16)
    {
        log->Log("common", kLogWarning, "This file name ", name.substr(0, 64), "... is too long for the ZipFile");
        return false;
    }
    if (mDirectoryEntries.size() >= kMaxU16)
    {
        log->Log("common", kLogWarning, "This file ", name, " cannot be added: the ZipFile holds the most entries "
                 "it can");
        return false;
    }

    data.clear();
    data.seekg(0, std::ios::end);
    const std::streamoff length = data.tellg();
    if (length < 0 || !data)
    {
        log->Log("common", kLogError, "This file ", name, " could not be read: its stream is not seekable");
        return false;
    }
    if (static_cast<std::uint64_t>(length) > kMaxU32)
    {
        log->Log("common", kLogWarning, "This file ", name, " is too large for the ZipFile (", length, " bytes)");
        return false;
    }
    std::string content(static_cast<std::size_t>(length), '\0');
    data.seekg(0, std::ios::beg);
    data.read(content.data(), length);
    if (data.gcount() != length)
    {
        log->Log("common", kLogError, "This file ", name, " could not be read: ", data.gcount(), " of ", length,
                 " bytes");
        return false;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
    {
        VLOG("internal", kLogError, "error retrieving localtime ", VLOG_LOCATION_PARTS);
        return false;
    }

    std::uint64_t offset = 0;
    for (const DirectoryEntry& earlier : mDirectoryEntries)
    {
        auto it = mDataMap.find(earlier.fileName);
        if (it == mDataMap.end())
        {
            log->Log("common", kLogWarning, "This file ", earlier.fileName,
                     " is in the directories entry but not in the data map");
            return false;
        }
        offset += kLocalHeaderSize + earlier.fileName.size() + it->second.size();
    }
    // The central directory after this entry must still start at a 32-bit offset.
    if (offset + kLocalHeaderSize + name.size() + content.size() > kMaxU32)
    {
        log->Log("common", kLogWarning, "This file ", name, " cannot be added: the ZipFile would exceed 4 GiB");
        return false;
    }

    DirectoryEntry entry;
    entry.modificationTime = DosTime(local);
    entry.modificationDate = DosDate(local);
    entry.crc32 = ComputeCrc32(content);
    entry.compressedSize = static_cast<std::uint32_t>(content.size());
    entry.uncompressedSize = entry.compressedSize;
    entry.localHeaderOffset = static_cast<std::uint32_t>(offset);
    entry.fileName = name;
    // Names are UTF-8: flagged when they are not plain ASCII, else readers take them as CP437.
    constexpr std::uint16_t kUtf8NameFlag = 0x0800;
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        entry.flags |= kUtf8NameFlag;

    mDataMap.emplace(name, std::move(content));
    mDirectoryEntries.push_back(std::move(entry));
    return true;
}

void ZipFile::WriteCentralDirectoryEntry(std::ostream& out, const DirectoryEntry& e)
{
    Put32(out, kCentralDirectorySignature);
    Put16(out, e.versionMadeBy);
    Put16(out, e.versionNeeded);
    Put16(out, e.flags);
    Put16(out, e.compressionMethod);
    Put16(out, e.modificationTime);
    Put16(out, e.modificationDate);
    Put32(out, e.crc32);
    Put32(out, e.compressedSize);
    Put32(out, e.uncompressedSize);
    Put16(out, static_cast<std::uint16_t>(e.fileName.size()));
    Put16(out, static_cast<std::uint16_t>(e.extraField.size()));
    Put16(out, static_cast<std::uint16_t>(e.comment.size()));
    Put16(out, e.diskNumberStart);
    Put16(out, e.internalAttributes);
    Put32(out, e.externalAttributes);
    Put32(out, e.localHeaderOffset);
    out.write(e.fileName.data(), static_cast<std::streamsize>(e.fileName.size()));
    out.write(e.extraField.data(), static_cast<std::streamsize>(e.extraField.size()));
    out.write(e.comment.data(), static_cast<std::streamsize>(e.comment.size()));
}

std::ostream& ZipFile::Write(std::ostream& out, const ZipFile& archive)
{
    out.seekp(0, std::ios::beg);

    for (const DirectoryEntry& e : archive.mDirectoryEntries)
    {
        auto it = archive.mDataMap.find(e.fileName);
        if (it == archive.mDataMap.end())
            ZIP_FAIL("ZipFile is corrupted, a directory entry does not exist in datas");
        Put32(out, kLocalHeaderSignature);
        Put16(out, e.versionNeeded);
        Put16(out, e.flags);
        Put16(out, e.compressionMethod);
        Put16(out, e.modificationTime);
        Put16(out, e.modificationDate);
        Put32(out, e.crc32);
        Put32(out, e.compressedSize);
        Put32(out, e.uncompressedSize);
        Put16(out, static_cast<std::uint16_t>(e.fileName.size()));
        Put16(out, 0);
        out.write(e.fileName.data(), static_cast<std::streamsize>(e.fileName.size()));
        out.write(it->second.data(), static_cast<std::streamsize>(it->second.size()));
    }

    const std::streamoff p1 = out.tellp();
    for (const DirectoryEntry& e : archive.mDirectoryEntries)
        WriteCentralDirectoryEntry(out, e);
    const std::streamoff p2 = out.tellp();

    const auto count = static_cast<std::uint16_t>(archive.mDirectoryEntries.size());
    Put32(out, kEndOfCentralDirectorySignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, static_cast<std::uint32_t>(p2 - p1));
    Put32(out, static_cast<std::uint32_t>(p1));
    Put16(out, 0);

    out.flush();
    if (!out || p1 < 0 || p2 < 0)
        ZIP_FAIL("error writing the zip archive: the output stream failed");
    return out;
}

ZipFile::DirectoryEntry ZipFile::ReadCentralDirectoryEntry(std::istream& in)
{
    Reader r(in);
    return ReadCentralRecord(r);
}

std::string ZipFile::ReadLocalHeader(const DirectoryEntry& entry, std::istream& in)
{
    Reader r(in);
    return ReadLocalRecord(entry, r);
}

ZipFile& ZipFile::Read(std::istream& in)
{
    return ReadEntries(in, nullptr);
}

std::vector<std::string> ZipFile::ReadSkippingBadEntries(std::istream& in)
{
    std::vector<std::string> skipped;
    ReadEntries(in, &skipped);
    return skipped;
}

ZipFile& ZipFile::ReadEntries(std::istream& in, std::vector<std::string>* skipped)
{
    Reader r(in);
    r.Seek(0, "start");
    if (r.Size() < 4 || r.U32("first record") != kLocalHeaderSignature)
    {
        CLog::GetInstance()->Log("common", kLogWarning, "there is no data in this zip, or it is corrupted");
        return *this;
    }

    // Walk the local records to find the central directory.
    std::uint32_t signature = kLocalHeaderSignature;
    while (signature == kLocalHeaderSignature)
    {
        r.Need(kLocalHeaderSize - 4, "local header");
        r.Skip(14, "local header");
        const std::uint32_t compressedSize = r.U32("local header");
        r.Skip(4, "local header");
        const std::uint16_t nameLength = r.U16("local header");
        const std::uint16_t extraLength = r.U16("local header");
        r.Skip(std::uint64_t(nameLength) + extraLength + compressedSize, "local entry");
        signature = r.U32("record signature");
    }
    const std::uint64_t centralStart = r.Pos() - 4;

    while (signature == kCentralDirectorySignature)
    {
        r.Skip(24, "central directory record");
        const std::uint16_t nameLength = r.U16("central directory record");
        const std::uint16_t extraLength = r.U16("central directory record");
        const std::uint16_t commentLength = r.U16("central directory record");
        r.Skip(12 + std::uint64_t(nameLength) + extraLength + commentLength, "central directory record");
        signature = r.U32("record signature");
    }

    if (signature != kEndOfCentralDirectorySignature)
        ZIP_FAIL("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));

    const char* what = "end of central directory record";
    r.Need(18, what);
    const std::uint16_t disk = r.U16(what);
    const std::uint16_t centralDisk = r.U16(what);
    if (disk != 0 || centralDisk != 0)
        ZIP_FAIL("We dont support more than one disk, this disk id is " + std::to_string(disk) +
                 "the central dir records start on disk " + std::to_string(centralDisk));
    const std::uint16_t entriesOnDisk = r.U16(what);
    const std::uint16_t totalEntries = r.U16(what);
    if (entriesOnDisk != totalEntries)
        ZIP_FAIL("We dont support more than one disk, this disk id is ");
    r.U32(what); // central directory size
    const std::uint32_t centralOffset = r.U32(what);
    if (centralStart != centralOffset)
        CLog::GetInstance()->LogError("common", "the position of the central directory computed by parsing the file "
                                                "and the one using the end central dir are different");

    r.Seek(centralStart, "central directory");
    for (std::uint16_t i = 0; i < entriesOnDisk; ++i)
    {
        DirectoryEntry entry = ReadCentralRecord(r);
        if (!IsSafeEntryName(entry.fileName))
        {
            if (skipped == nullptr)
                ZIP_FAIL("incorrect file format, unsafe entry name in zip file: " + entry.fileName);
            CLog::GetInstance()->LogError("common", "unsafe entry name in zip file, entry skipped: " + entry.fileName);
            skipped->push_back(entry.fileName);
            continue;
        }
        mDirectoryEntries.push_back(std::move(entry));
    }

    std::vector<DirectoryEntry> kept;
    for (DirectoryEntry& entry : mDirectoryEntries)
    {
        if (skipped == nullptr)
        {
            std::string content = ReadLocalRecord(entry, r);
            mDataMap.emplace(entry.fileName, std::move(content));
            continue;
        }
        try
        {
            std::string content = ReadLocalRecord(entry, r);
            mDataMap.emplace(entry.fileName, std::move(content));
            kept.push_back(std::move(entry));
        }
        catch (const CException&)
        {
            // Logged where it was raised; the stream may have failed on the way.
            in.clear();
            skipped->push_back(entry.fileName);
        }
    }
    if (skipped != nullptr)
        mDirectoryEntries = std::move(kept);
    return *this;
}

} // namespace Velmora::zip
