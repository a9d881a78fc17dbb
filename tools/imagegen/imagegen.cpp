// Draws the GUI library's images into a resources folder:
//   bitmap/predefined/CrossBtn_{Pressed,Hover,Inactive}.png, PenCursor.png, EraserCursor.png
//   bitmap/predefined/{Export,Import,Infos,Save,Settings,Zoom,Choice,Firmware}.svg
//   bitmap/<skin>/<size>/knob<n>.png, n = 1..kKnobFrames, for the skins and sizes below
//   bitmap/widgets/Button{On,Off,HoverOn,HoverOff,Disable}.png (rounded, transparent corners),
//   bitmap/widgets/Led.png, bitmap/widgets/led<n>.png (n = 1..kLedFrames), RibbonCursor.png
//   and the slider and keyboard images of sliderkeyboardimages.cpp, the product panel's images of
//   panelimages.cpp, the eight-positions keyboard folders of eightpositionskeyboardimages.cpp
// Usage: imagegen --out <resources folder>

#include "eightpositionskeyboardimages.h"
#include "panelimages.h"
#include "pngwriter.h"
#include "sliderkeyboardimages.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using ImageGen::WritePng;

namespace {

// Paints small images in memory and writes them as PNG and SVG files below the folder given with
// --out. The drawing functions each return one finished picture and touch no files; main picks
// colours, frame numbers and paths and passes the results to WritePng or WriteText. Every write
// reports into one flag, so a failure does not stop the later ones and shows up only in the final
// message and exit code.
constexpr int kKnobFrames = 16;
// Both frame counts are also used as count - 1 in a divisor, so they must stay above 1; a count of
// 1 would give 0/0 and a NaN angle or level.
constexpr int kLedFrames = 8;

// The name becomes a folder in the output path. Colours are 0xAARRGGBB, so the leading ff keeps
// them opaque.
struct Skin
{
    const char* mName;
    juce::uint32 mBody;
    juce::uint32 mMark;
};
constexpr Skin kSkins[] = {{"dark", 0xff2b2f33, 0xff9ae6ff}, {"light", 0xffd8dde2, 0xff103d6a}};
// mScale only sets the thickness of the knob's mark; the rest of the knob follows mKnobPixels.
// Change both together: 32 pixels with a 2 pixel mark matches 64 pixels with a 4 pixel mark.
struct Size
{
    const char* mName;
    int mKnobPixels;
    float mScale;
};
constexpr Size kSizes[] = {{"100", 32, 1.0f}, {"200", 64, 2.0f}};

// The folder has to exist before the text can be written. createDirectory also succeeds when it is
// already there, so repeated runs work.
bool WriteText(const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithText(text);
}

juce::Image CrossButton(juce::Colour disc, juce::Colour cross)
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    g.setColour(disc);
    g.fillEllipse(1.0f, 1.0f, 14.0f, 14.0f);
    g.setColour(cross);
    g.drawLine(5.0f, 5.0f, 11.0f, 11.0f, 1.6f);
    g.drawLine(11.0f, 5.0f, 5.0f, 11.0f, 1.6f);
    return image;
}

// Fill comes before stroke so the black outline lies on top of the white body, which keeps the
// shape visible on light and dark backgrounds.
juce::Image Cursor(bool eraser)
{
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    juce::Graphics g(image);
    juce::Path body;
    if (eraser)
        body.addRoundedRectangle(4.0f, 10.0f, 16.0f, 9.0f, 2.0f);
    else
    {
        body.startNewSubPath(2.0f, 22.0f);
        body.lineTo(5.0f, 15.0f);
        body.lineTo(17.0f, 3.0f);
        body.lineTo(21.0f, 7.0f);
        body.lineTo(9.0f, 19.0f);
        body.closeSubPath();
    }
    // The turn is in radians, about 34 degrees anticlockwise around a point near the block's
    // centre. It must precede both fill and stroke, as they use the same path.
    if (eraser)
        body.applyTransform(juce::AffineTransform::rotation(-0.6f, 12.0f, 14.0f));
    g.setColour(juce::Colours::white);
    g.fillPath(body);
    g.setColour(juce::Colours::black);
    g.strokePath(body, juce::PathStrokeType(1.2f));
    return image;
}

