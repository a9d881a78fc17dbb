/*
 * Builds an equaliser editor from an XML node and keeps the bound parameters, the band state held
 * in LegacyEqResponse and the drawing in step. Values flow from the parameters through
 * ReadBandParameters into the bands, and ComputeCurvePaths then makes the paths that Paint draws.
 * A press picks a handle and opens edit gestures, a drag writes parameters and reads them back
 * through UpdateViewFromModel, and the release closes the gestures. mSelectedBand carries the pick
 * from press to release and is -1 otherwise. It counts bands from 1, while the response's
 * accessors count from 0.
 */
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedparameq.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/eq/parameqeditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/tolvane1/deprecatedparameq";
constexpr const char* kAttributeLocation = "Velmora::JuceVelmoraLib::DeprecatedParamEQ::GetParamEQAttribute";

} // namespace

// Each value is looked up on the node together with its predefined style. Bad input ends in an
// exception, so a returned struct has passed the axis, line count and image checks.
DeprecatedParamEQAttributes DeprecatedParamEQ::GetParamEQAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    DeprecatedParamEQAttributes attributes;
    auto text = [&](const std::string& name) -> const XmlAttribute* { return GetNodeAttribute(name, node, style); };
    // The fallback applies to an absent attribute. Text that is no number becomes 0 through atoi,
    // so dB-lines="x" fails the check below instead of giving 2.
    auto integer = [&](const std::string& name, int fallback) {
        const XmlAttribute* a = text(name);
        return a != nullptr ? std::atoi(std::string(a->value(), a->value_size()).c_str()) : fallback;
    };
    // On means a leading integer of exactly 1: "1" is true, while "true" and "2" are both false.
    auto flag = [&](const std::string& name, bool fallback) {
        const XmlAttribute* a = text(name);
        return a != nullptr ? std::atoi(std::string(a->value(), a->value_size()).c_str()) == 1 : fallback;
    };
    if (const XmlAttribute* a = text("color"))
        attributes.colour = AColour::GetColourFromAttribute(a, context);
    attributes.pointSize = integer("point-size", 10);
    const bool hasMin = text("min-freq") != nullptr;
    const bool hasMax = text("max-freq") != nullptr;
    // The limits come as a pair or not at all, so a custom minimum is never combined with the
    // default maximum of 20000.
    if (hasMin != hasMax)
        throw CException("One of the attributes (freq-min or freq-max) is not defined", kSource, 1083);
    if (hasMin)
    {
        attributes.minFrequency = integer("min-freq", 12);
        attributes.maxFrequency = integer("max-freq", 20000);
    }
    // Runs for the default limits too, not just for those given in the node.
    LegacyEqResponse::CheckAxis(attributes.minFrequency, attributes.maxFrequency);
    attributes.dbLines = integer("dB-lines", 2);
    attributes.freqLines = integer("freq-lines", 11);
    // DrawGainGrid computes 40 / n with this count, which for 0 would be an integer division by
    // zero.
    if (attributes.dbLines < 1)
        throw CException("param-eq: dB-lines must be at least 1 (" + std::to_string(attributes.dbLines) + ")", kSource,
                         __LINE__);
    // DrawFrequencyGrid divides the plot width by this count.
    if (attributes.freqLines < 1)
        throw CException("param-eq: freq-lines must be at least 1 (" + std::to_string(attributes.freqLines) + ")",
                         kSource, __LINE__);
    attributes.drawGrid = flag("draw-grid", true);
    attributes.drawGlow = flag("draw-glow", false);
    if (const XmlAttribute* a = text("pin-image"))
        attributes.pinImage = ResolveConstants(std::string(a->value(), a->value_size()), context.mStringConstants);
    // The attributes are numbered from 1 and the arrays from 0, so min1 and max1 land in slot 0.
    // An absent limit stays -1.
    for (int band = 0; band < 4; ++band)
    {
        attributes.rangeMin[static_cast<std::size_t>(band)] = integer("min" + std::to_string(band + 1), -1);
        attributes.rangeMax[static_cast<std::size_t>(band)] = integer("max" + std::to_string(band + 1), -1);
    }
    std::string resolved;
    // A missing image is reported while the node is read, not at the first paint.
    if (!attributes.pinImage.empty() &&
        !VelmoraImageManager::GetInstance()->GetImageFromPath(attributes.pinImage, resolved, false, false))
        throw CException("Can't find image " + attributes.pinImage + " for param-eq ", kAttributeLocation, 1107);
    return attributes;
}

