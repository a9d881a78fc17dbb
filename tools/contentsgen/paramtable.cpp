#include "tools/contentsgen/paramtable.h"

namespace Velmora::ContentsGen {

namespace {

struct RawRow
{
    std::uint32_t id;
    const char* key;
    const char* display;
    const char* mapper;
    int object;
    int program;
    const char* arguments;
};

#define HALX_PARAM(id, key, display, mapper, object, program, arguments) \
    RawRow{id, key, display, #mapper, object, program, #arguments},

constexpr RawRow kRows[] = {
#include "engine/data/parametertable.inc"
};

#undef HALX_PARAM

} // namespace

const std::vector<TableRow>& GetParameterTable()
{
    static const std::vector<TableRow> rows = [] {
        std::vector<TableRow> result;
        result.reserve(sizeof kRows / sizeof kRows[0]);
        for (const RawRow& r : kRows)
            result.push_back(TableRow{r.id, r.key, r.display, r.mapper, r.object, r.program, r.arguments});
        return result;
    }();
    return rows;
}

} // namespace Velmora::ContentsGen
