#include "ziptool/src/zipfile.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using Velmora::zip::ZipFile;

namespace {

// --- helpers --------------------------------------------------------------

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void Put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

void Patch16(std::string& s, size_t pos, uint16_t v)
{
    s[pos] = static_cast<char>(v & 0xff);
    s[pos + 1] = static_cast<char>(v >> 8);
}

void Patch32(std::string& s, size_t pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// An entry for the test's own encoder of the archive layout.
struct Raw
{
    std::string name;
    std::string data;
    uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    std::string localExtra, centralExtra, comment;
};

Raw Entry(const std::string& name, const std::string& data)
{
    Raw r;
    r.name = name;
    r.data = data;
    return r;
}

std::string Build(const std::vector<Raw>& entries)
{
    std::string out;
    std::vector<uint32_t> offsets;
    for (const Raw& e : entries)
    {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                         static_cast<uInt>(e.data.size())));
        Put32(out, 0x04034b50);
        Put16(out, e.versionNeeded);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, e.time);
        Put16(out, e.date);
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put16(out, static_cast<uint16_t>(e.name.size()));
        Put16(out, static_cast<uint16_t>(e.localExtra.size()));
        out += e.name + e.localExtra + e.data;
    }
    const uint32_t central = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Raw& e = entries[i];
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                         static_cast<uInt>(e.data.size())));
        Put32(out, 0x02014b50);
        Put16(out, e.versionMadeBy);
        Put16(out, e.versionNeeded);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, e.time);
        Put16(out, e.date);
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put16(out, static_cast<uint16_t>(e.name.size()));
        Put16(out, static_cast<uint16_t>(e.centralExtra.size()));
        Put16(out, static_cast<uint16_t>(e.comment.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, offsets[i]);
        out += e.name + e.centralExtra + e.comment;
    }
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put32(out, centralSize);
    Put32(out, central);
    Put16(out, 0);
    return out;
}

std::string Written(const ZipFile& zip)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ZipFile::Write(out, zip);
    return out.str();
}

ZipFile ReadBytes(const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    ZipFile zip;
    zip.Read(in);
    return zip;
}

bool Add(ZipFile& zip, const std::string& name, const std::string& data)
{
    std::istringstream in(data, std::ios::binary);
    return zip.AddFile(name, in);
}

std::string ReadError(const std::string& bytes)
{
    try
    {
        ReadBytes(bytes);
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "<no exception>";
}

// The message without the "(location::Line N)" suffix.
std::string Message(const std::string& what)
{
    const size_t pos = what.rfind("(ziptool/");
    return pos == std::string::npos ? what : what.substr(0, pos);
}

// Collects the logger's lines.
class LogCapture : public CLog::Output
{
public:
    LogCapture() { CLog::GetInstance()->SetOutput(this); }
    ~LogCapture() override { CLog::GetInstance()->SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mText += line;
    }
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText.find(part) != std::string::npos;
    }

private:
    std::mutex mMutex;
    std::string mText;
};

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ziptest-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(mPath); }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs a Python script; returns its exit status.
int RunPython(const TempDir& dir, const std::string& script)
{
    WriteFileBytes(dir / "script.py", script);
    const std::string command = "python3 '" + (dir / "script.py").string() + "' > '" + (dir / "out.txt").string() +
                                "' 2> '" + (dir / "err.txt").string() + "'";
    return std::system(command.c_str());
}

// A small archive of three entries and its entries.
ZipFile Sample()
{
    ZipFile zip;
    EXPECT_TRUE(Add(zip, "preset.xml", "<rootnode/>"));
    EXPECT_TRUE(Add(zip, "files.txt", std::string("a\0b\xff", 4)));
    EXPECT_TRUE(Add(zip, "empty", ""));
    return zip;
}

} // namespace

// --- writing --------------------------------------------------------------

TEST(ZipWrite, EmptyArchiveIsTheEndRecordAlone)
{
    EXPECT_EQ(Hex(Written(ZipFile())), "504b0506" "0000" "0000" "0000" "0000" "00000000" "00000000" "0000");
}

