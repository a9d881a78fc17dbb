#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Velmora::JuceVelmoraLib {

// Portable binary archive: header (signature, library version, flags byte) and integers as a
// size byte (negative for negative values) followed by the magnitude's low-order bytes.
// Errors are ArchiveException.
class PortableBinaryOArchive
{
public:
    // Writes the header into out (which it appends to).
    explicit PortableBinaryOArchive(std::string& out);

    void SaveInteger(std::int64_t value);
    void SaveUnsigned(std::uint64_t value);
    void SaveBytes(std::string_view bytes);

private:
    void SaveMagnitude(std::uint64_t magnitude, bool negative);

    std::string& mOut;
};

class PortableBinaryIArchive
{
public:
    // Reads and checks the header.
    explicit PortableBinaryIArchive(std::string_view data);

    unsigned GetLibraryVersion() const { return mLibraryVersion; }
    // An integer of at most `width` value bytes.
    std::int64_t LoadInteger(unsigned width);
    std::uint64_t LoadUnsigned(unsigned width);
    void LoadBytes(char* out, size_t count);

private:
    std::uint64_t LoadMagnitude(unsigned width, bool& negative);
    unsigned char NextByte();

    std::string_view mData;
    size_t mPosition = 0;
    unsigned mLibraryVersion = 0;
    bool mBigEndian = false;
};

} // namespace Velmora::JuceVelmoraLib
