// The product panel's images, below a resources folder, for each resolution path P of
// halcyonx_vst3_gui.xml ("85%" to "200%"; the description's units are those of 200%):
//   bitmap/halx/P/knobL_64<n>.png, knobS_64<n>.png, n = 1..64: the big and the small knob
//   bitmap/halx/P/knobLBipolar_64<n>.png, knobSBipolar_64<n>.png: the same with the arc drawn
//   from the centre, for values either side of a centre
//   bitmap/halx/P/switch{On,Off,HoverOn,HoverOff}.png: the two-state switch
//   bitmap/halx/P/tab{On,Off,HoverOn,HoverOff}.png: the page and section tabs
//   bitmap/halx/P/pad{On,Off,HoverOn,HoverOff}.png: the step sequencer's glide and accent pads
//   bitmap/halx/P/background.png: the panel behind every page

#include "panelimages.h"
#include "pngwriter.h"

#include <algorithm>
#include <cmath>

namespace ImageGen {

namespace {

struct Resolution
{
    const char* mPath;
    float mScale; // image pixels per description unit
};
constexpr Resolution kResolutions[] = {{"85%", 0.425f}, {"100%", 0.5f}, {"125%", 0.625f}, {"150%", 0.75f}, {"200%", 1.0f}};

// Description sizes (200% units); the description's styles use the same numbers.
constexpr float kKnobBig = 112.0f;
constexpr float kKnobSmall = 80.0f;
constexpr float kSwitchW = 64.0f, kSwitchH = 32.0f;
constexpr float kTabW = 176.0f, kTabH = 52.0f;
constexpr float kPadW = 40.0f, kPadH = 32.0f;
constexpr float kPanelW = 2400.0f, kPanelH = 1560.0f;

const juce::Colour kAccent(0xff4fc3f7);
const juce::Colour kTrack(0xff14181c);
const juce::Colour kBodyTop(0xff3a4047);
const juce::Colour kBodyBottom(0xff1c2024);

int Px(float units, const Resolution& r)
{
    return std::max(1, static_cast<int>(std::lround(units * r.mScale)));
}

// One knob style: a track ring with the value arc from 7 to 5 o'clock (from 12 o'clock when
// bipolar) around a shaded cap with a pointer; the corners stay transparent.
juce::Image Knob(int n, int frame, bool bipolar)
{
    juce::Image image(juce::Image::ARGB, n, n, true);
    juce::Graphics g(image);
    const float size = static_cast<float>(n);
    const float c = size * 0.5f;
    const float line = std::max(1.5f, size * 0.07f);
    const float ring = c - line * 0.5f - size * 0.02f;
    const float t = static_cast<float>(frame - 1) / static_cast<float>(kPanelKnobFrames - 1);
    const float start = juce::MathConstants<float>::pi * (-5.0f / 6.0f);
    const float sweep = juce::MathConstants<float>::pi * (5.0f / 3.0f);
    const float end = start + t * sweep;

    juce::Path track;
    track.addCentredArc(c, c, ring, ring, 0.0f, start, start + sweep, true);
    g.setColour(kTrack);
    g.strokePath(track, juce::PathStrokeType(line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The two middle frames of a bipolar strip stand for the centre: no arc.
    const float from = bipolar ? start + 0.5f * sweep : start;
    const float centreFrames = 1.0f / static_cast<float>(kPanelKnobFrames - 1);
    if (bipolar ? std::abs(t - 0.5f) > centreFrames : frame > 1)
    {
        juce::Path arc;
        arc.addCentredArc(c, c, ring, ring, 0.0f, std::min(from, end), std::max(from, end), true);
        g.setColour(kAccent);
        g.strokePath(arc, juce::PathStrokeType(line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    const float cap = ring - line * 1.1f;
    const juce::Rectangle<float> body(c - cap, c - cap, 2.0f * cap, 2.0f * cap);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(body.translated(0.0f, size * 0.025f));
    g.setGradientFill(juce::ColourGradient(kBodyTop, c, c - cap, kBodyBottom, c, c + cap, false));
    g.fillEllipse(body);
    g.setColour(juce::Colour(0xff4a525a));
    g.drawEllipse(body.reduced(0.5f), std::max(1.0f, size * 0.012f));
    g.setColour(juce::Colour(0xffeef3f6));
    g.drawLine(c + cap * 0.25f * std::sin(end), c - cap * 0.25f * std::cos(end), c + cap * 0.85f * std::sin(end),
               c - cap * 0.85f * std::cos(end), std::max(1.2f, size * 0.045f));
    return image;
}

// A rounded switch with a lamp; on: the lamp lit in the accent colour.
juce::Image Switch(int w, int h, bool on, bool hover)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> area(0.5f, 0.5f, static_cast<float>(w) - 1.0f, static_cast<float>(h) - 1.0f);
    const float r = area.getHeight() * 0.3f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(hover ? 0xff3c434b : 0xff30363c), 0.0f, 0.0f,
                                           juce::Colour(hover ? 0xff262b30 : 0xff1e2226), 0.0f, static_cast<float>(h),
                                           false));
    g.fillRoundedRectangle(area, r);
    g.setColour(juce::Colour(0xff0c0e10));
    g.drawRoundedRectangle(area, r, std::max(1.0f, static_cast<float>(h) * 0.04f));
    const float lamp = static_cast<float>(h) * 0.34f;
    const juce::Rectangle<float> dot(static_cast<float>(w) * 0.5f - lamp * 0.5f, static_cast<float>(h) * 0.5f - lamp * 0.5f,
                                     lamp, lamp);
    if (on)
    {
        g.setColour(kAccent.withAlpha(0.35f));
        g.fillEllipse(dot.expanded(lamp * 0.35f));
        g.setColour(kAccent);
    }
    else
        g.setColour(juce::Colour(0xff11161a));
    g.fillEllipse(dot);
    return image;
}

// A tab: flat dark face, an accent bar along the bottom while on.
juce::Image Tab(int w, int h, bool on, bool hover)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> area(0.5f, 0.5f, static_cast<float>(w) - 1.0f, static_cast<float>(h) - 1.0f);
    const float r = static_cast<float>(h) * 0.12f;
    g.setColour(juce::Colour(on ? 0xff2d3339 : (hover ? 0xff262b30 : 0xff1d2125)));
    g.fillRoundedRectangle(area, r);
    g.setColour(juce::Colour(0xff0c0e10));
    g.drawRoundedRectangle(area, r, 1.0f);
    if (on)
    {
        const float bar = std::max(2.0f, static_cast<float>(h) * 0.08f);
        g.setColour(kAccent);
        g.fillRect(area.getX() + r, area.getBottom() - bar, area.getWidth() - 2.0f * r, bar);
    }
    return image;
}

// The panel: a dark vertical gradient with a faint grain (a fixed seed, so every build draws
// the same picture) and a slightly lighter band behind the toolbar.
juce::Image Background(int w, int h, float scale)
{
    juce::Image image(juce::Image::RGB, w, h, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1f2327), 0.0f, 0.0f, juce::Colour(0xff121417), 0.0f,
                                           static_cast<float>(h), false));
    g.fillAll();
    g.setColour(juce::Colour(0xff262a2f));
    g.fillRect(0, 0, w, static_cast<int>(std::lround(100.0f * scale)));
    juce::Random random(0x48414c58);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float grain = (random.nextFloat() - 0.5f) * 0.035f;
            const juce::Colour c = pixels.getPixelColour(x, y);
            pixels.setPixelColour(x, y, grain > 0.0f ? c.brighter(grain) : c.darker(-grain));
        }
    return image;
}

} // namespace

