// The images of the knobs, faders and keyboards, below a resources folder:
//   bitmap/<skin>/<size>/slider/knob_32<n>.png, n = 1..32: a 32-frame knob strip ("knob_32.png")
//   bitmap/<skin>/<size>/slider/fadercursor.png and fadercursor_h.png: vertical and horizontal cursors
//   bitmap/keyboard/<size>/info.txt and key_<up|down>_<note>_bounds_<x>_<x2>.png for notes
//     kKeyboardFirstNote .. kKeyboardFirstNote + kKeyboardKeys - 1
//   bitmap/softkeyboard/<size>/{white,black}_{pressed,released}.png

#include "sliderkeyboardimages.h"
#include "pngwriter.h"

#include <cmath>
#include <vector>

namespace ImageGen {

namespace {

// A colour pair in 0xAARRGGBB form, both fully opaque: mBody fills a shape, mMark draws the arc,
// pointer or line on it. mName is also the folder name below bitmap/.
struct Skin
{
    const char* mName;
    juce::uint32 mBody;
    juce::uint32 mMark;
};
constexpr Skin kSkins[] = {{"dark", 0xff24282c, 0xffffb347}, {"light", 0xffe4e7ea, 0xff1c5d99}};
struct Size
{
    const char* mName;
    float mScale;
};
constexpr Size kSizes[] = {{"100", 1.0f}, {"200", 2.0f}};

// Rounds to the nearest pixel with no lower limit, so a length that rounds to 0 would ask for an
// empty image. The lengths passed below start at 1.
int Px(float pixels, const Size& size)
{
    return static_cast<int>(std::lround(pixels * size.mScale));
}

// A knob body with a value arc from 7 to 5 o'clock and a pointer; the corners stay transparent.
juce::Image StripKnob(const Skin& skin, const Size& size, int frame)
{
    const int n = Px(48.0f, size);
    juce::Image image(juce::Image::ARGB, n, n, true);
    juce::Graphics g(image);
    const float c = static_cast<float>(n) * 0.5f;
    // Frames count from 1, so the divisor is the number of steps: frame 1 gives t = 0 and frame 32
    // gives 31/31 = 1.
    const float t = static_cast<float>(frame - 1) / static_cast<float>(kKnobStripFrames - 1);
    // JUCE measures arc angles clockwise from 12 o'clock, so -5/6 pi is -150 degrees (7 o'clock).
    // The 300 degree sweep ends at +150 degrees (5 o'clock).
    const float start = juce::MathConstants<float>::pi * (-5.0f / 6.0f);
    const float end = start + t * juce::MathConstants<float>::pi * (5.0f / 3.0f);
    g.setColour(juce::Colour(skin.mBody));
    g.fillEllipse(c * 0.25f, c * 0.25f, c * 1.5f, c * 1.5f);
    juce::Path arc;
    arc.addCentredArc(c, c, c * 0.88f, c * 0.88f, 0.0f, start, end, true);
    g.setColour(juce::Colour(skin.mMark));
    g.strokePath(arc, juce::PathStrokeType(3.0f * size.mScale));
    // With the angle taken from 12 o'clock and y growing downwards, a point lies at c + r sin, c -
    // r cos. This keeps the pointer on the arc's end.
    g.drawLine(c + c * 0.2f * std::sin(end), c - c * 0.2f * std::cos(end), c + c * 0.7f * std::sin(end),
               c - c * 0.7f * std::cos(end), 2.0f * size.mScale);
    return image;
}

juce::Image FaderCursor(const Skin& skin, const Size& size, bool horizontal)
{
    const int w = Px(horizontal ? 12.0f : 24.0f, size);
    const int h = Px(horizontal ? 24.0f : 12.0f, size);
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(skin.mBody));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 2.0f * size.mScale);
    g.setColour(juce::Colour(skin.mMark));
    // The line is two pixels thick at both scales. Starting one pixel before the middle centres it
    // on an even side: width 12 covers columns 5 and 6.
    if (horizontal)
        g.fillRect(w / 2 - 1, 2, 2, h - 4);
    else
        g.fillRect(2, h / 2 - 1, w - 4, 2);
    return image;
}

// Counts semitones from C, so 48 % 12 = 0 is a C. Notes must not be negative, or the remainder
// would be negative too.
bool IsBlack(int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// A bodyHeight below 0 fills the whole image. Otherwise the rows under bodyHeight keep the
// transparency the image was created with.
juce::Image Key(bool black, bool down, int width, int height, int bodyHeight = -1)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    const juce::Colour body = black ? juce::Colour(down ? 0xff3a3a3a : 0xff111111) : juce::Colour(down ? 0xffc8ccd2 : 0xfff6f6f4);
    const int h = bodyHeight < 0 ? height : bodyHeight;
    g.setColour(body);
    g.fillRect(0, 0, width, h);
    g.setColour(juce::Colour(black ? 0xff000000 : 0xff8a8a8a));
    g.drawRect(0, 0, width, h, 1);
    return image;
}

