/*
 * Maintains nested clip regions for an OpenGL frame, compiles shader programs on demand and copies
 * rendered pixels into a JUCE image. A snapshot sizes the image, pushes its area, renders the
 * children, pops, reads the pixels back and draws them flipped. Push and Pop must pair up, as the
 * two deques grow and shrink together. GL calls go through GLCalls::Current() and need the context
 * current on the calling thread, so the snapshot moves its work to the render thread when
 * necessary.
 */
#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <iostream>

namespace Velmora::JuceVelmoraLib {

struct GLProgramSlot
{
    std::unique_ptr<GLCalls::Program> mProgram;
};

namespace {

// Reads the fixed-function matrices and texture coordinate 0, so it suits quads sent with
// immediate-mode calls.
constexpr const char* kPassThroughVertex = R"(
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;
}
)";

constexpr const char* kTextureFragment = R"(
uniform sampler2D texture0;
void main()
{
    gl_FragColor = texture2D(texture0, gl_TexCoord[0].st);
}
)";

// Samples on both sides of the pixel along one axis. The step count grows with the radius up to
// about 20 and with its square root beyond, which bounds the cost: radius 16 gives min(11.2,
// 12.57), so 11 steps of 16/11 texels and 23 samples, each scaled by bloom/23. A radius under
// about 1.43 gives 0 steps and leaves the centre sample times bloom. Uniforms are 0 after linking,
// and bloom 0 yields transparent black, so they must be set before drawing.
#define HALX_BLUR_FRAGMENT(SIZE, OFFSET)                                                                        \
    "uniform sampler2D texture0;\n"                                                                              \
    "uniform float " SIZE ";\n"                                                                                  \
    "uniform float blurSize;\n"                                                                                  \
    "uniform float bloom;\n"                                                                                     \
    "void main()\n"                                                                                              \
    "{\n"                                                                                                        \
    "    float x = gl_TexCoord[0].s;\n"                                                                          \
    "    float y = gl_TexCoord[0].t;\n"                                                                          \
    "    float pi = 3.141592653589793;\n"                                                                        \
    "    float stepSize = 1.0 / " SIZE ";\n"                                                                     \
    "    float radius = max(blurSize, 0.0);\n"                                                                   \
    "    float steps = floor(min(radius * 0.7, sqrt(radius) * pi));\n"                                           \
    "    float r = steps > 0.0 ? radius / steps : 0.0;\n"                                                        \
    "    float t = bloom / (2.0 * steps + 1.0);\n"                                                               \
    "    vec4 sum = texture2D(texture0, vec2(x, y)) * t;\n"                                                      \
    "    for (float i = 1.0; i <= steps; i += 1.0)\n"                                                            \
    "    {\n"                                                                                                    \
    "        float v = (cos(i / (steps + 1.0) / pi) + 1.0) * 0.5;\n"                                             \
    "        sum += texture2D(texture0, " OFFSET "(+1.0)) * v * t;\n"                                            \
    "        sum += texture2D(texture0, " OFFSET "(-1.0)) * v * t;\n"                                            \
    "    }\n"                                                                                                    \
    "    gl_FragColor = sum;\n"                                                                                  \
    "}\n"

// The offsets of the two directions as small helper macros in GLSL.
constexpr const char* kBlurXFragment =
    "#define OFFSET_X(sign) vec2(x + (sign) * i * stepSize * r, y)\n" HALX_BLUR_FRAGMENT("width", "OFFSET_X");
// The #define has to come first in the source; its i, stepSize and r resolve to the locals of main
// where the macro expands.
constexpr const char* kBlurYFragment =
    "#define OFFSET_Y(sign) vec2(x, y + (sign) * i * stepSize * r)\n" HALX_BLUR_FRAGMENT("height", "OFFSET_Y");

#undef HALX_BLUR_FRAGMENT

