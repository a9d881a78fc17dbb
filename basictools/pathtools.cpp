/*
 * Handles paths as plain text, with both separators accepted on every platform, and offers general
 * replace and split helpers. The module path and the known folders come from the Platform layer;
 * the other functions work on the string alone and do not ask the file system whether a path
 * exists.
 */
#include "basictools/pathtools.h"

#include "basictools/platform/module.h"

#include <cctype>
#include <cstdio>

namespace Velmora {

std::string GetModuleFullPath()
{
    std::string path = Platform::GetOwnModulePath();
    if (path.empty())
        std::fprintf(stderr, "dladdr returned %d\n", 0);
    UpperCaseDriveLetter(path);
    return path;
}

bool GetKnownFolderPath(KnownFolder folder, std::string& path)
{
    return Platform::GetKnownFolder(folder, path);
}

void UpperCaseDriveLetter(std::string& path)
{
    // A separator must follow the colon, so "c:" and "c:x" stay as they are. The cast to unsigned
    // char is needed because toupper is undefined for negative char values.
    if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2]))
        path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A path made of separators alone becomes empty, so "/" gives "".
std::string RemoveTrailingSeparators(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

// "/a/b/" gives "/a", because the trailing separator is dropped first. For "/a" the last separator
// is at position 0 and the result is empty, as it is for a bare name.
std::string GetFolderOfPath(const std::string& path)
{
    const std::string trimmed = RemoveTrailingSeparators(path);
    const size_t last = trimmed.find_last_of("/\\");
    if (last == std::string::npos)
        return {};
    return trimmed.substr(0, last);
}

std::string GetFileNameOfPath(const std::string& path)
{
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return path;
    const size_t last = path.find_last_of("/\\");
    // A dot in a folder name is no extension: "a.d/file" is returned whole.
    if (last != std::string::npos && dot < last)
        return path;
    return path.substr(0, dot);
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern would be found at pos again and again without moving forward, and the loop
    // would not end.
    if (from.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t pos = 0;
    while (true)
    {
        const size_t found = text.find(from, pos);
        if (found == std::string::npos)
            break;
        result.append(text, pos, found - pos);
        result += to;
        pos = found + from.size();
    }
    result.append(text, pos, std::string::npos);
    return result;
}

// Pieces are appended; what the vector already holds stays. An empty text adds nothing when whole
// is false, but one empty piece when it is true.
void SplitString(const std::string& text, const std::string& separators, bool whole,
                 std::vector<std::string>& pieces)
{
    if (!whole)
    {
        size_t pos = 0;
        while (pos < text.size())
        {
            const size_t start = text.find_first_not_of(separators, pos);
            if (start == std::string::npos)
                break;
            size_t end = text.find_first_of(separators, start);
            if (end == std::string::npos)
                end = text.size();
            pieces.push_back(text.substr(start, end - start));
            pos = end;
        }
        return;
    }
    if (separators.empty())
    {
        pieces.push_back(text);
        return;
    }
    // With "::" as separator, "::a::::b::" starts at 2 and gives "a", "", "b" and "". After a
    // final separator pos equals the size, which substr accepts and answers with an empty string.
    size_t pos = text.compare(0, separators.size(), separators) == 0 ? separators.size() : 0;
    while (true)
    {
        const size_t found = text.find(separators, pos);
        if (found == std::string::npos)
            break;
        pieces.push_back(text.substr(pos, found - pos));
        pos = found + separators.size();
    }
    pieces.push_back(text.substr(pos));
}

} // namespace Velmora
