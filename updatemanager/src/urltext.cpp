#include "updatemanager/src/urltext.h"

#include <cctype>

namespace Velmora
{
namespace
{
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
} // namespace

std::string UrlForLog(const std::string& url)
{
    size_t start = 0;
    size_t at = 0;
    if (!FindUserInfo(url, start, at))
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

std::string HideUserInfo(std::string text, const std::string& url)
{
    size_t start = 0;
    size_t at = 0;
    if (!FindUserInfo(url, start, at) || at == start)
        return text;
    const std::string userInfo = url.substr(start, at - start);
    for (const std::string& secret : {userInfo + "@", userInfo})
    {
        for (size_t pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos))
            text.erase(pos, secret.size());
    }
    const size_t colon = userInfo.find(':');
    if (colon != std::string::npos && colon + 1 < userInfo.size())
    {
        const std::string password = userInfo.substr(colon + 1);
        for (size_t pos = text.find(password); pos != std::string::npos; pos = text.find(password, pos))
            text.erase(pos, password.size());
    }
    return text;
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
