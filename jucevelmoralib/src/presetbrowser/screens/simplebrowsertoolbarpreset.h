#pragma once

// The preset toolbar with a short filter menu on its Type button ("simple_browser_toolbar_preset"):
// all presets, one bank or one type.

#include "jucevelmoralib/src/presetbrowser/screens/browsertoolbarpreset.h"

namespace Velmora::JuceVelmoraLib {

class SimpleBrowserToolbarPreset : public BrowserToolbarPreset
{
public:
    static constexpr int kItemAll = 1;

    using BrowserToolbarPreset::BrowserToolbarPreset;

    // Factory of "simple_browser_toolbar_preset".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void ShowTypeMenu() override;
    // Runs a choice of the menu built last (banks and types as they were then).
    void RunTypeChoice(int id, const std::vector<std::string>& banks, const std::vector<std::string>& types);

    // 0 all, 1 one bank, 2 one type.
    int GetFilterMode() const { return mFilterMode; }

private:
    int mFilterMode = 0;
};

} // namespace Velmora::JuceVelmoraLib