TEST(ZipWrite, OneEntryByteForByte)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "b"));
    const auto& e = zip.GetDirectoryEntries().at(0);
    std::string tt, dd;
    Put16(tt, e.modificationTime);
    Put16(dd, e.modificationDate);
    const std::string expected = "504b0304" "0000" "0000" "0000" + Hex(tt) + Hex(dd) + "f9efbe71" "01000000"
                                 "01000000" "0100" "0000" "61" "62"
                                 "504b0102" "0000" "0000" "0000" "0000" + Hex(tt) + Hex(dd) + "f9efbe71"
                                 "01000000" "01000000" "0100" "0000" "0000" "0000" "0000" "00000000" "00000000" "61"
                                 "504b0506" "0000" "0000" "0100" "0100" "2f000000" "20000000" "0000";
    EXPECT_EQ(Hex(Written(zip)), expected);
}

TEST(ZipWrite, SeveralEntriesInAdditionOrder)
{
    ZipFile zip = Sample();
    std::vector<Raw> raw;
    for (const auto& e : zip.GetDirectoryEntries())
    {
        Raw r;
        r.name = e.fileName;
        r.data = zip.GetDataMap().at(e.fileName);
        r.time = e.modificationTime;
        r.date = e.modificationDate;
        raw.push_back(r);
    }
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[0].name, "preset.xml"); // addition order, not name order
    EXPECT_EQ(Hex(Written(zip)), Hex(Build(raw)));

    const auto& entries = zip.GetDirectoryEntries();
    EXPECT_EQ(entries[0].localHeaderOffset, 0u);
    EXPECT_EQ(entries[1].localHeaderOffset, 30u + 10 + 11);
    EXPECT_EQ(entries[2].localHeaderOffset, 30u + 10 + 11 + 30 + 9 + 4);
    EXPECT_EQ(entries[2].crc32, 0u);
    EXPECT_EQ(entries[2].compressedSize, 0u);
}

TEST(ZipWrite, OverwritesFromTheStartOfTheStream)
{
    ZipFile zip = Sample();
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    out << "garbage that is already there";
    ZipFile::Write(out, zip);
    EXPECT_EQ(out.str().substr(0, 4), "PK\x03\x04");
}

TEST(ZipCrc, MatchesTheStandardCheckValues)
{
    EXPECT_EQ(ZipFile::ComputeCrc32(""), 0u);
    EXPECT_EQ(ZipFile::ComputeCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ZipFile::ComputeCrc32("hello"), 0x3610A686u);
}

TEST(ZipTime, DosFields)
{
    std::tm t{};
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 59;
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
    EXPECT_EQ(ZipFile::DosTime(t), 13 * 2048 + 45 * 32 + 29);
    EXPECT_EQ(ZipFile::DosDate(t), 33);
    t.tm_year = 124; // 2024-12-31
    t.tm_mon = 11;
    t.tm_mday = 31;
    EXPECT_EQ(ZipFile::DosDate(t), 44 * 512 + 12 * 32 + 31);
    t.tm_year = 79; // before 1980: modulo 65536
    t.tm_mon = 0;
    t.tm_mday = 1;
    EXPECT_EQ(ZipFile::DosDate(t), static_cast<uint16_t>(-512 + 33));
}

TEST(ZipAdd, StampsTheLocalTimeOfTheAddition)
{
    const std::time_t before = std::time(nullptr);
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "x", "y"));
    const std::time_t after = std::time(nullptr);
    // The stamp is that of one second between the two readings, even across a
    // minute, hour or day boundary.
    const auto& e = zip.GetDirectoryEntries().at(0);
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t)
    {
        std::tm local{};
        localtime_r(&t, &local);
        matched = e.modificationDate == ZipFile::DosDate(local) && e.modificationTime == ZipFile::DosTime(local);
    }
    EXPECT_TRUE(matched) << e.modificationDate << " " << e.modificationTime;
}

