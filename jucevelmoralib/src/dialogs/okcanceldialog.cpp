#include "jucevelmoralib/src/dialogs/okcanceldialog.h"

#include "basictools/clog.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

namespace Velmora::JuceVelmoraLib {

namespace {

template <class Function>
void GuardedCall(const char* what, Function&& function)
{
    try
    {
        function();
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, what, ": ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, what, ": unknown exception");
    }
}

} // namespace

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& description, ButtonCallback okCallback,
                               const std::string& okText, const std::string& cancelText,
                               ButtonCallback thirdCallback, const std::string& thirdText)
    : VelmoraDialog(name, 400, 200, nullptr)
{
    SetDescription(description, -1);
    AddButton(thirdText.empty() ? "Don't show this again" : thirdText, std::move(thirdCallback));
    AddButton(cancelText.empty() ? "Cancel" : cancelText, [](VelmoraDialog&) { return true; });
    AddButton(okText.empty() ? "Ok" : okText, std::move(okCallback));
    GetButton(kThirdButton)->setVisible(false);
}

std::unique_ptr<OkCancelDialog> OkCancelDialog::Create(const XmlNode* node, UIBuilderContext& context)
{
    const XmlAttribute* title = node->first_attribute("window-title");
    XmlTools::RequireAttribute(title, "Velmora::JuceVelmoraLib::OkCancelDialog::Create", __LINE__, "window-title", "");
    const XmlAttribute* nameAttribute = node->first_attribute("title");
    const XmlAttribute* label = node->first_attribute("label");
    const auto yes = [](VelmoraDialog&) { return true; };
    auto dialog = std::make_unique<OkCancelDialog>(
        nameAttribute != nullptr ? std::string(nameAttribute->value(), nameAttribute->value_size()) : "okcanceldialog",
        label != nullptr ? std::string(label->value(), label->value_size()) : std::string(), yes, "", "", yes, "");
    dialog->SetTitle(std::string(title->value(), title->value_size()));
    dialog->mCentreAround = context.mRootComponent;
    return dialog;
}

void OkCancelDialog::SetErrorMessage(const std::string& text, bool okEnabled)
{
    GetOkButton()->setEnabled(okEnabled);
    VelmoraDialog::SetErrorMessage(text, okEnabled);
}

bool OkCancelDialog::ValidateName(const std::string& text)
{
    std::string message;
    const bool accepted = ValidateConfigName(text, mEditLength, message);
    if (!accepted)
        SetErrorMessage(message, false);
    return accepted;
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    GuardedCall("OkCancelDialog::textEditorTextChanged", [&] {
        if (editor.getText().isNotEmpty())
            GetOkButton()->setEnabled(true);
    });
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    GuardedCall("OkCancelDialog::textEditorReturnKeyPressed", [&] {
        if (editor.getText().isEmpty())
            return;
        GetOkButton()->setEnabled(true);
        GetOkButton()->triggerClick();
    });
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    GuardedCall("OkCancelDialog::textEditorEscapeKeyPressed", [&] { GetCancelButton()->triggerClick(); });
}

void OkCancelDialog::comboBoxChanged(juce::ComboBox* box)
{
    GuardedCall("OkCancelDialog::comboBoxChanged", [&] {
        if (box != nullptr && ValidateName(box->getText().toStdString()))
            GetOkButton()->setEnabled(true);
    });
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    GuardedCall("OkCancelDialog::buttonClicked", [&] {
        if (button != GetOkButton())
            HandleButtonClicked(button);
        else
            HandleOk();
    });
}

void OkCancelDialog::HandleOk()
{
    CollectValues();
    bool accepted = true;
    for (const EditorEntry& entry : mEditors)
    {
        if (entry.mSkipValidation)
            continue;
        if (!ValidateName(entry.mEditor->getText().toStdString()))
        {
            accepted = false;
            break;
        }
    }
    if (accepted)
        for (const auto& box : mComboBoxes)
            if (!ValidateName(box->getText().toStdString()))
            {
                accepted = false;
                break;
            }
    if (accepted)
        HandleButtonClicked(GetOkButton());
    if (mContent != nullptr && mContentCallback)
        mContentCallback();
}

} // namespace Velmora::JuceVelmoraLib
