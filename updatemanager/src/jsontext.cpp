#include "updatemanager/src/jsontext.h"

#include <iterator>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

namespace Velmora
{
void ReadJson(std::istream& in, boost::property_tree::ptree& tree, const std::string& source)
{
    namespace pt = boost::property_tree;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw pt::json_parser_error("read error", source, 0);

    int depth = 0;
    unsigned long line = 1;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\n')
            ++line;
        if (inString)
        {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > kMaxJsonDepth)
                throw pt::json_parser_error("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels",
                                            source, line);
        }
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }

    std::istringstream parsed(text);
    pt::read_json(parsed, tree);
}
} // namespace Velmora
