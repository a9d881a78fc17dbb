#pragma once

// The GUI's fonts by name: a typeface installed on the system, or a font file shipped under
// "fonts/" in the resource folders, loaded into memory once. One font per name is kept for the
// life of the library.

#include "basictools/csingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace Velmora::JuceVelmoraLib {

class AFont : public CSingleton<AFont>
{
    friend class CSingleton<AFont>;

public:
    // A copy of the font for the name. A system typeface name (exact) names the typeface;
    // any other name is a file below "fonts/" (resource folders first, then the folders of
    // the Debian font packages the product uses); a name found nowhere throws.
    juce::Font LoadFont(const std::string& name);

    const juce::StringArray& GetSystemTypefaceNames() const { return mSystemTypefaceNames; }

    // Where the bundled font files come from when the resources do not hold them.
    static const std::vector<std::string>& PackageFontFolders();

    // JUCE reads every font file of the system the first time any typeface is needed (tens of
    // milliseconds, more with many fonts installed). StartSystemScan does that read on a thread
    // of its own; until it ends, nothing else may ask JUCE for a typeface, so every such use
    // (the look and feel's typeface lookup, this class, JUCE's shut-down) calls
    // AwaitSystemScan first. Starting while a scan runs does nothing. The scan also chooses the
    // fallback families (AFontFallback): installed ones with the Chinese, Japanese and Korean
    // characters the GUI's fonts lack (preset names, imported or typed).
    static void StartSystemScan();
    static void AwaitSystemScan();

private:
    AFont();

    std::map<std::string, juce::Font> mFonts;
    juce::StringArray mSystemTypefaceNames;
};

} // namespace Velmora::JuceVelmoraLib