std::unique_ptr<SmartComponent> DeprecatedParamEQ::Create(const XmlNode* node, const std::string& name,
                                                          UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const DeprecatedParamEQAttributes attributes = GetParamEQAttribute(node, context);
    return std::make_unique<DeprecatedParamEQ>(name, attributes, context.mParamControllerGenerator, parameters.ids);
}

DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, const DeprecatedParamEQAttributes& attributes,
                                     IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , mIds(ids)
{
    // BandParameters hands out indices up to 13 and Id does not check them, so a shorter list
    // would be read past its end. Further ids are stored, but no band refers to them.
    if (mIds.size() < kParameterCount)
        throw CException("param-eq " + name + ": 14 parameters required, " + std::to_string(mIds.size()) + " given",
                         kSource, __LINE__);
    SetAxis(attributes.minFrequency, attributes.maxFrequency);
    mColour = attributes.colour;
    mGridColour = mColour.withAlpha(static_cast<juce::uint8>(0x7F));
    mPointSize = attributes.pointSize;
    mDbLines = attributes.dbLines;
    mFreqLines = attributes.freqLines;
    mDrawGrid = attributes.drawGrid;
    mDrawGlow = attributes.drawGlow;
    for (int band = 0; band < 4; ++band)
        SetBandRange(band, attributes.rangeMin[static_cast<std::size_t>(band)],
                     attributes.rangeMax[static_cast<std::size_t>(band)]);
    Margins margins;
    // The margins make room for the grid's labels; without a grid the default margins stay. A
    // point size of 10 gives 35, 10, 5 and 14.
    if (mDrawGrid)
        margins = {35, mPointSize, mPointSize / 2, 14};
    SetMargins(margins);
    SetClickOnMouseDown(true);
    if (!attributes.pinImage.empty())
        LoadNamedImage("pin-image", attributes.pinImage, false);
    // The same sequence as in UpdateViewFromModel, run directly so that the editor has a curve
    // before the first notification.
    for (int band = 1; band <= 4; ++band)
        ReadBandParameters(band);
    SetComponentSize(getWidth(), getHeight());
    ComputeCurvePaths();
    repaint();
}

DeprecatedParamEQ::~DeprecatedParamEQ()
{
    // The component can go away in the middle of a drag, with edits still open. An exception
    // leaving a destructor would terminate the program, hence the catch-all.
    try
    {
        CloseGestures();
    }
    catch (...)
    {
    }
}

// The four rows together use each index from 0 to 13 exactly once. The default row serves band 4,
// so callers must keep to 1..4: another number would act on band 4 without notice.
std::array<int, 4> DeprecatedParamEQ::BandParameters(int band)
{
    switch (band)
    {
    case 1: return {0, 1, -1, 2};
    case 2: return {3, 4, 5, 6};
    case 3: return {7, 8, 9, 10};
    default: return {11, 12, -1, 13};
    }
}

float DeprecatedParamEQ::Value(int index)
{
    return GetParamController(Id(index))->GetValue();
}

// The band's values are stored with its old on flag first, and the loop then replaces the flag.
// The paths are not rebuilt here, so callers go on to ComputeCurvePaths.
void DeprecatedParamEQ::ReadBandParameters(int band)
{
    const std::array<int, 4> p = BandParameters(band);
    const int b = band - 1;
    // Bands 1 and 4 have no Q parameter and store 0 instead.
    SetBand(b, Value(p[0]), Value(p[1]), p[2] >= 0 ? Value(p[2]) : 0.0f, GetOn(b));
    for (int k = 1; k <= 4; ++k)
    {
        const std::array<int, 4> q = BandParameters(k);
        // Frequency, gain and Q are passed back unchanged so that just the flag differs. Rounding
        // up makes a partial value count as on: 0.2 gives 1, and 0 gives 0.
        SetBand(k - 1, GetFrequencyValue(k - 1), GetGainValue(k - 1), GetQValue(k - 1),
                static_cast<int>(std::ceil(Value(q[3]))));
    }
    ComputeCoefficients();
}

// The id is ignored: a change to one parameter re-reads all four bands. Resizing and the mouse
// handlers come through here as well, so curve and handles are rebuilt in one place.
void DeprecatedParamEQ::UpdateViewFromModel(std::uint32_t)
{
    Guarded("DeprecatedParamEQ::UpdateViewFromModel", [&] {
        for (int band = 1; band <= 4; ++band)
            ReadBandParameters(band);
        SetComponentSize(getWidth(), getHeight());
        ComputeCurvePaths();
        repaint();
    });
}

