#include "enginestate.h"

#include <cstdio>
#include <cstring>

namespace Velmora::Processor {

void StateWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        mOut.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void StateWriter::F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void StateWriter::String(const std::string& s) {
    Bytes(s.data(), s.size());
    mOut.push_back(0);
}

void StateWriter::Bytes(const void* data, std::size_t n) {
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

bool ReadSection(Reader& r, const char* name, StateSection& section) {
    std::string found;
    if (!r.String(found) || found != name)
        return false;
    for (;;) {
        std::uint32_t marker, id, length;
        if (!r.U32(marker))
            return false;
        if (marker != kChunkMarker) {
            std::printf("Chunk Reader : not a chunk %X != %X\n", marker, kChunkMarker);
            return false;
        }
        const std::uint8_t* payload = nullptr;
        if (!r.U32(id) || !r.U32(length) || !r.Take(length, payload))
            return false;
        if (id == kChunkEnd)
            break;
        section.chunks.push_back({id, payload, length});
    }
    std::uint32_t extensions;
    if (!r.U32(extensions))
        return false;
    for (std::uint32_t e = 0; e < extensions; ++e) {
        std::uint32_t any, k;
        std::string text;
        if (!r.U32(any) || !r.String(text) || !r.U32(k))
            return false;
        for (std::uint32_t i = 0; i < k; ++i)
            if (!r.String(text))
                return false;
    }
    return true;
}

} // namespace

bool ParseEngineState(const std::uint8_t* data, std::size_t size, ParsedState& out) {
    if (data == nullptr)
        return false;
    Reader r(data, size);
    ParsedState parsed;
    std::uint32_t versionBits;
    if (!r.U32(versionBits))
        return false;
    std::memcpy(&parsed.version, &versionBits, 4);
    for (int s = 0; s < 3; ++s)
        if (!ReadSection(r, kStateSectionNames[s], parsed.sections[s]))
            return false;
    out = std::move(parsed);
    return true;
}

} // namespace Velmora::Processor
