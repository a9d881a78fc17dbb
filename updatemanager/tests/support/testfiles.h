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

// A PE image whose version resource tree fans out: three levels of `entries`
// entries each, all leading to the next level, type 16 last at the top. Its
// version (7.8.9.10) is readable along the first name and language when
// readable is set; otherwise that path ends in an empty directory.
std::string MakeFanOutPeImage(uint32_t entries, bool readable);

// A zip archive of stored entries (name, content); names are kept exactly as given.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries);
} // namespace Velmora::Test
