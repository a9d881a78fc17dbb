/*
 * Implements a pad that edits two parameters at once and shows their position as one frame of a
 * square image grid. Create reads the attributes, constructs the pad, loads the strip and then
 * takes the size from it. A press opens an edit on both axes and stores their values; a drag
 * derives new values from that start, and the release closes both edits. Parameter notifications
 * go through ComputeFrameIndex, which picks the frame that Paint draws. The first two parameters
 * are X and Y, and the constructor refuses to run with fewer.
 */
#include "jucevelmoralib/src/widgets/joystick/joystick.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/math/clamp01.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/graduation/graduationcomponent.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// An angle of about 45 degrees, in radians. kScale is 1 / sqrt(2), which makes the turned value
// square fit inside the pad as a diamond.
constexpr float kAngle = 0.785379f;
constexpr float kScale = 0.7071068f;

std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// The frame count written after the last "_" of the file name, its extension removed.
int FrameCountOfPath(const std::string& path, const std::string& component)
{
    std::string base = path;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.find_last_of('.');
    // A dot counts as an extension only behind the last path separator, so a dot in a folder name
    // is kept. "pad/stick_64.png" becomes "pad/stick_64" and gives 64.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        base.erase(dot);
    const std::size_t cut = base.find_last_of('_');
    const std::string tail = cut == std::string::npos ? std::string() : base.substr(cut + 1);
    // Six digits at most keep the number well within the range of int for atoi.
    const bool digits = !tail.empty() && tail.size() <= 6 &&
                        std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        throw CException("Image " + path + " of joystick " + component +
                             " does not end with an underscore and its frame count",
                         "Velmora::JuceVelmoraLib::Joystick::GetJoystickAttribute", __LINE__);
    return std::atoi(tail.c_str());
}

} // namespace

JoystickAttributes Joystick::GetJoystickAttribute(const XmlNode* node, const std::string& name,
                                                  UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* attribute) { return GetNodeAttribute(attribute, node, style); };
    JoystickAttributes attributes;
    if (const XmlAttribute* a = attr("image"))
    {
        attributes.image = ResolveConstants(Text(a), context.mStringConstants);
        attributes.frameCount = FrameCountOfPath(attributes.image, name);
    }
    const XmlAttribute* curve = attr("mapping");
    const XmlAttribute* low = attr("mapping-min");
    const XmlAttribute* high = attr("mapping-max");
    // Any one of the three mapping attributes asks for a custom mapping, and both bounds are then
    // required. The curve alone is optional and falls back to the linear style.
    if (curve != nullptr || low != nullptr || high != nullptr)
    {
        XmlTools::RequireAttribute(low, __FILE__, __LINE__, "mapping-min");
        XmlTools::RequireAttribute(high, __FILE__, __LINE__, "mapping-max");
        attributes.mapping = MappingTools::Mapping(static_cast<float>(ReadDecimalAttribute(low)),
                                                   static_cast<float>(ReadDecimalAttribute(high)),
                                                   curve != nullptr ? Text(curve) : GetLinearStyleName());
        attributes.customMapping = true;
    }
    if (const XmlAttribute* a = attr("mapping-precision"))
        attributes.mappingPrecision = ReadIntegerAttribute(a);
    if (const XmlAttribute* a = attr("rotate"))
        attributes.rotate = XmlTools::ReadBoolAttribute(a, std::string(node->name(), node->name_size()));
    return attributes;
}

std::unique_ptr<SmartComponent> Joystick::Create(const XmlNode* node, const std::string& name,
                                                 UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const JoystickAttributes attributes = GetJoystickAttribute(node, name, context);
    // Checked before construction, as the pad cannot work with one axis. The constructor repeats
    // the test on its own entries for callers that bypass Create.
    if (parameters.ids.size() < 2)
        throw CException("Joystick " + name + " needs an X and a Y parameter",
                         "Velmora::JuceVelmoraLib::Joystick::Create", __LINE__);
    auto joystick = std::make_unique<Joystick>(name, attributes, context.mParamControllerGenerator, parameters.ids);
    if (!attributes.image.empty() && !joystick->LoadNamedImageStrip("image", attributes.image))
        throw CException("Can't find image " + attributes.image + " for joystick " + name,
                         "Velmora::JuceVelmoraLib::Joystick::Create", __LINE__);
    // Has to follow the loading of the strip, because it measures the current frame. Without an
    // image the size is left as it is.
    joystick->SetSizeFromImage("image");
    joystick->InitMidiAssignables(context.mMidiAssignmentManager, joystick.get());
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
        context.mParamTooltipManager->RecordComponent(joystick.get(), joystick.get());
    return joystick;
}

