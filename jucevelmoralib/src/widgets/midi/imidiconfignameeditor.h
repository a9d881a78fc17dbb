#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::JuceVelmoraLib {

// What the toolbar needs of the save popup's name editor. A component named "Save MidiConfig
// Name Editor" that implements it is used through it; any other is searched for the JUCE text
// editor it holds.
class IMidiConfigNameEditor
{
public:
    virtual ~IMidiConfigNameEditor() = default;
    virtual juce::TextEditor* GetNameTextEditor() = 0;
    // Switches to the look of a box being typed into.
    virtual void ShowEditingLook() {}
    virtual bool IsNameEditable() { return true; }
};

} // namespace Velmora::JuceVelmoraLib
