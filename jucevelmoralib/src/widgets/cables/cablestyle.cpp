/*
 * Turns simulated node positions into a drawn cable. SetCableColour prepares the gradient,
 * UpdatePath converts nodes to a path and moves the component around it, and Paint strokes that
 * path several times, from wide and dark to narrow and light. Nodes arrive in the parent's
 * coordinates, while the path and the repaint areas are relative to the component's own position.
 */
#include "jucevelmoralib/src/widgets/cables/cablestyle.h"

#include "jucevelmoralib/src/widgets/cables/cable.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

CableStyle::CableStyle(const std::string& name)
    : SmartComponent(name)
{
    setInterceptsMouseClicks(false, false);
    // Fills the gradient at once, so a paint before the real colour is set finds defined entries.
    SetCableColour(juce::Colours::black);
}

CableStyle::~CableStyle() = default;

// Entry 0 is the dark end (half brightness) and entry 255 the light end (double brightness, half
// saturation). A brightness of 0.8 would double to 1.6 and is capped at 1.
void CableStyle::SetCableColour(juce::Colour base)
{
    const float brightness = base.getBrightness();
    const juce::Colour bright = base.withBrightness(std::min(2.0f * brightness, 1.0f));
    const juce::Colour light = bright.withSaturation(std::min(0.5f * bright.getSaturation(), 1.0f));
    const juce::Colour dark = base.withBrightness(std::min(0.5f * brightness, 1.0f));
    constexpr float kStep = 1.0f / 255.0f;
    // Moves from the light value towards the dark one by the share m. With light 200 and dark 50,
    // entry 128 has m = 127 / 255, so 74 is taken off and 126 remains.
    auto channel = [](juce::uint8 from, juce::uint8 to, float m) {
        const int difference = static_cast<int>(from) - static_cast<int>(to);
        return static_cast<juce::uint8>(static_cast<int>(from) - static_cast<int>(static_cast<float>(difference) * m));
    };
    for (int i = 0; i < 256; ++i)
    {
        const float m = static_cast<float>(255 - i) * kStep;
        mGradient[static_cast<std::size_t>(i)] =
            juce::Colour(channel(light.getRed(), dark.getRed(), m), channel(light.getGreen(), dark.getGreen(), m),
                         channel(light.getBlue(), dark.getBlue(), m), light.getAlpha());
    }
}

// Width 5 gives three strokes: entries 0, 170 and 255 with thicknesses of about 3.33, 2.33 and
// 1.33. As i stays below w / 2, the thickness stays above w / 6 and so is positive. Width 0 gives
// no strokes.
std::vector<CableStyle::Stroke> CableStyle::StrokesForWidth(int width)
{
    std::vector<Stroke> strokes;
    const float w = static_cast<float>(width);
    for (int i = 0; static_cast<float>(i) < w / 2.0f; ++i)
    {
        int entry = 255;
        if (width != 2) // the index divides by w - 2; at 2 the lightest entry is the one drawn
        {
            const float index = std::trunc(static_cast<float>(i * 512) / (w - 2.0f));
            entry = static_cast<int>(std::clamp(index, 0.0f, 255.0f));
        }
        strokes.push_back({entry, w * 2.0f / 3.0f - static_cast<float>(i)});
    }
    return strokes;
}

void CableStyle::Paint(juce::Graphics& graphics)
{
    if (mPath.isEmpty())
        return;
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::beveled;
    bool first = true;
    for (const Stroke& stroke : StrokesForWidth(mCableWidth))
    {
        juce::Colour colour = mGradient[static_cast<std::size_t>(stroke.entry)];
        // The widest stroke alone gets half alpha, which softens the rim; the later strokes cover
        // its middle.
        if (first)
            colour = colour.withAlpha(static_cast<juce::uint8>(127));
        first = false;
        graphics.setColour(colour);
        graphics.strokePath(mPath, juce::PathStrokeType(stroke.thickness, joint, juce::PathStrokeType::rounded));
    }
}

// A list that does not have exactly kNbPoints nodes is ignored and the previous drawing stays.
void CableStyle::UpdatePath(const std::vector<CableNode>& nodes)
{
    if (nodes.size() != static_cast<std::size_t>(kNbPoints))
        return;
    const juce::Point<int> oldOrigin = getPosition();
    juce::RectangleList<int> dirty;
    auto addSegments = [this, &dirty](juce::Point<int> origin) {
        for (int i = 1; i < kNbPoints; ++i)
        {
            const auto a = mDrawn[static_cast<std::size_t>(i - 1)];
            const auto b = mDrawn[static_cast<std::size_t>(i)];
            // A level or upright segment has a rectangle with no area, so it is widened by the
            // cable width. With width 5, (10, 20) to (14, 20) becomes x 5 to 19 and y 15 to 25.
            dirty.add(juce::Rectangle<int>(a, b).expanded(mCableWidth) - origin);
        }
    };
    // Must run before the loop below overwrites mDrawn, or the places the cable is leaving would
    // not be marked for repainting.
    addSegments(oldOrigin);

    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < kNbPoints; ++i)
    {
        const CableNode& node = nodes[static_cast<std::size_t>(i)];
        // Adding 0.5 before the cast rounds coordinates from zero up to the nearest pixel: 12.6
        // becomes 13.
        const juce::Point<int> p(static_cast<int>(node.x + 0.5), static_cast<int>(node.y + 0.5));
        mDrawn[static_cast<std::size_t>(i)] = p;
        if (i == 0)
        {
            minX = maxX = p.x;
            minY = maxY = p.y;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const juce::Rectangle<int> wanted(minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20);
    const juce::Rectangle<int> current = getBounds();
    // Small movements keep the old bounds, which avoids a resize on every update. An edge may lag
    // by up to 5 pixels, which still leaves 5 of the 10 pixel margin around the points.
    if (std::abs(wanted.getX() - current.getX()) > 5 || std::abs(wanted.getY() - current.getY()) > 5
        || std::abs(wanted.getRight() - current.getRight()) > 5
        || std::abs(wanted.getBottom() - current.getBottom()) > 5)
        setBounds(wanted);

    // Read again because setBounds may have moved the component; the old origin would shift the
    // path.
    const juce::Point<int> origin = getPosition();
    mPath.clear();
    mPath.startNewSubPath((mDrawn[0] - origin).toFloat());
    for (int i = 1; i < kNbPoints; ++i)
        mPath.lineTo((mDrawn[static_cast<std::size_t>(i)] - origin).toFloat());
    addSegments(origin);
    if (isVisible())
        for (const auto& area : dirty)
            repaint(area);
}

} // namespace Velmora::JuceVelmoraLib
