/*
 * Reads the look of a rectangle with text from XML and paints it with JUCE. Bounds, corner size
 * and font height, and the border thickness on request, are kept as fractions of the parent or of
 * the drawable, and the painting methods turn them back into pixels, so that the drawing follows a
 * new parent size. The parent size must therefore be known before GetDrawableAttribute or
 * SetRelBounds runs; both throw otherwise. Paint goes from the background over the border to the
 * text, and each of these steps restores the graphics state it changed.
 */
#include "jucevelmoralib/src/adrawable.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace Velmora::JuceVelmoraLib {

using DirovirarizOV::GetNodeAttribute;
using DirovirarizOV::ResolveConstants;
using DirovirarizOV::UIBuilderContext;

namespace {
constexpr const char* kAttributeLocation = "Velmora::JuceVelmoraLib::ADrawable::GetDrawableAttribute";

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

double Expression(const XmlAttribute* attribute, const UIBuilderContext& context)
{
    return ArithmeticExpression::evaluate(Value(attribute), context.mNumberConstants);
}

bool Bool(const XmlAttribute* attribute, const std::string& nodeName)
{
    return XmlTools::ReadBoolAttribute(attribute, nodeName);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\".";
}

// A whole text read as a number (decimal, or hexadecimal with 0x).
bool ParseFlagsNumber(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 16 needs the 0x prefix, so "010" is 10 and not octal. A bare "0x" is read in base 10,
    // stops at the x and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    return end != nullptr && *end == '\0' && end != text.c_str();
}
} // namespace

// Multiplying a JUCE font height by this factor gives points; without a typeface the factor is 1.
float HeightToPoints(const juce::Font& font)
{
    const juce::Typeface::Ptr typeface = font.getTypefacePtr();
    return typeface != nullptr ? typeface->getHeightToPointsFactor() : 1.0f;
}

// Both sizes are used as divisors for the relative values, so a zero has to be stopped here.
void IDrawable::CheckParentBounds() const
{
    if (mWidth == 0)
        throw CException("Parent Component WIDTH of drawable " + mName + " is null",
                         "Velmora::JuceVelmoraLib::IDrawable::CheckParentBounds", __LINE__);
    if (mHeight == 0)
        throw CException("Parent Component HEIGHT of drawable " + mName + " is null",
                         "Velmora::JuceVelmoraLib::IDrawable::CheckParentBounds", __LINE__);
}

ADrawable::ADrawable(const std::string& name)
    : IDrawable(name)
    , mTextColour(AColour::GetInstance()->GetColour("sc-default-text"))
{
}

void ADrawable::SetSize(int width, int height)
{
    // Taken before the base class call, to tell the first real width from a later resize further
    // down.
    const int oldWidth = mWidth;
    IDrawable::SetSize(width, height);
    // A negative ratio means that it has not been worked out yet. A 12 point font in a drawable 24
    // high gives 0.5; the ratio then stays, so at height 48 a resizing font is drawn with 24
    // points.
    if (mFontRatio < 0.0f && width >= 1 && height >= 1)
        mFontRatio = mFont.getHeight() * HeightToPoints(mFont) / (static_cast<float>(height) * mRelH);
    // Until a width is known the corner size is in pixels. Size 5 with mRelW 0.5 and width 100
    // becomes 5 / 50 = 0.1, and a later width of 200 gives 10 pixels.
    if (oldWidth == 0 && width >= 1 && mCornerSize > 0.0f && mRelW > 0.0f)
        mCornerSize /= mRelW * static_cast<float>(width);
}

void ADrawable::SetFont(const juce::Font& font)
{
    mFont = font;
    // Without a height the ratio stays as it is; if it is still negative, SetSize fills it in.
    if (mHeight >= 1)
        mFontRatio = mFont.getHeight() * HeightToPoints(mFont) / (static_cast<float>(mHeight) * mRelH);
}

void ADrawable::Paint(juce::Graphics& graphics)
{
    PaintBackground(graphics, false, false, kColourNotSet, false);
    if (mBorder)
        PaintBorder(graphics, mBorderColour, GetAbsoluteBorderThickness(), {});
    PaintText(graphics);
}

void ADrawable::ReloadImages(const std::string& skin)
{
    if (mTextColourStyle.empty())
        return;
    // The present colour is the starting value and is replaced only if the lookup succeeds, so a
    // skin without this style changes nothing.
    juce::Colour colour = mTextColour;
    if (AColour::GetInstance()->FindStyleColour(skin, mTextColourStyle, colour))
        SetTextColour(colour);
}

