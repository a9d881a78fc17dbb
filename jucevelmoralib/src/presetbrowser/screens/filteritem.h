#pragma once

// One item of a filter column: an editable button that tells its listeners when editing
// begins or ends (a state change) and when a typed text is committed (a validated text).

#include "jucevelmoralib/src/presetbrowser/screens/editablebutton.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class FilterItem : public EditableButton
{
public:
    // Longest name typed into a stand-alone item.
    static constexpr int kMaxTextLength = 32;

    FilterItem(const std::string& name, bool editable);

    // Factory of "filteritem".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Forgets the "bg-image" entry.
    void ClearBackgroundImage();

    void mouseUp(const juce::MouseEvent& event) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void NotifyEditingChanged(bool wasEditing);
};

// The characters a typed filter name may hold.
const std::string& FilterNameCharacters();

} // namespace Velmora::JuceVelmoraLib
