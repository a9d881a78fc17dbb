#pragma once

// The drawing of one patch cable: a polyline through the simulated nodes, stroked as a tube
// (a dark translucent rim and lighter, thinner strokes towards the core) from a 256-entry
// gradient built from the cable's colour. Ignores the mouse so jacks below stay reachable.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <array>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct CableNode;

class CableStyle : public SmartComponent
{
public:
    static constexpr int kNbPoints = 40;

    explicit CableStyle(const std::string& name);
    ~CableStyle() override;

    void Paint(juce::Graphics& graphics) override;
    // Stores the cable thickness; the component's size follows the nodes, not this.
    void SetWidth(int width) override { mCableWidth = width; }
    int GetCableWidth() const { return mCableWidth; }

    void SetCableColour(juce::Colour base);
    juce::Colour GetGradient(int index) const { return mGradient[static_cast<std::size_t>(index)]; }
    // The stroke of each pass: gradient entry and thickness, outermost first.
    struct Stroke
    {
        int entry;
        float thickness;
    };
    static std::vector<Stroke> StrokesForWidth(int width);

    void UpdatePath(const std::vector<CableNode>& nodes);
    const std::array<juce::Point<int>, kNbPoints>& GetDrawnPoints() const { return mDrawn; }

private:
    std::array<juce::Colour, 256> mGradient{};
    int mCableWidth = 5;
    std::array<juce::Point<int>, kNbPoints> mDrawn{};
    juce::Path mPath;
};

} // namespace Velmora::JuceVelmoraLib
