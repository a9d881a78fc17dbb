#include "updatemanager/src/platform/peversion.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace Velmora::UpdateManager
{
namespace
{
constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint64_t kMaxImageSize = 256ull * 1024 * 1024;

class Image
{
public:
    explicit Image(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

    bool Has(uint64_t offset, uint64_t size) const { return offset <= mBytes.size() && size <= mBytes.size() - offset; }
    uint16_t U16(uint64_t offset) const
    {
        return static_cast<uint16_t>(mBytes[offset] | (mBytes[offset + 1] << 8));
    }
    uint32_t U32(uint64_t offset) const
    {
        return static_cast<uint32_t>(mBytes[offset]) | (static_cast<uint32_t>(mBytes[offset + 1]) << 8) |
               (static_cast<uint32_t>(mBytes[offset + 2]) << 16) | (static_cast<uint32_t>(mBytes[offset + 3]) << 24);
    }
    size_t Size() const { return mBytes.size(); }

private:
    std::vector<uint8_t> mBytes;
};

struct Section
{
    uint32_t mVirtualAddress;
    uint32_t mVirtualSize;
    uint32_t mRawSize;
    uint32_t mRawOffset;
};

// File offset of an address inside the image, or false.
bool RvaToOffset(const std::vector<Section>& sections, uint32_t rva, uint32_t size, uint64_t& offset)
{
    for (const Section& s : sections)
    {
        const uint32_t extent = std::max(s.mVirtualSize, s.mRawSize);
        if (rva >= s.mVirtualAddress && rva - s.mVirtualAddress < extent)
        {
            const uint64_t delta = rva - s.mVirtualAddress;
            if (delta + size > s.mRawSize)
                return false;
            offset = static_cast<uint64_t>(s.mRawOffset) + delta;
            return true;
        }
    }
    return false;
}

// The resource section as the walk sees it: [mBase, mEnd) of the image.
struct ResourceSection
{
    uint64_t mBase = 0;
    uint64_t mEnd = 0;
};

// Entries of the directory at `directory`, refused when the directory or all
// the entries it announces do not lie inside the resource section: a count
// can never make the walk read more than the section holds.
bool ReadDirectory(const Image& image, const ResourceSection& section, uint64_t directory, uint32_t& named,
                   uint32_t& ids)
{
    if (directory < section.mBase || directory > section.mEnd || section.mEnd - directory < 16 ||
        !image.Has(directory, 16))
        return false;
    named = image.U16(directory + 12);
    ids = image.U16(directory + 14);
    const uint64_t entriesSize = 8ull * (static_cast<uint64_t>(named) + ids);
    return entriesSize <= section.mEnd - directory - 16 && image.Has(directory + 16, entriesSize);
}

// Where the entry's target lies, and whether it is a directory.
uint64_t EntryTarget(const Image& image, const ResourceSection& section, uint64_t entry, bool& isDirectory)
{
    const uint32_t target = image.U32(entry + 4);
    isDirectory = (target & 0x80000000u) != 0;
    return section.mBase + (target & 0x7FFFFFFFu);
}

// The version lookup's one path: the entry of type 16 at the top, then the
// first name below it, then the first language, which must be a data entry.
// Every entry read is counted in `visited`.
bool FindVersionData(const Image& image, const ResourceSection& section, uint64_t& dataEntry, size_t& visited)
{
    uint32_t named = 0;
    uint32_t ids = 0;
    if (!ReadDirectory(image, section, section.mBase, named, ids))
        return false;
    // Named entries come first; types given by number follow them.
    uint64_t directory = 0;
    bool found = false;
    for (uint32_t i = 0; i < ids && !found; ++i)
    {
        const uint64_t entry = section.mBase + 16 + 8ull * (static_cast<uint64_t>(named) + i);
        ++visited;
        if (image.U32(entry) != kResourceTypeVersion)
            continue;
        bool isDirectory = false;
        directory = EntryTarget(image, section, entry, isDirectory);
        if (!isDirectory)
            return false;
        found = true;
    }
    if (!found)
        return false;

    for (int level = 1; level <= 2; ++level)
    {
        if (!ReadDirectory(image, section, directory, named, ids) || named + ids == 0)
            return false;
        const uint64_t entry = directory + 16;
        ++visited;
        bool isDirectory = false;
        const uint64_t target = EntryTarget(image, section, entry, isDirectory);
        if (isDirectory != (level == 1))
            return false;
        directory = target;
    }
    dataEntry = directory;
    return dataEntry >= section.mBase && dataEntry <= section.mEnd && section.mEnd - dataEntry >= 16 &&
           image.Has(dataEntry, 16);
}
} // namespace

namespace
{
bool ReadVersion(const std::string& path, PeFileVersion& version, size_t& visited)
{

    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length <= 0 || static_cast<uint64_t>(length) > kMaxImageSize)
        return false;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
        return false;
    const Image image(std::move(bytes));

    // DOS header, then the PE signature and the file header.
    if (!image.Has(0, 64) || image.U16(0) != 0x5A4D)
        return false;
    const uint64_t pe = image.U32(0x3C);
    if (!image.Has(pe, 24) || image.U32(pe) != 0x00004550)
        return false;
    const uint16_t sectionCount = image.U16(pe + 6);
    const uint16_t optionalSize = image.U16(pe + 20);
    const uint64_t optional = pe + 24;
    if (!image.Has(optional, optionalSize) || optionalSize < 2)
        return false;

    const uint16_t magic = image.U16(optional);
    uint64_t directories = 0;
    uint64_t directoryCountAt = 0;
    if (magic == 0x10B)
    {
        directoryCountAt = optional + 92;
        directories = optional + 96;
    }
    else if (magic == 0x20B)
    {
        directoryCountAt = optional + 108;
        directories = optional + 112;
    }
    else
        return false;
    if (directoryCountAt + 4 > optional + optionalSize || image.U32(directoryCountAt) < 3 ||
        directories + 3 * 8 > optional + optionalSize)
        return false;
    const uint32_t resourceRva = image.U32(directories + 2 * 8);
    const uint32_t resourceSize = image.U32(directories + 2 * 8 + 4);
    if (resourceRva == 0 || resourceSize < 16)
        return false;

    std::vector<Section> sections;
    const uint64_t table = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i)
    {
        const uint64_t s = table + 40ull * i;
        if (!image.Has(s, 40))
            return false;
        sections.push_back({image.U32(s + 12), image.U32(s + 8), image.U32(s + 16), image.U32(s + 20)});
    }

    // The walk stays within the resource directory's size, as far as the
    // section's bytes are present in the file.
    ResourceSection resources;
    if (!RvaToOffset(sections, resourceRva, 16, resources.mBase))
        return false;
    resources.mEnd = std::min<uint64_t>(resources.mBase + resourceSize, image.Size());
    for (const Section& s : sections)
    {
        if (resourceRva >= s.mVirtualAddress && resources.mBase >= s.mRawOffset &&
            resources.mBase - s.mRawOffset < s.mRawSize)
            resources.mEnd = std::min<uint64_t>(resources.mEnd, static_cast<uint64_t>(s.mRawOffset) + s.mRawSize);
    }
    uint64_t dataEntry = 0;
    if (!FindVersionData(image, resources, dataEntry, visited))
        return false;

    const uint32_t dataRva = image.U32(dataEntry);
    const uint32_t dataSize = image.U32(dataEntry + 4);
    uint64_t data = 0;
    if (dataSize < 6 || !RvaToOffset(sections, dataRva, dataSize, data) || !image.Has(data, dataSize))
        return false;

    // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO",
    // padding to 32 bits, then the fixed file information.
    const uint16_t valueLength = image.U16(data + 2);
    static const char kKey[] = "VS_VERSION_INFO";
    uint64_t at = data + 6;
    for (const char* k = kKey;; ++k)
    {
        if (at + 2 > data + dataSize)
            return false;
        if (image.U16(at) != static_cast<uint16_t>(*k))
            return false;
        at += 2;
        if (*k == '\0')
            break;
    }
    at = data + ((at - data + 3) & ~uint64_t{3});
    if (valueLength < 52 || at + 52 > data + dataSize || image.U32(at) != kFixedInfoSignature)
        return false;
    version.mFileVersionMS = image.U32(at + 8);
    version.mFileVersionLS = image.U32(at + 12);
    return true;
}
} // namespace

bool ReadPeFileVersion(const std::string& path, PeFileVersion& version, size_t* entriesVisited)
{
    size_t visited = 0;
    const bool read = ReadVersion(path, version, visited);
    if (entriesVisited != nullptr)
        *entriesVisited = visited;
    return read;
}
} // namespace Velmora::UpdateManager
