/*
 * Shows a value as one frame of an image strip and, if described, a second strip as a marker.
 * ReadViewAttributes finds the frame counts, loads the strips and works out the marker's place.
 * Model updates and changes of the painted parameter go through UpdateFrame, which turns the value
 * into mCurrentFrame; Paint and hitTest both use that frame, so clicks match what is seen. Frames
 * are numbered from 1. Paint and DrawThumb share DrawStripFrame for scaling and tinting.
 */
#include "jucevelmoralib/src/widgets/sliders/imageslider.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <charconv>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// A dot counts only after the last separator: "knob.png" gives "knob", but "skin.v/knob" comes
// back whole because its dot belongs to the folder.
std::string WithoutExtension(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return path;
    return path.substr(0, dot);
}

// The result includes the dot, ".png" for "knob.png", and is empty when there is no extension, so
// base plus extension always gives the path again.
std::string Extension(const std::string& path)
{
    const std::string base = WithoutExtension(path);
    return path.substr(base.size());
}

int FrameCount(const char* attribute, const std::string& strip, const XmlNode* node, const XmlNode* style,
               UIBuilderContext& context, const std::string& sliderName)
{
    // -1 stands for "not given", so an attribute that literally says -1 is treated the same way
    // and the count is taken from the file name instead.
    int count = ISlider::ReadIntAttribute(attribute, node, style, -1, context);
    if (count == -1)
    {
        count = ImageSlider::FrameCountFromName(strip);
        if (count == -1)
            XmlTools::RequireAttribute(nullptr, __FILE__, __LINE__, attribute, sliderName);
    }
    return count;
}

} // namespace

// The whole tail has to be a number: "knob_64.png" gives 64 and "64.png" does too, while
// "knob_64b.png", "knob_.png" and a number too large for an int give -1. The leading plus is
// skipped by hand because std::from_chars does not accept one.
int ImageSlider::FrameCountFromName(const std::string& strip)
{
    const std::string base = WithoutExtension(strip);
    const std::size_t cut = base.find_last_of('_');
    const std::string tail = cut == std::string::npos ? base : base.substr(cut + 1);
    if (tail.empty() || !(std::isdigit(static_cast<unsigned char>(tail[0])) || tail[0] == '-' || tail[0] == '+'))
        return -1;
    const char* begin = tail.data() + (tail[0] == '+' ? 1 : 0);
    int value = 0;
    const auto [end, error] = std::from_chars(begin, tail.data() + tail.size(), value);
    if (error != std::errc() || end != tail.data() + tail.size())
        return -1;
    return value;
}

void ImageSlider::ReadMainStrip(const XmlNode* node, const XmlNode* style, UIBuilderContext& context, std::string& strip)
{
    strip = GetRequiredAttributeString("image", node, style, context.mStringConstants, SliderName());
    if (!LoadNamedImageStrip("image", strip))
        VTHROW("Can't find image strip " + strip + " for slider " + SliderName());
}

void ImageSlider::ReadViewAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    std::string strip;
    const std::string image = GetRequiredAttributeString("image", node, style, context.mStringConstants, SliderName());
    // The count must be known before SetSizeFromImage runs, since it decides there between the
    // plain image and the first strip frame.
    mImageCount = FrameCount("image-nb", image, node, style, context, SliderName());
    ReadMainStrip(node, style, context, strip);
    SetSizeFromImage("image");

    const std::string marker = GetAttributeStringOrDefault("marker-image", node, style, {}, context.mStringConstants);
    // Without a marker mMarkerCount stays 0, which turns DrawThumb and RepaintBetween into no-ops.
    if (marker.empty())
        return;
    mMarkerCount = FrameCount("marker-image-nb", marker, node, style, context, SliderName());
    if (!LoadNamedImageStrip("marker-image", marker))
        VTHROW("Can't find marker image strip " + marker + " for slider " + SliderName());
    mMarkerX = ReadIntAttribute("marker-x", node, style, 0, context);
    mMarkerY = ReadIntAttribute("marker-y", node, style, 0, context);
    int width = 0;
    int height = 0;
    // The default marker size comes from the file of frame 1, whose number stands before the
    // extension: "thumb_32.png" leads to "thumb_321.png". If that file can't be read the defaults
    // are 0, and only marker-w and marker-h give the marker a size.
    const std::string first =
        VelmoraImageManager::GetInstance()->GetImageFullPath(WithoutExtension(marker) + "1" + Extension(marker));
    if (!VelmoraImageManager::ReadImageFileSize(first, width, height))
        width = height = 0;
    mMarkerWidth = ReadIntAttribute("marker-w", node, style, width, context);
    mMarkerHeight = ReadIntAttribute("marker-h", node, style, height, context);
}