TEST(ZipAdd, RefusesADuplicateName)
{
    LogCapture log;
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "first"));
    const std::string before = Written(zip);
    EXPECT_FALSE(Add(zip, "a", "second"));
    EXPECT_TRUE(log.Contains("| common          | warning | This file a is already in the ZipFile\n"));
    EXPECT_EQ(zip.GetDataMap().at("a"), "first");
    EXPECT_EQ(zip.GetDirectoryEntries().size(), 1u);
    EXPECT_EQ(Written(zip), before);
}

TEST(ZipAdd, RefusesUnsafeNamesAndKeepsSafeOnes)
{
    for (const std::string& name : std::vector<std::string>{"../x", "..", "a/../b", "a/..", "..\\x", "a\\..\\b", "/abs", "\\abs", "C:x",
                                   "c:/x", "", std::string("a\0b", 3)})
    {
        ZipFile zip;
        EXPECT_FALSE(Add(zip, name, "data")) << name;
        EXPECT_TRUE(zip.GetDataMap().empty()) << name;
        EXPECT_TRUE(zip.GetDirectoryEntries().empty()) << name;
    }
    for (const std::string& name : std::vector<std::string> {"a", "dir/file.xml", "Wow... preset", "..hidden", "x..", "a/.../b", "dir/"})
    {
        ZipFile zip;
        EXPECT_TRUE(Add(zip, name, "data")) << name;
    }
}

TEST(ZipAdd, RefusesANameLongerThanTheFormatHolds)
{
    ZipFile zip;
    EXPECT_FALSE(Add(zip, std::string(65536, 'n'), "data"));
    EXPECT_TRUE(zip.GetDataMap().empty());
    EXPECT_TRUE(Add(zip, std::string(65535, 'n'), "data"));
    const ZipFile back = ReadBytes(Written(zip));
    EXPECT_EQ(back.GetDataMap().at(std::string(65535, 'n')), "data");
}

TEST(ZipAdd, RefusesAStreamItCannotRead)
{
    ZipFile zip;
    std::istringstream bad("data");
    bad.setstate(std::ios::badbit);
    bad.exceptions(std::ios::goodbit);
    // A stream whose buffer cannot seek.
    struct NoSeek : std::streambuf
    {
    } noSeekBuffer;
    std::istream noSeek(&noSeekBuffer);
    EXPECT_FALSE(zip.AddFile("n", noSeek));
    EXPECT_TRUE(zip.GetDataMap().empty());
    EXPECT_TRUE(zip.GetDirectoryEntries().empty());
    // After a failure the name is still free.
    EXPECT_TRUE(Add(zip, "n", "ok"));
}

// --- reading --------------------------------------------------------------

TEST(ZipRead, RoundTrip)
{
    const ZipFile zip = Sample();
    const ZipFile back = ReadBytes(Written(zip));
    EXPECT_EQ(back.GetDataMap(), zip.GetDataMap());
    ASSERT_EQ(back.GetDirectoryEntries().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& a = zip.GetDirectoryEntries()[i];
        const auto& b = back.GetDirectoryEntries()[i];
        EXPECT_EQ(a.fileName, b.fileName);
        EXPECT_EQ(a.crc32, b.crc32);
        EXPECT_EQ(a.localHeaderOffset, b.localHeaderOffset);
        EXPECT_EQ(a.modificationTime, b.modificationTime);
        EXPECT_EQ(a.modificationDate, b.modificationDate);
    }
    EXPECT_EQ(Written(back), Written(zip));
}

TEST(ZipRead, NoDataGivesAnEmptyArchiveWithAWarning)
{
    for (const std::string& bytes : std::vector<std::string> {std::string(), std::string("PK"), std::string("not a zip at all"),
                                    Written(ZipFile())})
    {
        LogCapture log;
        ZipFile zip;
        EXPECT_NO_THROW(ReadBytes(bytes)) << Hex(bytes);
        EXPECT_TRUE(ReadBytes(bytes).GetDataMap().empty());
        EXPECT_TRUE(log.Contains("| warning | there is no data in this zip, or it is corrupted\n")) << Hex(bytes);
    }
}

