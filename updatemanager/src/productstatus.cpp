#include "updatemanager/src/productstatus.h"

#include <vector>

namespace Velmora::UpdateManager
{
std::string GetStatusName(int status)
{
    static const char* const kNames[] = {"unknown",
                                         "up-to-date",
                                         "update needed",
                                         "waiting for other downloads",
                                         "download in progress",
                                         "download paused",
                                         "download error",
                                         "installer available",
                                         "installer start",
                                         "install in progress",
                                         "install complete",
                                         "uninstaller start",
                                         "uninstall in progress",
                                         "uninstall complete",
                                         "latest update doesn't support this OS",
                                         "error"};
    const auto index = static_cast<unsigned>(status);
    if (index >= sizeof(kNames) / sizeof(kNames[0]))
        return "<error state unknown>";
    return kNames[index];
}

namespace
{
// One piece: optional sign, then digits only, 0 to 65535; a minus sign gives
// 65536 minus the value.
bool ParsePiece(const std::string& piece, uint64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
    {
        negative = piece[i] == '-';
        ++i;
    }
    if (i == piece.size())
        return false;
    uint64_t value = 0;
    for (; i < piece.size(); ++i)
    {
        const char c = piece[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 65535)
            return false;
    }
    out = negative && value != 0 ? 65536 - value : value;
    return true;
}
} // namespace

uint64_t ParseVersion(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (pieces.size() < 2)
        return 0;
    uint64_t number = 0;
    for (size_t k = 0; k < 4; ++k)
    {
        uint64_t part = 0;
        if (k < pieces.size() && !ParsePiece(pieces[k], part))
            return 0;
        number = (number << 16) | part;
    }
    return number;
}
} // namespace Velmora::UpdateManager
