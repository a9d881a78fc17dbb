/*
 * Draws five draggable points joined by four lines and ties each point to an X and a Y parameter.
 * Create reads the node into ids and attributes, the constructor checks the ids and takes the
 * first values, and the images are loaded after that. On a press, HitTestPoint picks a point and
 * opens the edit; a drag writes through SetPointParameters and reads the point back with
 * RefreshPoint; the release closes the edit. Mouse handling and drawing share mValues, a copy of
 * the parameters, and rely on PixelToValue undoing ValueToPixel.
 */
#include "jucevelmoralib/src/widgets/envelopes/envelopemixer.h"

#include "basictools/cexception.h"
#include "basictools/math/clamp01.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The widget shows the range -0.08 to 1.08 on both axes, so the corners of the diamond, at 0 and
// 1, keep a margin of 0.08 / 1.16, about 7 percent of the size, which leaves room for the point
// images.
constexpr float kLow = -0.08f;
constexpr float kSpan = 1.08f - (-0.08f);
constexpr float kAngle = 0.785379f;
// Used in the error text only, in the order of the ids: index 9 gives Y4.
constexpr const char* kNames[] = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};

} // namespace

EnvelopeMixer::EnvelopeMixer(const std::string& name, const EnvelopeMixerAttributes& attributes,
                             IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mImagePaths(attributes.imagePaths)
    , mIds(paramIds)
    , mPrecision(attributes.mousePrecision)
    , mMousePrecision(attributes.mousePrecision)
    , mFineTunePrecision(attributes.fineTunePrecision)
    , mLineColour(attributes.lineColour)
    , mHighlightedLineColour(attributes.highlightedLineColour)
    , mComputeCoeff(attributes.computeCoeff)
{
    SetClickOnMouseDown(true);
    // Later code indexes the first ten ids without a check, so a short list or a kNoParam entry
    // has to be refused here. With nine ids the loop throws at i = 9 and names Y4.
    for (std::size_t i = 0; i < kNbPointParams; ++i)
    {
        if (i >= mIds.size() || mIds[i] == kNoParam)
            throw CException(std::string("EnvelopeMixer::Create : unable to find parameter attached to ") + kNames[i],
                             "Velmora::JuceVelmoraLib::EnvelopeMixer::EnvelopeMixer", __LINE__);
        mValues[i] = GetParamController(mIds[i])->GetValue();
    }
    // SetPointParameters writes mIds[10] to mIds[13] when the weights are on, hence at least 14
    // ids.
    if (mComputeCoeff && mIds.size() < kNbParamsWithWeights)
        throw CException("EnvelopeMixer::Create : compute-coeff needs the four corner weight parameters after the "
                         "ten point parameters",
                         "Velmora::JuceVelmoraLib::EnvelopeMixer::EnvelopeMixer", __LINE__);
    for (int segment = 1; segment <= 4; ++segment)
    {
        const auto flag = static_cast<std::size_t>(segment - 1);
        // Each slot only sets its own flag, so several segments can be flagged at once;
        // DrawSegments decides which one shows.
        RegisterSlot("segment-" + std::to_string(segment) + "-hl", [this, flag] {
            mHighlighted[flag] = true;
            repaint();
        });
        RegisterSlot("segment-" + std::to_string(segment) + "-no-hl", [this, flag] {
            mHighlighted[flag] = false;
            repaint();
        });
    }
    mSelected = -1;
    for (int point = 1; point <= 5; ++point)
        RefreshPoint(point);
    repaint();
}

EnvelopeMixer::~EnvelopeMixer() = default;

EnvelopeMixerAttributes EnvelopeMixer::GetEnvelopeMixerAttribute(const XmlNode* node, const std::string& name,
                                                                 UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    EnvelopeMixerAttributes attributes;
    if (const XmlAttribute* path = GetNodeAttribute("img-path", node, style))
    {
        const std::string prefix =
            ResolveConstants(std::string(path->value(), path->value_size()), context.mStringConstants);
        for (int point = 0; point < 5; ++point)
        {
            // Off before On gives each point two neighbouring indices, the order DrawPointImage
            // counts on. With the prefix "mix", the third point gets mix2Off.png at index 4 and
            // mix2On.png at index 5.
            attributes.imagePaths.push_back(prefix + std::to_string(point) + "Off.png");
            attributes.imagePaths.push_back(prefix + std::to_string(point) + "On.png");
        }
    }
    if (const XmlAttribute* precision = GetNodeAttribute("mouse-precision", node, style))
        attributes.mousePrecision = ReadLeadingIntegerAttribute(precision);
    if (const XmlAttribute* precision = GetNodeAttribute("mouse-precision-finetune", node, style))
        attributes.fineTunePrecision = ReadLeadingIntegerAttribute(precision);
    if (const XmlAttribute* coeff = GetNodeAttribute("compute-coeff", node, style))
        attributes.computeCoeff = XmlTools::ReadBoolAttribute(coeff, name);
    if (const XmlAttribute* colour = GetNodeAttribute("line-color", node, style))
        attributes.lineColour = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* colour = GetNodeAttribute("hl-line-color", node, style))
        attributes.highlightedLineColour = AColour::GetColourFromAttribute(colour, context);
    return attributes;
}

