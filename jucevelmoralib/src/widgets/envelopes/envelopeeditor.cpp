/*
 * Shows an envelope as five draggable points and edits the parameters behind them. Values flow
 * from the parameter controllers into the lengths mT and levels mL, from which DerivePoints builds
 * the x positions used for painting and hit testing. A mouse press selects the nearest point and
 * begins an edit on its parameters, a drag writes new values and reads them back, and the release
 * ends the edit. The selected point, or -1 for none, links these three steps. Points are numbered
 * from 1 in the methods, while the arrays start at 0.
 */
#include "jucevelmoralib/src/widgets/envelopes/envelopeeditor.h"

#include "basictools/cexception.h"
#include "basictools/math/clamp01.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The visible envelope area runs from -0.05 to 4.24 in x and from 1.03 down to -0.03 in y, so
// points at the limits 0 and 1 keep a small distance from the border.
constexpr float kLeft = -0.05f;
constexpr float kSpanX = 4.29f;
constexpr float kTop = 1.03f;
constexpr float kSpanY = 1.06f;

} // namespace

EnvelopeEditor::EnvelopeEditor(const std::string& name, const EnvelopeEditorAttributes& attributes,
                               IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mIds(paramIds)
    , mPrecision(attributes.mousePrecision)
    , mMousePrecision(attributes.mousePrecision)
    , mFineTunePrecision(attributes.fineTunePrecision)
    , mLineColour(attributes.lineColour)
    , mY5Locked(attributes.y5Locked)
{
    // Checked before any value is read, because the methods below index mIds directly, up to
    // position 10.
    if (paramIds.size() < kNbParams)
        throw CException("Envelope editor " + name + " needs " + std::to_string(kNbParams) + " parameters, not "
                             + std::to_string(paramIds.size()),
                         "Velmora::JuceVelmoraLib::EnvelopeEditor::EnvelopeEditor", __LINE__);
    SetClickOnMouseDown(true);
    ReadAllParameters();
    // No point is selected until a press hits one.
    mSelected = -1;
    DerivePoints();
    for (int point = 1; point <= 5; ++point)
        RefreshPoint(point);
    repaint();
}

EnvelopeEditor::~EnvelopeEditor() = default;

EnvelopeEditorAttributes EnvelopeEditor::GetEnvelopeEditorAttribute(const XmlNode* node, const std::string& name,
                                                                    UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    EnvelopeEditorAttributes attributes;
    // An attribute given neither in the node nor in its predefined style leaves the default of
    // EnvelopeEditorAttributes in place; the same holds for the others below.
    if (const XmlAttribute* precision = GetNodeAttribute("mouse-precision", node, style))
        attributes.mousePrecision = ReadLeadingIntegerAttribute(precision);
    if (const XmlAttribute* precision = GetNodeAttribute("mouse-precision-finetune", node, style))
        attributes.fineTunePrecision = ReadLeadingIntegerAttribute(precision);
    if (const XmlAttribute* locked = GetNodeAttribute("y5-locked", node, style))
        attributes.y5Locked = XmlTools::ReadBoolAttribute(locked, name);
    if (const XmlAttribute* colour = GetNodeAttribute("line-color", node, style))
        attributes.lineColour = AColour::GetColourFromAttribute(colour, context);
    return attributes;
}

std::unique_ptr<SmartComponent> EnvelopeEditor::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A description without a list of ids falls back to its single id, and the constructor's count
    // check decides whether that is enough.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    const EnvelopeEditorAttributes attributes = GetEnvelopeEditorAttribute(node, name, context);
    return std::make_unique<EnvelopeEditor>(name, attributes, context.mParamControllerGenerator, ids);
}

float EnvelopeEditor::Value(std::size_t index)
{
    return GetParamController(mIds[index])->GetValue();
}

void EnvelopeEditor::ReadAllParameters()
{
    // Odd positions hold the four lengths. Integer division maps them to slots: 1, 3, 5, 7 become
    // 0, 1, 2, 3.
    for (const std::size_t index : {1u, 3u, 5u, 7u})
        if (mIds[index] != kNoParam)
            mT[index / 2] = Value(index);
    // Even positions up to 8 hold the five levels, and halving gives slots 0 to 4. Positions
    // without a parameter keep their present value.
    for (const std::size_t index : {0u, 2u, 4u, 6u, 8u})
        if (mIds[index] != kNoParam)
            mL[index / 2] = Value(index);
    if (mIds[10] != kNoParam)
        mSelector = static_cast<int>(Value(10));
}

void EnvelopeEditor::DerivePoints()
{
    // Each x is the sum of the lengths before it. Lengths 0.1, 0.2, 0.3 and 0.4 put the first four
    // points at 0, 0.1, 0.3 and 0.6, and the fifth at 1.0 plus mPlateau.
    mX[0] = 0.0f;
    mX[1] = mT[0];
    mX[2] = mT[0] + mT[1];
    mX[3] = mX[2] + mT[2];
    mX4p = mX[3] + mPlateau;
    mX[4] = mX4p + mT[3];
}

