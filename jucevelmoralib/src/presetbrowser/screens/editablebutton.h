#pragma once

// A toggle button whose label is edited in place: a click (when editable) opens a text box
// over the label, Return writes the text into the button. It can be dragged onto drop
// targets, shortens long labels for display while keeping the whole text, and shows up to
// two action buttons and a flashing extra text on its right while the pointer is over it.

#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class ComponentFlasher;
class TextBox;

namespace DirovirarizOV {
struct UIBuilderContext;
}

// The text shown for a label limited to maxLength characters: unchanged when it fits (or
// without a limit), else never longer than maxLength: its start, "..." and up to four of its
// last characters; below four characters only its start.
std::string ShortenForDisplay(const std::string& text, int maxLength);

class EditableButton : public Button, public MouseEnterGroup, public juce::TextEditor::Listener
{
public:
    static constexpr int kDefaultMaxInputLength = 32;

    EditableButton(const std::string& name, bool toggle);
    ~EditableButton() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    void SetRespectTextDisplay(bool respect) { mRespectTextDisplay = respect; }
    void SetDraggable(bool draggable) { mDraggable = draggable; }
    void SetDragDescription(const std::string& description) { mDragDescription = description; }
    void SetStateAfterEdit(bool on) { mStateAfterEdit = on; }
    void SetMaxDisplayLength(int length);
    void SetInputRestrictions(int maxLength, const std::string& allowed);
    int GetMaxInputLength() const { return mMaxInputLength; }
    const std::string& GetAllowedCharacters() const { return mAllowedCharacters; }

    // A label that only asks for a text (a column's new-item entry): while the button shows it,
    // the editor opens empty instead of with the label.
    void SetPromptText(const std::string& text) { mPromptText = text; }

    void StartEditing();
    void EndEditing();
    bool IsEditing() const;
    TextBox* GetEditor() const { return mEditor; }

    // Takes an owner-made action button (at most two; a third is refused with null), gives it
    // this button's icon look with the icon text and keeps it hidden until the pointer is over
    // this button. The first sits at the right edge, the second left of it.
    Button* ConfigureActionButton(std::unique_ptr<Button> button, const std::string& iconText);
    Button* GetActionButton(int index) const { return index >= 0 && index < 2 ? mActionButtons[index] : nullptr; }
    // The extra text left of the action buttons, flashed once it shows; only the first call acts.
    void ShowOptionalText(const std::string& text);
    SmartComponent* GetOptionalText() const { return mOptionalText; }
    ComponentFlasher* GetOptionalTextFlasher() const { return mFlasher.get(); }

    // The whole text; GetShownText the one on the label.
    void SetText(const std::string& text) override;
    const std::string& GetText() const override;
    const std::string& GetShownText() const { return Button::GetText(); }

    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void resizedChildren() override;
    void MouseGroupEntered(const juce::MouseEvent& event) override;
    void MouseGroupExited(const juce::MouseEvent& event) override;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void CreateEditor();
    juce::Rectangle<int> EditorBounds() const;

    TextBox* mEditor = nullptr; // a child, owned through the child list
    SmartComponent* mOptionalText = nullptr; // a child
    std::unique_ptr<ComponentFlasher> mFlasher;
    Button* mActionButtons[2] = {nullptr, nullptr}; // children
    bool mStateAfterEdit = false;
    int mMaxDisplayLength = 0;
    std::string mFullText;
    bool mSettingText = false;
    int mMaxInputLength = kDefaultMaxInputLength;
    std::string mAllowedCharacters;
    bool mEditable = false;
    bool mDragStarted = false;
    bool mDraggable = false;
    bool mRespectTextDisplay = false;
    std::string mPromptText;
    std::string mDragDescription;
};

} // namespace Velmora::JuceVelmoraLib
