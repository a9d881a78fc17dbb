/*
 * Joins a range of strings with a separator, measuring the total length first so that the result
 * is allocated once. The range is walked twice, so its iterators must be multi-pass.
 */
#pragma once

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Velmora::stlutils {

// The strings of [first, last) joined with separator between them.
template <class Iterator>
std::string join(const std::string& separator, Iterator first, Iterator last)
{
    using Category = typename std::iterator_traits<Iterator>::iterator_category;
    // Only random-access iterators can be ordered, so a reversed range is detected for them alone;
    // for others, last must be reachable from first.
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag, Category>)
    {
        if (last < first)
            throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    }
    // An empty range must leave here, because count - 1 would wrap around at zero.
    if (first == last)
        return {};
    size_t length = 0;
    size_t count = 0;
    for (Iterator it = first; it != last; ++it, ++count)
        length += std::string_view(*it).size();
    // "a" and "bc" joined with ", " reserve 3 + 2 * 1 = 5 characters.
    length += separator.size() * (count - 1);
    std::string result;
    result.reserve(length);
    for (Iterator it = first; it != last; ++it)
    {
        if (it != first)
            result += separator;
        result += *it;
    }
    return result;
}

// Joined with a single space.
template <class Iterator>
std::string join(Iterator first, Iterator last)
{
    return join(std::string(" "), first, last);
}

} // namespace Velmora::stlutils