std::unique_ptr<SmartComponent> EnvelopeMixer::Create(const XmlNode* node, const std::string& name,
                                                      UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A node without a list yields a single id, which the constructor refuses because it needs
    // ten.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    const EnvelopeMixerAttributes attributes = GetEnvelopeMixerAttribute(node, name, context);
    auto mixer = std::make_unique<EnvelopeMixer>(name, attributes, context.mParamControllerGenerator, ids);
    // Each path is stored under its list index, img-path0 to img-path9. Without an img-path
    // attribute the loop is empty and the mixer shows lines only.
    for (std::size_t k = 0; k < attributes.imagePaths.size(); ++k)
        if (!mixer->LoadNamedImage("img-path" + std::to_string(k), attributes.imagePaths[k], true))
            throw CException("Can't find image " + attributes.imagePaths[k] + " for envelopemixer " + name,
                             "Velmora::JuceVelmoraLib::EnvelopeMixer::Create", __LINE__);
    return mixer;
}

// Copies one point from its controllers into mValues; numbers outside 1 to 5 are ignored. X of
// point n sits at 2 * (n - 1) with Y after it, so point 3 uses entries 4 and 5.
void EnvelopeMixer::RefreshPoint(int point)
{
    if (point < 1 || point > 5)
        return;
    const auto x = static_cast<std::size_t>(2 * (point - 1));
    mValues[x] = GetParamController(mIds[x])->GetValue();
    mValues[x + 1] = GetParamController(mIds[x + 1])->GetValue();
}

// Reads all five points again whichever parameter changed, so the id is not needed.
void EnvelopeMixer::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    for (int point = 1; point <= 5; ++point)
        RefreshPoint(point);
    repaint();
}

juce::Point<float> EnvelopeMixer::GetPoint(int point) const
{
    if (point < 1 || point > 5)
        return {};
    return {mValues[2 * (point - 1)], mValues[2 * (point - 1) + 1]};
}

bool EnvelopeMixer::IsSegmentHighlighted(int segment) const
{
    return segment >= 1 && segment <= 4 && mHighlighted[segment - 1];
}

// Records the image size as a share of the widget size, so that the point images grow with the
// widget: 20 pixels in a width of 200 give 0.1, drawn as 40 pixels at a width of 400. The bounds
// must be set before this runs, and img-path0 decides the size for all the images.
void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    int w = 0;
    int h = 0;
    // Without images the ratios stay 0 and no point image is drawn.
    if (GetNamedImageSize("img-path0", w, h) && getWidth() > 0 && getHeight() > 0)
    {
        mImageWidthRatio = static_cast<float>(w) / static_cast<float>(getWidth());
        mImageHeightRatio = static_cast<float>(h) / static_cast<float>(getHeight());
    }
}