float ADrawable::GetAbsoluteBorderThickness() const
{
    // In resize mode the thickness is a fraction of the drawable's width: 0.02 of 100 pixels gives
    // 2. The lower limit of 0.1 keeps the border from vanishing on a small drawable.
    return mBorderResize ? std::max(static_cast<float>(mWidth) * mRelW * mBorderThickness, 0.1f) : mBorderThickness;
}

float ADrawable::GetAbsoluteCornerSize() const
{
    return (mWidth > 0 && mRelW > 0.0f) ? static_cast<float>(mWidth) * mRelW * mCornerSize : mCornerSize;
}

void ADrawable::SetRelBounds(int x, int y, int w, int h)
{
    if (mWidth == 0 || mHeight == 0)
        throw CException("Parent Bounds should be defined before parsing the line",
                         "Velmora::JuceVelmoraLib::ADrawable::SetRelBounds", 35);
    const float oldRelW = mRelW;
    mRelX = static_cast<float>(x) / static_cast<float>(mWidth);
    mRelY = static_cast<float>(y) / static_cast<float>(mHeight);
    mRelW = static_cast<float>(w) / static_cast<float>(mWidth);
    mRelH = static_cast<float>(h) / static_cast<float>(mHeight);
    // This keeps the corner the same size in pixels. In a parent 100 wide, 0.1 at mRelW 1 is 10
    // pixels; when mRelW becomes 0.5 the fraction becomes 0.2, which is 10 pixels again.
    if (oldRelW > 0.0f && mRelW > 0.0f)
        mCornerSize = mCornerSize * oldRelW / mRelW;
    else
        mCornerSize = mCornerSize / static_cast<float>(mWidth);
    if (h != 0)
        mFontRatio = HeightToPoints(mFont) * mFont.getHeight() / static_cast<float>(h);
}

std::int32_t ADrawable::GetJustificationFromAttribute(const std::string& text, const std::string& name)
{
    long number = 0;
    // A number is taken as ready-made JUCE flags without further checks. It is tried first because
    // it may have more than two characters.
    if (ParseFlagsNumber(text, number))
        return static_cast<std::int32_t>(number);
    if (text.empty() || text.size() > 2)
        throw CException("Bad justification type for drawable " + name + ": " + Quoted(text), kAttributeLocation, 958);
    std::int32_t flags = 0;
    int horizontal = 0;
    int vertical = 0;
    for (const char raw : text)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        switch (c)
        {
        case 'l': flags |= juce::Justification::left; ++horizontal; break;
        case 'r': flags |= juce::Justification::right; ++horizontal; break;
        case 'j': flags |= juce::Justification::horizontallyJustified; ++horizontal; break;
        case 't': flags |= juce::Justification::top; ++vertical; break;
        case 'b': flags |= juce::Justification::bottom; ++vertical; break;
        // Sets no flag and counts for neither axis, so "lc" means the same as "l": left and
        // vertically centred.
        case 'c': break;
        default:
            throw CException(std::string("Unknown justification flag '") + raw + "' for drawable " + name + ": " + Quoted(text),
                             kAttributeLocation, 989);
        }
        if (horizontal > 1)
            throw CException("2 horizontal flags in justification type for drawable " + name + ": " + Quoted(text),
                             kAttributeLocation, 994);
        if (vertical > 1)
            throw CException("2 vertical flags in justification type for drawable " + name + ": " + Quoted(text),
                             kAttributeLocation, 999);
    }
    if (horizontal == 0)
        flags |= juce::Justification::horizontallyCentred;
    if (vertical == 0)
        flags |= juce::Justification::verticallyCentred;
    return flags;
}

std::int32_t ADrawable::GetCornerFromAttribute(const std::string& text, const std::string& name)
{
    long number = 0;
    // Only the number 1 rounds the corners; any other number gives square ones.
    if (ParseFlagsNumber(text, number))
        return number == 1 ? kCornerAll : 0;
    if (text.empty() || text.size() > 2)
        throw CException("Bad corner flag for drawable " + name + ": " + Quoted(text), kAttributeLocation, 1026);
    std::int32_t flags = 0;
    // The letters add up, and MakeShape rounds a corner when either of its two sides is set. So
    // "tl" rounds the top left, the top right and the bottom left corner, not just the top left.
    for (const char raw : text)
    {
        switch (std::tolower(static_cast<unsigned char>(raw)))
        {
        case 'a': flags |= kCornerAll; break;
        case 't': flags |= kCornerTop; break;
        case 'b': flags |= kCornerBottom; break;
        case 'l': flags |= kCornerLeft; break;
        case 'r': flags |= kCornerRight; break;
        default:
            throw CException(std::string("Unknown Corner flag '") + raw + "' for drawable " + name + ": " + Quoted(text),
                             kAttributeLocation, 1048);
        }
    }
    return flags;
}

