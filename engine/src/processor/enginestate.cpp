/*
 * Writes and reads the engine state's byte format, integers low byte first. StateWriter appends to
 * a vector its caller owns, and a chunk's payload is built in a vector of its own because the
 * length goes out ahead of the bytes. Reading runs the other way: Reader is a bounds-checked
 * cursor, ReadSection collects one section's chunks, and ReadEngineStateFraming joins the sections
 * in fixed order. Listed chunks point into the caller's blob, which must outlive the ParsedState.
 * The two preset streams do the same for 16-bit words and raw bytes.
 */
#include "enginestate.h"

#include <cstring>

namespace Velmora::Processor {

// Shifting makes the result independent of the machine's byte order: 0x6163686B goes out as 6B 68
// 63 61.
void StateWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        mOut.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void StateWriter::F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

// No length goes out: the reader searches for the closing zero, so a string holding a zero byte
// would read back short.
void StateWriter::String(const std::string& s) {
    Bytes(s.data(), s.size());
    mOut.push_back(0);
}

void StateWriter::Bytes(const void* data, std::size_t n) {
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (n == 0)
        return;
    const std::size_t at = mOut.size();
    mOut.resize(at + n);
    std::memcpy(mOut.data() + at, data, n);
}

void StateWriter::Chunk(std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    U32(kChunkMarker);
    U32(id);
    U32(static_cast<std::uint32_t>(payload.size()));
    Bytes(payload.data(), payload.size());
}

std::vector<std::uint8_t> InfoChunkPayload() {
    std::vector<std::uint8_t> payload;
    StateWriter w(payload);
    w.String("version");
    w.I32(2);
    return payload;
}

namespace {

// Keeps mPos <= mSize, so mSize - mPos cannot wrap. A failed read leaves the cursor where it was.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    bool U32(std::uint32_t& v) {
        if (mSize - mPos < 4)
            return false;
        v = static_cast<std::uint32_t>(mData[mPos]) | (static_cast<std::uint32_t>(mData[mPos + 1]) << 8) |
            (static_cast<std::uint32_t>(mData[mPos + 2]) << 16) | (static_cast<std::uint32_t>(mData[mPos + 3]) << 24);
        mPos += 4;
        return true;
    }
    bool String(std::string& s) {
        const void* end = std::memchr(mData + mPos, 0, mSize - mPos);
        if (end == nullptr)
            return false;
        const std::size_t n = static_cast<const std::uint8_t*>(end) - (mData + mPos);
        s.assign(reinterpret_cast<const char*>(mData + mPos), n);
        mPos += n + 1;
        return true;
    }
    bool Take(std::size_t n, const std::uint8_t*& p) {
        // Compared with what is left, not as mPos + n, which could overflow for a huge length.
        if (mSize - mPos < n)
            return false;
        p = mData + mPos;
        mPos += n;
        return true;
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// Ok, or the reason the section could not be read whole.
StateFraming ReadSection(Reader& r, const char* name, StateSection& section) {
    std::string found;
    if (!r.String(found))
        return StateFraming::Cut;
    if (found != name)
        return StateFraming::Malformed;
    section.present = true;
    for (;;) {
        std::uint32_t marker, id, length;
        if (!r.U32(marker))
            return StateFraming::Cut;
        if (marker != kChunkMarker)
            return StateFraming::Malformed;   // the caller reports the refusal
        const std::uint8_t* payload = nullptr;
        if (!r.U32(id) || !r.U32(length) || !r.Take(length, payload))
            return StateFraming::Cut;
        // The closing chunk's payload has been stepped over by now, and the chunk is not listed.
        if (id == kChunkEnd)
            break;
        section.chunks.push_back({id, payload, length});
    }
    section.ended = true;
    std::uint32_t extensions;
    if (!r.U32(extensions))
        return StateFraming::Cut;
    // The records are read just to move past them, so that the next section's name is found. An
    // oversized count ends as Cut when the bytes run out.
    for (std::uint32_t e = 0; e < extensions; ++e) {
        std::uint32_t any, k;
        std::string text;
        if (!r.U32(any) || !r.String(text) || !r.U32(k))
            return StateFraming::Cut;
        for (std::uint32_t i = 0; i < k; ++i)
            if (!r.String(text))
                return StateFraming::Cut;
    }
    return StateFraming::Complete;
}

} // namespace

StateFraming ReadEngineStateFraming(const std::uint8_t* data, std::size_t size, ParsedState& out) {
    if (data == nullptr)
        return StateFraming::Malformed;
    Reader r(data, size);
    ParsedState parsed;
    std::uint32_t versionBits;
    if (!r.U32(versionBits))
        return StateFraming::Malformed;
    std::memcpy(&parsed.version, &versionBits, 4);
    StateFraming result = StateFraming::Complete;
    // Stops at the first section that is not complete; the later ones keep present == false.
    for (int s = 0; s < 3 && result == StateFraming::Complete; ++s)
        result = ReadSection(r, kStateSectionNames[s], parsed.sections[s]);
    if (result == StateFraming::Malformed)
        return result;
    if (result == StateFraming::Cut) {
        // Usable only when at least one chunk lies whole inside the blob.
        bool any = false;
        // A section with nothing but its "end " chunk lists no chunks, yet counts as whole through
        // ended.
        for (const StateSection& s : parsed.sections)
            any = any || s.ended || !s.chunks.empty();
        if (!any)
            return StateFraming::Malformed;
    }
    out = std::move(parsed);
    return result;
}

bool ParseEngineState(const std::uint8_t* data, std::size_t size, ParsedState& out) {
    ParsedState parsed;
    // Parsed into a local, since a cut blob fills its target too and out must stay unchanged on
    // false.
    if (ReadEngineStateFraming(data, size, parsed) != StateFraming::Complete)
        return false;
    out = std::move(parsed);
    return true;
}

void VHPresetOutputStream::WriteU16(std::uint16_t word) {
    mOut.push_back(static_cast<std::uint8_t>(word & 0xFF));
    mOut.push_back(static_cast<std::uint8_t>(word >> 8));
}

int VHPresetOutputStream::WriteBytes(const void* buffer, int count) {
    if (count < 0 || (buffer == nullptr && count > 0))
        return -1;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    mOut.insert(mOut.end(), p, p + count);
    return 0;
}

int VHPresetInputStream::ReadU16(std::uint16_t& word) {
    // A short read moves to the end, so AtEnd turns true and a reading loop stops.
    if (mSize - mPos < 2) {
        mPos = mSize;
        return -1;
    }
    word = static_cast<std::uint16_t>(mData[mPos] | (mData[mPos + 1] << 8));
    mPos += 2;
    return 0;
}

int VHPresetInputStream::ReadBytes(void* buffer, int count) {
    // The sign is tested first: a negative count would become a huge size in the cast.
    if (count < 0 || mSize - mPos < static_cast<std::size_t>(count)) {
        mPos = mSize;
        return -1;
    }
    if (count > 0)
        std::memcpy(buffer, mData + mPos, static_cast<std::size_t>(count));
    mPos += static_cast<std::size_t>(count);
    return 0;
}

void VHPresetInputStream::Skip(int count) {
    if (count <= 0)
        return;
    mPos = mSize - mPos < static_cast<std::size_t>(count) ? mSize : mPos + static_cast<std::size_t>(count);
}

} // namespace Velmora::Processor
