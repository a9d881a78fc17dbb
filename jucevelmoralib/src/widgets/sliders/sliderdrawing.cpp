// How a slider paints itself for each kind, answers hit tests and takes its size from its image.

#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

// The colour of the learn record's overlay (it draws its selection frame itself); false when
// the record shows nothing.
bool LearnOverlay(Slider& slider, juce::Graphics& graphics, juce::Colour& colour)
{
    if (!slider.IsMidiLearnShowing() || slider.GetEntries().empty())
        return false;
    const MidiAssignable& learn = slider.GetEntries().front().mMidiAssignable;
    if (!learn.PaintOverlay(graphics))
        return false;
    colour = learn.GetOverlayColour();
    return true;
}

int Trunc(double value)
{
    return static_cast<int>(value);
}

bool IsVisibleColour(juce::Colour colour)
{
    return IsColourSet(colour) && colour.getAlpha() != 0;
}

} // namespace

juce::Image Slider::CurrentImage(int frame)
{
    if (mImageNb >= 2)
        return GetNamedStripImage("image", frame);
    return GetNamedImage("image");
}

bool Slider::HasStripFrame()
{
    return mImageNb > 0 && CurrentImage(mFrame).isValid();
}

void Slider::Tint(juce::Graphics& graphics, const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    if (!image.isValid() || colour.getAlpha() == 0)
        return;
    graphics.setColour(colour);
    graphics.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                       image.getHeight(), true);
}

void Slider::SetSizeFromImage(const std::string& imageName)
{
    int width = 0;
    int height = 0;
    const bool found = mImageNb >= 2 ? GetNumberedImageSize(imageName, mFrame, width, height)
                                     : GetNamedImageSize(imageName, width, height);
    if (found)
        setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : width, getHeight() > 0 ? getHeight() : height);
}

bool Slider::hitTest(int x, int y)
{
    if (!mAlphaHitTest || (mKind != kRotaryKnob && mKind != kVerticalFader))
        return true;
    juce::Image image;
    try
    {
        image = CurrentImage(mFrame);
    }
    catch (const std::exception& error)
    {
        LogException("Slider::hitTest", error.what());
        return true;
    }
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    const int px = Trunc(static_cast<double>(x) * image.getWidth() / getWidth());
    const int py = Trunc(static_cast<double>(y) * image.getHeight() / getHeight());
    if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
        return false;
    return image.getPixelAt(px, py).getAlpha() > 63;
}

void Slider::Paint(juce::Graphics& graphics)
{
    const float v = GetQuantizedValue();
    switch (mKind)
    {
    case kVerticalFader:
    case kHorizontalFader:
        if (mImageNb == 0 && GetNamedImage("image").isValid())
            PaintFaderCursor(graphics, v);
        else
            PaintKnob(graphics, v);
        break;
    case kVerticalBar:
    case kVerticalFaderAndBar:
        PaintVerticalBar(graphics, v);
        break;
    case kHorizontalBar:
    case kHorizontalFaderAndBar:
        PaintHorizontalBar(graphics, v);
        break;
    case kDraggableText:
        PaintText(graphics);
        break;
    case kDraggableIcon:
        PaintIcon(graphics, v);
        break;
    default:
        PaintKnob(graphics, v);
        break;
    }
}

void Slider::PaintKnob(juce::Graphics& graphics, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool enabled = IsEnabledWithAncestors();
    if (HasStripFrame())
    {
        const juce::Image frame = CurrentImage(mFrame);
        const juce::Rectangle<int> area(0, 0, w, h);
        graphics.setOpacity(1.0f);
        graphics.drawImage(frame, 0, 0, w, h, 0, 0, frame.getWidth(), frame.getHeight());
        if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
            Tint(graphics, frame, area, overlay);
        if (mShowGhost && mGhostValue >= 0.0f)
        {
            const juce::Image ghost = CurrentImage(mGhostFrame);
            if (IsColourSet(GetBackgroundColour()))
                Tint(graphics, ghost, area, GetBackgroundColour().withAlpha(0.5f));
            else if (ghost.isValid())
            {
                graphics.setOpacity(0.5f);
                graphics.drawImage(ghost, 0, 0, w, h, 0, 0, ghost.getWidth(), ghost.getHeight());
                graphics.setOpacity(1.0f);
            }
        }
        if (enabled && IsMouseOverOrForced() && IsVisibleColour(mHoverColour))
            Tint(graphics, frame, area, mHoverColour);
        if (IsColourSet(mForegroundColour))
            Tint(graphics, frame, area, mForegroundColour);
        if (!enabled && IsVisibleColour(mDisabledColour))
            Tint(graphics, frame, area, mDisabledColour);
        return;
    }
    const int a = Trunc((1.0 - v) * h);
    const int o = Trunc(h * static_cast<double>(mOrigin));
    const juce::Rectangle<int> bar(0, std::min(a, o), w, std::max(std::abs(o - a), 1));
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(bar);
    if (IsColourSet(mForegroundColour))
    {
        if (mBackgroundGradient)
            graphics.setGradientFill(juce::ColourGradient(mForegroundColour, 0.0f, static_cast<float>(a), kColourNotSet,
                                                          0.0f, static_cast<float>(o), false));
        else
            graphics.setColour(mForegroundColour);
        graphics.fillRect(bar);
    }
    PaintOwnBorder(graphics);
}