// The order of the blocks matters: the bounds come first, because font ratio, border thickness and
// corner size are derived from them. A missing attribute is not treated alike everywhere: gradient
// settings and justification go back to their defaults, while background colour, text and text
// colour keep what they had.
void ADrawable::GetDrawableAttribute(const XmlNode* node, ADrawable* d, UIBuilderContext* context, bool skipBounds)
{
    d->CheckParentBounds();
    const XmlNode* style = DirovirarizOV::GetPredefinedStyleNode(node, *context);
    const std::string nodeName(node->name(), node->name_size());
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };

    if (!skipBounds)
    {
        const XmlAttribute* x = attr("x");
        const XmlAttribute* y = attr("y");
        const XmlAttribute* w = attr("w");
        const XmlAttribute* h = attr("h");
        // A missing position is 0 and a missing size is that of the parent. Fractions are cut and
        // not rounded, so 10.9 becomes 10.
        const double vx = x != nullptr ? Expression(x, *context) : 0.0;
        const double vy = y != nullptr ? Expression(y, *context) : 0.0;
        const double vw = w != nullptr ? Expression(w, *context) : d->mWidth;
        const double vh = h != nullptr ? Expression(h, *context) : d->mHeight;
        d->SetRelBounds(static_cast<int>(vx), static_cast<int>(vy), static_cast<int>(vw), static_cast<int>(vh));
    }

    if (const XmlAttribute* a = attr("bg-color"))
        d->mBackgroundColour = AColour::GetColourFromAttribute(a, *context);

    // Set first, so that an unknown text also leaves the gradient pointing down.
    d->mGradientDirection = kGradientDown;
    if (const XmlAttribute* a = attr("gradient-direction"))
    {
        const std::string v = Value(a);
        if (v == "up")
            d->mGradientDirection = kGradientUp;
        else if (v == "down")
            d->mGradientDirection = kGradientDown;
        else if (v == "left")
            d->mGradientDirection = kGradientLeft;
        else if (v == "right")
            d->mGradientDirection = kGradientRight;
    }
    const XmlAttribute* gradDown = attr("grad-down");
    d->mGradientPressed = gradDown != nullptr && Bool(gradDown, nodeName);
    const XmlAttribute* gradColour = attr("gradient-color");
    d->mGradientColour = gradColour != nullptr ? AColour::GetColourFromAttribute(gradColour, *context) : kColourNotSet;
    const XmlAttribute* gradSize = attr("gradient-size");
    d->mGradientSize = gradSize != nullptr ? static_cast<float>(Expression(gradSize, *context)) : 0.0f;
    const XmlAttribute* outline = attr("grad-outline-color");
    d->mGradientOutlineColour = outline != nullptr ? AColour::GetColourFromAttribute(outline, *context) : kColourNotSet;
    const XmlAttribute* invert = attr("grad-invert-hover");
    d->mGradientInvertHover = invert != nullptr && Bool(invert, nodeName);
    if (context->mCollectColourNames)
    {
        if (gradColour != nullptr)
            context->mColourAttributeNames.insert("gradient-color");
        if (outline != nullptr)
            context->mColourAttributeNames.insert("grad-outline-color");
    }

    if (const XmlAttribute* a = attr("text"))
    {
        d->SetText(ResolveConstants(Value(a), context->mStringConstants));
        d->mJustification = juce::Justification::centred;
    }
    // The presence of the attribute is enough; its value is not read.
    if (attr("uppercase") != nullptr)
        d->mUppercase = 1;
    if (const XmlAttribute* a = attr("text-justify"))
        d->mJustification = GetJustificationFromAttribute(Value(a), d->mName);
    else
        d->mJustification = juce::Justification::centred;

    // The text position and size are cut to whole pixels and stored as fractions of the parent: 10
    // in a parent 200 wide is 0.05.
    if (const XmlAttribute* a = attr("text-x"))
        d->mTextX = static_cast<float>(static_cast<int>(Expression(a, *context))) / static_cast<float>(d->mWidth);
    if (const XmlAttribute* a = attr("text-w"))
        d->mTextW = static_cast<float>(static_cast<int>(Expression(a, *context))) / static_cast<float>(d->mWidth);
    if (const XmlAttribute* a = attr("text-y"))
        d->mTextY = static_cast<float>(static_cast<int>(Expression(a, *context))) / static_cast<float>(d->mHeight);
    if (const XmlAttribute* a = attr("text-h"))
        d->mTextH = static_cast<float>(static_cast<int>(Expression(a, *context))) / static_cast<float>(d->mHeight);

    const XmlAttribute* fontAttr = attr("font");
    const XmlAttribute* sizeAttr = attr("fontsize");
    const XmlAttribute* boldAttr = attr("bold");
    const XmlAttribute* italicAttr = attr("italic");
    const XmlAttribute* underlineAttr = attr("underline");
    // Any one of these attributes builds a new font, starting from the JUCE default if "font" is
    // missing; nothing is taken over from the former font. The resize-font attribute is also read
    // only in this case.
    if (fontAttr || sizeAttr || boldAttr || italicAttr || underlineAttr)
    {
        juce::Font font = fontAttr != nullptr
                              ? AFont::GetInstance()->LoadFont(ResolveConstants(Value(fontAttr), context->mStringConstants))
                              : juce::Font();
        // The attribute is in points, but setHeight wants a JUCE height: 12 points with a factor
        // of 0.8 give 15. The factor belongs to the typeface, so the font has to be loaded first.
        if (sizeAttr != nullptr)
            font.setHeight(static_cast<float>(Expression(sizeAttr, *context)) / HeightToPoints(font));
        if (boldAttr != nullptr && Bool(boldAttr, nodeName))
        {
            juce::String family = font.getTypefaceName();
            // JUCE uses placeholder names in angle brackets for its default families. The list of
            // styles needs a real family name, so it is taken from the typeface.
            if (family.startsWithChar('<'))
                family = font.getTypefacePtr()->getName();
            const juce::StringArray styles = juce::Font::findAllTypefaceStyles(family);
            // Letter case is ignored. A family without a bold style ends in an error that names
            // the styles it does have.
            if (!styles.contains("bold", true))
                throw CException("Component: " + d->mName + ", bold type not available for the following font : " +
                                     family.toStdString() + juce::Font::getDefaultStyle().toStdString() + " Available: [" +
                                     styles.joinIntoString(", ").toStdString() + "]",
                                 kAttributeLocation, 839);
            font.setBold(true);
        }
        if (italicAttr != nullptr)
            font.setItalic(Bool(italicAttr, nodeName));
        if (underlineAttr != nullptr)
            font.setUnderline(Bool(underlineAttr, nodeName));
        if (const XmlAttribute* a = attr("resize-font"))
            d->mResizeFont = Bool(a, nodeName);
        d->SetFont(font);
    }

    if (const XmlAttribute* a = attr("text-color"))
        d->SetTextColour(AColour::GetColourFromAttribute(a, *context));
    // Read after text-color, so the style wins when the current skin has it, and text-color
    // remains when it does not. The name is stored for ReloadImages to look up again with another
    // skin.
    if (const XmlAttribute* a = attr("text-color-style"))
    {
        d->mTextColourStyle = Value(a);
        d->ReloadImages(context->mCurrentSkin);
    }
    if (const XmlAttribute* a = attr("text-display"))
        d->mTextDisplay = Bool(a, nodeName);

    if (const XmlAttribute* a = attr("text-rotate"))
    {
        const float degrees = Velmora::StrToF(Value(a).c_str(), nullptr);
        d->mTextRotation = degrees * static_cast<float>(M_PI / 180.0);
        d->mTextRotationStyle = 0;
        // The style decides the pivot in PaintText: 0 turns around the centre of the text area, 1
        // ("left") around its top left corner. It is looked at only together with text-rotate.
        if (const XmlAttribute* rotateStyle = attr("text-rotate-style"))
        {
            if (Value(rotateStyle) != "left")
                throw CException("Component: " + d->mName + ", " + "text-rotate-style" + " expected string value left.",
                                 kAttributeLocation, 877);
            d->mTextRotationStyle = 1;
        }
    }

    const XmlAttribute* multiline = attr("text-multiline");
    const XmlAttribute* fitted = attr("text-fitted");
    const bool multilineOn = multiline != nullptr && Bool(multiline, nodeName);
    const bool fittedOn = fitted != nullptr && Bool(fitted, nodeName);
    if (multilineOn && fittedOn)
        throw CException("Component: " + d->mName + ", " + "text-multiline" + " and " + "text-fitted" + " are exclusive.",
                         kAttributeLocation, 887);
    // Turning one mode on turns the other off, as that one may still be set from an earlier call;
    // PaintText tests mMultiline first and would never reach mFitted.
    if (multiline != nullptr)
    {
        d->mMultiline = multilineOn;
        if (multilineOn)
            d->mFitted = false;
    }
    if (fitted != nullptr && !multilineOn)
    {
        d->mFitted = fittedOn;
        if (fittedOn)
            d->mMultiline = false;
        if (const XmlAttribute* lines = attr("fitted-max-lines"))
        {
            const double value = Expression(lines, *context);
            if (value >= 0.0)
                d->mFittedMaxLines = static_cast<std::int32_t>(value);
        }
    }

    if (const XmlAttribute* a = attr("border"))
        d->mBorder = Bool(a, nodeName);
    // A border colour, like a border thickness further down, turns the border on even after a
    // false "border" attribute.
    if (const XmlAttribute* a = attr("border-color"))
    {
        d->mBorder = true;
        d->mBorderColour = AColour::GetColourFromAttribute(a, *context);
    }
    // The drawable's width in pixels, which is right only after the bounds have been set above.
    const float extent = static_cast<float>(d->mWidth) * d->mRelW;
    if (const XmlAttribute* a = attr("border-resize"))
    {
        const bool resize = XmlTools::ReadBoolAttributeResolved(a, nodeName, *context, context->mStringConstants);
        // A change of mode converts the stored thickness so that the border looks the same: 0.02
        // at an extent of 100 becomes 2 pixels, and the reverse. It has to come before
        // border-thickness, which is stored in the unit chosen here.
        if (resize != d->mBorderResize)
        {
            if (!resize)
                d->mBorderThickness = std::max(extent * d->mBorderThickness, 0.1f);
            else if (extent > 0.0f)
                d->mBorderThickness /= extent;
            d->mBorderResize = resize;
        }
    }
    if (const XmlAttribute* a = attr("border-thickness"))
    {
        d->mBorder = true;
        const float value = static_cast<float>(Expression(a, *context));
        d->mBorderThickness = d->mBorderResize && extent > 0.0f ? value / extent : value;
    }
    else if (d->mBorder)
    {
        // A border without a thickness attribute gets one pixel, in place of any earlier
        // thickness.
        d->mBorderThickness = d->mBorderResize && extent > 0.0f ? 1.0f / extent : 1.0f;
    }

    const XmlAttribute* corners = attr("rounded-corners");
    if (corners != nullptr)
        d->mCornerFlags = GetCornerFromAttribute(Value(corners), d->mName);
    // A size without rounded-corners means all corners. With an extent of 100, 5 pixels are stored
    // as 0.05.
    if (const XmlAttribute* a = attr("rounded-corners-size"))
    {
        if (corners == nullptr)
            d->mCornerFlags = kCornerAll;
        const float value = static_cast<float>(Expression(a, *context));
        d->mCornerSize = (d->mWidth > 0 && d->mRelW > 0.0f) ? value / extent : value;
    }
    if (const XmlAttribute* a = attr("border-bottom"))
        d->mBorderBottom = Bool(a, nodeName);
}

