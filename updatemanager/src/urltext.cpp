#include "updatemanager/src/urltext.h"

#include <cctype>
#include <vector>

namespace Velmora
{
namespace
{
const char* const kHidden = "***";

// Start and end (the '@' position) of the URL's user information, if any.
bool FindUserInfo(const std::string& url, size_t& start, size_t& at)
{
    const size_t schemeEnd = url.find("://");
    start = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    at = url.rfind('@', end == 0 ? 0 : end - 1);
    return at != std::string::npos && at >= start && at < end;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsSecretName(const std::string& name)
{
    // Percent-escapes in the name are not decoded: "pass%77ord" is not caught,
    // which no real parameter name needs.
    static const char* const kMarks[] = {"pass", "pwd", "secret", "token", "key",
                                         "sig", "auth", "cred", "session"};
    const std::string lower = Lower(name);
    for (const char* mark : kMarks)
    {
        if (lower.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

// Calls visit(valueStart, valueEnd) for each secret query value of the URL.
template <typename Visit>
void ForEachSecretValue(const std::string& url, Visit visit)
{
    const size_t query = url.find('?');
    if (query == std::string::npos)
        return;
    size_t end = url.find('#', query);
    if (end == std::string::npos)
        end = url.size();
    for (size_t pos = query + 1; pos < end;)
    {
        size_t next = url.find_first_of("&;", pos);
        if (next == std::string::npos || next > end)
            next = end;
        const size_t equals = url.find('=', pos);
        if (equals != std::string::npos && equals < next && IsSecretName(url.substr(pos, equals - pos)))
            visit(equals + 1, next);
        pos = next + 1;
    }
}

bool IsUrlEnd(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '"' || c == '\'' || c == '<' || c == '>' ||
           c == '`';
}

bool IsSchemeCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

void EraseAll(std::string& text, const std::string& secret)
{
    if (secret.empty())
        return;
    for (size_t pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos))
        text.erase(pos, secret.size());
}
} // namespace

std::string UrlForLog(const std::string& url)
{
    std::string shown = url;
    size_t start = 0;
    size_t at = 0;
    if (FindUserInfo(shown, start, at))
        shown = shown.substr(0, start) + shown.substr(at + 1);

    std::vector<std::pair<size_t, size_t>> values;
    ForEachSecretValue(shown, [&](size_t first, size_t last) { values.emplace_back(first, last); });
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        shown.replace(it->first, it->second - it->first, kHidden);
    return shown;
}

std::string HideUserInfo(std::string text, const std::string& url)
{
    // The secrets of the known URL, wherever the text repeats them.
    size_t start = 0;
    size_t at = 0;
    if (FindUserInfo(url, start, at) && at > start)
    {
        const std::string userInfo = url.substr(start, at - start);
        EraseAll(text, userInfo + "@");
        EraseAll(text, userInfo);
        const size_t colon = userInfo.find(':');
        if (colon != std::string::npos)
            EraseAll(text, userInfo.substr(colon + 1));
    }
    std::vector<std::string> secretValues;
    ForEachSecretValue(url, [&](size_t first, size_t last) { secretValues.push_back(url.substr(first, last - first)); });
    for (const std::string& value : secretValues)
    {
        if (value.size() < 3)
            continue; // too short to tell from ordinary text
        for (size_t pos = text.find(value); pos != std::string::npos; pos = text.find(value, pos + 3))
            text.replace(pos, value.size(), kHidden);
    }

    // Every URL quoted in the text.
    std::string out;
    size_t copied = 0;
    for (size_t mark = text.find("://"); mark != std::string::npos; mark = text.find("://", mark + 3))
    {
        size_t first = mark;
        while (first > copied && IsSchemeCharacter(text[first - 1]))
            --first;
        if (first == mark)
            continue;
        size_t last = mark + 3;
        while (last < text.size() && !IsUrlEnd(text[last]))
            ++last;
        out += text.substr(copied, first - copied);
        out += UrlForLog(text.substr(first, last - first));
        copied = last;
        mark = last > 3 ? last - 3 : last;
    }
    out += text.substr(copied);
    return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}
} // namespace Velmora
