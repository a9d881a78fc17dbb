#pragma once

// The display rows the result list draws, copied from the controller's result rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct SBrowserRow
{
    std::string name;
    // Designer, type, instrument (or variation) or pack name, after the column types.
    std::string detail;
    bool multi = false;
    bool favourite = false;
    bool featured = false;
};

class ISRows
{
public:
    virtual ~ISRows() = default;
    virtual std::size_t size() const = 0;
    // The detail text when which is true, else the name; empty outside the rows.
    virtual std::string text(std::int32_t row, bool which) const = 0;
};

template <class Row>
class SRows : public ISRows
{
public:
    std::size_t size() const override { return mRows.size(); }
    std::string text(std::int32_t row, bool which) const override
    {
        if (row < 0 || static_cast<std::size_t>(row) >= mRows.size())
            return {};
        const Row& r = mRows[static_cast<std::size_t>(row)];
        return which ? r.detail : r.name;
    }

    std::vector<Row> mRows;
};

} // namespace Velmora::JuceVelmoraLib