// Image keyboards: every key image has the keyboard's height; a black key's picture fills its
// top part and the white keys leave the black keys' places transparent, so that the keys'
// alpha hit test finds the key under the pointer whatever their stacking.
bool KeyboardFolder(const juce::File& folder, const Size& size)
{
    // A failure here does not stop the key images; it is carried in ok to the end.
    bool ok = folder.createDirectory() && folder.getChildFile("info.txt").replaceWithText("key image folder\n");
    const int whiteW = Px(20.0f, size);
    const int height = Px(100.0f, size);
    const int blackW = Px(12.0f, size);
    const int blackH = Px(62.0f, size);
    const int pitch = whiteW + Px(1.0f, size);
    struct Placed
    {
        int note;
        int x;
        int w;
    };
    std::vector<Placed> keys;
    int white = 0;
    // white counts the white keys already placed, so a black key is centred on the left edge of
    // the next white one. At size 100 the pitch is 21: note 48 covers 0 to 20, note 49 starts at
    // 21 - 6 = 15, note 50 at 21.
    for (int note = kKeyboardFirstNote; note < kKeyboardFirstNote + kKeyboardKeys; ++note)
    {
        const bool black = IsBlack(note);
        keys.push_back({note, black ? white * pitch - blackW / 2 : white * pitch, black ? blackW : whiteW});
        if (!black)
            ++white;
    }
    // Needs the complete list, because a white key is also cut by the black key to its right,
    // which is placed after it.
    for (const Placed& key : keys)
    {
        const bool black = IsBlack(key.note);
        for (const bool down : {false, true})
        {
            juce::Image image = Key(black, down, key.w, height, black ? blackH : -1);
            // Subtracting key.x turns keyboard positions into this image's own. Black keys further
            // away fall outside the image and clear nothing; for note 48, note 49 clears columns
            // 15 to 19.
            if (!black)
                for (const Placed& other : keys)
                    if (IsBlack(other.note))
                        image.clear(juce::Rectangle<int>(other.x - key.x, 0, other.w, blackH));
            // The bounds are the left edge and the edge just past the right one, as in
            // key_up_48_bounds_0_20.png. They must match the image width.
            const juce::String name = juce::String("key_") + (down ? "down" : "up") + "_" + juce::String(key.note)
                                      + "_bounds_" + juce::String(key.x) + "_" + juce::String(key.x + key.w) + ".png";
            ok &= WritePng(folder.getChildFile(name), image);
        }
    }
    return ok;
}

} // namespace

bool DrawSliderAndKeyboardImages(const juce::File& root)
{
    // The &= operator still evaluates its right side after a failure, so one unwritable file does
    // not keep the others from being drawn.
    bool ok = true;
    for (const Skin& skin : kSkins)
        for (const Size& size : kSizes)
        {
            const juce::File slider =
                root.getChildFile(juce::String("bitmap/") + skin.mName + "/" + size.mName + "/slider");
            // The frame number follows the strip length without a separator or padding:
            // knob_321.png to knob_3232.png.
            for (int frame = 1; frame <= kKnobStripFrames; ++frame)
                ok &= WritePng(slider.getChildFile("knob_" + juce::String(kKnobStripFrames) + juce::String(frame) + ".png"),
                          StripKnob(skin, size, frame));
            ok &= WritePng(slider.getChildFile("fadercursor.png"), FaderCursor(skin, size, false));
            ok &= WritePng(slider.getChildFile("fadercursor_h.png"), FaderCursor(skin, size, true));
        }
    // Keyboards have no skins, so they are drawn once per size, outside the skin loop.
    for (const Size& size : kSizes)
    {
        ok &= KeyboardFolder(root.getChildFile(juce::String("bitmap/keyboard/") + size.mName), size);
        const juce::File soft = root.getChildFile(juce::String("bitmap/softkeyboard/") + size.mName);
        const int whiteW = Px(24.0f, size), whiteH = Px(120.0f, size);
        const int blackW = Px(14.0f, size), blackH = Px(76.0f, size);
        // Soft keys are separate opaque pictures without cut-outs, and a black one is only as tall
        // as its own body.
        ok &= WritePng(soft.getChildFile("white_released.png"), Key(false, false, whiteW, whiteH));
        ok &= WritePng(soft.getChildFile("white_pressed.png"), Key(false, true, whiteW, whiteH));
        ok &= WritePng(soft.getChildFile("black_released.png"), Key(true, false, blackW, blackH));
        ok &= WritePng(soft.getChildFile("black_pressed.png"), Key(true, true, blackW, blackH));
    }
    return ok;
}

} // namespace ImageGen
