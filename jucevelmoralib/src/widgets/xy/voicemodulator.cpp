/*
 * Lights child components for a short hold time in answer to parameter updates.
 * UpdateViewFromModel picks the child, by parameter id or by value depending on the mode, and
 * LightChild and DarkenChild swap its foreground colour and keep mLit in step. One timer serves
 * the whole row: lighting a child restarts it, and its end darkens whatever is lit. Updates have
 * no effect until UpdateAfterChildrenLoading has sized mLit.
 */
#include "jucevelmoralib/src/widgets/xy/voicemodulator.h"

#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

VoiceModulator::VoiceModulator(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<std::uint32_t>& paramIds, bool severalParams,
                               juce::Colour activeColour)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mActiveColour(activeColour)
    , mBaseId(severalParams ? paramIds.front() : 0)
    , mSeveralParams(severalParams)
    , mTimer(MakeAnimTimer())
{
    mTimer->SetCallback([this] { TimerCallback(); });
}

VoiceModulator::~VoiceModulator()
{
    // The callback captures this, so it must not run once destruction has begun.
    mTimer->Stop();
}

std::unique_ptr<SmartComponent> VoiceModulator::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const bool several = !parameters.ids.empty();
    const std::vector<std::uint32_t> ids =
        several ? parameters.ids : std::vector<std::uint32_t>{static_cast<std::uint32_t>(parameters.id)};
    // Without "active-color" the lit colour is fully transparent.
    juce::Colour active(0u);
    if (const XmlAttribute* colour = node->first_attribute("active-color"))
        active = AColour::GetColourFromAttribute(colour, context);
    return std::make_unique<VoiceModulator>(name, context.mParamControllerGenerator, ids, several, active);
}

// Empty entries are skipped, so an index counts real children only; mLit uses the same numbering.
std::vector<SmartComponent*> VoiceModulator::Children() const
{
    std::vector<SmartComponent*> children;
    for (const ChildEntry& entry : GetSmartChildren())
        if (entry.mChild != nullptr)
            children.push_back(entry.mChild.get());
    return children;
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    mLit.assign(Children().size(), false);
}

void VoiceModulator::LightChild(std::size_t child)
{
    const std::vector<SmartComponent*> children = Children();
    if (child >= children.size() || child >= mLit.size())
        return;
    mTimer->Stop();
    // Has to be read before the active colour is set, as DarkenChild puts this colour back.
    // Callers therefore light only a dark child.
    mSavedColour = children[child]->GetForegroundColour();
    children[child]->SetForegroundColour(mActiveColour);
    children[child]->repaint();
    repaint();
    mLit[child] = true;
    mLastLit = static_cast<int>(child);
    mTimer->Start(kHoldMs);
}

void VoiceModulator::DarkenChild(std::size_t child)
{
    const std::vector<SmartComponent*> children = Children();
    // The mLit check makes darkening a dark child harmless: without it the saved colour would be
    // written over a child that was never lit.
    if (child >= children.size() || child >= mLit.size() || !mLit[child])
        return;
    mLit[child] = false;
    children[child]->SetForegroundColour(mSavedColour);
    children[child]->repaint();
}

void VoiceModulator::TimerCallback()
{
    mTimer->Stop();
    for (std::size_t child = 0; child < mLit.size(); ++child)
        DarkenChild(child);
}

void VoiceModulator::UpdateViewFromModel(std::uint32_t paramId)
{
    // Without children there is nothing to light (and no count to take a modulo by).
    const std::size_t count = std::min(mLit.size(), Children().size());
    if (!isShowing() || count == 0)
        return;
    if (mSeveralParams)
    {
        if (paramId == kNoParam)
            return;
        const float value = GetParamController(paramId)->GetValue();
        // Ids beyond the row wrap round: with base id 100 and 8 children, id 109 gives 9 % 8 =
        // child 1.
        const std::size_t child = static_cast<std::uint32_t>(paramId - mBaseId) % count;
        if (value == 1.0f && !mLit[child])
            LightChild(child);
        else if (static_cast<int>(child) == mLastLit)
            mTimer->Start(kHoldMs);
        else if (mLit[child])
            DarkenChild(child);
        return;
    }
    const float value = GetParamController(kNoParam)->GetValue();
    // Darkening comes first, so that one child at most is lit and LightChild saves a normal
    // colour.
    for (std::size_t child = 0; child < count; ++child)
        DarkenChild(child);
    // With 5 children, 0.5 gives round(4 x 0.5) = child 2 and 1.0 gives child 4. NaN or infinity
    // has no integer index and leaves the row dark.
    const double position = std::round(static_cast<double>(count - 1) * static_cast<double>(value));
    if (!std::isfinite(position))
        return;
    const long long index = static_cast<long long>(position) % static_cast<long long>(count);
    // A negative remainder is moved into range: -1 with 5 children becomes child 4.
    LightChild(static_cast<std::size_t>(index < 0 ? index + static_cast<long long>(count) : index));
}

} // namespace Velmora::JuceVelmoraLib
