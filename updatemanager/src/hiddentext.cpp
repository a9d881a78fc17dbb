#include "updatemanager/src/hiddentext.h"

#include <stdexcept>

namespace Poco::Velmora
{
namespace
{
constexpr unsigned char kKey = 0x5A;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

unsigned char Mask(size_t index)
{
    return static_cast<unsigned char>(kKey ^ ((index * 7) & 0xFF));
}
} // namespace

std::string DecodeHiddenText(const std::string& stored)
{
    if (stored.size() < 2 || stored.compare(0, 2, "hx") != 0 || (stored.size() % 2) != 0)
        throw std::runtime_error("Bad string format");
    std::string text;
    text.reserve((stored.size() - 2) / 2);
    for (size_t i = 2, k = 0; i < stored.size(); i += 2, ++k)
    {
        const int high = HexValue(stored[i]);
        const int low = HexValue(stored[i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error("Bad string format");
        text.push_back(static_cast<char>(static_cast<unsigned char>(high * 16 + low) ^ Mask(k)));
    }
    return text;
}

std::string EncodeHiddenText(const std::string& text)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string stored = "hx";
    for (size_t k = 0; k < text.size(); ++k)
    {
        const unsigned char b = static_cast<unsigned char>(text[k]) ^ Mask(k);
        stored.push_back(kDigits[b >> 4]);
        stored.push_back(kDigits[b & 0x0F]);
    }
    return stored;
}
} // namespace Poco::Velmora
