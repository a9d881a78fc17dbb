#pragma once

#include "basictools/platform/knownfolders.h"

#include <string>
#include <vector>

namespace Velmora {

using Platform::KnownFolder;

// Full path of the library (or program) that contains this code; empty when unknown.
std::string GetModuleFullPath();

// A known folder of the user or the machine (see Platform::GetKnownFolder); false when unknown.
bool GetKnownFolderPath(KnownFolder folder, std::string& path);

// Upper-cases a drive letter ("c:/x" -> "C:/x").
void UpperCaseDriveLetter(std::string& path);

// Paths accept '/' and '\' as separators and are never rewritten.
// The part before the last separator, after trailing separators are removed; empty without one.
std::string GetFolderOfPath(const std::string& path);
// The text after the last separator (the whole path without one).
std::string GetFileNameOfPath(const std::string& path);
// The path without the text from its last '.' on, unless that '.' lies before the last separator.
std::string RemoveExtension(const std::string& path);
// Removes trailing '/' and '\' characters.
std::string RemoveTrailingSeparators(const std::string& path);
// True for '/' and '\'.
bool IsPathSeparator(char c);

// Replaces every occurrence of from, left to right; inserted text is not scanned again.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// whole = false: any character of separators ends a piece; empty pieces are dropped.
// whole = true: the separators string ends a piece; one separator at the very start is skipped;
// empty pieces between adjacent separators and at the end are kept.
void SplitString(const std::string& text, const std::string& separators, bool whole,
                 std::vector<std::string>& pieces);

} // namespace Velmora
