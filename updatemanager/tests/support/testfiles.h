#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::Test
{
// MD5 of a text as 32 lowercase hexadecimal digits.
std::string Md5(const std::string& data);

// Writes an executable shell script.
void WriteScript(const std::string& path, const std::string& body);

// A PE image whose version resource holds the given file version parts
// (a.b.c.d); without a resource when withResource is false.
std::string MakePeImage(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool withResource = true);

// A zip archive of stored entries (name, content); names are kept exactly as given.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries);
} // namespace Velmora::Test