// Frames count from 1. With 16 frames each step is 300 / 15 = 20 degrees: frame 1 points to -150,
// frame 16 to +150, and frames 8 and 9 to -10 and +10, so no frame points straight up.
juce::Image KnobFrame(const Skin& skin, const Size& size, int frame)
{
    const int n = size.mKnobPixels;
    juce::Image image(juce::Image::ARGB, n, n, true);
    juce::Graphics g(image);
    const float r = static_cast<float>(n) * 0.5f;
    g.setColour(juce::Colour(skin.mBody));
    g.fillEllipse(1.0f, 1.0f, 2.0f * r - 2.0f, 2.0f * r - 2.0f);
    // 300 degrees of travel, from 7 to 5 o'clock.
    const float angle = juce::MathConstants<float>::pi * (-5.0f / 6.0f)
                        + static_cast<float>(frame - 1) / static_cast<float>(kKnobFrames - 1)
                              * juce::MathConstants<float>::pi * (5.0f / 3.0f);
    const float inner = r * 0.35f;
    const float outer = r * 0.85f;
    g.setColour(juce::Colour(skin.mMark));
    // Angle 0 is up and grows clockwise, hence sine for x and minus cosine for y, which grows
    // downwards. Frame 1 at 32 pixels has r = 16 and outer = 13.6, so the mark ends near (9.2,
    // 27.8), at the lower left.
    g.drawLine(r + inner * std::sin(angle), r - inner * std::cos(angle), r + outer * std::sin(angle),
               r - outer * std::cos(angle), 2.0f * size.mScale);
    return image;
}

// A 48 x 24 rounded button face; the corners stay transparent (the alpha hit test uses them).
juce::Image ButtonFace(juce::Colour face, juce::Colour edge, juce::Colour mark)
{
    juce::Image image(juce::Image::ARGB, 48, 24, true);
    juce::Graphics g(image);
    // The 1 pixel inset leaves room for the outer half of the 1.5 pixel edge, which would
    // otherwise be clipped.
    const juce::Rectangle<float> area(1.0f, 1.0f, 46.0f, 22.0f);
    g.setColour(face);
    g.fillRoundedRectangle(area, 8.0f);
    g.setColour(edge);
    g.drawRoundedRectangle(area, 8.0f, 1.5f);
    g.setColour(mark);
    g.fillEllipse(19.0f, 7.0f, 10.0f, 10.0f);
    return image;
}

// A 16 x 16 LED lit at the level (0..1).
juce::Image LedFrame(float level)
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xff202020));
    g.fillEllipse(1.0f, 1.0f, 14.0f, 14.0f);
    // The level replaces the colour's alpha, so 0 leaves just the dark disc and 1 covers its
    // middle fully. The dark rim, 2 pixels wide, shows at every level.
    g.setColour(juce::Colour(0xff33ff66).withAlpha(level));
    g.fillEllipse(3.0f, 3.0f, 10.0f, 10.0f);
    return image;
}

// The ribbon's cursor: a 12 x 32 vertical bar.
juce::Image RibbonCursor()
{
    juce::Image image(juce::Image::ARGB, 12, 32, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xff9ae6ff));
    g.fillRoundedRectangle(2.0f, 0.0f, 8.0f, 32.0f, 3.0f);
    return image;
}

// Simple 24 x 24 outline icons, drawn in black so the popup menu can recolour them.
const std::map<std::string, std::string>& SvgIcons()
{
    // Keys become file names and values are only the inner SVG elements; main adds the root
    // element with size, stroke and colour. Adjacent literals join without a space, which works
    // here because each continuation starts with a new M command.
    static const std::map<std::string, std::string> icons = {
        {"Export", "<path d=\"M12 3v12M7 8l5-5 5 5M4 15v5h16v-5\"/>"},
        {"Import", "<path d=\"M12 3v12M7 10l5 5 5-5M4 15v5h16v-5\"/>"},
        {"Infos", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 10v7M12 7v1\"/>"},
        {"Save", "<path d=\"M4 4h13l3 3v13H4zM8 4v5h8V4M8 20v-6h8v6\"/>"},
        {"SaveAs", "<path d=\"M4 4h13l3 3v6M4 4v16h8M8 4v5h8V4\"/><path d=\"M14 21l1-4 5-5 3 3-5 5z\"/>"},
        {"Settings", "<circle cx=\"12\" cy=\"12\" r=\"3\"/><path d=\"M12 2v4M12 18v4M2 12h4M18 12h4"
                     "M5 5l3 3M16 16l3 3M5 19l3-3M16 8l3-3\"/>"},
        {"Zoom", "<circle cx=\"10\" cy=\"10\" r=\"6\"/><path d=\"M14.5 14.5L21 21M7 10h6M10 7v6\"/>"},
        {"Choice", "<path d=\"M4 6h16M4 12h16M4 18h16\"/><circle cx=\"7\" cy=\"12\" r=\"1.5\"/>"},
        {"Firmware", "<rect x=\"6\" y=\"6\" width=\"12\" height=\"12\"/><path d=\"M9 2v4M15 2v4M9 18v4"
                     "M15 18v4M2 9h4M2 15h4M18 9h4M18 15h4\"/>"},
    };
    return icons;
}

} // namespace