juce::Rectangle<float> ADrawable::GetFillArea(float scale) const
{
    if (scale <= 0.0f)
        scale = 1.0f;
    const float x0 = mRelX * static_cast<float>(mWidth);
    const float y0 = mRelY * static_cast<float>(mHeight);
    // The area grows outward to whole physical pixels, so no edge is painted half covered. At
    // scale 2, x 10.3 and width 20.1 give left 10 and width ceil(40.8) / 2 = 20.5: the right edge
    // lies at 30.5 where 30.4 was needed. Adding x0 - left makes up for the shift of the left
    // edge.
    const float left = std::floor(x0 * scale) / scale;
    const float top = std::floor(y0 * scale) / scale;
    const float width = std::ceil((GetDrawableWidth() + (x0 - left)) * scale) / scale;
    const float height = std::ceil((GetDrawableHeight() + (y0 - top)) * scale) / scale;
    return {left, top, width, height};
}

juce::Path ADrawable::MakeShape(juce::Rectangle<float> area, float corner) const
{
    juce::Path path;
    const bool top = (mCornerFlags & kCornerTop) != 0;
    const bool bottom = (mCornerFlags & kCornerBottom) != 0;
    const bool left = (mCornerFlags & kCornerLeft) != 0;
    const bool right = (mCornerFlags & kCornerRight) != 0;
    // The corner flags shape only this closed form; the tab below has its two top corners rounded
    // whatever the flags say.
    if (mBorderBottom)
    {
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, corner,
                                 top || left, top || right, bottom || left, bottom || right);
        return path;
    }
    // Tab: rounded top corners, straight sides, open at the bottom.
    const float rx = std::min(corner, area.getWidth() / 2.0f);
    // Both radii are limited to half a side, so the two curves do not cross on a small area.
    const float ry = std::min(corner, area.getHeight() / 2.0f);
    // The share of the radius between the square corner and the control points: with radius 10
    // they are 4.5 pixels from it. A smaller number makes the corner more square.
    const float k = 0.45f;
    path.startNewSubPath(area.getX(), area.getBottom());
    path.lineTo(area.getX(), area.getY() + ry);
    path.cubicTo(area.getX(), area.getY() + ry * k, area.getX() + rx * k, area.getY(), area.getX() + rx, area.getY());
    path.lineTo(area.getRight() - rx, area.getY());
    path.cubicTo(area.getRight() - rx * k, area.getY(), area.getRight(), area.getY() + ry * k, area.getRight(),
                 area.getY() + ry);
    path.lineTo(area.getRight(), area.getBottom());
    // The path stays open, so a stroke leaves out the bottom line, while filling closes the shape
    // by itself.
    return path;
}

