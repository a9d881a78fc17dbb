#pragma once

// Drawing attributes of the declarative UI: a background colour or gradient with optional
// rounded corners and bevel, a border and a text with its font, colour, placement, rotation and
// wrapping. Geometry is kept relative to the owner's size, so one description serves every GUI
// size.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

// The typeface's factor from font height to point size.
float HeightToPoints(const juce::Font& font);

// Everything a component can paint as a child.
class IDrawable
{
public:
    explicit IDrawable(std::string name)
        : mName(std::move(name))
    {
    }
    virtual ~IDrawable() = default;

    virtual void SetSize(int width, int height)
    {
        mX = 0;
        mY = 0;
        mWidth = width;
        mHeight = height;
    }
    virtual void Paint(juce::Graphics& graphics) = 0;
    virtual void ReloadImages(const std::string& /*skin*/) {}
    // A copy of the same kind, or null when the kind cannot be copied.
    virtual std::unique_ptr<IDrawable> Clone() const { return nullptr; }

    // The owner's bounds become (0, 0, width, height); returns 0.
    int SetParentSize(int width, int height)
    {
        mX = 0;
        mY = 0;
        mWidth = width;
        mHeight = height;
        return 0;
    }

    // Throws when the owner's width or height is 0.
    void CheckParentBounds() const;

    const std::string& GetName() const { return mName; }
    int GetDrawableX() const { return mX; }
    int GetDrawableY() const { return mY; }
    int GetParentWidth() const { return mWidth; }
    int GetParentHeight() const { return mHeight; }

protected:
    std::string mName;
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

class ADrawable : public IDrawable
{
public:
    enum Corner : std::int32_t
    {
        kCornerTop = 1,
        kCornerBottom = 2,
        kCornerLeft = 4,
        kCornerRight = 8,
        kCornerAll = 15
    };
    enum GradientDirection : std::int32_t
    {
        kGradientUp = 0,
        kGradientDown = 1,
        kGradientLeft = 2,
        kGradientRight = 3
    };

    explicit ADrawable(const std::string& name);
    ~ADrawable() override = default;

    void SetSize(int width, int height) override;
    void Paint(juce::Graphics& graphics) override;
    void ReloadImages(const std::string& skin) override;
    std::unique_ptr<IDrawable> Clone() const override { return std::make_unique<ADrawable>(*this); }

    virtual void SetText(const std::string& text) { mText = text; }
    virtual void SetTextColour(juce::Colour colour) { mTextColour = colour; }
    virtual const std::string& GetText() const { return mText; }
    virtual void SetFont(const juce::Font& font);
    virtual void PaintBevel(juce::Graphics& graphics, float x, float y, float width, float height, float cornerRadius,
                            juce::Colour light, juce::Colour dark, bool pressed);

    // Reads the drawing attributes of an element (then its predefined style) into drawable.
    static void GetDrawableAttribute(const XmlNode* node, ADrawable* drawable,
                                     DirovirarizOV::UIBuilderContext* context, bool skipBounds);
    static std::int32_t GetJustificationFromAttribute(const std::string& text, const std::string& drawableName);
    static std::int32_t GetCornerFromAttribute(const std::string& text, const std::string& drawableName);

    void PaintBackground(juce::Graphics& graphics, bool pressed, bool hover, juce::Colour overrideColour, bool useGradient);
    void PaintBorder(juce::Graphics& graphics, juce::Colour colour, float thickness, juce::Rectangle<float> area);
    void PaintOwnBorder(juce::Graphics& graphics);
    void PaintText(juce::Graphics& graphics);

    // Sizes in pixels derived from the relative values.
    float GetDrawableWidth() const { return static_cast<float>(mWidth) * mRelW; }
    float GetDrawableHeight() const { return static_cast<float>(mHeight) * mRelH; }
    float GetAbsoluteBorderThickness() const;
    float GetAbsoluteCornerSize() const;