// Exit codes: 0 when everything was written, 1 when a write failed, 2 when no output folder was
// given.
int main(int argc, char** argv)
{
    juce::String out;
    // Stopping one short of the end guarantees a value after --out; a trailing --out is ignored,
    // and the last of several wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String(argv[i]) == "--out")
            out = argv[i + 1];
    if (out.isEmpty())
    {
        std::fprintf(stderr, "usage: imagegen --out <resources folder>\n");
        return 2;
    }
    // A relative folder is resolved against the working directory; getChildFile takes an absolute
    // path as it is.
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(out);
    const juce::File predefined = root.getChildFile("bitmap/predefined");
    bool ok = true;
    // Unlike &&, the &= operator always evaluates its right side, so each picture is attempted
    // even after a failure.
    ok &= WritePng(predefined.getChildFile("CrossBtn_Inactive.png"),
                   CrossButton(juce::Colour(0xff3a3a3a), juce::Colour(0xffb0b0b0)));
    ok &= WritePng(predefined.getChildFile("CrossBtn_Hover.png"),
                   CrossButton(juce::Colour(0xffc0392b), juce::Colours::white));
    ok &= WritePng(predefined.getChildFile("CrossBtn_Pressed.png"),
                   CrossButton(juce::Colour(0xff7f1d14), juce::Colour(0xffe0e0e0)));
    ok &= WritePng(predefined.getChildFile("PenCursor.png"), Cursor(false));
    ok &= WritePng(predefined.getChildFile("EraserCursor.png"), Cursor(true));
    for (const auto& [name, body] : SvgIcons())
        ok &= WriteText(predefined.getChildFile(juce::String(name) + ".svg"),
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
                        "fill=\"none\" stroke=\"#000000\" stroke-width=\"1.6\">"
                            + juce::String(body) + "</svg>\n");
    // Two skins, two sizes and 16 frames give 64 files, such as bitmap/dark/200/knob16.png.
    for (const Skin& skin : kSkins)
        for (const Size& size : kSizes)
            for (int frame = 1; frame <= kKnobFrames; ++frame)
                ok &= WritePng(root.getChildFile(juce::String("bitmap/") + skin.mName + "/" + size.mName + "/knob"
                                                 + juce::String(frame) + ".png"),
                               KnobFrame(skin, size, frame));
    // These take the resources root, not a subfolder.
    ok &= ImageGen::DrawSliderAndKeyboardImages(root);
    ok &= ImageGen::DrawPanelImages(root);
    ok &= ImageGen::DrawEightPositionsKeyboardImages(root);
    const juce::File widgets = root.getChildFile("bitmap/widgets");
    const juce::Colour edge(0xff9ae6ff);
    ok &= WritePng(widgets.getChildFile("ButtonOn.png"), ButtonFace(juce::Colour(0xff1f6f9f), edge, juce::Colours::white));
    ok &= WritePng(widgets.getChildFile("ButtonOff.png"), ButtonFace(juce::Colour(0xff2b2f33), edge, juce::Colour(0xff555a60)));
    ok &= WritePng(widgets.getChildFile("ButtonHoverOn.png"), ButtonFace(juce::Colour(0xff2a86bf), edge, juce::Colours::white));
    ok &= WritePng(widgets.getChildFile("ButtonHoverOff.png"), ButtonFace(juce::Colour(0xff3a4046), edge, juce::Colour(0xff6a7077)));
    ok &= WritePng(widgets.getChildFile("ButtonDisable.png"), ButtonFace(juce::Colour(0xff242628), juce::Colour(0xff444444), juce::Colour(0xff333333)));
    ok &= WritePng(widgets.getChildFile("Led.png"), LedFrame(1.0f));
    // led1 has level 0/7 and is unlit; led8 has 7/7 and shows the same picture as Led.png.
    for (int frame = 1; frame <= kLedFrames; ++frame)
        ok &= WritePng(widgets.getChildFile("led" + juce::String(frame) + ".png"),
                       LedFrame(static_cast<float>(frame - 1) / static_cast<float>(kLedFrames - 1)));
    ok &= WritePng(widgets.getChildFile("RibbonCursor.png"), RibbonCursor());
    if (!ok)
    {
        std::fprintf(stderr, "imagegen: could not write below %s\n", root.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
