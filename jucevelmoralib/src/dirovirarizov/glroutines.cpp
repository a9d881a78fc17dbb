/*
 * Wraps OpenGL in a replaceable call object and builds the shapes drawn through it: gradient arcs,
 * thick polylines and textured quads. Drawing helpers fetch GLCalls::Current() when they run, so
 * an installed object receives their calls in place of the real ones. Arc bands are made from two
 * point lists of equal length, while polylines are only written to a float buffer for the caller
 * to draw. The remaining functions check user text and collect the dirty regions of a component.
 */
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_opengl/juce_opengl.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

// Forwards to the functions JUCE loads for a context. Only UseProgram and CreateProgram check for
// a current context; the other calls rely on the caller having one.
class RealGLCalls : public GLCalls
{
public:
    void Begin(unsigned mode) override { juce::gl::glBegin(mode); }
    void End() override { juce::gl::glEnd(); }
    void Colour(float r, float g, float b, float a) override { juce::gl::glColor4f(r, g, b, a); }
    void Vertex(float x, float y) override { juce::gl::glVertex2f(x, y); }
    void TexCoord(float s, float t) override { juce::gl::glTexCoord2f(s, t); }
    void Ortho(double l, double r, double b, double t, double n, double f) override { juce::gl::glOrtho(l, r, b, t, n, f); }
    void Enable(unsigned capability) override { juce::gl::glEnable(capability); }
    void Disable(unsigned capability) override { juce::gl::glDisable(capability); }
    void BindTexture(unsigned target, unsigned texture) override { juce::gl::glBindTexture(target, texture); }
    void Clear(unsigned mask) override { juce::gl::glClear(mask); }
    void Scissor(int x, int y, int w, int h) override { juce::gl::glScissor(x, y, w, h); }
    void Viewport(int x, int y, int w, int h) override { juce::gl::glViewport(x, y, w, h); }
    // Must be matched by PopMatrices, in the same context. Modelview is left selected, so a
    // following Ortho multiplies that matrix and is undone by the pop.
    void PushIdentityMatrices() override
    {
        using namespace juce::gl;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    void PopMatrices() override
    {
        using namespace juce::gl;
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    void ReadPixelsBGRA(int x, int y, int w, int h, int rowLength, void* pixels) override
    {
        using namespace juce::gl;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The row length is in pixels and may exceed w, which lets a narrow read land in a wider
        // image without disturbing the rest of each row. It goes back to 0, meaning tightly packed
        // by w, so later reads are not skewed.
        glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
        glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    void UseProgram(unsigned program) override
    {
        if (juce::OpenGLContext::getCurrentContext() != nullptr)
            juce::gl::glUseProgram(program);
    }
    std::unique_ptr<Program> CreateProgram(const std::string& vertex, const std::string& fragment) override
    {
        // Owns the JUCE program behind mId, so the ID is valid only while this object lives.
        struct JuceProgram : Program
        {
            std::unique_ptr<juce::OpenGLShaderProgram> mProgram;
        };
        auto result = std::make_unique<JuceProgram>();
        juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
        if (context == nullptr)
        {
            result->mLog = "no current OpenGL context";
            return result;
        }
        result->mProgram = std::make_unique<juce::OpenGLShaderProgram>(*context);
        // Linking is tried only when both stages compile; the log and ID are taken in either case,
        // so a failure reaches the caller as text rather than as a null result.
        if (result->mProgram->addVertexShader(vertex) && result->mProgram->addFragmentShader(fragment))
            result->mProgram->link();
        result->mLog = result->mProgram->getLastError().toStdString();
        result->mId = result->mProgram->getProgramID();
        return result;
    }
};

// Not owned and not locked: the installed object must outlive its use, and be swapped while no
// other thread draws.
GLCalls* gInstalled = nullptr;

void SetColour(GLCalls& gl, juce::Colour colour)
{
    gl.Colour(colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f, colour.getAlpha() / 255.0f);
}

GLPoint Normalised(GLPoint v)
{
    // A zero vector stays zero instead of dividing by zero; opposite normals that cancel out rely
    // on this.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? GLPoint(v.x / length, v.y / length) : GLPoint();
}

GLPoint LeftNormal(GLPoint d)
{
    // Turns the vector by 90 degrees from +x towards +y: (1, 0) becomes (0, 1).
    return {-d.y, d.x};
}

float Dot(GLPoint a, GLPoint b)
{
    return a.x * b.x + a.y * b.y;
}

bool Coincident(GLPoint a, GLPoint b)
{
    return a.getDistanceFrom(b) < 0.0001f;
}

} // namespace

GLCalls& GLCalls::Current()
{
    static RealGLCalls real;
    return gInstalled != nullptr ? *gInstalled : real;
}

void GLCalls::Install(GLCalls* calls)
{
    gInstalled = calls;
}

// Appends after whatever points already holds. count is the number of segments, so count + 1
// points are added, both ends included: 4 segments from 0 to pi give angles 0, pi/4, pi/2, 3pi/4
// and pi.
void AppendArcPoints(std::vector<GLPoint>& points, GLPoint centre, float radius, unsigned count, float startAngle,
                     float endAngle)
{
    points.reserve(points.size() + count + 1);
    // The negated comparison also rejects NaN angles, and a count of 0 would divide by zero below.
    if (!(startAngle < endAngle) || count == 0)
        return;
    for (unsigned i = 0; i <= count; ++i)
    {
        const float theta = startAngle + static_cast<float>(i) * (endAngle - startAngle) / static_cast<float>(count);
        points.emplace_back(centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta));
    }
}

void DrawGradientArcBand(unsigned count, GLPoint centre, float firstRadius, juce::Colour firstColour,
                         float secondRadius, juce::Colour secondColour, float startAngle, float endAngle)
{
    std::vector<GLPoint> first;
    std::vector<GLPoint> second;
    AppendArcPoints(first, centre, firstRadius, count, startAngle, endAngle);
    AppendArcPoints(second, centre, secondRadius, count, startAngle, endAngle);
    GLCalls& gl = GLCalls::Current();
    gl.Begin(GLCalls::kQuads);
    // Equal counts and angles make first[k] and second[k] lie on one ray. Writing k + 1 < size()
    // avoids the unsigned wrap of size() - 1 when the arc is empty; 4 segments make 4 quads.
    for (std::size_t k = 0; k + 1 < first.size() && k + 1 < second.size(); ++k)
    {
        SetColour(gl, firstColour);
        gl.Vertex(first[k].x, first[k].y);
        gl.Vertex(first[k + 1].x, first[k + 1].y);
        SetColour(gl, secondColour);
        // The second radius runs backwards so that the four corners go round the quad instead of
        // crossing it.
        gl.Vertex(second[k + 1].x, second[k + 1].y);
        gl.Vertex(second[k].x, second[k].y);
    }
    gl.End();
}

// Writes x, y pairs for both edges of a line of the given width. Every segment uses four points:
// its ends b and c plus the neighbours a and d, which supply the joins. Points (0, 0) and (10, 0)
// with width 2 give (0, 1), (0, -1), (10, 1), (10, -1). Fewer than two distinct points leave
// output empty.
void BuildOffsetPolyline(std::vector<GLPoint> points, std::vector<float>& output, float width)
{
    output.clear();
    // Repeated points have no direction: keep one of each run.
    std::vector<GLPoint> distinct;
    distinct.reserve(points.size());
    for (const GLPoint& point : points)
        if (distinct.empty() || !Coincident(distinct.back(), point))
            distinct.push_back(point);
    points = std::move(distinct);
    if (points.size() < 2)
        return;

    const std::size_t given = points.size();
    std::size_t segments = 0;
    if (!Coincident(points.front(), points.back()) || given < 3)
    {
        // An open line gets a mirrored point beyond each end. It continues the end segment
        // straight, so the line is cut square there. The copies are taken first because push_back
        // and insert may move the elements.
        const GLPoint last = points[given - 1];
        const GLPoint beforeLast = points[given - 2];
        const GLPoint first = points[0];
        const GLPoint second = points[1];
        points.push_back(last * 2.0f - beforeLast);
        points.insert(points.begin(), first * 2.0f - second);
        segments = given - 1;
    }
    else
    {
        const GLPoint beforeLast = points[given - 2];
        // A closed line takes its neighbours from the other end. The last point is set exactly to
        // the first, and the segment count makes the first segment come round again after the
        // closing one.
        points[given - 1] = points[0];
        points.push_back(points[1]);
        points.push_back(points[2]);
        points.insert(points.begin(), beforeLast);
        segments = given;
    }

    const float h = width / 2.0f;
    auto emit = [&output](GLPoint p) {
        output.push_back(p.x);
        output.push_back(p.y);
    };
    for (std::size_t s = 0; s < segments; ++s)
    {
        const GLPoint a = points[s];
        const GLPoint b = points[s + 1];
        const GLPoint c = points[s + 2];
        const GLPoint d = points[s + 3];
        const GLPoint d0 = Normalised(b - a);
        const GLPoint d1 = Normalised(c - b);
        const GLPoint e = Normalised(c - d);
        const GLPoint n0 = LeftNormal(d0);
        const GLPoint n1 = LeftNormal(d1);
        const GLPoint ne = LeftNormal(e);

        GLPoint startOffset;
        // The mitre grows as 1/along and would shoot far out on tight turns. At the limit of
        // -0.75, a turn of about 139 degrees, along is about 0.354 and the corner lies some 2.8
        // half-widths away; sharper turns take the bevel.
        if (Dot(d0, d1) >= -0.75f)
        {
            const GLPoint m1 = Normalised(n0 + n1);
            const float along = Dot(m1, n1);
            startOffset = m1 * (along != 0.0f ? h / along : h);
        }
        else
        {
            // Sharp turn: a bevel on the outside of the turn.
            const bool leftTurn = (d0.x * d1.y - d0.y * d1.x) > 0.0f;
            const float side = leftTurn ? -1.0f : 1.0f;
            emit(b + n0 * (h * side));
            emit(b + n1 * (h * side));
            emit(b);
            startOffset = n1 * h;
        }
        GLPoint endOffset;
        if (Dot(d1, e) >= -0.75f)
        {
            const GLPoint m2 = Normalised(n1 + ne);
            const float along = Dot(m2, n1);
            endOffset = m2 * (along != 0.0f ? h / along : h);
        }
        else
        {
            endOffset = n1 * h;
        }
        emit(b + startOffset);
        emit(b - startOffset);
        emit(c + endOffset);
        emit(c - endOffset);
    }
}

// Uses only the width and height of size. Ortho multiplies the current matrix and is not undone
// here, so call this between PushIdentityMatrices and PopMatrices. The projection puts y = 0 at
// the top.
void DrawTextureQuad(unsigned texture, juce::Rectangle<int> size, bool flipVertically, bool clearFirst)
{
    GLCalls& gl = GLCalls::Current();
    const float w = static_cast<float>(size.getWidth());
    const float h = static_cast<float>(size.getHeight());
    gl.Ortho(0.0, w, h, 0.0, -1.0, 1.0);
    gl.Enable(GLCalls::kTexture2D);
    gl.BindTexture(GLCalls::kTexture2D, texture);
    if (clearFirst)
        gl.Clear(GLCalls::kColourBufferBit);
    gl.Begin(GLCalls::kQuads);
    // Texture t = 0 goes to the bottom edge here, as OpenGL stores the bottom row first; the
    // flipped branch puts it at the top, for data stored top row first.
    if (!flipVertically)
    {
        gl.TexCoord(0.0f, 0.0f); gl.Vertex(0.0f, h);
        gl.TexCoord(1.0f, 0.0f); gl.Vertex(w, h);
        gl.TexCoord(1.0f, 1.0f); gl.Vertex(w, 0.0f);
        gl.TexCoord(0.0f, 1.0f); gl.Vertex(0.0f, 0.0f);
    }
    else
    {
        gl.TexCoord(0.0f, 0.0f); gl.Vertex(0.0f, 0.0f);
        gl.TexCoord(1.0f, 0.0f); gl.Vertex(w, 0.0f);
        gl.TexCoord(1.0f, 1.0f); gl.Vertex(w, h);
        gl.TexCoord(0.0f, 1.0f); gl.Vertex(0.0f, h);
    }
    gl.End();
    gl.Disable(GLCalls::kTexture2D);
    gl.BindTexture(GLCalls::kTexture2D, 0);
}

bool ValidateConfigName(const std::string& name, int maximum, std::string& message)
{
    static const std::string allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    // Length is tested first and counted in bytes, so a name that is too long gets this message
    // even if it also has forbidden characters. On success message is left untouched.
    if (maximum < static_cast<int>(name.size()))
    {
        message = "The name's length cannot exceed " + std::to_string(maximum) + " characters";
        return false;
    }
    if (name.empty())
    {
        message = "Please enter a name for this config";
        return false;
    }
    if (name.find_first_not_of(allowed) == std::string::npos)
        return true;
    message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    return false;
}

bool IsIntegerString(const std::string& text)
{
    if (text.empty())
        return false;
    const char first = text[0];
    // strtol skips leading white space, so the first character is checked here to refuse " 12".
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+'))
        return false;
    char* end = nullptr;
    errno = 0;
    std::strtol(text.c_str(), &end, 10);
    // Both tests are needed: a lone "-" converts nothing and leaves end at the start, while "12a"
    // stops before the terminator.
    return end != text.c_str() && *end == '\0';
}

ACachedComponentImage::ACachedComponentImage(SmartComponent* component)
    : mComponent(component)
{
}

bool ACachedComponentImage::invalidateAll()
{
    // The whole component covers any earlier region, so the list starts afresh; a component
    // without area leaves it empty. Returning true lets JUCE go on with its normal repaint.
    mDirty.clear();
    if (mComponent != nullptr && mComponent->getWidth() > 0 && mComponent->getHeight() > 0)
        mDirty.add(mComponent->getLocalBounds());
    return true;
}

bool ACachedComponentImage::invalidate(const juce::Rectangle<int>& area)
{
    // Regions add up until invalidateAll replaces them.
    mDirty.add(area);
    return true;
}

} // namespace Velmora::JuceVelmoraLib
