// The framing of the engine state blob: a float version, then the sections
// "MULTI", "UPPER" and "LOWER", each a stream of "achk" chunks ending with an
// "end " chunk and followed by a count of extension records.
#pragma once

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
    std::vector<StateChunk> chunks;   // without the closing "end " chunk
};

struct ParsedState {
    float version = 0.0f;
    StateSection sections[3];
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

// Checks the whole framing before anything is applied; false for a blob that is
// cut short, carries a wrong section name or marker, or whose lengths run past its end.
bool ParseEngineState(const std::uint8_t* data, std::size_t size, ParsedState& out);

} // namespace Velmora::Processor
