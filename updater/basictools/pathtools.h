#pragma once

#include <string>

namespace Velmora
{
// Path texts accept both '/' and '\\' as separators and keep '/' as it is.
std::string StripTrailingSeparators(const std::string& path);
std::string GetParentFolder(const std::string& path);
std::string GetFileName(const std::string& path);
std::string RemoveExtension(const std::string& path);
std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement);
} // namespace Velmora
