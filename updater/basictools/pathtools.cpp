#include "updater/basictools/pathtools.h"

namespace Velmora
{
namespace
{
constexpr const char* kSeparators = "/\\";
}

std::string StripTrailingSeparators(const std::string& path)
{
    const size_t last = path.find_last_not_of(kSeparators);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string GetParentFolder(const std::string& path)
{
    const std::string p = StripTrailingSeparators(path);
    const size_t sep = p.find_last_of(kSeparators);
    return sep == std::string::npos ? std::string() : p.substr(0, sep);
}

std::string GetFileName(const std::string& path)
{
    const size_t sep = path.find_last_of(kSeparators);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t sep = path.find_last_of(kSeparators);
    if (sep != std::string::npos && dot < sep)
        return path;
    return path.substr(0, dot);
}

std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos)
    {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return text;
}
} // namespace Velmora
