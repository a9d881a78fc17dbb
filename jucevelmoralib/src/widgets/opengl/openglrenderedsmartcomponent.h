#pragma once

// Components that, while the editor renders through OpenGL, paint themselves into a cached
// software image and draw it as one textured quad, repainting only the invalidated parts of
// the image; and the container of a GUI slot's view that relays the OpenGL start-up.
//
// The render hook runs where the root view's renderer calls it, with the message manager
// locked as JUCE's own component rendering does: repaint requests fill the cache's invalid list
// on the message thread.

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>

namespace juce {
class OpenGLTexture;
} // namespace juce

namespace Velmora::JuceVelmoraLib {

class OpenGLRenderedSmartComponent : public SmartComponent
{
public:
    explicit OpenGLRenderedSmartComponent(const std::string& name);
    ~OpenGLRenderedSmartComponent() override;

    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void RenderOpenGL() override;
    void resizedChildren() override;

    // Marks the whole cached rendering for refresh.
    void InvalidateCache();
    ACachedComponentImage* GetCache() const { return mCache; }
    unsigned GetTextureId() const;
    // What the last render hook did: the areas it painted again (the whole image after a
    // size change) and whether it uploaded the texture.
    const juce::RectangleList<int>& GetLastRenderedAreas() const { return mLastRendered; }
    bool GetLastUploaded() const { return mLastUploaded; }

private:
    ACachedComponentImage* mCache = nullptr; // owned by the JUCE component as its cached image
    std::unique_ptr<juce::OpenGLTexture> mTexture;
    juce::RectangleList<int> mLastRendered;
    bool mLastUploaded = false;
    // Set while the render hook runs: a fresh snapshot composites the OpenGL children of this
    // component, which renders it again.
    bool mRendering = false;
    void ReleaseTexture();
};

class BaseViewOpenGLAdapter : public SmartComponent
{
public:
    explicit BaseViewOpenGLAdapter(const std::string& name);
    void RenderOpenGL() override;
    void OpenGLContextCreated() override;
    bool IsOpenGLStarted() const { return mOpenGLStarted; }

private:
    bool mOpenGLStarted = false;
};

} // namespace Velmora::JuceVelmoraLib
