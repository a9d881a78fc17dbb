#pragma once

// A slider shown as one frame of an image strip chosen by the value ("imageslider"), with an
// optional marker strip drawn as the thumb; frames are tinted by the MIDI-learn overlay, the
// hover, foreground and disabled colours.

#include "jucevelmoralib/src/widgets/sliders/islider.h"

namespace Velmora::JuceVelmoraLib {

class ImageSlider : public ISlider
{
public:
    ImageSlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                const std::vector<std::uint32_t>& paramIds)
        : ISlider(name, attributes, generator, paramIds)
    {
    }

    // The frame count a strip name carries after its last "_" ("knob_64.png": 64), or -1.
    static int FrameCountFromName(const std::string& strip);

    bool hitTest(int x, int y) override;
    void Paint(juce::Graphics& graphics) override;
    void SetSizeFromImage(const std::string& imageName) override;
    void SetParamIdxToPaint(unsigned index) override;
    void DrawThumb(juce::Graphics& graphics, float value, juce::Colour colour, juce::Colour overlay) override;
    void RepaintBetween(float a, float b) override;
    void ReadViewAttributes(const XmlNode* node, UIBuilderContext& context) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // Draws the image scaled into the rectangle at the current colour's opacity, then its tints.
    void DrawStripFrame(juce::Graphics& graphics, const juce::Image& image, int x, int y, int width, int height,
                        juce::Colour overlay);
    View GetView() const override { return View::FrameStrip; }
    int GetFrameCount() const override { return mImageCount; }
    juce::Image GetFaceImage(int frame) override { return GetNamedStripImage("image", frame); }

    int mImageCount = 1;
    int mCurrentFrame = 0;
    int mMarkerCount = 0;
    int mMarkerX = 0;
    int mMarkerY = 0;
    int mMarkerWidth = 0;
    int mMarkerHeight = 0;

protected:
    // Reads "image" and registers its strip (the error names the slider).
    void ReadMainStrip(const XmlNode* node, const XmlNode* style, UIBuilderContext& context, std::string& strip);
    juce::Rectangle<int> MarkerRectangle() const;
    void UpdateFrame();
};

} // namespace Velmora::JuceVelmoraLib
