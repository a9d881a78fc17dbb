/*
 * Turns a press on the widget into a preset menu, and the menu's answer into a stored identity, a
 * shown name and a signal. The identity lives in mPopupMenu.mCurrentPreset, which the hover text
 * and the edit mark read as well, so SetPreset is the way to change what the widget shows. The
 * menu is built anew on each press and answers later through a callback, which leads to
 * OnMenuResult and from there to SetPreset.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetloadercomponent.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"

#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

// The comparison is exact, so "Single" with a capital gives 2.
int PresetLoaderComponent::ModeFromText(const std::string& text)
{
    if (text == "single")
        return 0;
    if (text == "multi")
        return 1;
    return 2;
}

std::unique_ptr<SmartComponent> PresetLoaderComponent::Create(const XmlNode* node, const std::string& name,
                                                              UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    // The loader keeps this pointer and MarkModified uses it untested, so a null manager is
    // refused here.
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const std::string element(node->name(), node->name_size());
    int mode = 2;
    if (const XmlAttribute* a = node->first_attribute("mode"))
        mode = ModeFromText(std::string(a->value(), a->value_size()));
    // A node without this attribute shows the children of multis.
    bool multiChild = true;
    if (const XmlAttribute* a = node->first_attribute("display-multi-child"))
        multiChild = XmlTools::ReadBoolAttribute(a, element);
    auto loader = std::make_unique<PresetLoaderComponent>(name, manager, mode, multiChild);
    if (const XmlAttribute* a = node->first_attribute("display-preset-name"))
        loader->mDisplayPresetName = XmlTools::ReadBoolAttribute(a, element);
    return loader;
}

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager* manager, int mode,
                                             bool displayMultiChild)
    : SmartComponent(name)
    , mPresetManager(manager)
    , mPopupMenu(manager, mode, displayMultiChild)
{
    RegisterSignalString("PresetLoader_OpenPopup", &mOpenPopupSignal);
    RegisterSignalString("CurrentPresetNameHovered", &mHoveredSignal);
    SetClickOnMouseDown(true);
}

PresetLoaderComponent::~PresetLoaderComponent()
{
    // Runs while the signal members still exist; they are destroyed after this body.
    ReleaseSlotTracking();
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    Guarded("PresetLoaderComponent::mouseDown", [&] {
        mOpenPopupSignal(GetName());
        SmartComponent::mouseDown(event);
        mPopupMenu.mTarget = this;
        const juce::PopupMenu menu = mPopupMenu.Build(PresetPopupMenu::kPackMenu);
        // The answer can come after the widget is gone; the SafePointer is then null and the
        // answer is dropped.
        juce::Component::SafePointer<PresetLoaderComponent> alive(this);
        PresetScreenSeams::Get().showMenu(menu, this, [alive](int result) {
            if (alive != nullptr)
                alive->Guarded("PresetLoaderComponent::OnMenuResult", [&] { alive->OnMenuResult(result); });
        });
    });
}

void PresetLoaderComponent::OnMenuResult(int result)
{
    // A result for which Pick gives zero or less, such as a dismissed menu, keeps the current
    // preset and sends no signal.
    if (mPopupMenu.Pick(result) > 0)
        SetPreset(mPopupMenu.mCurrentPreset, true);
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent&)
{
    const PresetDataId& id = mPopupMenu.mCurrentPreset;
    std::string text = id.mName;
    // Mode 1 is a multi, so the part is named too: "Pad" with the label "A" hovers as "Pad A".
    if (id.mMode == 1)
        text += " " + GetSlotNames(mPopupMenu.mCurrentPart, id.mInstrumentIndex).label;
    mHoveredSignal(text);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent&)
{
    mHoveredSignal(std::string());
}

void PresetLoaderComponent::enablementChanged()
{
    SetForegroundColour(IsEnabledWithAncestors() ? kColourNotSet : GetDisabledColour());
    repaint();
}

void PresetLoaderComponent::SetPreset(const PresetDataId& id, bool notify)
{
    // The identity is stored even when the name is not displayed. PresetMultiLoaderComponent
    // passes notify as false, because ComponentChanged would lead back into its own presetchanged
    // slot.
    mPopupMenu.mCurrentPreset = id;
    if (mDisplayPresetName)
        SetText(id.mName);
    repaint();
    if (notify && mSignalComponentChanged)
        (*mSignalComponentChanged)(GetName());
}

void PresetLoaderComponent::MarkModified()
{
    if (!mDisplayPresetName)
        return;
    const std::string marker = mPresetManager->GetEditStateLabel();
    const std::string& name = mPopupMenu.mCurrentPreset.mName;
    // The shown text is the name with at most one mark: a save or a reload clears it.
    SetText(name + marker);
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
