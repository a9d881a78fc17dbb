/*
 * Lets the user shape a quadratic curve by dragging three handles backed by four parameters, in
 * the order start level, control x, control y, end level. Cached copies of the values feed both
 * painting and hit testing, and are refreshed from the controllers after model changes and after
 * each write. A mouse press picks the nearest handle and opens the edit on its parameters,
 * dragging writes them, and the release closes the edit. Handles are numbered 1 to 3, with -1 for
 * none.
 */
#include "jucevelmoralib/src/widgets/modulation/modulationcurve.h"

#include "basictools/cexception.h"
#include "basictools/math/clamp01.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The visible area runs from -0.055 to 1.045 across and from 1.1 at the top down to -0.1 at the
// bottom, so handles at 0 or 1 lie inside the component. ToCurve and ToPixels must share these
// numbers, or clicks would miss the drawn handles.
constexpr float kLeft = -0.055f;
constexpr float kSpanX = 1.045f - (-0.055f);
constexpr float kTop = 1.1f;
constexpr float kSpanY = 1.2f;

} // namespace

ModulationCurve::ModulationCurve(const std::string& name, const ModulationCurveAttributes& attributes,
                                 IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mIds(paramIds)
    , mLineColour(attributes.lineColour)
    , mArrowColour(attributes.arrowColour)
    , mBackground(attributes.backgroundColour)
{
    // Value and WriteSelected index the ids up to 3 without a check of their own and rely on this
    // one. Further ids are accepted, but no handle uses them.
    if (mIds.size() < 4)
        throw CException("Modulation curve " + name + " needs 4 parameters, not " + std::to_string(mIds.size()),
                         "Velmora::JuceVelmoraLib::ModulationCurve::ModulationCurve", __LINE__);
    mSelected = -1;
    for (int point = 1; point <= 3; ++point)
        RefreshPoint(point);
    SetClickOnMouseDown(true);
    repaint();
}

ModulationCurve::~ModulationCurve() = default;

ModulationCurveAttributes ModulationCurve::GetModulationCurveAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    ModulationCurveAttributes attributes;
    if (const XmlAttribute* colour = GetNodeAttribute("line-color", node, style))
        attributes.lineColour = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* colour = GetNodeAttribute("arrow-color", node, style))
        attributes.arrowColour = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* colour = GetNodeAttribute("background-color", node, style))
        attributes.backgroundColour = AColour::GetColourFromAttribute(colour, context);
    return attributes;
}

std::unique_ptr<SmartComponent> ModulationCurve::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A single id does not satisfy the constructor, whose exception then reports 1 parameter.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    return std::make_unique<ModulationCurve>(name, GetModulationCurveAttribute(node, context),
                                             context.mParamControllerGenerator, ids);
}

// A slot without a parameter reads as 0, so its coordinate is drawn at 0.
float ModulationCurve::Value(std::size_t index)
{
    return mIds[index] == kNoParam ? 0.0f : GetParamController(mIds[index])->GetValue();
}

// Copies the parameters of one handle into the cache; the grouping must match ParamsOf and
// WriteSelected. Other numbers, including -1, change nothing.
void ModulationCurve::RefreshPoint(int point)
{
    switch (point)
    {
    case 1:
        mStartLevel = Value(0);
        break;
    case 2:
        mControlX = Value(1);
        mControlY = Value(2);
        break;
    case 3:
        mEndLevel = Value(3);
        break;
    default:
        break;
    }
}

void ModulationCurve::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    // The changed id is ignored and all three handles are read again, which also covers several
    // parameters changing together.
    for (int point = 1; point <= 3; ++point)
        RefreshPoint(point);
    repaint();
}

// Pixel y grows downwards and curve y upwards, hence the subtraction. In a component 220 by 240,
// the pixel (110, 120) maps to x 0.5 * 1.1 - 0.055 = 0.495 and y 1.1 - 0.5 * 1.2 = 0.5. The lower
// limit of 1 avoids dividing by zero while the component has no size.
juce::Point<float> ModulationCurve::ToCurve(juce::Point<int> mouse) const
{
    return {static_cast<float>(mouse.x) / static_cast<float>(std::max(getWidth(), 1)) * kSpanX + kLeft,
            kTop - static_cast<float>(mouse.y) / static_cast<float>(std::max(getHeight(), 1)) * kSpanY};
}

// Adding 0.5 before the cast rounds to the nearest pixel. With width 221, x = 0 gives 0.05 * 220 =
// 11. The scale is the size less 1, while ToCurve uses the full size, so a round trip may be off
// by a pixel.
juce::Point<int> ModulationCurve::ToPixels(float x, float y) const
{
    return {static_cast<int>((x - kLeft) / kSpanX * static_cast<float>(getWidth() - 1) + 0.5f),
            static_cast<int>((kTop - y) / kSpanY * static_cast<float>(getHeight() - 1) + 0.5f)};
}

// Used for both BeginEdit and EndEdit, so a press and its release address the same parameters.
std::vector<std::size_t> ModulationCurve::ParamsOf(int point) const
{
    switch (point)
    {
    case 1:
        return {0};
    case 2:
        return {1, 2};
    case 3:
        return {3};
    default:
        return {};
    }
}

