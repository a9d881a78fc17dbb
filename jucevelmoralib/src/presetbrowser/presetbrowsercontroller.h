#pragma once

// The preset browser controller as the parameter model uses it: its multi mode and the
// selection of a part from a hardware button.

#include <string>

namespace Velmora::JuceVelmoraLib {

class PresetBrowserController
{
public:
    virtual ~PresetBrowserController() = default;

    // 0 off; 1 or 2 name the part of a multi being filled.
    virtual void SetMultiMode(int mode) { mMultiMode = mode; }
    int GetMultiMode() const { return mMultiMode; }

    // Selects part 0..2 from a hardware button; the display text of the part goes to text.
    virtual bool SelectPartFromHardware(int part, std::string& text) = 0;

protected:
    int mMultiMode = 0;
};

} // namespace Velmora::JuceVelmoraLib