void ImageSlider::UpdateFrame()
{
    if (mImageCount > 0)
    {
        // The range 0 to 1 is cut into equal steps: with 64 frames 0.5 gives k = 32, so frame 33.
        // A value of 1 gives 64, which the clamp brings back to 63, the last frame.
        const int k = std::clamp(static_cast<int>(static_cast<float>(mImageCount) * GetPaintedValue()), 0, mImageCount - 1);
        // Small changes that stay within one frame cause no repaint. mCurrentFrame starts at 0,
        // which is no frame number, so the first update always paints.
        if (mCurrentFrame != k + 1)
        {
            mCurrentFrame = k + 1;
            repaint();
        }
        return;
    }
    mCurrentFrame = 1;
    repaint();
}

void ImageSlider::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId == GetPaintedParamId())
        UpdateFrame();
}

void ImageSlider::SetParamIdxToPaint(unsigned index)
{
    // The base call comes first, so that UpdateFrame reads the value of the newly chosen
    // parameter.
    ISlider::SetParamIdxToPaint(index);
    UpdateFrame();
}

void ImageSlider::Paint(juce::Graphics& graphics)
{
    if (mImageCount <= 0)
        return;
    // drawImage uses the opacity of the current colour, so an opaque one is set before the face is
    // drawn.
    graphics.setColour(juce::Colours::white);
    DrawStripFrame(graphics, GetNamedStripImage("image", mCurrentFrame), 0, 0, getWidth(), getHeight(),
                   GetPaintedEntry().mMidiAssignable.GetOverlayColour());
}

void ImageSlider::DrawStripFrame(juce::Graphics& graphics, const juce::Image& image, int x, int y, int width, int height,
                                 juce::Colour overlay)
{
    if (!image.isValid())
        return;
    const int iw = image.getWidth();
    const int ih = image.getHeight();
    graphics.drawImage(image, x, y, width, height, 0, 0, iw, ih);
    // The final true makes drawImage fill the image's alpha shape with the current colour, so
    // tints leave transparent parts alone. Each tint covers the earlier ones, which puts the
    // disabled colour on top; hover and disabled never meet, as they need opposite enabled states.
    auto tint = [&](juce::Colour colour) {
        graphics.setColour(colour);
        graphics.drawImage(image, x, y, width, height, 0, 0, iw, ih, true);
    };
    if (overlay.getAlpha() != 0)
        tint(overlay);
    if (isEnabled() && isMouseOver() && GetHoverColour().getAlpha() > 0)
        tint(GetHoverColour());
    if (GetForegroundColour().getAlpha() != 0)
        tint(GetForegroundColour());
    if (!isEnabled() && GetDisabledColour().getAlpha() != 0)
        tint(GetDisabledColour());
}

// The height ratio scales all four numbers, widths and x included: loaded at height 100 and now
// 200 high, a marker at x = 10 moves to 20. Fractions are cut off.
juce::Rectangle<int> ImageSlider::MarkerRectangle() const
{
    // Before the children are loaded (or at height 0) the marker keeps its own size.
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    return {static_cast<int>(static_cast<float>(mMarkerX) * s), static_cast<int>(static_cast<float>(mMarkerY) * s),
            static_cast<int>(static_cast<float>(mMarkerWidth) * s), static_cast<int>(static_cast<float>(mMarkerHeight) * s)};
}

void ImageSlider::DrawThumb(juce::Graphics& graphics, float value, juce::Colour colour, juce::Colour overlay)
{
    if (mMarkerCount < 1)
        return;
    // The colour's alpha sets how opaque the marker is drawn; its hue has no effect on the image
    // itself.
    graphics.setColour(colour);
    const int k = std::clamp(static_cast<int>(static_cast<float>(mMarkerCount) * value), 0, mMarkerCount - 1);
    const juce::Rectangle<int> r = MarkerRectangle();
    DrawStripFrame(graphics, GetNamedStripImage("marker-image", k + 1), r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                   overlay);
}

// The two values are ignored because the marker does not travel: its frame changes inside a fixed
// rectangle, so that whole rectangle is repainted.
void ImageSlider::RepaintBetween(float, float)
{
    if (mMarkerCount >= 1)
        repaint(MarkerRectangle());
}

bool ImageSlider::hitTest(int x, int y)
{
    if (!IsAlphaHitTest())
        return true;
    const juce::Image image = GetNamedStripImage("image", mCurrentFrame);
    // With no image to test against, the whole component takes the mouse.
    if (!image.isValid())
        return true;
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    // The point is scaled from component to image pixels: a 128-pixel image shown 64 wide maps x =
    // 10 to 20. The size check above also keeps the divisor from being zero. An alpha of 64 or
    // more counts as a hit.
    const int px = static_cast<int>(static_cast<double>(image.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(image.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
        return false;
    return image.getPixelAt(px, py).getAlpha() > 63;
}

void ImageSlider::SetSizeFromImage(const std::string& imageName)
{
    const juce::Image image = mImageCount < 2 ? GetNamedImage(imageName) : GetNamedStripImage("image", 1);
    if (!image.isValid())
        return;
    // Only a missing dimension is filled in: a slider with width 40 and no height gets 40 by 64
    // from a 64 by 64 image.
    setSize(getWidth() > 0 ? getWidth() : image.getWidth(), getHeight() > 0 ? getHeight() : image.getHeight());
}

} // namespace Velmora::JuceVelmoraLib
