#pragma once

// A picture child of a component ("drawable-image"): the drawable's background, the picture
// scaled into its relative bounds, an optional tint over it, then the border and text.

#include "jucevelmoralib/src/adrawable.h"

#include <string>

namespace Velmora::JuceVelmoraLib {

class DrawableImage : public ADrawable
{
public:
    explicit DrawableImage(const std::string& name) : ADrawable(name) {}
    ~DrawableImage() override = default;

    // The drawable attributes, then "bg-image" and "fg-color" (node, then its style).
    static void GetDrawableImageAttribute(const XmlNode* node, DrawableImage* drawable,
                                          DirovirarizOV::UIBuilderContext* context);
    // Makes "drawable-image" children of components build a DrawableImage.
    static void RegisterFactory();

    // Empty: no picture (true). Otherwise true when the image manager resolves it; the path
    // stays as it was when not.
    bool SetImage(const std::string& path);
    const std::string& GetImagePath() const { return mImagePath; }
    juce::Colour GetTint() const { return mForegroundColour; }

    void Paint(juce::Graphics& graphics) override;
    std::unique_ptr<IDrawable> Clone() const override { return std::make_unique<DrawableImage>(*this); }

private:
    std::string mImagePath;
    juce::Colour mForegroundColour = kColourNotSet;
};

} // namespace Velmora::JuceVelmoraLib