TEST(ZipRead, SkipsLocalExtraFields)
{
    Raw r;
    r.name = "x.txt";
    r.data = "payload";
    r.localExtra = std::string("\x55\x54\x05\x00\x01\x02\x03\x04\x05", 9);
    const ZipFile zip = ReadBytes(Build({r}));
    EXPECT_EQ(zip.GetDataMap().at("x.txt"), "payload");
}

TEST(ZipRead, DifferingVersionFlagsTimeOrDateAreAccepted)
{
    Raw r;
    r.name = "x";
    r.data = "payload";
    std::string bytes = Build({r});
    Patch16(bytes, 4, 20);     // version needed
    Patch16(bytes, 6, 0x800);  // flags
    Patch16(bytes, 10, 12345); // time
    Patch16(bytes, 12, 999);   // date
    EXPECT_EQ(ReadBytes(bytes).GetDataMap().at("x"), "payload");
}

TEST(ZipRead, FirstContentWinsForADuplicateName)
{
    const Raw a = Entry("same", "one"), b = Entry("same", "two");
    const ZipFile zip = ReadBytes(Build({a, b}));
    EXPECT_EQ(zip.GetDataMap().at("same"), "one");
    EXPECT_EQ(zip.GetDirectoryEntries().size(), 2u);
}

TEST(ZipRead, CentralOffsetDisagreementIsLoggedAndTheScanWins)
{
    LogCapture log;
    const Raw r = Entry("x", "payload");
    std::string bytes = Build({r});
    Patch32(bytes, bytes.size() - 6, 3); // end record: central directory offset
    EXPECT_EQ(ReadBytes(bytes).GetDataMap().at("x"), "payload");
    EXPECT_TRUE(log.Contains("| error  | the position of the central directory computed by parsing the file and "
                             "the one using the end central dir are different\n"));
}

// --- damaged archives -----------------------------------------------------

namespace {

// One entry "x" = "payload": local header at 0 (data at 31), central record
// at 38, end record at 85.
std::string OneEntry()
{
    const Raw r = Entry("x", "payload");
    return Build({r});
}
constexpr size_t kCentral = 38;
constexpr size_t kEnd = 85;

} // namespace

TEST(ZipDamaged, OneEntryLayoutAsAssumed)
{
    const std::string bytes = OneEntry();
    ASSERT_EQ(bytes.size(), kEnd + 22);
    ASSERT_EQ(bytes.substr(kCentral, 4), "PK\x01\x02");
    ASSERT_EQ(bytes.substr(kEnd, 4), "PK\x05\x06");
}