void ADrawable::PaintBackground(juce::Graphics& graphics, bool pressed, bool hover, juce::Colour overrideColour,
                                bool useGradient)
{
    const juce::Colour colour = IsColourSet(overrideColour) ? overrideColour : mBackgroundColour;
    // A fully transparent background ends the call before gradient and bevel, so a gradient colour
    // alone paints nothing.
    if (colour.getAlpha() == 0)
        return;
    juce::Graphics::ScopedSaveState state(graphics);
    const float w = GetDrawableWidth();
    const float h = GetDrawableHeight();
    const juce::Rectangle<float> area = GetFillArea(graphics.getInternalContext().getPhysicalPixelScaleFactor());
    if (useGradient)
    {
        juce::Point<float> p1;
        juce::Point<float> p2;
        // p1 gets the first colour and p2 the second, which continues beyond p2. With a size of
        // 0.25, "up" runs from the top edge down to a quarter of the height, and "right" from the
        // right edge back to 0.75 of the width.
        switch (mGradientDirection)
        {
        case kGradientUp: p1 = {0.0f, 0.0f}; p2 = {0.0f, h * mGradientSize}; break;
        case kGradientLeft: p1 = {0.0f, 0.0f}; p2 = {w * mGradientSize, 0.0f}; break;
        case kGradientRight: p1 = {w, 0.0f}; p2 = {(1.0f - mGradientSize) * w, 0.0f}; break;
        default: p1 = {0.0f, h}; p2 = {0.0f, (1.0f - mGradientSize) * h}; break;
        }
        if (hover && mGradientInvertHover)
            std::swap(p1, p2);
        // The points were counted from the drawable's own corner and are moved here to where the
        // area lies in the graphics.
        p1 += area.getPosition();
        p2 += area.getPosition();
        // Without a gradient colour two shades of the fill colour are used: brightness 0.5 gives
        // 0.55 and 0.45. The limit is for bright colours, where 0.95 * 1.1 = 1.045 is cut to 1.
        const juce::Colour first = IsColourSet(mGradientColour) ? mGradientColour
                                                                : colour.withBrightness(std::min(colour.getBrightness() * 1.1f, 1.0f));
        const juce::Colour second = IsColourSet(mGradientColour) ? mBackgroundColour
                                                                 : colour.withBrightness(colour.getBrightness() * 0.9f);
        graphics.setGradientFill(juce::ColourGradient(first, p1, second, p2, false));
    }
    else
    {
        graphics.setColour(colour);
    }
    if (mCornerFlags != 0)
    {
        const float corner = GetAbsoluteCornerSize();
        graphics.fillPath(MakeShape(area, corner));
        if (IsColourSet(mGradientOutlineColour))
            PaintBevel(graphics, 0.0f, 0.0f, area.getWidth(), area.getHeight(), corner, mGradientOutlineColour,
                       mGradientOutlineColour.withBrightness(mGradientOutlineColour.getBrightness() * 0.4f),
                       mGradientPressed || pressed);
    }
    else
    {
        graphics.fillRect(area);
    }
}

