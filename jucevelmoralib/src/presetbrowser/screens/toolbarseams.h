#pragma once

// The parts of the preset screens that wait for a person: popup menus and file choosers. Both
// answer through a callback, as JUCE on Linux runs no modal loop; tests replace them with
// answers of their own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

struct PresetScreenSeams
{
    // The chosen item id, 0 when nothing was chosen.
    using MenuDone = std::function<void(int)>;
    // The chosen file's full path, "" when cancelled.
    using FileDone = std::function<void(const std::string&)>;

    struct FileRequest
    {
        bool save = false; // a save dialog that warns before overwriting; else open one file
        std::string title;
        std::string start; // folder or default file
        std::string filter;
    };

    // Shows the menu under the target (at the mouse without one).
    std::function<void(const juce::PopupMenu& menu, juce::Component* target, MenuDone done)> showMenu;
    // The holder keeps the system chooser alive while it is open.
    std::function<void(const FileRequest& request, std::unique_ptr<juce::FileChooser>& holder, FileDone done)>
        chooseFile;

    static PresetScreenSeams& Get();
    // JUCE's asynchronous menu and chooser.
    static PresetScreenSeams Defaults();
};

} // namespace Velmora::JuceVelmoraLib
