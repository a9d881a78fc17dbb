/*
 * Builds an image drawable from an XML element and paints it in layers. The factory sizes a new
 * drawable to its owner, then fills it from the element's attributes. Only the resolved image path
 * is stored, so each paint asks the shared image manager for the pixels again.
 */
#include "jucevelmoralib/src/adrawableimage.h"

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

void DrawableImage::GetDrawableImageAttribute(const XmlNode* node, DrawableImage* drawable, UIBuilderContext* context)
{
    ADrawable::GetDrawableAttribute(node, drawable, context, false);
    const XmlNode* style = GetPredefinedStyleNode(node, *context);
    // String constants are expanded before the path lookup. A failed lookup is not reported here:
    // the drawable just keeps no image and still paints its other layers.
    if (const XmlAttribute* a = GetNodeAttribute("bg-image", node, style))
        drawable->SetImage(ResolveConstants(std::string(a->value(), a->value_size()), context->mStringConstants));
    if (const XmlAttribute* a = GetNodeAttribute("fg-color", node, style))
        drawable->mForegroundColour = AColour::GetColourFromAttribute(a, *context);
}

void DrawableImage::RegisterFactory()
{
    // The owner is dereferenced for its size, so it must not be null; the caller receives
    // ownership of the drawable.
    SmartComponent::RegisterDrawableFactory(
        "drawable-image", [](const XmlNode* node, const std::string& title, SmartComponent* owner, UIBuilderContext* context) {
            auto drawable = std::make_unique<DrawableImage>(title);
            drawable->SetSize(owner->getWidth(), owner->getHeight());
            GetDrawableImageAttribute(node, drawable.get(), context);
            return std::unique_ptr<IDrawable>(std::move(drawable));
        });
}

bool DrawableImage::SetImage(const std::string& path)
{
    // An empty path removes the image and counts as success, whereas a failed lookup returns false
    // and keeps the previous image.
    if (path.empty())
    {
        mImagePath.clear();
        return true;
    }
    std::string resolved;
    if (!VelmoraImageManager::GetInstance()->GetImageFromPath(path, resolved, false, true))
        return false;
    mImagePath = resolved;
    return true;
}

void DrawableImage::Paint(juce::Graphics& graphics)
{
    PaintBackground(graphics, false, false, kColourNotSet, false);
    if (!mImagePath.empty())
    {
        VelmoraImageManager* images = VelmoraImageManager::GetInstance();
        // The manager may no longer hold the path stored by SetImage, so it is loaded again on
        // demand.
        if (!images->HasImage(mImagePath))
            images->ReloadImage(mImagePath);
        const juce::Image image = images->GetImage(mImagePath);
        if (image.isValid())
        {
            const float w = static_cast<float>(mWidth);
            const float h = static_cast<float>(mHeight);
            // Position and size are truncated separately: with a width of 101 and mRelX and mRelW
            // both 0.5, the image starts at 50 and is 50 wide, ending at 100. The whole source
            // image is stretched to fit, without keeping its aspect ratio.
            graphics.drawImage(image, static_cast<int>(std::trunc(w * mRelX)), static_cast<int>(std::trunc(h * mRelY)),
                               static_cast<int>(std::trunc(w * mRelW)), static_cast<int>(std::trunc(h * mRelH)), 0, 0,
                               image.getWidth(), image.getHeight());
        }
    }
    // Painted after the image so that the colour lies over it, yet beneath the border and text.
    if (IsColourSet(mForegroundColour))
        PaintBackground(graphics, false, false, mForegroundColour, false);
    if (mBorder)
        PaintBorder(graphics, mBorderColour, GetAbsoluteBorderThickness(), {});
    PaintText(graphics);
}

} // namespace Velmora::JuceVelmoraLib
