/*
 * Draws a box in perspective from two overlapping rectangles and four edges joining their corners.
 * UpdateViewFromModel caches both parameters, brought into 0..1, and asks for a repaint. Paint
 * takes the back rectangle from GetBackRectangle, derives the front one from it, and fills the
 * whole with the alpha from GetFillAlpha. Create reads the parameter ids and the colour from the
 * XML, and the constructor refuses fewer than two ids.
 */
#include "jucevelmoralib/src/widgets/screens/reverbscreen.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

ReverbScreen::ReverbScreen(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, juce::Colour colour)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mIds(paramIds)
    , mColour(colour)
{
    // Must come before the first UpdateViewFromModel, which reads mIds[0] and mIds[1] unchecked.
    if (mIds.size() < 2)
        throw CException("reverb-screen " + name + " needs a size and a fill parameter",
                         "Velmora::JuceVelmoraLib::ReverbScreen::ReverbScreen", __LINE__);
    SetClickOnMouseDown(true);
    // The id is ignored, since both values are read again on each call; this fills them before the
    // first paint.
    UpdateViewFromModel(kNoParam);
}

ReverbScreen::~ReverbScreen() = default;

std::unique_ptr<SmartComponent> ReverbScreen::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // The grey stays when no color attribute is found.
    juce::Colour colour = juce::Colour::fromRGBA(128, 128, 128, 255);
    if (const XmlAttribute* attribute = GetNodeAttribute("color", node, style))
        colour = AColour::GetColourFromAttribute(attribute, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A node with a single param attribute ends up with one id, which the constructor then rejects
    // with its exception.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto screen = std::make_unique<ReverbScreen>(name, context.mParamControllerGenerator, ids, colour);
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(screen.get(), screen.get());
    return screen;
}

void ReverbScreen::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    // Normalised values; anything else is brought into 0..1.
    mSize = std::clamp(GetParamController(mIds[0])->GetValue(), 0.0f, 1.0f);
    mFill = std::clamp(GetParamController(mIds[1])->GetValue(), 0.0f, 1.0f);
    // std::clamp passes NaN through because its comparisons are false. Left in, it would reach the
    // integer casts of the drawing code, where the result is undefined.
    if (std::isnan(mSize))
        mSize = 0.0f;
    if (std::isnan(mFill))
        mFill = 0.0f;
    repaint();
}

juce::Rectangle<int> ReverbScreen::GetBackRectangle() const
{
    const int width = getWidth();
    const int height = getHeight();
    // Size 0 gives half the component and size 1 the whole of it.
    const double s = (static_cast<double>(mSize) + 1.0) * 0.5;
    // At 200 x 100 and size 0, s = 0.5 makes c = 50, d = 5, top = 25, w = 100, l = 10 and left =
    // 50. The rectangle is then (50, 30, 90, 45): a tenth is cut off at the top and at the right
    // to leave room for the front face.
    const int c = static_cast<int>(height * s);
    const int d = static_cast<int>(c * 0.1);
    const int top = (height - c) / 2;
    const int w = static_cast<int>(width * s);
    const int l = static_cast<int>(w * 0.1);
    const int left = (width - w) / 2;
    return {left, d + top, w - l, c - d};
}

juce::uint8 ReverbScreen::GetFillAlpha() const
{
    // The fill reaches half opacity at most: a fill of 1 gives 0.5 x 255.996 = 127.998, cut to
    // 127.
    return static_cast<juce::uint8>(static_cast<int>(std::clamp(mFill * 0.5f, 0.0f, 1.0f) * 255.996f));
}

void ReverbScreen::Paint(juce::Graphics& graphics)
{
    const juce::Rectangle<int> back = GetBackRectangle();
    // Repeats the scale of GetBackRectangle, whose result no longer holds top and l separately. A
    // change to the formulas there has to be made here as well.
    const double s = (static_cast<double>(mSize) + 1.0) * 0.5;
    const int top = (getHeight() - static_cast<int>(getHeight() * s)) / 2;
    const int l = static_cast<int>(static_cast<int>(getWidth() * s) * 0.1);
    const int left = back.getX();
    const int bw = back.getWidth();
    const int bh = back.getHeight();
    const int by = back.getY();
    // In the same example fx = 9 + 10 + 50 = 69 and fw = 81, so the front face ends at 150, the
    // right edge of the scaled box.
    const int fx = static_cast<int>(bw * 0.100000024f + static_cast<float>(l + left));
    const int fw = static_cast<int>(bw * 0.9);
    const int fh = static_cast<int>(bh * 0.9);

    juce::Path path;
    path.addRectangle(static_cast<float>(left), static_cast<float>(by), static_cast<float>(bw), static_cast<float>(bh));
    path.addRectangle(static_cast<float>(fx), static_cast<float>(top), static_cast<float>(fw), static_cast<float>(fh));
    // Adds the edge as a thin outline half a pixel wide, not as a bare line, so it has an area and
    // can share one path with the rectangles.
    auto edge = [&path](int x1, int y1, int x2, int y2) {
        juce::Path line;
        line.addLineSegment(juce::Line<float>(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                              static_cast<float>(y2)),
                            0.5f);
        path.addPath(line);
    };
    edge(left, by, fx, top);
    edge(left + bw, by, fx + fw, top);
    edge(left, by + bh, fx, top + fh);
    edge(left + bw, by + bh, fx + fw, top + fh);

    graphics.setColour(mColour.withAlpha(GetFillAlpha()));
    // The path is filled in one go, so where the rectangles overlap the alpha is applied once and
    // not doubled.
    graphics.fillPath(path);
    // The outline uses the colour's own alpha, so the box remains visible when the fill is 0.
    graphics.setColour(mColour);
    graphics.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Velmora::JuceVelmoraLib