// The scissor may be smaller than the viewport: the viewport fixes where coordinates land, the
// scissor only cuts pixels away.
void ApplyClip(GLCalls& gl, juce::Rectangle<int> scissor, juce::Rectangle<int> viewport)
{
    gl.Enable(GLCalls::kScissorTest);
    gl.Scissor(scissor.getX(), scissor.getY(), scissor.getWidth(), scissor.getHeight());
    gl.Viewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

} // namespace

const std::array<GLShaderSource, GLClipStack::kProgramCount>& GetShaderTable()
{
    // The table index is the program index. Entry 0 is a placeholder that keeps the others at 1 to
    // 3; its text never reaches the compiler, because UseShaderProgram handles index 0 before
    // looking here.
    static const std::array<GLShaderSource, GLClipStack::kProgramCount> table = {{
        {"Default Useless Shader", "nothing", "nothing"},
        {"Blur Shader X", kPassThroughVertex, kBlurXFragment},
        {"Blur Shader Y", kPassThroughVertex, kBlurYFragment},
        {"Texture Shader", kPassThroughVertex, kTextureFragment},
    }};
    return table;
}

GLClipStack::GLClipStack() = default;

// Defined here, like the constructor, because destroying the unique_ptr slots needs the complete
// GLProgramSlot, which the header only declares.
GLClipStack::~GLClipStack() = default;

juce::Rectangle<int> GLClipStack::ScaleRect(juce::Rectangle<int> area, float scale)
{
    // Rounding outwards makes neighbours overlap rather than leave a gap: at scale 1.5 the spans 0
    // to 3 and 3 to 6 become 0 to 5 and 4 to 9.
    const float left = std::floor(static_cast<float>(area.getX()) * scale);
    const float top = std::floor(static_cast<float>(area.getY()) * scale);
    const float right = std::ceil(static_cast<float>(area.getRight()) * scale);
    const float bottom = std::ceil(static_cast<float>(area.getBottom()) * scale);
    return juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(left), static_cast<int>(top),
                                                    static_cast<int>(right), static_cast<int>(bottom));
}

juce::Rectangle<int> GLClipStack::Push(juce::Rectangle<int> area)
{
    const juce::Rectangle<int> scaled = ScaleRect(area, mDisplayScale);
    mViewports.push_back(scaled);
    // Each entry is already cut by the ones below it, so intersecting with the top alone is enough
    // and Pop can reapply an entry as it stands. Disjoint areas give an empty scissor, which draws
    // nothing.
    mClips.push_back(mClips.empty() ? scaled : scaled.getIntersection(mClips.back()));
    ApplyClip(GLCalls::Current(), mClips.back(), scaled);
    return scaled;
}

void GLClipStack::Pop()
{
    if (mClips.empty() || mViewports.empty())
        return;
    mClips.pop_back();
    mViewports.pop_back();
    if (!mClips.empty() && !mViewports.empty())
    {
        ApplyClip(GLCalls::Current(), mClips.back(), mViewports.back());
        return;
    }
    if (mRootComponent == nullptr)
        return;
    const juce::Rectangle<int> root = ScaleRect(mRootComponent->getBounds(), mDisplayScale);
    ApplyClip(GLCalls::Current(), root, root);
}

void GLClipStack::UpdateImage()
{
    const std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
    if (!mOpenGLUsed)
    {
        // mPixels points into mImage, so the two are dropped together.
        mImage = juce::Image();
        mPixels = nullptr;
        return;
    }
    if (mRootComponent == nullptr || mRootComponent->getWidth() <= 0 || mRootComponent->getHeight() <= 0)
        return;
    const juce::Rectangle<int> scaled = ScaleRect(mRootComponent->getBounds(), mDisplayScale);
    // An image that is large enough is kept, so shrinking the root costs no reallocation. If
    // either side is too small, both take the new size: an 800 by 600 image becomes 400 by 700 for
    // a root of that size. Readers must therefore use the image's own width as row length.
    if (mImage.isValid() && scaled.getWidth() <= mImage.getWidth() && scaled.getHeight() <= mImage.getHeight())
        return;
    mImage = juce::Image(juce::Image::ARGB, scaled.getWidth(), scaled.getHeight(), true, juce::NativeImageType());
    juce::Image::BitmapData bitmap(mImage, juce::Image::BitmapData::readWrite);
    mPixels = bitmap.data;
}