Joystick::Joystick(const std::string& name, const JoystickAttributes& attributes,
                   IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , mFrameCount(attributes.frameCount)
    , mIds(ids)
    , mRotate(attributes.rotate)
{
    // Guards the accesses to entries 0 and 1 that follow, since Axis does not check its index.
    if (mEntries.size() < 2)
        throw CException("Joystick " + name + " needs an X and a Y parameter",
                         "Velmora::JuceVelmoraLib::Joystick::Joystick", __LINE__);
    SetClickOnMouseDown(true);
    mMappingX = Axis(0)->GetMapping();
    mMappingY = Axis(1)->GetMapping();
    mOldX = Axis(0)->GetValue();
    mOldY = Axis(1)->GetValue();
    // Starts on the frame that matches the current values, so the pad is right before the first
    // notification arrives.
    const int frame = ComputeFrameIndex(mOldX, mOldY);
    if (frame != mCurrentFrame && frame >= 1)
    {
        mCurrentFrame = frame;
        repaint();
    }
    // A custom mapping replaces those of both parameters. The precision comes afterwards so that
    // it applies to whichever mapping was chosen; -1 leaves it untouched.
    if (attributes.customMapping)
        mMappingX = mMappingY = attributes.mapping;
    if (attributes.mappingPrecision != -1)
    {
        mMappingX.SetPrecision(attributes.mappingPrecision, 1);
        mMappingY.SetPrecision(attributes.mappingPrecision, 1);
    }
}

Joystick::~Joystick() = default;

// Gives the controller of an axis, 0 for X and 1 for Y, and throws if it is absent, so callers can
// use the result without a null test. The index must be below the number of entries.
IParameterController* Joystick::Axis(int index)
{
    IParameterController* controller = mEntries[static_cast<std::size_t>(index)].mController.get();
    if (controller == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " +
                             std::to_string(mEntries[static_cast<std::size_t>(index)].mParamId),
                         "Velmora::JuceVelmoraLib::Joystick::Axis", __LINE__);
    return controller;
}

// Asks the entry registered under kNoParam if there is one, otherwise the first entry. While this
// is true, presses, drags and double clicks do not change the values.
bool Joystick::IsLearning()
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == kNoParam)
            return entry.mMidiAssignable.IsAnyModeOn();
    return mEntries.front().mMidiAssignable.IsAnyModeOn();
}

int Joystick::ComputeFrameIndex(float x, float y)
{
    // The strip is taken as an n by n grid, with n rounded down: 64 frames give 8, and 70 also
    // give 8, leaving the last six unused. A count of 0 selects frame 1.
    const int n = static_cast<int>(std::sqrt(static_cast<double>(std::max(mFrameCount, 0))));
    if (n == 0)
        return 1;
    float column = 0.0f;
    float row = 0.0f;
    if (!mRotate)
    {
        // Without rotation the arguments are replaced by the controllers' current values; the
        // rotated branch uses the arguments.
        x = Axis(0)->GetValue();
        y = Axis(1)->GetValue();
        column = static_cast<float>(n) * x;
        // Rows run downward while Y grows upward, hence 1 - y. With n = 8 and both axes at 0.5,
        // column and row are 4, which gives frame 4 + 8 * 4 + 1 = 37.
        row = static_cast<float>(n) * (1.0f - y);
    }
    else
    {
        const float a = -kAngle;
        // Turns the point about the centre and shrinks it. X = Y = 1 lands at u = 1, v = 0.5, the
        // middle of the right edge, and X = 1 with Y = 0 lands at the middle of the top edge.
        const float u = 0.5f + kScale * (std::cos(a) * (x - 0.5f) - std::sin(a) * (y - 0.5f));
        const float v = 0.5f + kScale * (std::sin(a) * (x - 0.5f) + std::cos(a) * (y - 0.5f));
        column = u * static_cast<float>(n);
        row = v * static_cast<float>(n);
    }
    auto cell = [n](float value) {
        // Also sends NaN and negative positions to cell 0. The upper limit matters at full scale,
        // where n * 1.0 would otherwise be one cell too far.
        if (!(value >= 1.0f))
            return 0;
        return std::min(static_cast<int>(value), n - 1);
    };
    // Strip frames are numbered from 1.
    return cell(column) + n * cell(row) + 1;
}

void Joystick::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    const int frame = ComputeFrameIndex(Axis(0)->GetValue(), Axis(1)->GetValue());
    // Many small value changes stay within one cell, so a repaint is asked for only if the picture
    // really differs.
    if (frame != mCurrentFrame && frame >= 1)
    {
        mCurrentFrame = frame;
        repaint();
    }
}

// Converts a pixel offset into value directions. Unrotated, only Y is flipped, since screen Y
// grows downward. Rotated, the result is roughly (dx - dy, dx + dy): 10 right and 4 down gives 6
// for X and 14 for Y, which agrees with the diamond drawn by ComputeFrameIndex.
juce::Point<float> Joystick::TransformDelta(juce::Point<float> delta) const
{
    if (!mRotate)
        return {delta.x, -delta.y};
    const float c = std::cos(kAngle);
    const float s = std::sin(kAngle);
    return {1.4142135f * (c * delta.x - s * delta.y), 1.4142135f * (s * delta.x + c * delta.y)};
}

