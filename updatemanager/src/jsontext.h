#pragma once

#include <istream>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace Velmora
{
// Deepest nesting of objects and arrays that a JSON text of the updater may have.
constexpr int kMaxJsonDepth = 64;

// Reads a JSON text into a property tree like boost's read_json, but first
// measures its nesting without recursion: deeper than kMaxJsonDepth raises a
// json_parser_error ("nesting deeper than 64 levels") before the parser,
// whose recursion could exhaust the stack, sees the text.
void ReadJson(std::istream& in, boost::property_tree::ptree& tree, const std::string& source = {});
} // namespace Velmora