// Turns the unit square by -45 degrees about (0.5, 0.5) and shrinks it by 0.7071, so that its
// diagonal gets length 1. With dx and dy measured from the centre this is u = 0.5 + (dx + dy) / 2
// and v = 0.5 + (dy - dx) / 2. Value (0, 0) gives u = 0 and v = 0.5, the left corner; at a width
// of 200 its x is 0.08 / 1.16 * 199 + 0.5 = 14.2, cut to 14.
juce::Point<int> EnvelopeMixer::ValueToPixel(float x, float y) const
{
    const float a = -kAngle;
    const float s = 0.7071068f;
    const float u = 0.5f + s * (std::cos(a) * (x - 0.5f) - std::sin(a) * (y - 0.5f));
    const float v = 0.5f + s * (std::sin(a) * (x - 0.5f) + std::cos(a) * (y - 0.5f));
    return {static_cast<int>((u - kLow) / kSpan * static_cast<float>(getWidth() - 1) + 0.5f),
            static_cast<int>((v - kLow) / kSpan * static_cast<float>(getHeight() - 1) + 0.5f)};
}

// Turns back by 45 degrees and stretches by the square root of 2. The result is not clamped: pixel
// (0, 0) gives about (0.5, -0.66), which lies outside the square.
juce::Point<float> EnvelopeMixer::PixelToValue(int mouseX, int mouseY) const
{
    // The lower bound of 1 avoids a division by zero while the widget has no size.
    const float u = static_cast<float>(mouseX) / static_cast<float>(std::max(getWidth(), 1)) * kSpan + kLow;
    const float v = static_cast<float>(mouseY) / static_cast<float>(std::max(getHeight(), 1)) * kSpan + kLow;
    const float s = 1.4142135f;
    return {0.5f + s * (std::cos(kAngle) * (u - 0.5f) - std::sin(kAngle) * (v - 0.5f)),
            0.5f + s * (std::sin(kAngle) * (u - 0.5f) + std::cos(kAngle) * (v - 0.5f))};
}

// Selects the point nearest to a position in value units and begins an edit on its two parameters,
// which HandleMouseUp ends. On a miss the selection is cleared and no edit begins.
bool EnvelopeMixer::HitTestPoint(float x, float y)
{
    int best = 1;
    float bestDistance = 0.0f;
    for (int point = 1; point <= 5; ++point)
    {
        const juce::Point<float> p = GetPoint(point);
        const float distance = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        // The strict comparison leaves a tie with the lower point number.
        if (point == 1 || distance < bestDistance)
        {
            best = point;
            bestDistance = distance;
        }
    }
    // The limit is a squared distance, so a point can be caught from about 0.114 away. An offset
    // of (0.1, 0.05) gives 0.0125 and still hits.
    if (bestDistance > 0.013f)
    {
        mSelected = -1;
        return false;
    }
    mSelected = best;
    const auto x0 = static_cast<std::size_t>(2 * (best - 1));
    GetParamController(mIds[x0])->BeginEdit();
    GetParamController(mIds[x0 + 1])->BeginEdit();
    // Every drag step is computed from these start values, so steps do not add up.
    mStartX = mValues[x0];
    mStartY = mValues[x0 + 1];
    return true;
}

// Writes X, then Y, then, if asked for, the share of each corner in a bilinear blend. The shares
// sum to 1: x = 0.25 and y = 0.5 give 0.375, 0.125, 0.125 and 0.375. mValues is not touched here,
// which is why HandleMouseDrag follows up with RefreshPoint.
void EnvelopeMixer::SetPointParameters(int point, float x, float y)
{
    if (point < 1 || point > 5)
        return;
    const auto x0 = static_cast<std::size_t>(2 * (point - 1));
    SetValueOfParam(mIds[x0], x, false);
    SetValueOfParam(mIds[x0 + 1], y, false);
    if (!mComputeCoeff)
        return;
    SetValueOfParam(mIds[10], (1.0f - x) * (1.0f - y), false);
    SetValueOfParam(mIds[11], x * (1.0f - y), false);
    SetValueOfParam(mIds[12], x * y, false);
    SetValueOfParam(mIds[13], (1.0f - x) * y, false);
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] { HandleMouseDown(event); });
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { HandleMouseDrag(event); });
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] { HandleMouseUp(event); });
}

