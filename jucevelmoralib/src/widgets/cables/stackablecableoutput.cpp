/*
 * Builds and runs an output jack that counts its cables up to a limit. Create reads target and
 * colour by the same rules as a plain output, then adds the limit. The count rises in Connect and
 * falls in Disconnect, and CanConnect compares it with the limit.
 */
#include "jucevelmoralib/src/widgets/cables/stackablecableoutput.h"

#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

StackableCableOutput::StackableCableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour,
                                           int stackMax)
    : CableOutput(name, std::move(outTarget), cableColour)
    , mStackMax(stackMax)
{
}

StackableCableOutput::~StackableCableOutput() = default;

std::unique_ptr<SmartComponent> StackableCableOutput::Create(const XmlNode* node, const std::string& name,
                                                             UIBuilderContext& context)
{
    std::string target;
    juce::Colour colour;
    ReadTargetAndColour(node, name, context, target, colour);
    // A jack without the attribute on its node or style takes one cable.
    int stackMax = 1;
    if (const XmlAttribute* max = GetNodeAttribute("stack-max", node, GetPredefinedStyleNode(node, context)))
        stackMax = static_cast<int>(
            ArithmeticExpression::evaluate(std::string(max->value(), max->value_size()), context.mNumberConstants));
    return std::make_unique<StackableCableOutput>(name, target, colour, stackMax);
}

// With a limit of 2, two Connect calls return 0 and 1 and the jack is full; one Disconnect frees a
// place. The test keeps the count from going negative, which would let in more cables than the
// limit.
void StackableCableOutput::Disconnect()
{
    if (mUsed > 0)
        --mUsed;
}

void StackableCableOutput::Paint(juce::Graphics& graphics)
{
    PaintRing(graphics, getWidth(), getHeight(), 0.36f);
}

} // namespace Velmora::JuceVelmoraLib