bool DrawPanelImages(const juce::File& root)
{
    bool ok = true;
    for (const Resolution& r : kResolutions)
    {
        const juce::File folder = root.getChildFile(juce::String("bitmap/halx/") + r.mPath);
        for (int frame = 1; frame <= kPanelKnobFrames; ++frame)
        {
            const juce::String n = juce::String(kPanelKnobFrames) + juce::String(frame) + ".png";
            ok &= WritePng(folder.getChildFile("knobL_" + n), Knob(Px(kKnobBig, r), frame, false));
            ok &= WritePng(folder.getChildFile("knobS_" + n), Knob(Px(kKnobSmall, r), frame, false));
            ok &= WritePng(folder.getChildFile("knobLBipolar_" + n), Knob(Px(kKnobBig, r), frame, true));
            ok &= WritePng(folder.getChildFile("knobSBipolar_" + n), Knob(Px(kKnobSmall, r), frame, true));
        }
        for (const bool on : {true, false})
            for (const bool hover : {false, true})
            {
                const juce::String state = juce::String(hover ? "Hover" : "") + (on ? "On" : "Off") + ".png";
                ok &= WritePng(folder.getChildFile("switch" + state), Switch(Px(kSwitchW, r), Px(kSwitchH, r), on, hover));
                ok &= WritePng(folder.getChildFile("tab" + state), Tab(Px(kTabW, r), Px(kTabH, r), on, hover));
                ok &= WritePng(folder.getChildFile("pad" + state), Switch(Px(kPadW, r), Px(kPadH, r), on, hover));
            }
        ok &= WritePng(folder.getChildFile("background.png"), Background(Px(kPanelW, r), Px(kPanelH, r), r.mScale));
    }
    return ok;
}

} // namespace ImageGen