void Joystick::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        if (!isEnabled())
            return;
        // Both edits are opened before the learning test, and mouseUp closes both without asking
        // about learning. Moving either call would unbalance the pairs.
        Axis(0)->BeginEdit();
        Axis(1)->BeginEdit();
        // Shift selects the Y axis, otherwise X is selected; the right button state is passed
        // along.
        Axis(e.mods.isShiftDown() ? 1 : 0)->Select(e.mods.isRightButtonDown());
        if (IsLearning())
            return;
        // These are the starting values for the whole drag, and mouseDrag does not change them.
        mOldX = Axis(0)->GetValue();
        mOldY = Axis(1)->GetValue();
        SmartComponent::mouseDown(e);
    });
}

void Joystick::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        if (!isEnabled() || IsLearning())
            return;
        // This is the number of pixels for the full range, so a larger number means slower
        // movement. If it were 100, an offset of 20 pixels would move the value by 0.2.
        const float b = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? kFinePixels : kCoarsePixels;
        const juce::Point<float> offset(std::round(e.position.x - e.mouseDownPosition.x),
                                        std::round(e.position.y - e.mouseDownPosition.y));
        const juce::Point<float> delta = TransformDelta(offset);
        // Computed from the press position and the starting value, not from the previous drag
        // event, so rounding does not add up and returning to the press point restores the start.
        // Clamping keeps the result normalised when the pointer goes too far.
        const float x = Clamp01(mOldX + delta.x / b);
        const float y = Clamp01(mOldY + delta.y / b);
        SetValueOfParam(mIds[0], x, true);
        SetValueOfParam(mIds[1], y, true);
        VLOG("gui_event", kLogNotice, "Joystick::MouseDrag mGuiOldValueNormalizedX=", mOldX,
             " - mParamFloatValue=", Axis(0)->GetValue(), "\n[LOG] ## sensitivity = ", b,
             "\n[LOG] ## mouseDiffX = ", delta.x / b, "\n[LOG] ## offsetX = ", delta.x);
        VLOG("gui_event", kLogNotice, "Joystick::MouseDrag mGuiOldValueNormalizedY=", mOldY,
             " - mParamFloatValue=", Axis(1)->GetValue(), "\n[LOG] ## sensitivity = ", b,
             "\n[LOG] ## mouseDiffY = ", delta.y / b, "\n[LOG] ## offsetY = ", delta.y);
        SmartComponent::mouseDrag(e);
    });
}

void Joystick::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        if (!isEnabled())
            return;
        Axis(0)->EndEdit();
        Axis(1)->EndEdit();
        SmartComponent::mouseUp(e);
    });
}

void Joystick::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("mouseDoubleClick", [&] {
        if (IsLearning())
            return;
        IParameterController* x = Axis(0);
        IParameterController* y = Axis(1);
        // The axes are reset together or not at all: one that cannot be reset blocks both.
        if (!x->IsResetable() || !y->IsResetable())
            return;
        // With Ctrl held, the axes are given the values they already have, so the position stays;
        // without it both go to their defaults.
        if (e.mods.isCtrlDown())
        {
            SetValueOfParam(mIds[0], x->GetValue(), false);
            SetValueOfParam(mIds[1], y->GetValue(), false);
            return;
        }
        SetValueOfParam(mIds[0], x->GetDefaultValue(), true);
        SetValueOfParam(mIds[1], y->GetDefaultValue(), true);
    });
}

void Joystick::Paint(juce::Graphics& g)
{
    const juce::Image frame = GetNamedStripImage("image", mCurrentFrame);
    if (!frame.isValid() || mFrameCount <= 0)
        return;
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    g.drawImage(frame, area);
    // When the overlay is active the frame is drawn a second time. The final true makes JUCE use
    // it as an alpha mask for the current brush, so the tint follows the frame's shape instead of
    // filling the rectangle.
    if (!mEntries.empty() && mEntries.front().mMidiAssignable.PaintOverlay(g))
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    // The hover tint uses the same masking and is skipped for a fully transparent hover colour.
    if (isEnabled() && isMouseOver() && GetHoverColour().getAlpha() != 0)
    {
        g.setColour(GetHoverColour());
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    }
}

void Joystick::SetSizeFromImage(const std::string& imageName)
{
    // Each frame of a strip is an image of its own here, so a frame's size is the pad's size.
    const juce::Image frame = GetNamedStripImage(imageName, mCurrentFrame);
    if (!frame.isValid())
        return;
    // Only a missing dimension is taken from the frame: bounds of 50 by 0 with a 64 by 64 frame
    // become 50 by 64. The position is kept.
    const int width = getWidth() >= 1 ? getWidth() : frame.getWidth();
    const int height = getHeight() >= 1 ? getHeight() : frame.getHeight();
    setBounds(getX(), getY(), width, height);
}

// The normalised value goes through the axis's mapping before it is formatted, so the text shows
// mapped units. An index other than 0 or 1 gives a formatted zero in the X mapping's style.
std::string Joystick::GetValueAsText(std::uint32_t index)
{
    if (index == 0)
        return mMappingX.FormatValue(mMappingX.NormalizedToValue(GetParamController(0)->GetValue()), false);
    if (index == 1)
        return mMappingY.FormatValue(mMappingY.NormalizedToValue(GetParamController(1)->GetValue()), false);
    return mMappingX.FormatValue(0.0f, false);
}

} // namespace Velmora::JuceVelmoraLib
