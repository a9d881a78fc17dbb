#include "updatemanager/tests/support/testfiles.h"

#include <filesystem>
#include <sstream>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/Checksum.h>

#include "updatemanager/tests/support/testcerts.h"

namespace Velmora::Test
{
std::string Md5(const std::string& data)
{
    Poco::MD5Engine md5;
    md5.update(data);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

void WriteScript(const std::string& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

namespace
{
void Put16(std::string& b, size_t at, uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
} // namespace

namespace
{
constexpr size_t kPe = 0x40;
constexpr size_t kOptional = kPe + 24;
constexpr size_t kOptionalSize = 224;
constexpr size_t kSections = kOptional + kOptionalSize;
constexpr size_t kRaw = 0x200;
constexpr uint32_t kRva = 0x1000;

// A PE32 image whose one section, ".rsrc", holds the given bytes and is the
// resource directory when withResource is set.
std::string PeImageWithSection(const std::string& section, bool withResource)
{
    const size_t rawSize = (section.size() + 0x1FF) & ~size_t{0x1FF};
    std::string image(kRaw + rawSize, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, kPe);
    image.replace(kPe, 4, std::string("PE\0\0", 4));
    Put16(image, kPe + 4, 0x14C);         // i386
    Put16(image, kPe + 6, 1);             // one section
    Put16(image, kPe + 20, kOptionalSize);
    Put16(image, kPe + 22, 0x0102);
    Put16(image, kOptional, 0x10B);       // PE32
    Put32(image, kOptional + 92, 16);     // data directories
    if (withResource)
    {
        Put32(image, kOptional + 96 + 2 * 8, kRva);
        Put32(image, kOptional + 96 + 2 * 8 + 4, static_cast<uint32_t>(rawSize));
    }
    image.replace(kSections, 5, ".rsrc");
    Put32(image, kSections + 8, static_cast<uint32_t>(rawSize)); // virtual size
    Put32(image, kSections + 12, kRva);
    Put32(image, kSections + 16, static_cast<uint32_t>(rawSize)); // raw size
    Put32(image, kSections + 20, kRaw);
    image.replace(kRaw, section.size(), section);
    return image;
}

// VS_VERSIONINFO with its fixed file information (92 bytes).
std::string VersionInfo(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    std::string v(92, '\0');
    Put16(v, 0, 92);
    Put16(v, 2, 52);
    const char key[] = "VS_VERSION_INFO";
    for (size_t i = 0; i < sizeof(key); ++i)
        Put16(v, 6 + 2 * i, static_cast<unsigned char>(key[i]));
    Put32(v, 40, 0xFEEF04BD);
    Put32(v, 44, 0x00010000);
    Put32(v, 48, (static_cast<uint32_t>(a) << 16) | b);
    Put32(v, 52, (static_cast<uint32_t>(c) << 16) | d);
    return v;
}
} // namespace

std::string MakePeImage(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool withResource)
{
    std::string section(0x200, '\0');
    if (withResource)
    {
        // Type 16 -> name 1 -> language 0x409 -> data entry.
        Put16(section, 14, 1);
        Put32(section, 16, 16);
        Put32(section, 20, 0x80000000u | 0x18);
        Put16(section, 0x18 + 14, 1);
        Put32(section, 0x18 + 16, 1);
        Put32(section, 0x18 + 20, 0x80000000u | 0x30);
        Put16(section, 0x30 + 14, 1);
        Put32(section, 0x30 + 16, 0x409);
        Put32(section, 0x30 + 20, 0x48);
        constexpr size_t kInfo = 0x58;
        Put32(section, 0x48, kRva + kInfo);
        Put32(section, 0x48 + 4, 92);
        section.replace(kInfo, 92, VersionInfo(a, b, c, d));
    }
    return PeImageWithSection(section, withResource);
}

std::string MakeFanOutPeImage(uint32_t entries, bool readable)
{
    // Three directories of `entries` entries each; every entry of a level
    // leads to the one directory of the next level. At the top only the last
    // entry has type 16. The language entries lead to the version data when
    // readable, else to an empty fourth directory.
    const size_t directorySize = 16 + 8 * static_cast<size_t>(entries);
    const size_t types = 0;
    const size_t names = directorySize;
    const size_t languages = 2 * directorySize;
    const size_t empty = 3 * directorySize;
    const size_t dataEntry = empty + 16;
    const size_t info = dataEntry + 16;
    std::string section(info + 92, '\0');
    const size_t at[] = {types, names, languages};
    for (int level = 0; level < 3; ++level)
    {
        Put16(section, at[level] + 14, entries);
        for (uint32_t i = 0; i < entries; ++i)
        {
            const size_t entry = at[level] + 16 + 8 * static_cast<size_t>(i);
            Put32(section, entry, level == 0 ? (i + 1 == entries ? 16 : i + 1) : i + 1);
            if (level < 2)
                Put32(section, entry + 4, 0x80000000u | static_cast<uint32_t>(at[level + 1]));
            else
                Put32(section, entry + 4, readable ? static_cast<uint32_t>(dataEntry)
                                                   : 0x80000000u | static_cast<uint32_t>(empty));
        }
    }
    Put32(section, dataEntry, kRva + static_cast<uint32_t>(info));
    Put32(section, dataEntry + 4, 92);
    section.replace(info, 92, VersionInfo(7, 8, 9, 10));
    return PeImageWithSection(section, true);
}

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Written byte by byte so that entry names stay exactly as given.
    const auto u16 = [](std::string& b, uint32_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto u32 = [&](std::string& b, uint32_t v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    std::string out;
    std::string directory;
    for (const auto& [name, content] : entries)
    {
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        crc.update(content);
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t size = static_cast<uint32_t>(content.size());
        const uint32_t nameSize = static_cast<uint32_t>(name.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc.checksum()), u32(out, size), u32(out, size);
        u16(out, nameSize), u16(out, 0);
        out += name + content;

        u32(directory, 0x02014b50);
        u16(directory, 20), u16(directory, 20), u16(directory, 0), u16(directory, 0), u16(directory, 0),
            u16(directory, 0x21);
        u32(directory, crc.checksum()), u32(directory, size), u32(directory, size);
        u16(directory, nameSize), u16(directory, 0), u16(directory, 0), u16(directory, 0), u16(directory, 0);
        u32(directory, 0), u32(directory, offset);
        directory += name;
    }
    const uint32_t directoryAt = static_cast<uint32_t>(out.size());
    out += directory;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, static_cast<uint32_t>(entries.size())),
        u16(out, static_cast<uint32_t>(entries.size()));
    u32(out, static_cast<uint32_t>(directory.size())), u32(out, directoryAt), u16(out, 0);
    return out;
}
} // namespace Velmora::Test
