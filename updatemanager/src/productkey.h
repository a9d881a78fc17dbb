#pragma once

#include <string>
#include <tuple>

namespace Velmora::UpdateManager
{
// A product: its number (in decimal) or SKU, and its type ("soft", ...).
struct ProductKey
{
    std::string id;
    std::string type;

    friend bool operator<(const ProductKey& a, const ProductKey& b)
    {
        return std::tie(a.id, a.type) < std::tie(b.id, b.type);
    }
    friend bool operator==(const ProductKey& a, const ProductKey& b) { return a.id == b.id && a.type == b.type; }
    friend bool operator!=(const ProductKey& a, const ProductKey& b) { return !(a == b); }
};
} // namespace Velmora::UpdateManager
