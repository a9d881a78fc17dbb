/*
 * Builds complete WAV and AIFF files in memory as byte strings. PutLE and PutBE append integers in
 * the byte order of each container, little-endian for WAV and big-endian for AIFF. Wav computes
 * its sizes up front from the sample count, while Aiff builds the body first and takes the outer
 * size from it.
 */
#pragma once

// WAV and AIFF files of 16-bit samples, written byte by byte.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace SoundFixtures {

// bytes may be at most 4, since shifting a 32-bit value by 32 is undefined. 44100 (0xAC44) in 2
// bytes gives 44 AC.
inline void PutLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void PutBE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Interleaved 16-bit samples.
inline std::string Wav(const std::vector<std::int16_t>& samples, int channels, std::uint32_t rate)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // 36 = 4 for WAVE, 24 for the fmt chunk with its header and 8 for the data header.
    PutLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2); // PCM
    PutLE(out, static_cast<std::uint32_t>(channels), 2);
    PutLE(out, rate, 4);
    PutLE(out, rate * static_cast<std::uint32_t>(channels) * 2, 4);
    PutLE(out, static_cast<std::uint32_t>(channels) * 2, 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, dataBytes, 4);
    for (std::int16_t s : samples)
        PutLE(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// The sample rate as an 80-bit IEEE extended number.
inline void PutExtended(std::string& out, double value)
{
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent); // value = mantissa * 2^exponent, 0.5 <= m < 1
    // 48000 is 0.732421875 * 2^16, so the exponent field is 16 - 1 + 16383 = 16398 and the
    // mantissa starts with BB80. This format stores the leading one bit, so nothing is stripped.
    PutBE(out, static_cast<std::uint32_t>(exponent - 1 + 16383), 2);
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
    PutBE(out, static_cast<std::uint32_t>(bits >> 32), 4);
    PutBE(out, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu), 4);
}

inline std::string Aiff(const std::vector<std::int16_t>& samples, int channels, std::uint32_t rate)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    // channels must not be zero.
    const std::uint32_t frames = static_cast<std::uint32_t>(samples.size() / static_cast<std::size_t>(channels));
    std::string body = "AIFF";
    body += "COMM";
    // 18 = 2 for channels, 4 for frames, 2 for bit depth and 10 for the rate.
    PutBE(body, 18, 4);
    PutBE(body, static_cast<std::uint32_t>(channels), 2);
    PutBE(body, frames, 4);
    PutBE(body, 16, 2);
    PutExtended(body, rate);
    body += "SSND";
    PutBE(body, 8 + dataBytes, 4);
    PutBE(body, 0, 4); // offset
    PutBE(body, 0, 4); // block size
    for (std::int16_t s : samples)
        PutBE(body, static_cast<std::uint16_t>(s), 2);
    std::string out = "FORM";
    PutBE(out, static_cast<std::uint32_t>(body.size()), 4);
    return out + body;
}

} // namespace SoundFixtures