// The light line covers the top edge, the top right corner and the right edge, the dark line the
// bottom edge, the bottom left corner and the left edge. The two corners where they meet are
// separate paths with a gradient from one colour to the other, so there is no hard break. Without
// a border nothing is drawn.
void ADrawable::PaintBevel(juce::Graphics& graphics, float x, float y, float width, float height, float radius,
                           juce::Colour light, juce::Colour dark, bool pressed)
{
    const float t = mBorder ? GetAbsoluteBorderThickness() : 0.0f;
    if (t <= 0.0f)
        return;
    // With the two colours exchanged the shape looks pushed in instead of raised.
    if (pressed)
        std::swap(light, dark);
    // A stroke lies half on each side of its path, so the path is moved in by half the thickness
    // to keep the line inside the given rectangle.
    const juce::Rectangle<float> area(x + t / 2.0f, y + t / 2.0f, std::max(width - t, 0.0f), std::max(height - t, 0.0f));
    // Radius 5 with a thickness of 2 gives 4 for the middle of the line. The result is at most
    // half of either side and not below 0.
    const float corner = std::max(0.0f, std::min({radius - t / 2.0f, area.getWidth() / 2.0f, area.getHeight() / 2.0f}));
    juce::Path lightPath;
    lightPath.startNewSubPath(area.getX() + corner, area.getY());
    lightPath.lineTo(area.getRight() - corner, area.getY());
    lightPath.quadraticTo(area.getRight(), area.getY(), area.getRight(), area.getY() + corner);
    lightPath.lineTo(area.getRight(), area.getBottom() - corner);
    juce::Path darkPath;
    darkPath.startNewSubPath(area.getRight() - corner, area.getBottom());
    darkPath.lineTo(area.getX() + corner, area.getBottom());
    darkPath.quadraticTo(area.getX(), area.getBottom(), area.getX(), area.getBottom() - corner);
    darkPath.lineTo(area.getX(), area.getY() + corner);
    juce::Path lowerRight;
    lowerRight.startNewSubPath(area.getRight(), area.getBottom() - corner);
    lowerRight.quadraticTo(area.getRight(), area.getBottom(), area.getRight() - corner, area.getBottom());
    juce::Path upperLeft;
    upperLeft.startNewSubPath(area.getX(), area.getY() + corner);
    upperLeft.quadraticTo(area.getX(), area.getY(), area.getX() + corner, area.getY());
    const juce::PathStrokeType stroke(t);
    if (pressed)
    {
        juce::Path highlight;
        highlight.startNewSubPath(area.getX() + corner, area.getY() + 1.0f);
        highlight.lineTo(area.getRight() - 1.0f, area.getY() + 1.0f);
        highlight.lineTo(area.getRight() - 1.0f, area.getBottom() - corner);
        // Only the shadow of this line is drawn, in half transparent black, falling down and to
        // the left and so into the shape. It comes before the strokes, which are painted over it.
        juce::DropShadow(juce::Colours::black.withAlpha(static_cast<juce::uint8>(127)), 2, {-1, 1}).drawForPath(graphics, highlight);
    }
    graphics.setColour(light);
    graphics.strokePath(lightPath, stroke);
    graphics.setGradientFill(juce::ColourGradient(light, lowerRight.getBounds().getTopRight(), dark,
                                                  lowerRight.getBounds().getBottomLeft(), false));
    graphics.strokePath(lowerRight, stroke);
    graphics.setColour(dark);
    graphics.strokePath(darkPath, stroke);
    graphics.setGradientFill(juce::ColourGradient(dark, upperLeft.getBounds().getBottomLeft(), light,
                                                  upperLeft.getBounds().getTopRight(), false));
    graphics.strokePath(upperLeft, stroke);
}

