/*
 * Freezes a component's picture and draws it blurred until the blur is stopped. StartBlur only
 * raises a request; RefreshFrozenSnapshot later takes the image and hides the children, and
 * RenderOpenGL uploads it and draws it with the blur programs. The atomic flags carry these steps
 * between the two threads, so the drawing waits until the request is served. StopBlur shows the
 * children again and sets mode 0, which makes RenderOpenGL return early.
 */
#include "jucevelmoralib/src/widgets/opengl/blurablecomponent.h"

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/widgets/opengl/openglslider.h"

namespace Velmora::JuceVelmoraLib {

using namespace juce::gl;

BlurableComponent::BlurableComponent(const std::string& name)
    : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

// If the creating context is not current on the destroying thread, the pass objects are only
// forgotten, not deleted.
BlurableComponent::~BlurableComponent()
{
    mBlurSnapshot = juce::Image();
    DeleteOpenGLObjects();
}

std::unique_ptr<SmartComponent> BlurableComponent::Create(const XmlNode* /*node*/, const std::string& name,
                                                          DirovirarizOV::UIBuilderContext& /*context*/)
{
    return std::make_unique<BlurableComponent>(name);
}

// Mouse clicks are switched off for the length of the blur and the old settings kept for StopBlur.
// Calls must alternate with StopBlur, as a second StartBlur would save the switched-off settings.
void BlurableComponent::StartBlur()
{
    mSnapshotUploaded.store(false);
    mSnapshotRequested.store(true);
    bool children = true;
    getInterceptsMouseClicks(mSavedInterceptsClicks, children);
    mSavedInterceptsChildClicks = children;
    setInterceptsMouseClicks(false, false);
}

void BlurableComponent::StopBlur()
{
    setInterceptsMouseClicks(mSavedInterceptsClicks, mSavedInterceptsChildClicks);
    for (const ChildEntry& child : GetSmartChildren())
        if (child.mChild != nullptr)
            child.mChild->setVisible(true);
    mBlurMode.store(0);
}

void BlurableComponent::RefreshFrozenSnapshot()
{
    if (mSnapshotRequested.load())
    {
        // The image must be taken before the children are hidden, or they would be missing from
        // it. The request is cleared after the image is stored, so RenderOpenGL cannot go on with
        // the previous one.
        mBlurSnapshot = TakeSnapshot();
        mSnapshotRequested.store(false);
        for (const ChildEntry& child : GetSmartChildren())
            if (child.mChild != nullptr)
                child.mChild->setVisible(false);
    }
    SmartComponent::RefreshFrozenSnapshot();
}

// With children, the answer comes from them alone, even though this component is itself marked as
// OpenGL-rendered; its own mark counts only when the list is empty.
bool BlurableComponent::HasOpenGLDescendant()
{
    const auto& children = GetSmartChildren();
    if (children.empty())
        return IsOpenGLRendered();
    for (const ChildEntry& child : children)
        if (child.mChild != nullptr && child.mChild->HasOpenGLDescendant())
            return true;
    return false;
}

// Acts on the program bound at the moment, so UseShaderProgram has to come first. With no program
// bound, or a name the program does not have (location -1), nothing is set.
void BlurableComponent::SetUniform(const char* name, float value)
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program == 0)
        return;
    const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name);
    if (location >= 0)
        glUniform1f(location, value);
}

void BlurableComponent::RenderOpenGL()
{
    GLClipStack* root = GetRootView();
    const int mode = mBlurMode.load();
    if (mSnapshotRequested.load() || root == nullptr || mode == 0)
        return;
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return;
    // The upload happens once per snapshot; StartBlur and DeleteOpenGLObjects clear the flag to
    // have it done again. An invalid image also sets it, so the test is not repeated every frame.
    if (!mSnapshotUploaded.load())
    {
        if (mBlurSnapshot.isValid())
            mSnapshotTexture.loadImage(mBlurSnapshot);
        mSnapshotUploaded.store(true);
    }
    const float amount = mBlurAmount.load();
    const OpenGLSlider::IdentityMatrices identity;
    unsigned source = mSnapshotTexture.getTextureID();
    if (mode == 3)
    {
        if (UseShaderProgram(root, 1))
        {
            SetUniform("width", static_cast<float>(width));
            // The first pass of mode 3 takes half the amount: 4 gives a blurSize of 3 here and 5
            // in the final pass. An amount of 0 gives 1 in both.
            SetUniform("blurSize", amount * 0.5f + 1.0f);
            SetUniform("bloom", 1.0f);
        }
        glActiveTexture(GL_TEXTURE0);
        // The objects are made at the first frame of mode 3, and their context is remembered
        // because DeleteOpenGLObjects may delete them only there.
        if (mPassTexture == kNoObject || mPassFramebuffer == kNoObject)
        {
            GLuint texture = 0;
            GLuint framebuffer = 0;
            glGenTextures(1, &texture);
            glGenFramebuffers(1, &framebuffer);
            mPassTexture = texture;
            mPassFramebuffer = framebuffer;
            mPassContext = juce::OpenGLContext::getCurrentContext();
        }
        glPushMatrix();
        glLoadIdentity();
        // The pass texture is the component's size: its own viewport, no scissor of the root's.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLint target = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, mPassFramebuffer);
        glBindTexture(GL_TEXTURE_2D, mPassTexture);
        // The default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The storage is specified anew at each pass, so it follows a change of the component's
        // size.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mPassTexture, 0);
        glViewport(0, 0, width, height);
        DrawTextureQuad(source, {0, 0, width, height}, true, true);
        // The framebuffer bound before need not be 0, so the one read above is put back, along
        // with its viewport and scissor state.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        if (scissor == GL_TRUE)
            glEnable(GL_SCISSOR_TEST);
        glPopMatrix();
        UseShaderProgram(root, 2);
        source = mPassTexture;
    }
    else
    {
        UseShaderProgram(root, mode == 1 ? 1 : 2);
    }
    // Mode 3 also lands in the height branch: its x pass is already in the pass texture, which is
    // now the source.
    if (mode == 1)
        SetUniform("width", static_cast<float>(width));
    else
        SetUniform("height", static_cast<float>(height));
    SetUniform("blurSize", amount + 1.0f);
    SetUniform("bloom", 1.0f);
    DrawTextureQuad(source, {0, 0, width, height}, false, false);
    UseShaderProgram(root, 0);
    root->mCurrentProgram = 0;
}

void BlurableComponent::DeleteOpenGLObjects()
{
    juce::OpenGLContext* current = juce::OpenGLContext::getCurrentContext();
    // JUCE's texture deletes itself only in the context that made it.
    mSnapshotTexture.release();
    if (mPassTexture != kNoObject && current != nullptr && current == mPassContext)
    {
        const GLuint texture = mPassTexture;
        const GLuint framebuffer = mPassFramebuffer;
        glDeleteTextures(1, &texture);
        glDeleteFramebuffers(1, &framebuffer);
    }
    // Names of another context are no use in the next one: they are made again there.
    mPassTexture = kNoObject;
    mPassFramebuffer = kNoObject;
    mPassContext = nullptr;
    mSnapshotUploaded.store(false);
}

void BlurableComponent::OpenGLContextClosing()
{
    DeleteOpenGLObjects();
    SmartComponent::OpenGLContextClosing();
}

} // namespace Velmora::JuceVelmoraLib
