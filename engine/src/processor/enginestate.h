// The framing of the engine state blob: a float version, then the sections
// "MULTI", "UPPER" and "LOWER", each a stream of "achk" chunks ending with an
// "end " chunk and followed by a count of extension records.
#pragma once

#include "engine/src/kernel/kernelprogram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::Processor {

inline constexpr std::uint32_t kChunkMarker = 0x6163686B;
inline constexpr std::uint32_t kChunkInfo = 0x696E666F;
inline constexpr std::uint32_t kChunkMult = 0x6D756C74;
inline constexpr std::uint32_t kChunkCmul = 0x636D756C;
inline constexpr std::uint32_t kChunkProg = 0x70726F67;
inline constexpr std::uint32_t kChunkCach = 0x63616368;
inline constexpr std::uint32_t kChunkEnd = 0x656E6420;

inline constexpr const char* kStateSectionNames[3] = {"MULTI", "UPPER", "LOWER"};

struct StateChunk {
    std::uint32_t id = 0;
    const std::uint8_t* payload = nullptr;   // points into the parsed blob
    std::uint32_t length = 0;
};

struct StateSection {
    bool present = false;             // the section's name was read
    bool ended = false;               // its "end " chunk was read
    std::vector<StateChunk> chunks;   // complete chunks, without the closing "end " chunk
};

struct ParsedState {
    float version = 0.0f;
    StateSection sections[3];
};

enum class StateFraming {
    Complete,    // all three sections with their extension records
    Cut,         // ends early (the complete chunks before the end are listed)
    Malformed,   // wrong section name or chunk marker, or nothing complete at all
};

class StateWriter {
public:
    explicit StateWriter(std::vector<std::uint8_t>& out) : mOut(out) {}
    void U32(std::uint32_t v);
    void F32(float v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void String(const std::string& s);
    void Bytes(const void* data, std::size_t n);
    void Chunk(std::uint32_t id, const std::vector<std::uint8_t>& payload);

private:
    std::vector<std::uint8_t>& mOut;
};

// The payload of an "info" chunk: "version" and 2.
std::vector<std::uint8_t> InfoChunkPayload();

// Reads the framing of a blob without reading past its end. A cut blob keeps the
// chunks that lie whole inside it; a malformed one leaves out unchanged.
StateFraming ReadEngineStateFraming(const std::uint8_t* data, std::size_t size, ParsedState& out);
// True only for a complete blob.
bool ParseEngineState(const std::uint8_t* data, std::size_t size, ParsedState& out);

// Program-stream adapters over a chunk buffer and a chunk payload.
class VHPresetOutputStream final : public halcyonx::PresetOutputStream {
public:
    explicit VHPresetOutputStream(std::vector<std::uint8_t>& out) : mOut(out) {}
    void WriteU16(std::uint16_t word) override;
    int WriteBytes(const void* buffer, int count) override;

private:
    std::vector<std::uint8_t>& mOut;
};

class VHPresetInputStream final : public halcyonx::PresetInputStream {
public:
    VHPresetInputStream(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    int ReadU16(std::uint16_t& word) override;
    bool AtEnd() override { return mPos >= mSize; }
    int ReadBytes(void* buffer, int count) override;
    void Skip(int count) override;

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

} // namespace Velmora::Processor