void DeprecatedParamEQ::resizedChildren()
{
    UpdateViewFromModel(0);
}

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    // Reference height for the scale in Paint and PickThreshold, which fall back to a scale of 1
    // while it is 0.
    mInitialHeight = getHeight();
    mPinHeight = 0;
    if (HasNamedImage("pin-image"))
    {
        const juce::Image pin = GetNamedImage("pin-image");
        // An invalid image counts as no pin, which brings back the round handles and their pick
        // distance.
        mPinHeight = pin.isValid() ? pin.getHeight() : 0;
    }
}

int DeprecatedParamEQ::PickThreshold() const
{
    if (mPinHeight > 0)
    {
        // The reach follows the editor's height: a pin 20 high, shown at half the initial height,
        // has a radius of 5 and gives 25.
        const double scale = mInitialHeight > 0 ? static_cast<double>(getHeight()) / mInitialHeight : 1.0;
        const double radius = mPinHeight * 0.5 * scale;
        return static_cast<int>(radius * radius);
    }
    // Round handles do not scale. A point size of 10 gives 30, a reach of about 5.5 pixels.
    return mPointSize * 3;
}

// Leaves its result in mSelectedBand, 1 to 4 or -1 for a miss, and the later drag and release
// depend on it.
bool DeprecatedParamEQ::HitTestBand(int x, int y)
{
    mSelectedBand = -1;
    double best = 100000.0;
    const Margins& m = GetMargins();
    for (int band = 1; band <= 4; ++band)
    {
        const int b = band - 1;
        const double px = BandToX(GetFrequencyValue(b), b);
        // Gain 1 lies at the top of the plot and 0 at its bottom. Paint uses the same mapping, so
        // the press is measured from the centre of the drawn handle.
        const double py = (1.0 - GetGainValue(b)) * PlotHeight() + m.top;
        const double d2 = (px - x) * (px - x) + (py - y) * (py - y);
        // A band that is off has no handle and cannot be picked. The strict comparison gives a tie
        // to the lower band number.
        if (d2 < best && GetOn(b) != 0)
        {
            best = d2;
            mSelectedBand = band;
        }
    }
    if (mSelectedBand < 0 || best > PickThreshold())
    {
        mSelectedBand = -1;
        return false;
    }
    const std::array<int, 4> p = BandParameters(mSelectedBand);
    mOpenGestures.clear();
    // Covers frequency, gain and Q; the mouse does not change the on parameter in the last
    // position. An id is recorded once its BeginEdit has returned, so CloseGestures ends nothing
    // that did not begin.
    for (int i = 0; i < 3; ++i)
        if (p[static_cast<std::size_t>(i)] >= 0)
        {
            const std::uint32_t id = Id(p[static_cast<std::size_t>(i)]);
            GetParamController(id)->BeginEdit();
            mOpenGestures.push_back(id);
        }
    // A right drag works from this value and not from the last one written, so successive drag
    // events do not add up.
    if (p[2] >= 0)
        mQAtPress = GetQValue(mSelectedBand - 1);
    return true;
}

// The list is moved out and emptied before the edits end, so a later call, such as the
// destructor's after a release, does not end them twice.
void DeprecatedParamEQ::CloseGestures()
{
    const std::vector<std::uint32_t> open = std::move(mOpenGestures);
    mOpenGestures.clear();
    for (std::uint32_t id : open)
        GetParamController(id)->EndEdit();
}

// With the left button both values are absolute positions. With the right one yValue is the
// vertical distance since the press, positive downwards, so dragging up raises Q: 0.5 at the press
// and a distance of -0.2 give 0.7. Bands 1 and 4 ignore the right button.
void DeprecatedParamEQ::SetBandFromMouse(int band, float xValue, float yValue, bool rightButton)
{
    const std::array<int, 4> p = BandParameters(band);
    if (!rightButton)
    {
        SetValueOfParam(Id(p[0]), xValue, true);
        SetValueOfParam(Id(p[1]), yValue, true);
        return;
    }
    if (p[2] >= 0)
        SetValueOfParam(Id(p[2]), std::clamp(mQAtPress - yValue, 0.0f, 1.0f), true);
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    Guarded("DeprecatedParamEQ::mouseDown", [&] {
        // A plot without area has no handles to press.
        if (!HasPlotArea() || !HitTestBand(event.x, event.y))
            return;
        const int b = mSelectedBand - 1;
        const bool right = event.mods.isRightButtonDown();
        const float xValue = static_cast<float>(std::clamp(XToNormalized(event.x, b), 0.0, 1.0));
        // A right press passes a distance of 0 and so writes back the Q just read. A left press
        // brings the handle to the mouse at once.
        const float yValue =
            right ? 0.0f
                  : std::clamp(1.0f - static_cast<float>(event.y - GetMargins().top) / static_cast<float>(PlotHeight()),
                               0.0f, 1.0f);
        SetBandFromMouse(mSelectedBand, xValue, yValue, right);
        UpdateViewFromModel(0);
    });
    // Runs for a press that hit no handle as well.
    SmartComponent::mouseDown(event);
}