TEST(ZipDamaged, RefusedWithAClearError)
{
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message; // start of the message
    };
    const std::vector<Case> cases = {
        {"content byte changed", [](std::string& b) { b[33] ^= 0x20; },
         "incorrect file format, CRC-32 of entry x is "},
        {"both CRC fields changed", [](std::string& b) { Patch32(b, 14, 1); Patch32(b, kCentral + 16, 1); },
         "incorrect file format, CRC-32 of entry x is "},
        {"local size beyond the file", [](std::string& b) { Patch32(b, 18, 0xfffffff0u); },
         "incorrect file format, local entry at offset 30 needs "},
        {"both sizes beyond the file",
         [](std::string& b) {
             for (size_t at : {size_t(18), size_t(22), kCentral + 20, kCentral + 24})
                 Patch32(b, at, 0x7ffffff0u);
         },
         "incorrect file format, local entry at offset 30 needs 2147483633 bytes but the zip file ends at 107"},
        {"local header offset beyond the file", [](std::string& b) { Patch32(b, kCentral + 42, 5000); },
         "incorrect file format, local header offset 5000 is beyond the end of the zip file (107 bytes)"},
        {"local header offset near the end", [](std::string& b) { Patch32(b, kCentral + 42, 105); },
         "incorrect file format, local header at offset 105 needs 4 bytes but the zip file ends at 107"},
        {"local header offset at another record", [](std::string& b) { Patch32(b, kCentral + 42, kCentral); },
         "incorrect file format, signature of local header in zip file is 33639248"},
        {"central name length beyond the file", [](std::string& b) { Patch16(b, kCentral + 28, 60000); },
         "incorrect file format, central directory record at offset"},
        {"central comment length beyond the file", [](std::string& b) { Patch16(b, kCentral + 32, 1000); },
         "incorrect file format, central directory record at offset"},
        {"local name length beyond the file", [](std::string& b) { Patch16(b, 26, 65535); },
         "incorrect file format, local entry at offset 30 needs "},
        {"end record counts more entries", [](std::string& b) { Patch16(b, kEnd + 8, 2); Patch16(b, kEnd + 10, 2); },
         "incorrect file format, signature of dir central in zip file is 101010256"},
        {"end record signature", [](std::string& b) { b[kEnd + 3] = 7; },
         "incorrect file format, signature of end dir central in zip file is 117787472"},
        {"second disk", [](std::string& b) { Patch16(b, kEnd + 4, 1); },
         "We dont support more than one disk, this disk id is 1the central dir records start on disk 0"},
        {"entry counts differ", [](std::string& b) { Patch16(b, kEnd + 10, 3); },
         "We dont support more than one disk, this disk id is "},
        {"end record cut", [](std::string& b) { b.resize(kEnd + 10); },
         "incorrect file format, end of central directory record at offset 89 needs 18 bytes but the zip file "
         "ends at 95"},
        {"end record without its comment length", [](std::string& b) { b.resize(b.size() - 2); },
         "incorrect file format, end of central directory record at offset 89 needs 18 bytes but the zip file "
         "ends at 105"},
        {"deflated entry that is not deflate data", [](std::string& b) { Patch16(b, 8, 8); Patch16(b, kCentral + 10, 8); },
         "incorrect file format, the deflated data of entry x is damaged"},
    };
    for (const auto& c : cases)
    {
        std::string bytes = OneEntry();
        c.damage(bytes);
        LogCapture log;
        const std::string what = ReadError(bytes);
        EXPECT_EQ(what.substr(0, c.message.size()), c.message) << c.what << ": " << what;
        // Logged under "common" before it is raised, and located in the source.
        EXPECT_TRUE(log.Contains("| common          | error  | " + c.message)) << c.what;
        EXPECT_NE(what.find("(ziptool/src/zipfile.cpp::Line "), std::string::npos) << what;
    }
}

TEST(ZipDamaged, RefusesUnsafeEntryNames)
{
    for (const std::string& name : std::vector<std::string> {"../x", "a/../../etc/passwd", "..\\x", "/abs", "\\abs", "C:/x", ""})
    {
        const Raw r = Entry(name, "payload");
        EXPECT_EQ(Message(ReadError(Build({r}))), "incorrect file format, unsafe entry name in zip file: " + name)
            << name;
    }
    const Raw ok = Entry("dir/..name", "payload");
    EXPECT_EQ(ReadBytes(Build({ok})).GetDataMap().at("dir/..name"), "payload");
}

// The lenient reading leaves out, one by one, entries with an unsafe name and entries whose
// local record does not match (their checksum among them) and keeps the rest; damage to the
// archive's directory still fails it whole.
TEST(ZipDamaged, ReadingSkippingBadEntriesKeepsTheGoodOnes)
{
    std::string bytes = Build({Entry("good", "one"), Entry("../../evil/Name", "bad"), Entry("crc", "two"),
                               Entry("also good", "three")});
    const size_t data = bytes.find("two");
    ASSERT_NE(data, std::string::npos);
    bytes[data] = 'T';
    std::istringstream in(bytes, std::ios::binary);
    ZipFile zip;
    EXPECT_EQ(zip.ReadSkippingBadEntries(in), (std::vector<std::string>{"../../evil/Name", "crc"}));
    EXPECT_EQ(zip.GetDataMap(), (ZipFile::DataMap{{"also good", "three"}, {"good", "one"}}));
    ASSERT_EQ(zip.GetDirectoryEntries().size(), 2u);
    EXPECT_EQ(zip.GetDirectoryEntries()[1].fileName, "also good");
    EXPECT_EQ(Message(ReadError(bytes)), "incorrect file format, unsafe entry name in zip file: ../../evil/Name");

    const std::string cut = bytes.substr(0, bytes.size() - 6);
    std::istringstream damaged(cut, std::ios::binary);
    ZipFile refused;
    EXPECT_THROW(refused.ReadSkippingBadEntries(damaged), CException);
}