void ADrawable::PaintBorder(juce::Graphics& graphics, juce::Colour colour, float thickness, juce::Rectangle<float> area)
{
    // An empty rectangle, as Paint passes it, stands for the drawable's own bounds. They are not
    // widened to physical pixels as in GetFillArea.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        area = {mRelX * static_cast<float>(mWidth), mRelY * static_cast<float>(mHeight), GetDrawableWidth(),
                GetDrawableHeight()};
    juce::Graphics::ScopedSaveState state(graphics);
    // Half the thickness on each side puts the outer edge of the line on the area: at 100 wide and
    // thickness 2 the path runs from 1 to 99.
    const juce::Rectangle<float> inset(area.getX() + thickness / 2.0f, area.getY() + thickness / 2.0f,
                                       std::max(area.getWidth() - thickness, 0.0f),
                                       std::max(area.getHeight() - thickness, 0.0f));
    juce::Path path;
    if (mCornerFlags != 0)
        path = MakeShape(inset, GetAbsoluteCornerSize());
    else
        path.addRectangle(inset);
    graphics.setColour(colour);
    graphics.strokePath(path, juce::PathStrokeType(thickness));
}

void ADrawable::PaintOwnBorder(juce::Graphics& graphics)
{
    if (mBorder)
        PaintBorder(graphics, mBorderColour, GetAbsoluteBorderThickness(), {});
}

