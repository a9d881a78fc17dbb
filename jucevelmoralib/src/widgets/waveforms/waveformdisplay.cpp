/*
 * Draws one period of a wave whose shape and phase come from parameters found by name. Create maps
 * each parameter id to its title or own name, and UpdateViewFromModel uses that map to let Refresh
 * store shape and phase, then asks for a repaint. Paint samples the shape once per pixel column
 * through SampleWave and strokes and fills the result. The height recorded by
 * UpdateAfterChildrenLoading sets the scale of the line, so it should be called at the design
 * size.
 */
#include "jucevelmoralib/src/widgets/waveforms/waveformdisplay.h"

#include "basictools/clog.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Gives the position within a period, 1.25 becoming 0.25. fmod keeps the sign, so a negative x
// would give a negative result.
float Frac(float x)
{
    return std::fmod(x, 1.0f);
}

} // namespace

WaveformDisplay::WaveformDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
    // Names are paired with ids by position, so lists of different length cannot be matched.
    if (paramIds.size() != paramNames.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    for (std::size_t i = 0; i < paramIds.size(); ++i)
        mParamNames[paramIds[i]] = paramNames[i];
}

std::unique_ptr<SmartComponent> WaveformDisplay::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    std::vector<std::string> names = parameters.titles;
    if (ids.empty() && parameters.id >= 0)
    {
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
        names.push_back(parameters.name);
    }
    // Parameters without a title are known by their own names.
    const bool untitled = names.size() != ids.size();
    // Makes the lists equally long, as the constructor demands; missing titles become empty
    // strings and are filled in below.
    names.resize(ids.size());
    auto display = std::make_unique<WaveformDisplay>(name, context.mParamControllerGenerator, ids, names);
    // Done after construction because the controllers are reached through the display itself.
    if (untitled)
        for (auto& [id, text] : display->mParamNames)
            if (text.empty())
                text = display->GetParamController(id)->GetName();
    const std::string elementName(node->name(), node->name_size());
    juce::Colour wave = display->mWaveColour;
    juce::Colour axis = display->mAxisColour;
    if (const XmlAttribute* a = node->first_attribute("wave-color"))
        wave = AColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = node->first_attribute("centered"))
        display->mCentred = XmlTools::ReadBoolAttribute(a, elementName);
    if (const XmlAttribute* a = node->first_attribute("axis-color"))
        axis = AColour::GetColourFromAttribute(a, context);
    display->SetColours(wave, axis);
    return display;
}

// Gives a sample from -1 to 1 for x in periods. An unknown shape returns false and leaves value
// untouched. Uncentred shapes are the centred ones moved by half a period.
bool WaveformDisplay::SampleWave(int waveform, bool centred, float x, float& value)
{
    constexpr float kTwoPi = 6.28318530718f;
    switch (waveform)
    {
    case 0:
        value = centred ? std::sin(kTwoPi * x) : std::sin(-kTwoPi * x);
        return true;
    case 1:
    {
        const float e = centred ? Frac(x) : Frac(x + 0.5f);
        // Rises from -1 at e = 0 to 1 at e = 0.5 and falls back; e = 0.75 gives 0.
        value = e >= 0.5f ? 3.0f - 4.0f * e : 4.0f * e - 1.0f;
        return true;
    }
    case 2:
    case 3:
    {
        const float e = centred ? Frac(x + 0.5f) : Frac(x);
        // Shape 2 rises and shape 3 is its mirror image. The half period added when centred puts
        // the zero crossing at x = 0.
        value = waveform == 2 ? 2.0f * e - 1.0f : 1.0f - 2.0f * e;
        return true;
    }
    case 4:
    {
        const float e = centred ? Frac(x) : Frac(x + 0.5f);
        value = e >= 0.5f ? -1.0f : 1.0f;
        return true;
    }
    default:
        return false;
    }
}

