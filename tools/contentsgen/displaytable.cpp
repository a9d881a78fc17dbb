#include "tools/contentsgen/displaytable.h"

#include "engine/src/parameters/unitcurves.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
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

struct NameRow
{
    const char* pattern;
    const char* name;
};

struct WordRow
{
    const char* from;
    const char* to;
};

// Each table below includes the file once with only its own kind of row expanded.
#define HALX_CONTEXT(...)
#define HALX_STEPS(...)
#define HALX_ITEMS(...)
#define HALX_CONTINUOUS(...)
#define HALX_CONTROL(...)
#define HALX_PROGRAM_NAME(...)
#define HALX_NAME(...)
#define HALX_WORD(...)

#undef HALX_CONTEXT
#define HALX_CONTEXT(pattern, selector, value) ContextRow{pattern, selector, value},
constexpr ContextRow kContexts[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_CONTEXT
#define HALX_CONTEXT(...)

#undef HALX_STEPS
#define HALX_STEPS(pattern, items) ItemsRow{pattern, items},
constexpr ItemsRow kSteps[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_STEPS
#define HALX_STEPS(...)

#undef HALX_ITEMS
#define HALX_ITEMS(pattern, items) ItemsRow{pattern, items},
constexpr ItemsRow kItems[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_ITEMS
#define HALX_ITEMS(...)

#undef HALX_CONTINUOUS
#define HALX_CONTINUOUS(pattern, curve, min, max, unit, precision) ContinuousRow{pattern, curve, min, max, unit, precision},
constexpr ContinuousRow kContinuous[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_CONTINUOUS
#define HALX_CONTINUOUS(...)

#undef HALX_CONTROL
#define HALX_CONTROL(name, display, items, defaultItem, defaultValue, attributes) \
    ControlRow{name, display, items, defaultItem, defaultValue, attributes},
constexpr ControlRow kControls[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_CONTROL
#define HALX_CONTROL(...)

#undef HALX_PROGRAM_NAME
#define HALX_PROGRAM_NAME(pattern, name) NameRow{pattern, name},
constexpr NameRow kProgramNames[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_PROGRAM_NAME
#define HALX_PROGRAM_NAME(...)

#undef HALX_NAME
#define HALX_NAME(pattern, name) NameRow{pattern, name},
constexpr NameRow kNames[] = {
#include "tools/contentsgen/displaytable.inc"
};
#undef HALX_NAME
#define HALX_NAME(...)

#undef HALX_WORD
#define HALX_WORD(from, to) WordRow{from, to},
constexpr WordRow kWords[] = {
#include "tools/contentsgen/displaytable.inc"
};

#undef HALX_CONTEXT
#undef HALX_STEPS
#undef HALX_ITEMS
#undef HALX_CONTINUOUS
#undef HALX_CONTROL
#undef HALX_PROGRAM_NAME
#undef HALX_NAME
#undef HALX_WORD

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

// A name row's text with $n (group n) and $wn (group n in words) put in.
std::string FormatName(const std::string& format, const std::smatch& m)
{
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == '$' && i + 1 < format.size())
        {
            const bool words = format[i + 1] == 'w' && i + 2 < format.size();
            const char digit = format[i + (words ? 2 : 1)];
            if (digit >= '1' && digit <= '9')
            {
                const std::string group = m[digit - '0'].str();
                out += words ? WordsOf(group) : group;
                i += words ? 2 : 1;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

template <std::size_t N>
std::optional<std::string> FindName(const NameRow (&rows)[N], const std::string& key)
{
    std::smatch m;
    if (const NameRow* row = FindRow(rows, key, &m))
        return FormatName(row->name, m);
    return std::nullopt;
}

} // namespace

std::string SplitWords(const std::string& key)
{
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i)
    {
        const char c = key[i];
        if (c == '_')
        {
            out += ' ';
            continue;
        }
        if (i > 0 && !out.empty() && out.back() != ' ')
        {
            const char p = key[i - 1];
            const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
            const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
            const bool pDigit = std::isdigit(static_cast<unsigned char>(p)) != 0;
            const bool pLower = std::islower(static_cast<unsigned char>(p)) != 0;
            if ((upper && (pLower || pDigit)) || (digit && !pDigit) || (!digit && pDigit))
                out += ' ';
        }
        out += c;
    }
    return out;
}

std::string WordsOf(const std::string& key)
{
    std::string text = SplitWords(key);
    for (const WordRow& word : kWords)
    {
        const std::string from = word.from, to = word.to;
        for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
            text.replace(pos, from.size(), to);
    }
    return text;
}

std::optional<std::string> FindProgramDisplayName(const std::string& keyWithoutProgram)
{
    return FindName(kProgramNames, keyWithoutProgram);
}

std::optional<std::string> FindDisplayName(const std::string& key) { return FindName(kNames, key); }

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

namespace {

// Shortest text that reads back as the same float.
std::string PointText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The display of an engine curve: its points as a shape between the smallest and the largest.
ContinuousDisplay PointsDisplay(const std::vector<float>& points, const ContinuousRow& row)
{
    const auto [low, high] = std::minmax_element(points.begin(), points.end());
    const float min = *low, max = *high;
    std::string curve = "Points(";
    for (std::size_t i = 0; i < points.size(); ++i)
        curve += (i > 0 ? "," : "") + PointText((points[i] - min) / (max - min));
    curve += ")";
    return ContinuousDisplay{curve, min, max, row.unit, row.precision};
}

// The engine's curves by the name a row gives them ("units:" + name).
std::optional<std::vector<float>> EngineCurve(const std::string& name)
{
    namespace u = halcyonx::units;
    const auto list = [](const auto& points) { return std::vector<float>(std::begin(points), std::end(points)); };
    if (name == "LowPassResonanceHz")
        return list(u::kLowPassResonanceHz);
    if (name == "HighPassCutoffHz")
        return list(u::kHighPassCutoffHz);
    if (name == "AttackMs")
        return list(u::kAttackMs);
    if (name == "DecayMs")
        return list(u::kDecayMs);
    if (name == "ReleaseMs")
        return list(u::kReleaseMs);
    if (name == "LfoRateHz")
        return list(u::kLfoRateHz);
    if (name == "LfoDelayMs")
        return list(u::kLfoDelayMs);
    if (name == "NebuloRateHz")
        return list(u::kNebuloRateHz);
    if (name == "GlideMs")
        return list(u::kGlideMs);
    if (name == "PortamentoMs")
        return list(u::kPortamentoMs);
    if (name == "FineTuneCents")
    {
        // The cents of the frequency ratio, close enough to a line that 33 points follow it
        // within a hundredth of a cent.
        std::vector<float> points;
        for (int i = 0; i <= 32; ++i)
            points.push_back(static_cast<float>(u::FineTuneCents(i / 32.0)));
        return points;
    }
    return std::nullopt;
}

} // namespace

std::optional<ContinuousDisplay> FindContinuousDisplay(const std::string& key)
{
    const ContinuousRow* row = FindRow(kContinuous, key);
    if (row == nullptr)
        return std::nullopt;
    const std::string curve = row->curve;
    if (curve.rfind("units:", 0) == 0)
    {
        const std::optional<std::vector<float>> points = EngineCurve(curve.substr(6));
        if (!points)
            throw std::runtime_error("the display table names an unknown engine curve " + curve);
        return PointsDisplay(*points, *row);
    }
    return ContinuousDisplay{row->curve, row->min, row->max, row->unit, row->precision};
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
