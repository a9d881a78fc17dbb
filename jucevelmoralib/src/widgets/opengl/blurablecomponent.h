#pragma once

// The "blurable-component" element: a container that freezes its look, children included,
// into a snapshot, hides its children and shows the snapshot blurred along x (mode 1), y (2)
// or both (3) through the root view's blur programs. A sliding tabbed group drives it as one of
// its pages: StartBlur, then mode and amount at every step, then StopBlur.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/containers/islideblur.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

namespace Velmora::JuceVelmoraLib {

class BlurableComponent : public SmartComponent, public ISlideBlur
{
public:
    explicit BlurableComponent(const std::string& name);
    ~BlurableComponent() override;

    // Factory of "blurable-component".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Message thread.
    void StartBlur() override;
    void StopBlur() override;
    void SetBlurMode(int mode) override { mBlurMode.store(mode); }
    void SetBlurAmount(float amount) override { mBlurAmount.store(amount); }
    int GetBlurMode() const override { return mBlurMode.load(); }
    float GetBlurAmount() const { return mBlurAmount.load(); }
    bool IsSnapshotRequested() const { return mSnapshotRequested.load(); }
    juce::Image GetBlurSnapshot() const { return mBlurSnapshot; }
    // Whether the first pass of mode 3 has its texture and framebuffer.
    bool HasPassObjects() const { return mPassTexture != kNoObject; }

    // OpenGL thread, message thread locked: takes the requested snapshot and hides the children.
    void RefreshFrozenSnapshot() override;
    bool HasOpenGLDescendant() override;
    void RenderOpenGL() override;
    // Deletes the OpenGL objects made in the closing context; a running blur uploads its
    // snapshot again in the next one.
    void OpenGLContextClosing() override;

private:
    static constexpr unsigned kNoObject = ~0u;

    void DeleteOpenGLObjects();
    static void SetUniform(const char* name, float value);

    std::atomic<bool> mSnapshotUploaded{false};
    bool mSavedInterceptsClicks = true;
    bool mSavedInterceptsChildClicks = true;
    juce::OpenGLTexture mSnapshotTexture;
    juce::Image mBlurSnapshot;
    std::atomic<float> mBlurAmount{0.0f};
    unsigned mPassTexture = kNoObject;
    unsigned mPassFramebuffer = kNoObject;
    juce::OpenGLContext* mPassContext = nullptr;
    std::atomic<int> mBlurMode{0};
    std::atomic<bool> mSnapshotRequested{false};
};

} // namespace Velmora::JuceVelmoraLib
