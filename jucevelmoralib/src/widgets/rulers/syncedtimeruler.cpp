/*
 * Builds and draws a ruler measured in steps, where the resolution is the number of steps in a
 * bar. Create reads the XML attributes and returns a plain ruler, or a parameter-controlled one
 * when the node has a param attribute. StepLevel grades a step from 0 for a bar start to 4 for the
 * finest, and Paint uses that grade to look up whether the step gets a label and a tick. Those two
 * tables are computed in resizedChildren from width, length and resolution, so they must be
 * refreshed when one of these changes, before the next paint.
 */
#include "jucevelmoralib/src/widgets/rulers/syncedtimeruler.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimerulercontrolled.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreateLocation = "jucevelmoralib/src/widgets/syncedtimeruler";
// One opacity per step level, so grid lines fade from bars to the finest steps.
constexpr std::array<float, SyncedTimeRuler::kLevelCount> kGridAlpha = {0.5f, 0.4f, 0.3f, 0.25f, 0.2f};
// Pixels a tick needs, within this share of the width.
constexpr int kTickSpacing = 30;
// At width 1000 this leaves 700 pixels, room for 23 ticks of 30 pixels.
constexpr double kTickShare = 0.7;
constexpr double kLabelShare = 0.3;
constexpr double kBarLabelShare = 0.85;
// A paint never walks more steps than this (a huge length set by a slot).
constexpr int kMaxStepsPerPaint = 65536;

// Copies by length, so the value need not be zero-terminated.
std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// The attribute may be an arithmetic expression using the context's number constants, not just a
// literal.
int EvaluateInt(const XmlAttribute* attribute, const UIBuilderContext& context, const std::string& what)
{
    return ToBoundedInt(ArithmeticExpression::evaluate(Text(attribute), context.mNumberConstants), what);
}

// "." and the number.
std::string Part(int number)
{
    std::string text(1, '.');
    text += std::to_string(number);
    return text;
}

bool IsFineResolution(int resolution) { return resolution == 24 || resolution == 32; }
bool IsMediumResolution(int resolution) { return resolution == 12 || resolution == 16; }
bool IsEighthResolution(int resolution) { return resolution == 6 || resolution == 8; }

} // namespace

SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, int resolution, int length,
                                 float defaultZoom)
    : TimeRuler(name, 0.0f, rulerHeight, defaultZoom)
    , mResolution(resolution)
    , mLength(length)
{
    // The base class's time axis counts steps here, so the length in steps serves as both its end
    // and the zoom limit.
    SetMaxTime(static_cast<float>(length));
    SetMaxZoom(length);
}

