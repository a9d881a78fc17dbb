#include "tools/contentsgen/displaytable.h"

#include <regex>
#include <stdexcept>

namespace Velmora::ContentsGen {

namespace {

struct ContextRow
{
    const char* pattern;
    const char* selector;
    float value;
};

struct ItemsRow
{
    const char* pattern;
    const char* items;
};

struct ContinuousRow
{
    const char* pattern;
    const char* curve;
    float min;
    float max;
    const char* unit;
    int precision;
};

struct ControlRow
{
    const char* name;
    const char* display;
    const char* items;
    int defaultItem;
    float defaultValue;
    const char* attributes;
};

#define HALX_CONTEXT(pattern, selector, value)
#define HALX_STEPS(pattern, items)
#define HALX_ITEMS(pattern, items)
#define HALX_CONTINUOUS(pattern, curve, min, max, unit, precision)
#define HALX_CONTROL(name, display, items, defaultItem, defaultValue, attributes)

#undef HALX_CONTEXT
#define HALX_CONTEXT(pattern, selector, value) ContextRow{pattern, selector, value},
constexpr ContextRow kContexts[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_CONTEXT
#define HALX_CONTEXT(pattern, selector, value)

#undef HALX_STEPS
#define HALX_STEPS(pattern, items) ItemsRow{pattern, items},
constexpr ItemsRow kSteps[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_STEPS
#define HALX_STEPS(pattern, items)

#undef HALX_ITEMS
#define HALX_ITEMS(pattern, items) ItemsRow{pattern, items},
constexpr ItemsRow kItems[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_ITEMS
#define HALX_ITEMS(pattern, items)

#undef HALX_CONTINUOUS
#define HALX_CONTINUOUS(pattern, curve, min, max, unit, precision) ContinuousRow{pattern, curve, min, max, unit, precision},
constexpr ContinuousRow kContinuous[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_CONTINUOUS
#define HALX_CONTINUOUS(pattern, curve, min, max, unit, precision)

#undef HALX_CONTROL
#define HALX_CONTROL(name, display, items, defaultItem, defaultValue, attributes) \
    ControlRow{name, display, items, defaultItem, defaultValue, attributes},
constexpr ControlRow kControls[] = {
#include "tools/contentsgen/displaytable.inc"
};

#undef HALX_CONTEXT
#undef HALX_STEPS
#undef HALX_ITEMS
#undef HALX_CONTINUOUS
#undef HALX_CONTROL

// The compiled patterns of a row kind, in row order.
template <class Row, std::size_t N>
const std::vector<std::regex>& Patterns(const Row (&rows)[N])
{
    static const std::vector<std::regex> patterns = [&] {
        std::vector<std::regex> result;
        result.reserve(N);
        for (const Row& row : rows)
            result.emplace_back(row.pattern);
        return result;
    }();
    return patterns;
}

template <class Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], const std::string& key, std::smatch* match = nullptr)
{
    const auto& patterns = Patterns(rows);
    std::smatch m;
    for (std::size_t i = 0; i < N; ++i)
        if (std::regex_match(key, m, patterns[i]))
        {
            if (match != nullptr)
                *match = m;
            return &rows[i];
        }
    return nullptr;
}

// "{a..b}" inside one entry: the entry once for each number from a to b.
void ExpandEntry(const std::string& entry, std::vector<std::string>& out)
{
    const std::size_t open = entry.find('{');
    if (open == std::string::npos)
    {
        out.push_back(entry);
        return;
    }
    const std::size_t dots = entry.find("..", open);
    const std::size_t close = entry.find('}', open);
    if (dots == std::string::npos || close == std::string::npos || dots > close)
        throw std::runtime_error("malformed item range in '" + entry + "'");
    const int from = std::stoi(entry.substr(open + 1, dots - open - 1));
    const int to = std::stoi(entry.substr(dots + 2, close - dots - 2));
    const int step = from <= to ? 1 : -1;
    for (int n = from;; n += step)
    {
        out.push_back(entry.substr(0, open) + std::to_string(n) + entry.substr(close + 1));
        if (n == to)
            break;
    }
}

} // namespace

std::vector<ControlItem> ExpandItems(const std::string& list)
{
    std::vector<ControlItem> items;
    if (list.empty())
        return items;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t bar = list.find('|', start);
        std::string entry = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::optional<int> value;
        if (const std::size_t eq = entry.rfind('='); eq != std::string::npos)
        {
            value = std::stoi(entry.substr(eq + 1));
            entry.resize(eq);
        }
        std::vector<std::string> texts;
        ExpandEntry(entry, texts);
        if (value && texts.size() != 1)
            throw std::runtime_error("an engine value names one item only: '" + entry + "'");
        for (std::string& text : texts)
            items.push_back(ControlItem{std::move(text), value});
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return items;
}

std::vector<std::string> ExpandItemTexts(const std::string& list)
{
    std::vector<std::string> texts;
    for (ControlItem& item : ExpandItems(list))
        texts.push_back(std::move(item.mText));
    return texts;
}

std::optional<ProbeContext> FindProbeContext(const std::string& key)
{
    std::smatch m;
    const ContextRow* row = FindRow(kContexts, key, &m);
    if (row == nullptr)
        return std::nullopt;
    return ProbeContext{m.format(row->selector), row->value};
}

std::optional<std::vector<std::string>> FindDeclaredSteps(const std::string& key)
{
    if (const ItemsRow* row = FindRow(kSteps, key))
        return ExpandItemTexts(row->items);
    return std::nullopt;
}

std::optional<std::vector<std::string>> FindItemNames(const std::string& key)
{
    if (const ItemsRow* row = FindRow(kItems, key))
        return ExpandItemTexts(row->items);
    return std::nullopt;
}

std::optional<ContinuousDisplay> FindContinuousDisplay(const std::string& key)
{
    if (const ContinuousRow* row = FindRow(kContinuous, key))
        return ContinuousDisplay{row->curve, row->min, row->max, row->unit, row->precision};
    return std::nullopt;
}

const std::vector<ControlParam>& ControlParams()
{
    static const std::vector<ControlParam> params = [] {
        std::vector<ControlParam> result;
        for (const ControlRow& row : kControls)
            result.push_back(ControlParam{row.name, row.display, ExpandItems(row.items), row.defaultItem,
                                          row.defaultValue, row.attributes});
        return result;
    }();
    return params;
}

} // namespace Velmora::ContentsGen