void Slider::PaintFaderCursor(juce::Graphics& graphics, float v)
{
    const juce::Image image = GetNamedImage("image");
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const bool vertical = !(mKind == kHorizontalFader || mKind == kHorizontalBar || mKind == kHorizontalFaderAndBar);
    juce::Rectangle<int> cursor;
    juce::Rectangle<int> ghost;
    const bool drawGhost = mShowGhost && mGhostValue >= 0.0f && mGhostValue != v;
    if (vertical)
    {
        const int ch = Trunc(static_cast<double>(image.getHeight()) * w / image.getWidth());
        const int t = h - ch;
        int y = Trunc((1.0 - v) * t);
        int x = 0;
        int width = w;
        const double reference = mReferenceHeight > 0 ? mReferenceHeight : std::max(h, 1);
        if (mShiftPx != 0)
        {
            const double o = std::fabs(mShiftPx * h / reference);
            width = w - Trunc(o);
            x = Trunc(o * (mShiftPx <= 0 ? 1.0 - v : v));
        }
        if ((mCroppingMin != 0 || mCroppingMax != 0) && t != 0)
        {
            const double k = h / reference;
            y = Trunc(((mCroppingMax * k + mCroppingMin * k) / t + 1.0) * y - mCroppingMin * k);
        }
        cursor = {x, y, width, ch};
        ghost = {x, Trunc((h - ch) * (1.0 - mGhostValue)), width, ch};
    }
    else
    {
        const int cw = Trunc(static_cast<double>(image.getWidth()) * h / image.getHeight());
        cursor = {Trunc((w - cw) * static_cast<double>(v)), 0, cw, h};
        ghost = {Trunc((w - cw) * static_cast<double>(mGhostValue)), 0, cw, h};
    }
    graphics.setOpacity(1.0f);
    graphics.drawImage(image, cursor.getX(), cursor.getY(), cursor.getWidth(), cursor.getHeight(), 0, 0,
                       image.getWidth(), image.getHeight());
    if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
        Tint(graphics, image, cursor, overlay);
    if (drawGhost)
    {
        if (IsColourSet(GetBackgroundColour()))
            Tint(graphics, image, ghost, GetBackgroundColour().withAlpha(0.5f));
        else
        {
            graphics.setOpacity(0.5f);
            graphics.drawImage(image, ghost.getX(), ghost.getY(), ghost.getWidth(), ghost.getHeight(), 0, 0,
                               image.getWidth(), image.getHeight());
            graphics.setOpacity(1.0f);
        }
    }
    if (IsEnabledWithAncestors() && IsMouseOverOrForced() && IsVisibleColour(mHoverColour))
        Tint(graphics, image, cursor, mHoverColour);
}

