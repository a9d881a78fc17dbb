/*
 * Lets a discrete parameter choose which manager target the preset browser shows. Create builds
 * the widget, binds it to its parameter and then reads the attributes shared with the plain
 * browser. From then on UpdateViewFromModel turns the parameter's value into a target index and
 * refreshes the name through the base class.
 */
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowsercontrolled.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(const std::string& name,
                                                                           IParameterControllerGenerator* generator,
                                                                           std::uint32_t paramId, int targetOffset)
    : LocalPresetComboboxBrowser(name)
    , IViewControlled(generator, paramId, this)
    , mTargetOffset(targetOffset)
{
}

LocalPresetComboboxBrowserControlled::~LocalPresetComboboxBrowserControlled()
{
    // The base destructor makes the same call again, so it has to tolerate running twice.
    ReleaseSlotTracking();
}

std::unique_ptr<SmartComponent> LocalPresetComboboxBrowserControlled::Create(const XmlNode* node,
                                                                             const std::string& name,
                                                                             UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    int offset = 0;
    // A missing attribute or text that is not a number gives an offset of 0.
    if (const XmlAttribute* attribute = node->first_attribute("target-id-offset"))
        offset = std::atoi(std::string(attribute->value(), attribute->value_size()).c_str());
    auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(
        name, context.mParamControllerGenerator, static_cast<std::uint32_t>(parameters.id), offset);
    ApplyParametersAttributes(node, name, context, parameters, browser.get(), true);
    // UpdateViewFromModel needs a count of discrete values to find an item index, so a continuous
    // parameter is refused while building.
    if (!browser->GetParamController(kNoParam)->IsDiscrete())
        throw CException("Local Preset Combo Browser Controlled: parameter must be discrete.",
                         "Velmora::JuceVelmoraLib::LocalPresetComboboxBrowserControlled::Create", __LINE__);
    browser->ReadAttributes(node, context);
    return browser;
}

void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(std::uint32_t)
{
    IParameterController* controller = GetParamController(kNoParam);
    const int n = controller->GetNbDiscreteValues();
    int index = 0;
    if (n > 0)
    {
        const double v = static_cast<double>(controller->GetValue());
        // Maps the value to one of n equal steps. With n = 4, 0.5 gives 2, while 1.0 gives 4 and
        // is capped to 3. Zero and negative values give 0.
        index = v > 0.0 ? static_cast<int>(std::min(std::trunc(n * v), static_cast<double>(n - 1))) : 0;
    }
    const int target = index - mTargetOffset;
    // The clamp comes before the unsigned cast, which would turn a negative target into a huge
    // one. With an offset of 1, items 0 and 1 both give target 0 and item 2 gives target 1.
    SetTargetIndex(static_cast<std::uint64_t>(target < 1 ? 0 : target));
    UpdatePresetName();
}

} // namespace Velmora::JuceVelmoraLib
