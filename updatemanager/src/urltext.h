#pragma once

#include <string>

namespace Velmora
{
// The URL as it may be logged: any user information ("user:pass@") removed.
std::string UrlForLog(const std::string& url);

// The text (an error message, say) with the URL's user information removed
// wherever it appears.
std::string HideUserInfo(std::string text, const std::string& url);

// Whether text begins with prefix, letter case ignored.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
} // namespace Velmora