void Slider::PaintVerticalBar(juce::Graphics& graphics, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    int x = 0;
    int bw = w;
    if (mInnerWidth < 1.0f)
    {
        bw = static_cast<int>(std::ceil(w * static_cast<double>(mInnerWidth)));
        x = (w - bw) / 2;
    }
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(x, 0, bw, h);
    const int g = Trunc(h * static_cast<double>(v));
    const int top = h - g;
    const juce::Image image = mImageNb <= 1 ? GetNamedImage("image") : juce::Image();
    if (mKind == kVerticalBar && image.isValid())
    {
        graphics.setOpacity(1.0f); // the track's colour must not carry its alpha into the image
        graphics.drawImage(image, x, top, bw, g, 0, 0, image.getWidth(), image.getHeight());
        if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
            Tint(graphics, image, {x, top, bw, g}, overlay);
        return;
    }
    graphics.setColour(mForegroundColour);
    graphics.fillRect(x, top, bw, g);
    if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
    {
        graphics.setColour(overlay);
        graphics.fillRect(x, top, bw, g);
    }
    if (mKind == kVerticalBar)
    {
        if (mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
        {
            const int gh = Trunc(h * static_cast<double>(mGhostValue));
            const int l = h - gh;
            graphics.setColour(mForegroundColour.withAlpha(static_cast<juce::uint8>(127)).contrasting(0.1f));
            if (top < l)
                graphics.fillRect(x, l, bw, gh);
            else
                graphics.fillRect(x, l, bw, top - l);
        }
        return;
    }
    if (image.isValid())
        PaintFaderCursor(graphics, v);
}

void Slider::PaintHorizontalBar(juce::Graphics& graphics, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    int y = 0;
    int bh = h;
    if (mInnerWidth < 1.0f)
    {
        bh = static_cast<int>(std::ceil(h * static_cast<double>(mInnerWidth)));
        y = (h - bh) / 2;
    }
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(0, y, w, bh);
    const int f = Trunc(w * static_cast<double>(v));
    const juce::Image image = mImageNb <= 1 ? GetNamedImage("image") : juce::Image();
    if (mKind == kHorizontalBar && image.isValid())
    {
        graphics.setOpacity(1.0f); // the track's colour must not carry its alpha into the image
        graphics.drawImage(image, 0, y, f, bh, 0, 0, image.getWidth(), image.getHeight());
        if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
            Tint(graphics, image, {0, y, f, bh}, overlay);
        return;
    }
    const int l = Trunc(w * static_cast<double>(mOrigin));
    const int m = std::abs(f - l);
    graphics.setColour(mForegroundColour);
    graphics.fillRect(std::min(f, l), y, m, bh);
    if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
    {
        graphics.setColour(overlay);
        graphics.fillRect(std::min(f, l), y, m, bh);
    }
    if (mKind == kHorizontalBar)
    {
        if (mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
        {
            const int u = Trunc(w * static_cast<double>(mGhostValue));
            graphics.setColour(mForegroundColour.withAlpha(static_cast<juce::uint8>(127)).contrasting(0.1f));
            if (u < m)
                graphics.fillRect(0, y, u, bh);
            else
                graphics.fillRect(m, y, u - m, bh);
        }
        return;
    }
    if (image.isValid())
        PaintFaderCursor(graphics, v);
}

void Slider::PaintText(juce::Graphics& graphics)
{
    const int w = getWidth();
    const int h = getHeight();
    PaintBackground(graphics, false, false, kColourNotSet, mBackgroundGradient);
    const std::string text = Active()->IsDiscrete() ? GetText() : GetValueAsText(kNoParam);
    graphics.setColour(GetTextColour());
    graphics.setFont(GetFont());
    graphics.drawFittedText(ToJuceString(text), 0, 0, w, h, juce::Justification(GetJustification()), 1);
    if (juce::Colour overlay; LearnOverlay(*this, graphics, overlay))
    {
        graphics.setColour(overlay);
        graphics.fillRect(0, 0, w, h);
    }
    if (!IsEnabledWithAncestors() && IsVisibleColour(mDisabledColour))
    {
        graphics.setColour(mDisabledColour);
        graphics.fillRect(0, 0, w, h);
    }
}

void Slider::PaintIcon(juce::Graphics& graphics, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    const int a = Trunc((1.0 - v) * h);
    const int o = Trunc(h * static_cast<double>(mOrigin));
    int bx = 0;
    int bw = w;
    if (mInnerWidth < 1.0f)
    {
        bw = static_cast<int>(std::ceil(w * static_cast<double>(mInnerWidth)));
        bx = bw / 2;
    }
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(0, 0, w, h);
    if (IsColourSet(mForegroundColour))
    {
        graphics.setColour(mForegroundColour);
        graphics.fillRect(bx, std::min(a, o), bw, std::max(std::abs(a - o), 1));
    }
    const juce::Font font = GetFont();
    graphics.setColour(GetTextColour());
    graphics.setFont(font);
    graphics.drawText(ToJuceString(GetText()), 0, a - Trunc(font.getHeight() / 2.0f), std::min(w, h),
                      Trunc(font.getHeight()), juce::Justification(GetJustification()), false);
}

} // namespace Velmora::JuceVelmoraLib