void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    Guarded("DeprecatedParamEQ::mouseDrag", [&] {
        // Without a hit at the press there is no gesture to write under. The plot check also keeps
        // a zero height out of the divisions below.
        if (mSelectedBand < 1 || !HasPlotArea())
            return;
        const int b = mSelectedBand - 1;
        const bool right = event.mods.isRightButtonDown();
        const float plotHeight = static_cast<float>(PlotHeight());
        const float xValue = static_cast<float>(std::clamp(XToNormalized(event.x, b), 0.0, 1.0));
        // With the right button this is the distance from the press as a share of the plot height:
        // 30 pixels down on a height of 120 give 0.25. With the left one it is the position, 1 at
        // the top.
        const float yValue =
            right ? std::clamp(static_cast<float>(juce::roundToInt(event.getDistanceFromDragStartY())) / plotHeight,
                               -1.0f, 1.0f)
                  : std::clamp(1.0f - static_cast<float>(event.y - GetMargins().top) / plotHeight, 0.0f, 1.0f);
        SetBandFromMouse(mSelectedBand, xValue, yValue, right);
        UpdateViewFromModel(0);
    });
    SmartComponent::mouseDrag(event);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& event)
{
    // Gestures opened at the press close even when the editor was disabled since.
    Guarded("DeprecatedParamEQ::mouseUp", [&] {
        if (mSelectedBand >= 1)
            CloseGestures();
        // Later drag events do nothing until another press hits a handle.
        mSelectedBand = -1;
    });
    if (!IsEnabledWithAncestors())
        return;
    SmartComponent::mouseUp(event);
}

void DeprecatedParamEQ::DrawFrequencyGrid(juce::Graphics& graphics)
{
    graphics.setFont(juce::Font(8.0f, juce::Font::plain));
    const Margins& m = GetMargins();
    const int plotWidth = PlotWidth();
    const double logQ = std::log10(static_cast<double>(GetQuotient()));
    const int a = m.left - 2;
    const int h2 = a / 2;
    const int labelY = static_cast<int>(getHeight() - 8);
    for (int i = 0; i <= mFreqLines; ++i)
    {
        const double step = static_cast<double>(plotWidth) / mFreqLines;
        // The plot width cancels out, which leaves the minimum times the quotient to the power i /
        // mFreqLines. Neighbouring lines therefore differ by a constant factor, not by a constant
        // number of hertz.
        const double f = GetMinFrequency() * std::pow(10.0, i * step * logQ / plotWidth);
        const double x = FrequencyToX(f);
        // The two outermost positions carry a label without a line, so 11 divisions make 10 inner
        // lines. Paint's rounded border marks the edges.
        if (i > 0 && i < mFreqLines)
        {
            graphics.setColour(mGridColour);
            graphics.drawLine(static_cast<float>(x), static_cast<float>(m.top), static_cast<float>(x),
                              static_cast<float>(getHeight() - m.bottom));
            graphics.setColour(mColour);
            graphics.drawText(FormatFrequency(f), static_cast<int>(x - 3 - h2), labelY, a, 8,
                              juce::Justification::centred, false);
        }
        else if (i == mFreqLines)
        {
            graphics.setColour(mColour);
            // Printed from the maximum itself, since the computed f can miss it by rounding. The
            // box starts 12 pixels further left and is wider by the right margin.
            graphics.drawText(FormatFrequency(GetMaxFrequency()), static_cast<int>(x) - h2 - 12, labelY, m.right + a, 8,
                              juce::Justification::centred, false);
        }
        else
        {
            graphics.setColour(mColour);
            graphics.drawText(FormatFrequency(f) + "Hz", static_cast<int>(x - h2), labelY, a, 8,
                              juce::Justification::centred, false);
        }
    }
}

