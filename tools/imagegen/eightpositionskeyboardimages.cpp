// The eight-positions keyboard's pictures, below a resources folder:
//   bitmap/eightpositionskeyboard/<size>/info.txt and key_<note>/ for notes
//     kEightPositionsFirstNote .. kEightPositionsFirstNote + kEightPositionsKeys - 1, holding
//     pos_<N>_x_<X>.png (upper picture of position N at x = X) and, for white keys,
//     lower_pos_<N>_x_<X>.png (the front of the key).
// Position N - 1 = key down + 2 x black key below down + 4 x white key below down. Every picture
// is as tall as the part it shows and starts at the keyboard's top; what is not the key stays
// transparent, so the alpha hit test finds the key under the pointer.

#include "eightpositionskeyboardimages.h"
#include "pngwriter.h"

#include <cmath>

namespace ImageGen {

namespace {

struct Size
{
    const char* mName;
    float mScale;
};
constexpr Size kSizes[] = {{"100", 1.0f}, {"200", 2.0f}};

bool IsBlack(int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

struct Geometry
{
    int whiteW, whiteH, blackW, blackH, press;
};

Geometry GeometryOf(const Size& size)
{
    const auto px = [&size](float v) { return static_cast<int>(std::lround(v * size.mScale)); };
    return {px(24.0f), px(110.0f), px(14.0f), px(68.0f), px(3.0f)};
}

// x of a note's left edge and its width.
juce::Rectangle<int> Span(int note, const Geometry& g)
{
    int whites = 0;
    for (int n = kEightPositionsFirstNote; n < note; ++n)
        if (!IsBlack(n))
            ++whites;
    if (IsBlack(note))
        return {whites * g.whiteW - g.blackW / 2, 0, g.blackW, g.blackH};
    return {whites * g.whiteW, 0, g.whiteW, g.whiteH};
}

// The white key's picture of one part (upper: the strip between the black keys; lower: the front).
juce::Image WhitePart(int note, bool lower, int position, const Geometry& g)
{
    const bool down = (position & 1) != 0;
    const bool blackBelow = (position & 2) != 0;
    const bool whiteBelow = (position & 4) != 0;
    const juce::Rectangle<int> span = Span(note, g);
    const int height = lower ? g.whiteH : g.blackH;
    juce::Image image(juce::Image::ARGB, span.getWidth(), height, true);
    juce::Graphics graphics(image);
    const juce::Colour body(down ? 0xffc9cdd3 : 0xfff4f3ef);
    const int top = lower ? g.blackH : 0;
    const int bottom = lower ? g.whiteH - (down ? 0 : g.press) : g.blackH;
    graphics.setColour(body);
    graphics.fillRect(0, top, span.getWidth(), bottom - top);
    if (lower)
    {
        // The key's front edge: lower when the key is pressed.
        graphics.setColour(juce::Colour(down ? 0xff8d9299 : 0xffb8b8b2));
        graphics.fillRect(0, bottom - 2 * g.press, span.getWidth(), 2 * g.press);
    }
    if (!lower)
    {
        // The black keys' places stay transparent.
        for (int other : {note - 1, note + 1})
            if (IsBlack(other))
                image.clear(Span(other, g).translated(-span.getX(), 0));
    }
    graphics.setColour(juce::Colour(0xff6e6e6e));
    graphics.drawVerticalLine(span.getWidth() - 1, static_cast<float>(top), static_cast<float>(bottom));
    if (whiteBelow)
    {
        // The pressed neighbour below uncovers this key's left side.
        graphics.setColour(juce::Colour(0xff7b8794));
        graphics.fillRect(0, top, g.press, bottom - top);
    }
    if (blackBelow && !lower)
    {
        graphics.setColour(juce::Colour(0xffa5b4c4));
        graphics.fillRect(0, g.blackH - g.press, span.getWidth(), g.press);
    }
    return image;
}

juce::Image BlackKey(bool down, const Geometry& g)
{
    juce::Image image(juce::Image::ARGB, g.blackW, g.blackH, true);
    juce::Graphics graphics(image);
    const int bottom = g.blackH - (down ? 0 : g.press);
    graphics.setColour(juce::Colour(down ? 0xff3b3f45 : 0xff15171a));
    graphics.fillRect(0, 0, g.blackW, bottom);
    graphics.setColour(juce::Colour(down ? 0xff5b6068 : 0xff2c3036));
    graphics.fillRect(2, bottom - 3 * g.press, g.blackW - 4, 2 * g.press);
    return image;
}

bool KeyboardFolder(const juce::File& folder, const Size& size)
{
    bool ok = folder.createDirectory() && folder.getChildFile("info.txt").replaceWithText("eight-positions keyboard\n");
    const Geometry g = GeometryOf(size);
    for (int note = kEightPositionsFirstNote; note < kEightPositionsFirstNote + kEightPositionsKeys; ++note)
    {
        const juce::File keyFolder = folder.getChildFile("key_" + juce::String(note));
        const juce::String x(Span(note, g).getX());
        if (IsBlack(note))
        {
            for (int position = 0; position < 2; ++position)
                ok &= WritePng(keyFolder.getChildFile("pos_" + juce::String(position + 1) + "_x_" + x + ".png"),
                               BlackKey(position == 1, g));
            continue;
        }
        for (int position = 0; position < 8; ++position)
        {
            const juce::String suffix = "pos_" + juce::String(position + 1) + "_x_" + x + ".png";
            ok &= WritePng(keyFolder.getChildFile(suffix), WhitePart(note, false, position, g));
            ok &= WritePng(keyFolder.getChildFile("lower_" + suffix), WhitePart(note, true, position, g));
        }
    }
    return ok;
}

} // namespace

bool DrawEightPositionsKeyboardImages(const juce::File& root)
{
    bool ok = true;
    for (const Size& size : kSizes)
        ok &= KeyboardFolder(root.getChildFile(juce::String("bitmap/eightpositionskeyboard/") + size.mName), size);
    return ok;
}

} // namespace ImageGen
