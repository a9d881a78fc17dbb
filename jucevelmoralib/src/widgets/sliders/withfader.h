/*
 * Reading the attributes fixes the thumb's thickness once, from fader-size or else from the image,
 * as it applies at the slider's reference height. Painting and hit testing both multiply it by the
 * current scale and ask the slider for the thumb's rectangle, so a resize needs no new reading.
 * The mouse hook can set the value through the slider but returns false in every path, also after
 * a jump. The attributes have to be read before the first paint, since size and colour start at
 * zero.
 */
#pragma once

// Slider feature: a fader thumb (an image, or a block of colour that may glow) drawn at the
// value; a press beside the thumb jumps the value there, and a vertical fader on a discrete
// parameter moves by one half over its full height.

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <algorithm>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithFader : public SliderFeature<WithFader<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        Composer& slider = this->Slider();
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        const XmlAttribute* image = GetNodeAttribute("fader-image", node, style);
        const std::string path =
            image != nullptr ? ResolveConstants(std::string(image->value(), image->value_size()), context.mStringConstants)
                             : std::string();
        mFaderSize = GetBoundedFloatAttribute("fader-size", node, context, std::numeric_limits<float>::max(), 0.0f);
        if (mFaderSize < 0.0f)
            VTHROW("(" + name + ") WithFader: fader-size can't be negative");
        if (!path.empty())
        {
            if (!slider.LoadNamedImage("fader-image", path, true))
                VTHROW("Fader image " + path + " doesn't exists.");
            // A size of 0 means that none was given, so the image supplies it; an explicit
            // fader-size wins over the image.
            if (mFaderSize == 0.0f)
            {
                int width = 0;
                int height = 0;
                if (!slider.GetNamedImageSize("fader-image", width, height) || width <= 0 || height <= 0)
                    VTHROW("Can't get size of image: " + path);
                // The thickness runs along the travel: an image 24 wide and 60 high gives 24 for
                // orientation 0, and 60 otherwise.
                mFaderSize = static_cast<float>(slider.mOrientation == 0 ? width : height);
            }
        }
        else if (mFaderSize == 0.0f)
            VTHROW("Fader " + name + " needs a " + "fader-image" + " or a " + "fader-size");
        if (const XmlAttribute* a = GetNodeAttribute("fader-color", node, style))
            mFaderColour = AColour::GetColourFromAttribute(a, context);
        if (const XmlAttribute* a = GetNodeAttribute("jump-to-mouse", node, style))
            mJumpToMouse = XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants);
        if (const XmlAttribute* a = GetNodeAttribute("fader-glow", node, style))
            mFaderGlow = XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants);
    }

    // Current height over the height at load time; 1 before the children are loaded.
    float Scale()
    {
        Composer& slider = this->Slider();
        const int reference = slider.GetReferenceHeight();
        return reference > 0 ? static_cast<float>(slider.getHeight()) / static_cast<float>(reference) : 1.0f;
    }
    // The cast drops the fraction: a size of 15 at scale 1.5 is 22.5 and becomes 22.
    int Thickness() { return static_cast<int>(Scale() * mFaderSize); }

    void Paint(juce::Graphics& graphics)
    {
        Composer& slider = this->Slider();
        const juce::Image image = slider.GetNamedImage("fader-image");
        const juce::Rectangle<float> r = slider.GetThumbBounds(slider.GetPaintedValue(), Thickness());
        const MidiAssignable& learn = slider.GetPaintedEntry().mMidiAssignable;
        if (image.isValid())
        {
            // Rounded outwards to whole pixels, because this drawImage overload takes integer
            // coordinates.
            const juce::Rectangle<int> area = r.getSmallestIntegerContainer();
            // Images are drawn with the opacity of the current colour, so an opaque one is set
            // first; otherwise an alpha left by earlier drawing would fade the thumb.
            graphics.setColour(juce::Colours::white);
            graphics.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                               image.getWidth(), image.getHeight());
            // The final true fills the image's alpha channel with the current colour instead of
            // copying its pixels, so the overlay keeps the outline of the image.
            if (learn.PaintOverlay(graphics))
                graphics.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                                   image.getWidth(), image.getHeight(), true);
            return;
        }
        // Colour zero is the initial value and means no block: glow and overlay are skipped too.
        // An image thumb has returned by now and does not depend on it.
        if (mFaderColour.getARGB() == 0)
            return;
        if (mFaderGlow)
        {
            juce::Path path;
            path.addRectangle(r);
            // The glow needs the library's own look and feel; under another one the plain block is
            // still drawn.
            if (auto* look = dynamic_cast<ALookAndFeel*>(&slider.getLookAndFeel()))
                look->DrawGlowingPath(graphics, path, 1.0f, Scale() * 17.0f, mFaderColour);
        }
        // Filled after the glow, so that the block lies on top of it.
        graphics.setColour(mFaderColour);
        graphics.fillRect(r);
        if (learn.PaintOverlay(graphics))
            graphics.fillRect(r);
    }

    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId)
    {
        Composer& slider = this->Slider();
        if (kind != kSliderMouseDown || !mJumpToMouse)
            return false;
        // No jump while a MIDI assignment mode is on, or when the press belongs to a parameter
        // other than the painted one.
        if (slider.GetEntryOf(paramId).mMidiAssignable.IsAnyModeOn() || paramId != slider.GetPaintedParamId())
            return false;
        const juce::Rectangle<float> r =
            slider.GetThumbBounds(slider.GetNormalizedValue(IViewControlled::kNoParam), Thickness());
        const juce::Point<int> p = event.getPosition();
        // Left and top edges count as inside, right and bottom as outside: with a thumb from 40 to
        // 60, a press at 40 leaves the value alone and one at 60 jumps.
        if (r.getX() <= static_cast<float>(p.x) && static_cast<float>(p.x) < r.getRight() && r.getY() <= static_cast<float>(p.y)
            && static_cast<float>(p.y) < r.getBottom())
            return false;
        const int w = slider.getWidth();
        const int h = slider.getHeight();
        if (w <= 0 || h <= 0)
            return false;
        // Vertical positions are flipped because y grows downwards: at height 200, a press at y 50
        // gives 1 - 0.25 = 0.75.
        const float value = slider.mOrientation == 0
                                ? static_cast<float>(p.x) / static_cast<float>(w)
                                : std::clamp(1.0f - static_cast<float>(p.y) / static_cast<float>(h), 0.0f, 1.0f);
        slider.SetNormalizedValueFromGui(value, paramId, true, false);
        return false;
    }

    float GetFeatureSensitivity(const juce::MouseEvent& event, std::uint32_t paramId)
    {
        Composer& slider = this->Slider();
        const auto raw = event.mods.getRawFlags();
        // Tested first, so Ctrl or the right button bypasses the rule for discrete parameters
        // below.
        if ((raw & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0)
            return 1000.0f;
        // A height of 200 gives 0.0025, which adds up to 0.5 over 200 pixels. The height test
        // keeps the division from meeting zero.
        if (slider.GetParamController(paramId)->GetNbDiscreteValues() > 0 && slider.mOrientation == 1
            && slider.getHeight() > 0)
            return 0.5f / static_cast<float>(slider.getHeight());
        return 1000.0f;
    }

    // Thickness before scaling; painting and hit testing go through Thickness() instead of using
    // it directly.
    float mFaderSize = 0.0f;
    juce::Colour mFaderColour{0x00000000u};
    bool mFaderGlow = false;
    bool mJumpToMouse = true;
};

} // namespace Velmora::JuceVelmoraLib
