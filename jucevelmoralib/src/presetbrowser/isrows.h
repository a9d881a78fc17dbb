#pragma once

// The row source of a result list: how many rows there are and the text of each cell.
// Implemented by the owner of the rows; the list keeps a pointer that it does not own.

#include <string>

namespace Velmora::JuceVelmoraLib {

class ISRows
{
public:
    virtual int GetRowCount() const { return 0; }
    // Empty for a row outside 0..count - 1.
    virtual std::string GetCellText(int /*row*/, int /*column*/) const { return {}; }
    // The owner re-lays the list out after its rows changed.
    virtual void OnRowsChanged() = 0;

protected:
    // Never deleted through this interface.
    ~ISRows() = default;
};

} // namespace Velmora::JuceVelmoraLib
