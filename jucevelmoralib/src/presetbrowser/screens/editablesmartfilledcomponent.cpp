/*
 * Sets up the column and reacts when its last visible item starts or stops being edited. A typed
 * text goes to the controller when there is one; otherwise the column rebuilds its own list with
 * the text as a new item. While the editor is open the entry takes the edit width, and afterwards
 * it gives that width back.
 */
#include "jucevelmoralib/src/presetbrowser/screens/editablesmartfilledcomponent.h"

#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"

namespace Velmora::JuceVelmoraLib {

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name,
                                                           const SmartFilledAttributes& attributes)
    : SmartFilledComponent(name, attributes)
{
    SetCommandSelectionAllowed(false);
}

std::unique_ptr<SmartComponent> EditableSmartFilledComponent::Create(const XmlNode* node, const std::string& name,
                                                                     DirovirarizOV::UIBuilderContext& context)
{
    auto column = std::make_unique<EditableSmartFilledComponent>(name, ReadAttributes(node, name, context));
    column->setSize(column->getWidth(), column->GetAttributes().itemHeight);
    column->SetEditWidth(ReadEditWidth(node));
    return column;
}

void EditableSmartFilledComponent::onSmartComponentStateChanged(SmartComponent* component)
{
    Guarded("EditableSmartFilledComponent::onSmartComponentStateChanged", [&] {
        auto* item = dynamic_cast<FilterItem*>(component);
        // Other items, and changes that come while the column updates itself, are ignored. The
        // zero check keeps mVisibleCount - 1 from wrapping around.
        if (item == nullptr || mInUpdate || mVisibleCount == 0 || GetItem(mVisibleCount - 1) != item)
            return;
        if (item->IsEditing())
        {
            item->setSize(mEditWidth, item->getHeight());
            UpdateLayout();
            return;
        }
        // A copy, because SetText and SetItems below can change the text that GetText returns by
        // reference.
        const std::string text = item->GetText();
        // Editing is over: the entry is as wide as its text again, not as the editor was.
        item->setSize(0, item->getHeight());
        if (text == GetNewItemText())
        {
            UpdateLayout();
            return;
        }
        if (text.empty())
            item->SetText(GetNewItemText());
        else if (mController != nullptr)
            mController->AddItem(text);
        else
        {
            std::vector<std::string> names;
            // The loop includes the entry with its typed text: A, B and a typed C become A, B, C
            // and a fresh entry.
            for (size_t i = 0; i < mVisibleCount; ++i)
                names.push_back(GetItem(i)->GetText());
            names.push_back(GetNewItemText());
            SetItems(names);
        }
        UpdateLayout();
    });
}

} // namespace Velmora::JuceVelmoraLib