TEST(ZipDamaged, LocalHeaderMismatchGivesTheFiveLineMessage)
{
    std::string bytes = OneEntry();
    Patch32(bytes, 22, 9); // local uncompressed size
    const std::string crc = std::to_string(ZipFile::ComputeCrc32("payload"));
    EXPECT_EQ(Message(ReadError(bytes)), "incorrect local header always <local value>[<directory value>]\n" +
                                             std::string(284, ' ') +
                                             "crc32, compressedsize, uncompressed, compressmethod, filename \n" +
                                             crc + "[" + crc + "]\n7[7]\n9[7]\n0[0]\nx[x]\n");

    std::string renamed = OneEntry();
    renamed[30] = 'y';
    EXPECT_NE(ReadError(renamed).find("\ny[x]\n"), std::string::npos);
}

TEST(ZipDamaged, EveryTruncationIsRefused)
{
    const std::string full = Written(Sample());
    for (size_t n = 0; n < full.size(); ++n)
    {
        const std::string cut = full.substr(0, n);
        if (n < 4)
        {
            EXPECT_NO_THROW(ReadBytes(cut)) << n;
            continue;
        }
        EXPECT_THROW(ReadBytes(cut), CException) << n;
    }
}

TEST(ZipDamaged, RandomDamageNeverEscapesAsAnythingElse)
{
    const std::string full = Written(Sample());
    std::mt19937 rng(12345);
    int refused = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string bytes = full;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        try
        {
            const ZipFile zip = ReadBytes(bytes);
            for (const auto& [name, content] : zip.GetDataMap())
            {
                EXPECT_TRUE(ZipFile::IsSafeEntryName(name));
                EXPECT_LE(content.size(), bytes.size());
            }
        }
        catch (const CException&)
        {
            ++refused;
        }
    }
    EXPECT_GT(refused, 1000); // most damage is noticed
}

// --- write errors ---------------------------------------------------------

namespace {

// Accepts `limit` bytes, then fails every write. Seeks only to where it is.
class LimitedBuffer : public std::streambuf
{
public:
    explicit LimitedBuffer(size_t limit) : mLimit(limit) {}
    const std::string& str() const { return mData; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (mData.size() + static_cast<size_t>(n) > mLimit)
            return 0;
        mData.append(s, static_cast<size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (mData.size() + 1 > mLimit)
            return traits_type::eof();
        mData += traits_type::to_char_type(c);
        return c;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const off_type target = dir == std::ios_base::beg ? off : static_cast<off_type>(mData.size()) + off;
        return target == static_cast<off_type>(mData.size()) ? pos_type(target) : pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }

private:
    size_t mLimit;
    std::string mData;
};

} // namespace

TEST(ZipWriteErrors, AFailingStreamIsReported)
{
    const ZipFile zip = Sample();
    const size_t total = Written(zip).size();
    for (size_t limit : {size_t(0), size_t(10), size_t(40), total - 30, total - 1})
    {
        LimitedBuffer buffer(limit);
        std::ostream out(&buffer);
        LogCapture log;
        try
        {
            ZipFile::Write(out, zip);
            ADD_FAILURE() << "no error at limit " << limit;
        }
        catch (const CException& e)
        {
            EXPECT_EQ(Message(e.what()), "error writing the zip archive: the output stream failed");
        }
        EXPECT_TRUE(log.Contains("| error  | error writing the zip archive: the output stream failed\n"));
    }
    LimitedBuffer roomy(total);
    std::ostream out(&roomy);
    EXPECT_NO_THROW(ZipFile::Write(out, zip));
    EXPECT_EQ(roomy.str(), Written(zip));
}

TEST(ZipWriteErrors, AFullDeviceIsReported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "big", std::string(1 << 16, 'x')));
    std::ofstream out("/dev/full", std::ios::binary);
    ASSERT_TRUE(out.is_open());
    EXPECT_THROW(ZipFile::Write(out, zip), CException);
}

