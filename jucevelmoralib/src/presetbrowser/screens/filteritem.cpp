/*
 * Wraps the mouse and text editor events of the editable button so that listeners learn when
 * editing starts or stops. Each handler notes whether the editor was open, lets the base class act
 * and then compares. Return sends the validated text first and the state change second.
 */
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

const std::string& FilterNameCharacters()
{
    static const std::string characters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    return characters;
}

FilterItem::FilterItem(const std::string& name, bool editable)
    : EditableButton(name, true)
{
    SetEditable(editable);
}

std::unique_ptr<SmartComponent> FilterItem::Create(const XmlNode* node, const std::string& name,
                                                   DirovirarizOV::UIBuilderContext& context)
{
    const ButtonToggleAttributes toggle = Button::GetToggleAttribute(node, name, context);
    // An item without the attribute cannot be edited.
    bool editable = false;
    if (const XmlAttribute* a = node->first_attribute("editable"))
        editable = XmlTools::ReadBoolAttribute(a, name);
    auto item = std::make_unique<FilterItem>(name, editable);
    item->SetToggleAttributes(toggle);
    item->SetInputRestrictions(kMaxTextLength, FilterNameCharacters());
    if (const XmlAttribute* a = node->first_attribute("respect-text-display"))
        item->SetRespectTextDisplay(XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants));
    return item;
}

void FilterItem::ClearBackgroundImage()
{
    // remove_if only moves the kept entries forward; erase then cuts off the leftover tail. With
    // no matching entry the list stays as it is.
    mNamedImages.erase(std::remove_if(mNamedImages.begin(), mNamedImages.end(),
                                      [](const NamedImage& image) { return image.mName == "bg-image"; }),
                       mNamedImages.end());
    repaint();
}

void FilterItem::NotifyEditingChanged(bool wasEditing)
{
    // Equal values mean nothing opened or closed, so a plain click, or a focus loss after the
    // editor has already closed, calls no listener.
    if (wasEditing != IsEditing())
        CallListeners([&](DirovirarizOV::ISmartComponentListener* l) { l->onSmartComponentStateChanged(this); });
}

void FilterItem::mouseUp(const juce::MouseEvent& event)
{
    // Read before the base call, which may open the editor; afterwards the old state would be
    // lost.
    const bool wasEditing = IsEditing();
    EditableButton::mouseUp(event);
    Guarded("FilterItem::mouseUp", [&] { NotifyEditingChanged(wasEditing); });
}

void FilterItem::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    const bool wasEditing = IsEditing();
    EditableButton::textEditorReturnKeyPressed(editor);
    Guarded("FilterItem::textEditorReturnKeyPressed", [&] {
        // A Return without an open editor validates nothing. The text goes out before the state
        // change, so PlaylistComponent stores a rename before it hears that editing ended.
        if (wasEditing)
            CallListeners([&](DirovirarizOV::ISmartComponentListener* l) { l->onSmartComponentTextValidated(this, true); });
        NotifyEditingChanged(wasEditing);
    });
}

void FilterItem::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    const bool wasEditing = IsEditing();
    EditableButton::textEditorEscapeKeyPressed(editor);
    Guarded("FilterItem::textEditorEscapeKeyPressed", [&] { NotifyEditingChanged(wasEditing); });
}

void FilterItem::textEditorFocusLost(juce::TextEditor& editor)
{
    const bool wasEditing = IsEditing();
    EditableButton::textEditorFocusLost(editor);
    Guarded("FilterItem::textEditorFocusLost", [&] { NotifyEditingChanged(wasEditing); });
}

} // namespace Velmora::JuceVelmoraLib