void DeprecatedParamEQ::DrawGainGrid(juce::Graphics& graphics)
{
    graphics.setFont(juce::Font(8.0f, juce::Font::plain));
    const Margins& m = GetMargins();
    const int n = mDbLines;
    const int xEnd = static_cast<int>(FrequencyToX(GetMaxFrequency()) - 0.5);
    const int step = 40 / n;
    for (int i = -n; i <= n; ++i)
    {
        const double label = 40.0 / n * i;
        // The plot spans 80 dB, from -40 at the bottom to 40 at the top. With mDbLines at 2 the
        // step is 20, so i = 1 lies at (20 + 40) / 80, three quarters of the way up.
        const int y = static_cast<int>(
            std::floor((getHeight() - m.bottom) - (i * step + 40) * static_cast<double>(PlotHeight()) / 80.0) + 0.5);
        if (i > -n && i < n)
        {
            // The 0 dB line stands out in the full colour; the other lines are half transparent.
            graphics.setColour(i == 0 ? mColour : mGridColour);
            graphics.drawLine(static_cast<float>(m.left), static_cast<float>(y), static_cast<float>(xEnd),
                              static_cast<float>(y));
        }
        graphics.setColour(mColour);
        graphics.drawText(FormatFrequency(label) + " db", 0, y - 4, m.left - 4, 8, juce::Justification::centred, false);
    }
}

void DeprecatedParamEQ::Paint(juce::Graphics& graphics)
{
    if (!HasPlotArea())
        return;
    // Line width, glow and pin follow the editor's height, while the round handles keep
    // mPointSize.
    const float scale = mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    const Margins& m = GetMargins();
    const int plotHeight = PlotHeight();
    const float xSpan = static_cast<float>(FrequencyToX(GetMaxFrequency()) - m.left - 0.5);
    if (mDrawGrid)
    {
        DrawFrequencyGrid(graphics);
        DrawGainGrid(graphics);
    }
    graphics.setColour(mColour);
    if (mDrawGrid)
        graphics.drawRoundedRectangle(static_cast<float>(m.left), static_cast<float>(m.top), xSpan - 1.0f,
                                      static_cast<float>(plotHeight - 1), 4.0f, 2.0f);
    auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel());
    // The glow needs an ALookAndFeel. Under another look and feel the plain stroke is drawn even
    // when the attribute asks for glow.
    if (mDrawGlow && look != nullptr)
        look->DrawGlowingPath(graphics, GetLinePath(), 3.0f * scale, 30.0f * scale, mColour);
    else
    {
        graphics.setColour(mColour);
        graphics.strokePath(GetLinePath(), juce::PathStrokeType(3.0f * scale, juce::PathStrokeType::mitered,
                                                                juce::PathStrokeType::butt));
    }
    const juce::Colour fg = GetForegroundColour();
    if (!graphics.getClipBounds().isEmpty() && !GetFillPath().isEmpty())
    {
        const auto half = static_cast<juce::uint8>(std::min(255, juce::roundToInt(fg.getAlpha() * 0.5f)));
        const float h = static_cast<float>(getHeight());
        // Both ends have half the foreground's alpha, 200 becoming 100, and the middle is clear,
        // so the fill fades out towards half the height.
        juce::ColourGradient gradient(fg.withAlpha(half), 0.0f, 0.75f * h, fg.withAlpha(half), 0.0f, 0.25f * h, false);
        gradient.addColour(0.5, fg.withAlpha(static_cast<juce::uint8>(0)));
        graphics.setGradientFill(gradient);
        graphics.fillPath(GetFillPath());
    }
    const bool pin = mPinHeight > 0 && HasNamedImage("pin-image");
    // A pin is drawn into a square whose side is its scaled height.
    const int size = pin ? static_cast<int>(static_cast<float>(mPinHeight) * scale) : mPointSize;
    const int half = size / 2;
    const juce::Image pinImage = pin ? GetNamedImage("pin-image") : juce::Image();
    for (int band = 1; band <= 4; ++band)
    {
        const int b = band - 1;
        if (GetOn(b) == 0)
            continue;
        const int x = static_cast<int>(BandToX(GetFrequencyValue(b), b));
        const int y = m.top - static_cast<int>((GetGainValue(b) - 1.0f) * static_cast<float>(plotHeight));
        if (pin && pinImage.isValid())
        {
            graphics.drawImage(pinImage, x - half, y - half, size, size, 0, 0, pinImage.getWidth(),
                               pinImage.getHeight());
            // Pins carry no band number; the label below belongs to the round handles.
            continue;
        }
        graphics.setColour(mColour);
        graphics.fillEllipse(static_cast<float>(x - mPointSize / 2), static_cast<float>(y - mPointSize / 2),
                             static_cast<float>(mPointSize), static_cast<float>(mPointSize));
        graphics.drawText(juce::String(band), x - mPointSize / 2, y + mPointSize / 2 + 2, mPointSize, 10,
                          juce::Justification::centred, true);
    }
}

} // namespace Velmora::JuceVelmoraLib
