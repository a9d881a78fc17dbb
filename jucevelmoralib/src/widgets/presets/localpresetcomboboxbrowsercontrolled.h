#pragma once

// The local preset combo browser whose target follows a discrete parameter: the parameter's
// item index less the target offset (at least 0) names the manager's target.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowser.h"

namespace Velmora::JuceVelmoraLib {

class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public IViewControlled
{
public:
    LocalPresetComboboxBrowserControlled(const std::string& name, IParameterControllerGenerator* generator,
                                         std::uint32_t paramId, int targetOffset);
    ~LocalPresetComboboxBrowserControlled() override;

    // Factory of "localpresetcombobrowser_controlled"; a parameter that is not discrete throws.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    int GetTargetOffset() const { return mTargetOffset; }

private:
    int mTargetOffset;
};

} // namespace Velmora::JuceVelmoraLib