void WaveformDisplay::Refresh(std::uint32_t paramId, const std::string& name)
{
    // Other parameters are left before their controller is asked for anything.
    if (name != "WaveForm" && name != "Phase")
        return;
    const float v = GetParamController(paramId)->GetValue();
    // Truncation gives four equal steps for 0 to 3, and shape 4 only at the very top: 0.99 still
    // yields 3.
    if (name == "WaveForm")
        mWaveform = static_cast<std::int32_t>(v * 4.0f);
    else
        mPhase = v;
}

void WaveformDisplay::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId == kNoParam)
    {
        for (const auto& [id, name] : mParamNames)
            Refresh(id, name);
    }
    else if (const auto found = mParamNames.find(paramId); found != mParamNames.end())
    {
        Refresh(paramId, found->second);
    }
    else
    {
        VLOG("gui", kLogWarning, "WaveformDisplay ", SmartComponent::GetName(), ": parameter ", paramId,
             " is not attached");
    }
    repaint();
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    // Later resizes leave this alone, which is what makes the line grow with the component.
    mReferenceHeight = getHeight();
    resizedChildren();
}

void WaveformDisplay::Paint(juce::Graphics& graphics)
{
    SmartComponent::Paint(graphics);
    juce::Graphics::ScopedSaveState state(graphics);
    const int width = getWidth();
    const int height = getHeight();
    // Falls back to 1 when the display was built without a height, avoiding a division by zero.
    const float a = mReferenceHeight > 0 ? static_cast<float>(height) / static_cast<float>(mReferenceHeight) : 1.0f;
    graphics.setColour(mAxisColour);
    if (width > 0)
        graphics.fillRect(0, height / 2, width, 1);
    if (mCentred && height > 0)
        graphics.fillRect(width / 2, 0, 1, height);
    // values[0] is read further down, so an empty row of samples must not get past here.
    if (width <= 0)
        return;

    std::vector<float> values(static_cast<std::size_t>(width));
    // Starting at 1 means that quieter waves are not stretched and the division by peak is always
    // valid.
    float peak = 1.0f;
    for (int i = 0; i < width; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(width) + mPhase;
        // With an unknown shape only the axes, already drawn, remain.
        if (!SampleWave(mWaveform, mCentred, x, values[static_cast<std::size_t>(i)]))
            return;
        peak = std::max(peak, std::abs(values[static_cast<std::size_t>(i)]));
    }
    // Keeps 5 pixels free above and below: at height 100, f is 45, so v = -1 lands on 5, 0 on 50
    // and 1 on 95. Positive samples are therefore drawn in the lower half.
    const float f = static_cast<float>(height - 10) / 2.0f;
    auto yOf = [&](float v) { return static_cast<float>(static_cast<int>(f + (v / peak) * f) + 5); };
    juce::Path path;
    // Starts left of the component, so the rise from the bottom edge to the first sample stays out
    // of view.
    path.startNewSubPath(-100.0f, static_cast<float>(height));
    path.lineTo(-50.0f, yOf(values[0]));
    for (int i = 0; i < width; ++i)
        path.lineTo(static_cast<float>(i), yOf(values[static_cast<std::size_t>(i)]));
    if (auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel()))
    {
        look->DrawGlowingPath(graphics, path, 6.0f * a, 32.0f * a, mWaveColour);
    }
    else
    {
        graphics.setColour(mWaveColour);
        graphics.strokePath(path, juce::PathStrokeType(6.0f * a));
    }
    // Added only after the stroke, so the line is not drawn down to the corner. Filling closes the
    // path along the bottom and tints the area below the wave.
    path.lineTo(static_cast<float>(width), static_cast<float>(height));
    if (!graphics.isClipEmpty() && !path.isEmpty())
    {
        graphics.setColour(mWaveColour.withAlpha(static_cast<juce::uint8>(38)));
        graphics.fillPath(path);
    }
}

} // namespace Velmora::JuceVelmoraLib
