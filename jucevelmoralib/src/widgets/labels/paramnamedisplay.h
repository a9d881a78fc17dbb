#pragma once

// Shows the name of a parameter as the host names it now (an effect's generic knob takes the
// name of the chosen effect's control), without the leading words it shares with the name of a
// second parameter ("Upper Effect 1 Delay" beside "Upper Effect 1 Type" shows "Delay"). It
// follows both parameters, so a type change or a restored state renames it.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class ParamNameDisplay : public SmartComponent, public IViewControlled, private juce::AsyncUpdater
{
public:
    static constexpr const char* kElementName = "paramname";

    // Factory of "paramname": "param" names the parameter, the optional "prefix-param" the one
    // whose leading words are left out.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    ParamNameDisplay(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
                     std::int64_t prefixParamId);
    ~ParamNameDisplay() override;

    // The name shown for a parameter name beside the prefix parameter's name.
    static std::string ShownName(const std::string& name, const std::string& prefixName);

    // Reads the names again now, and once more after the other listeners of the change have
    // run (the rename of a type change may come after this view heard the change).
    void UpdateViewFromModel(std::uint32_t paramId) override;

private:
    void handleAsyncUpdate() override;
    void ShowName();

    std::uint32_t mParamId = 0;
    std::int64_t mPrefixParamId = -1;
};

} // namespace Velmora::JuceVelmoraLib
