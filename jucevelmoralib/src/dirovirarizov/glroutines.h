#pragma once

// Small OpenGL 1.x drawing routines of the OpenGL-drawn widgets (an arc band with a colour
// gradient, a stroked polyline as a triangle strip, a textured quad), the check of a
// user-typed configuration name, the integer-text test and the cached image that OpenGL-rendered
// components install in place of JUCE's. OpenGL calls go through GLCalls, which tests replace.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SmartComponent;

using GLPoint = juce::Point<float>;

// The OpenGL entry points the routines use.
class GLCalls
{
public:
    static constexpr unsigned kQuads = 0x0007;
    static constexpr unsigned kTexture2D = 0x0DE1;
    static constexpr unsigned kColourBufferBit = 0x4000;

    virtual ~GLCalls() = default;
    virtual void Begin(unsigned mode) = 0;
    virtual void End() = 0;
    virtual void Colour(float r, float g, float b, float a) = 0;
    virtual void Vertex(float x, float y) = 0;
    virtual void TexCoord(float s, float t) = 0;
    virtual void Ortho(double left, double right, double bottom, double top, double nearPlane, double farPlane) = 0;
    virtual void Enable(unsigned capability) = 0;
    virtual void Disable(unsigned capability) = 0;
    virtual void BindTexture(unsigned target, unsigned texture) = 0;
    virtual void Clear(unsigned mask) = 0;

    // The root state's calls; the base does nothing, so fakes record only what they override.
    static constexpr unsigned kScissorTest = 0x0C11;
    static constexpr unsigned kDepthBufferBit = 0x0100;
    virtual void Scissor(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    virtual void Viewport(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    virtual void UseProgram(unsigned /*program*/) {}
    // Saves the projection and model-view matrices and makes both identities; PopMatrices
    // puts them back (a widget's projection then holds for its own drawing only).
    virtual void PushIdentityMatrices() {}
    virtual void PopMatrices() {}
    // Reads the framebuffer rectangle as BGRA bytes, rows rowLength pixels apart (pack and
    // unpack alignment 1).
    virtual void ReadPixelsBGRA(int /*x*/, int /*y*/, int /*width*/, int /*height*/, int /*rowLength*/, void* /*pixels*/) {}
    // A linked program of the two sources for the calling thread's current context; its id is
    // 0 and the log says why when there is no context or compiling failed.
    struct Program
    {
        virtual ~Program() = default;
        unsigned mId = 0;
        std::string mLog;
    };
    virtual std::unique_ptr<Program> CreateProgram(const std::string& /*vertex*/, const std::string& /*fragment*/)
    {
        return std::make_unique<Program>();
    }

    // The calls in use: the real OpenGL ones unless a test installed its own (null restores).
    static GLCalls& Current();
    static void Install(GLCalls* calls);
};

// Appends count + 1 points of the arc from start to end (radians); nothing when start >= end.
void AppendArcPoints(std::vector<GLPoint>& points, GLPoint centre, float radius, unsigned count, float startAngle,
                     float endAngle);
// A band between two arcs, its colour running from the first arc to the second.
void DrawGradientArcBand(unsigned count, GLPoint centre, float firstRadius, juce::Colour firstColour,
                         float secondRadius, juce::Colour secondColour, float startAngle, float endAngle);
// The triangle-strip vertices (x then y) that stroke the polyline with the width. Consecutive
// points closer than 0.0001 count once.
void BuildOffsetPolyline(std::vector<GLPoint> points, std::vector<float>& output, float width);
// One quad over (0, 0)-(width, height) textured with the texture.
void DrawTextureQuad(unsigned texture, juce::Rectangle<int> size, bool flipVertically, bool clearFirst);

// True when the name is 1..maximum bytes of the allowed characters; else message says why.
bool ValidateConfigName(const std::string& name, int maximum, std::string& message);
// True for a non-empty text starting with a digit, '-' or '+' that strtol consumes whole.
bool IsIntegerString(const std::string& text);

// The cached image of an OpenGL-rendered component: paints nothing, collects the dirty region.
class ACachedComponentImage : public juce::CachedComponentImage
{
public:
    explicit ACachedComponentImage(SmartComponent* component);
    ~ACachedComponentImage() override = default;

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

    const juce::RectangleList<int>& GetDirtyRegion() const { return mDirty; }
    void ClearDirtyRegion() { mDirty.clear(); }
    juce::Image& GetSnapshot() { return mSnapshot; }

private:
    juce::RectangleList<int> mDirty;
    juce::Image mSnapshot;
    SmartComponent* mComponent;
};

} // namespace Velmora::JuceVelmoraLib