void GLClipStack::DeletePrograms()
{
    for (auto& slot : mPrograms)
        slot.reset();
    // With the slots empty, the next UseShaderProgram for an index compiles it again.
    mCurrentProgram = kNoProgram;
}

bool CompositeOpenGLSnapshot(GLClipStack& state, SmartComponent& component, juce::Rectangle<int> area,
                             juce::Point<int> offset, juce::Graphics& graphics)
{
    if (!state.mHasContext || !state.mOpenGLUsed)
        return false;
    // The tree mutex is held only inside this call, not across the wait for the render thread
    // below, which may need the same mutex.
    state.UpdateImage();
    if (!state.mImage.isValid() || state.mPixels == nullptr)
        return false;
    juce::Rectangle<int> scaled;
    const auto work = [&] {
        GLCalls& gl = GLCalls::Current();
        // glClear obeys the scissor box, so it runs before Push narrows that box to the area.
        gl.Clear(GLCalls::kDepthBufferBit | GLCalls::kColourBufferBit);
        // Limits the read to the image, since ReadPixelsBGRA writes straight into its buffer.
        scaled = state.Push(area).getIntersection(state.mImage.getBounds());
        component.RenderOpenGLChildren(offset);
        state.Pop();
        if (!scaled.isEmpty())
            gl.ReadPixelsBGRA(scaled.getX(), scaled.getY(), scaled.getWidth(), scaled.getHeight(), state.mImage.getWidth(),
                              state.mPixels);
    };
    // The pixels are read where the context is current: on its render thread, which runs the
    // work between two frames while this thread waits.
    if (state.mContext != nullptr && juce::OpenGLContext::getCurrentContext() != state.mContext)
        state.mContext->executeOnGLThread([&](juce::OpenGLContext&) { work(); }, true);
    else
        work();
    // Also catches work that never ran, as scaled then keeps its empty initial value. The blocking
    // call above is what makes reading it valid here, because the lambda captures it by reference.
    if (scaled.isEmpty())
        return false;
    // Rows come bottom-up.
    const juce::Image rows = state.mImage.getClippedImage({0, 0, scaled.getWidth(), scaled.getHeight()});
    // The pixels start at the image's top left whatever the area's position, so the flip comes
    // first and the move second: with height 40 and y 10, source row 0 ends up at the bottom edge,
    // 50.
    graphics.drawImageTransformed(rows, juce::AffineTransform::verticalFlip(static_cast<float>(scaled.getHeight()))
                                            .translated(static_cast<float>(scaled.getX()),
                                                        static_cast<float>(scaled.getY())));
    return true;
}

bool UseShaderProgram(GLClipStack* state, int index)
{
    if (state == nullptr || index < 0 || index >= GLClipStack::kProgramCount)
        return false;
    GLCalls& gl = GLCalls::Current();
    if (index == 0)
    {
        gl.UseProgram(0);
        state->mCurrentProgram = 0;
        return true;
    }
    auto& slot = state->mPrograms[static_cast<std::size_t>(index)];
    if (slot == nullptr)
    {
        const GLShaderSource& source = GetShaderTable()[static_cast<std::size_t>(index)];
        // The slot is filled before the result is known, so a failed compile is logged once and
        // not retried on each use; DeletePrograms clears it for another try. mCompileCount counts
        // attempts, failures included.
        slot = std::make_unique<GLProgramSlot>();
        slot->mProgram = gl.CreateProgram(source.vertex, source.fragment);
        ++state->mCompileCount;
        if (slot->mProgram != nullptr && !slot->mProgram->mLog.empty())
            std::cout << slot->mProgram->mLog << std::endl;
    }
    gl.UseProgram(slot->mProgram != nullptr ? slot->mProgram->mId : 0);
    state->mCurrentProgram = index;
    return true;
}

} // namespace Velmora::JuceVelmoraLib
