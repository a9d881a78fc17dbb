/*
 * Builds the byte sequences for values, LEDs and the display, and parses the manufacturer id that
 * goes into each of them. Bytes of 0x80 and above are status bytes in MIDI, so commands, items,
 * values and text are masked to 7 bits. The id bytes are inserted as given; ParseManufacturerId is
 * where their range is checked.
 */
#include "wrapperlib/src/midi/hardwaremessages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#ifndef HALX_MIDI_MANUFACTURER_ID
#define HALX_MIDI_MANUFACTURER_ID "7D 00 00"
#endif

namespace Velmora::WrapperLib::HardwareMessages {

bool ParseManufacturerId(const std::string& text, ManufacturerId& out)
{
    // The result is collected in a local id, so out stays unchanged on failure.
    std::istringstream stream(text);
    ManufacturerId id{};
    for (std::uint8_t& byte : id)
    {
        std::string part;
        if (!(stream >> part) || part.empty() || part.size() > 2)
            return false;
        char* end = nullptr;
        const unsigned long value = std::strtoul(part.c_str(), &end, 16);
        // The whole token must be consumed, so "7G" fails, and "80" fails on its value.
        if (end == nullptr || *end != '\0' || value > 0x7F)
            return false;
        byte = static_cast<std::uint8_t>(value);
    }
    std::string rest;
    // A fourth token makes the text invalid; trailing blanks do not.
    if (stream >> rest)
        return false;
    out = id;
    return true;
}

ManufacturerId DefaultManufacturerId()
{
    // These bytes remain when the configured text does not parse, which is why the return value
    // can be ignored.
    ManufacturerId id{0x7D, 0x00, 0x00};
    ParseManufacturerId(HALX_MIDI_MANUFACTURER_ID, id);
    return id;
}

std::array<std::uint8_t, 10> MakeV1Message(const ManufacturerId& id, std::uint8_t command, std::uint32_t item,
                                           std::uint32_t value)
{
    return {0xF0, id[0], id[1], id[2], 0x02, static_cast<std::uint8_t>(command & 0x7F), 0x03,
            static_cast<std::uint8_t>(item & 0x7F), static_cast<std::uint8_t>(value & 0x7F), 0xF7};
}

std::array<std::uint8_t, 12> MakeV2Message(const ManufacturerId& id, std::uint8_t command, std::uint32_t item,
                                           std::uint32_t value)
{
    return {0xF0, id[0], id[1], id[2], 0x7F, 0x42, 0x02, 0x00, static_cast<std::uint8_t>(command & 0x7F),
            static_cast<std::uint8_t>(item & 0x7F), static_cast<std::uint8_t>(value & 0x7F), 0xF7};
}

namespace {

// The two lines without the padding of the second.
void SplitRaw(const std::uint8_t* text, std::size_t size, std::string& line1, std::string& line2)
{
    line1.clear();
    line2.clear();
    std::size_t pos = 0;
    while (pos < size && text[pos] != '\n' && line1.size() < kDisplayLineSize)
        line1.push_back(static_cast<char>(text[pos++]));
    // The line feed is skipped even after a full first line, so 16 characters followed by a line
    // feed do not produce an empty second line. Without a line feed, a text of 20 characters
    // splits into 16 and 4.
    if (pos < size && text[pos] == '\n')
        ++pos;
    while (pos < size && text[pos] != '\n' && line2.size() < kDisplayLineSize)
        line2.push_back(static_cast<char>(text[pos++]));
}

} // namespace

void SplitDisplayText(const std::uint8_t* text, std::size_t size, std::string& line1, std::string& line2)
{
    SplitRaw(text, size, line1, line2);
    line2.resize(kDisplayLineSize, ' ');
}

std::vector<std::uint8_t> MakeDisplayMessage(const ManufacturerId& id, const std::uint8_t* text, std::size_t size)
{
    std::string line1;
    std::string line2;
    // The unpadded split is needed for the emptiness test, since a padded second line is never
    // empty.
    SplitRaw(text, size, line1, line2);
    if (line1.empty() && line2.empty())
        return {};
    line2.resize(kDisplayLineSize, ' ');
    std::vector<std::uint8_t> message = {0xF0, id[0], id[1], id[2], 0x7F, 0x42, 0x04, 0x00, 0x60, 0x01};
    const auto appendLine = [&message](const std::string& line) {
        for (const char ch : line)
        {
            const auto byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) & 0x7F);
            // A zero byte closes a line in the message, so a character that masks to zero, such as
            // 0x80, must end the line early rather than be sent as text.
            if (byte == 0)
                break;
            message.push_back(byte);
        }
    };
    appendLine(line1);
    message.push_back(0x00);
    // The second line is introduced by 0x02, as the first is by the 0x01 that ends the header.
    message.push_back(0x02);
    appendLine(line2);
    message.push_back(0x00);
    message.push_back(0xF7);
    return message;
}

std::int32_t ItemIndex(std::size_t count, float value)
{
    if (count == 0 || !std::isfinite(value))
        return 0;
    // For 4 items, 0.5 gives index 2, and 1.0 gives 4, which is limited to 3. Testing the limits
    // before the cast keeps large values from overflowing the integer.
    const float scaled = static_cast<float>(count) * value;
    if (scaled <= 0.0f)
        return 0;
    if (scaled >= static_cast<float>(count))
        return static_cast<std::int32_t>(count - 1);
    return std::min(static_cast<std::int32_t>(scaled), static_cast<std::int32_t>(count - 1));
}

std::string ToHex(const std::uint8_t* data, std::size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // Each byte takes three characters, so the text ends with a blank.
    text.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i)
    {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
        text.push_back(' ');
    }
    return text;
}

} // namespace Velmora::WrapperLib::HardwareMessages