void EnvelopeMixer::HandleMouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    const juce::Point<float> p = PixelToValue(event.x, event.y);
    if (HitTestPoint(p.x, p.y))
    {
        // The precision is chosen at the press and holds for the whole drag; pressing or releasing
        // Ctrl midway changes nothing.
        mPrecision = event.mods.isCtrlDown() || event.mods.isRightButtonDown() ? mFineTunePrecision : mMousePrecision;
        mOriginX = p.x;
        mOriginY = p.y;
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void EnvelopeMixer::HandleMouseDrag(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    // A precision of 0 would divide by zero: the point then stays.
    if (mSelected >= 1 && mPrecision != 0)
    {
        const juce::Point<float> p = PixelToValue(event.x, event.y);
        const float precision = static_cast<float>(mPrecision);
        // The default precisions are negative, so the minus sign makes the point follow the mouse:
        // from 0.5, a move of 0.2 gives 0.7 at -1 and 0.54 at -5. Measuring from the press
        // position keeps the point from jumping to the pointer.
        SetPointParameters(mSelected, Clamp01(mStartX - (p.x - mOriginX) / precision),
                           Clamp01(mStartY - (p.y - mOriginY) / precision));
        // Reads back what the controllers now hold, so the picture shows the parameter and not the
        // requested value.
        RefreshPoint(mSelected);
        repaint();
    }
    SmartComponent::mouseDrag(event);
}

void EnvelopeMixer::HandleMouseUp(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    mOriginX = 0.0f;
    mOriginY = 0.0f;
    // Clearing mSelected after the two edits are closed keeps a further mouse up from ending them
    // again.
    if (mSelected >= 1)
    {
        const auto x0 = static_cast<std::size_t>(2 * (mSelected - 1));
        GetParamController(mIds[x0])->EndEdit();
        GetParamController(mIds[x0 + 1])->EndEdit();
        mSelected = -1;
        repaint();
    }
    SmartComponent::mouseUp(event);
}

void EnvelopeMixer::DrawSegments(juce::Graphics& graphics)
{
    // Counting down leaves the lowest flagged segment: with 2 and 3 set the result is 2. A result
    // of 0 means none, as no segment has that number.
    int highlighted = 0;
    for (int segment = 4; segment >= 1; --segment)
        if (mHighlighted[segment - 1])
            highlighted = segment;
    const float thickness = static_cast<float>(getHeight()) * 0.007f;
    for (int segment = 1; segment <= 4; ++segment)
    {
        const juce::Point<float> a = GetPoint(segment);
        const juce::Point<float> b = GetPoint(segment + 1);
        graphics.setColour(segment == highlighted ? mHighlightedLineColour : mLineColour);
        graphics.drawLine(juce::Line<float>(ValueToPixel(a.x, a.y).toFloat(), ValueToPixel(b.x, b.y).toFloat()),
                          thickness);
    }
}

void EnvelopeMixer::DrawPointImage(juce::Graphics& graphics, int point)
{
    const int index = 2 * (point - 1) + (point == mSelected ? 1 : 0);
    const std::string name = "img-path" + std::to_string(index);
    if (!HasNamedImage(name))
        return;
    const juce::Image image = GetNamedImage(name);
    const int w = static_cast<int>(static_cast<float>(getWidth()) * mImageWidthRatio);
    const int h = static_cast<int>(static_cast<float>(getHeight()) * mImageHeightRatio);
    const juce::Point<float> value = GetPoint(point);
    const juce::Point<int> p = ValueToPixel(value.x, value.y);
    graphics.drawImage(image, p.x - w / 2, p.y - h / 2, w, h, 0, 0, image.getWidth(), image.getHeight());
}

void EnvelopeMixer::Paint(juce::Graphics& graphics)
{
    graphics.setColour(mLineColour);
    DrawSegments(graphics);
    // The points come after the lines so that their images cover the line ends; where two images
    // overlap, the higher point lies on top.
    for (int point = 1; point <= 5; ++point)
        DrawPointImage(graphics, point);
}

} // namespace Velmora::JuceVelmoraLib
