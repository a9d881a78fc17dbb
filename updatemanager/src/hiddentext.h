#pragma once

#include <string>

namespace Poco::Velmora
{
// Texts kept in the program in an encoded form: "hx" followed by hexadecimal
// pairs. A malformed entry raises std::runtime_error("Bad string format").
std::string DecodeHiddenText(const std::string& stored);
std::string EncodeHiddenText(const std::string& text);
} // namespace Poco::Velmora
