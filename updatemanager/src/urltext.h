#pragma once

#include <string>

namespace Velmora
{
// The one form in which a URL reaches a log line: its user information
// ("user:pass@") left out and the value of every query parameter whose name
// marks a secret (token, key, password, signature ...) replaced by "***".
std::string UrlForLog(const std::string& url);

// A text that may quote URLs (an error message, a response head): every URL in
// it in the form of UrlForLog, and the secrets of `url` (its user information,
// password and secret query values) removed wherever they appear.
std::string HideUserInfo(std::string text, const std::string& url = {});

// Whether text begins with prefix, letter case ignored.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
} // namespace Velmora