juce::Font ADrawable::GetPaintFont() const
{
    // With resizing off, or a ratio not worked out yet, the font is used as it was set. A ratio of
    // 0.5 at height 30 gives 15 points.
    if (mResizeFont && mFontRatio >= 0.0f)
        return mFont.withPointHeight(std::max(GetDrawableHeight() * mFontRatio, 0.1f));
    return mFont;
}

void ADrawable::PaintText(juce::Graphics& graphics)
{
    if (mText.empty() || !mTextDisplay)
        return;
    juce::Graphics::ScopedSaveState state(graphics);
    graphics.setColour(mTextColour);
    juce::Font font = GetPaintFont();
    graphics.setFont(font);
    juce::String text = ToJuceString(mText);
    if (mUppercase == 1)
        text = text.toUpperCase();
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    const float left = (mTextX + mRelX) * width;
    const float top = std::trunc((mTextY + mRelY) * height);
    const float areaW = mTextW > 0.0f ? mTextW * GetDrawableWidth() : GetDrawableWidth() - width * mTextX;
    const float areaH = mTextH > 0.0f ? mTextH * GetDrawableHeight() : GetDrawableHeight() - height * mTextY;
    const juce::Rectangle<float> area(left, top, areaW, areaH);
    if (mTextRotation != 0.0f)
    {
        // The coordinate system is turned and not the text, so the layout below can use the
        // unrotated area. The saved state takes the rotation back at the end.
        const juce::Point<float> pivot = mTextRotationStyle == 1 ? area.getTopLeft() : area.getCentre();
        graphics.addTransform(juce::AffineTransform::rotation(mTextRotation, pivot.x, pivot.y));
    }
    const juce::Justification justification(mJustification);
    if (mMultiline)
    {
        juce::GlyphArrangement glyphs;
        // JUCE takes this y as the baseline of the first line and aligns only horizontally, so the
        // finished block is measured and moved into place afterwards.
        glyphs.addJustifiedText(font, text, area.getX(), area.getY(), area.getWidth(), justification);
        const juce::Rectangle<float> bounds = glyphs.getBoundingBox(0, -1, true);
        // Top alignment is the default. For centred text, a block from -10 to 30 has its centre at
        // 10, and in an area from 0 to 100 it moves by 50 - 10 = 40.
        float dy = area.getY() - bounds.getY();
        if (justification.testFlags(juce::Justification::bottom))
            dy = area.getBottom() - bounds.getBottom();
        else if (justification.testFlags(juce::Justification::verticallyCentred))
            dy = area.getCentreY() - bounds.getCentreY();
        glyphs.moveRangeOfGlyphs(0, -1, 0.0f, dy);
        glyphs.draw(graphics);
    }
    else if (mFitted)
    {
        // Lays the text out with the current font height and returns the number of lines, counted
        // as different baselines. Clearing first is needed because addFittedText adds to the
        // glyphs already there.
        auto layout = [&](juce::GlyphArrangement& glyphs) {
            glyphs.clear();
            glyphs.addFittedText(font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                                 mFittedMaxLines, 0.0f);
            std::set<float> lines;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                lines.insert(glyphs.getGlyph(i).getBaselineY());
            return static_cast<int>(lines.size());
        };
        juce::GlyphArrangement glyphs;
        // The layout stands first in the condition, so it runs at least once and the glyphs match
        // the last font height when the loop ends. The height falls in steps of 0.1 until the
        // lines fit or it is down to about 8, where the text may still have too many lines. Only
        // the local copy of the font shrinks.
        while (layout(glyphs) > mFittedMaxLines && font.getHeight() > 8.0f)
            font.setHeight(juce::jlimit(0.1f, 10000.0f, font.getHeight() - 0.1f));
        glyphs.draw(graphics);
    }
    else
    {
        // The last argument turns the ellipsis off, so text that is too long gets no dots.
        graphics.drawText(text, area, justification, false);
    }
}

} // namespace Velmora::JuceVelmoraLib
