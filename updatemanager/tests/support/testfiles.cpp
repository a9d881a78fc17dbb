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

std::string MakePeImage(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool withResource)
{
    constexpr size_t kPe = 0x40;
    constexpr size_t kOptional = kPe + 24;
    constexpr size_t kOptionalSize = 224;
    constexpr size_t kSections = kOptional + kOptionalSize;
    constexpr size_t kRaw = 0x200;
    constexpr uint32_t kRva = 0x1000;
    constexpr size_t kRawSize = 0x200;

    std::string image(kRaw + kRawSize, '\0');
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
        Put32(image, kOptional + 96 + 2 * 8 + 4, kRawSize);
    }
    image.replace(kSections, 5, ".rsrc");
    Put32(image, kSections + 8, kRawSize);  // virtual size
    Put32(image, kSections + 12, kRva);
    Put32(image, kSections + 16, kRawSize); // raw size
    Put32(image, kSections + 20, kRaw);

    if (withResource)
    {
        // Type 16 -> name 1 -> language 0x409 -> data entry.
        Put16(image, kRaw + 14, 1);
        Put32(image, kRaw + 16, 16);
        Put32(image, kRaw + 20, 0x80000000u | 0x18);
        Put16(image, kRaw + 0x18 + 14, 1);
        Put32(image, kRaw + 0x18 + 16, 1);
        Put32(image, kRaw + 0x18 + 20, 0x80000000u | 0x30);
        Put16(image, kRaw + 0x30 + 14, 1);
        Put32(image, kRaw + 0x30 + 16, 0x409);
        Put32(image, kRaw + 0x30 + 20, 0x48);
        constexpr size_t kInfo = 0x58;
        Put32(image, kRaw + 0x48, kRva + kInfo);
        Put32(image, kRaw + 0x48 + 4, 92);

        const size_t v = kRaw + kInfo;
        Put16(image, v, 92);
        Put16(image, v + 2, 52);
        Put16(image, v + 4, 0);
        const char key[] = "VS_VERSION_INFO";
        for (size_t i = 0; i < sizeof(key); ++i)
            Put16(image, v + 6 + 2 * i, static_cast<unsigned char>(key[i]));
        const size_t fixed = v + 40;
        Put32(image, fixed, 0xFEEF04BD);
        Put32(image, fixed + 4, 0x00010000);
        Put32(image, fixed + 8, (static_cast<uint32_t>(a) << 16) | b);
        Put32(image, fixed + 12, (static_cast<uint32_t>(c) << 16) | d);
    }
    return image;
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
