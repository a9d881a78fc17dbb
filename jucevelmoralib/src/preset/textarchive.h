#pragma once

#include <cstdint>
#include <exception>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Library version written into every archive; readers accept this and older ones.
constexpr unsigned kArchiveLibraryVersion = 10;
// Signature that opens every archive.
extern const char* const kArchiveSignature;

// Error of the archive readers and writers.
class ArchiveException : public std::exception
{
public:
    enum Code
    {
        kInvalidSignature,           // "invalid signature"
        kUnsupportedVersion,         // "unsupported version"
        kInputStreamError,           // "input stream error"
        kOutputStreamError,          // "output stream error"
        kIntegerCannotBeRepresented, // "integer cannot be represented"
        kDamagedArchive              // "damaged archive: " + detail
    };

    explicit ArchiveException(Code code, const std::string& detail = {});
    Code GetCode() const { return mCode; }
    const char* what() const noexcept override { return mText.c_str(); }

private:
    Code mCode;
    std::string mText;
};

// Text archive writer: tokens separated by one blank, strings as length, blank, bytes; the
// header "22 serialization::archive 10" is written by the constructor and the final newline
// by Close. Numbers never depend on the process locale.
class TextOArchive
{
public:
    explicit TextOArchive(std::ostream& stream);

    void SaveInt(std::int64_t value);
    void SaveUInt(std::uint64_t value);
    void SaveBool(bool value) { SaveUInt(value ? 1 : 0); }
    // 8 significant digits, default notation.
    void SaveFloat(float value);
    void SaveString(std::string_view value);

    // Tracking flag and class version, written only on the first object of class T.
    template <class T>
    void SaveClassPreamble(unsigned version)
    {
        if (mSeenClasses.insert(std::type_index(typeid(T))).second)
        {
            SaveUInt(0);
            SaveUInt(version);
        }
    }

    // Element count, then the item version.
    void SaveCollectionHeader(std::uint64_t count, unsigned itemVersion);

    // Writes the final newline.
    void Close();

private:
    void WriteToken(std::string_view token);
    void WriteRaw(std::string_view bytes);
    void CheckStream();

    std::ostream& mStream;
    bool mFirstToken = true;
    std::set<std::type_index> mSeenClasses;
};

// Text archive reader over a stream buffer. Checks the header at construction. Lengths and
// counts are checked against the input that is left before anything is allocated for them.
class TextIArchive
{
public:
    explicit TextIArchive(std::istream& stream);

    unsigned GetLibraryVersion() const { return mLibraryVersion; }

    std::int64_t LoadInt(std::int64_t min, std::int64_t max);
    std::uint64_t LoadUInt(std::uint64_t max);
    std::int32_t LoadInt32() { return static_cast<std::int32_t>(LoadInt(INT32_MIN, INT32_MAX)); }
    std::uint64_t LoadUInt64() { return LoadUInt(UINT64_MAX); }
    std::uint8_t LoadUInt8() { return static_cast<std::uint8_t>(LoadUInt(UINT8_MAX)); }
    bool LoadBool();
    float LoadFloat();
    void LoadString(std::string& value);

    // The class version of T: read from the preamble on the first object of class T, then
    // remembered for every later object of that class.
    template <class T>
    unsigned LoadClassPreamble()
    {
        const std::type_index key(typeid(T));
        const auto found = mClassVersions.find(key);
        if (found != mClassVersions.end())
            return found->second;
        LoadUInt(1); // tracking flag
        const unsigned version = static_cast<unsigned>(LoadUInt(UINT32_MAX));
        mClassVersions.emplace(key, version);
        return version;
    }

    // Element count (bounded by the input left, each element taking at least
    // minBytesPerElement characters) and, from library version 4 on, the item version.
    std::uint64_t LoadCollectionHeader(std::uint64_t minBytesPerElement = 2);

private:
    int Peek();
    int Next();
    void SkipWhiteSpace();
    std::string ReadToken();
    void Consumed(std::uint64_t count);
    bool RemainingKnown() const { return mRemainingKnown; }

    std::streambuf* mBuffer;
    unsigned mLibraryVersion = 0;
    bool mRemainingKnown = false;
    std::uint64_t mRemaining = 0;
    std::unordered_map<std::type_index, unsigned> mClassVersions;
};

// Collections of strings and the two kinds of string-keyed maps (each with its preamble).
void SaveStringVector(TextOArchive& archive, const std::vector<std::string>& values);
void LoadStringVector(TextIArchive& archive, std::vector<std::string>& values);
void SaveStringMap(TextOArchive& archive, const std::map<std::string, std::string>& values);
void LoadStringMap(TextIArchive& archive, std::map<std::string, std::string>& values);
void SaveFloatMap(TextOArchive& archive, const std::map<std::string, float>& values);
void LoadFloatMap(TextIArchive& archive, std::map<std::string, float>& values);
// Vector of 32-bit integers: no preamble.
void SaveInt32Vector(TextOArchive& archive, const std::vector<std::int32_t>& values);
void LoadInt32Vector(TextIArchive& archive, std::vector<std::int32_t>& values);

} // namespace Velmora::JuceVelmoraLib
