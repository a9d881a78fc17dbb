#pragma once

// The text entry and display widget: a component owning a JUCE text editor, with a data type
// and its input filter ("string", "filename", "limited-string", "dec", "hex"), an editable or
// read-only mode, an editing look (border colour), a placeholder, overflow signalling and the
// signals "ReturnKeyPressed", "EscapeKeyPressed", "SetEllipsized", "SetNotEllipsized".
// TextBoxControlled binds it to one parameter: a data parameter takes the typed text (or the
// number) as a data block, a discrete parameter the typed index.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/midi/imidiconfignameeditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

enum TextBoxDataType : int
{
    kTextBoxString = 0,
    kTextBoxFileName = 1,
    kTextBoxLimitedString = 2,
    kTextBoxDec = 3,
    kTextBoxHex = 4
};

struct TextBoxAttributes
{
    int dataType = kTextBoxString;
    bool editable = false;
    bool showScrollbar = false;
    bool multiline = false;
    bool returnStartsNewLine = false;
    bool immediateTextUpdate = true;
    juce::juce_wchar passwordChar = 0;
    int maxLength = 0;
    juce::Colour highlightColour = juce::Colours::transparentWhite;
    juce::Colour highlightedTextColour = juce::Colours::transparentWhite;
    juce::Colour focusedBorderColour = juce::Colours::transparentWhite;
    std::string emptyText;
    int discreteOffset = 0;
    bool ellipsize = false;
};

// Removes a set of characters from typed and pasted text and keeps the editor's length limit.
class RemoveCharactersFilter : public juce::TextEditor::InputFilter
{
public:
    RemoveCharactersFilter(juce::String removed, int maxLength)
        : mRemoved(std::move(removed))
        , mMaxLength(maxLength)
    {
    }
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newText) override;

private:
    juce::String mRemoved;
    int mMaxLength;
};

class TextBox;

// Ends editing when the user clicks anywhere else on the desktop.
class GlobalMouseHandler : public juce::MouseListener
{
public:
    explicit GlobalMouseHandler(TextBox& owner) : mOwner(owner) {}
    void mouseDown(const juce::MouseEvent& event) override;

private:
    TextBox& mOwner;
};

class TextBox : public SmartComponent, public juce::TextEditor::Listener, public IMidiConfigNameEditor
{
public:
    // The characters a "filename" box drops and the set a "limited-string" box accepts.
    static const char* const kFileNameRemovedCharacters;
    static const char* const kLimitedCharacters;

    TextBox(const std::string& name, const TextBoxAttributes& attributes);
    ~TextBox() override;

    // Factory of "textbox" and "data_message_textbox": a TextBoxControlled with "param".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static TextBoxAttributes GetTextBoxAttribute(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    // The editor inside the box, for screens that drive it directly (focus, selection, caret).
    juce::TextEditor& GetTextEditor() { return mEditor; }
    const juce::TextEditor& GetTextEditor() const { return mEditor; }

    // As the name editor of the MIDI configuration menu's save popup.
    juce::TextEditor* GetNameTextEditor() override { return &mEditor; }
    void ShowEditingLook() override { ApplyEditingLook(true); }
    bool IsNameEditable() override { return mEditable; }

    // The editor's text (the committed text while not editing).
    std::string GetEditorText() const;
    // The filtered text becomes the committed text and the editor's; a change notifies.
    void SetText(const std::string& text) override;
    // SetText, then the caret to the start of its line; with ellipsize the text is kept as
    // passed and the overflow state refreshed.
    void SetTextBoxText(const std::string& text);
    void CommitEditorText();
    void SetEditing(bool on);
    void ApplyEditingLook(bool on);
    void SetEmptyText(const std::string& text);
    void SetInputRestrictions(int maxLength, const std::string& allowedCharacters);
    void SetEditable(bool editable);
    void NotifyTextBoxListeners(bool validated);
    // Returns whether the overflow state changed.
    bool UpdateOverflowState();
    virtual void OnTextChanged();

    // The text as the box of that type stores it: texts through its input filter, numbers
    // rewritten in decimal or as "0x" hexadecimal (an unreadable number gives an empty text).
    std::string FilterInputText(const std::string& text, int dataType);

    int GetDataType() const { return mDataType; }
    bool IsEditable() const { return mEditable; }
    bool IsEditing() const;
    bool IsOverflowing() const { return mOverflowing; }
    int GetDiscreteOffset() const { return mDiscreteOffset; }
    juce::Colour GetNormalBorderColour() const { return mNormalBorderColour; }
    juce::Colour GetFocusedBorderColour() const { return mFocusedBorderColour; }

    // ---- component and drawable overrides ----
    void SetTextColour(juce::Colour colour) override;
    void SetFont(const juce::Font& font) override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void enablementChanged() override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusOfChildComponentChanged(juce::Component::FocusChangeType cause) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    // ---- editor events ----
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    bool GetSignalLazily(const std::string& name) override;
    bool GetSlotLazily(const std::string& name) override;

protected:
    // The text's number for the data type's base (16 for hex), capped at 4294967295; false
    // (logged under the location) for a text that is not a number.
    static bool ReadNumber(const std::string& text, int dataType, std::uint32_t& value, const char* location);
    static std::string WriteNumber(std::uint32_t value, int dataType);
    // Shows the text without filter and without change message.
    void ShowText(const std::string& text);
    void UpdateBackground();
    void PlaceEditor();

    int mDataType = kTextBoxString;
    juce::TextEditor mEditor;
    bool mEditable = false;
    bool mShowScrollbar = false;
    std::string mEmptyText;
    bool mImmediateTextUpdate = true;
    int mDiscreteOffset = 0;
    bool mEllipsize = false;
    bool mOverflowing = false;
    juce::Colour mFocusedBorderColour = juce::Colours::transparentWhite;
    juce::Colour mNormalBorderColour = juce::Colours::transparentWhite;
    juce::Colour mEditableBgColour = juce::Colours::black;
    GlobalMouseHandler mGlobalMouseHandler{*this};
    bool mInWheel = false;

    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalReturnKeyPressed;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalEscapeKeyPressed;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalSetEllipsized;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalSetNotEllipsized;
};

class TextBoxControlled : public TextBox, public IViewControlled
{
public:
    TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                      IParameterControllerGenerator* generator, std::uint32_t paramId);

    void OnTextChanged() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // The bytes a data parameter receives for the text: texts as they stand, numbers as
    // 4 little-endian bytes (empty for a text that is not a number).
    static std::vector<std::uint8_t> EncodeText(const std::string& text, int dataType);

private:
    void ShowParameter();
};

} // namespace Velmora::JuceVelmoraLib