TEST(ZipWriteErrors, AStreamThatAlreadyFailedIsReported)
{
    std::ostringstream out;
    out.setstate(std::ios::failbit);
    EXPECT_THROW(ZipFile::Write(out, Sample()), CException);
}

// --- Python's zipfile -----------------------------------------------------

TEST(ZipPython, PythonReadsOurArchives)
{
    TempDir dir;
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "preset.xml", "<rootnode version=\"1.0.0\"/>"));
    ASSERT_TRUE(Add(zip, "sub/dir/bin.dat", std::string("\0\x01\xfe\xff", 4) + std::string(5000, 'z')));
    ASSERT_TRUE(Add(zip, "empty", ""));
    {
        std::ofstream out(dir / "ours.zip", std::ios::binary);
        ZipFile::Write(out, zip);
    }
    const std::string script = R"PY(
import sys, zipfile
path = sys.argv[0].replace("script.py", "ours.zip")
with zipfile.ZipFile(path) as z:
    bad = z.testzip()
    if bad is not None:
        print("bad", bad); sys.exit(2)
    for info in z.infolist():
        print(info.filename, info.compress_type, info.CRC, z.read(info).hex())
)PY";
    ASSERT_EQ(RunPython(dir, script), 0) << ReadFileBytes(dir / "err.txt");

    std::string expected;
    for (const auto& e : zip.GetDirectoryEntries())
        expected += e.fileName + " 0 " + std::to_string(e.crc32) + " " + Hex(zip.GetDataMap().at(e.fileName)) + "\n";
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), expected);
}

// A name that is not plain ASCII carries the UTF-8 flag, so that other tools read it as written;
// an ASCII name does not.
TEST(ZipPython, NonAsciiNamesAreFlaggedAsUtf8)
{
    TempDir dir;
    ZipFile zip;
    const std::string accented = "Banque \xc3\xa9t\xc3\xa9/Nuit d'\xc3\xa9t\xc3\xa9";
    const std::string cjk = "\xe9\x9f\xb3\xe8\x89\xb2/\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84";
    ASSERT_TRUE(Add(zip, "plain/name", "a"));
    ASSERT_TRUE(Add(zip, accented, "b"));
    ASSERT_TRUE(Add(zip, cjk, "c"));
    {
        std::ofstream out(dir / "ours.zip", std::ios::binary);
        ZipFile::Write(out, zip);
    }
    const std::string script = R"PY(
import sys, zipfile
path = sys.argv[0].replace("script.py", "ours.zip")
with zipfile.ZipFile(path) as z:
    for info in z.infolist():
        print(info.filename.encode("utf-8").hex(), info.flag_bits & 0x800)
)PY";
    ASSERT_EQ(RunPython(dir, script), 0) << ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Hex("plain/name") + " 0\n" + Hex(accented) + " 2048\n" + Hex(cjk) + " 2048\n");
}

