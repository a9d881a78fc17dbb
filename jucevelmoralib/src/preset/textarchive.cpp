/*
 * Writes and reads a text archive of numbers and length-prefixed strings, with helpers for vectors
 * and maps on top. Values carry no names or type marks, so a reader has to make its Load calls in
 * the same order as the Save calls that wrote them. Both constructors handle the header, which
 * therefore comes before any value; on the writing side Close comes last. Failures are thrown as
 * ArchiveException. The reader works directly on the stream buffer and, where the input can be
 * measured, keeps count of the bytes left to judge lengths and counts.
 */
#include "jucevelmoralib/src/preset/textarchive.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

// The reader compares both length and bytes with this text, so changing it makes existing archives
// unreadable.
const char* const kArchiveSignature = "serialization::archive";

namespace {

// Longest number token we accept; anything longer is damage, not a number.
constexpr size_t kMaxTokenLength = 64;
// Strings are read in pieces of this size, so memory follows the input actually there.
constexpr size_t kStringChunk = 64 * 1024;

std::string CodeText(ArchiveException::Code code)
{
    switch (code)
    {
    case ArchiveException::kInvalidSignature:
        return "invalid signature";
    case ArchiveException::kUnsupportedVersion:
        return "unsupported version";
    case ArchiveException::kInputStreamError:
        return "input stream error";
    case ArchiveException::kOutputStreamError:
        return "output stream error";
    case ArchiveException::kIntegerCannotBeRepresented:
        return "integer cannot be represented";
    case ArchiveException::kDamagedArchive:
        return "damaged archive";
    }
    // Reached for a value outside the enumerators. The switch has no default, which lets compilers
    // warn when a new code lacks its text.
    return "archive error";
}

// Spelled out instead of using isspace, which depends on the locale. End of input matches none of
// these, so loops that skip blanks stop there.
bool IsSpace(int c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

ArchiveException::ArchiveException(Code code, const std::string& detail)
    : mCode(code), mText(CodeText(code))
{
    // The text is completed here because what() is noexcept and just returns a pointer into it.
    if (!detail.empty())
        mText += ": " + detail;
}

// ---------------------------------------------------------------------------------------------

TextOArchive::TextOArchive(std::ostream& stream) : mStream(stream)
{
    // Gives "22 serialization::archive", the length being a token of its own; the version then
    // follows after a blank.
    SaveString(kArchiveSignature);
    SaveUInt(kArchiveLibraryVersion);
}

void TextOArchive::CheckStream()
{
    if (mStream.fail())
        throw ArchiveException(ArchiveException::kOutputStreamError);
}

void TextOArchive::WriteRaw(std::string_view bytes)
{
    // Checked before the write so that nothing goes to a stream that has already failed, and after
    // it so that the error surfaces at the value that caused it.
    CheckStream();
    mStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    CheckStream();
}

void TextOArchive::WriteToken(std::string_view token)
{
    // The blank goes in front of every token but the first, so the archive neither starts with one
    // nor needs to know which token is last.
    if (!mFirstToken)
        WriteRaw(" ");
    mFirstToken = false;
    WriteRaw(token);
}

void TextOArchive::SaveInt(std::int64_t value)
{
    char text[32];
    // The longest 64-bit value takes 20 characters, sign included, so the buffer cannot run out
    // and the error code need not be tested. to_chars adds no terminator; the length comes from
    // the end pointer.
    const auto result = std::to_chars(text, text + sizeof(text), value);
    WriteToken(std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

void TextOArchive::SaveUInt(std::uint64_t value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    WriteToken(std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

void TextOArchive::SaveFloat(float value)
{
    char text[64];
    // General notation drops trailing zeros: 0.1f is written as 0.1, one third as 0.33333334.
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 8);
    WriteToken(std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

// "a b" becomes "3 a b". Since the length decides where a string ends, its bytes may include
// blanks and newlines. An empty string still gets its length and the blank after it.
void TextOArchive::SaveString(std::string_view value)
{
    SaveUInt(value.size());
    WriteRaw(" ");
    WriteRaw(value);
}

void TextOArchive::SaveCollectionHeader(std::uint64_t count, unsigned itemVersion)
{
    SaveUInt(count);
    SaveUInt(itemVersion);
}

void TextOArchive::Close()
{
    // The flush pushes out buffered data, so a failure that shows up only then is still reported
    // by the check after it.
    WriteRaw("\n");
    mStream.flush();
    CheckStream();
}

// ---------------------------------------------------------------------------------------------

TextIArchive::TextIArchive(std::istream& stream) : mBuffer(stream.rdbuf())
{
    if (mBuffer == nullptr)
        throw ArchiveException(ArchiveException::kInputStreamError);
    // Measures the input by seeking to its end and back. If the buffer cannot seek,
    // mRemainingKnown stays false and the checks against the bytes left are skipped.
    const auto here = mBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here != std::streampos(-1))
    {
        const auto end = mBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        // The count is trusted only if the position is back exactly where it was.
        if (end != std::streampos(-1) && mBuffer->pubseekpos(here, std::ios_base::in) == here && end >= here)
        {
            mRemainingKnown = true;
            mRemaining = static_cast<std::uint64_t>(end - here);
        }
    }

    // The signature's length is checked before anything is read for it.
    const std::uint64_t signatureLength = LoadUInt(UINT64_MAX);
    const std::string_view expected(kArchiveSignature);
    if (signatureLength != expected.size())
        throw ArchiveException(ArchiveException::kInvalidSignature);
    Next(); // the blank after the length
    std::string signature(expected.size(), '\0');
    for (char& c : signature)
    {
        const int read = Next();
        // Input that ends inside the signature is a stream error; complete but different bytes are
        // an invalid signature.
        if (read == std::char_traits<char>::eof())
            throw ArchiveException(ArchiveException::kInputStreamError);
        c = static_cast<char>(read);
    }
    if (signature != expected)
        throw ArchiveException(ArchiveException::kInvalidSignature);
    const std::uint64_t version = LoadUInt(UINT64_MAX);
    // Compared before narrowing: 4294967306 would be cut to 10 and pass as the current version.
    if (version > kArchiveLibraryVersion)
        throw ArchiveException(ArchiveException::kUnsupportedVersion);
    mLibraryVersion = static_cast<unsigned>(version);
}

int TextIArchive::Peek()
{
    return mBuffer->sgetc();
}

int TextIArchive::Next()
{
    const int c = mBuffer->sbumpc();
    // At end of input nothing was taken, so nothing is counted.
    if (c != std::char_traits<char>::eof())
        Consumed(1);
    return c;
}

void TextIArchive::Consumed(std::uint64_t count)
{
    // Stops at 0 rather than wrapping to a huge number, which would disable the checks that use
    // it.
    if (mRemainingKnown)
        mRemaining = count > mRemaining ? 0 : mRemaining - count;
}

void TextIArchive::SkipWhiteSpace()
{
    while (IsSpace(Peek()))
        Next();
}

// Leaves the character after the token unread. LoadString relies on this to take exactly one
// separator before the bytes of a string.
std::string TextIArchive::ReadToken()
{
    SkipWhiteSpace();
    std::string token;
    for (int c = Peek(); c != std::char_traits<char>::eof() && !IsSpace(c); c = Peek())
    {
        // Tested before adding, so 64 characters pass and the 65th throws.
        if (token.size() == kMaxTokenLength)
            throw ArchiveException(ArchiveException::kDamagedArchive, "number text too long");
        token.push_back(static_cast<char>(c));
        Next();
    }
    // White space was skipped already, so an empty token means the input has ended.
    if (token.empty())
        throw ArchiveException(ArchiveException::kInputStreamError);
    return token;
}

std::int64_t TextIArchive::LoadInt(std::int64_t min, std::int64_t max)
{
    const std::string token = ReadToken();
    std::int64_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // The end pointer must reach the end of the token, which refuses text such as "12x"; numbers
    // too large for 64 bits are reported through ec. Both limits are inclusive.
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value < min || value > max)
        throw ArchiveException(ArchiveException::kInputStreamError);
    return value;
}

std::uint64_t TextIArchive::LoadUInt(std::uint64_t max)
{
    const std::string token = ReadToken();
    std::uint64_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // A minus sign is refused too, since from_chars accepts none for unsigned types.
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value > max)
        throw ArchiveException(ArchiveException::kInputStreamError);
    return value;
}

bool TextIArchive::LoadBool()
{
    // Accepts 0 and 1; any other number throws instead of counting as true.
    return LoadUInt(1) != 0;
}

float TextIArchive::LoadFloat()
{
    const std::string token = ReadToken();
    float value = 0.0f;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // A number beyond the range of float, such as 1e50, also ends here as an error.
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
        throw ArchiveException(ArchiveException::kInputStreamError);
    return value;
}

void TextIArchive::LoadString(std::string& value)
{
    const std::uint64_t length = LoadUInt(UINT64_MAX);
    // Takes one character and no more, because further blanks belong to the string: "3  ab" yields
    // " ab".
    const bool separator = Next() != std::char_traits<char>::eof();
    // Handled before the separator test, so an empty string may be the very last thing in the
    // input.
    if (length == 0)
    {
        value.clear();
        return;
    }
    if (!separator || (mRemainingKnown && length > mRemaining))
        throw ArchiveException(ArchiveException::kDamagedArchive,
                               "a string of " + std::to_string(length) + " bytes runs past the end of the input");
    std::string text;
    std::uint64_t left = length;
    // A string of 150000 bytes is read as 65536, 65536 and 18928. When the input cannot be
    // measured, a false huge length thus fails at the first short piece, before memory for all of
    // it is requested.
    while (left > 0)
    {
        const size_t piece = static_cast<size_t>(std::min<std::uint64_t>(left, kStringChunk));
        const size_t start = text.size();
        text.resize(start + piece);
        const std::streamsize got = mBuffer->sgetn(text.data() + start, static_cast<std::streamsize>(piece));
        if (got > 0)
            Consumed(static_cast<std::uint64_t>(got));
        if (got != static_cast<std::streamsize>(piece))
            throw ArchiveException(ArchiveException::kDamagedArchive, "a string of " + std::to_string(length) +
                                                                          " bytes runs past the end of the input");
        left -= piece;
    }
    // Assigned at the end, so the caller's string keeps its old content if reading throws.
    value = std::move(text);
}

std::uint64_t TextIArchive::LoadCollectionHeader(std::uint64_t minBytesPerElement)
{
    const std::uint64_t count = LoadUInt(UINT64_MAX);
    // Archives up to library version 3 have no such number; reading it there would swallow the
    // first element.
    if (mLibraryVersion > 3)
        LoadUInt(UINT32_MAX); // item version: the element class's own preamble decides
    // Dividing avoids the overflow that count times size could cause. With 10 bytes left and 4 per
    // element, 10 / 4 = 2, so a count of 3 is refused.
    if (mRemainingKnown && minBytesPerElement > 0 && count > mRemaining / minBytesPerElement)
        throw ArchiveException(ArchiveException::kDamagedArchive,
                               "a collection of " + std::to_string(count) + " elements exceeds the input");
    return count;
}

// ---------------------------------------------------------------------------------------------

namespace {
using FloatEntry = std::pair<const std::string, float>;
using StringEntry = std::pair<const std::string, std::string>;
} // namespace

// As the first such vector in an archive, {"a", "bc"} is written as "0 0 2 0 1 a 2 bc": preamble,
// count, item version, strings. Later ones leave out the preamble.
void SaveStringVector(TextOArchive& archive, const std::vector<std::string>& values)
{
    archive.SaveClassPreamble<std::vector<std::string>>(0);
    archive.SaveCollectionHeader(values.size(), 0);
    for (const std::string& value : values)
        archive.SaveString(value);
}

// The vector is emptied first and filled as elements arrive, so after an exception it holds the
// elements read so far.
void LoadStringVector(TextIArchive& archive, std::vector<std::string>& values)
{
    values.clear();
    archive.LoadClassPreamble<std::vector<std::string>>();
    const std::uint64_t count = archive.LoadCollectionHeader();
    for (std::uint64_t i = 0; i < count; ++i)
    {
        std::string value;
        archive.LoadString(value);
        values.push_back(std::move(value));
    }
}

void SaveStringMap(TextOArchive& archive, const std::map<std::string, std::string>& values)
{
    archive.SaveClassPreamble<std::map<std::string, std::string>>(0);
    archive.SaveCollectionHeader(values.size(), 0);
    for (const auto& [key, value] : values)
    {
        // Called for every entry but written for the first one in the archive. It sits inside the
        // loop because an empty map writes no entry preamble, and the loader mirrors that.
        archive.SaveClassPreamble<StringEntry>(0);
        archive.SaveString(key);
        archive.SaveString(value);
    }
}

void LoadStringMap(TextIArchive& archive, std::map<std::string, std::string>& values)
{
    values.clear();
    archive.LoadClassPreamble<std::map<std::string, std::string>>();
    // Every entry needs at least two values of a blank and a digit each, hence 4 bytes.
    const std::uint64_t count = archive.LoadCollectionHeader(4);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        archive.LoadClassPreamble<StringEntry>();
        std::string key;
        std::string value;
        archive.LoadString(key);
        archive.LoadString(value);
        // If a key occurs twice in the input, the later value wins.
        values.insert_or_assign(std::move(key), std::move(value));
    }
}

void SaveFloatMap(TextOArchive& archive, const std::map<std::string, float>& values)
{
    archive.SaveClassPreamble<std::map<std::string, float>>(0);
    archive.SaveCollectionHeader(values.size(), 0);
    // A map iterates in key order, so equal contents give equal text.
    for (const auto& [key, value] : values)
    {
        archive.SaveClassPreamble<FloatEntry>(0);
        archive.SaveString(key);
        archive.SaveFloat(value);
    }
}

void LoadFloatMap(TextIArchive& archive, std::map<std::string, float>& values)
{
    values.clear();
    archive.LoadClassPreamble<std::map<std::string, float>>();
    // Same lower bound as for string maps: a key length and a number, each with a blank before it.
    const std::uint64_t count = archive.LoadCollectionHeader(4);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        archive.LoadClassPreamble<FloatEntry>();
        std::string key;
        archive.LoadString(key);
        const float value = archive.LoadFloat();
        values.insert_or_assign(std::move(key), value);
    }
}

// {5, -1} is written as "2 0 5 -1". LoadInt32Vector expects no preamble either, so the two must
// change together.
void SaveInt32Vector(TextOArchive& archive, const std::vector<std::int32_t>& values)
{
    archive.SaveCollectionHeader(values.size(), 0);
    for (std::int32_t value : values)
        archive.SaveInt(value);
}

void LoadInt32Vector(TextIArchive& archive, std::vector<std::int32_t>& values)
{
    values.clear();
    const std::uint64_t count = archive.LoadCollectionHeader();
    // LoadInt32 throws for a number outside 32 bits instead of cutting it.
    for (std::uint64_t i = 0; i < count; ++i)
        values.push_back(archive.LoadInt32());
}

} // namespace Velmora::JuceVelmoraLib
