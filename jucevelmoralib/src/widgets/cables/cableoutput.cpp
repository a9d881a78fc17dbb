/*
 * Builds output jacks from their XML node. Create has ReadTargetAndColour fill a target name and a
 * colour, then hands both to the constructor, which stores them unchanged. The reading step is a
 * separate static method so that a derived jack's factory can apply the same rules before adding
 * attributes of its own.
 */
#include "jucevelmoralib/src/widgets/cables/cableoutput.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

CableOutput::CableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour)
    : SmartComponent(name)
    , mOutTarget(std::move(outTarget))
    , mCableColour(cableColour)
{
}

CableOutput::~CableOutput() = default;

void CableOutput::ReadTargetAndColour(const XmlNode* node, const std::string& name, UIBuilderContext& context,
                                      std::string& target, juce::Colour& colour)
{
    const XmlAttribute* outTarget = node->first_attribute("out-target");
    // Has to come before the pointer is used below, since first_attribute gives null when the
    // attribute is absent.
    XmlTools::RequireAttribute(outTarget, "Velmora::JuceVelmoraLib::CableOutput::Create", __LINE__, "out-target",
                               "Cable output " + name);
    // The length is passed along with the text, so the copy does not depend on a terminating zero.
    target = ResolveConstants(std::string(outTarget->value(), outTarget->value_size()), context.mStringConstants);
    // Set before the lookup so that a caller's earlier colour cannot survive when the attribute is
    // missing.
    colour = juce::Colour(0u);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* colourText = GetNodeAttribute("cable-color", node, style))
        colour = AColour::ParseColourString(context, std::string(colourText->value(), colourText->value_size()));
}

std::unique_ptr<SmartComponent> CableOutput::Create(const XmlNode* node, const std::string& name,
                                                    UIBuilderContext& context)
{
    std::string target;
    juce::Colour colour;
    ReadTargetAndColour(node, name, context, target, colour);
    return std::make_unique<CableOutput>(name, target, colour);
}

} // namespace Velmora::JuceVelmoraLib