void EnvelopeEditor::RefreshPoint(int point)
{
    switch (point)
    {
    case 1:
        // The first point stays at x = 0, so it has a level but no length.
        mL[0] = Value(0);
        break;
    case 2:
    case 3:
    case 4:
        // Point 3, for instance, reads parameter 3 into mT[1] and parameter 4 into mL[2].
        mT[point - 2] = Value(static_cast<std::size_t>(2 * point - 3));
        mL[point - 1] = Value(static_cast<std::size_t>(2 * point - 2));
        break;
    case 5:
        mSelector = static_cast<int>(Value(10));
        // The selector decides which parameter supplies the last length: position 9 when it is not
        // zero, otherwise position 7.
        mT[3] = mSelector != 0 ? Value(9) : Value(7);
        mL[4] = Value(8);
        break;
    default:
        return;
    }
    // One changed length shifts all later points, so the positions are rebuilt as a whole.
    DerivePoints();
}

void EnvelopeEditor::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    // All five points are reread whichever parameter changed, which is why resizedChildren can
    // pass kNoParam.
    for (int point = 1; point <= 5; ++point)
        RefreshPoint(point);
    repaint();
}

void EnvelopeEditor::resizedChildren()
{
    // The marker diameter is 5 percent of the height, 10 pixels at a height of 200.
    mMarkerSize = static_cast<int>(static_cast<float>(getHeight()) * 0.05f);
    UpdateViewFromModel(kNoParam);
}

juce::Point<float> EnvelopeEditor::GetPoint(int point) const
{
    // Numbers outside 1 to 5 give the origin.
    if (point < 1 || point > 5)
        return {};
    return {mX[point - 1], mL[point - 1]};
}

juce::Point<int> EnvelopeEditor::ToPixels(juce::Point<float> envelope) const
{
    // The last pixel index is used, so the far edge of the area falls on the last pixel. In a 430
    // by 107 editor the envelope point (0, 1) lands on pixel (5, 3); y is flipped because pixels
    // count downwards.
    const float w = static_cast<float>(getWidth() - 1);
    const float h = static_cast<float>(getHeight() - 1);
    return {static_cast<int>((envelope.x - kLeft) / kSpanX * w + 0.5f),
            static_cast<int>((kTop - envelope.y) / kSpanY * h + 0.5f)};
}

juce::Point<float> EnvelopeEditor::ToEnvelope(juce::Point<int> mouse) const
{
    // At least 1, so an editor without a size does not divide by zero.
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    return {static_cast<float>(mouse.x) / w * kSpanX + kLeft, kTop - static_cast<float>(mouse.y) / h * kSpanY};
}

std::vector<std::size_t> EnvelopeEditor::ParamsOf(int point)
{
    // The order matters to HandleMouseDrag: for points 2 to 5 the length comes first and the level
    // second, so point 3 gives 3 and 4. Point 1 has its level alone.
    if (point == 1)
        return {0};
    if (point >= 2 && point <= 5)
        return {static_cast<std::size_t>(2 * point - 3), static_cast<std::size_t>(2 * point - 2)};
    return {};
}

bool EnvelopeEditor::HitTestPoint(float x, float y)
{
    int best = 1;
    float bestDistance = 0.0f;
    for (int point = 1; point <= 5; ++point)
    {
        const float dx = mX[point - 1] - x;
        const float dy = mL[point - 1] - y;
        const float distance = dx * dx + dy * dy;
        // The first point seeds the search, and the strict comparison lets the lower number win
        // when two points are equally near.
        if (point == 1 || distance < bestDistance)
        {
            best = point;
            bestDistance = distance;
        }
    }
    // The distance is squared, so 0.01 means a reach of 0.1 envelope units. In a 430 by 107 editor
    // that is about 10 pixels each way; other proportions stretch the reach into an ellipse.
    if (bestDistance > 0.01f)
    {
        mSelected = -1;
        return false;
    }
    mSelected = best;
    // A hit has a side effect: it opens an edit on the point's parameters, which HandleMouseUp
    // closes with the same index list.
    for (const std::size_t index : ParamsOf(best))
        GetParamController(mIds[index])->BeginEdit();
    // Start values are kept so that a drag is computed from the press and not from the previous
    // event. Point 1 has no length, and mT[best - 2] would lie before the array.
    mStartLength = best == 1 ? 0.0f : mT[best - 2];
    mStartLevel = mL[best - 1];
    return true;
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] { HandleMouseDown(event); });
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { HandleMouseDrag(event); });
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] { HandleMouseUp(event); });
}

