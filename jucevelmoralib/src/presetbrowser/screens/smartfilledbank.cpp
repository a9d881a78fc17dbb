/*
 * A filter column whose last item, when the layout asks for one, is a command: a click on it fires
 * a signal and leaves the selection alone. The base class does the rest, and the item is kept
 * looking and acting enabled.
 */
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledbank.h"

#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"

namespace Velmora::JuceVelmoraLib {

SmartFilledBank::SmartFilledBank(const std::string& name, const SmartFilledAttributes& attributes)
    : SmartFilledComponent(name, attributes)
{
    SetLastElementText("More");
    RegisterSignal("OpenStore", &mSignalOpenStore);
}

std::unique_ptr<SmartComponent> SmartFilledBank::Create(const XmlNode* node, const std::string& name,
                                                        DirovirarizOV::UIBuilderContext& context)
{
    auto column = std::make_unique<SmartFilledBank>(name, ReadAttributes(node, name, context));
    column->setSize(column->getWidth(), column->GetAttributes().itemHeight);
    return column;
}

void SmartFilledBank::RefreshItemState(size_t index)
{
    // The base pass has to come first: it may dim and disable this item because its text matches
    // no preset, and the lines below undo that.
    SmartFilledComponent::RefreshItemState(index);
    if (!mAttributes.lastElement || mVisibleCount == 0 || index != mVisibleCount - 1)
        return;
    FilterItem& item = *GetItem(index);
    item.setEnabled(true);
    item.SetStateTextColours(mAttributes.textActive, mAttributes.textActive);
    item.SetBackgroundColour(mAttributes.itemBackground);
}

void SmartFilledBank::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // The zero check precedes the subtraction because the unsigned count would wrap. A right click
    // ends here too, so this item gets no delete menu.
    if (mAttributes.lastElement && mVisibleCount > 0 && component == GetItem(mVisibleCount - 1))
    {
        Guarded("SmartFilledBank::onSmartComponentClicked", [&] { mSignalOpenStore(); });
        return;
    }
    SmartFilledComponent::onSmartComponentClicked(component, event);
}

} // namespace Velmora::JuceVelmoraLib