    // Attribute values (read by widgets and tests).
    const juce::Font& GetFont() const { return mFont; }
    juce::Colour GetBackgroundColour() const { return mBackgroundColour; }
    void SetBackgroundColour(juce::Colour colour) { mBackgroundColour = colour; }
    juce::Colour GetBorderColour() const { return mBorderColour; }
    void SetBorderColour(juce::Colour colour) { mBorderColour = colour; }
    bool HasBorder() const { return mBorder; }
    void SetBorder(bool border) { mBorder = border; }
    juce::Colour GetTextColour() const { return mTextColour; }
    const std::string& GetTextColourStyle() const { return mTextColourStyle; }
    const std::string& GetTooltip() const { return mTooltip; }
    void SetTooltip(const std::string& tooltip) { mTooltip = tooltip; }
    std::int32_t GetJustification() const { return mJustification; }
    void SetJustification(std::int32_t justification) { mJustification = justification; }
    std::int32_t GetCornerFlags() const { return mCornerFlags; }
    float GetCornerSize() const { return mCornerSize; }
    float GetBorderThickness() const { return mBorderThickness; }
    bool IsBorderResize() const { return mBorderResize; }
    bool IsMultiline() const { return mMultiline; }
    void SetMultiline(bool multiline) { mMultiline = multiline; }
    // The font as painted (scaled with the drawable's height when font resizing is on).
    juce::Font GetScaledFont() const { return GetPaintFont(); }
    bool IsFitted() const { return mFitted; }
    std::int32_t GetFittedMaxLines() const { return mFittedMaxLines; }
    float GetTextRotation() const { return mTextRotation; }
    std::int32_t GetTextRotationStyle() const { return mTextRotationStyle; }
    bool IsUppercase() const { return mUppercase != 0; }
    bool IsTextDisplayed() const { return mTextDisplay; }
    float GetFontRatio() const { return mFontRatio; }
    juce::Rectangle<float> GetRelativeBounds() const { return {mRelX, mRelY, mRelW, mRelH}; }
    juce::Rectangle<float> GetTextArea() const { return {mTextX, mTextY, mTextW, mTextH}; }
    std::int32_t GetGradientDirection() const { return mGradientDirection; }
    juce::Colour GetGradientColour() const { return mGradientColour; }
    float GetGradientSize() const { return mGradientSize; }
    // The area painted by the background, snapped outward to physical pixels.
    juce::Rectangle<float> GetFillArea(float physicalScale) const;

protected:
    void SetRelBounds(int x, int y, int w, int h);
    juce::Path MakeShape(juce::Rectangle<float> area, float corner) const;
    juce::Font GetPaintFont() const;

    juce::Font mFont{15.0f, juce::Font::plain};
    float mBorderThickness = 0.0f;
    float mCornerSize = 0.0f;
    bool mBorderResize = true;
    bool mBorderBottom = true;
    float mRelX = 0.0f;
    float mRelY = 0.0f;
    float mRelW = 1.0f;
    float mRelH = 1.0f;
    std::int32_t mCornerFlags = 0;
    juce::Colour mBackgroundColour = kColourNotSet;
    std::int32_t mGradientDirection = kGradientDown;
    bool mGradientPressed = false;
    juce::Colour mGradientColour = kColourNotSet;
    float mGradientSize = 0.0f;
    bool mGradientInvertHover = false;
    juce::Colour mGradientOutlineColour = kColourNotSet;
    juce::Colour mBorderColour = kColourNotSet;
    bool mBorder = false;
    bool mTextDisplay = true;
    std::string mTooltip;
    float mFontRatio = -1.0f;
    bool mResizeFont = true;
    std::int32_t mJustification = juce::Justification::centred;
    std::string mText;
    float mTextRotation = 0.0f;
    std::int32_t mTextRotationStyle = 0;
    float mTextX = 0.0f;
    float mTextY = 0.0f;
    float mTextW = 0.0f;
    float mTextH = 0.0f;
    bool mMultiline = false;
    bool mFitted = false;
    std::int32_t mFittedMaxLines = 1000;
    juce::Colour mTextColour;
    std::string mTextColourStyle;
    std::int32_t mUppercase = 0;
};

} // namespace Velmora::JuceVelmoraLib
