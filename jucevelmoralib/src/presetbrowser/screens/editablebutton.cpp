#include "jucevelmoralib/src/presetbrowser/screens/editablebutton.h"

#include "basictools/clog.h"

#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

std::string ShortenForDisplay(const std::string& text, int maxLength)
{
    if (maxLength <= 0)
        return text;
    const juce::String whole = juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
    if (whole.length() <= maxLength)
        return text;
    if (maxLength < 4)
        return whole.substring(0, maxLength).toStdString();
    const int tail = std::min(4, (maxLength - 3) / 2);
    const int head = maxLength - 3 - tail;
    return (whole.substring(0, head) + "..." + whole.substring(whole.length() - tail)).toStdString();
}

EditableButton::EditableButton(const std::string& name, bool toggle)
    : Button(name, toggle)
    , MouseEnterGroup(this)
    , mAllowedCharacters(kBrowserNameCharacters)
{
}

EditableButton::~EditableButton()
{
    mFlasher.reset();
    if (mEditor != nullptr)
    {
        mEditor->GetTextEditor().removeListener(this);
        RemoveSmartChild(mEditor->GetName());
        mEditor = nullptr;
    }
}

std::unique_ptr<SmartComponent> EditableButton::Create(const XmlNode* node, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, elementName, context);
    auto button = std::make_unique<EditableButton>(name, toggle.toggle);
    button->SetToggleAttributes(toggle);
    const XmlNode* style = DirovirarizOV::GetPredefinedStyleNode(node, context);
    const auto flag = [&](const char* attribute) {
        const XmlAttribute* a = DirovirarizOV::GetNodeAttribute(attribute, node, style);
        return a != nullptr && XmlTools::ReadBoolAttributeWithConstants(a, elementName, context.mNumberConstants);
    };
    button->SetEditable(flag("editable"));
    button->SetRespectTextDisplay(flag("respect-text-display"));
    return button;
}

// ---- text ---------------------------------------------------------------------------------

void EditableButton::SetMaxDisplayLength(int length)
{
    const std::string whole = GetText();
    mMaxDisplayLength = length;
    SetText(whole);
}

void EditableButton::SetText(const std::string& text)
{
    if (mSettingText)
        return;
    mSettingText = true;
    mFullText = text;
    Button::SetText(ShortenForDisplay(text, mMaxDisplayLength));
    mSettingText = false;
    repaint();
}

const std::string& EditableButton::GetText() const
{
    return mMaxDisplayLength > 0 ? mFullText : Button::GetText();
}

void EditableButton::SetInputRestrictions(int maxLength, const std::string& allowed)
{
    mMaxInputLength = maxLength;
    mAllowedCharacters = allowed;
    if (mEditor != nullptr)
        mEditor->SetInputRestrictions(maxLength, allowed);
}

// ---- editing ------------------------------------------------------------------------------

void EditableButton::SetEditable(bool editable)
{
    if (mEditor != nullptr)
    {
        if (!editable)
        {
            mEditor->CommitEditorText();
            mEditor->SetEditing(false);
        }
        mEditor->setEnabled(editable);
        mEditor->SetEditable(editable);
        if (!editable && mEditor->isVisible())
            EndEditing();
    }
    mEditable = editable;
}

juce::Rectangle<int> EditableButton::EditorBounds() const
{
    const int x = IsIconButton() ? GetIconBounds().getRight() : 0;
    return {x, 0, std::max(0, getWidth() - x), getHeight()};
}

void EditableButton::CreateEditor()
{
    TextBoxAttributes attributes;
    attributes.editable = mEditable;
    attributes.immediateTextUpdate = false;
    attributes.maxLength = mMaxInputLength;
    auto editor = std::make_unique<TextBox>(GetName() + "_textEditor", attributes);
    editor->SetFont(GetFont());
    editor->SetTextColour(GetTextColour());
    editor->SetInputRestrictions(mMaxInputLength, mAllowedCharacters);
    editor->setEnabled(false);
    editor->setVisible(false);
    mEditor = editor.get();
    AddSmartChild(editor.release());
    addChildComponent(*mEditor);
    mEditor->GetTextEditor().addListener(this);
    resizedChildren();
}

bool EditableButton::IsEditing() const
{
    return mEditor != nullptr && mEditor->isVisible();
}

void EditableButton::StartEditing()
{
    if (!mRespectTextDisplay)
        mTextDisplay = false;
    if (mEditor == nullptr)
        CreateEditor();
    if (!mEditor->isEnabled())
        mEditor->setEnabled(true);
    // The size the label is drawn at: the button's own font follows its height only when painted.
    mEditor->SetFont(GetPaintFont());
    mEditor->setBounds(EditorBounds());
    mEditor->setVisible(true);
    const std::string& text = GetText();
    mEditor->GetTextEditor().setText(
        !mPromptText.empty() && text == mPromptText ? juce::String() : juce::String::fromUTF8(text.c_str()), false);
    mEditor->ApplyEditingLook(true);
    if (mEditor->isShowing())
        mEditor->GetTextEditor().grabKeyboardFocus();
    repaint();
}

void EditableButton::EndEditing()
{
    if (!mRespectTextDisplay)
        mTextDisplay = true;
    else if (!mTextDisplay)
        Button::SetText("");
    if (mEditor != nullptr)
    {
        mEditor->setEnabled(false);
        mEditor->setVisible(false);
        mEditor->GetTextEditor().setText("", false);
        mEditor->SetEditing(false);
    }
    resizedChildren();
    repaint();
}

void EditableButton::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    Guarded("textEditorReturnKeyPressed", [&] {
        SetText(editor.getText().toStdString());
        EndEditing();
        SetState(mStateAfterEdit);
    });
}

