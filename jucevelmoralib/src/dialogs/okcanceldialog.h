#pragma once

// A dialog with Ok and Cancel and a third, normally hidden button. Every name typed into its
// text editors and combo boxes is checked before Ok is accepted.

#include "jucevelmoralib/src/dialogs/velmoradialog.h"

namespace Velmora::JuceVelmoraLib {

class OkCancelDialog : public VelmoraDialog
{
public:
    // Button indices (the modal result of a button that closes the dialog).
    static constexpr int kThirdButton = 0;
    static constexpr int kCancelButton = 1;
    static constexpr int kOkButton = 2;

    OkCancelDialog(const std::string& name, const std::string& description, ButtonCallback okCallback,
                   const std::string& okText, const std::string& cancelText, ButtonCallback thirdCallback,
                   const std::string& thirdText);

    // Widget-factory entry of the element "okcanceldialog".
    static std::unique_ptr<OkCancelDialog> Create(const XmlNode* node, UIBuilderContext& context);

    // Enables or disables Ok, then shows the text as an error.
    void SetErrorMessage(const std::string& text, bool okEnabled) override;
    // False (and the reason shown, Ok disabled) when the name is refused.
    bool ValidateName(const std::string& text);

    juce::TextButton* GetOkButton() const { return GetButton(kOkButton); }
    juce::TextButton* GetCancelButton() const { return GetButton(kCancelButton); }

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

private:
    void HandleOk();
};

} // namespace Velmora::JuceVelmoraLib