TEST(ZipPython, WeReadPythonArchives)
{
    TempDir dir;
    const std::string script = R"PY(
import sys, zipfile
base = sys.argv[0].replace("script.py", "")
text = b"<rootnode>" + b"x" * 3000 + b"</rootnode>"
with zipfile.ZipFile(base + "py.zip", "w", compression=zipfile.ZIP_STORED) as z:
    z.writestr("a.xml", text)
    z.writestr("bin/data.bin", bytes(range(256)) * 4)
    info = zipfile.ZipInfo("with-extra.txt", date_time=(2021, 6, 15, 13, 45, 58))
    info.extra = b"\xfe\xca\x04\x00abcd"
    z.writestr(info, b"extra field before me")
    z.writestr("folder/", b"")
    z.writestr("deflated.txt", b"squeeze " * 500, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("empty", b"")
    z.comment = b"archive comment"
)PY";
    ASSERT_EQ(RunPython(dir, script), 0) << ReadFileBytes(dir / "err.txt");

    std::ifstream in(dir / "py.zip", std::ios::binary);
    ZipFile zip;
    zip.Read(in);

    const auto& data = zip.GetDataMap();
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data.at("a.xml"), "<rootnode>" + std::string(3000, 'x') + "</rootnode>");
    std::string all;
    for (int i = 0; i < 4 * 256; ++i)
        all += static_cast<char>(i & 0xff);
    EXPECT_EQ(data.at("bin/data.bin"), all);
    EXPECT_EQ(data.at("with-extra.txt"), "extra field before me");
    EXPECT_EQ(data.at("folder/"), "");
    EXPECT_EQ(data.at("empty"), "");

    // A deflated entry is handed out as its stored bytes.
    std::string squeezed;
    for (int i = 0; i < 500; ++i)
        squeezed += "squeeze ";
    const std::string& raw = data.at("deflated.txt");
    EXPECT_LT(raw.size(), squeezed.size());
    std::string inflated(squeezed.size() + 16, '\0');
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(inflated.data());
    z.avail_out = static_cast<uInt>(inflated.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflated.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(inflated, squeezed);

    // Directory order is the file's, and the stamp is kept.
    const auto& entries = zip.GetDirectoryEntries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].fileName, "a.xml");
    EXPECT_EQ(entries[2].fileName, "with-extra.txt");
    EXPECT_EQ(entries[2].modificationTime, 13 * 2048 + 45 * 32 + 29);
    EXPECT_EQ(entries[2].modificationDate, 41 * 512 + 6 * 32 + 15);
    EXPECT_EQ(entries[4].compressionMethod, 8);
}

TEST(ZipPython, DamagedPythonArchiveIsRefused)
{
    TempDir dir;
    const std::string script = R"PY(
import sys, zipfile
base = sys.argv[0].replace("script.py", "")
with zipfile.ZipFile(base + "py.zip", "w") as z:
    z.writestr("stored.txt", b"A" * 100)
    z.writestr("deflated.txt", b"B" * 1000, compress_type=zipfile.ZIP_DEFLATED)
with zipfile.ZipFile(base + "evil.zip", "w") as z:
    z.writestr("fine.txt", b"fine")
    z.writestr("../evil.txt", b"owned")
with zipfile.ZipFile(base + "abs.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("/etc/evil"), b"owned")
)PY";
    ASSERT_EQ(RunPython(dir, script), 0) << ReadFileBytes(dir / "err.txt");
    const std::string original = ReadFileBytes(dir / "py.zip");

    EXPECT_EQ(ReadBytes(original).GetDataMap().size(), 2u);
    EXPECT_EQ(Message(ReadError(ReadFileBytes(dir / "evil.zip"))),
              "incorrect file format, unsafe entry name in zip file: ../evil.txt");
    EXPECT_EQ(Message(ReadError(ReadFileBytes(dir / "abs.zip"))),
              "incorrect file format, unsafe entry name in zip file: /etc/evil");

    // Stored content changed.
    std::string stored = original;
    stored[stored.find("AAAA") + 50] = 'C';
    EXPECT_NE(ReadError(stored).find("CRC-32 of entry stored.txt"), std::string::npos);

    // Deflated content changed: the last byte of its stream, just before the central directory.
    std::string deflated = original;
    const size_t next = deflated.find("PK\x01\x02");
    ASSERT_NE(next, std::string::npos);
    deflated[next - 1] ^= 0x55;
    const std::string what = ReadError(deflated);
    EXPECT_TRUE(what.find("entry deflated.txt") != std::string::npos) << what;
}
