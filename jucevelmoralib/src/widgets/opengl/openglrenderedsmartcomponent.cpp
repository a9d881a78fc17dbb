/*
 * Keeps a component's painting in an image and shows it as a texture, so that unchanged frames
 * cost neither a repaint nor an upload. The cache lives from OpenGLContextCreated to
 * OpenGLContextClosing, and RenderOpenGL draws nothing without it. Invalidated areas gather in the
 * cache until the next render repaints them. The adapter at the end only makes sure that its
 * start-up hook has run by the first render.
 */
#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"

#include <juce_opengl/juce_opengl.h>

namespace Velmora::JuceVelmoraLib {

namespace {

float SnapshotScale(const juce::Component& component)
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(component.getScreenBounds());
    return display != nullptr ? static_cast<float>(display->scale) : 1.0f;
}

} // namespace

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name)
    : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    ReleaseTexture();
    mCache = nullptr;
}

void OpenGLRenderedSmartComponent::ReleaseTexture()
{
    // JUCE deletes the texture's name only in the context that made it (the one current on this
    // thread); elsewhere the name is left to that context's own end.
    mTexture.reset();
}

unsigned OpenGLRenderedSmartComponent::GetTextureId() const
{
    return mTexture ? mTexture->getTextureID() : 0u;
}

void OpenGLRenderedSmartComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    auto cache = std::make_unique<ACachedComponentImage>(this);
    // The component owns the cache once it is set; mCache is just a borrowed pointer to it.
    mCache = cache.get();
    setCachedComponentImage(cache.release());
    repaint();
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    if (mCache != nullptr)
    {
        // The borrowed pointer is dropped first, since the next call makes the component delete
        // the cache.
        mCache = nullptr;
        setCachedComponentImage(nullptr);
        repaint();
    }
    ReleaseTexture();
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::InvalidateCache()
{
    if (mCache != nullptr)
        mCache->invalidateAll();
}

void OpenGLRenderedSmartComponent::resizedChildren()
{
    SmartComponent::resizedChildren();
    InvalidateCache();
}

void OpenGLRenderedSmartComponent::RenderOpenGL()
{
    if (mRendering)
        return;
    mRendering = true;
    // Clears the flag on every way out, including the early returns below.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mRendering};
    mLastRendered.clear();
    mLastUploaded = false;
    if (mCache == nullptr)
        return;
    Guarded("RenderOpenGL", [&] {
        juce::Image& image = mCache->GetSnapshot();
        const float scale = SnapshotScale(*this);
        // Sizes are rounded outwards: 101 x 50 at scale 1.5 is 151.5 x 75 and gives 152 x 75. A
        // resize or a change of display scale therefore no longer matches and leads to a full
        // snapshot.
        const juce::Rectangle<int> expected = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
        bool changed = false;
        if (!image.isValid() || image.getWidth() != expected.getWidth() || image.getHeight() != expected.getHeight())
        {
            if (getWidth() > 0 && getHeight() > 0)
            {
                // The reference points into the cache, so this assignment replaces the cached
                // image itself.
                image = TakeSnapshot();
                mLastRendered.add(getLocalBounds());
                changed = true;
            }
        }
        else
        {
            for (const juce::Rectangle<int>& area : mCache->GetDirtyRegion())
            {
                const juce::Rectangle<int> clipped = area.getIntersection(getLocalBounds());
                if (clipped.isEmpty())
                    continue;
                juce::Graphics graphics(image);
                graphics.addTransform(juce::AffineTransform::scale(scale));
                graphics.reduceClipRegion(clipped);
                // Painting blends over what is there, so the old pixels must go first. The
                // clearing works in image pixels, hence the scaled area, while the clip is in
                // component units.
                image.clear((clipped.toFloat() * scale).getSmallestIntegerContainer());
                paintEntireComponent(graphics, true);
                mLastRendered.add(clipped);
                changed = true;
            }
        }
        // A full snapshot covers the pending areas too, so the list is emptied after either
        // branch.
        mCache->ClearDirtyRegion();
        if (!image.isValid())
            return;
        if (!mTexture)
            mTexture = std::make_unique<juce::OpenGLTexture>();
        // A texture id of 0 means that nothing was uploaded yet, so an unchanged image is loaded
        // as well.
        if (mTexture->getTextureID() == 0 || changed)
        {
            mTexture->loadImage(image);
            mLastUploaded = true;
        }
        GLCalls::Current().Colour(1.0f, 1.0f, 1.0f, 1.0f);
        DrawTextureQuad(mTexture->getTextureID(), getLocalBounds(), true, false);
    });
}

BaseViewOpenGLAdapter::BaseViewOpenGLAdapter(const std::string& name)
    : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

// Runs the start-up itself if the context was created before this component could be told; the
// flag keeps later frames from repeating it.
void BaseViewOpenGLAdapter::RenderOpenGL()
{
    if (!mOpenGLStarted)
        OpenGLContextCreated();
}

void BaseViewOpenGLAdapter::OpenGLContextCreated()
{
    mOpenGLStarted = true;
    SmartComponent::OpenGLContextCreated();
}

} // namespace Velmora::JuceVelmoraLib