void EditableButton::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guarded("textEditorEscapeKeyPressed", [&] {
        if (!IsEditing())
            return;
        EndEditing();
        SetState(false);
    });
}

void EditableButton::textEditorFocusLost(juce::TextEditor&)
{
    Guarded("textEditorFocusLost", [&] {
        if (!IsEditing())
            return;
        EndEditing();
        SetState(false);
    });
}

// ---- mouse and layout ---------------------------------------------------------------------

void EditableButton::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] {
        if (!mDraggable || event.getDistanceFromDragStart() == 0)
            return;
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (container == nullptr || container->isDragAndDropActive())
            return;
        mDragStarted = true;
        container->startDragging(ToJuceString(mDragDescription), this);
    });
}

void EditableButton::mouseUp(const juce::MouseEvent& event)
{
    if (mDraggable && mDragStarted)
    {
        mDragStarted = false;
        return;
    }
    Button::mouseUp(event);
    Guarded("mouseUp", [&] {
        if (mEditable && IsEnabledWithAncestors())
            StartEditing();
    });
}

void EditableButton::resizedChildren()
{
    Button::resizedChildren();
    if (mEditor != nullptr && mEditor->isVisible())
    {
        mEditor->SetFont(GetPaintFont());
        mEditor->setBounds(EditorBounds());
    }
    const int w = getWidth();
    const int b = getHeight() * 3 / 4;
    const int a = (getHeight() - b) / 2;
    if (mActionButtons[0] != nullptr)
        mActionButtons[0]->setBounds(w - a - b, a, b, b);
    if (mActionButtons[1] != nullptr)
        mActionButtons[1]->setBounds(w - 2 * a - 2 * b, a, b, b);
    if (mOptionalText != nullptr)
        mOptionalText->setBounds(w - 4 * a - 4 * b, a, 2 * b, b);
}

// ---- hover extras -------------------------------------------------------------------------

Button* EditableButton::ConfigureActionButton(std::unique_ptr<Button> button, const std::string& iconText)
{
    Button** slot = mActionButtons[0] == nullptr ? &mActionButtons[0]
                  : mActionButtons[1] == nullptr ? &mActionButtons[1]
                                                 : nullptr;
    if (button == nullptr || slot == nullptr)
        return nullptr;
    button->setInterceptsMouseClicks(true, true);
    ButtonIconAttributes icon = GetIcon();
    icon.iconText = iconText;
    icon.iconMode = true;
    try
    {
        button->SetIconAttributes(icon);
    }
    catch (const std::exception& error)
    {
        // Without its icon font the glyph is the button's text.
        VLOG_LOC("gui", kLogError, "Action button of ", GetName(), ": ", error.what());
        button->SetText(iconText);
    }
    button->SetBackgroundColour(kColourNotSet);
    button->SetStateBackgroundColours(kColourNotSet, kColourNotSet);
    button->SetTextColour(GetTextColour());
    button->SetStateTextColours(mInactiveTextColour, mActiveTextColour);
    button->setVisible(false);
    *slot = button.get();
    AddSmartChild(button.release());
    addChildComponent(**slot);
    resizedChildren();
    (*slot)->repaint();
    return *slot;
}

void EditableButton::ShowOptionalText(const std::string& text)
{
    if (mOptionalText != nullptr)
        return;
    auto extra = std::make_unique<SmartComponent>(GetName() + "_optionalText");
    extra->setInterceptsMouseClicks(true, true);
    extra->SetText(text);
    extra->SetBackgroundColour(juce::Colours::transparentBlack);
    extra->SetFont(GetFont());
    extra->SetTextColour(juce::Colour(0xff808080u));
    extra->setVisible(true);
    ComponentFlasher::FlashSettings settings;
    settings.colour = juce::Colours::white;
    settings.amount = 1.0f;
    settings.fadeInSteps = 4;
    settings.fadeOutSteps = 12;
    settings.refreshRate = 20;
    settings.fadingIn = true;
    mFlasher = std::make_unique<ComponentFlasher>(GetName() + "flash-box-opt-", settings);
    mOptionalText = extra.get();
    AddSmartChild(extra.release());
    addAndMakeVisible(*mOptionalText);
    mFlasher->AddComponent(mOptionalText, ComponentFlasher::kText, juce::Colours::white);
    // The flash starts from the on colour and settles back on it.
    if (IsColourSet(mActiveTextColour))
        mOptionalText->SetTextColour(mActiveTextColour);
    mFlasher->FlashComponent(mOptionalText);
    resizedChildren();
}

void EditableButton::MouseGroupEntered(const juce::MouseEvent&)
{
    Guarded("MouseGroupEntered", [&] {
        if (mActionButtons[0] == nullptr && mActionButtons[1] == nullptr)
            return;
        SetBackgroundColour(GetState() ? mBgActiveColour : (mSavedHoverColourValid ? mSavedHoverColour : mHoverColour));
        for (Button* action : mActionButtons)
            if (action != nullptr)
                action->setVisible(true);
        repaint();
    });
}

void EditableButton::MouseGroupExited(const juce::MouseEvent&)
{
    Guarded("MouseGroupExited", [&] {
        if (mActionButtons[0] != nullptr || mActionButtons[1] != nullptr)
        {
            SetBackgroundColour(GetState() ? mBgActiveColour : mBgInactiveColour);
            ApplyStateTextColour(GetState());
            for (Button* action : mActionButtons)
                if (action != nullptr)
                    action->setVisible(false);
        }
        ApplyStateTextColour(GetState());
        repaint();
    });
}

} // namespace Velmora::JuceVelmoraLib
