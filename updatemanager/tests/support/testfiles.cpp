#include "updatemanager/tests/support/testfiles.h"

#include <filesystem>
#include <sstream>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/Zip/Compress.h>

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
    std::ostringstream out;
    Poco::Zip::Compress compress(out, true);
    for (const auto& [name, content] : entries)
    {
        std::istringstream in(content);
        compress.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX), Poco::Zip::ZipCommon::CM_STORE);
    }
    compress.close();
    return out.str();
}
} // namespace Velmora::Test