void EnvelopeEditor::HandleMouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    const juce::Point<float> p = ToEnvelope(event.getPosition());
    if (HitTestPoint(p.x, p.y))
    {
        // Ctrl or the right button selects the fine-tune precision, which then applies to the
        // whole drag.
        mPrecision = event.mods.isCtrlDown() || event.mods.isRightButtonDown() ? mFineTunePrecision : mMousePrecision;
        mOriginX = p.x;
        mOriginY = p.y;
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void EnvelopeEditor::HandleMouseDrag(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    // A precision of 0 would divide by zero: the point then stays.
    if (mSelected >= 1 && mPrecision != 0)
    {
        // The travel since the press is divided by the precision: with 4, a move of 0.2 envelope
        // units changes the value by 0.05. Results stay within 0 to 1.
        const juce::Point<float> p = ToEnvelope(event.getPosition());
        const float precision = static_cast<float>(mPrecision);
        const float length = Clamp01(mStartLength - (p.x - mOriginX) / precision);
        float level = Clamp01(mStartLevel - (p.y - mOriginY) / precision);
        // With the lock on, the fifth point keeps the level it had at the press while its length
        // still follows the mouse.
        if (mSelected == 5 && mY5Locked)
            level = mStartLevel;
        const std::vector<std::size_t> indices = ParamsOf(mSelected);
        if (indices.size() == 1)
        {
            SetValueOfParam(mIds[indices[0]], level, false);
        }
        else
        {
            SetValueOfParam(mIds[indices[0]], length, false);
            SetValueOfParam(mIds[indices[1]], level, false);
        }
        // Reads the values back from the controllers, so the drawing shows what they hold and not
        // what was asked for.
        RefreshPoint(mSelected);
        repaint();
    }
    SmartComponent::mouseDrag(event);
}

void EnvelopeEditor::HandleMouseUp(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    mOriginX = 0.0f;
    mOriginY = 0.0f;
    if (mSelected >= 1)
    {
        // The edits are closed before mSelected is reset, since the selection tells which
        // parameters they belong to.
        for (const std::size_t index : ParamsOf(mSelected))
            GetParamController(mIds[index])->EndEdit();
        mSelected = -1;
    }
    SmartComponent::mouseUp(event);
}

void EnvelopeEditor::DrawPoint(juce::Graphics& graphics, float x, float y)
{
    const juce::Point<int> p = ToPixels({x, y});
    const int s = mMarkerSize;
    // Centres the marker on the point: with s = 10 and p.x = 100 the circle starts at 95.
    const int left = p.x - s / 2;
    const int top = p.y - s / 2;
    const float height = static_cast<float>(getHeight());
    graphics.setColour(mLineColour);
    graphics.drawEllipse(static_cast<float>(left), static_cast<float>(top), static_cast<float>(s),
                         static_cast<float>(s), height * 0.005f);
    // The cast selects the overload taking 0 to 255, so 127 is about half opaque; the other
    // overload takes a fraction.
    graphics.setColour(mLineColour.withAlpha(static_cast<juce::uint8>(127)));
    graphics.fillEllipse(static_cast<float>(left + 1), static_cast<float>(top + 1), static_cast<float>(s - 2),
                         static_cast<float>(s - 2));
}

void EnvelopeEditor::Paint(juce::Graphics& graphics)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    juce::Point<float> px[5];
    for (int i = 0; i < 5; ++i)
        px[i] = ToPixels({mX[i], mL[i]}).toFloat();
    juce::Path outline;
    juce::Path fill;
    outline.startNewSubPath(px[0]);
    // The fill follows the same curve as the outline but also runs along the left, right and
    // bottom edges to enclose the area below it.
    fill.startNewSubPath(0.0f, height);
    fill.lineTo(0.0f, px[0].y);
    fill.lineTo(px[0]);
    for (int i = 1; i < 4; ++i)
    {
        outline.lineTo(px[i]);
        fill.lineTo(px[i]);
    }
    // The control point lies 30 percent across and 92 percent of the way to the last level, so the
    // final segment changes quickly and then flattens. From (100, 20) to (200, 120) it is (130,
    // 112).
    const juce::Point<float> control(px[3].x + 0.3f * std::abs(px[4].x - px[3].x),
                                     px[3].y + 0.92f * (px[4].y - px[3].y));
    outline.quadraticTo(control, px[4]);
    fill.quadraticTo(control, px[4]);
    fill.lineTo(width, px[4].y);

    // The curve with its glow: a wide translucent stroke under the line.
    const float thickness = height * 0.007f;
    // At height 200 the line is 1.4 wide and the three passes are 7.4, 5.4 and 3.4. They overlap,
    // so the glow grows denser towards the line.
    const float glow = height * 0.03f;
    for (int pass = 3; pass >= 1; --pass)
    {
        graphics.setColour(mLineColour.withMultipliedAlpha(0.12f));
        graphics.strokePath(outline, juce::PathStrokeType(thickness + glow * static_cast<float>(pass) / 3.0f,
                                                          juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    graphics.setColour(mLineColour);
    graphics.strokePath(outline, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));

    // Closes the area along the bottom edge; the gradient then fades it from alpha 33 at the top
    // to fully transparent at the bottom.
    fill.lineTo(width, height);
    fill.closeSubPath();
    graphics.setGradientFill(juce::ColourGradient(mLineColour.withAlpha(static_cast<juce::uint8>(33)), 0.0f, 0.0f,
                                                  mLineColour.withAlpha(static_cast<juce::uint8>(0)), 0.0f, height,
                                                  false));
    graphics.fillPath(fill);
    // Markers are drawn last so that they lie over the curve and the fill.
    for (int i = 0; i < 5; ++i)
        DrawPoint(graphics, mX[i], mL[i]);
}

} // namespace Velmora::JuceVelmoraLib
