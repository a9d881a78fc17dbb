#pragma once

// The engine parameter table (engine/data/parametertable.inc) as rows, compiled in from the
// current file.

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::ContentsGen {

struct TableRow
{
    std::uint32_t mId = 0;
    std::string mKey;
    std::string mDisplayName;
    std::string mMapperClass;
    int mObject = 0;
    int mProgram = 0;       // 1 or 2 for per-program rows, 0 for the multi
    std::string mArguments; // "(a, b, ...)" as written
};

const std::vector<TableRow>& GetParameterTable();

} // namespace Velmora::ContentsGen