std::unique_ptr<SmartComponent> SyncedTimeRuler::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const XmlAttribute* rulerHeight = GetNodeAttribute("ruler_height", node, style);
    if (rulerHeight == nullptr)
        throw CException("Time Ruler - undefined ruler height", kCreateLocation, __LINE__);
    const int height = EvaluateInt(rulerHeight, context, "ruler_height");
    const XmlAttribute* lengthAttribute = GetNodeAttribute("length", node, style);
    if (lengthAttribute == nullptr)
        throw CException("Synced Time Ruler - undefined length", kCreateLocation, __LINE__);
    const int length = EvaluateInt(lengthAttribute, context, "length");
    // The length is the max zoom factor, and a ruler without steps has no bar to divide.
    if (length < 1)
        throw CException(std::string("Synced Time Ruler - length must be at least 1, not ") + std::to_string(length),
                         kCreateLocation, __LINE__);
    // Looked up on the node alone; a param in the predefined style does not make the ruler
    // controlled.
    const bool controlled = node->first_attribute("param") != nullptr;
    const OptionalNumber defaultZoomNumber =
        GetOptionalNumberAttribute("default_zoom", node, style, context.mNumberConstants);
    const float defaultZoom = defaultZoomNumber.mPresent ? static_cast<float>(defaultZoomNumber.mValue) : 1.0f;

    std::unique_ptr<SyncedTimeRuler> ruler;
    if (controlled)
    {
        // The resolution attribute is not read in this branch; the ruler gets a parameter id in
        // its place.
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
        auto bound = std::make_unique<SyncedTimeRulerControlled>(
            name, context.mParamControllerGenerator, static_cast<std::uint32_t>(parameters.id), height, length,
            defaultZoom);
        ApplyParametersAttributes(node, name, context, parameters, bound.get(), true);
        ruler = std::move(bound);
    }
    else
    {
        const XmlAttribute* resolutionAttribute = GetNodeAttribute("resolution", node, style);
        if (resolutionAttribute == nullptr)
            throw CException("Synced Time Ruler - undefined resolution", kCreateLocation, __LINE__);
        const int resolution = EvaluateInt(resolutionAttribute, context, "resolution");
        // Checked before construction because the resolution is later used as a divisor.
        if (!IsSupportedResolution(resolution))
            throw CException(std::string("Synced Time Ruler - unsupported resolution ") + std::to_string(resolution)
                                 + " (1, 2, 3, 4, 6, 8, 12, 16, 24 or 32)",
                             kCreateLocation, __LINE__);
        ruler = std::make_unique<SyncedTimeRuler>(name, height, resolution, length, defaultZoom);
    }
    if (const XmlAttribute* reset = GetNodeAttribute("zoom_reset", node, style))
    {
        // Has an effect only together with zoom_reset; when absent it counts as false.
        const XmlAttribute* automatic = GetNodeAttribute("auto_zoom_reset", node, style);
        const bool autoReset = automatic != nullptr && XmlTools::ReadBoolAttribute(automatic, name);
        ruler->SetZoomReset(XmlTools::ReadBoolAttribute(reset, name), autoReset);
    }
    return ruler;
}

bool SyncedTimeRuler::IsSupportedResolution(int resolution)
{
    return (resolution >= 1 && resolution <= 3) ||
           std::find(kResolutionOfIndex.begin(), kResolutionOfIndex.end(), resolution) != kResolutionOfIndex.end();
}

