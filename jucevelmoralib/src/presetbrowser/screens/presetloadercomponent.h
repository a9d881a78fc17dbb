#pragma once

// A widget that shows one preset's name and, on a click, the preset menu from which the user
// picks another ("presetloader"). It loads nothing itself: a pick stores the identity, shows
// its name and fires "ComponentChanged" with the widget's name for whoever acts on it.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetpopupmenu.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;

class PresetLoaderComponent : public SmartComponent
{
public:
    // mode: 0 single, 1 multi, 2 all.
    PresetLoaderComponent(const std::string& name, IPresetManager* manager, int mode, bool displayMultiChild);
    ~PresetLoaderComponent() override;

    // Factory of "presetloader".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // "single" 0, "multi" 1, anything else 2.
    static int ModeFromText(const std::string& text);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void enablementChanged() override;

    void SetPreset(const PresetDataId& id, bool notify);
    // Shows the edit mark ("*" while the manager's preset is modified) after the name, once;
    // without the mark the bare name is shown again.
    void MarkModified();
    // A chosen menu id (the menu's answer).
    void OnMenuResult(int result);

    PresetPopupMenu& GetPopupMenu() { return mPopupMenu; }
    bool IsDisplayingPresetName() const { return mDisplayPresetName; }
    void SetDisplayPresetName(bool display) { mDisplayPresetName = display; }

private:
    IPresetManager* mPresetManager;
    bool mDisplayPresetName = true;
    PresetPopupMenu mPopupMenu;
    DirovirarizOV::SignalString mOpenPopupSignal;
    DirovirarizOV::SignalString mHoveredSignal;
};

} // namespace Velmora::JuceVelmoraLib
