#pragma once

// The system-exclusive messages of the hardware controllers: control values, LEDs and the
// two-line display, in protocol versions 1 and 2. Every data byte stays below 0x80.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::WrapperLib::HardwareMessages {

using ManufacturerId = std::array<std::uint8_t, 3>;

// "7D 00 00": three hexadecimal bytes separated by blanks, each below 0x80; false otherwise.
bool ParseManufacturerId(const std::string& text, ManufacturerId& out);
// The id the library was configured with (build setting HALX_MIDI_MANUFACTURER_ID).
ManufacturerId DefaultManufacturerId();

// Commands of the two protocol versions.
constexpr std::uint8_t kV1SetValue = 0x02;
constexpr std::uint8_t kV1SetLed = 0x08;
constexpr std::uint8_t kV2SetValue = 0x00;
constexpr std::uint8_t kV2SetLed = 0x10;
constexpr std::uint8_t kV2SetLedColor = 0x11;

// Largest item id that either protocol version can address in its one data byte.
constexpr std::uint32_t kMaxItemId = 0x7F;

constexpr std::size_t kDisplayLineSize = 16;

// F0 M1 M2 M3 02 command 03 item value F7; the caller keeps item and value at or below 0x7F
// (they are masked to 7 bits so that no status byte can appear inside the message).
std::array<std::uint8_t, 10> MakeV1Message(const ManufacturerId& id, std::uint8_t command, std::uint32_t item,
                                           std::uint32_t value);
// F0 M1 M2 M3 7F 42 02 00 command item value F7; the caller keeps item and value at or below 0x7F
// (they are masked to 7 bits so that no status byte can appear inside the message).
std::array<std::uint8_t, 12> MakeV2Message(const ManufacturerId& id, std::uint8_t command, std::uint32_t item,
                                           std::uint32_t value);

// The two display lines of a text: the first up to a line feed (at most 16 bytes), the second
// after it (or from byte 16 on), up to the next line feed, at most 16 bytes, padded with blanks.
void SplitDisplayText(const std::uint8_t* text, std::size_t size, std::string& line1, std::string& line2);
// The display message of a text; empty when both lines are empty.
std::vector<std::uint8_t> MakeDisplayMessage(const ManufacturerId& id, const std::uint8_t* text, std::size_t size);

// trunc(n x v) in single precision, clamped to 0..n-1 (0 for n of 0 or a value that is not a number).
std::int32_t ItemIndex(std::size_t count, float value);

// "f0 00 7d ... " : each byte as two lowercase hex digits and a blank.
std::string ToHex(const std::uint8_t* data, std::size_t size);

} // namespace Velmora::WrapperLib::HardwareMessages
