#pragma once

// A drop zone for files and folders dragged from the desktop: it filters what it accepts (kind,
// count, a wildcard list or a regular expression on the whole path), shows another colour and
// text while a drag hovers, and reports the dropped paths through its signals "FileDropped",
// "FileDroppedVoid" and "MultipleFilesDropped".

#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <regex>
#include <string>

namespace Velmora::JuceVelmoraLib {

struct FileDropTargetAttributes
{
    bool mAcceptFile = true;
    bool mAcceptFolder = false;
    bool mAcceptMultiple = false;
    std::regex mPattern;
    bool mPatternInForce = false;
    juce::Colour mDragColour{0x00000000u};
    std::string mDragText;
};

class FileDropTarget : public SmartComponentOver, public juce::FileDragAndDropTarget
{
public:
    FileDropTarget(const std::string& name, FileDropTargetAttributes attributes);

    // Factory of "filedroptarget".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static FileDropTargetAttributes ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);
    // A semicolon-separated wildcard list as an ECMAScript alternation.
    static std::string WildcardToRegex(const std::string& wildcard);

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    const FileDropTargetAttributes& GetAttributes() const { return mAttributes; }
    bool IsHovered() const { return mHovered; }

private:
    void Restore();

    FileDropTargetAttributes mAttributes;
    // What the component showed when the drag entered.
    juce::Colour mSavedColour;
    std::string mSavedText;
    bool mHovered = false;
    DirovirarizOV::SignalString mFileDropped;
    DirovirarizOV::SignalVoid mFileDroppedVoid;
    DirovirarizOV::SignalString mMultipleFilesDropped;
};

} // namespace Velmora::JuceVelmoraLib
