/*
 * Encodes integers in as few bytes as their magnitude needs and decodes them again, behind a
 * header that is checked on construction. Both directions funnel through a magnitude routine:
 * SaveMagnitude writes the sign and byte count with the value, and LoadMagnitude returns them to
 * LoadInteger or LoadUnsigned for the range checks. The reader shares one position among all
 * loads, so values must be read in the order they were written.
 */
#include "jucevelmoralib/src/preset/portablebinaryarchive.h"
#include "jucevelmoralib/src/preset/textarchive.h"

namespace Velmora::JuceVelmoraLib {

namespace {
// Bit of the header's flags byte that says integer bytes are stored most significant first.
constexpr unsigned char kBigEndianFlag = 0x40;
}

PortableBinaryOArchive::PortableBinaryOArchive(std::string& out) : mOut(out)
{
    const std::string_view signature(kArchiveSignature);
    // The signature's length is itself an encoded integer, so the reader needs its integer
    // decoding before it has seen the flags.
    SaveUnsigned(signature.size());
    SaveBytes(signature);
    SaveUnsigned(kArchiveLibraryVersion);
    mOut.push_back('\0'); // flags: little-endian integers
}

// 300 is 0x012C and becomes the bytes 02 2C 01; -300 becomes FE 2C 01, since FE is -2 as a signed
// byte. Zero is a single 00 with no value bytes.
void PortableBinaryOArchive::SaveMagnitude(std::uint64_t magnitude, bool negative)
{
    if (magnitude == 0)
    {
        mOut.push_back('\0');
        return;
    }
    char bytes[8];
    int size = 0;
    while (magnitude != 0)
    {
        bytes[size++] = static_cast<char>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    mOut.push_back(static_cast<char>(negative ? -size : size));
    mOut.append(bytes, static_cast<size_t>(size));
}

void PortableBinaryOArchive::SaveInteger(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the smallest int64, whose magnitude 2^63 does
    // not fit a signed 64-bit value.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    SaveMagnitude(magnitude, negative);
}

void PortableBinaryOArchive::SaveUnsigned(std::uint64_t value)
{
    SaveMagnitude(value, false);
}

void PortableBinaryOArchive::SaveBytes(std::string_view bytes)
{
    mOut.append(bytes);
}

PortableBinaryIArchive::PortableBinaryIArchive(std::string_view data) : mData(data)
{
    const std::string_view expected(kArchiveSignature);
    const std::uint64_t signatureLength = LoadUnsigned(8);
    if (signatureLength != expected.size())
        throw ArchiveException(ArchiveException::kInvalidSignature);
    std::string signature(expected.size(), '\0');
    LoadBytes(signature.data(), signature.size());
    if (signature != expected)
        throw ArchiveException(ArchiveException::kInvalidSignature);
    const std::uint64_t version = LoadUnsigned(8);
    if (version > kArchiveLibraryVersion)
        throw ArchiveException(ArchiveException::kUnsupportedVersion);
    mLibraryVersion = static_cast<unsigned>(version);
    // Read last, so the header's own integers are decoded with mBigEndian still false; the flag
    // affects only what follows.
    mBigEndian = (NextByte() & kBigEndianFlag) != 0;
}

unsigned char PortableBinaryIArchive::NextByte()
{
    if (mPosition >= mData.size())
        throw ArchiveException(ArchiveException::kInputStreamError);
    return static_cast<unsigned char>(mData[mPosition++]);
}

void PortableBinaryIArchive::LoadBytes(char* out, size_t count)
{
    // Comparing with the bytes left avoids a sum that could wrap for a huge count. mPosition never
    // passes the end, so the subtraction cannot go below zero.
    if (count > mData.size() - mPosition)
        throw ArchiveException(ArchiveException::kInputStreamError);
    mData.copy(out, count, mPosition);
    mPosition += count;
}

std::uint64_t PortableBinaryIArchive::LoadMagnitude(unsigned width, bool& negative)
{
    const auto size = static_cast<signed char>(NextByte());
    negative = size < 0;
    // The size byte is widened before negation, so -128 becomes 128 and is then refused by the
    // width test.
    const int count = negative ? -static_cast<int>(size) : size;
    if (count == 0)
        return 0;
    // Also protects the buffer below, provided that callers pass a width of at most 8.
    if (count > static_cast<int>(width))
        throw ArchiveException(ArchiveException::kIntegerCannotBeRepresented);
    unsigned char bytes[8];
    for (int i = 0; i < count; ++i)
        bytes[i] = NextByte();
    std::uint64_t magnitude = 0;
    for (int i = 0; i < count; ++i)
    {
        // Picks the most significant byte first in either order: for little-endian 2C 01 it takes
        // 01, then 2C, giving 0x012C, which is 300.
        const unsigned char byte = mBigEndian ? bytes[i] : bytes[count - 1 - i];
        magnitude = (magnitude << 8) | byte;
    }
    return magnitude;
}

std::int64_t PortableBinaryIArchive::LoadInteger(unsigned width)
{
    bool negative = false;
    const std::uint64_t magnitude = LoadMagnitude(width, negative);
    // The negative side reaches one further: width 1 allows 127 for positive values and 128 as a
    // negative magnitude. The shift needs a width from 1 to 8.
    const std::uint64_t largest = (std::uint64_t(1) << (8 * width - 1)) - (negative ? 0 : 1);
    if (magnitude > largest)
        throw ArchiveException(ArchiveException::kIntegerCannotBeRepresented);
    return negative ? static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

std::uint64_t PortableBinaryIArchive::LoadUnsigned(unsigned width)
{
    bool negative = false;
    const std::uint64_t magnitude = LoadMagnitude(width, negative);
    // Only the sign needs checking here, because the byte count already limits the range: width 1
    // allows up to 255.
    if (negative)
        throw ArchiveException(ArchiveException::kIntegerCannotBeRepresented);
    return magnitude;
}

} // namespace Velmora::JuceVelmoraLib
