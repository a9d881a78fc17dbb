#pragma once

// A line or arrow drawn on a component, declared by a "line" child element. Its ends are kept
// as fractions of the component's size, so it scales with the component.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/adrawable.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class DrawableLine : public IDrawable
{
public:
    explicit DrawableLine(const std::string& name);

    // Reads the element (then its predefined style): "x1", "x2", "y1", "y2" required;
    // "line-color", "line-thickness", "arrow-width" + "arrow-length" optional. The parent size
    // must already be set.
    static void GetDrawableLineAttribute(const XmlNode* node, DrawableLine* line,
                                         const DirovirarizOV::UIBuilderContext& context);
    // Makes "line" children of components build a DrawableLine.
    static void RegisterFactory();

    void Paint(juce::Graphics& graphics) override { Draw(graphics); }
    void Draw(juce::Graphics& graphics) const;
    std::unique_ptr<IDrawable> Clone() const override { return std::make_unique<DrawableLine>(*this); }

    float GetX1() const { return mX1; }
    float GetX2() const { return mX2; }
    float GetY1() const { return mY1; }
    float GetY2() const { return mY2; }
    float GetThickness() const { return mThickness; }
    juce::Colour GetColour() const { return mColour; }
    bool HasArrow() const { return mArrow; }

private:
    float mX1 = 0.0f;
    float mX2 = 0.0f;
    float mY1 = 0.0f;
    float mY2 = 0.0f;
    float mThickness = 1.0f;
    juce::Colour mColour{0x00FFFFFFu};
    bool mArrow = false;
    float mArrowWidth = 0.0f;
    float mArrowLength = 0.0f;
};

} // namespace Velmora::JuceVelmoraLib
