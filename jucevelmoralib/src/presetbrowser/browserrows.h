#pragma once

// The display rows the result list draws, copied from the controller's result rows.

#include "jucevelmoralib/src/presetbrowser/isrows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Column 0 is the name, column 1 the detail.
template <class Row>
class SRows final : public ISRows
{
public:
    int GetRowCount() const override { return static_cast<int>(mRows.size()); }
    // Empty outside the rows and the two columns.
    std::string GetCellText(int row, int column) const override
    {
        if (row < 0 || static_cast<std::size_t>(row) >= mRows.size() || column < 0 || column > 1)
            return {};
        const Row& r = mRows[static_cast<std::size_t>(row)];
        return column == 1 ? r.detail : r.name;
    }
    // Runs the list owner's re-layout, when one is set.
    void OnRowsChanged() override
    {
        if (mOnRowsChanged)
            mOnRowsChanged();
    }

    std::vector<Row> mRows;
    std::function<void()> mOnRowsChanged;
};

} // namespace Velmora::JuceVelmoraLib
