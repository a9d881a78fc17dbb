/*
 * Builds and runs an input jack that holds one cable. Create needs two parameters: the first goes
 * to the CableInput base and the second is kept here. Connect and Disconnect flip a single flag
 * and write no parameter.
 */
#include "jucevelmoralib/src/widgets/cables/stackablecableinput.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

StackableCableInput::StackableCableInput(const std::string& name, std::uint32_t paramId, std::uint32_t secondParamId,
                                         int noneIndex, int bypassIndex)
    : CableInput(name, paramId, noneIndex, bypassIndex)
    , mSecondParamId(secondParamId)
{
}

StackableCableInput::~StackableCableInput() = default;

std::unique_ptr<SmartComponent> StackableCableInput::Create(const XmlNode* node, const std::string& name,
                                                            UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // Checked before ids[0] and ids[1] are read below. Ids after the second are not used.
    if (parameters.ids.size() < 2)
        throw CException("Stackable cable input " + name + " needs two parameters",
                         "Velmora::JuceVelmoraLib::StackableCableInput::Create", __LINE__);
    int noneIndex = -1;
    int bypassIndex = -1;
    ReadIndices(node, context, noneIndex, bypassIndex);
    return std::make_unique<StackableCableInput>(name, parameters.ids[0], parameters.ids[1], noneIndex, bypassIndex);
}

// The position is 0 because there is one place. Occupancy is not tested here, so callers ask
// CanConnect first.
int StackableCableInput::Connect()
{
    mAvailable = false;
    return 0;
}

void StackableCableInput::Paint(juce::Graphics& graphics)
{
    // Hue 0 is red. The shown flag decides whether the ring appears, not whether the place is
    // taken.
    PaintRing(graphics, getWidth(), getHeight(), 0.0f);
}

} // namespace Velmora::JuceVelmoraLib