// Clamping happens here for presses and drags alike. The two end handles move only vertically, so
// their x is dropped.
void ModulationCurve::WriteSelected(float x, float y)
{
    x = Clamp01(x);
    y = Clamp01(y);
    switch (mSelected)
    {
    case 1:
        SetValueOfParam(mIds[0], y, false);
        break;
    case 2:
        SetValueOfParam(mIds[1], x, false);
        SetValueOfParam(mIds[2], y, false);
        break;
    case 3:
        SetValueOfParam(mIds[3], y, false);
        break;
    default:
        return;
    }
    // Reads the values back from the controllers, so the drawing shows what they hold after the
    // write, not what the mouse asked for.
    RefreshPoint(mSelected);
    repaint();
}

void ModulationCurve::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] { HandleMouseDown(event); });
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { HandleMouseDrag(event); });
}

void ModulationCurve::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] { HandleMouseUp(event); });
}

void ModulationCurve::HandleMouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    const juce::Point<float> p = ToCurve(event.getPosition());
    // Squared distances in curve units to the start handle at x = 0, the control handle and the
    // end handle at x = 1. On a tie the earlier one wins.
    const float distances[] = {p.x * p.x + (mStartLevel - p.y) * (mStartLevel - p.y),
                               (mControlX - p.x) * (mControlX - p.x) + (mControlY - p.y) * (mControlY - p.y),
                               (1.0f - p.x) * (1.0f - p.x) + (mEndLevel - p.y) * (mEndLevel - p.y)};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (distances[i] < distances[best])
            best = i;
    // The limit is squared too, so a handle is caught within about 0.14. With the start level at
    // 0.5, a press at (0.1, 0.55) is 0.0125 away and can pick it; (0.1, 0.65) gives 0.0325 and
    // cannot.
    if (distances[best] > 0.02f)
    {
        mSelected = -1;
    }
    else
    {
        mSelected = best + 1;
        // Opened before the first write, so the jump to the pointer belongs to the same edit as
        // the drag.
        for (const std::size_t index : ParamsOf(mSelected))
            GetParamController(mIds[index])->BeginEdit();
        // The unclamped press position is kept as the base for dragging. A pointer pulled up to
        // 1.08 writes 1, and moving back to 0.9 writes 0.9 at once, without having to make up the
        // overshoot.
        mStartX = mSelected == 1 ? 0.0f : (mSelected == 2 ? p.x : 1.0f);
        mStartY = p.y;
        mDownX = p.x;
        mDownY = p.y;
        // The point jumps to the pointer, kept within 0..1.
        WriteSelected(p.x, p.y);
    }
    SmartComponent::mouseDown(event);
}

void ModulationCurve::HandleMouseDrag(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    if (mSelected >= 1)
    {
        const juce::Point<float> p = ToCurve(event.getPosition());
        // Computed from the press position and not from the previous drag event, so rounding does
        // not add up over a long drag.
        WriteSelected(mStartX + (p.x - mDownX), mStartY + (p.y - mDownY));
    }
    SmartComponent::mouseDrag(event);
}

void ModulationCurve::HandleMouseUp(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    mDownX = 0.0f;
    mDownY = 0.0f;
    if (mSelected >= 1)
    {
        // Must run before mSelected is reset, because the handle number decides which edits are
        // closed.
        for (const std::size_t index : ParamsOf(mSelected))
            GetParamController(mIds[index])->EndEdit();
        mSelected = -1;
    }
    SmartComponent::mouseUp(event);
}

void ModulationCurve::Paint(juce::Graphics& graphics)
{
    const float h = static_cast<float>(getHeight());
    graphics.fillAll(mBackground);
    graphics.setColour(mArrowColour);
    auto arrow = [&](juce::Point<int> from, juce::Point<int> to) {
        juce::Path path;
        // Shaft thickness, head width and head length follow the height: 2, 8 and 16 pixels at
        // height 200.
        path.addArrow(juce::Line<float>(from.toFloat(), to.toFloat()), h * 0.01f, h * 0.04f, h * 0.08f);
        graphics.fillPath(path);
    };
    arrow(ToPixels(0.0f, 0.0f), ToPixels(0.0f, 1.0f));
    // The horizontal axis lies at level 0.5, the middle of the value range, not at 0.
    arrow(ToPixels(0.0f, 0.5f), ToPixels(1.0f, 0.5f));
    graphics.setColour(mLineColour);
    const float d = h * 0.04f;
    for (const juce::Point<float> point : {juce::Point<float>(0.0f, mStartLevel), juce::Point<float>(1.0f, mEndLevel),
                                           juce::Point<float>(mControlX, mControlY)})
    {
        const juce::Point<float> p = ToPixels(point.x, point.y).toFloat();
        // fillEllipse takes the top left corner of the box, so half the diameter is subtracted to
        // centre the dot.
        graphics.fillEllipse(p.x - d / 2.0f, p.y - d / 2.0f, d, d);
    }
    juce::Path curve;
    curve.startNewSubPath(ToPixels(0.0f, mStartLevel).toFloat());
    // The middle handle is a Bezier control point: it pulls the curve, which in general does not
    // pass through it. With both ends at 0 and the control at height 1, the curve peaks at 0.5.
    curve.quadraticTo(ToPixels(mControlX, mControlY).toFloat(), ToPixels(1.0f, mEndLevel).toFloat());
    graphics.strokePath(curve, juce::PathStrokeType(h * 0.01f, juce::PathStrokeType::mitered,
                                                    juce::PathStrokeType::butt));
}

} // namespace Velmora::JuceVelmoraLib
