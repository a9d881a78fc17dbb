#pragma once

// What the editor's root view needs of the MIDI learn dialog: opening it for a parameter beside
// the widget that shows it.

#include <cstdint>

namespace Velmora::JuceVelmoraLib {

class SmartComponent;

class IMidiAssignDialog
{
public:
    virtual ~IMidiAssignDialog() = default;
    // Shows the parameter's assignment; places and opens the dialog when the widget is enabled.
    // Never throws.
    virtual void OpenForParameter(std::int32_t paramId, SmartComponent* widget) = 0;
};

} // namespace Velmora::JuceVelmoraLib