// An index outside the table gives its first or last entry instead of failing.
int SyncedTimeRuler::ResolutionOfIndex(int index)
{
    const int last = static_cast<int>(kResolutionOfIndex.size()) - 1;
    return kResolutionOfIndex[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

// Works on the position inside the bar. At resolution 16, step 16 is level 0, step 20 starts a
// beat and is level 1, and step 18 is level 3. Level 2 occurs only at resolution 8, level 4 only
// at 24 and 32. The guard comes first so that the modulo never divides by zero.
int SyncedTimeRuler::StepLevel(int step, int resolution)
{
    if (!IsSupportedResolution(resolution) || step < 0)
        return 0;
    const int r = step % resolution;
    if (r == 0)
        return 0;
    // Fewer steps than beats: the steps inside a bar (its half, its thirds) mark at the beats' level.
    if (resolution < 4)
        return 1;
    const int q = resolution / 4;
    if (r % q == 0)
        return 1;
    if (resolution == 8)
        return 2;
    if (IsMediumResolution(resolution))
        return 3;
    // At 32 a beat has 8 steps: step 2 is even within its beat and gets level 3, step 3 gets level
    // 4.
    if (IsFineResolution(resolution))
        return (r % q) % 2 == 0 ? 3 : 4;
    return 1;
}

// Bar, beat and part all count from 1. At resolution 16, step 21 lies in the second bar with r =
// 5, which is beat 5 / 4 + 1 = 2 and part 5 % 4 + 1 = 2, giving "2.2.2". An empty string means the
// step has no label.
std::string SyncedTimeRuler::StepLabel(int step, int resolution)
{
    if (!IsSupportedResolution(resolution) || step < 0)
        return {};
    const int r = step % resolution;
    const std::string bar = std::to_string(step / resolution + 1);
    if (r == 0)
        return bar;
    switch (resolution)
    {
    case 2:
        // With two steps a bar the inner one is the half bar, which is beat 3 of 4.
        return bar + Part(3);
    case 4:
        return bar + Part(r + 1);
    case 8:
        return r % 2 == 0 ? bar + Part(r / 2 + 1) : std::string();
    case 12:
    case 16: {
        const int beat = resolution / 4;
        std::string label = bar + Part(r / beat + 1);
        if (r % beat != 0)
            label += Part(r % beat + 1);
        return label;
    }
    case 24:
    case 32: {
        const int beat = resolution / 4;
        const int s = r % beat;
        // Only every second step is named, so parts count in pairs: at 32, step 10 has s = 2 and
        // reads "1.2.2".
        if (s % 2 != 0)
            return {};
        std::string label = bar + Part(r / beat + 1);
        if (s != 0)
            label += Part(s / 2 + 1);
        return label;
    }
    default:
        return {};
    }
}

// Measures a sample text instead of the real labels, so the width depends on the font alone and
// not on the step.
int SyncedTimeRuler::BarLabelWidth() const
{
    return static_cast<int>(std::ceil(GetPaintFont().getStringWidthFloat("XX.X")));
}

int SyncedTimeRuler::StepLabelWidth() const
{
    return static_cast<int>(std::ceil(GetPaintFont().getStringWidthFloat("X.X.X")));
}

namespace {

// The marks of the bar and beat levels over whole steps: four beats a bar, a part bar its share
// of them; a bar of fewer steps than beats has a mark a step.
double BeatMarks(int whole, int resolution)
{
    // For 40 steps at resolution 16 this gives 8 x 4 / 16 = 2 for the part bar plus 4 x 2 = 8, so
    // 10 marks. The division is done in double, so a part bar may add a fraction.
    const int beats = std::min(resolution, 4);
    return static_cast<double>(whole % resolution) * beats / resolution +
           static_cast<double>(beats) * static_cast<double>(whole / resolution);
}

// The whole steps of a ruler length; 0 for a length that is no positive number.
int WholeSteps(float length)
{
    // NaN, infinity, zero and negative lengths give 0. The cap is applied before the cast, since
    // converting a double too large for int is undefined.
    return std::isfinite(length) && length > 0.0f
               ? static_cast<int>(std::min(static_cast<double>(length), kMaxAttributeInteger))
               : 0;
}

} // namespace

// Goes from coarse to fine and stops at the first level that does not fit, so finer levels stay
// off. With 64 steps at 16, width 800 and a = 30, the 4 bar labels need 120 of 680 pixels and are
// shown; the 16 beat labels need 480 of 240 and are not.
void SyncedTimeRuler::UpdateLabelLevels()
{
    mLabelLevels.fill(false);
    const double w = getWidth();
    const double n = std::isfinite(mMaxTime) ? mMaxTime : 0.0;
    const int whole = WholeSteps(mMaxTime);
    const int r = mResolution;
    const double a = BarLabelWidth();
    const double b = StepLabelWidth();
    const int bars = whole / r;
    if (a * bars > kBarLabelShare * w)
        return;
    mLabelLevels[0] = true;
    const double m = kLabelShare * w;
    if (a * BeatMarks(whole, r) > m)
        return;
    mLabelLevels[1] = true;
    if (IsEighthResolution(r))
    {
        mLabelLevels[2] = m >= a * n;
        return;
    }
    // Counts the steps down to level 3: every second one at 24 and 32, each one at 12 and 16. For
    // other resolutions it is 0 and level 3 is switched on without effect, as StepLevel does not
    // return it there.
    const int finer = IsFineResolution(r) ? whole / 2 : IsMediumResolution(r) ? whole : 0;
    if (b * finer > m)
        return;
    mLabelLevels[3] = true;
    mLabelLevels[4] = IsFineResolution(r) && m >= b * n;
}

// Same order as the labels, but bar ticks are on at any width. With 64 steps at 16 and width 1000,
// the 16 beat ticks need 480 of 700 pixels and appear; 64 ticks would need 1920, so the finer ones
// stay off.
void SyncedTimeRuler::UpdateTickLevels()
{
    mTickLevels.fill(false);
    mTickLevels[0] = true;
    const double g = kTickShare * getWidth();
    const int whole = WholeSteps(mMaxTime);
    const int r = mResolution;
    if (g < kTickSpacing * BeatMarks(whole, r))
        return;
    mTickLevels[1] = true;
    if (IsEighthResolution(r))
    {
        mTickLevels[2] = g >= static_cast<double>(kTickSpacing) * whole;
        return;
    }
    const int finer = IsMediumResolution(r) ? whole : IsFineResolution(r) ? whole / 2 : 0;
    if (g < static_cast<double>(kTickSpacing) * finer)
        return;
    mTickLevels[3] = true;
    mTickLevels[4] = IsFineResolution(r) && g >= static_cast<double>(kTickSpacing) * whole;
}

void SyncedTimeRuler::resizedChildren()
{
    TimeRuler::resizedChildren();
    UpdateLabelLevels();
    UpdateTickLevels();
}

void SyncedTimeRuler::Paint(juce::Graphics& graphics)
{
    const int w = getWidth();
    const int h = getHeight();
    const int band = GetStripHeight();
    const int tick = band / 4;
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(0, 0, w, band);
    const float n = mMaxTime;
    // Written as a negation so that NaN is caught too. It must come before the pixels per step are
    // computed, as both n and that result are divisors; the background is already drawn by then.
    if (!(n > 0.0f) || !std::isfinite(n) || w <= 0)
        return;
    const juce::Font font = GetPaintFont();
    graphics.setFont(font);
    const int labelWidth = std::max(BarLabelWidth(), StepLabelWidth());
    const int boxHeight = std::min(band - tick, static_cast<int>(font.getHeight() * 1.5f));
    const float d = static_cast<float>(w) / n;
    // Only the steps whose label or tick can reach the clip are walked.
    const juce::Rectangle<int> clip = graphics.getClipBounds();
    // Starts a label width left of the clip, because a label extends to the right of its step.
    // With 10 pixels a step, a clip at 500 and labels of 40, the walk begins at step 46.
    const double first = std::floor((clip.getX() - labelWidth) / static_cast<double>(d));
    const double end = std::min(static_cast<double>(n), (clip.getRight() + 1) / static_cast<double>(d) + 1.0);
    const int from = static_cast<int>(std::clamp(first, 0.0, kMaxAttributeInteger));
    // The number of steps in four bars. At resolution 16 that is 64, so steps 0, 64 and 128 keep
    // the labels of bars 1, 5 and 9.
    const int bars = 4 * mResolution;
    for (int i = from, walked = 0; i < end && walked < kMaxStepsPerPaint; ++i, ++walked)
    {
        const int x = static_cast<int>(d * static_cast<float>(i));
        const int level = StepLevel(i, mResolution);
        const auto u = static_cast<std::size_t>(level);
        // Without bar labels every fourth bar still carries one.
        if (mLabelLevels[u] || (level == 0 && !mLabelLevels[0] && i % bars == 0))
        {
            graphics.setColour(mForegroundColour);
            graphics.drawText(GetStepLabel(i), x, tick, labelWidth, boxHeight,
                              juce::Justification::centredLeft, true);
        }
        // Tested after the label, as the two tables are independent and a step may have a label
        // without a tick.
        if (!mTickLevels[u])
            continue;
        graphics.setColour(mForegroundColour);
        // A strip lower than 4 pixels has a tick height of 0.
        if (tick > 0)
            graphics.fillRect(x, 0, 1, tick);
        if (band < h)
        {
            // Maps 0 to 1 onto 0 to 255 by truncation: 0.5 gives 127 and 1.0 would give 255.
            const int alpha = std::min(static_cast<int>(kGridAlpha[u] * 255.996f), 255);
            graphics.setColour(mForegroundColour.withAlpha(static_cast<juce::uint8>(alpha)));
            graphics.fillRect(x, band, 1, h - band);
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
